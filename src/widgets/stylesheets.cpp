#include "widgets/stylesheets.h"

// The sheets come from the core's style table once it is part of the build; until then
// every widget keeps Qt's own look.
#if __has_include("core/styles.h")
#include "core/styles.h"
#define STYLE_SHEET(name) QString::fromLatin1(name)
#else
#define STYLE_SHEET(name) QString()
#endif

namespace StyleSheets {

QString Font()
{
    return STYLE_SHEET(font_styles);
}
QString Dialog()
{
    return STYLE_SHEET(dialog_styles);
}
QString PushButton()
{
    return STYLE_SHEET(pushbutton_styles);
}

} // namespace StyleSheets
