#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace TestSupport {

// Runs `before` each time a timer event reaches `watched`, before it is handled: a
// countdown's state can be read once per tick, whatever the speed of the clock.
class TickWatch : public QObject
{
public:
    TickWatch(QObject* watched, std::function<void()> before) : onTick(std::move(before))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Timer)
            onTick();
        return false;
    }

private:
    std::function<void()> onTick;
};

} // namespace TestSupport
