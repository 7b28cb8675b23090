/*
 * Feeds short XML documents to the print, user and layer settings handlers and checks the fields
 * they leave in plain records, then checks which layer records CheckLayerSettings accepts. The
 * small helpers at the top run one handler over one document, and the tests read the record
 * afterwards. Data-driven tests pair a provider ending in _data with the test it feeds. Malformed
 * input must end in a QELException, with the position reported through the syslog sink. That sink
 * is shared by the process, so the tests that install one take it off again.
 */
#include "core/qelexception.h"
#include "jobs/xmlsettingshandler.h"
#include "platform/syslog.h"

#include <QtTest>

namespace {

// The handler lives for just this one expression and gets the buffer as pointer and length, so the
// bytes must stay alive until ParseXmlBlock returns. An exception passes straight to the caller,
// whose record then holds whatever was stored before it.
template <typename Handler, typename Record> void Parse(Record* record, const QByteArray& xml)
{
    Handler(record, xml.constData(), xml.size()).ParseXmlBlock();
}

// The record starts with the defaults of its type, so an element that is ignored shows up as an
// unchanged default.
PRINT_SETTINGS_t ParsePrint(const QByteArray& xml)
{
    PRINT_SETTINGS_t settings;
    Parse<PrintSettingsHandler>(&settings, xml);
    return settings;
}

LAYER_SETTINGS_t ParseLayer(const QByteArray& xml)
{
    LAYER_SETTINGS_t layer;
    Parse<LayerSettingsHandler>(&layer, xml);
    return layer;
}

// The print-settings field an element fills, as a number.
double PrintField(const PRINT_SETTINGS_t& s, const QString& element)
{
    // Both spellings of underbase read the same member. That lets the row with the capital name
    // show that the element was skipped and the flag stayed at 0.
    const QHash<QString, double> fields{{"dotsize", s.dotSize},
                                        {"passes", s.passes},
                                        {"hdpi", s.hdpi},
                                        {"vdpi", s.vdpi},
                                        {"mediawidth", s.mediawidth},
                                        {"underbase", s.underbase},
                                        {"Underbase", s.underbase},
                                        {"imagebackground", s.imageBackground},
                                        {"underbase_hdpi", s.underbaseHdpi},
                                        {"underbase_dotsize", s.underbaseDotSize}};
    // No row expects -1, so a misspelt element name in the data fails the comparison instead of
    // matching a default by chance.
    return fields.value(element, -1);
}

} // namespace

class TestXmlSettingsHandler : public QObject
{
    Q_OBJECT

private slots:
    void printSettingsConversions_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "dotsize"
                                 << "3" << 3.0;
        // An integer field does not accept a decimal point, even with a zero after it. The whole
        // text is refused and the field is 0, not 3.
        QTest::newRow("integer with point") << "dotsize"
                                            << "3.0" << 0.0;
        // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, and the field comes
        // out as 0.
        QTest::newRow("integer out of range") << "passes"
                                              << "4294967296" << 0.0;
        // Spaces and line breaks around a number do not matter, for whole numbers here and for
        // reals in the next row. Flags behave differently, see the padded row below.
        QTest::newRow("integer with blanks") << "underbase_dotsize"
                                             << " 5\n"
                                             << 5.0;
        QTest::newRow("real with blanks") << "hdpi"
                                          << "  600 " << 600.0;
        QTest::newRow("real exponent") << "mediawidth"
                                       << "1.5e2" << 150.0;
        // The comma is not a decimal separator, and the text is not read up to the first bad
        // character either: the result is 0, not 1.
        QTest::newRow("real comma") << "vdpi"
                                    << "1,5" << 0.0;
        // The word inf is refused like any other bad number, so a document cannot put an infinite
        // resolution into the record.
        QTest::newRow("real infinite") << "underbase_hdpi"
                                       << "inf" << 0.0;
        // A flag is off for the three spellings False, false and FALSE. The rows after them show
        // that other text turns it on, including 0, no and an empty element.
        QTest::newRow("flag False") << "underbase"
                                    << "False" << 0.0;
        QTest::newRow("flag false") << "underbase"
                                    << "false" << 0.0;
        QTest::newRow("flag FALSE") << "imagebackground"
                                    << "FALSE" << 0.0;
        QTest::newRow("flag 0") << "underbase"
                                << "0" << 1.0;
        QTest::newRow("flag no") << "underbase"
                                 << "no" << 1.0;
        QTest::newRow("flag empty") << "underbase"
                                    << "" << 1.0;
        // Flag text is compared with its blanks, so a space before False is enough to make the
        // flag true.
        QTest::newRow("flag padded") << "underbase"
                                     << " False" << 1.0;
        // Element names are case-sensitive: this one matches no field, so the true in it has no
        // effect.
        QTest::newRow("capital name ignored") << "Underbase"
                                              << "true" << 0.0;
    }

    void printSettingsConversions()
    {
        QFETCH(QString, element);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // %1 occurs twice, as the opening and the closing tag. Passing both values to one arg call
        // puts them in together, so a percent sign in the text would not be taken for a
        // placeholder.
        const QString xml =
            QStringLiteral("<PrintSettings><%1>%2</%1></PrintSettings>").arg(element, text);
        QCOMPARE(PrintField(ParsePrint(xml.toUtf8()), element), expected);
    }

    void userSettingsFillOnlyNamedFields()
    {
        USER_SETTINGS_t settings;
        // Neither copies nor width occurs in the document. They get values that are not defaults
        // so that the last two comparisons can tell an untouched field from one that was reset.
        settings.copies = 7;
        settings.width = 9.5;
        // The byte e9 is é in ISO-8859-1 but is not valid UTF-8 before a space, so the name comes
        // out right only if the declared encoding is followed. The space also ends the hex escape
        // in the literal. ImageName sits one level deeper than the rest, as fields are found by
        // name and not by depth.
        Parse<UserSettingsHandler>(&settings,
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Job><Outer>"
                                   "<ImageName> T\xe9 shirt </ImageName></Outer>"
                                   "<Quality>High</Quality><WhiteDensity>2</WhiteDensity>"
                                   "<XScale>1.5</XScale><YScale>2</YScale><Height>12.5</Height>"
                                   "<XOffset>-0.25</XOffset><YOffset>1e-1</YOffset></Job>");
        // Text fields keep their leading and trailing blanks, while number fields ignore them.
        QCOMPARE(settings.imageName, QString::fromUtf8(" Té shirt "));
        QCOMPARE(settings.quality, QString("High"));
        QCOMPARE(settings.whiteDensity, QString("2"));
        QCOMPARE(settings.xScale, 1.5);
        QCOMPARE(settings.yScale, 2.0);
        QCOMPARE(settings.height, 12.5);
        QCOMPARE(settings.xPrintOffset, -0.25);
        QCOMPARE(settings.yPrintOffset, 0.1);
        QCOMPARE(settings.width, 9.5);
        QCOMPARE(settings.copies, 7);
    }

    void layerSettingsLists()
    {
        // Several elements are repeated on purpose. A second hdpi replaces the first, colours are
        // collected in document order even from inside another element, and waveforms are stored
        // by head.
        const LAYER_SETTINGS_t layer =
            ParseLayer("<L><PrintModeName>Fast</PrintModeName><hdpi>300</hdpi><hdpi>600</"
                       "hdpi><vdpi>1200</vdpi>"
                       "<hdots>4000</hdots><vdots>5000</vdots><swathcount>12</swathcount>"
                       "<color>White</color><c><color>Cyan</color></c><color>Black</color>"
                       "<waveform head=\"A\" value=\"1\"/><waveform head=\"B\" value=\"3\"/>"
                       "<waveform head=\"A\" value=\"5\"/><waveform value=\"3\"/></L>");
        QCOMPARE(layer.printModeName, QString("Fast"));
        QCOMPARE(layer.hdpi, 600.0);
        QCOMPARE(layer.vdpi, 1200.0);
        QCOMPARE(layer.hdots, 4000);
        QCOMPARE(layer.vdots, 5000);
        QCOMPARE(layer.swathcount, 12);
        QCOMPARE(layer.colors, QStringList({"White", "Cyan", "Black"}));
        // Head A occurs twice and keeps its later value 5. The waveform without a head attribute
        // is not dropped but stored under the empty key.
        const QHash<QString, QString> waveforms{{"A", "5"}, {"B", "3"}, {"", "3"}};
        QCOMPARE(layer.waveforms, waveforms);
    }

    void inkUsage_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("ink");
        QTest::addColumn<double>("millilitres");
        // A million drops of each size make the weights easy to read off. In billionths of a
        // millilitre per drop the rows fit 1, 2 and 3 without a waveform, giving 0.006, and a
        // total of 3 for waveform 1 and of 9 for waveform 5, giving 0.003 and 0.009.
        const QByteArray entry =
            "<inkusage><Cyan one=\"1000000\" two=\"1000000\" three=\"1000000\"/></inkusage>";
        QTest::newRow("waveform 5")
            << "<waveform head=\"1\" value=\"5\"/>" + entry << "cyan" << 0.009;
        QTest::newRow("no waveform") << entry << "cyan" << 0.006;
        // With several heads, the waveform read last sets the drop sizes for the ink entries after
        // it, so the 5 of head 1 has no effect here.
        QTest::newRow("last waveform 1")
            << "<waveform head=\"1\" value=\"5\"/><waveform head=\"2\" value=\"1\"/>" + entry
            << "cyan" << 0.003;
        // A waveform that is no number gives the same volume as having no waveform at all.
        QTest::newRow("waveform not a number")
            << "<waveform head=\"1\" value=\"x\"/>" + entry << "cyan" << 0.006;
        // Four thousand million does not fit a signed 32-bit integer, and the sum of the three
        // would not fit an unsigned one. At waveform 5 the result is 4 × 9 = 36 ml.
        QTest::newRow("largest counts")
            << QByteArray("<waveform head=\"1\" value=\"5\"/><inkusage><K one=\"4000000000\" "
                          "two=\"4000000000\" three=\"4000000000\"/></inkusage>")
            << "k" << 36.0;
        // The negative count and the missing third count both add nothing. What remains is
        // 2000000000 drops at 2 billionths of a millilitre, which is 4 ml.
        QTest::newRow("bad and missing counts")
            << QByteArray("<inkusage><Y one=\"-5\" two=\"2000000000\"/></inkusage>") << "y" << 4.0;
        // A waveform element keeps its meaning inside inkusage: it sets the drop size, so that
        // 1000000000 drops give 1 ml, and it does not become an ink of its own.
        QTest::newRow("waveform inside inkusage")
            << QByteArray(
                   "<inkusage><waveform head=\"1\" value=\"1\"/><M two=\"1000000000\"/></inkusage>")
            << "m" << 1.0;
        // Ink names are stored in lower case, so both entries share one key. The later one
        // replaces the earlier instead of adding to it, and the single drop of the first entry is
        // gone.
        QTest::newRow("later entry replaces")
            << QByteArray("<inkusage><Cyan one=\"1\"/><CYAN one=\"2000000000\"/></inkusage>")
            << "cyan" << 2.0;
    }

    void inkUsage()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, ink);
        QFETCH(double, millilitres);
        // Most rows consist of several elements side by side, which is no valid document without
        // one root around them.
        const LAYER_SETTINGS_t layer = ParseLayer("<L>" + xml + "</L>");
        // The size is checked first, so an extra entry, such as a waveform taken for an ink, fails
        // even when the wanted ink is there.
        QCOMPARE(layer.inkusage.size(), 1);
        QVERIFY(layer.inkusage.contains(ink));
        // The comparison is relative, which suits results from 0.003 to 36 and still notices a
        // single drop in 2000000000. It would not work against 0, which no row expects.
        QVERIFY(qFuzzyCompare(layer.inkusage.value(ink), millilitres));
    }

    void elementsAfterInkusageAreNoInks()
    {
        // Magenta has the form of an ink entry but follows the closing tag, so the handler has to
        // leave its ink state there.
        const LAYER_SETTINGS_t layer =
            ParseLayer("<L><inkusage><Cyan one=\"5\"/></inkusage><Magenta one=\"5\"/></L>");
        QCOMPARE(layer.inkusage.keys(), QStringList{"cyan"});
        QCOMPARE(layer.waveforms.size(), 0);
    }

    void brokenDocumentThrowsAndKeepsEarlierFields()
    {
        QStringList lines;
        // Keeping error lines alone makes the count below independent of messages logged at other
        // priorities.
        SetSysLogSink([&lines](int priority, const std::string& line) {
            if (priority == LOG_ERR)
                lines << QString::fromStdString(line);
        });
        PRINT_SETTINGS_t settings;
        try {
            // passes is complete before the error and keeps its 4. dotsize is still open when the
            // closing P arrives on the second line, so its 5 is not stored.
            Parse<PrintSettingsHandler>(&settings, "<P><passes>4</passes>\n<dotsize>5</P>");
            QFAIL("no exception");
        } catch (const QELException& e) {
            // The exception text is general. Where the document broke can be learned from the log
            // line checked below.
            QCOMPARE(QString(e.what()),
                     QString("Failed to parse xml settings: error triggered by consumer"));
        }
        SetSysLogSink(nullptr);
        QCOMPARE(settings.passes, 4);
        QCOMPARE(settings.dotSize, 0);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("XML parse fatal error on line 2, column"),
                 qPrintable(lines[0]));
    }

    void unparsableBlocksThrow_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text only") << QByteArray("hello");
        // A document has one root element, so the second one is an error although each is well
        // formed by itself.
        QTest::newRow("trailing content") << QByteArray("<a/><b/>");
        // b, c and d each repeat the entity before them 16 times, so one d stands for 16 × 16 × 16
        // = 4096 copies of a, and the eight in the color element for 32768. The parser has to give
        // up on this instead of building the text.
        QTest::newRow("entity expansion bomb")
            << QByteArray("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                          "<l><color>&d;&d;&d;&d;&d;&d;&d;&d;</color></l>");
    }

    void unparsableBlocksThrow()
    {
        QFETCH(QByteArray, xml);
        // The failures are expected, so their log lines are swallowed to keep the test output
        // readable.
        SetSysLogSink([](int, const std::string&) {});
        LAYER_SETTINGS_t layer;
        QVERIFY_EXCEPTION_THROWN(Parse<LayerSettingsHandler>(&layer, xml), QELException);
        SetSysLogSink(nullptr);
    }

    void externalEntitiesAreNotLoaded()
    {
        USER_SETTINGS_t settings;
        // The external entity is declared properly, so the document parses. The brackets show that
        // the reference became nothing while the text around it was kept.
        Parse<UserSettingsHandler>(&settings,
                                   "<!DOCTYPE u [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                                   "<u><ImageName>[&e;]</ImageName></u>");
        QCOMPARE(settings.imageName, QString("[]"));
    }

    void layerChecks_data()
    {
        QTest::addColumn<QString>("waveform");
        QTest::addColumn<double>("hdpi");
        QTest::addColumn<bool>("valid");
        // A waveform is accepted as the exact text 1, 3 or 5. It is not trimmed or converted
        // first, which is why a trailing blank or a path ending in 3 is refused.
        QTest::newRow("waveform 1") << "1" << 600.0 << true;
        QTest::newRow("waveform 3") << "3" << 600.0 << true;
        QTest::newRow("waveform 5") << "5" << 0.5 << true;
        QTest::newRow("waveform 7") << "7" << 600.0 << false;
        QTest::newRow("waveform empty") << "" << 600.0 << false;
        QTest::newRow("waveform padded") << "3 " << 600.0 << false;
        QTest::newRow("waveform path") << "../3" << 600.0 << false;
        QTest::newRow("hdpi 0") << "3" << 0.0 << false;
        QTest::newRow("hdpi negative") << "3" << -600.0 << false;
        // NaN compares false with everything, so a check written as "not greater than zero is bad"
        // catches it, while "less than or equal to zero is bad" would let it pass.
        QTest::newRow("hdpi nan") << "3" << qQNaN() << false;
        QTest::newRow("hdpi infinite") << "3" << qInf() << false;
    }

    void layerChecks()
    {
        QFETCH(QString, waveform);
        QFETCH(double, hdpi);
        QFETCH(bool, valid);
        LAYER_SETTINGS_t layer;
        layer.hdpi = hdpi;
        layer.vdpi = 300;
        // Head 1 is valid in all rows. A check that stopped at the first good waveform could then
        // miss the bad one of head 2.
        layer.waveforms.insert("1", "1");
        layer.waveforms.insert("2", waveform);
        bool accepted = true;
        try {
            CheckLayerSettings(layer);
        } catch (const QELException&) {
            accepted = false;
        }
        QCOMPARE(accepted, valid);
    }

    void layerWithoutVdpiIsInvalid()
    {
        // An element left out of the document is no parse error. The missing vdpi is noticed when
        // the finished record is checked.
        LAYER_SETTINGS_t layer = ParseLayer("<L><hdpi>600</hdpi></L>");
        QVERIFY_EXCEPTION_THROWN(CheckLayerSettings(layer), QELException);
    }
};

// The handlers need no widgets, so the tests run on a plain core application and without a
// display.
QTEST_GUILESS_MAIN(TestXmlSettingsHandler)
#include "tst_xmlsettingshandler.moc"
