#pragma once

namespace zorel::dsp
{
// The stereo image of one output sample, applied after the effects chain.
struct OutputStereo
{
    float width = 1.0f; // 0..2, scales the side signal; 1 leaves the image as it is
    float pan = 0.0f;   // -1 full left .. 1 full right
};
} // namespace zorel::dsp
