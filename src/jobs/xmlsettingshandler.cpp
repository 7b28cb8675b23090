/*
 * Fills plain settings records for a user, a print and a layer from XML blocks. ParseXmlBlock
 * pulls tokens from a QXmlStreamReader and passes them to virtual hooks: text gathers in
 * currentElementContent, and at each end tag the subclass's endElement picks the record field by
 * element name and converts that text. The layer handler also carries state from one element to
 * the next, the last waveform and whether it stands inside "inkusage", so element order matters
 * there. Unreadable numbers become 0 instead of failing the parse, so CheckLayerSettings is a
 * separate step to run on a filled layer record.
 */
#include "jobs/xmlsettingshandler.h"

#include "core/qelexception.h"
#include "platform/syslog.h"

#include <QXmlStreamReader>
#include <cmath>

namespace {

// A decimal number in C-locale notation, blanks around it ignored; anything else gives 0.
double ToReal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Qt also accepts "inf" and "nan" as numbers with ok set, so the finite check is what turns
    // them into 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

// A signed 32-bit base-10 integer, blanks around it ignored; anything else gives 0.
int ToInteger(const QString& text)
{
    bool ok = false;
    // The whole text must be an integer that fits: " 12 " gives 12, while "12.5" and "2147483648"
    // give 0.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// False only for "False" in any letter case; any other text, the empty one included, is true.
bool ToFlag(const QString& text)
{
    // The text is compared as it stands: "FALSE" gives false, while "0" and "no" give true.
    return QString::compare(text, QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

// Reads an unsigned 32-bit count; a missing attribute, a minus sign or other text gives 0. The
// result is widened to 64 bits because the weighted sum outgrows 32: three counts of 4294967295
// with weights 1, 3 and 5 add up to 38654705655.
quint64 ToCount(const QStringRef& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

struct DropWeights
{
    quint64 one;
    quint64 two;
    quint64 three;
};

// Relative volumes of the three drop sizes of a waveform.
DropWeights WeightsOfWaveform(int waveform)
{
    // The default branch serves waveform 3 and also every unlisted number, including the 0 that
    // ToInteger returns for unreadable text.
    switch (waveform) {
    case 1:
        return {1, 1, 1};
    case 5:
        return {1, 3, 5};
    default:
        return {1, 2, 3};
    }
}

// Since ToReal turns unreadable text into 0, the test for more than zero also catches a garbled
// resolution.
bool IsPositiveResolution(double dpi)
{
    return std::isfinite(dpi) && dpi > 0.0;
}

// Compares the text, not its number: "03" is refused although ToInteger would read it as 3.
bool IsKnownWaveform(const QString& value)
{
    return value == QLatin1String("1") || value == QLatin1String("3") ||
           value == QLatin1String("5");
}

} // namespace

// Keeps the pointer without copying, so the block must live until ParseXmlBlock has run. A null
// block or a length below 1 becomes length 0; a negative length would make QByteArray look for a
// terminating zero instead. An empty block is not well formed, so parsing it throws.
XmlSettingsHandler::XmlSettingsHandler(const char* xmlBlock, int xmlBlockLength)
    : xmlBlock(xmlBlock), xmlBlockLength(xmlBlock && xmlBlockLength > 0 ? xmlBlockLength : 0)
{
}

void XmlSettingsHandler::ParseXmlBlock()
{
    // The stream reader takes the encoding from the document itself and never loads
    // external entities; internal entity expansion stays under its default limit.
    QXmlStreamReader reader(QByteArray(xmlBlock, xmlBlockLength));
    // Ends at the end of the document or at the first error, so the hooks have already run for
    // everything before the error.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Clearing at each start tag gives an element without children exactly its own text.
            // There is no clearing at end tags: in <a>x<b>1</b>y</a>, b ends with "1" and a ends
            // with "1y".
            currentElementContent.clear();
            startElement(reader.namespaceUri().toString(), reader.qualifiedName(),
                         reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            characters(reader.text());
            break;
        default:
            break;
        }
    }
    // The position is logged before the throw because the exception text does not carry it.
    if (reader.hasError()) {
        fatalError(reader);
        throw QELException("Failed to parse xml settings: error triggered by consumer");
    }
}

// Empty by default so that a handler overrides just the events it needs; the user and print
// handlers work from end tags alone.
void XmlSettingsHandler::startElement(const QString&, const QStringRef&,
                                      const QXmlStreamAttributes&)
{
}

void XmlSettingsHandler::endElement(const QStringRef&) {}

// Appends because the reader may deliver one element's text in several pieces, for instance around
// a CDATA section.
void XmlSettingsHandler::characters(const QStringRef& text)
{
    currentElementContent += text;
}

// Logs only; the caller throws. The temporary Latin-1 array lives until the end of the call, so
// its pointer stays valid for SysLog.
void XmlSettingsHandler::fatalError(const QXmlStreamReader& reader)
{
    SysLog(LOG_ERR, "XML parse fatal error on line %d, column %d : %s", int(reader.lineNumber()),
           int(reader.columnNumber()), reader.errorString().toLatin1().constData());
}

UserSettingsHandler::UserSettingsHandler(USER_SETTINGS_t* userSettings, const char* xmlBlock,
                                         int xmlBlockLength)
    : XmlSettingsHandler(xmlBlock, xmlBlockLength), userSettings(userSettings)
{
}

// Runs once the element's text is complete. Names are case-sensitive and unknown ones are skipped.
// A repeated element overwrites the earlier value, and an unreadable number overwrites it with 0.
// Texts are stored untrimmed.
void UserSettingsHandler::endElement(const QStringRef& qName)
{
    const QString& text = currentElementContent;
    if (qName == QLatin1String("ImageName"))
        userSettings->imageName = text;
    else if (qName == QLatin1String("Quality"))
        userSettings->quality = text;
    else if (qName == QLatin1String("WhiteDensity"))
        userSettings->whiteDensity = text;
    else if (qName == QLatin1String("XScale"))
        userSettings->xScale = ToReal(text);
    else if (qName == QLatin1String("YScale"))
        userSettings->yScale = ToReal(text);
    else if (qName == QLatin1String("Width"))
        userSettings->width = ToReal(text);
    else if (qName == QLatin1String("Height"))
        userSettings->height = ToReal(text);
    else if (qName == QLatin1String("XOffset"))
        userSettings->xPrintOffset = ToReal(text);
    else if (qName == QLatin1String("YOffset"))
        userSettings->yPrintOffset = ToReal(text);
    else if (qName == QLatin1String("PrintCopies"))
        userSettings->copies = ToInteger(text);
}

PrintSettingsHandler::PrintSettingsHandler(PRINT_SETTINGS_t* printSettings, const char* xmlBlock,
                                           int xmlBlockLength)
    : XmlSettingsHandler(xmlBlock, xmlBlockLength), printSettings(printSettings)
{
}

// Names are compared whole, so "underbase_hdpi" reaches neither "underbase" nor "hdpi". An empty
// "imagebackground" or "underbase" element switches its flag on, as ToFlag treats empty text as
// true.
void PrintSettingsHandler::endElement(const QStringRef& qName)
{
    const QString& text = currentElementContent;
    if (qName == QLatin1String("mediatype"))
        printSettings->mediaType = text;
    else if (qName == QLatin1String("mediawidth"))
        printSettings->mediawidth = ToReal(text);
    else if (qName == QLatin1String("mediaheight"))
        printSettings->mediaheight = ToReal(text);
    else if (qName == QLatin1String("mediathickness"))
        printSettings->mediathickness = ToReal(text);
    else if (qName == QLatin1String("hdpi"))
        printSettings->hdpi = ToReal(text);
    else if (qName == QLatin1String("vdpi"))
        printSettings->vdpi = ToReal(text);
    else if (qName == QLatin1String("passes"))
        printSettings->passes = ToInteger(text);
    else if (qName == QLatin1String("dotsize"))
        printSettings->dotSize = ToInteger(text);
    else if (qName == QLatin1String("imagebackground"))
        printSettings->imageBackground = ToFlag(text);
    else if (qName == QLatin1String("underbase"))
        printSettings->underbase = ToFlag(text);
    else if (qName == QLatin1String("underbase_hdpi"))
        printSettings->underbaseHdpi = ToReal(text);
    else if (qName == QLatin1String("underbase_vdpi"))
        printSettings->underbaseVdpi = ToReal(text);
    else if (qName == QLatin1String("underbase_dotsize"))
        printSettings->underbaseDotSize = ToInteger(text);
    else if (qName == QLatin1String("underbase_passes"))
        printSettings->underbasePasses = ToInteger(text);
}

LayerSettingsHandler::LayerSettingsHandler(LAYER_SETTINGS_t* layerSettings, const char* xmlBlock,
                                           int xmlBlockLength)
    : XmlSettingsHandler(xmlBlock, xmlBlockLength), layerSettings(layerSettings)
{
}

// Works on start tags because the values here are attributes. The waveform test comes first, so a
// "waveform" element inside "inkusage" is still read as a waveform and not as an ink.
void LayerSettingsHandler::startElement(const QString& namespaceUri, const QStringRef& qName,
                                        const QXmlStreamAttributes& attributes)
{
    if (qName == QLatin1String("waveform")) {
        const QString value = attributes.value(namespaceUri, QLatin1String("value")).toString();
        layerSettings->waveforms.insert(
            attributes.value(namespaceUri, QLatin1String("head")).toString(), value);
        // One waveform is remembered for all heads: a later element replaces it and affects just
        // the ink entries that follow.
        waveform = ToInteger(value);
    } else if (qName == QLatin1String("inkusage")) {
        inkusage = true;
    } else if (inkusage) {
        // Any other element inside "inkusage" is taken as an ink, keyed by its lower-case name:
        // "Cyan" is stored under "cyan".
        layerSettings->inkusage.insert(qName.toString().toLower(),
                                       InkUsed(namespaceUri, attributes));
    }
}

double LayerSettingsHandler::InkUsed(const QString& namespaceUri,
                                     const QXmlStreamAttributes& attributes) const
{
    // With waveform 5 and counts of 1000000, 2000000 and 3000000 the sum is 1000000 + 6000000 +
    // 15000000 = 22000000, and the result is 0.022.
    const DropWeights weights = WeightsOfWaveform(waveform);
    const quint64 weighted =
        ToCount(attributes.value(namespaceUri, QLatin1String("one"))) * weights.one +
        ToCount(attributes.value(namespaceUri, QLatin1String("two"))) * weights.two +
        ToCount(attributes.value(namespaceUri, QLatin1String("three"))) * weights.three;
    return double(weighted) / 1000000000.0;
}

// "color" appends, so repeated elements build a list in document order, while the other fields
// keep the last value. The end tag of "inkusage" must clear the flag, or later elements would be
// stored as inks.
void LayerSettingsHandler::endElement(const QStringRef& qName)
{
    const QString& text = currentElementContent;
    if (qName == QLatin1String("PrintModeName"))
        layerSettings->printModeName = text;
    else if (qName == QLatin1String("hdpi"))
        layerSettings->hdpi = ToReal(text);
    else if (qName == QLatin1String("vdpi"))
        layerSettings->vdpi = ToReal(text);
    else if (qName == QLatin1String("hdots"))
        layerSettings->hdots = ToInteger(text);
    else if (qName == QLatin1String("vdots"))
        layerSettings->vdots = ToInteger(text);
    else if (qName == QLatin1String("swathcount"))
        layerSettings->swathcount = ToInteger(text);
    else if (qName == QLatin1String("color"))
        layerSettings->colors.append(text);
    else if (qName == QLatin1String("inkusage"))
        inkusage = false;
}

void CheckLayerSettings(const LAYER_SETTINGS_t& layer)
{
    if (!IsPositiveResolution(layer.hdpi) || !IsPositiveResolution(layer.vdpi))
        throw QELException("Invalid layer settings: resolution");
    // A layer that names no waveform passes; the first unknown value ends the check.
    for (const QString& value : layer.waveforms) {
        if (!IsKnownWaveform(value))
            throw QELException("Invalid layer settings: waveform");
    }
}
