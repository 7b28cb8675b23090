#include "core/styles.h"

#include <QFile>
#include <QIODevice>
#include <QtGlobal>
#include <array>

namespace {

// Built-in sheets, sized for a finger on a 1280x800 screen.
const char DefaultFont[] = "font-size: 20pt;";
const char DefaultDialog[] =
    "QDialog { background-color: #F2F2F2; border: 3px solid #4C4646; border-radius: 8px; } "
    "QFrame { color: black; } "
    "QLabel { color: black; background-color: transparent; border: none; }";
const char DefaultMenu[] =
    "QMenu { font-size: 28pt; color: white; background-color: #4C4646; "
    "border: 2px solid #2E2929; padding: 6px; } "
    "QMenu::item { padding: 14px 48px 14px 28px; } "
    "QMenu::item:selected { background-color: #807676; } "
    "QMenu::separator { height: 2px; background: #807676; margin: 4px 10px; }";
const char DefaultTab[] =
    // The size on the bar itself: tabs are measured in the bar's font.
    "QTabBar { font-size: 14pt; } "
    "QTabBar::tab { min-width: 80px; min-height: 48px; padding: 4px 10px; "
    "border: 2px solid #4C4646; border-bottom: none; border-top-left-radius: 8px; "
    "border-top-right-radius: 8px; } "
    "QTabBar::tab:selected { color: white; background-color: #4C4646; } "
    "QTabBar::tab:!selected { color: black; background-color: #D8D4D4; "
    "margin-top: 6px; } "
    "QTabWidget::pane { border: 2px solid #4C4646; }";
// combobox-popup: 0 makes Qt open a plain scrolling list instead of a menu-like popup; its items
// are as tall as the box itself.
const char DefaultCombo[] =
    "QComboBox { min-height: 52px; padding: 2px 14px; border: 2px solid #4C4646; "
    "border-radius: 8px; background-color: white; combobox-popup: 0; } "
    "QComboBox::drop-down { width: 52px; border-left: 2px solid #4C4646; } "
    "QComboBox::down-arrow { image: url(:/images/combo_down_arrow.png); } "
    "QComboBox QAbstractItemView { selection-background-color: #4C4646; "
    "selection-color: white; } "
    "QComboBox QAbstractItemView::item { min-height: 52px; }";
const char DefaultCheck[] =
    "QCheckBox { font-size: 18pt; spacing: 14px; } "
    "QCheckBox::indicator { width: 48px; height: 48px; } "
    "QCheckBox::indicator:unchecked { image: url(:/images/checkbox_unchecked.png); } "
    "QCheckBox::indicator:checked { image: url(:/images/checkbox_checked.png); }";
const char DefaultRadio[] =
    "QRadioButton { font-size: 18pt; spacing: 14px; } "
    "QRadioButton::indicator { width: 48px; height: 48px; } "
    "QRadioButton::indicator:unchecked { image: url(:/images/radiobutton_unchecked.png); } "
    "QRadioButton::indicator:checked { image: url(:/images/radiobutton_checked.png); }";
// The arrow buttons get zero size, which leaves the handle to drag. With a 4px margin on both
// sides of a 56px bar the handle is 48px across, and the 80px minimum keeps it large enough to
// grab however long the content is.
const char DefaultScrollbar[] =
    "QScrollBar:vertical { width: 56px; background: #E0DCDC; margin: 0px; } "
    "QScrollBar:horizontal { height: 56px; background: #E0DCDC; margin: 0px; } "
    "QScrollBar::handle:vertical { min-height: 80px; background: #4C4646; "
    "border-radius: 10px; margin: 4px; } "
    "QScrollBar::handle:horizontal { min-width: 80px; background: #4C4646; "
    "border-radius: 10px; margin: 4px; } "
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; } "
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";
const char DefaultDatetime[] =
    "QDateTimeEdit { min-height: 52px; padding: 2px 10px; border: 2px solid #4C4646; "
    "border-radius: 8px; background-color: white; combobox-popup: 0; } "
    "QDateTimeEdit::up-button, QDateTimeEdit::down-button { width: 52px; }";
const char DefaultPushbutton[] =
    "QPushButton { min-height: 52px; min-width: 120px; padding: 6px 18px; color: black; "
    "border: 2px solid #4C4646; border-radius: 10px; "
    "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #FFFFFF, "
    "stop: 1 #D0CCCC); } "
    "QPushButton:pressed { background-color: #A8A2A2; } "
    "QPushButton:disabled { color: #9A9494; border-color: #B0AAAA; }";
// Equal minimum and maximum fix the size. Qt applies them to the contents, so padding and border
// come on top: 130 + 2*6 + 2*2 = 146 pixels each way.
const char DefaultSquarePushbutton[] =
    "QPushButton { min-width: 130px; min-height: 130px; max-width: 130px; max-height: 130px; "
    "padding: 6px; border: 2px solid #4C4646; border-radius: 12px; "
    "background-color: white; } "
    "QPushButton:pressed { background-color: #C8C2C2; } "
    "QPushButton:disabled { border-color: #B0AAAA; }";
const char DefaultNumpadPushbutton[] =
    "QPushButton { min-width: 96px; min-height: 72px; font-weight: bold; color: white; "
    "border: 2px solid #2E2929; border-radius: 10px; background-color: #4C4646; } "
    "QPushButton:pressed { background-color: #807676; } "
    "QPushButton:disabled { color: #807676; background-color: #3A3535; }";
// The chunk's radius is the outer radius less the border, 10 - 2 = 8, so the filled part follows
// the inner edge of the frame.
const char DefaultProgressbar[] =
    "QProgressBar { min-height: 40px; border: 2px solid #4C4646; border-radius: 10px; "
    "text-align: center; background-color: white; } "
    "QProgressBar::chunk { background-color: #3C8DD0; border-radius: 8px; }";
// The size is given through the "font:" shorthand, so setFontSizes(), which searches for
// "font-size:", leaves this sheet as it is. The same holds for DefaultTabMenuarea.
const char DefaultTree[] =
    "QTreeView { font: 16pt; background-color: white; border: 2px solid #4C4646; } "
    "QTreeView::item { min-height: 64px; } "
    "QTreeView::item:selected { color: white; background-color: #4C4646; } "
    "QHeaderView::section { font: bold 14pt; padding: 6px; background-color: #D8D4D4; }";
const char DefaultMenuButton[] = "QPushButton { min-width: 72px; min-height: 72px; border: none; "
                                 "image: url(:/images/menu_button.png); } "
                                 "QPushButton:pressed { background-color: #C0BCBC; } "
                                 "QPushButton::menu-indicator { image: none; }";
const char DefaultNozzleButton[] = "QPushButton { min-width: 72px; min-height: 72px; border: none; "
                                   "image: url(:/images/nozzle_button.png); } "
                                   "QPushButton:pressed { background-color: #C0BCBC; }";
const char DefaultTableInButton[] =
    "QPushButton { min-width: 72px; min-height: 72px; border: none; "
    "image: url(:/images/table_in_button.png); } "
    "QPushButton:pressed { background-color: #C0BCBC; }";
const char DefaultTableOutButton[] =
    "QPushButton { min-width: 72px; min-height: 72px; border: none; "
    "image: url(:/images/table_out_button.png); } "
    "QPushButton:pressed { background-color: #C0BCBC; }";
const char DefaultTableStopButton[] =
    "QPushButton { min-width: 72px; min-height: 72px; border: none; "
    "image: url(:/images/table_stop_button.png); } "
    "QPushButton:pressed { background-color: #C0BCBC; }";
// A template: %1 and %2 must be filled in before the sheet is used. An override needs the same
// markers, or the colours have nowhere to go.
const char DefaultInkColors[] =
    "QPushButton { font-size: 16pt; font-weight: bold; color: %1; background-color: %2; "
    "min-height: 48px; min-width: 120px; border: 2px solid #4C4646; border-radius: 10px; }";
const char DefaultInkStatus[] = "QLabel { font-size: 10pt; color: %1; }";
const char DefaultBrowseMenu[] =
    "QPushButton { font-size: 18pt; min-height: 60px; padding: 6px 18px; text-align: left; "
    "border: 2px solid #4C4646; border-radius: 10px; background-color: white; } "
    "QPushButton:pressed { background-color: #C8C2C2; }";
const char DefaultEjectButton[] =
    "QPushButton { font-size: 18pt; min-height: 60px; min-width: 110px; color: white; "
    "border: 2px solid #2E2929; border-radius: 10px; background-color: #4C4646; } "
    "QPushButton:pressed { background-color: #807676; }";
const char DefaultFrame[] = "QFrame { font-size: 16pt; background-color: #F2F2F2; border: none; }";
const char DefaultOptionsLabels[] = "QLabel { font-size: 16pt; color: black; }";
const char DefaultTabMenuarea[] =
    "QTabBar::tab { font: bold 16pt; min-height: 56px; color: black; "
    "background-color: #D8D4D4; border: 2px solid #4C4646; border-bottom: none; "
    "border-top-left-radius: 8px; border-top-right-radius: 8px; } "
    "QTabBar::tab:selected { color: white; background-color: #4C4646; } "
    "QTabWidget::pane { border: 2px solid #4C4646; }";
const char DefaultLeftButton[] = "QPushButton { min-width: 64px; min-height: 64px; border: none; "
                                 "padding: 0px; background-color: transparent; "
                                 "image: url(:/images/left_arrow_button.png); } "
                                 "QPushButton:pressed { background-color: #C0BCBC; }";
const char DefaultRightButton[] = "QPushButton { min-width: 64px; min-height: 64px; border: none; "
                                  "padding: 0px; background-color: transparent; "
                                  "image: url(:/images/right_arrow_button.png); } "
                                  "QPushButton:pressed { background-color: #C0BCBC; }";

} // namespace

// The globals stay writable because redefineStyle() and freeStyleOverrides() repoint them. A new
// one needs a row in the table below as well, or it can be neither overridden nor resized.
const char* font_styles = DefaultFont;
const char* dialog_styles = DefaultDialog;
const char* menu_styles = DefaultMenu;
const char* tab_styles = DefaultTab;
const char* combo_styles = DefaultCombo;
const char* check_styles = DefaultCheck;
const char* radio_styles = DefaultRadio;
const char* scrollbar_styles = DefaultScrollbar;
const char* datetime_styles = DefaultDatetime;
const char* pushbutton_styles = DefaultPushbutton;
const char* square_pushbutton_styles = DefaultSquarePushbutton;
const char* numpad_pushbutton_styles = DefaultNumpadPushbutton;
const char* progressbar_styles = DefaultProgressbar;
const char* tree_styles = DefaultTree;
const char* menu_button_styles = DefaultMenuButton;
const char* nozzle_button_styles = DefaultNozzleButton;
const char* table_in_button_styles = DefaultTableInButton;
const char* table_out_button_styles = DefaultTableOutButton;
const char* table_stop_button_styles = DefaultTableStopButton;
const char* ink_colors_styles = DefaultInkColors;
const char* ink_status_styles = DefaultInkStatus;
const char* browse_menu_styles = DefaultBrowseMenu;
const char* eject_button_styles = DefaultEjectButton;
const char* frame_styles = DefaultFrame;
const char* options_labels_styles = DefaultOptionsLabels;
const char* tab_styles_menuarea = DefaultTabMenuarea;
const char* left_button_styles = DefaultLeftButton;
const char* right_button_styles = DefaultRightButton;

const char* const StyleOverrideFile = "styles.override";

// The pictures the sheets name live in this static library's resources; registering
// them here ties them to the sheets that use them.
static int RegisterStyleImages()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands between
    // the two unnamed ones.
    Q_INIT_RESOURCE(images);
    return 0;
}
[[maybe_unused]] static const int styleImagesRegistered = RegisterStyleImages();

namespace {

// One sheet of the table. The last field points at the public pointer, not at a text, which lets
// code read or redirect a sheet by row number.
struct StyleRow
{
    const char* name;
    const char* defaultText;
    const char** global;
};

// The name is made from the identifier itself: STYLE_ROW(font_styles, DefaultFont) gives
// {"font_styles", DefaultFont, &font_styles}. Renaming a global therefore also renames the key
// that override files have to use.
#define STYLE_ROW(name, text)                                                                      \
    {                                                                                              \
#name, text, &name                                                                         \
    }
const StyleRow styles[] = {
    STYLE_ROW(font_styles, DefaultFont),
    STYLE_ROW(dialog_styles, DefaultDialog),
    STYLE_ROW(menu_styles, DefaultMenu),
    STYLE_ROW(tab_styles, DefaultTab),
    STYLE_ROW(combo_styles, DefaultCombo),
    STYLE_ROW(check_styles, DefaultCheck),
    STYLE_ROW(radio_styles, DefaultRadio),
    STYLE_ROW(scrollbar_styles, DefaultScrollbar),
    STYLE_ROW(datetime_styles, DefaultDatetime),
    STYLE_ROW(pushbutton_styles, DefaultPushbutton),
    STYLE_ROW(square_pushbutton_styles, DefaultSquarePushbutton),
    STYLE_ROW(numpad_pushbutton_styles, DefaultNumpadPushbutton),
    STYLE_ROW(progressbar_styles, DefaultProgressbar),
    STYLE_ROW(tree_styles, DefaultTree),
    STYLE_ROW(menu_button_styles, DefaultMenuButton),
    STYLE_ROW(nozzle_button_styles, DefaultNozzleButton),
    STYLE_ROW(table_in_button_styles, DefaultTableInButton),
    STYLE_ROW(table_out_button_styles, DefaultTableOutButton),
    STYLE_ROW(table_stop_button_styles, DefaultTableStopButton),
    STYLE_ROW(ink_colors_styles, DefaultInkColors),
    STYLE_ROW(ink_status_styles, DefaultInkStatus),
    STYLE_ROW(browse_menu_styles, DefaultBrowseMenu),
    STYLE_ROW(eject_button_styles, DefaultEjectButton),
    STYLE_ROW(frame_styles, DefaultFrame),
    STYLE_ROW(options_labels_styles, DefaultOptionsLabels),
    STYLE_ROW(tab_styles_menuarea, DefaultTabMenuarea),
    STYLE_ROW(left_button_styles, DefaultLeftButton),
    STYLE_ROW(right_button_styles, DefaultRightButton),
};
#undef STYLE_ROW

const int StyleCount = int(sizeof styles / sizeof styles[0]);

// The override texts, one per row; a row's global points into its entry while it is
// not empty.
std::array<QByteArray, StyleCount>& Overrides()
{
    // The length is fixed, so entries never move: replacing one row's text leaves the pointers
    // held by the other globals valid. Being local, the array is built on the first call, whenever
    // that comes.
    static std::array<QByteArray, StyleCount> overrides;
    return overrides;
}

// The override file is read in pieces of at most this many bytes, so a longer line
// arrives as several lines.
const qint64 MaxLineRead = 255;

// Gives the next line without the blanks and line end around it. A blank line still yields true
// with an empty `line`, because its bytes include the newline; false means the end of the file or
// a failed read.
bool ReadTrimmedLine(QIODevice& file, QString& line)
{
    if (file.atEnd())
        return false;
    const QByteArray bytes = file.readLine(MaxLineRead + 1);
    if (bytes.isEmpty())
        return false;
    line = QString::fromLatin1(bytes).trimmed();
    return true;
}

// The row named by a definition line, -1 when the line starts none. The name ends one
// character before the "=" (the format puts a blank there).
int DefinitionRow(const QString& line)
{
    const int equals = line.indexOf('=');
    if (equals <= 0)
        return -1;
    // For "dialog_styles = [" the "=" is at 14, so left(13) is "dialog_styles". Written without
    // the blank, "dialog_styles=[" gives "dialog_style", which no row has; extra blanks are
    // trimmed off.
    return styleIndex(line.left(equals - 1).trimmed());
}

// Finds the "[" at or after the "=" on `line`, or on the first following line that
// has one; `text` gets what follows it. False when the file ends first.
bool ReadTextStart(QIODevice& file, QString line, QString& text)
{
    // The caller has already found the "=" through DefinitionRow(), so a "[" in front of it does
    // not count; later lines are searched from their start.
    int bracket = line.indexOf('[', line.indexOf('='));
    while (bracket < 0) {
        if (!ReadTrimmedLine(file, line))
            return false;
        bracket = line.indexOf('[');
    }
    text = line.mid(bracket + 1);
    return true;
}

// Appends the following lines up to the one holding "]", each after one blank. False
// when the file ends first.
bool ReadTextRest(QIODevice& file, QString& text)
{
    QString line;
    while (ReadTrimmedLine(file, line)) {
        const int bracket = line.indexOf(']');
        // After an opening "[", the lines "font-size: 18pt;" and "]" give " font-size: 18pt; ".
        // The blank keeps the words of neighbouring lines apart, and whatever follows the "]" on
        // its line is dropped.
        text += ' ' + (bracket < 0 ? line : line.left(bracket));
        if (bracket >= 0)
            return true;
    }
    return false;
}

bool IsBlank(QChar c)
{
    return c == ' ' || c == '\t';
}

// The current text of row `i` with its first font size moved by `fontDelta`, or an
// empty array when the row keeps its text.
QByteArray ShiftedFirstFontSize(int i, int fontDelta)
{
    static const QByteArray key("font-size:");
    const QByteArray text(styleText(i));
    const int found = text.indexOf(key);
    if (found < 0)
        return QByteArray();
    int start = found + key.size();
    while (start < text.size() && IsBlank(QChar(text[start])))
        ++start;
    const int unit = text.indexOf("pt", start);
    // The "pt" found may belong to a later value, as in "font-size: 20px; padding: 4pt". More than
    // three characters before it means there is no plain point size here, and the row is left
    // alone.
    if (unit < 0 || unit - start > 3)
        return QByteArray();
    bool ok = false;
    const int size = text.mid(start, unit - start).toInt(&ok);
    // The limits apply to the size before the shift: 10 and 30 stay, while 28 with a delta of 4
    // becomes 32 and is then out of range for later calls.
    if (!ok || size <= 10 || size >= 30)
        return QByteArray();
    QByteArray shifted = text;
    // In "font-size: 20pt;" start is 11 and unit is 13, so the two digits are replaced, giving
    // "font-size: 22pt;" for a delta of 2.
    shifted.replace(start, unit - start, QByteArray::number(size + fontDelta));
    return shifted;
}

} // namespace

int styleCount()
{
    return StyleCount;
}

int styleIndex(const QString& name)
{
    for (int i = 0; i < StyleCount; ++i) {
        if (name == QLatin1String(styles[i].name))
            return i;
    }
    return -1;
}

const char* styleName(int i)
{
    return styles[i].name;
}
// The pointer is good until the row is next redefined or freed, so copy the text rather than keep
// the pointer. As with styleName() and styleDefault(), `i` must lie between 0 and styleCount() -
// 1.
const char* styleText(int i)
{
    return *styles[i].global;
}
const char* styleDefault(int i)
{
    return styles[i].defaultText;
}

QVector<StyleOverride> readStyleOverrides(QIODevice& file)
{
    QVector<StyleOverride> definitions;
    QString line;
    while (ReadTrimmedLine(file, line)) {
        const int row = DefinitionRow(line);
        if (row < 0)
            continue;
        QString text;
        // Reaching the end of the file inside a definition drops that one and ends the reading;
        // those completed before it are still returned.
        if (!ReadTextStart(file, line, text) || !ReadTextRest(file, text))
            break;
        definitions.append({row, text});
    }
    return definitions;
}

void checkStyleOverrides(const QString& parentDir)
{
    QFile file(parentDir + '/' + StyleOverrideFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Definitions are installed in file order, so when a sheet is defined twice the later one
    // wins.
    for (const StyleOverride& definition : readStyleOverrides(file))
        redefineStyle(definition.row, definition.text);
}

void setFontSizes(int fontDelta)
{
    if (fontDelta == 0)
        return;
    // Each row is shifted from its current text, so calls add up: a delta of 2 given twice moves
    // 20pt to 24pt.
    for (int i = 0; i < StyleCount; ++i) {
        const QByteArray shifted = ShiftedFirstFontSize(i, fontDelta);
        if (!shifted.isEmpty())
            redefineStyle(i, QString::fromLatin1(shifted));
    }
}

void redefineStyle(int i, const QString& style)
{
    if (i < 0 || i >= StyleCount)
        return;
    QByteArray& text = Overrides()[i];
    // The global is repointed after the assignment because the new text may sit in another buffer
    // and the old one may be gone. An empty `style` gives an empty sheet, not the default.
    text = style.toLatin1();
    *styles[i].global = text.constData();
}

void freeStyleOverrides()
{
    // Each global goes back to its default before the text it pointed at is released, so it never
    // refers to freed memory.
    for (int i = 0; i < StyleCount; ++i) {
        *styles[i].global = styles[i].defaultText;
        Overrides()[i].clear();
    }
}

QString joinStyles(std::initializer_list<const char*> sheets)
{
    QString joined;
    for (const char* sheet : sheets) {
        // A sheet containing "{" already consists of rules and goes in unchanged, so %1 and %2
        // markers in it survive. Between equally specific rules Qt lets the later one win, so the
        // order of `sheets` matters.
        const QString text = QString::fromLatin1(sheet);
        joined += text.contains('{') ? text : QStringLiteral("QWidget { %1 }").arg(text);
    }
    return joined;
}
