#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

// One translation file family ("qt" or "tovarn"): <prefix>_<code>.qm in a folder.
class LanguageTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit LanguageTranslator(const QString& filePrefix, QObject* parent = nullptr);

    QString language_filename(const QString& langcode) const;
    // Loads the file of `langcode` from `dir`; fileLoaded tells whether it did.
    bool loadLanguage(const QString& dir, const QString& langcode);
    void installLanguage();
    // Removes the translator from the application when it holds a translation.
    void removeLanguage();

    bool isFileLoaded() const { return fileLoaded; }

private:
    QString prefix;
    bool fileLoaded = false;
};

// The interface languages: English built in, and every known language whose application
// translation file lies in the folder. GUI thread only.
class Translator : public QObject
{
    Q_OBJECT

public:
    static const int MAX_LANGUAGES = 14;

    explicit Translator(const QString& dir, QObject* parent = nullptr);

    // Selects the offered language with this code (case-sensitive), English when it is
    // not offered, and installs its translations.
    void select_language(const QString& langcode);
    // Switches to the offered language at `ix`; an index outside the list is ignored.
    void change_language(int ix);
    void remove_language();

    // Translated display name of the offered language at `ix`; empty outside the list.
    QString getLanguageName(int ix) const;
    int getCurrentLanguage() const { return currentLanguage; }
    QString getCurrentCode() const { return languages.at(currentLanguage); }
    int getNumSupportedLangs() const { return languages.size(); }
    // True while a translation is installed (false for English or a missing file).
    bool isLanguageInstalled() const { return langInstalled; }

private:
    void SwitchTo(int ix);
    void InstallCurrent();

    LanguageTranslator qt_translator;
    LanguageTranslator tovarn_translator;
    QString path;
    bool langInstalled = false;
    int currentLanguage = 0;
    QStringList languages;
};

// The process-wide translator on the application folder, made at first use.
Translator& translator();
