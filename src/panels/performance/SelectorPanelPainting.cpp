#include "panels/performance/SelectorPanel.h"

namespace zorel
{
// The ring draws nothing of its own yet; its art comes with the layer glyphs.
void SelectorPanel::paint (juce::Graphics&) {}
} // namespace zorel
