#include "core/styles.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtTest>

namespace {

QString Text(const char* sheet)
{
    return QString::fromLatin1(sheet);
}

QString Default(const char* name)
{
    return Text(styleDefault(styleIndex(name)));
}

void WriteOverrides(const QByteArray& content)
{
    // The tests read this file back through SysRoot::AppDir(), so that folder and this path must
    // name the same place below the test root.
    TestSupport::WriteRootFile("/usr/local/bin/styles.override", content);
}

} // namespace

class TestStyles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. A file left behind would
    // break missingFileChangesNothing(), and a sheet left changed would be stepped or compared by
    // the next row.
    void cleanup()
    {
        freeStyleOverrides();
        QFile::remove(SysRoot::AppDir() + "/styles.override");
    }

    void overrideGrammar_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("menu");  // expected menu_styles, empty: the default
        QTest::addColumn<QString>("frame"); // expected frame_styles, empty: the default

        // Lines are trimmed and joined by one blank. Here the empty rest after "[", the rule and
        // the empty text before "]" join to a blank, the rule and a blank, which is why most
        // expected texts start and end with one.
        QTest::newRow("three lines")
            << QByteArray("menu_styles = [\n  QMenu { font-size: 24pt; }  \n]\n")
            << " QMenu { font-size: 24pt; } "
            << "";
        // A "]" on the opening line is ordinary text. Reading goes on to the "]" after c, the tail
        // behind it is dropped, and the next definition is still found.
        QTest::newRow("one line keeps reading to the next ]")
            << QByteArray("menu_styles = [ a ]\nb\nc ] tail\nframe_styles = [\nf\n]\n")
            << " a ] b c "
            << " f ";
        QTest::newRow("[ on a later line, lines between skipped")
            << QByteArray("menu_styles =\nskipped\n[ x\ny ]\n") << " x y "
            << "";
        // The name has to be followed by a blank, so menu_styles keeps its default, and its block
        // must not swallow the frame_styles definition after it.
        QTest::newRow("no blank before =")
            << QByteArray("menu_styles= [\nx\n]\nframe_styles = [\nf\n]\n") << ""
            << " f ";
        // None of these lines defines a sheet: names are case-sensitive, and an unknown name is
        // passed over without an error.
        QTest::newRow("unknown name, = at start, comments")
            << QByteArray("# c\n= [\nnope_styles = [\nx\n]\nMENU_STYLES = [\ny\n]\n") << ""
            << "";
        QTest::newRow("later definition wins")
            << QByteArray("menu_styles = [\na\n]\nmenu_styles = [\nb\n]\n") << " b "
            << "";
        // An unfinished block is dropped as a whole, while the sheet completed before it stays
        // overridden.
        QTest::newRow("file ends before ]")
            << QByteArray("frame_styles = [\nf\n]\nmenu_styles = [\nx\n") << ""
            << " f ";
        QTest::newRow("file ends before [") << QByteArray("menu_styles =\nx\n") << ""
                                            << "";
        QTest::newRow("CRLF and blanks trimmed")
            << QByteArray("\t menu_styles = [\r\n x \r\n ] \r\n") << " x "
            << "";
        // A line over 255 bytes is read in pieces: its tail becomes a line of its own.
        QTest::newRow("long line")
            << QByteArray("menu_styles = [\n" + QByteArray(255, 'a') + "bb]\n")
            << " " + QString(255, 'a') + " bb"
            << "";
    }

    void overrideGrammar()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, menu);
        QFETCH(QString, frame);
        WriteOverrides(file);
        checkStyleOverrides(SysRoot::AppDir());
        // An empty column stands for the built-in text, so a row cannot expect a sheet to become
        // empty.
        QCOMPARE(Text(menu_styles), menu.isEmpty() ? Default("menu_styles") : menu);
        QCOMPARE(Text(frame_styles), frame.isEmpty() ? Default("frame_styles") : frame);
    }

    void missingFileChangesNothing()
    {
        checkStyleOverrides(SysRoot::AppDir());
        for (int i = 0; i < styleCount(); ++i)
            QCOMPARE(styleText(i), styleDefault(i));
    }

    void overrideThenSmallScreenFontStep()
    {
        WriteOverrides("menu_styles = [\nQMenu { font-size: 24pt; }\n]\n");
        checkStyleOverrides(SysRoot::AppDir());
        // The step works on the text in force, here the override, so 24pt becomes 22pt. The
        // built-in size plays no part.
        setFontSizes(-2);
        QCOMPARE(Text(menu_styles), QString(" QMenu { font-size: 22pt; } "));
    }

    void fontStepChangesOnlyTheFirstSize()
    {
        WriteOverrides("tab_styles = [\nQTabBar { font-size: 14pt; } "
                       "QTabBar::tab:selected { font-size: 14pt; }\n]\n");
        checkStyleOverrides(SysRoot::AppDir());
        setFontSizes(-2);
        QCOMPARE(Text(tab_styles), QString(" QTabBar { font-size: 12pt; } "
                                           "QTabBar::tab:selected { font-size: 14pt; } "));
    }

    void fontStepOnDefaults_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("size"); // first size after a step of -2; 0: no size
        // Each number is the built-in size less 2: menu_styles has 28pt built in and 26 here.
        // Changing a built-in size means changing its row too.
        const QList<QPair<const char*, int>> sizes = {
            {"font_styles", 18},        {"menu_styles", 26},           {"tab_styles", 12},
            {"check_styles", 16},       {"radio_styles", 16},          {"ink_colors_styles", 14},
            {"ink_status_styles", 10},  {"browse_menu_styles", 16},    {"eject_button_styles", 16},
            {"frame_styles", 14},       {"options_labels_styles", 14}, {"tree_styles", 0},
            {"tab_styles_menuarea", 0}, {"pushbutton_styles", 0},      {"dialog_styles", 0}};
        for (const auto& s : sizes)
            QTest::newRow(s.first) << QString(s.first) << s.second;
    }

    void fontStepOnDefaults()
    {
        QFETCH(QString, sheet);
        QFETCH(int, size);
        setFontSizes(-2);
        const QString text = Text(styleText(styleIndex(sheet)));
        // Takes the first size given in pt. A size in px does not match, so a sheet with only such
        // sizes belongs in the rows with 0.
        const QRegularExpression first("font-size: *(\\d+)pt");
        const QRegularExpressionMatch match = first.match(text);
        QCOMPARE(match.hasMatch(), size > 0);
        if (size > 0)
            QCOMPARE(match.captured(1).toInt(), size);
    }

    void fontStepBounds_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("stepped");
        // Sizes of 9 and 30 stay as they are, while 11 and 29 still move, to 9 and 27. The blanks
        // after the colon survive the step.
        QTest::newRow("9pt kept") << "a { font-size: 9pt; }"
                                  << "a { font-size: 9pt; }";
        QTest::newRow("30pt kept") << "a { font-size: 30pt; }"
                                   << "a { font-size: 30pt; }";
        QTest::newRow("11pt") << "a { font-size: 11pt; }"
                              << "a { font-size: 9pt; }";
        QTest::newRow("29pt, blanks") << "a { font-size:   29pt; }"
                                      << "a { font-size:   27pt; }";
        // The 1pt further on must not be taken as the unit of the 20 before it.
        QTest::newRow("px") << "a { font-size: 20px; } b { x: 1pt }"
                            << "a { font-size: 20px; } b { x: 1pt }";
        QTest::newRow("no pt") << "a { font-size: 20 }"
                               << "a { font-size: 20 }";
        QTest::newRow("not a number") << "a { font-size: x2pt; }"
                                      << "a { font-size: x2pt; }";
    }

    void fontStepBounds()
    {
        QFETCH(QString, sheet);
        redefineStyle(styleIndex("frame_styles"), sheet);
        setFontSizes(-2);
        QTEST(Text(frame_styles), "stepped");
    }

    void zeroStepChangesNothing()
    {
        setFontSizes(0);
        for (int i = 0; i < styleCount(); ++i)
            QCOMPARE(styleText(i), styleDefault(i));
    }

    void freeRestoresEveryDefault()
    {
        // Each sheet gets a text of its own, x0, x1 and so on, so that a mix-up between two
        // entries would show.
        for (int i = 0; i < styleCount(); ++i)
            redefineStyle(i, QString("x%1").arg(i));
        // Reads the last entry through its variable instead of its index, which shows that
        // redefineStyle() reaches both.
        QCOMPARE(Text(right_button_styles), QString("x%1").arg(styleCount() - 1));
        freeStyleOverrides();
        for (int i = 0; i < styleCount(); ++i)
            QCOMPARE(styleText(i), styleDefault(i));
        QCOMPARE(styleIndex("right_button_styles"), styleCount() - 1);
        // Adding or removing a sheet means changing this count. A sheet added after
        // right_button_styles also breaks the two checks that expect that one to be last.
        QCOMPARE(styleCount(), 28);
    }

    // Every picture a built-in sheet names is a resource that loads.
    void namedImagesLoad()
    {
        // Captures the resource path up to the closing bracket. A quoted path or one outside
        // :/images/ is not matched and so goes unchecked.
        const QRegularExpression url("url\\((:/images/[^)]+)\\)");
        int images = 0;
        for (int i = 0; i < styleCount(); ++i) {
            auto matches = url.globalMatch(Text(styleDefault(i)));
            while (matches.hasNext()) {
                const QString path = matches.next().captured(1);
                // QImage loads without a GUI application, which this test does not have; QPixmap
                // would need one.
                QVERIFY2(!QImage(path).isNull(), qPrintable(path));
                ++images;
            }
        }
        // Keeps the test from passing with nothing checked if the pattern stops matching.
        // References are counted, so a picture named twice counts twice.
        QVERIFY(images >= 11);
    }
};

QTEST_GUILESS_MAIN(TestStyles)
#include "tst_styles.moc"
