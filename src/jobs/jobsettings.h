#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The settings a job file carries in XML: the user settings (first block), the print
// settings (second block) and one record per ink layer.

struct USER_SETTINGS_t
{
    QString imageName;
    QString quality;
    QString whiteDensity;
    double xScale = 0.0;
    double yScale = 0.0;
    double width = 0.0;
    double height = 0.0;
    double xPrintOffset = 0.0; // inches
    double yPrintOffset = 0.0; // inches
    int copies = 0;
};

struct PRINT_SETTINGS_t
{
    QString mediaType;
    double mediawidth = 0.0;
    double mediaheight = 0.0;
    double mediathickness = 0.0;
    double hdpi = 1.0;
    double vdpi = 1.0;
    int passes = 0;
    int dotSize = 0;
    bool imageBackground = false;
    bool underbase = false;
    double underbaseHdpi = 1.0;
    double underbaseVdpi = 1.0;
    int underbaseDotSize = 0;
    int underbasePasses = 0;
};

struct LAYER_SETTINGS_t
{
    QString printModeName;
    double hdpi = 0.0;
    double vdpi = 0.0;
    int hdots = 0;
    int vdots = 0;
    QStringList colors;
    QHash<QString, QString> waveforms; // print head id -> waveform folder ("1", "3" or "5")
    int swathcount = 0;
    QHash<QString, double> inkusage; // ink (lower case) -> millilitres
};
