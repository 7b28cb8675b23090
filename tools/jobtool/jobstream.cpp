/*
 * Builds a synthetic print job from a set of options, as a list of blocks and as one joined byte
 * stream, optionally with a deliberate fault. A block is a command byte, a little-endian 32-bit
 * length and that many data bytes. The builder makes settings, preview, layers and swaths first
 * and collects most of them in a second buffer, the job file; the checksum is taken over that
 * buffer, so the leading blocks are made last and put in front. Content depends only on the
 * options and seed, so equal options give equal bytes. Separate helpers unpack compressed data and
 * pick replies out of received bytes.
 */
#include "jobstream.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QtEndian>

namespace JobStream {

namespace {

const char resyncMarker[] = "2011QELDIGITAL";
const int fireRecordData = 48;
// Counts raw bytes, not fire records: a record is 51 bytes, so 16384 holds 321 whole ones and 13
// bytes of the next. A record may therefore continue in the following chunk.
const int rawBytesPerCompressedBlock = 16384;

// Fixes the byte order in the stream, whatever the order of the host.
void AppendLe32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

// A job name may hold an ampersand or angle bracket, which would break the XML around it.
QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray UserSettingsXml(const Options& options)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<UserSettings><ImageName>%1</ImageName><Quality>Normal</Quality>"
                          "<WhiteDensity>Normal</WhiteDensity><XScale>1</XScale>"
                          "<YScale>1</YScale><Width>%2</Width><Height>%3</Height>"
                          "<XOffset>0</XOffset><YOffset>0</YOffset>"
                          "<PrintCopies>1</PrintCopies></UserSettings>\n")
        .arg(Escaped(options.name))
        .arg(options.swathFires / 600.0)
        .arg(options.layers * options.swathsPerLayer / 600.0)
        .toUtf8();
}

QByteArray PrintSettingsXml(const Options& options)
{
    // The same condition decides in LayerSettingsXml whether layer 0 is white, so the two must
    // change together.
    const bool underbase = options.layers > 1;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<PrintSettings><mediatype>Cotton</mediatype>"
                          "<mediawidth>16</mediawidth><mediaheight>18</mediaheight>"
                          "<mediathickness>0</mediathickness><hdpi>600</hdpi><vdpi>600</vdpi>"
                          "<passes>2</passes><dotsize>3</dotsize>"
                          "<imagebackground>False</imagebackground><underbase>%1</underbase>"
                          "<underbase_hdpi>600</underbase_hdpi><underbase_vdpi>600</underbase_vdpi>"
                          "<underbase_dotsize>5</underbase_dotsize>"
                          "<underbase_passes>1</underbase_passes></PrintSettings>\n")
        .arg(underbase ? QStringLiteral("True") : QStringLiteral("False"))
        .toUtf8();
}

QByteArray LayerSettingsXml(const Options& options, int layer)
{
    // Layers count from 0. With a single layer there is no underbase, and that layer is printed in
    // colour.
    const bool white = options.layers > 1 && layer == 0;
    const QString colors = white ? QStringLiteral("<color>white</color>")
                                 : QStringLiteral("<color>cyan</color><color>magenta</color>"
                                                  "<color>yellow</color><color>black</color>");
    QString waveforms;
    // Heads count from 1, as in the fire records.
    for (int head = 1; head <= options.heads; ++head)
        waveforms +=
            QStringLiteral("<waveform head=\"%1\" value=\"%2\"/>").arg(head).arg(white ? 5 : 3);
    // Ink per drop size in millilitres x 10^9, as a layer of a shirt print uses.
    const QString usage =
        white ? QStringLiteral("<white one=\"400000000\" two=\"200000000\" three=\"100000000\"/>")
              : QStringLiteral("<cyan one=\"300000000\" two=\"0\" three=\"0\"/>"
                               "<black one=\"200000000\" two=\"100000000\" three=\"0\"/>");
    // Each arg() fills the lowest placeholder number left, so the calls must follow the numbering.
    // The call with two arguments fills %4 and %5 together.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<LayerSettings><PrintModeName>%1</PrintModeName><hdpi>600</hdpi>"
                          "<vdpi>600</vdpi><hdots>%2</hdots><vdots>%3</vdots>%4%5"
                          "<swathcount>%6</swathcount><inkusage>%7</inkusage>"
                          "</LayerSettings>\n")
        .arg(white ? QStringLiteral("Underbase") : QStringLiteral("Color"))
        .arg(options.swathFires)
        .arg(options.swathsPerLayer)
        .arg(colors, waveforms)
        .arg(options.swathsPerLayer)
        .arg(usage)
        .toUtf8();
}

QByteArray GeneratedPreview(const Options& options)
{
    QImage image(64, 48, QImage::Format_RGB32);
    // The seed picks the hue, so jobs with different seeds can be told apart: seed 10 gives 470 %
    // 360 = 110.
    image.fill(QColor::fromHsv(int(options.seed * 47 % 360), 160, 220));
    // A white 48 by 32 rectangle leaves a coloured border of 8 pixels on all sides.
    for (int y = 8; y < 40; ++y) {
        for (int x = 8; x < 56; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Fire records of one swath: "30 00 <head>" and 48 data bytes per head and position.
// Every third group of eight positions is blank, so the data has runs and literals.
QByteArray FireRecords(int fires, int heads, quint32 seed)
{
    QByteArray raw;
    raw.reserve(fires * heads * (3 + fireRecordData));
    // Adding 1 keeps seed 0 from starting at state 0. The unsigned arithmetic is meant to wrap at
    // 32 bits.
    quint32 state = seed * 2654435761u + 1;
    for (int fire = 0; fire < fires; ++fire) {
        // Positions 0 to 15 carry data, 16 to 23 are blank, and the pattern starts again at 24.
        // Only the data bytes are blanked; the three leading bytes stay.
        const bool blank = (fire / 8) % 3 == 2;
        for (int head = 1; head <= heads; ++head) {
            raw.append(char(0x30)).append(char(0)).append(char(head));
            for (int i = 0; i < fireRecordData; ++i) {
                state = state * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat after
                // short periods.
                raw.append(blank ? char(0) : char(state >> 24));
            }
        }
    }
    return raw;
}

// A swath's data is eight 32-bit fields, 32 bytes in all, followed by the payload. The payload is
// made first because two of the fields hold its lengths.
QByteArray SwathBlockData(const Options& options, int index)
{
    int uncompressed = 0;
    // Mixing in the index gives each swath its own data while the whole job stays repeatable.
    const quint32 seed = options.seed * 7919u + quint32(index);
    const QByteArray payload = SwathPayload(options.swathFires, options.heads, seed, &uncompressed);
    const int emptyFires = 4;
    QByteArray data;
    AppendLe32(data, index % 2);                           // reverseFlag
    AppendLe32(data, index == 0 ? 16 : 0);                 // prependBlankLines
    AppendLe32(data, 8);                                   // postPrintMediaAdvance
    // Counts the empty positions at both ends: 1000 fires give 1008. The payload holds records
    // only for the 1000.
    AppendLe32(data, options.swathFires + 2 * emptyFires); // totalFires
    AppendLe32(data, emptyFires);                          // emptyFiresToBegin
    AppendLe32(data, emptyFires);                          // emptyFiresToEnd
    AppendLe32(data, uncompressed);                        // uncompressedDataLength
    // Includes the 12 bytes in front of each compressed chunk, whereas the uncompressed length
    // counts fire records alone.
    AppendLe32(data, payload.size());                      // compressedDataLength
    return data + payload;
}

// A zero byte stands on either side of the digest, so 32 hex digits make 34 data bytes.
QByteArray ChecksumData(const QByteArray& digestHex)
{
    return QByteArray(1, char(0)) + digestHex + QByteArray(1, char(0));
}

// Kept apart from Block so that a fault can announce a length that does not match any data.
QByteArray BlockHeader(quint8 command, qint32 length)
{
    QByteArray header(1, char(command));
    AppendLe32(header, length);
    return header;
}

// Covers the faults that are extra blocks in the middle of a job. The others change the checksum
// or the end of the stream; for those the list is empty and Build handles them.
QList<QByteArray> FaultBlocks(Fault fault)
{
    switch (fault) {
    case Fault::UnknownCommand:
        return {Block(7, QByteArray(16, 'x')), ResyncBlock()};
    case Fault::LongUnknown:
        return {Block(200, QByteArray(2000, 'x')), ResyncBlock()};
    case Fault::ShortUnknown:
        return {Block(200, QByteArray(10, 'x'))};
    case Fault::NegativeLength:
        return {BlockHeader(SwathData, -1)};
    default:
        return {};
    }
}

struct FaultName
{
    Fault fault;
    const char* name;
};

// Both the parser and the list of names read this table, so a fault without a row here can be
// neither named nor chosen.
const FaultName faultNames[] = {
    {Fault::UnknownCommand, "unknown-command"},
    {Fault::LongUnknown, "long-unknown"},
    {Fault::ShortUnknown, "short-unknown"},
    {Fault::NegativeLength, "negative-length"},
    {Fault::BigChecksum, "big-checksum"},
    {Fault::BadChecksum, "bad-checksum"},
    {Fault::Truncated, "truncate"},
    {Fault::NoJobDone, "no-done"},
};

} // namespace

// The length leaves out the five header bytes: two data bytes make a block of seven.
QByteArray Block(quint8 command, const QByteArray& data)
{
    return BlockHeader(command, data.size()) + data;
}

QByteArray ResyncBlock()
{
    // The conversion stops at the terminating zero, so only the 14 visible characters are sent.
    return Block(Resync, QByteArray(resyncMarker));
}

// Codes runs of 3 to 128 equal bytes as 257 - run and the byte, and other bytes as literals of up
// to 128 behind a header of length - 1. AAAAB becomes 253, A, 0, B. The value 128 is never written
// as a header.
QByteArray PackBits(const QByteArray& raw)
{
    QByteArray out;
    const int size = raw.size();
    int literalStart = -1; // output position of the open literal's header
    for (int i = 0; i < size;) {
        int run = 1;
        while (i + run < size && run < 128 && raw[i + run] == raw[i])
            ++run;
        // A pair stays in the literal: as a run it would take two bytes as well, and it would
        // split the literal in two.
        if (run >= 3) {
            out.append(char(257 - run)).append(raw[i]);
            literalStart = -1;
            i += run;
            continue;
        }
        // A header of 127 already stands for 128 bytes, the most a literal can hold, so the next
        // byte opens a new one.
        if (literalStart < 0 || quint8(out[literalStart]) == 127) {
            literalStart = out.size();
            out.append(char(0));
        } else {
            out[literalStart] = char(quint8(out[literalStart]) + 1);
        }
        out.append(raw[i]);
        ++i;
    }
    return out;
}

// Reverses PackBits. Header 128 is skipped, a literal cut off by the end of the data gives the
// bytes that are there, and a repeat header without its byte gives nothing.
QByteArray UnpackBits(const QByteArray& packed)
{
    QByteArray out;
    for (int i = 0; i < packed.size();) {
        const int header = quint8(packed[i++]);
        if (header < 128) {
            out.append(packed.mid(i, header + 1));
            i += header + 1;
        } else if (header > 128 && i < packed.size()) {
            out.append(QByteArray(257 - header, packed[i++]));
        }
    }
    return out;
}

// Writes the total raw size through the pointer, which must not be null. With no fires the payload
// is empty and the size 0.
QByteArray SwathPayload(int fires, int heads, quint32 seed, int* uncompressedLength)
{
    const QByteArray raw = FireRecords(fires, heads, seed);
    *uncompressedLength = raw.size();
    QByteArray payload;
    // Each chunk is packed on its own, so no run crosses a border and a chunk can be unpacked
    // alone. 20000 raw bytes give chunks of 16384 and 3616.
    for (int offset = 0; offset < raw.size(); offset += rawBytesPerCompressedBlock) {
        const QByteArray packed = PackBits(raw.mid(offset, rawBytesPerCompressedBlock));
        payload.append(QByteArray(4, char(0))).append(QByteArray(4, char(0xEE)));
        AppendLe32(payload, packed.size());
        payload.append(packed);
    }
    return payload;
}

QByteArray Md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

Job Build(const Options& options)
{
    Job job;
    QList<QByteArray> data; // the job data blocks, stored in the job file
    // Asking for no preview wins over a supplied image, and the generated one is used only when
    // neither applies. Without a preview the block is still sent, with length 0.
    data << Block(UserSettings, UserSettingsXml(options))
         << Block(PrintSettings, PrintSettingsXml(options))
         << Block(ImagePreview, options.noPreview           ? QByteArray()
                                : options.preview.isEmpty() ? GeneratedPreview(options)
                                                            : options.preview);
    for (const QByteArray& block : data)
        job.blocks << block;
    job.jobFile = data.join();

    bool cut = false;
    int swathIndex = 0;
    for (int layer = 0; layer < options.layers && !cut; ++layer) {
        // Resync blocks go into the stream but not into the job file, so they do not affect the
        // checksum.
        if (options.resync)
            job.blocks << ResyncBlock();
        const QByteArray layerBlock = Block(LayerSettings, LayerSettingsXml(options, layer));
        job.blocks << layerBlock;
        job.jobFile += layerBlock;
        // The swath index keeps counting across layers, so the alternating reverse flag carries on
        // from one layer to the next.
        for (int swath = 0; swath < options.swathsPerLayer && !cut; ++swath, ++swathIndex) {
            QByteArray swathBlock = Block(SwathData, SwathBlockData(options, swathIndex));
            // Truncation hits the second swath of the job, so it needs at least two swaths over
            // all layers. The flag then ends both loops.
            cut = options.fault == Fault::Truncated && swathIndex == 1;
            if (cut) // the printer stores the part that arrived
                swathBlock.truncate(swathBlock.size() / 2);
            job.blocks << swathBlock;
            // Stores the swath after any cut, so a checksum matches the shortened data.
            job.jobFile += swathBlock;
            // Fault blocks follow the first swath in the stream only; the checksum still describes
            // the job without them.
            if (swathIndex == 0)
                job.blocks << FaultBlocks(options.fault);
        }
    }

    QList<QByteArray> head;
    for (const QString& query : options.queries)
        head << Block(Query, query.toLatin1());
    head << Block(JobName, options.name.toUtf8());
    // A bad checksum is sent even when no checksum was asked for. Hashing one extra byte gives a
    // well-formed digest that does not match.
    if (options.checksum || options.fault == Fault::BadChecksum)
        head << Block(Checksum,
                      ChecksumData(options.fault == Fault::BadChecksum ? Md5Hex(job.jobFile + "x")
                                                                       : Md5Hex(job.jobFile)));
    // Comes in addition to a regular checksum if one was requested, and carries 8193 data bytes.
    if (options.fault == Fault::BigChecksum)
        head << Block(Checksum, QByteArray(1, char(0)) + QByteArray(8192, 'f'));
    job.blocks = head + job.blocks;
    // The end mark is a lone command byte without a length field, so it does not go through Block.
    if (options.fault != Fault::NoJobDone && options.fault != Fault::Truncated)
        job.blocks << QByteArray(1, char(JobDone));
    job.stream = job.blocks.join();
    return job;
}

// The name must match exactly, including case. On false the target keeps its old value.
bool ParseFault(const QString& text, Fault* fault)
{
    for (const FaultName& entry : faultNames) {
        if (text == QLatin1String(entry.name)) {
            *fault = entry.fault;
            return true;
        }
    }
    return false;
}

QStringList FaultNames()
{
    QStringList names;
    for (const FaultName& entry : faultNames)
        names << QLatin1String(entry.name);
    return names;
}

// Returns the complete replies and removes what it has dealt with, so the caller can append new
// bytes and call again. Seven bytes holding the reply "ok" followed by a single 0x81 give "ok" and
// leave the 0x81 in the buffer.
QStringList TakeQueryReplies(QByteArray* received)
{
    // Held as a char, because where char is signed a received byte would never equal the integer
    // 0x81.
    const char replyMark = char(0x81);
    const int headerSize = 5;
    QStringList replies;
    int pos = 0;
    while (pos < received->size()) {
        if (received->at(pos) != replyMark) {
            ++pos;
            continue;
        }
        // Leaves the position on the mark, so an incomplete header is kept for the next call.
        if (received->size() - pos < headerSize)
            break;
        const qint32 length = qFromLittleEndian<qint32>(received->constData() + pos + 1);
        // A negative length cannot belong to a reply, so only the mark is dropped and the search
        // goes on at the next byte.
        if (length < 0) {
            ++pos;
            continue;
        }
        // Compares what is left with the length instead of adding the length to the position,
        // which could overflow for a very large value.
        if (received->size() - pos - headerSize < length)
            break;
        replies << QString::fromLatin1(received->constData() + pos + headerSize, length);
        pos += headerSize + length;
    }
    received->remove(0, pos);
    return replies;
}

} // namespace JobStream
