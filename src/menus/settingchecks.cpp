/*
 * Ties check boxes to bool settings by keeping the address of each setting, so the settings must
 * outlive this object, and Refresh reads whatever they hold by then.
 */
#include "menus/settingchecks.h"

#include "core/styles.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

QCheckBox* SettingChecks::Add(QVBoxLayout& layout, const QString& text, const bool& field,
                              const std::function<void(bool on)>& changed)
{
    auto* box = new QCheckBox(text);
    box->setStyleSheet(check_styles);
    box->setChecked(field);
    // Connected after the first setChecked, so showing the stored state does not call `changed`.
    QObject::connect(box, &QCheckBox::stateChanged,
                     [changed](int state) { changed(state == Qt::Checked); });
    layout.addSpacing(20);
    layout.addWidget(box);
    checks << Check{box, &field};
    return box;
}

void SettingChecks::Refresh()
{
    for (const Check& check : checks) {
        const QSignalBlocker quiet(check.box);
        check.box->setChecked(*check.field);
    }
}
