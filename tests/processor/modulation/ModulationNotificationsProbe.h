#pragma once

#include "processor/modulation/ModulationNotifications.h"

namespace zorel
{
// Without a dispatch loop in the test executable the hub's timer never fires on
// its own; this runs one tick of it the way the message thread would.
class ModulationNotificationsProbe
{
public:
    explicit ModulationNotificationsProbe (ModulationNotifications& h) : hub (h) {}
    void tick() { hub.timerCallback(); }
    bool timerRunning() const { return hub.isTimerRunning(); }

private:
    ModulationNotifications& hub;
};
} // namespace zorel
