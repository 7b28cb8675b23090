#pragma once

#include "jobs/jobsettings.h"

#include <QString>
#include <QStringRef>
#include <QXmlStreamAttributes>

class QXmlStreamReader;

// Parses one XML settings block into one record. The handler neither resets nor
// initialises the record: fields the document does not name keep their values.
// Elements are matched by qualified name wherever they stand; the root is ignored.
class XmlSettingsHandler
{
public:
    XmlSettingsHandler(const char* xmlBlock, int xmlBlockLength);
    virtual ~XmlSettingsHandler() = default;

    // Throws QELException "Failed to parse xml settings: error triggered by consumer"
    // when the document is not well formed; fields filled before the error keep their values.
    void ParseXmlBlock();

protected:
    virtual void startElement(const QString& namespaceUri, const QStringRef& qName,
                              const QXmlStreamAttributes& attributes);
    virtual void endElement(const QStringRef& qName);

    QString currentElementContent;

private:
    void characters(const QStringRef& text);
    void fatalError(const QXmlStreamReader& reader);

    const char* xmlBlock;
    int xmlBlockLength;
};

class UserSettingsHandler : public XmlSettingsHandler
{
public:
    UserSettingsHandler(USER_SETTINGS_t* userSettings, const char* xmlBlock, int xmlBlockLength);

protected:
    void endElement(const QStringRef& qName) override;

private:
    USER_SETTINGS_t* userSettings;
};

class PrintSettingsHandler : public XmlSettingsHandler
{
public:
    PrintSettingsHandler(PRINT_SETTINGS_t* printSettings, const char* xmlBlock, int xmlBlockLength);

protected:
    void endElement(const QStringRef& qName) override;

private:
    PRINT_SETTINGS_t* printSettings;
};

// Also works out the ink each layer uses from the drop counts of the "inkusage" entries,
// weighted by the drop sizes of the waveform named last before the entry.
class LayerSettingsHandler : public XmlSettingsHandler
{
public:
    LayerSettingsHandler(LAYER_SETTINGS_t* layerSettings, const char* xmlBlock, int xmlBlockLength);

protected:
    void startElement(const QString& namespaceUri, const QStringRef& qName,
                      const QXmlStreamAttributes& attributes) override;
    void endElement(const QStringRef& qName) override;

private:
    double InkUsed(const QString& namespaceUri, const QXmlStreamAttributes& attributes) const;

    LAYER_SETTINGS_t* layerSettings;
    bool inkusage = false;
    int waveform = 3;
};

// A layer is printable only with finite positive resolutions (they are divisors) and with
// waveform values that name an existing waveform folder. Throws QELException otherwise.
void CheckLayerSettings(const LAYER_SETTINGS_t& layer);
