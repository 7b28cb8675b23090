#pragma once

#include "core/translator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

namespace TestSupport {

// The interface language of the translation file "<folder>/tovarn_<code>.qm", installed
// as the program installs it: with Qt's own texts (qt_<code>.qm) from the same folder.
// Null when the file is no such translation or does not load.
inline std::unique_ptr<Translator> InstallLanguageFile(const QString& file)
{
    const QFileInfo info(file);
    const QString prefix = QStringLiteral("tovarn_");
    if (!info.completeBaseName().startsWith(prefix) || info.suffix() != QLatin1String("qm"))
        return nullptr;
    auto language = std::make_unique<Translator>(info.absolutePath());
    language->select_language(info.completeBaseName().mid(prefix.size()));
    if (!language->isLanguageInstalled())
        return nullptr;
    return language;
}

// True when Qt's own texts are translated: its standard buttons show in the language.
inline bool QtTextsTranslated()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel");
}

} // namespace TestSupport
