#include <QDir>
#include <QProcess>
#include <QtTest>

// What building the printer program, as a run does, also builds.
class TestProgramBuild : public QObject
{
    Q_OBJECT

private slots:
    // Every language of the sources gets its translation file, so a dev root laid out
    // from the build offers them all.
    void buildsEveryTranslation()
    {
#ifndef NINJA_PROGRAM
        QSKIP("the build graph is read from Ninja");
#else
        QProcess ninja;
        ninja.start(NINJA_PROGRAM, {"-C", BUILD_DIR, "-t", "commands", "printer"});
        QVERIFY(ninja.waitForFinished(60000));
        QCOMPARE(ninja.exitCode(), 0);
        const QString commands = QString::fromUtf8(ninja.readAllStandardOutput());
        const QStringList sources = QDir(TRANSLATIONS_DIR).entryList({"tovarn_*.ts"});
        QVERIFY(!sources.isEmpty());
        for (const QString& source : sources) {
            const QString built =
                QString(BUILD_DIR "/translations/") + QFileInfo(source).completeBaseName() + ".qm";
            QVERIFY2(commands.contains(built),
                     qPrintable(built + " is not built with the program"));
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TestProgramBuild)
#include "tst_programbuild.moc"
