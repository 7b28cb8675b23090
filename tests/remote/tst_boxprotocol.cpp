/*
 * Checks the messages exchanged with a box, without any network: the bytes of the discovery
 * request, the checks on its reply, the JSON bodies sent for registration and logs, and the
 * parsing of what the box answers. Each table row gives an input and the exact result. Bodies are
 * compared byte for byte and also parsed again, while replies that are malformed or repeat a key
 * must come out as refused, with the fields at their defaults.
 */
#include "remote/boxprotocol.h"

#include <QtTest>

using namespace BoxProtocol;

class TestBoxProtocol : public QObject
{
    Q_OBJECT

private slots:
    void discoverRequest_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QByteArray>("bytes");
        // Eight bytes: 01 for the operation, three zero bytes, then the id in four bytes.
        QTest::newRow("1") << 1u << QByteArray::fromHex("0100000000000001");
        QTest::newRow("most significant first")
            << 0x01020304u << QByteArray::fromHex("0100000001020304");
        QTest::newRow("largest") << 0xFFFFFFFFu << QByteArray::fromHex("01000000ffffffff");
    }
    void discoverRequest()
    {
        QFETCH(quint32, id);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DiscoverRequest(id), bytes);
    }

    void discoverReplyChecks_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("operation");
        QTest::addColumn<quint32>("id");
        const quint32 expected = 0x10203040;
        QTest::newRow("valid") << QByteArray::fromHex("0200000010203040")
                               << int(DiscoverReply::Valid) << 2 << expected;
        // Only byte 0 and bytes 4 to 7 count, so other values between them and three extra bytes
        // at the end change nothing.
        QTest::newRow("bytes 1-3 and tail ignored") << QByteArray::fromHex("02ffffff10203040aabbcc")
                                                    << int(DiscoverReply::Valid) << 2 << expected;
        // One byte short of the eight needed, so the id cannot be read whole.
        QTest::newRow("7 bytes") << QByteArray::fromHex("02000000102030")
                                 << int(DiscoverReply::TooShort) << 0 << 0u;
        QTest::newRow("empty") << QByteArray() << int(DiscoverReply::TooShort) << 0 << 0u;
        // The id is the expected one, so the operation alone causes the refusal; both are still
        // reported.
        QTest::newRow("operation 03") << QByteArray::fromHex("0300000010203040")
                                      << int(DiscoverReply::WrongOperation) << 3 << expected;
        // 0x1020303f is one below the expected id, as in a late answer to the request before.
        QTest::newRow("previous id") << QByteArray::fromHex("020000001020303f")
                                     << int(DiscoverReply::WrongTransaction) << 2 << expected - 1;
    }
    void discoverReplyChecks()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, check);
        QFETCH(int, operation);
        QFETCH(quint32, id);
        const DiscoverReply reply = CheckDiscoverReply(datagram, 0x10203040);
        QCOMPARE(int(reply.check), check);
        // For a short datagram only the check result is tested; its operation and id columns are
        // not compared.
        if (check == DiscoverReply::TooShort)
            return;
        QCOMPARE(int(reply.operation), operation);
        QCOMPARE(reply.transId, id);
    }

    void senders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("host");
        QTest::newRow("IPv4") << "192.168.1.20"
                              << "192.168.1.20";
        // An IPv4 sender seen through an IPv6 socket comes in this form and has to be reduced to
        // the plain address.
        QTest::newRow("IPv4-mapped") << "::ffff:192.168.1.20"
                                     << "192.168.1.20";
        // A real IPv6 sender gives a null address, whose text is empty.
        QTest::newRow("link-local IPv6") << "fe80::1"
                                         << "";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "";
        QTest::newRow("none") << ""
                              << "";
    }
    void senders()
    {
        QFETCH(QString, sender);
        QFETCH(QString, host);
        const QHostAddress address = IPv4Sender(QHostAddress(sender));
        QCOMPARE(address.toString(), host);
        // The protocol is tested only where an address is expected, as a null address has none.
        QVERIFY(host.isEmpty() || address.protocol() == QAbstractSocket::IPv4Protocol);
    }

    void registrationBody_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plain") << "SN-123" << QByteArray(R"({ "serialNo": "SN-123" })");
        QTest::newRow("quotation mark and backslash")
            << "a\"b\\c" << QByteArray("{ \"serialNo\": \"a\\\"b\\\\c\" }");
        // The tab has a short JSON escape, while U+0001 has none and needs the four-digit form.
        QTest::newRow("control character")
            << "a\tb\x01" << QByteArray("{ \"serialNo\": \"a\\tb\\u0001\" }");
        QTest::newRow("UTF-8") << QString::fromUtf8("Nr\u00b07-\u6a5f")
                               << QByteArray("{ \"serialNo\": \"Nr\xc2\xb0"
                                             "7-\xe6\xa9\x9f\" }");
    }
    void registrationBody()
    {
        QFETCH(QString, serial);
        QFETCH(QByteArray, body);
        QCOMPARE(RegistrationBody(serial), body);
        // Parses the row's expected bytes, which shows that the table itself holds valid JSON for
        // this serial.
        QCOMPARE(QJsonDocument::fromJson(body).object().value("serialNo").toString(), serial);
    }

    void logBodyLayout()
    {
        // The layout is fixed down to the spaces: one log line per row, a comma after each but the
        // last, and " ]" directly after the last.
        QCOMPARE(LogBody({"24-Mar-07, 09:05:07, a", "b"}),
                 QByteArray("{  \"type\": \"DEBUG\",\n    \"log\": [\n"
                            "      \"24-Mar-07, 09:05:07, a\",\n      \"b\" ]\n}"));
        // An empty line is still an entry; the array does not become empty.
        QCOMPARE(LogBody({""}),
                 QByteArray("{  \"type\": \"DEBUG\",\n    \"log\": [\n      \"\" ]\n}"));
    }

    // Whatever a line holds, the body is JSON that gives the lines back.
    void logBodyIsJson()
    {
        // U+D800 is half of a surrogate pair and has no valid UTF-8 form. It is here to show that
        // such a line does not spoil the body.
        const QStringList lines{"say \"hi\" \\ bye", "tab\there\nnewline", QString(QChar(0xD800)),
                                QString::fromUtf8("\u00e9\u4e2d"), ""};
        QJsonParseError error{};
        const QJsonObject body = QJsonDocument::fromJson(LogBody(lines), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(body.value("type").toString(), QString("DEBUG"));
        const QJsonArray sent = body.value("log").toArray();
        // Every line keeps its place in the array, including the one whose text is not compared
        // below.
        QCOMPARE(sent.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            // A lone surrogate cannot be expected to come back unchanged, so only its presence is
            // checked, by the size above.
            if (!lines[i].contains(QChar(0xD800)))
                QCOMPARE(sent[i].toString(), lines[i]);
        }
    }

    void registrationReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("deviceNo");
        // One flat list with two texts per error: two errors give four entries, and a missing
        // detail is an empty text.
        QTest::addColumn<QStringList>("errors"); // message, detail, ...
        QTest::newRow("number") << QByteArray(R"({"deviceNo": 7})") << true << 7 << QStringList();
        QTest::newRow("digits") << QByteArray(R"({"deviceNo": "7", "x": 1})") << true << 7
                                << QStringList();
        // Zero is a valid number, so a refusal has to be told by accepted or by -1, not by a zero.
        QTest::newRow("zero") << QByteArray(R"({"deviceNo": 0})") << true << 0 << QStringList();
        QTest::newRow("fraction") << QByteArray(R"({"deviceNo": 7.5})") << false << -1
                                  << QStringList();
        QTest::newRow("negative") << QByteArray(R"({"deviceNo": -1})") << false << -1
                                  << QStringList();
        // 1e12 is a whole number but does not fit in an int.
        QTest::newRow("too large")
            << QByteArray(R"({"deviceNo": 1e12})") << false << -1 << QStringList();
        // The number becomes part of the upload path, as in /v1/device/7/log, so text with
        // anything but digits is refused whole and not cut down to 7.
        QTest::newRow("not digits")
            << QByteArray(R"({"deviceNo": "7/../x"})") << false << -1 << QStringList();
        QTest::newRow("empty text")
            << QByteArray(R"({"deviceNo": ""})") << false << -1 << QStringList();
        QTest::newRow("not JSON") << QByteArray("<html>") << false << -1 << QStringList();
        QTest::newRow("array") << QByteArray("[7]") << false << -1 << QStringList();
        // The last value alone would be a good number, but a key given twice makes the reply
        // ambiguous and it is refused.
        QTest::newRow("repeated key") << QByteArray(R"({"deviceNo": {"a": [1]}, "deviceNo": 7})")
                                      << false << -1 << QStringList();
        QTest::newRow("repeated key, escaped")
            << QByteArray(R"({"deviceNo": [1], "\u0064eviceNo": 7})") << false << -1
            << QStringList();
        // The rule on repeated keys applies within one object, so two errors may each have a
        // message.
        QTest::newRow("same key in two objects")
            << QByteArray(R"({"errors": [{"message": "m"}, {"message": "n"}]})") << false << -1
            << QStringList{"m", "", "n", ""};
        QTest::newRow("message only")
            << QByteArray(R"({"errors": [{"message": "unknown serial", "detail": ""}]})") << false
            << -1 << QStringList{"unknown serial", ""};
        // The newline and the escape character each become "?", and the 300 letters are cut to
        // MaxBoxText. The 5 is no object, yet it still counts as an error with two empty texts.
        QTest::newRow("control characters and length")
            << QByteArray("{\"errors\": [{\"message\": \"a\\nb\\u001b[2J\", \"detail\": \"") +
                   QByteArray(300, 'd') + "\"}, 5]}"
            << false << -1 << QStringList{"a?b?[2J", QString(MaxBoxText, 'd'), "", ""};
        QByteArray many = R"({"errors": [)";
        for (int i = 0; i < 20; ++i)
            many += R"({"message": "m"},)";
        // The empty object takes the place after the last comma, which keeps the list valid JSON
        // with 21 entries.
        many += "{}]}";
        QStringList capped;
        // Only the first MaxBoxErrors entries are kept; the rest are dropped without refusing the
        // others.
        for (int i = 0; i < MaxBoxErrors; ++i)
            capped << "m"
                   << "";
        QTest::newRow("many errors") << many << false << -1 << capped;
    }
    void registrationReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(int, deviceNo);
        QFETCH(QStringList, errors);
        const Registration registration = ParseRegistration(reply);
        QCOMPARE(registration.accepted, accepted);
        QCOMPARE(registration.deviceNo, deviceNo);
        QStringList texts;
        for (const BoxError& error : registration.errors)
            texts << error.message << error.detail;
        // Comparing the flat lists checks the number of errors, their order and both texts at
        // once.
        QCOMPARE(texts, errors);
    }

    void boxInfoReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("serial");
        QTest::newRow("both") << QByteArray(R"({"version": "2.4", "serialNo": "B-1"})") << true
                              << "2.4"
                              << "B-1";
        // Valid says that the reply could be read, not that it held the fields; missing ones are
        // empty.
        QTest::newRow("missing") << QByteArray("{}") << true << ""
                                 << "";
        // A number is taken as its text, so 3 gives "3".
        QTest::newRow("number") << QByteArray(R"({"version": 3})") << true << "3"
                                << "";
        // Markup passes through unchanged, so whoever displays these texts must treat them as
        // plain text.
        QTest::newRow("markup kept, controls replaced")
            << QByteArray("{\"version\": \"<b>1</b>\\r\"}") << true << "<b>1</b>?"
            << "";
        QTest::newRow("not JSON") << QByteArray("version=1") << false << ""
                                  << "";
        // The version appears once and is readable, but the repeated serialNo refuses the whole
        // reply and leaves both fields empty.
        QTest::newRow("repeated key")
            << QByteArray(R"({"serialNo": {"deviceNo": "1"}, "version": "2", "serialNo": "B"})")
            << false << ""
            << "";
    }
    void boxInfoReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QFETCH(QString, version);
        QFETCH(QString, serial);
        const BoxInfo info = ParseBoxInfo(reply);
        QCOMPARE(info.valid, valid);
        QCOMPARE(info.version, version);
        QCOMPARE(info.serial, serial);
    }
};

QTEST_GUILESS_MAIN(TestBoxProtocol)
#include "tst_boxprotocol.moc"
