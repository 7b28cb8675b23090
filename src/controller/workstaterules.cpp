#include "controller/workstaterules.h"

namespace {

enum Kind
{
    IDLE,
    STANDBY,
    WORKING
};

Kind KindOf(PRINTER_STATE state)
{
    if (state == PRINTER_IDLE)
        return IDLE;
    return state == PRINTER_STANDBY ? STANDBY : WORKING;
}

struct Rule
{
    Kind from;
    Kind to;
    StateChangeActions actions;
};

// Leaving standby never stops the idle timer: it kept running through standby. Working
// states always stop the cap-head timer, even when the state does not change.
const StateChangeActions None{};
const StateChangeActions EnterIdle{true, true, true, false, false};
const StateChangeActions EnterWork{false, false, false, true, true};
const StateChangeActions StayWorking{false, false, false, false, true};
const Rule Rules[] = {
    {IDLE, STANDBY, None},
    {IDLE, WORKING, EnterWork},
    {STANDBY, IDLE, {false, true, false, false, false}},
    {STANDBY, WORKING, StayWorking},
    {WORKING, IDLE, EnterIdle},
    {WORKING, STANDBY, None},
    {WORKING, WORKING, EnterWork},
};

} // namespace

StateChangeActions StateChangeRules(PRINTER_STATE current, PRINTER_STATE next)
{
    if (current == next)
        return KindOf(next) == WORKING ? StayWorking : None;
    for (const Rule& rule : Rules) {
        if (rule.from == KindOf(current) && rule.to == KindOf(next))
            return rule.actions;
    }
    return None;
}
