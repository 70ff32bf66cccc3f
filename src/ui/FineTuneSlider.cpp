#include "ui/FineTuneSlider.h"

namespace zorel
{
FineTuneSlider::FineTuneSlider()
{
    disableVelocityMode();
}

FineTuneSlider::FineTuneSlider (const juce::String& name) : juce::Slider (name)
{
    disableVelocityMode();
}

void FineTuneSlider::disableVelocityMode()
{
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
}
} // namespace zorel
