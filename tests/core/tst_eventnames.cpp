/*
 * Checks the texts that Logger produces for menu action codes and for Qt events. Action codes are
 * compared with a reference list, and codes without a name are checked for their group and number.
 * Event rows are built by small factories that return shared pointers, so test data can be copied
 * while each event and its payload stay alive. One test installs a German translator to show which
 * parts of a text are translated; the others expect English.
 */
#include "core/logger.h"
#include "core/menuaction.h"
#include "core/msgevent.h"

#include <QtTest>

// Lets the shared pointer serve as a test data column. The macro specializes a Qt template and so
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::shared_ptr<QEvent>)

namespace {

using EventPtr = std::shared_ptr<QEvent>;

EventPtr Key(QEvent::Type type, int key)
{
    return std::make_shared<QKeyEvent>(type, key, Qt::NoModifier);
}

// The event owns nothing; the payload lives as long as the test data.
template <typename Event, typename Info> EventPtr WithPayload(Info* info)
{
    // The deleter below holds a copy of this pointer. When the last EventPtr goes, the event is
    // deleted first and the payload is released with the deleter, so the event never outlives what
    // it points to.
    auto payload = std::shared_ptr<Info>(info);
    auto event = new Event(info);
    return EventPtr(event, [payload](QEvent* e) { delete e; });
}

EventPtr Control(int request, int param1 = -1, int param2 = -1)
{
    return WithPayload<PrinterControlEvent>(new ControlEventInfo(request, param1, param2, -1));
}

EventPtr Job(int request, const QString& path)
{
    return WithPayload<PrinterJobEvent>(new PrinterJobEventInfo(request, path, 0, 0));
}

// Makes a bare event from a number. QEvent::User is 1000, so 1000, 1001 and 1101 lie in the range
// for an application's own events.
EventPtr Own(int type)
{
    return std::make_shared<QEvent>(QEvent::Type(type));
}

} // namespace

class TestEventNames : public QObject
{
    Q_OBJECT

private slots:
    // Every named code, its group and its name, and no named code beyond the list.
    void everyActionNameMatchesTheReference()
    {
        QFile golden(TEST_DATA_DIR "/action_names.txt");
        QVERIFY(golden.open(QIODevice::ReadOnly | QIODevice::Text));
        int lines = 0;
        while (!golden.atEnd()) {
            // Each line is a code, a tab and the expected text. chopped(1) removes the line feed,
            // so the last line needs one too or it would lose its final letter.
            const QStringList fields = QString::fromUtf8(golden.readLine()).chopped(1).split('\t');
            QCOMPARE(fields.size(), 2);
            QCOMPARE(Logger::action_string(fields[0].toUInt()), fields[1]);
            ++lines;
        }
        int named = 0;
        // Counting the names separately catches a code below 5000 that has a name but no line in
        // the list.
        for (unsigned int code = 0; code < 5000; ++code)
            named += MenuActionName(code) != nullptr;
        // The fixed count catches a shortened or empty list, for which the loop above would pass
        // with little or nothing compared.
        QCOMPARE(lines, 285);
        QCOMPARE(named, lines);
    }

    void unnamedActions_data()
    {
        QTest::addColumn<unsigned int>("code");
        QTest::addColumn<QString>("text");
        // An unnamed code still gets the group of its range: 63 is Base, 74 is Print, 1023 is the
        // last EnterMenu code, and even 4294967295 counts as Cmd.
        const struct
        {
            unsigned int code;
            const char* group;
        } cases[] = {{0, "Base"},        {4, "Base"},          {15, "Base"},
                     {20, "Base"},       {63, "Base"},         {74, "Print"},
                     {127, "Print"},     {177, "EnterMenu"},   {184, "EnterMenu"},
                     {186, "EnterMenu"}, {188, "EnterMenu"},   {1023, "EnterMenu"},
                     {1137, "Cmd"},      {1236, "Cmd"},        {1237, "Cmd"},
                     {1239, "Cmd"},      {unsigned(-1), "Cmd"}};
        for (const auto& c : cases)
            QTest::addRow("%u", c.code)
                << c.code << QString("Action, %1, unknown (%2)").arg(c.group).arg(c.code);
    }

    void unnamedActions()
    {
        QFETCH(unsigned int, code);
        QTEST(Logger::action_string(code), "text");
    }

    void negativeCodeIsPrintedUnsigned()
    {
        const int code = -1;
        QCOMPARE(Logger::action_string(code), QString("Action, Cmd, unknown (4294967295)"));
    }

    // Only the words and the names below the commands are translated.
    void translatedWords()
    {
        QTranslator german;
        QVERIFY(german.load("tovarn_de.qm", FIXTURE_DIR));
        QCoreApplication::installTranslator(&german);
        QCOMPARE(Logger::action_string(1), QString("Aktion, Basis, Zurück"));
        // Code 1024 is a command whose name is translated all the same, while START_AMP at 1025
        // stays as it is.
        QCOMPARE(Logger::action_string(1024), QString("Aktion, Befehl, Nichts"));
        QCOMPARE(Logger::action_string(1025), QString("Aktion, Befehl, START_AMP"));
        QCOMPARE(Logger::action_string(4), QString("Aktion, Basis, unbekannt (4)"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier);
        QCOMPARE(Logger::event_string(&release), QString("Ereignis, Taste-DRUCK"));
        // The tests that follow compare English texts.
        QCoreApplication::removeTranslator(&german);
    }

    void eventNames_data()
    {
        QTest::addColumn<EventPtr>("event");
        QTest::addColumn<QString>("text");
        const QString key = "Event, Key-";
        QTest::newRow("P released") << Key(QEvent::KeyRelease, Qt::Key_P) << key + "PRINT";
        QTest::newRow("D released") << Key(QEvent::KeyRelease, Qt::Key_D) << key + "POWER";
        QTest::newRow("backspace") << Key(QEvent::KeyRelease, Qt::Key_Backspace) << key + "CANCEL";
        // Qt tells the keypad's Enter from the main Return key, and the texts differ as well:
        // "ENTER" against "Return".
        QTest::newRow("keypad enter") << Key(QEvent::KeyRelease, Qt::Key_Enter) << key + "ENTER";
        QTest::newRow("return") << Key(QEvent::KeyRelease, Qt::Key_Return) << key + "Return";
        QTest::newRow("other key") << Key(QEvent::KeyRelease, Qt::Key_F1) << key + "F1";
        // An empty text is expected for events that are not described: a released arrow key, a key
        // press, a timer.
        QTest::newRow("arrow") << Key(QEvent::KeyRelease, Qt::Key_Left) << QString();
        QTest::newRow("key press") << Key(QEvent::KeyPress, Qt::Key_P) << QString();
        QTest::newRow("timer") << Own(QEvent::Timer) << QString();

        const QString internal = "Event, Internal, ";
        const QString control = internal + "CONTROL, ";
        QTest::newRow("diagnostics") << Own(1001) << internal + "DIAGNOSTICS";
        QTest::newRow("info") << EventPtr(new InfoEvent("Lid open")) << internal + "INFO, Lid open";
        // Unknown numbers in the application's own range are still reported as internal, unlike
        // the timer above.
        QTest::newRow("own 1000") << Own(1000) << internal + "unknown (1000)";
        QTest::newRow("menu area") << Own(1101) << internal + "unknown (1101)";
        // The parameter 1047 does not appear in the text, whereas the progress row prints its 42
        // as a percentage.
        QTest::newRow("menu action") << Control(CTRL_MENU_ACTION, 1047) << control + "MENU ACTION";
        QTest::newRow("progress") << Control(CTRL_PRINT_PROGRESS, 42)
                                  << control + "PRINT PROGRESS, 42%";
        // The text ends in a space, after which a second parameter of 7 adds "RELEASED" and 6 adds
        // nothing.
        QTest::newRow("key pressed")
            << Control(CTRL_BUTTON_PRESS, 80, 6) << control + "BUTTON PRESS 80 ";
        QTest::newRow("key released")
            << Control(CTRL_BUTTON_PRESS, 80, 7) << control + "BUTTON PRESS 80 RELEASED";
        QTest::newRow("serial number") << Control(15) << control + "unknown (15)";
        QTest::newRow("product code") << Control(16) << control + "unknown (16)";
        QTest::newRow("restart") << Control(17) << control + "RESTART PRINTER";
        QTest::newRow("request 0") << Control(0) << control + "unknown (0)";
        // One past the highest request that has a text, 17.
        QTest::newRow("request 18") << Control(18) << control + "unknown (18)";
        // A missing payload must not be dereferenced; it reads like request 0.
        QTest::newRow("no payload")
            << EventPtr(new PrinterControlEvent(nullptr)) << control + "unknown (0)";

        const QString job = internal + "JOB, ";
        QTest::newRow("select") << Job(JOB_REQ_SELECT, "/m/a.job") << job + "SELECT, /m/a.job";
        // Next, previous and preview leave out the path although the event carries one; select,
        // unselect and cancel print it.
        QTest::newRow("next") << Job(JOB_REQ_NEXT, "/m/a.job") << job + "NEXT";
        QTest::newRow("previous") << Job(JOB_REQ_PREVIOUS, "/m/a.job") << job + "PREVIOUS";
        QTest::newRow("preview") << Job(JOB_REQ_PREVIEW_READY, "/m/a.job") << job + "PREVIEW READY";
        // An empty path still leaves the separator at the end of the text.
        QTest::newRow("unselect, empty path")
            << Job(JOB_REQ_UNSELECT_ALL, "") << job + "UNSELECT ALL, ";
        QTest::newRow("cancel print")
            << Job(JOB_REQ_CANCEL_PRINT, "/m/b") << job + "CANCEL PRINT, /m/b";
        QTest::newRow("job 15") << Job(15, "/m/b") << job + "unknown (15)";
    }

    void eventNames()
    {
        // The fetched copy shares ownership, so the raw pointer stays valid during the call.
        QFETCH(EventPtr, event);
        QTEST(Logger::event_string(event.get()), "text");
    }
};

QTEST_GUILESS_MAIN(TestEventNames)
#include "tst_eventnames.moc"
