/*
 * Feeds PrintfileProcessor job files made in memory and compares what it returns or throws with
 * what went into them. WriteJob puts a job on disk, the reader's constructor takes settings and
 * preview, then ReadLayer and ReadSwath alternate until they give null. Without waiting, a file
 * that ends inside a block or short of announced swaths causes a QELException; with waiting, the
 * read blocks on a worker thread until bytes are appended, waiting is switched off, the read is
 * cancelled or the file is removed. Other helpers build pictures whose stated and real sizes
 * disagree, for the preview tests.
 */
#include "core/qelexception.h"
#include "jobfilebuilder.h"
#include "jobs/printfileprocessor.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtConcurrent>
#include <QtTest>
#include <functional>
#include <memory>

using namespace JobFileBuilder;

namespace {

// CRC-32 with the reflected polynomial, lowest bit first, starting at all ones and inverted at the
// end, as PNG prescribes. With a wrong checksum a preview could be refused for that instead of for
// its size.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    // The checksum covers type and data but not the length, so both are joined before Crc32 sees
    // them.
    const QByteArray typed = type + data;
    return BigEndian32(quint32(data.size())) + typed + BigEndian32(Crc32(typed));
}

// A black one-bit PNG of width x height; with `pixels` false the header alone.
QByteArray Png(quint32 width, quint32 height, bool pixels = true)
{
    // The five bytes after the size are bit depth 1, colour type 0 (grey) and three zero method
    // fields; the explicit count keeps the zeros, at which a plain string would end.
    const QByteArray header =
        BigEndian32(width) + BigEndian32(height) + QByteArray("\x01\0\0\0\0", 5);
    QByteArray png = "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header);
    if (!pixels)
        return png;
    // Each row is a filter byte 0 plus its pixels packed eight to a byte: width 8192 gives 1 +
    // 1024 = 1025 bytes, and zero bits are black.
    const QByteArray rows(int(height * (1 + (width + 7) / 8)), '\0');
    // qCompress puts a four-byte length in front of the zlib stream; IDAT takes the bare stream,
    // hence mid(4).
    return png + PngChunk("IDAT", qCompress(rows, 9).mid(4)) + PngChunk("IEND", QByteArray());
}

// A GIF whose one 1x1 frame lies in a logical screen of 16383 x 16383.
QByteArray GifLargerThanItsFrame()
{
    // The length 35 is given because the data contains zero bytes; it must follow any change to
    // them.
    return QByteArray("GIF89a\xff\x3f\xff\x3f\x80\0\0" // screen, two colours
                      "\0\0\0\xff\xff\xff"             // colour table
                      "\x2c\0\0\0\0\x01\0\x01\0\0"     // frame 1x1
                      "\x02\x02\x44\x01\0\x3b",
                      35);
}

// An icon whose directory says 16 x 16 in front of an embedded 8192 x 8192 PNG.
QByteArray IconLargerThanItsEntry()
{
    const QByteArray png = Png(8192, 8192);
    // A directory header of 6 bytes and one entry of 16 put the picture at offset 22; the 14
    // literal bytes and two Int32 values fill exactly that.
    return QByteArray("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0", 14) + Int32(png.size()) +
           Int32(22) + png;
}

Swath NumberedSwath(int n)
{
    // Length, fill byte, direction and fire count all depend on n, so a lost, repeated or swapped
    // swath shows up in a comparison: n = 3 gives 103 bytes of 'd', reversed, with 1003 fires.
    Swath swath;
    swath.data = QByteArray(100 + n, char('a' + n));
    swath.reverseFlag = n % 2;
    swath.totalFires = 1000 + n;
    return swath;
}

// Two layers: three swaths, then two.
QByteArray TwoLayerJob()
{
    QByteArray job = Head(PreviewPng(16, 8, Qt::red)) + Block(4, LayerXml(3, "5"));
    for (int n = 0; n < 3; ++n)
        job += SwathBlock(NumberedSwath(n));
    // Swath numbers run on through the layers, 0 to 2 and then 3 and 4, which lets ExpectedSwaths
    // list them in one loop.
    job += Block(4, LayerXml(2, "1", "1200"));
    for (int n = 3; n < 5; ++n)
        job += SwathBlock(NumberedSwath(n));
    return job;
}

QString WriteJob(const QString& name, const QByteArray& bytes)
{
    // The file is written by its path inside the test root, while the reader gets the path SysRoot
    // maps it to.
    const QString path = "/media/internal/" + name + ".tovarn";
    TestSupport::WriteRootFile(path, bytes);
    return SysRoot::Path(path);
}

void Append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failing check here leaves only this helper; the calling test is marked as failed but runs
    // on.
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Every swath of every layer, each as "layer:swath data".
struct JobContents
{
    // The value of key "1" in each layer's waveform map, in reading order: "5", "1" for
    // TwoLayerJob.
    QStringList layers;
    // Swath header and compressed data as returned, without the block header.
    QList<QByteArray> swaths;
};

JobContents ReadAll(PrintfileProcessor& reader)
{
    JobContents contents;
    // Both calls hand over ownership of a raw pointer, a swath as an array. Null ends each loop:
    // ReadSwath gives it at the end of a layer, ReadLayer at the end of the job.
    while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()}) {
        contents.layers << layer->waveforms.value("1");
        while (std::unique_ptr<char[]> swath{reader.ReadSwath()}) {
            const SWATH_INFO_t* info = reinterpret_cast<const SWATH_INFO_t*>(swath.get());
            // The buffer carries no size, so its end comes from its own 32-byte header: swath 0
            // with 100 data bytes yields 132.
            contents.swaths << QByteArray(swath.get(), 32 + info->compressedDataLength);
        }
    }
    return contents;
}

QList<QByteArray> ExpectedSwaths()
{
    QList<QByteArray> swaths;
    for (int n = 0; n < 5; ++n)
        swaths << SwathData(NumberedSwath(n));
    return swaths;
}

// Reads a whole job without waiting: the error met, empty when none, and the swaths read.
QString ErrorOf(const std::function<void()>& step)
{
    // Only QELException turns into text; another exception type would leave the helper and fail
    // the test.
    try {
        step();
    } catch (const QELException& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The error reading the job meets, and in `checked` the one the check before a print
// finds (the reader's own when it cannot be made); the check comes first.
QString ReadJobError(const QString& path, int* swathsRead, QString* checked)
{
    *swathsRead = 0;
    std::unique_ptr<PrintfileProcessor> reader;
    *checked = ErrorOf([&] { reader.reset(new PrintfileProcessor(path, false)); });
    // A failing constructor leaves no reader to go on with, so both results carry the same error
    // and no swath is counted.
    if (!reader)
        return *checked;
    *checked = reader->CheckWhole();
    // CheckWhole has run on this same reader, yet the loop counts from the first layer, so the
    // check must not move the reading position. The count goes through the pointer and survives a
    // throw: a job cut in its second swath reports the error and 1.
    return ErrorOf([&] {
        while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader->ReadLayer()}) {
            while (std::unique_ptr<char[]> swath{reader->ReadSwath()})
                ++*swathsRead;
        }
    });
}

} // namespace

// Tests of waiting share one pattern: start the read on a worker, pause, assert that it has not
// finished, then cause the event that should end it. The call to result() blocks until the worker
// is done, so the reader must outlive it.
class TestPrintfileProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        SetSysLogSink([](int, const std::string&) {});
    }

    void readsWholeMultiLayerJob()
    {
        PrintfileProcessor reader(WriteJob("full", TwoLayerJob()), false);
        QCOMPARE(reader.GetUserSettings()->imageName, QString("shirt.png"));
        QCOMPARE(reader.GetUserSettings()->copies, 2);
        QCOMPARE(reader.GetUserSettings()->yPrintOffset, -1.25);
        QCOMPARE(reader.GetPrintSettings()->mediaType, QString("Cotton"));
        QCOMPARE(reader.GetPrintSettings()->dotSize, 3);
        QCOMPARE(reader.GetPreview()->size(), QSize(16, 8));
        QCOMPARE(reader.GetFileSize(), qint64(TwoLayerJob().size()));

        std::unique_ptr<LAYER_SETTINGS_t> first{reader.ReadLayer()};
        QVERIFY(first);
        QCOMPARE(first->hdpi, 600.0);
        QCOMPARE(first->swathcount, 3);
        QVERIFY(qFuzzyCompare(first->inkusage.value("cyan"), 0.001));
        // The refused call must not consume anything: the next ReadSwath still returns swath 0.
        QVERIFY(!reader.ReadLayer()); // its swaths come first

        std::unique_ptr<char[]> swath{reader.ReadSwath()};
        QCOMPARE(QByteArray(swath.get(), 32 + 100), SwathData(NumberedSwath(0)));
    }

    void rewindReadsTheSameJobAgain()
    {
        PrintfileProcessor reader(WriteJob("rewind", TwoLayerJob()), false);
        const JobContents first = ReadAll(reader);
        QCOMPARE(first.layers, QStringList({"5", "1"}));
        QCOMPARE(first.swaths, ExpectedSwaths());
        // Past the end both calls keep giving null instead of throwing, until RewindToPrint starts
        // over.
        QVERIFY(!reader.ReadLayer());
        QVERIFY(!reader.ReadSwath());

        reader.RewindToPrint();
        const JobContents second = ReadAll(reader);
        QCOMPARE(second.layers, first.layers);
        QCOMPARE(second.swaths, first.swaths);
    }

    void rewindOfDeletedFileThrows()
    {
        const QString path = WriteJob("deleted", TwoLayerJob());
        PrintfileProcessor reader(path, false);
        // The reader was built while the file existed, so the error can only come from the rewind.
        QVERIFY(QFile::remove(path));
        try {
            reader.RewindToPrint();
            QFAIL("no exception");
        } catch (const QELException& e) {
            QCOMPARE(QString(e.what()), QString("File not exist"));
        }
    }

    void jobsWithoutLayers_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<bool>("hasPreview");
        QTest::newRow("head only") << Head(PreviewPng(16, 8, Qt::red)) << true;
        QTest::newRow("empty preview") << Head() << false;
        QTest::newRow("ends before preview")
            << Block(1, UserSettingsXml()) + Block(2, PrintSettingsXml()) << false;
        // An unusable picture leaves the preview null but does not spoil the job, whose settings
        // stay readable.
        QTest::newRow("preview not a picture") << Head("not a picture") << false;
        // The header alone states the size; rows for it would take 30000 * 3751 bytes, about 112
        // MB.
        QTest::newRow("preview too large") << Head(Png(30000, 30000, false)) << false;
    }

    void jobsWithoutLayers()
    {
        QFETCH(QByteArray, job);
        QFETCH(bool, hasPreview);
        PrintfileProcessor reader(WriteJob("nolayers", job), false);
        QCOMPARE(reader.GetUserSettings()->copies, 2);
        QCOMPARE(!reader.GetPreview()->isNull(), hasPreview);
        QVERIFY(!reader.ReadLayer());
        QVERIFY(!reader.ReadSwath());
    }

    void brokenJobs_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("swathsRead");
        const QByteArray layer = Head() + Block(4, LayerXml(2));
        // The layer announces two swaths. Rows that add a fault after this one expect exactly one
        // swath to be read before the error.
        const QByteArray oneSwath = layer + SwathBlock(NumberedSwath(0));
        const QByteArray whole = oneSwath + SwathBlock(NumberedSwath(1));
        const QString incomplete = "Incomplete job file";
        const QString invalidSwath = "Invalid swath data";

        QTest::newRow("whole") << whole << QString() << 2;
        // The announced count is a lower bound: a third swath is read like the others, while a
        // missing one is an error.
        QTest::newRow("more swaths than announced")
            << whole + SwathBlock(NumberedSwath(2)) << QString() << 3;
        QTest::newRow("cut in swath data") << whole.left(whole.size() - 1) << incomplete << 1;
        // Three bytes are the type and two of the four length bytes.
        QTest::newRow("cut in block length")
            << oneSwath + BlockHeader(5, 200).left(3) << incomplete << 1;
        QTest::newRow("cut after type byte") << oneSwath + QByteArray(1, 5) << incomplete << 1;
        QTest::newRow("fewer swaths than announced") << oneSwath << incomplete << 1;
        QTest::newRow("next layer too early")
            << oneSwath + Block(4, LayerXml(0)) << incomplete << 1;
        QTest::newRow("cut in layer block") << layer.left(layer.size() - 4) << incomplete << 0;
        QTest::newRow("cut in settings block") << Head().left(20) << incomplete << 0;
        QTest::newRow("ends before print settings")
            << Block(1, UserSettingsXml())
            << "Failed to parse xml settings: error triggered by consumer" << 0;
        // Adding even the header size to 0x7fffffff would overflow 32 bits; the result has to be
        // the same as for other blocks that reach past the end of the file.
        QTest::newRow("huge block length")
            << oneSwath + BlockHeader(5, 0x7fffffff) + "abc" << incomplete << 1;
        QTest::newRow("negative block length") << oneSwath + BlockHeader(5, -8) + "abc"
                                               << "Invalid block length" << 1;
        QTest::newRow("negative preview length")
            << Block(1, UserSettingsXml()) + Block(2, PrintSettingsXml()) + BlockHeader(3, -5)
            << "Invalid block length" << 0;

        Swath swath = NumberedSwath(1);
        // 101 data bytes announced as 102, one more than the block holds.
        swath.compressedDataLength = swath.data.size() + 1;
        QTest::newRow("compressed beyond block")
            << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        swath = NumberedSwath(1);
        swath.compressedDataLength = -2;
        QTest::newRow("compressed negative") << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        // Starting from a fresh swath keeps the previous fault from causing the error; the row
        // after this one only overwrites the same field.
        swath = NumberedSwath(1);
        swath.uncompressedDataLength = -1000;
        QTest::newRow("uncompressed negative") << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        // Two PackBits bytes expand to at most 128, a factor of 64: 101 bytes can give no more
        // than 6464, so 6465 is refused.
        swath.uncompressedDataLength = swath.data.size() * 64 + 1;
        QTest::newRow("uncompressed beyond packbits")
            << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        swath = NumberedSwath(1);
        swath.totalFires = -1;
        swath.emptyFiresToBegin = swath.emptyFiresToEnd = 0;
        QTest::newRow("fires negative") << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        swath = NumberedSwath(1);
        swath.emptyFiresToBegin = 60;
        // In 32 bits 60 + 0x7fffffff wraps to -2147483589, which would look smaller than the total
        // of 1001, so the comparison has to avoid that wrap.
        swath.emptyFiresToEnd = 0x7fffffff;
        QTest::newRow("empty fires beyond total")
            << oneSwath + SwathBlock(swath) << invalidSwath << 1;
        QTest::newRow("swath shorter than its header")
            << oneSwath + Block(5, QByteArray(31, '\0')) << invalidSwath << 1;

        // This layer and the next announce no swaths, so a missing swath cannot be what fails.
        QTest::newRow("unknown waveform")
            << Head() + Block(4, LayerXml(0, "7")) << "Invalid layer settings: waveform" << 0;
        QTest::newRow("hdpi zero") << Head() + Block(4, LayerXml(0, "3", "0"))
                                   << "Invalid layer settings: resolution" << 0;
        QTest::newRow("layer not xml")
            << Head() + Block(4, "<L>")
            << "Failed to parse xml settings: error triggered by consumer" << 0;
    }

    void brokenJobs()
    {
        QFETCH(QByteArray, job);
        QFETCH(QString, error);
        QFETCH(int, swathsRead);
        int read = -1;
        QString checked;
        QCOMPARE(ReadJobError(WriteJob("broken", job), &read, &checked), error);
        QCOMPARE(read, swathsRead);
        // All but a swath's own header is known before the first swath is read.
        QCOMPARE(checked, error == "Invalid swath data" ? QString() : error);
    }

    void readsJobStillBeingWritten()
    {
        const QByteArray job = TwoLayerJob();
        const int headSize = Head(PreviewPng(16, 8, Qt::red)).size();
        // The head is whole, so the constructor can finish; the ten bytes after it are the layer's
        // block header and five bytes of its XML.
        const QString path = WriteJob("growing", job.left(headSize + 10));

        // The worker creates the reader and the test thread uses it later; the atomic pointer
        // passes it across.
        std::atomic<PrintfileProcessor*> reader{nullptr};
        QFuture<JobContents> reading = QtConcurrent::run([&] {
            reader = new PrintfileProcessor(path, true);
            return ReadAll(*reader.load());
        });
        // Fed in uneven pieces, each cutting a block; the reader waits for every one.
        for (int end = headSize + 10; end < job.size(); end += 157) {
            QTest::qWait(15);
            // Checked before each append, while the job still lacks at least one byte.
            QVERIFY(!reading.isFinished());
            Append(path, job.mid(end, 157));
        }
        QTest::qWait(30);
        QVERIFY(!reading.isFinished()); // the job may still grow
        QTRY_VERIFY(reader.load());
        // The file now ends at a block boundary with every announced swath present, so giving up
        // the wait is a normal end and not an incomplete job.
        reader.load()->SetWaitWhenReadError(false);
        const JobContents contents = reading.result();
        QCOMPARE(contents.layers, QStringList({"5", "1"}));
        QCOMPARE(contents.swaths, ExpectedSwaths());
        // Only after result() has the worker stopped using the reader.
        delete reader.load();
    }

    void stoppingTheWaitOnACutJobReportsIt()
    {
        const QByteArray job = TwoLayerJob();
        // Three bytes of the last swath are missing, so the end falls inside a block.
        PrintfileProcessor reader(WriteJob("stopped", job.left(job.size() - 3)), true);
        QFuture<QString> reading = QtConcurrent::run([&reader] {
            // The exception becomes a value on the worker, since QtConcurrent carries only types
            // derived from QException through result() unchanged.
            try {
                ReadAll(reader);
            } catch (const QELException& e) {
                return QString(e.what());
            }
            return QString();
        });
        QTest::qWait(30);
        QVERIFY(!reading.isFinished());
        reader.SetWaitWhenReadError(false);
        QCOMPARE(reading.result(), QString("Incomplete job file"));
    }

    void cancelEndsAWaitingRead()
    {
        const QByteArray job = TwoLayerJob();
        const int firstSwathEnd = Head(PreviewPng(16, 8, Qt::red)).size() +
                                  Block(4, LayerXml(3, "5")).size() +
                                  SwathBlock(NumberedSwath(0)).size();
        // The 40 bytes reach into the second swath: 5 of block header, 32 of swath header and 3 of
        // data.
        const QString path = WriteJob("cancel", job.left(firstSwathEnd + 40));
        PrintfileProcessor reader(path, true);
        std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()};
        QVERIFY(layer);

        // ReadSwath loads the following block before it returns, so even the complete first swath
        // is held back here.
        QFuture<bool> reading = QtConcurrent::run([&reader] {
            std::unique_ptr<char[]> swath{reader.ReadSwath()};
            return swath != nullptr;
        });
        QTest::qWait(30);
        QVERIFY(!reading.isFinished());
        reader.ReadCancel();
        QVERIFY(reading.result()); // the first swath was whole; reading its follower gave up
        QVERIFY(!reader.ReadSwath());
        QVERIFY(!reader.ReadLayer());

        // Appending from the same offset makes the file whole. Waiting goes off so that ReadAll
        // can end after the last swath, and the rewind has to lift the cancel.
        Append(path, job.mid(firstSwathEnd + 40));
        reader.SetWaitWhenReadError(false);
        reader.RewindToPrint();
        const JobContents contents = ReadAll(reader);
        QCOMPARE(contents.swaths, ExpectedSwaths());
    }

    // A preview decoded larger than its header says never reaches the decoder.
    void previewLargerThanItClaims_data()
    {
        QTest::addColumn<QByteArray>("preview");
        // At four bytes a pixel the screen would need about 1 GB, though the frame is a single
        // pixel.
        QTest::newRow("GIF screen larger than its frame") << GifLargerThanItsFrame();
        QTest::newRow("icon larger than its entry") << IconLargerThanItsEntry();
    }
    void previewLargerThanItClaims()
    {
        QFETCH(QByteArray, preview);
        const QString path = WriteJob("claims", Head(preview));
        // Both ways to the preview are covered, the static function and the constructor; refusing
        // the picture must not make the job unreadable.
        QVERIFY(PrintfileProcessor::GetPreviewImage(path).isNull());
        PrintfileProcessor reader(path, false);
        QVERIFY(reader.GetPreview()->isNull());
    }

    // A reception that ends without the rest of its job removes the file: a reader
    // waiting for it gives up, also when nobody switches its waiting off.
    void waitEndsWhenTheFileIsRemoved()
    {
        Clock::SetScale(0.01);
        const QByteArray head = Head(PreviewPng(16, 8, Qt::red)) + Block(4, LayerXml(3, "5"));
        const QByteArray swath = SwathBlock(NumberedSwath(0));
        // Only the type byte and two length bytes of the first swath block are there.
        const QString path = WriteJob("gone", head + swath.left(3));
        PrintfileProcessor reader(path, true);
        QFuture<QString> reading = QtConcurrent::run([&reader] {
            try {
                delete reader.ReadLayer();
                delete[] reader.ReadSwath();
                return QString("read");
            } catch (const QELException& e) {
                return QString(e.what());
            }
        });
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 5000);
        if (!reading.isFinished()) // let a reader that still waits end
            reader.SetWaitWhenReadError(false);
        QCOMPARE(reading.result(), QString("Incomplete job file"));
        // Replaces the scale set in initTestCase as well, so the tests below run at scale 1.
        Clock::SetScale(1);
    }

    void previewOnly_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<bool>("found");
        const QByteArray tail = Block(2, PrintSettingsXml()) + Block(3, PreviewPng(16, 8, Qt::red));
        QTest::newRow("whole job") << TwoLayerJob() << true;
        // The settings blocks are stepped over by length alone, so broken XML in them does not
        // hide the preview.
        QTest::newRow("settings do not parse") << Block(1, "<oops") + tail << true;
        QTest::newRow("first block too long") << BlockHeader(1, 5000) + tail << false;
        // A length of -5 cancels the five bytes of the block header: a plain skip would return to
        // the same block and never end.
        QTest::newRow("negative length") << BlockHeader(1, -5) + tail << false;
        QTest::newRow("preview cut") << Head(PreviewPng(16, 8, Qt::red)).left(200) << false;
        // The first block 3 decides; the picture in the second one is not used.
        QTest::newRow("empty preview") << Head() + Block(3, PreviewPng(16, 8, Qt::red)) << false;
        QTest::newRow("preview too large") << Head(Png(100000, 2, false)) << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void previewOnly()
    {
        QFETCH(QByteArray, job);
        QFETCH(bool, found);
        const QImage preview = PrintfileProcessor::GetPreviewImage(WriteJob("preview", job));
        QCOMPARE(!preview.isNull(), found);
        if (found)
            QCOMPARE(preview.size(), QSize(16, 8));
        // A missing file gives a null image here, while the constructor throws.
        QVERIFY(PrintfileProcessor::GetPreviewImage(SysRoot::Path("/media/none.tovarn")).isNull());
    }

    void missingFileThrows()
    {
        try {
            PrintfileProcessor reader(SysRoot::Path("/media/internal/none.tovarn"), false);
            QFAIL("no exception");
        } catch (const QELException& e) {
            // The path depends on the test root, so only the start of the message up to the slash
            // is compared.
            QVERIFY(QString(e.what()).startsWith("Failed to open file: /"));
        }
    }
};

// QImage works with a QCoreApplication alone, so the test needs no display.
QTEST_GUILESS_MAIN(TestPrintfileProcessor)
#include "tst_printfileprocessor.moc"
