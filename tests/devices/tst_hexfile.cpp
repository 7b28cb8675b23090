/*
 * Checks how HexImage turns Intel HEX text into a firmware image. ReadHexFile cases cover the
 * records themselves: address ranges, checksums, record types and page flags. OpenHexFile cases
 * cover the step above it, which also takes the info block from the image and returns a result
 * code. Texts are built with the FirmwareFile helpers and written to one file that each case
 * overwrites. A separate check pins the page CRC.
 */
#include "devices/hexfile.h"
#include "devices/pagecrc.h"
#include "sim/firmwarefile.h"
#include "testsupport.h"

#include <QtTest>

using FirmwareFile::DataRecords;
using FirmwareFile::EndRecord;
using FirmwareFile::Record;

class TestHexFile : public QObject
{
    Q_OBJECT

private:
    // Returns the same path each time, so a later call replaces the earlier text. The file closes
    // on return, so the data is on disk before the reader opens it. A failed write aborts the run,
    // since the case would otherwise test old content.
    QString Write(const QByteArray& text)
    {
        const QString path = TestSupport::Root() + "/firmware.hex";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void kermitCheckValue()
    {
        const QByteArray check("123456789");
        // 0x2189 is the published check value of CRC-16/KERMIT for these nine digits; other
        // variants of CRC-16 give another result.
        QCOMPARE(Get_Buf_CRC(reinterpret_cast<const uint8_t*>(check.constData()), 9), 0x2189);
        // With length 0 the pointer is not read, and the result is the start value 0.
        QCOMPARE(Get_Buf_CRC(nullptr, 0), 0);
    }

    void readHexFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        // Lowest and highest are compared only when the read succeeds; failing rows carry zeros as
        // filler.
        QTest::addColumn<uint>("lowest");
        QTest::addColumn<uint>("highest");

        const QByteArray eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        QTest::newRow("data and end")
            << DataRecords(0x100, eight) + EndRecord() << true << 0x100u << 0x107u;
        // With no data the range stays empty, shown by a lowest address above the highest.
        QTest::newRow("only an end record") << EndRecord() << true << 0xFFFFFFFFu << 0u;
        QTest::newRow("missing end record") << DataRecords(0x100, eight) << false << 0u << 0u;
        QTest::newRow("empty line before the end")
            << DataRecords(0x100, eight) + "\r\n" + EndRecord() << false << 0u << 0u;
        QTest::newRow("lines after the end are not read")
            << DataRecords(0x100, eight) + EndRecord() + ":garbage\r\n"
            << true << 0x100u << 0x107u;
        // 0xFFF8 plus 15 is 0x10007: a record runs on past 64 KB and does not wrap to address 0.
        QTest::newRow("no 16-bit wrap")
            << Record(0, 0xFFF8, QByteArray(16, 'a')) + EndRecord() << true << 0xFFF8u << 0x10007u;
        // The extended address supplies the upper 16 bits: 0x30000 + 0xFFF8 is 0x3FFF8, and eight
        // bytes end at 0x3FFFF, the last address of the image.
        QTest::newRow("extended address")
            << Record(4, 0, QByteArray("\x00\x03", 2)) + Record(0, 0xFFF8, eight) + EndRecord()
            << true << 0x3FFF8u << 0x3FFFFu;
        // Upper half 4 means 0x40000, the first address past the image.
        QTest::newRow("extended address beyond the image")
            << Record(4, 0, QByteArray("\x00\x04", 2)) + Record(0, 0, eight) + EndRecord() << false
            << 0u << 0u;
        // The data starts at 0xFFFFFFFF, so a 32-bit sum for its end would wrap to a small address
        // that looks valid. The read must fail all the same.
        QTest::newRow("extended address wraps 32 bits")
            << Record(4, 0, QByteArray("\xFF\xFF", 2)) + Record(0, 0xFFFF, eight) + EndRecord()
            << false << 0u << 0u;
        // Starts inside the image at 0x3FFFC, but eight bytes reach 0x40003, so the end of a
        // record has to be checked as well as its start.
        QTest::newRow("data beyond the image")
            << Record(4, 0, QByteArray("\x00\x03", 2)) + Record(0, 0xFFFC, eight) + EndRecord()
            << false << 0u << 0u;
        QTest::newRow("extended address of three bytes")
            << Record(4, 0, QByteArray("\x00\x01\x00", 3)) + EndRecord() << false << 0u << 0u;
        QByteArray badSum = Record(0, 0x100, eight);
        // The text ends in two checksum digits, CR and LF, so size - 3 is the last digit. The
        // choice between 0 and 1 makes sure that it really changes.
        badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
        QTest::newRow("bad data checksum") << badSum + EndRecord() << false << 0u << 0u;
        QByteArray badExtendedSum = Record(4, 0, QByteArray("\x00\x01", 2));
        // The right checksum is F9, since the bytes 02, 04 and 01 add up to 7, so F as the last
        // digit makes it wrong.
        badExtendedSum[badExtendedSum.size() - 3] = 'F';
        QTest::newRow("bad extended checksum") << badExtendedSum + EndRecord() << false << 0u << 0u;
        QTest::newRow("type 02") << Record(2, 0, QByteArray("\x10\x00", 2)) + EndRecord() << false
                                 << 0u << 0u;
        QTest::newRow("type 03") << Record(3, 0, QByteArray(4, '\0')) + EndRecord() << false << 0u
                                 << 0u;
        // The bytes add up to 0x108, so the checksum should be F8. The 00 here passes because this
        // record type is skipped without a check.
        QTest::newRow("type 05 ignored, unchecked")
            << QByteArray(":04000005000000FF00\r\n") + EndRecord() << true << 0xFFFFFFFFu << 0u;
        QTest::newRow("no colon") << "0" + DataRecords(0x100, eight) + EndRecord() << false << 0u
                                  << 0u;
        QTest::newRow("lower case, no line feed at the end")
            << DataRecords(0x100, eight).toLower() + EndRecord().trimmed() << true << 0x100u
            << 0x107u;
    }

    void readHexFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFile file(Write(text));
        QVERIFY(file.open(QIODevice::ReadOnly));
        HexImage image;
        QCOMPARE(image.ReadHexFile(file), ok);
        // ReadHexFile closes the file it was given, on success and on failure alike.
        QVERIFY(!file.isOpen());
        if (!ok)
            return;
        QFETCH(uint, lowest);
        QFETCH(uint, highest);
        QCOMPARE(image.mLowestSpecifiedAddr, lowest);
        QCOMPARE(image.mHighestSpecifiedAddr, highest);
        // Skips the rows without data, where 0xFFFFFFFF / 512 would index far outside the page
        // flags.
        if (lowest <= highest) {
            QCOMPARE((*image.mPageSpecified512)[lowest / 512], true);
            QCOMPARE((*image.mPageSpecified1024)[highest / 1024], true);
        }
    }

    void pageFlagsAndFiller()
    {
        // Two bytes at 0x3FF and 0x400 lie on both sides of a page border: 512-byte pages 1 and 2,
        // and 1024-byte pages 0 and 1.
        QFile file(Write(Record(0, 0x3FF, QByteArray("\x11\x22", 2)) + EndRecord()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        HexImage image;
        QVERIFY(image.ReadHexFile(file));
        const auto& flags512 = *image.mPageSpecified512;
        QCOMPARE(int(std::count(flags512.begin(), flags512.end(), true)), 2); // pages 1 and 2
        QVERIFY(flags512[1] && flags512[2]);
        const auto& flags1024 = *image.mPageSpecified1024;
        QVERIFY(flags1024[0] && flags1024[1] && !flags1024[2]);
        // Addresses that no record names read as 0xFF, the value of erased flash.
        QCOMPARE((*image.mHexImage)[0x3FE], uint8_t(0xFF));
        QCOMPARE((*image.mHexImage)[0x400], uint8_t(0x22));
    }

    void openHexFileFillsTheInfoBlock()
    {
        FirmwareFile::Image firmware;
        firmware.mcuCode = 6;
        firmware.pageSizeCode = 2;
        firmware.end = 0x3FFFF;
        firmware.device = 1;
        HexImage image;
        QCOMPARE(image.OpenHexFile(Write(FirmwareFile::Hex(firmware))), HexImage::ReadSuccess);
        QVERIFY(image.mHexImageValid);
        QCOMPARE(image.mAppFWendAddr, 0x3FFFFu);
        // The start address, version 2.7 and block length 11 are not set above; they come from the
        // FirmwareFile helper.
        QCOMPARE(image.mAppFWstartAddr, 0x1000u);
        QCOMPARE(image.mMCUcode, uint8_t(6));
        QCOMPARE(image.mFlashPageSizeCode, uint8_t(2));
        QCOMPARE(image.mAppFWversionHigh, uint8_t(2));
        QCOMPARE(image.mAppFWversionLow, uint8_t(7));
        QCOMPARE(image.mCANdeviceAddr, uint8_t(1));
        QCOMPARE(image.mInfoBlockLength, uint8_t(11));
        // Page-size code 2 stands for 1024 bytes. Code 3 is refused by a row below.
        QCOMPARE(image.FlashPageSize(), 1024);
    }

    void openHexFileRefuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        FirmwareFile::Image badPageSize;
        badPageSize.pageSizeCode = 3;
        QTest::newRow("page-size code 3")
            << FirmwareFile::Hex(badPageSize) << int(HexImage::ReadError);
        QTest::newRow("only an end record") << EndRecord() << int(HexImage::ReadError);
        // The data ends at address 4, too low for an info block to fit beneath it.
        QTest::newRow("block below address 0")
            << Record(0, 0, QByteArray(5, '\x01')) + EndRecord() << int(HexImage::ReadError);
        // Sixteen bytes from 0x3FFFD would end at 0x4000C, past the last address 0x3FFFF.
        QTest::newRow("signature beyond the image")
            << Record(4, 0, QByteArray("\x00\x03", 2)) + Record(0, 0xFFFD, QByteArray(16, '\x01')) +
                   EndRecord()
            << int(HexImage::ReadError);
        // The bytes add up to 2, so the checksum should be FE, not FF.
        QTest::newRow("bad checksum")
            << QByteArray(":0100000001FF\r\n") + EndRecord() << int(HexImage::ReadError);
    }

    void openHexFileRefuses()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        HexImage image;
        QCOMPARE(int(image.OpenHexFile(Write(text))), result);
        // A refused file must not leave the image marked as usable.
        QVERIFY(!image.mHexImageValid);
    }

    void missingFileIsCancelled()
    {
        HexImage image;
        // A file that cannot be opened gives ReadCancelled, not ReadError, and its name is stored
        // all the same.
        QCOMPARE(image.OpenHexFile(TestSupport::Root() + "/none.hex"), HexImage::ReadCancelled);
        QCOMPARE(image.mHexFileName, TestSupport::Root() + "/none.hex");
    }
};

QTEST_GUILESS_MAIN(TestHexFile)
#include "tst_hexfile.moc"
