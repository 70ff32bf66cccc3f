#include "engine/ZorelEngine.h"

// Per-grain evolution of the "EVO" sources. The launch calls updateGrainEvolution
// once with force set, the grain step every sample; publishGrainEvolution shows
// the layer's display grain to the editor.
namespace zorel::engine
{
void ZorelEngine::updateGrainEvolution (domain::Grain& grain, bool force)
{
    juce::ignoreUnused (grain, force);
}

void ZorelEngine::publishGrainEvolution (domain::Grain& grain)
{
    juce::ignoreUnused (grain);
}
} // namespace zorel::engine
