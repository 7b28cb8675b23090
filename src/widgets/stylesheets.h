#pragma once

#include <QString>

// The named style sheets the widgets and the main window apply.
namespace StyleSheets {

QString Font();
QString Dialog();
QString PushButton();

} // namespace StyleSheets
