// The head files of the application folder as the program reads them at start-up and
// when it loads a waveform: the input holds, split at NUL bytes, the head configuration
// XML, the heater-states file, and one head's waveform samples and drop-size input
// (written for every head the configuration names). Heater values go to the head drive
// boards, the carriage loads the waveform of folder "1" for each head.
#include "devices/candevice.h"
#include "devices/carriage.h"
#include "devices/headconfiguration.h"
#include "fuzzroot.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Takes every frame and answers with zeros.
class QuietBus : public CANDevice
{
public:
    bool SendRequest(int) override { return true; }
    bool SendData(int, const uint8_t*, uint8_t) override { return true; }
    bool ReadData(int, uint8_t* data, uint8_t length, int) override { return Zero(data, length); }
    bool SendRequestReadData(int, uint8_t* data, uint8_t length, int) override
    {
        return Zero(data, length);
    }
    bool SendDataReadData(int, const uint8_t*, uint8_t, uint8_t* data, uint8_t length, int) override
    {
        return Zero(data, length);
    }
    bool SendDataReadData(int, const uint8_t*, uint8_t, int, uint8_t* data, uint8_t length,
                          int) override
    {
        return Zero(data, length);
    }

private:
    static bool Zero(uint8_t* data, uint8_t length)
    {
        if (data)
            std::fill(data, data + length, 0);
        return true;
    }
};

// A head id the folder can hold as the name of its two files.
bool NamesFile(const QString& id)
{
    return !id.isEmpty() && !id.contains('/') && !id.startsWith('.') &&
           (id + ".waveinput").toLocal8Bit().size() <= NAME_MAX;
}

void Write(const QString& path, const QByteArray& bytes)
{
    WriteInput(path, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static FuzzRoot root;
    static QCoreApplication application(*argc, *argv);
    QDir().mkpath(SysRoot::AppDir() + "/waveform/1");
    Clock::SetScale(0.001);
    // No FPGA answers: its settle times wait for nothing.
    Clock::SetSleepFloorUs(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\0');
    const QString folder = SysRoot::AppDir() + "/waveform/1";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Write(SysRoot::AppDir() + "/HeadsConfiguration.xml", parts.value(0));
    Write(HeadConfiguration::HeaterStatesPath(), parts.value(1));

    static QuietBus bus;
    HeadConfiguration config(&bus);
    config.FromXmlFile(SysRoot::AppDir() + "/HeadsConfiguration.xml");
    config.SetTemps();
    QString voltages;
    config.CheckVoltages(voltages, HeadConfiguration::CHECK_ALL);

    QVector<CarriageHead> heads;
    for (int i = 0; i < config.headCount(); ++i) {
        const HeadElement* head = config.FindByIndex(i);
        heads.append({head->id, head->color, head->address, head->CANAddress, head->datumY});
        // Only names that stay in the folder get files; others are simply missing.
        if (NamesFile(head->id)) {
            Write(folder + "/" + head->id, parts.value(2));
            Write(folder + "/" + head->id + ".waveinput", parts.value(3));
        }
    }
    bool found = false;
    Carriage carriage(heads, nullptr, found, nullptr);
    carriage.LoadWaveform(QStringLiteral("1"));
    // A head without a readable file has no waveform; any other has a whole one.
    for (const Printhead* head : carriage.GetHeads()) {
        const int bytes = head->Waveform().size();
        if (bytes != 0 && bytes < Printhead::WAVEFORM_BYTES)
            std::abort();
    }
    return 0;
}
