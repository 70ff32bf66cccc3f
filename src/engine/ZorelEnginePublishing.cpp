#include "engine/ZorelEngine.h"

// What the engine hands to the editor at the end of every span. The first three
// run only while the editor listens; the grain display also adopts a newly
// requested rate while nobody listens.
namespace zorel::engine
{
void ZorelEngine::publishSchedulerDisplay() {}

void ZorelEngine::publishModulatorClockDisplay() {}

// The value publisher's paced recording of the modulated targets, then its flush.
void ZorelEngine::publishModulatedValues() {}

void ZorelEngine::publishGrainDisplay() {}

// Reset: empty scheduler, modulator clock and grain displays, the value
// publisher's staging cleared and flushed, launch telemetry back to its start.
void ZorelEngine::resetPublishedDisplays() {}
} // namespace zorel::engine
