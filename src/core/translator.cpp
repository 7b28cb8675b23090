/*
 * Finds out which languages have a translation file in a folder and switches the running program
 * between them. The list starts with English at index 0, which is the language of the source texts
 * and needs no translator; the other codes follow where their file exists. Both ways of choosing a
 * language end in SwitchTo(), which takes out the current translators before loading new ones, one
 * for Qt's own texts and one for the application's. langInstalled records whether there is
 * anything to take out.
 */
#include "core/translator.h"

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

struct KnownLanguage
{
    const char* code;
    const char* name;
};

// The known languages in the order they are offered.
const KnownLanguage langCodes[] = {
    {"en", QT_TRANSLATE_NOOP("Translator", "English")},
    {"de", QT_TRANSLATE_NOOP("Translator", "German")},
    {"es", QT_TRANSLATE_NOOP("Translator", "Spanish")},
    {"fr", QT_TRANSLATE_NOOP("Translator", "French")},
    {"zh_CN", QT_TRANSLATE_NOOP("Translator", "Chinese(cn)")},
    {"zh_TW", QT_TRANSLATE_NOOP("Translator", "Chinese(tw)")},
    {"ja", QT_TRANSLATE_NOOP("Translator", "Japanese")},
    {"ko", QT_TRANSLATE_NOOP("Translator", "Korean")},
    {"it", QT_TRANSLATE_NOOP("Translator", "Italian")},
    {"fi", QT_TRANSLATE_NOOP("Translator", "Finnish")},
    {"no", QT_TRANSLATE_NOOP("Translator", "Norwegian")},
    {"da", QT_TRANSLATE_NOOP("Translator", "Danish")},
    {"nl", QT_TRANSLATE_NOOP("Translator", "Dutch")},
    {"sv", QT_TRANSLATE_NOOP("Translator", "Swedish")},
};

const char UNKNOWN_LANGNAME[] = "Unknown";

} // namespace

LanguageTranslator::LanguageTranslator(const QString& filePrefix, QObject* parent)
    : QTranslator(parent), prefix(filePrefix)
{
}

QString LanguageTranslator::language_filename(const QString& langcode) const
{
    return prefix + '_' + langcode + ".qm";
}

bool LanguageTranslator::loadLanguage(const QString& dir, const QString& langcode)
{
    fileLoaded = load(language_filename(langcode), dir);
    return fileLoaded;
}

void LanguageTranslator::installLanguage()
{
    QCoreApplication::installTranslator(this);
}

void LanguageTranslator::removeLanguage()
{
    if (!isEmpty())
        QCoreApplication::removeTranslator(this);
}

Translator::Translator(const QString& dir, QObject* parent)
    : QObject(parent), qt_translator("qt"), tovarn_translator("tovarn"),
      path(dir), languages{QStringLiteral("en")}
{
    for (const KnownLanguage& known : langCodes) {
        const QString code = QString::fromLatin1(known.code);
        if (code == languages.first())
            continue;
        // The application's file, such as tovarn_de.qm for "de", has to exist for a language to be
        // offered; Qt's is not looked for here.
        const QString file = path + '/' + tovarn_translator.language_filename(code);
        SysLog(LOG_INFO, "File: %s\n", qUtf8Printable(file));
        if (QFileInfo::exists(file) && languages.size() < MAX_LANGUAGES)
            languages.append(code);
    }
}

void Translator::select_language(const QString& langcode)
{
    // indexOf() gives -1 for a code not on offer, which becomes 0, so an unknown language falls
    // back to English.
    SwitchTo(qMax(0, languages.indexOf(langcode)));
}

void Translator::change_language(int ix)
{
    if (ix < 0 || ix >= languages.size())
        return;
    SwitchTo(ix);
}

void Translator::remove_language()
{
    if (!langInstalled)
        return;
    qt_translator.removeLanguage();
    tovarn_translator.removeLanguage();
    langInstalled = false;
}

void Translator::SwitchTo(int ix)
{
    // This comes first because the two translator objects are reused, and loading a file discards
    // their old contents.
    remove_language();
    currentLanguage = ix;
    if (ix > 0)
        InstallCurrent();
}

// Qt's file is optional; the application's file decides. The application's translator
// goes in last so that its texts win.
void Translator::InstallCurrent()
{
    const QString code = languages.at(currentLanguage);
    qt_translator.loadLanguage(path, code);
    // Leaving here installs neither translator, so the source texts show throughout rather than
    // Qt's alone being translated.
    if (!tovarn_translator.loadLanguage(path, code))
        return;
    if (qt_translator.isFileLoaded())
        qt_translator.installLanguage();
    tovarn_translator.installLanguage();
    langInstalled = true;
}

QString Translator::getLanguageName(int ix) const
{
    if (ix < 0 || ix >= languages.size())
        return QString();
    // The names are marked under the "Translator" context above, so tr() can return them in the
    // language now installed.
    for (const KnownLanguage& known : langCodes) {
        if (languages.at(ix) == QLatin1String(known.code))
            return tr(known.name);
    }
    return QString::fromLatin1(UNKNOWN_LANGNAME);
}

Translator& translator()
{
    // Built on the first call, which is when the folder is searched; files added later are not
    // offered until a restart.
    static Translator theTranslator(SysRoot::AppDir());
    return theTranslator;
}
