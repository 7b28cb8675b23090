#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class HeadConfiguration;
struct HeadElement;

// Regenerates the waveform files of every head from the heads' Vpp settings, the
// head-voltage calibration and the pulse templates of the application folder:
// "waveform/<mode>/<id>.waveinput" (the pulse description) and "waveform/<mode>/<id>"
// (its samples). Every file is replaced through a temporary file; the working
// directory is never changed.
class WaveformGeneration
{
public:
    enum class Result
    {
        Generated,
        NoDropModeFolders,
        NoCalibrationFiles,
    };

    struct Outcome
    {
        Result result = Result::Generated;
        // Heads whose drive board did not answer: their files were left as they were.
        QStringList skippedHeads;
    };

    // Reads the Vpp1 and Vpp2 of a head's side from its drive board; false when the
    // board did not answer.
    using VppReader = std::function<bool(const HeadElement& head, double& vpp1, double& vpp2)>;

    static Outcome Run(HeadConfiguration& heads, const QString& appDir,
                       const VppReader& readVpp = ReadBoardVpp);
    static bool ReadBoardVpp(const HeadElement& head, double& vpp1, double& vpp2);

    // The pulse description of drop mode `mode` from the template "waveinput.<mode>" of
    // `appDir`; false (nothing made) when there is no readable template.
    static bool DescriptionFromTemplateFile(const QString& appDir, const QString& mode, double vpp1,
                                            double vpp2, double adjustment,
                                            QByteArray& description);
    // The description from a template's text: levels made absolute, lines of fewer than
    // 12 values left out.
    static QByteArray DescriptionFromTemplate(const QByteArray& templateText, double vpp1,
                                              double vpp2, double adjustment);
    // The built-in description of drop mode "1", "3" or "5"; empty for any other mode.
    static QByteArray BuiltInDescription(const QString& mode, double vpp1, double vpp2);
};
