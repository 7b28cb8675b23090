#pragma once

#include <QFileInfo>

// Reports a failed FPGA transfer of a carriage operation with the file, function and line.
#define REPORT_AS(res, function)                                                                   \
    DisplayTransferError((res), QFileInfo(__FILE__).fileName(), (function), __LINE__)
#define REPORT(res) REPORT_AS((res), __func__)
