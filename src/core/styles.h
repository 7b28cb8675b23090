#pragma once

#include <QString>
#include <QVector>
#include <initializer_list>

class QIODevice;

// The named style sheets of the screens. Each global points at its built-in default or,
// once redefined, at an override owned by the style table. Widgets read the pointers
// when they build their style sheets (setStyleSheet(dialog_styles)), so a change reaches
// only widgets built afterwards. The texts are Latin-1. Main thread only.
extern const char* font_styles;
extern const char* dialog_styles;
extern const char* menu_styles;
extern const char* tab_styles;
extern const char* combo_styles;
extern const char* check_styles;
extern const char* radio_styles;
extern const char* scrollbar_styles;
extern const char* datetime_styles;
extern const char* pushbutton_styles;
extern const char* square_pushbutton_styles;
extern const char* numpad_pushbutton_styles;
extern const char* progressbar_styles;
extern const char* tree_styles;
extern const char* menu_button_styles;
extern const char* nozzle_button_styles;
extern const char* table_in_button_styles;
extern const char* table_out_button_styles;
extern const char* table_stop_button_styles;
extern const char* ink_colors_styles; // %1 text colour, %2 background colour
extern const char* ink_status_styles; // %1 text colour
extern const char* browse_menu_styles;
extern const char* eject_button_styles;
extern const char* frame_styles;
extern const char* options_labels_styles;
extern const char* tab_styles_menuarea;
extern const char* left_button_styles;
extern const char* right_button_styles;

// The sheets joined into one widget style sheet. A sheet of bare declarations
// ("font-size: 20pt;") is given a QWidget rule of its own: next to rules, bare
// declarations would make Qt drop the rules that follow them.
QString joinStyles(std::initializer_list<const char*> sheets);

// Name of the override file in the application folder.
extern const char* const StyleOverrideFile;

// Rows of the style table, in table order.
int styleCount();
// The row of the sheet called `name` (case-sensitive), -1 when there is none.
int styleIndex(const QString& name);
const char* styleName(int i);
// The text the row's global points at now.
const char* styleText(int i);
const char* styleDefault(int i);

// One complete definition of the override file: the row it redefines and its text.
struct StyleOverride
{
    int row;
    QString text;
};

// Reads the definitions of an override file, in file order; unknown names and
// definitions the file ends inside are left out.
QVector<StyleOverride> readStyleOverrides(QIODevice& file);

// Reads parentDir + "/styles.override" when it exists and installs every complete
// definition. Without the file nothing changes.
void checkStyleOverrides(const QString& parentDir);

// Adds `fontDelta` points to the first "font-size:" of every sheet whose first size
// lies strictly between 10 and 30 points. Nothing for 0.
void setFontSizes(int fontDelta);

// Replaces the override of row `i` by a Latin-1 copy of `style`; an index outside the
// table is ignored.
void redefineStyle(int i, const QString& style);

// Frees every override and points each global back at its default.
void freeStyleOverrides();
