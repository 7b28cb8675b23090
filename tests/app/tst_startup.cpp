#include "app/startup.h"
#include "core/qelexception.h"
#include "modalanswer.h"
#include "testsupport.h"
#include "widgets/messagebox.h"

#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    static QString Log()
    {
        return QString::fromUtf8(TestSupport::ReadRootFile("/usr/local/bin/printerlog"));
    }

private slots:
    void screenLayouts_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("fontStep");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("unreadable") << false << 0 << 0 << 0 << 0 << "";
        QTest::newRow("1280x800") << true << 1280 << 800 << 0 << 0 << "Screen size: 1280x800";
        QTest::newRow("1024x768") << true << 1024 << 768 << 1 << -2 << "Screen size: 1024x768";
        QTest::newRow("1024x600") << true << 1024 << 600 << 2 << 0 << "Screen size: 1024x600";
        QTest::newRow("other") << true << 800 << 480 << 0 << 0
                               << "Unsupported screen size: 800 x 480";
    }
    void screenLayouts()
    {
        QFETCH(bool, known);
        QFETCH(int, width);
        QFETCH(int, height);
        const ScreenChoice choice = ChooseScreenLayout(known, width, height);
        QTEST(int(choice.layout), "layout");
        QTEST(choice.fontStep, "fontStep");
        QTEST(choice.logLine, "logLine");
    }

    void normalEndKeepsTheLoopStatus()
    {
        QCOMPARE(RunGuarded([] { return int(EXIT_POWER_DOWN); }), 1);
        QCOMPARE(RunGuarded([] { return int(EXIT_UPDATE); }), 2);
    }

    void applicationErrorShowsTheBoxAndEndsWith4()
    {
        QString headline;
        QString body;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            headline = box->text();
            body = box->informativeText();
            box->accept();
        });
        const int status = RunGuarded(
            []() -> int { throw QELException("Failed to load <head> configuration file"); });
        QCOMPARE(status, 4);
        QVERIFY(headline.contains("Application Error"));
        QVERIFY(body.contains("Failed to load &lt;head&gt; configuration file"));
        QVERIFY(Log().contains(
            "Info, Printer, Application Error: Failed to load <head> configuration file\n"));
    }

    void unknownExceptionIsLoggedAndEndsWith4()
    {
        QCOMPARE(RunGuarded([]() -> int { throw std::runtime_error("x"); }), 4);
        QVERIFY(Log().endsWith("Info, Printer, Unknown exception occured!\n"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
