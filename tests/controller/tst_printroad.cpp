#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/cartridgechip.h"
#include "jobs/helper.h"
#include "jobstream.h"
#include "operations/printcontrolthread.h"
#include "sim/simprinter.h"
#include "simworkrig.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {

uint32_t InkUsed(const SimInkSlotBoard& board, int channel)
{
    const QByteArray image = board.ChipImage(channel);
    return CartridgeChip::Get32(reinterpret_cast<const uint8_t*>(image.constData()),
                                CartridgeChip::INK_USED);
}

// A port no one listens on now.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The whole road of a print on the simulated printer: a job made as jobtool makes it is
// sent over TCP, listed, selected and printed by the PRINT key of the simulated panel.
class TestPrintRoad : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    quint16 port = 0;

    Work& work() { return *window->GetWork(); }

private slots:
    void initTestCase()
    {
        QDir().mkpath(Jobs::JobFolder());
        port = FreePort();
        QVERIFY(ServePrinter(0.02, port));
        window = std::make_unique<MainWindow>(MainWindow::SCREEN_SIZE_1280x800);
        QTRY_COMPARE_WITH_TIMEOUT(work().GetPrinterState(), PRINTER_IDLE, 20000);
    }
    void cleanupTestCase()
    {
        window.reset();
        Stop();
    }

    void jobSentOverTcpIsPrintedByThePrintKey();
};

void TestPrintRoad::jobSentOverTcpIsPrintedByThePrintKey()
{
    JobStream::Options options;
    options.name = "road";
    options.swathsPerLayer = 4;
    options.heads = 6;
    const JobStream::Job job = JobStream::Build(options);

    // Sent over TCP and stored.
    QTcpSocket host;
    host.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(host.waitForConnected(5000));
    host.write(job.stream);
    QVERIFY(host.waitForBytesWritten(5000));
    const QString path = Jobs::JobFolder() + "/road.tovarn";
    auto stored = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == job.jobFile;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stored() && !work().GetJobs().JobSaveInProgress() &&
                                 Jobs::JobList(Jobs::JobFolder()) == QStringList{path},
                             20000);
    host.disconnectFromHost();

    // Selected from the list, with the print options in front.
    QCoreApplication::postEvent(window->Central(), new PrinterJobEvent(new PrinterJobEventInfo(
                                                       JOB_REQ_SELECT, path, 0, 0)));
    QTRY_COMPARE(Jobs::GetJobInfo().GetJobPath(), path);
    Jobs::GetJobInfo().SetFocus(true);
    Jobs::GetJobInfo().SetPrintCopies(1);

    const uint32_t cyanBefore = InkUsed(printer->inkSlots0, 0);
    const uint32_t blackBefore = InkUsed(printer->inkSlots1, 0);
    const uint32_t magentaBefore = InkUsed(printer->inkSlots0, 1);
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    printer->bus.ClearLog();

    // PRINT pressed and released on the panel.
    printer->panel.PrintKey(1);
    printer->panel.PrintKey(0);
    QTRY_COMPARE_WITH_TIMEOUT(work().GetPrinterState(), PRINTER_PRINTING, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(work().GetPrinterState(), PRINTER_IDLE, 60000);
    auto* print = static_cast<PrintControlThread*>(work().PrintThread());
    QVERIFY(print && !print->PrintStoppedByUser());

    // The FPGA moved carriage and table and printed every swath of the layer.
    int carriageMoves = 0;
    int tableMoves = 0;
    for (const SimFrame& frame : printer->bus.Log()) {
        if (frame.from != QLatin1String("fpga"))
            continue;
        carriageMoves += CanId::Device(frame.Id()) == SimPrinter::CARRIAGE_DEVICE;
        tableMoves += CanId::Device(frame.Id()) == SimPrinter::TABLE_DEVICE;
    }
    QVERIFY(carriageMoves >= options.swathsPerLayer);
    QVERIFY(tableMoves >= options.swathsPerLayer);
    QVERIFY(int(printer->fpga.Executor().Triggers().size()) >= options.swathsPerLayer);
    QVERIFY(printer->fpga.Violations().isEmpty());

    // Ink booked to the chips of the layer's colours only; the print counted.
    QVERIFY(InkUsed(printer->inkSlots0, 0) > cyanBefore);
    QVERIFY(InkUsed(printer->inkSlots1, 0) > blackBefore);
    QCOMPARE(InkUsed(printer->inkSlots0, 1), magentaBefore);
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime + 1);
    QCOMPARE(Jobs::GetJobInfo().GetCopiesCompleted(), 1);

    // The status reply tells the printer is idle again.
    QString reply;
    PrinterHelper::GetQueryInfo(PrinterHelper::statusQuery, reply);
    QVERIFY2(reply.contains("PRINTER_IDLE"), qPrintable(reply));
}

QTEST_MAIN(TestPrintRoad)
#include "tst_printroad.moc"
