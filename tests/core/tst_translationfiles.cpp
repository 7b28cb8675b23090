#include <QtTest>

// The shipped translation files against the program's texts, as Qt's lupdate finds them.
namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", ... or empty when the translation is done

    QString Name() const { return context + ": " + source; }
};

QVector<Message> ReadMessages(const QString& path)
{
    QVector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.append({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source")) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            messages.last().type = xml.attributes().value("type").toString();
            messages.last().translation = xml.readElementText();
        }
    }
    return messages;
}

QStringList Names(const QVector<Message>& messages)
{
    QStringList names;
    for (const Message& message : messages)
        names.append(message.Name());
    return names;
}

// What of `names` is not in `others`, one per line.
QString Missing(const QStringList& names, const QStringList& others)
{
    QStringList missing;
    for (const QString& name : names)
        if (!others.contains(name))
            missing.append(name);
    return missing.join('\n');
}

// What the program fills in or relies on around the words: placeholders, markup, the
// line breaks and the blanks at either end that join the text to others.
QStringList Shape(const QString& text)
{
    static const QRegularExpression pieces(QStringLiteral("%L?\\d+|<[^>]*>|&\\w+;"));
    QStringList shape;
    auto match = pieces.globalMatch(text);
    while (match.hasNext())
        shape.append(match.next().captured());
    shape.sort();
    const int start = int(text.indexOf(QRegularExpression(QStringLiteral("\\S"))));
    const int end = int(text.lastIndexOf(QRegularExpression(QStringLiteral("\\S"))));
    shape.append(text.left(qMax(start, 0)));
    shape.append(text.mid(end + 1));
    shape.append(QString::number(text.count('\n')));
    return shape;
}

} // namespace

class TestTranslationFiles : public QObject
{
    Q_OBJECT

    static void Files()
    {
        QTest::addColumn<QString>("path");
        const QFileInfoList files =
            QDir(TRANSLATIONS_DIR).entryInfoList({"tovarn_*.ts"}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QFileInfo& file : files)
            QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath();
    }

private slots:
    void holdsEveryTextOfTheSources_data() { Files(); }

    // lupdate over the sources finds every text of the file, and no text the file lacks.
    void holdsEveryTextOfTheSources()
    {
        QFETCH(QString, path);
        QTemporaryDir folder;
        const QString current = folder.filePath("current.ts");
        QVERIFY(QFile::copy(path, current));
        QProcess lupdate;
        lupdate.start(LUPDATE_PROGRAM, QString(LUPDATE_OPTIONS).split(' ') +
                                           QStringList{SOURCE_DIR, "-ts", current});
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);
        // A warning names a text lupdate cannot place in the context the program uses.
        const QByteArray warnings = lupdate.readAllStandardError();
        QVERIFY2(warnings.isEmpty(), warnings.constData());

        const QStringList held = Names(ReadMessages(path));
        const QStringList found = Names(ReadMessages(current));
        QVERIFY(!found.isEmpty());
        const QString missing = Missing(found, held);
        QVERIFY2(missing.isEmpty(), qPrintable("Texts missing from the file:\n" + missing));
        const QString stale = Missing(held, found);
        QVERIFY2(stale.isEmpty(), qPrintable("Texts the sources no longer hold:\n" + stale));
    }

    void translatesEveryText_data() { Files(); }

    // Each text has a finished translation that keeps what the program fills in or
    // relies on.
    void translatesEveryText()
    {
        QFETCH(QString, path);
        const QVector<Message> messages = ReadMessages(path);
        QVERIFY(!messages.isEmpty());
        QStringList faults;
        for (const Message& message : messages) {
            if (!message.type.isEmpty() || message.translation.trimmed().isEmpty())
                faults.append("not translated: " + message.Name());
            else if (Shape(message.translation) != Shape(message.source))
                faults.append("placeholders, markup or blanks differ: " + message.Name() + " -> " +
                              message.translation);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestTranslationFiles)
#include "tst_translationfiles.moc"
