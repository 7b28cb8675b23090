#pragma once

#include "core/appsettings.h"

#include <QList>

// The settings as they were when kept, for a test to put back after it changed them. The
// board list is never put back: it belongs to the controller.
class KeptSettings
{
public:
    void Keep()
    {
        saved = AppSettings::Config();
        saved.BoardList.clear();
    }
    void Restore() const
    {
        const QList<BoardInfo*> boards = AppSettings::Config().BoardList;
        AppSettings::Config() = saved;
        AppSettings::Config().BoardList = boards;
    }

private:
    APP_SETTINGS_CONFIG saved;
};
