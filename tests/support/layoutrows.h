#pragma once

#include "controller/mainbbbwindow.h"

#include <QTest>

namespace TestSupport {

// Data rows of the three screen layouts in each language the printer ships: columns
// "size" (a MainWindow::ScreenSize), "fontStep" (the layout's font shift) and "language"
// ("en", "de" or "fr"). With `only` a layout, the rows of that layout alone.
inline void AddLayoutLanguageRows(int only = -1)
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fontStep");
    QTest::addColumn<QString>("language");
    const struct
    {
        const char* name;
        MainWindow::ScreenSize size;
        int fontStep;
    } layouts[] = {{"1280x800", MainWindow::SCREEN_SIZE_1280x800, 0},
                   {"1024x768", MainWindow::SCREEN_SIZE_1024x768, -2},
                   {"1024x600", MainWindow::SCREEN_SIZE_1024x600, 0}};
    for (const auto& layout : layouts) {
        if (only >= 0 && layout.size != only)
            continue;
        for (const char* code : {"en", "de", "fr"})
            QTest::addRow("%s %s", layout.name, code)
                << int(layout.size) << layout.fontStep << QString(code);
    }
}

} // namespace TestSupport
