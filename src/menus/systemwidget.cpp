/*
 * Fills three group boxes from the translator, the time zone list and the stored printer number,
 * and connects their signals afterwards. A new zone is applied directly through tzInfo, while a
 * language or a number goes out as a PerformControl signal. A language choice also starts the
 * timer that closes the menu.
 */
#include "menus/systemwidget.h"

#include "controller/network.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "core/translator.h"
#include "menus/commonmenu.h"
#include "platform/clock.h"
#include "platform/hostname.h"
#include "widgets/numedit.h"
#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

SystemWidget::SystemWidget(const QString& label, QWidget* mainwindow) : CommonTab(label, mainwindow)
{
    languagesGroup = new QGroupBox(tr("Language"));
    langsCombobox = new QComboBox;
    applyComboStyles(langsCombobox);
    // Stops at the first empty name, so a combo box index is also the language number. With names
    // at 0, 1 and 2 and none at 3, maxlangs ends at 3 and LanguageToggled accepts 0 to 2.
    for (; maxlangs < Translator::MAX_LANGUAGES; ++maxlangs) {
        const QString name = translator().getLanguageName(maxlangs);
        if (name.isEmpty())
            break;
        langsCombobox->addItem(name);
    }
    const int current = translator().getCurrentLanguage();
    langsCombobox->setCurrentIndex(current < maxlangs ? current : 0);
    auto* languages = new QVBoxLayout(languagesGroup);
    languages->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    languages->addWidget(langsCombobox);

    timezonesGroup = new QGroupBox(tr("TimeZone"));
    timezones = new QComboBox;
    applyComboStyles(timezones);
    timezones->addItems(TimeZone::GetTimeZoneList());
    // A zone that is not in the list gives -1, which leaves the box without a selection.
    timezones->setCurrentIndex(timezones->findText(TimeZone::GetTimeZone()));
    auto* zones = new QVBoxLayout(timezonesGroup);
    zones->addWidget(timezones);
    zones->addStretch();

    numberGroup = new QGroupBox(tr("Printer Name"));
    nameValue = new QLabel(Network::GetHostName());
    numberLabel = new QLabel(tr("Printer ID"));
    numberNumEdit = new NumEdit(mainwindow, AppSettings::Config().PRINTER_NUMBER, 99, 0, 2);
    numberNumEdit->setMinimumHeight(FieldHeight);
    auto* number = new QGridLayout(numberGroup);
    number->addWidget(nameValue, 0, 0, Qt::AlignLeft);
    number->addWidget(numberLabel, 0, 1, Qt::AlignRight);
    number->addWidget(numberNumEdit, 0, 2);

    layout.addWidget(timezonesGroup, 0, 0);
    layout.addWidget(languagesGroup, 0, 1, 2, 1);
    layout.addWidget(numberGroup, 1, 0);
    setLayout(&layout);

    // Connected once filled, so building the page changes nothing.
    connect(langsCombobox, qOverload<int>(&QComboBox::activated), this,
            &SystemWidget::LanguageToggled);
    // This signal comes only when the index changes; `activated` above also comes when the current
    // language is chosen again.
    connect(timezones, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { tzInfo.SetTimeZone(timezones->itemText(index)); });
    connect(numberNumEdit, qOverload<int>(&NumEdit::valueChanged), this,
            &SystemWidget::NumberValueChanged);
}

SystemWidget::~SystemWidget()
{
    // Each group takes its inner widgets with it and leaves its parent's child list, so the base
    // destructor does not delete it twice.
    qDeleteAll(QList<QWidget*>{languagesGroup, timezonesGroup, numberGroup});
}

void SystemWidget::RefreshTab()
{
    nameValue->setText(Network::GetHostName());
}

// The controller renames the computer once it takes the posted action: the page shows at
// once the name it will get.
void SystemWidget::NumberValueChanged(int value)
{
    // Stored before the signal, so a directly connected receiver already reads the new number.
    AppSettings::Config().PRINTER_NUMBER = value;
    emit PerformControl(MenuAction::PRINTER_NUMBER);
    nameValue->setText(HostName::Sanitized(Work::GetPrinterName()));
}

void SystemWidget::LanguageToggled(int index)
{
    if (index < 0 || index >= maxlangs)
        return;
    emit PerformControl(LANGUAGE_CHANGE, index);
    // With this page as the context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(Clock::Scaled(LanguageCloseMs), this, &SystemWidget::RedrawSettingsWindow);
}

void SystemWidget::RedrawSettingsWindow()
{
    emit CloseMenu(MENU_LANG_CHANGE);
}
