#pragma once

#include <QString>

class QWidget;

// Asks with a counting-down box whether to quit; on OK, or when the count runs out, ends
// the application's event loop with `exitReason`. On Cancel nothing happens.
class AppExit
{
public:
    AppExit(QWidget* parent, const QString& titleStr, const QString& fmtStr, int exitReason,
            int timeoutSecs);
};
