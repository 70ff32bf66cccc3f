#pragma once

#include <juce_dsp/juce_dsp.h>

namespace zorel::dsp
{
// The framework's ladder filter with its per-sample steps made public: the Dirty
// model sets the drive sample by sample, which the block-wise process() cannot do.
class ZorelFilterLadder : public juce::dsp::LadderFilter<float>
{
public:
    using juce::dsp::LadderFilter<float>::processSample;
    using juce::dsp::LadderFilter<float>::updateSmoothers;
};
} // namespace zorel::dsp
