// Renders the main screen in each layout and in given states to PNG files, to look at
// them as the touch screen shows them (boxshots renders the boxes and dialogs). Nothing is started
// and no box is waited for: the window is built without the controller and the areas are fed the
// events the job store and the controller would post. Usage: mainshots OUTPUT_FOLDER
// [FOLDER/tovarn_<code>.qm] (any Qt platform, offscreen included); with a translation file the
// screens show its language, Qt's own texts too (qt_<code>.qm beside it).
#include "app/startup.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "core/appsettings.h"
#include "core/styles.h"
#include "jobs/jobs.h"
#include "jobs/jobsettings.h"
#include "jobs/jobvalues.h"
#include "languagefile.h"
#include "menus/advancedmenu.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/menudisplay.h"
#include "menus/settingsmenu.h"
#include "operations/cartridge.h"
#include "operations/cartridgemanager.h"
#include "screens/botbanner.h"
#include "screens/inkstatus.h"
#include "screens/jobarea.h"
#include "screens/menuarea.h"
#include "widgets/filebrowse.h"
#include "widgets/selectmediadialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// A made-up garment print: a shirt outline with a coloured motif and a caption.
QImage Preview(const QColor& motif, const QString& caption, QSize size = QSize(600, 450))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QPolygonF shirt({{w * .30, h * .08},
                     {w * .42, h * .05},
                     {w * .58, h * .05},
                     {w * .70, h * .08},
                     {w * .90, h * .28},
                     {w * .80, h * .40},
                     {w * .72, h * .33},
                     {w * .72, h * .95},
                     {w * .28, h * .95},
                     {w * .28, h * .33},
                     {w * .20, h * .40},
                     {w * .10, h * .28}});
    painter.setPen(QPen(Qt::darkGray, 3));
    painter.setBrush(QColor("#EDEDED"));
    painter.drawPolygon(shirt);
    painter.setBrush(motif);
    painter.drawEllipse(QPointF(w * .5, h * .45), w * .13, w * .13);
    painter.setPen(Qt::black);
    QFont font("DejaVu Sans", int(h / 18), QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRectF(w * .28, h * .68, w * .44, h * .2), Qt::AlignCenter, caption);
    return image;
}

// Feeds one event to an area as the main window would route it.
template <typename Event, typename Value> void Send(ScreenArea* area, Value value)
{
    Event event(value);
    area->ActionEvent(&event);
}

void ShowJob(MainWindow& window, const QString& path, bool next, bool prev,
             QSize previewSize = QSize(600, 450))
{
    JobInfo& info = Jobs::GetJobInfo();
    info.ClearInfo();
    info.SetJobPath(path);
    info.SetPreviewImage(Preview(QColor("#3C8DD0"), "TEAM", previewSize));
    if (next)
        info.SetNextJob("/media/internal/next.tovarn", Preview(QColor("#D04C3C"), "NEXT"),
                        Preview(QColor("#3CD06A"), "AFTER"));
    if (prev)
        info.SetPrevJob("/media/internal/prev.tovarn", Preview(QColor("#D0B83C"), "PREV"),
                        QImage());
    Send<JobViewEvent>(window.JobArea(), new JobViewEventInfo(path, next, prev));
}

void ShowNoJob(MainWindow& window)
{
    Jobs::GetJobInfo().ClearInfo();
    Send<JobViewEvent>(window.JobArea(), new JobViewEventInfo(QString(), false, false));
}

// The six slots in the order of the label record (black, cyan, magenta, yellow,
// white1, white2), each with a state, labelled as the cartridges label themselves.
void ShowInks(MainWindow& window, const CARTRIDGE_STATE (&states)[INK_LABEL_MAX])
{
    static InkLabelEventInfo labels;
    for (int i = 0; i < INK_LABEL_MAX; ++i) {
        const CARTRIDGE_STATE state = states[i];
        const bool green = state == CARTRIDGE_OK || state == CARTRIDGE_SAFEMODE;
        const bool blink = !green && state != CARTRIDGE_INK_LOW;
        labels.add_ink(InkColorIndex(i), CartridgeManager::GetStateName(state), blink,
                       green ? "green" : "red");
    }
    Send<InkLabelEvent>(window.InkStatus(), &labels);
    auto* ink = static_cast<InkStatusWidget*>(window.InkStatus());
    // Shown in the blink phase where every label is visible.
    const auto allShown = [ink] {
        for (int position = 0; position < InkStatusWidget::NUM_COLORS; ++position)
            if (!ink->StatusLabel(position)->isVisible())
                return false;
        return true;
    };
    for (int tick = 0; tick < 2 && !allShown(); ++tick)
        ink->blinkerTimeout();
}

// The window with the given pop-ups drawn over it, the last one on top.
void Save(MainWindow& window, const QString& folder, const QString& name, QWidget* popup = nullptr,
          QWidget* overPopup = nullptr)
{
    QCoreApplication::processEvents();
    QPixmap screen = window.grab();
    QPainter painter(&screen);
    for (QWidget* shown : {popup, overPopup})
        if (shown)
            painter.drawPixmap(window.mapFromGlobal(shown->pos()), shown->grab());
    painter.end();
    const QString path = folder + "/" + name + ".png";
    if (!screen.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void OpenMenu(MainWindow& window)
{
    auto* banner = static_cast<BotBannerWidget*>(window.BotBanner());
    MenuDisplay* menu = banner->Menu();
    auto* button = banner->findChild<QPushButton*>("menuButton");
    const QPoint above = button->mapToGlobal(QPoint(0, -menu->sizeHint().height()));
    menu->popup(above);
    QCoreApplication::processEvents();
}

// Each drop-down list of a menu page open, as "<name>-list", "<name>-list2", ...
void ShootComboLists(MainWindow& window, CommonMenu& menu, QWidget* page, const QString& folder,
                     const QString& name)
{
    int shot = 0;
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (!combo->isVisible() || combo->count() == 0)
            continue;
        combo->showPopup();
        const QString number = shot > 0 ? QString::number(shot + 1) : QString();
        Save(window, folder, name + "-list" + number, &menu, combo->view()->window());
        combo->hidePopup();
        ++shot;
    }
}

// Every page of a menu dialog, as "<layout>-<menu>-<page>"; a page that scrolls also
// scrolled to its end, as "<layout>-<menu>-<page>-end", and one with drop-down lists
// with each list open.
void ShootMenu(MainWindow& window, CommonMenu& menu, const QString& folder, const QString& prefix)
{
    menu.show();
    auto* tabs = menu.findChild<QTabWidget*>();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        const QString page = tabs->tabText(i).toLower().replace(' ', '-');
        Save(window, folder, prefix + "-" + page, &menu);
        ShootComboLists(window, menu, tabs->widget(i), folder, prefix + "-" + page);
        auto* scroll = tabs->widget(i)->findChild<QScrollArea*>();
        QScrollBar* bar = scroll ? scroll->verticalScrollBar() : nullptr;
        if (!bar || bar->maximum() == 0)
            continue;
        bar->setValue(bar->maximum());
        Save(window, folder, prefix + "-" + page + "-end", &menu);
        bar->setValue(0);
    }
    menu.hide();
}

// The service menus with made-up counts and the board list a printer with two heads has.
void ShootServiceMenus(MainWindow& window, const QString& folder, const QString& layoutName)
{
    QWidget* central = window.centralWidget();
    DiagnosticsMenu diagnostics(central);
    ShootMenu(window, diagnostics, folder, layoutName + "-diagnostics");

    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.LIFETIME_PRINTCOUNT = Q_UINT64_C(4294967296);
    config.PROJECT_PRINTCOUNT = 1234;
    const auto ignore = [](QWidget*) { return 0; };
    {
        MaintMenu withoutBoards(central, {ignore, ignore});
        auto* tabs = withoutBoards.findChild<QTabWidget*>();
        withoutBoards.show();
        tabs->setCurrentIndex(tabs->count() - 1);
        Save(window, folder, layoutName + "-maintenance-firmware-noboards", &withoutBoards);
        withoutBoards.hide();
    }
    const QStringList boards = {"Carriage Motion Board", "Table Motion Board",
                                "Ink Slot Controller Board 0", "Print Head Drive Board 0"};
    for (const QString& board : boards)
        config.BoardList << new BoardInfo(board, 0, 0);
    MaintMenu maintenance(central, {ignore, ignore});
    ShootMenu(window, maintenance, folder, layoutName + "-maintenance");
    qDeleteAll(config.BoardList);
    config.BoardList.clear();
}

// The Advanced menu with made-up ink-slot controller values.
void ShootAdvanced(MainWindow& window, const QString& folder, const QString& layoutName)
{
    INK_SLOT_CONTROLLER_t& controller = AppSettings::Config().INK_SLOT_CONTROLLER[0];
    controller.channels[0].ColorID = "Cyan";
    controller.channels[0].Pressure0 = 1.25;
    controller.channels[0].Pressure1 = 0.8;
    controller.channels[0].Speed = MEDIUM;
    controller.pumpLowSpeedIndex = 8;
    controller.pumpMedSpeedIndex = 16;
    controller.pumpHighSpeedIndex = 32;
    AdvancedMenu menu(window.centralWidget());
    ShootMenu(window, menu, folder, layoutName + "-advanced");
}

// Every page of the Settings menu.
void ShootSettings(MainWindow& window, const QString& folder, const QString& layoutName)
{
    SettingsMenu menu(window.centralWidget(), false);
    ShootMenu(window, menu, folder, layoutName + "-settings");
}

// The facts of a job with underbase as the job store reads them from its file.
void SetJobFacts()
{
    JobInfo& info = Jobs::GetJobInfo();
    info.SetPrintCopies(3);
    info.SetCopiesCompleted(1);
    info.SetTopOffset(0.25);
    info.SetLeftOffset(-1.5);
    info.SetJobSize(2345678);
    const QString underbaseLabel =
        "<span style=\"background-color: black; color: white\">%1</span> ";
    info.SetDimensionsStr("12.50x15.75");
    info.SetQualityStr(underbaseLabel.arg("1200x1200-16") + "600x600-8");
    PRINT_SETTINGS_t settings;
    settings.underbase = true;
    settings.underbaseDotSize = 3;
    settings.dotSize = 5;
    info.SetDotSizeStr(Jobs::FormatDotSizeStr(&settings));
    info.SetUnderbaseStr(Jobs::FormatUnderbaseStr(&settings));
    info.SetUnderbase(true);
}

// A stick's files for the file picker: jobs of different ages and sizes in folders.
void FillStick(const QString& stick)
{
    const struct
    {
        const char* path;
        int kilobytes;
        int ageMinutes;
    } files[] = {{"Team shirt front.tovarn", 2291, 5},
                 {"Team shirt back.tovarn", 1830, 8},
                 {"Spring festival 2027 volunteers back print final version B.tovarn", 5120, 60},
                 {"notes.txt", 1, 1},
                 {"Customers/Bakery apron.tovarn", 733, 120},
                 {"Customers/Cafe/Logo small.tovarn", 12, 300}};
    for (const auto& file : files) {
        const QString path = stick + "/" + file.path;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(qint64(file.kilobytes) * 1024))
            continue;
        out.setFileTime(QDateTime::currentDateTime().addSecs(-60 * file.ageMinutes),
                        QFileDevice::FileModificationTime);
    }
}

// Both tabs of the menu area, the file picker of the browse tab and the media picker.
void ShootMenuArea(MainWindow& window, const QString& folder, const QString& layoutName)
{
    auto* area = static_cast<MenuAreaWidget*>(window.MenuArea());
    Send<JobMenuUsbEvent>(area, new JobMenuUsbEventInfo(USB_DEVICE_FRONT, USB_EVENT_ADDED));
    Send<JobMenuUsbEvent>(area, new JobMenuUsbEventInfo(USB_DEVICE_BACK, USB_EVENT_ADDED));
    ShowNoJob(window);
    area->Tabs().setCurrentIndex(MenuAreaWidget::BrowseTab);
    Save(window, folder, layoutName + "-browse");

    area->Tabs().setCurrentIndex(MenuAreaWidget::OptionsTab);
    Save(window, folder, layoutName + "-options-nojob");
    const QString job = "/media/internal/Team shirt front.tovarn";
    ShowJob(window, job, true, true);
    SetJobFacts();
    Send<JobSelectedEvent>(area, job);
    Save(window, folder, layoutName + "-options");
    // Offsets at the ends of their range: the widest texts their fields show.
    Jobs::GetJobInfo().SetTopOffset(JobValues::MAX_OFFSET_IN);
    Jobs::GetJobInfo().SetLeftOffset(-JobValues::MAX_OFFSET_IN);
    Send<JobSelectedEvent>(area, job);
    Save(window, folder, layoutName + "-options-offsetedges");
    // Offsets a job file can hold far outside the range: the fields show its limits.
    Jobs::GetJobInfo().SetTopOffset(1e300);
    Jobs::GetJobInfo().SetLeftOffset(-1e300);
    Send<JobSelectedEvent>(area, job);
    Save(window, folder, layoutName + "-options-offsetoutside");
    SetJobFacts();
    Send<JobSelectedEvent>(area, job);
    Send<PrintingStatusEvent>(area, true);
    Send<JobMenuStatusEvent>(area, int(JobStatusEvent::JOB_STATUS_PRINTING));
    Save(window, folder, layoutName + "-options-printing");
    Send<PrintingStatusEvent>(area, false);
    Send<JobMenuStatusEvent>(area, int(JobStatusEvent::JOB_STATUS_COMPLETE));
    Send<JobMenuStatusEvent>(area, int(JobStatusEvent::JOB_STATUS_ONECOPYDONE));
    Save(window, folder, layoutName + "-options-printed");
    Send<JobMenuStatusEvent>(area, int(JobStatusEvent::JOB_STATUS_NOJOBSELECTED));

    QTemporaryDir stick;
    FillStick(stick.path());
    QWidget* central = window.centralWidget();
    FileBrowse picker(stick.path(), central, "*.tovarn", area->Browse(), true);
    picker.show();
    FileTree* tree = picker.Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->childCount() > 0)
            tree->expandItem(item);
        else if (!tree->currentItem())
            tree->setCurrentItem(item);
    }
    Save(window, folder, layoutName + "-filepicker", &picker);
    picker.hide();
    FileBrowse noDevice(stick.path() + "/gone", central, "*.tovarn", area->Browse(), true);
    noDevice.show();
    Save(window, folder, layoutName + "-filepicker-nodevice", &noDevice);
    noDevice.hide();

    const QList<QFileInfo> media = {QFileInfo("/media/usbfront"), QFileInfo("/media/usbback"),
                                    QFileInfo("/media/internal")};
    SelectMediaDialog mediaPicker(media, central);
    mediaPicker.show();
    Save(window, folder, layoutName + "-mediapicker", &mediaPicker);
    mediaPicker.hide();
    area->Tabs().setCurrentIndex(MenuAreaWidget::BrowseTab);
}

void ShootScreens(MainWindow::ScreenSize size, const QString& layoutName, const QString& folder)
{
    MainWindow window(size, MainWindow::DefaultAreas(), nullptr, MainWindow::WithoutController);
    window.setStyleSheet("QMainWindow { background: #d8dde3; }");
    window.show();
    const auto name = [&](const char* state) { return layoutName + "-" + state; };

    const CARTRIDGE_STATE good[INK_LABEL_MAX] = {CARTRIDGE_OK, CARTRIDGE_OK, CARTRIDGE_OK,
                                                 CARTRIDGE_OK, CARTRIDGE_OK, CARTRIDGE_OK};
    ShowInks(window, good);
    ShowNoJob(window);
    Save(window, folder, name("nojob"));

    ShowJob(window, "/media/internal/Team shirt v2.5 front.tovarn", true, true);
    Save(window, folder, name("job"));

    Send<JobNewEvent>(window.JobArea(), true);
    ShowJob(window,
            "/media/internal/Spring festival 2027 volunteers back print final version B.tovarn",
            true, false);
    Save(window, folder, name("job-longname-newjob"));
    Send<JobNewEvent>(window.JobArea(), false);

    // A name without spaces wider than the area, and a preview far wider than tall.
    ShowJob(
        window,
        "/media/internal/Fruehjahrsfestival2027FreiwilligeRueckendruckEndgueltigeFassungB.tovarn",
        true, true, QSize(3000, 200));
    Save(window, folder, name("job-unbrokenname-widepreview"));

    // A name too long even at the smallest size: cut in the middle.
    ShowJob(window,
            "/media/internal/Fruehjahrsfestival2027_FreiwilligeHelferinnenUndHelfer_"
            "RueckendruckEndgueltigeFassung_v2.5.tovarn",
            true, true);
    Save(window, folder, name("job-elidedname"));

    ShowJob(window, "/media/internal/Team shirt front.tovarn", true, true);
    Send<JobViewStatusEvent>(window.JobArea(), int(JobStatusEvent::JOB_STATUS_PRINTING));
    Send<PrintingProgressEvent>(window.JobArea(), 40);
    Send<ButtonEnableEvent>(window.BotBanner(), false);
    Save(window, folder, name("printing40"));
    Send<PrintingProgressEvent>(window.JobArea(), -1);
    Send<JobViewStatusEvent>(window.JobArea(), int(JobStatusEvent::JOB_STATUS_COMPLETE));
    Send<ButtonEnableEvent>(window.BotBanner(), true);

    // Every cartridge state, six at a time.
    const CARTRIDGE_STATE inks[3][INK_LABEL_MAX] = {
        {CARTRIDGE_OK, CARTRIDGE_INK_LOW, CARTRIDGE_INK_CRITICAL_LOW, CARTRIDGE_INK_EMPTY,
         CARTRIDGE_NOT_FOUND, CARTRIDGE_EXPIRED},
        {CARTRIDGE_COLOR_MISMATCH, CARTRIDGE_BAD_CHECKSUM, CARTRIDGE_COMM_FAIL,
         CARTRIDGE_EEPROM_BUSY, CARTRIDGE_VERSION_MISMATCH, CARTRIDGE_BAD_VERSION},
        {CARTRIDGE_BUS_ERROR, CARTRIDGE_WRITE_ERROR, CARTRIDGE_SAFEMODE, CARTIDGE_UNKNOWN,
         CARTRIDGE_OK, CARTRIDGE_INK_LOW}};
    const char* const inkNames[] = {"inks1", "inks2", "inks3"};
    for (int i = 0; i < 3; ++i) {
        ShowInks(window, inks[i]);
        Save(window, folder, name(inkNames[i]));
    }
    ShowInks(window, good);

    auto* banner = static_cast<BotBannerWidget*>(window.BotBanner());
    OpenMenu(window);
    Save(window, folder, name("menu"), banner->Menu());
    banner->Menu()->hide();
    Send<AdvancedMenuEvent>(window.BotBanner(), true);
    OpenMenu(window);
    Save(window, folder, name("menu-advanced"), banner->Menu());
    banner->Menu()->hide();

    ShootSettings(window, folder, layoutName);
    ShootServiceMenus(window, folder, layoutName);
    ShootMenuArea(window, folder, layoutName);
    ShootAdvanced(window, folder, layoutName);
}

// The screens on the style the program starts with on that screen.
void Shoot(MainWindow::ScreenSize size, int fontStep, const QString& layoutName,
           const QString& folder)
{
    ApplyScreenStyle(fontStep);
    ShootScreens(size, layoutName, folder);
    freeStyleOverrides();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<Translator> language;
    if (argc == 3)
        language = TestSupport::InstallLanguageFile(QString::fromLocal8Bit(argv[2]));
    if (argc < 2 || argc > 3 || (argc == 3 && !language)) {
        std::fprintf(stderr, "usage: mainshots OUTPUT_FOLDER [FOLDER/tovarn_<code>.qm]\n");
        return 2;
    }
    if (language && !TestSupport::QtTextsTranslated())
        std::fprintf(stderr, "no qt_<code>.qm beside the translation: Qt's buttons stay English\n");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    Shoot(MainWindow::SCREEN_SIZE_1280x800, 0, "1280x800", folder);
    Shoot(MainWindow::SCREEN_SIZE_1024x768, -2, "1024x768", folder);
    Shoot(MainWindow::SCREEN_SIZE_1024x600, 0, "1024x600", folder);
    return 0;
}
