// Diagnostic functions: the platform sensor diagnosis (a placeholder until it is built)
// and the log lines of the head drive boards written around each print.
#include "controller/work.h"

#include "core/logger.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "platform/syslog.h"

void Work::LogVoltages()
{
    for (int i = 0; i < headConfig->boardCount(); ++i) {
        const HeadBoard* board = headConfig->GetBoard(i);
        HeadDriveBoard drive(board->CANAddress);
        double odd = 0;
        double even = 0;
        drive.GetOddVoltage(odd);
        drive.GetEvenVoltage(even);
        SysLog(LOG_DEBUG, "%s---ODD=%g, EVEN=%g\n", qPrintable(board->colors), odd, even);
    }
}

void Work::LogPrintheadTemps()
{
    for (int i = 0; i < headConfig->boardCount(); ++i) {
        const HeadBoard* board = headConfig->GetBoard(i);
        double temperature = 0;
        HeadDriveBoard(board->CANAddress).GetHeaterTemp(temperature);
        logger() << Logger::info(tr("Head Temp") + QStringLiteral(" %1: %2 %3C")
                                                       .arg(board->colors)
                                                       .arg(temperature, 0, 'f', 1)
                                                       .arg(QChar(0x00B0)));
    }
}

void Work::DiagnosePlatformSensors()
{
    logger() << Logger::info(QStringLiteral("Platform sensor diagnosis: not available"));
}
