/*
 * Runs Translator on folders of small fixture .qm files and watches the effect through
 * QCoreApplication::translate(). initTestCase() fills one folder that most tests share, and each
 * of those builds its own Translator on it, selects a language and looks up two texts: "Shared",
 * which both the application's and Qt's German file translate, and "QtOnly", which only Qt's does.
 * Installed translations act on the whole process, so a test has to end with none installed or the
 * next one starts in the wrong language.
 */
#include "core/logger.h"
#include "core/translator.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Without a matching translation the source text itself comes back, so getting "Shared" for
// "Shared" means that no installed file translates it.
QString Probe(const char* source)
{
    return QCoreApplication::translate("Probe", source);
}

// A folder of the test root holding the given fixture translation files.
QString LanguageFolder(const QString& name, const QStringList& fixtures)
{
    const QString folder = SysRoot::Path("/languages/" + name);
    // QFile::copy() does not overwrite, so files from an earlier run have to go first. They could
    // also add languages the test does not expect.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const QString& file : fixtures)
        QFile::copy(QStringLiteral(FIXTURE_DIR "/") + file, folder + '/' + file);
    return folder;
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private:
    QString folder;

private slots:
    void initTestCase()
    {
        // French has no Qt file here and Spanish has no file at all; the rows of
        // selectLanguage_data() depend on both gaps.
        folder = LanguageFolder("main", {"tovarn_de.qm", "qt_de.qm", "tovarn_fr.qm"});
    }

    void offersEnglishAndTheLanguagesWithAnApplicationFile()
    {
        QStringList probed;
        // The sink has to be in place before the constructor runs, since that is where the folder
        // is searched. It is taken out straight afterwards because the lambda refers to the local
        // list.
        SetSysLogSink(
            [&](int, const std::string& line) { probed << QString::fromStdString(line); });
        Translator translator(folder);
        SetSysLogSink(nullptr);

        // English needs no file and is always index 0; German and French follow. An index outside
        // 0 to 2 gives an empty name.
        QCOMPARE(translator.getNumSupportedLangs(), 3);
        QCOMPARE(translator.getLanguageName(0), QString("English"));
        QCOMPARE(translator.getLanguageName(1), QString("German"));
        QCOMPARE(translator.getLanguageName(2), QString("French"));
        QCOMPARE(translator.getLanguageName(3), QString());
        QCOMPARE(translator.getLanguageName(-1), QString());
        // One line is logged for each possible language except English, found or not. Any other
        // line logged during construction would break this count.
        QCOMPARE(probed.size(), Translator::MAX_LANGUAGES - 1);
        QVERIFY(probed.contains("File: " + folder + "/tovarn_zh_TW.qm\n"));
        QCOMPARE(translator.getCurrentCode(), QString("en"));
    }

    void selectLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("qtOnly");
        QTest::newRow("offered, both files")
            << QString("de") << 1 << QString("aus tovarn") << QString("nur qt");
        QTest::newRow("offered, no Qt file")
            << QString("fr") << 2 << QString("de tovarn fr") << QString("QtOnly");
        // A language without an application file selects English, index 0, just as an unknown code
        // does.
        QTest::newRow("known but not offered")
            << QString("es") << 0 << QString("Shared") << QString("QtOnly");
        // Codes are compared with case, so "DE" is not "de".
        QTest::newRow("capitals") << QString("DE") << 0 << QString("Shared") << QString("QtOnly");
        QTest::newRow("empty") << QString("") << 0 << QString("Shared") << QString("QtOnly");
    }

    // The application's file wins over Qt's where both translate a text.
    void selectLanguage()
    {
        QFETCH(QString, code);
        QFETCH(int, index);
        Translator translator(folder);
        translator.select_language(code);
        QCOMPARE(translator.getCurrentLanguage(), index);
        QCOMPARE(translator.isLanguageInstalled(), index > 0);
        QTEST(Probe("Shared"), "shared");
        QTEST(Probe("QtOnly"), "qtOnly");
        // Uninstalls the files so that the next row starts from the source texts.
        translator.remove_language();
        QCOMPARE(Probe("Shared"), QString("Shared"));
    }

    void namesFollowTheInstalledLanguage()
    {
        Translator translator(folder);
        translator.select_language("de");
        // Names are translated when asked for: the same index reads "German" while no language is
        // installed.
        QCOMPARE(translator.getLanguageName(1), QString("Deutsch (Probe)"));
        QCOMPARE(Logger::info("x"), QString("Info, Printer, x"));
        translator.remove_language();
    }

    void changeLanguage()
    {
        Translator translator(folder);
        translator.change_language(1);
        QCOMPARE(Probe("Shared"), QString("aus tovarn"));

        // With three languages offered, 3 is the first index out of range. Both calls must leave
        // German selected and installed.
        translator.change_language(3);
        translator.change_language(-1);
        QCOMPARE(translator.getCurrentCode(), QString("de"));
        QCOMPARE(Probe("Shared"), QString("aus tovarn"));

        // Switching replaces both files: Qt's German file must not linger under French.
        translator.change_language(2);
        QCOMPARE(Probe("Shared"), QString("de tovarn fr"));
        QCOMPARE(Probe("QtOnly"), QString("QtOnly"));

        // German comes back first because it has a Qt file. From French, "QtOnly" would already
        // read untranslated and the last check would prove nothing.
        translator.change_language(1);
        translator.change_language(0);
        QCOMPARE(translator.getCurrentCode(), QString("en"));
        QVERIFY(!translator.isLanguageInstalled());
        QCOMPARE(Probe("Shared"), QString("Shared"));
        QCOMPARE(Probe("QtOnly"), QString("QtOnly"));
    }

    // A file that is present but does not load leaves English on screen while the
    // chosen language stays selected.
    void unreadableFileFallsBackToEnglish()
    {
        // Qt's file is valid here, so "QtOnly" staying English shows that it is not installed when
        // the application's file fails to load.
        const QString broken = LanguageFolder("broken", {"qt_de.qm"});
        QFile bad(broken + "/tovarn_de.qm");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a translation");
        bad.close();

        Translator translator(broken);
        translator.select_language("de");
        QCOMPARE(translator.getCurrentCode(), QString("de"));
        QVERIFY(!translator.isLanguageInstalled());
        QCOMPARE(Probe("QtOnly"), QString("QtOnly"));
    }

    // Files are taken from the translator's folder, whatever the current directory is.
    void loadsFromItsFolderNotTheCurrentDirectory()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        Translator translator(folder);
        translator.select_language("de");
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and later tests would run in the wrong directory.
        QDir::setCurrent(previous);
        QCOMPARE(Probe("Shared"), QString("aus tovarn"));
        translator.remove_language();
    }

    void processTranslatorUsesTheApplicationFolder()
    {
        // The copy comes before the first use of the shared translator(), as the folder is
        // searched on construction. With only this file there French has index 1, not 2 as in the
        // fixture folder.
        QFile::copy(folder + "/tovarn_fr.qm", SysRoot::AppDir() + "/tovarn_fr.qm");
        QCOMPARE(translator().getNumSupportedLangs(), 2);
        QCOMPARE(translator().getLanguageName(1), QString("French"));
    }
};

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
