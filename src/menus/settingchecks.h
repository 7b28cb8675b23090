#pragma once

#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QVBoxLayout;

// The check boxes of a page that each show an on/off setting. A change hands the state to
// set to `changed`; Refresh shows the settings again without sending anything, so a box
// whose request was dropped cannot stay the opposite of its setting.
class SettingChecks
{
public:
    // Adds a check box after a 20-pixel space; the box is owned by the layout's widget.
    QCheckBox* Add(QVBoxLayout& layout, const QString& text, const bool& field,
                   const std::function<void(bool on)>& changed);
    void Refresh();

private:
    struct Check
    {
        QCheckBox* box;
        const bool* field;
    };
    QList<Check> checks;
};
