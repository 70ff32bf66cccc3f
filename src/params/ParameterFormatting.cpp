/*
 * Turns parameter values into host texts and maps knob positions to values. The texts are built on
 * two number writers, one with fixed decimals and one with up to six significant digits, both
 * pinned to the classic locale. The ranges are pairs of functions, position to value and back,
 * which must stay exact inverses, or a value would drift when the host stores its position and
 * restores it.
 */
#include "params/ParameterFormatting.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace zorel::params
{
namespace
{
// Each logarithm belongs to a range's end divided by its start: 18000 / 20 is 900, 5000 / 5 and
// 20000 / 20 are 1000, and 12 / 0.25 is 48. Changing a bound means changing its constant.
constexpr float ln900 = 6.80239487f;
constexpr float ln1000 = 6.90775537f;
constexpr float ln48 = 3.87120104f;
// +6 dB as amplitude, 10 to the power 6/20.
constexpr float maxGain = 1.995262f;

// Host texts must not depend on the locale the host process runs with.
juce::String fixed (float value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (std::ios_base::fixed);
    out.precision (decimals);
    out << static_cast<double> (value);
    return out.str();
}

// Drops trailing zeros: 440 stays "440", and 158.11388 becomes "158.114".
juce::String general (float value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << static_cast<double> (value);
    return out.str();
}

float clampUnit (float p) { return juce::jlimit (0.0f, 1.0f, p); }
} // namespace

juce::String formatGainAmplitude (float linearGain)
{
    // Zero and negative gains skip the logarithm and take the -60 dB floor, which is shown as
    // "-INF dB". A gain of 1 gives "+0.0 dB".
    const float decibels = linearGain > 0.0f ? std::max (-60.0f, 20.0f * std::log10 (linearGain)) : -60.0f;
    if (decibels <= -60.0f)
        return "-INF dB";
    return (decibels >= 0.0f ? "+" : "") + fixed (decibels, 1) + " dB";
}

juce::String formatMidiNoteName (int midiNote)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int note = juce::jlimit (0, 127, midiNote);
    // Note 60 is C3: 60 / 12 - 2 is 3. The limits are C-2 and G8.
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

juce::String formatPercent (float value) { return fixed (value * 100.0f, 1) + "%"; }
juce::String formatSemitones (float value) { return fixed (value, 1) + " st"; }

juce::String formatHz (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " kHz";
    return general (value) + " Hz";
}

// 5 gives "5.0 ms", 250 gives "250 ms" and 1500 gives "1.50 s".
juce::String formatMs (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " s";
    if (value < 10.0f)
        return fixed (value, 1) + " ms";
    return general (value) + " ms";
}

juce::String formatZoruveziFade (float value) { return formatMs (value * 500.0f); }

juce::String formatPan (float value)
{
    // Below this limit the rounding further down would give 0 with a side letter; -0.25 gives "25
    // L".
    if (std::abs (value) < 0.005f)
        return "C";
    return juce::String (juce::roundToInt (std::abs (value) * 100.0f)) + (value < 0.0f ? " L" : " R");
}

juce::String formatFragmentMs (float value) { return juce::String (juce::roundToInt (value)) + " ms"; }
juce::String formatDecibels (float value) { return fixed (value, 1) + " dB"; }
juce::String formatRatio (float value) { return fixed (value, 1) + ":1"; }
juce::String formatDbfs (float value) { return fixed (value, 1) + " dBFS"; }
juce::String formatEqHz (float value) { return general (value) + " Hz"; }
juce::String formatQ (float value) { return fixed (value, 2); }
// Does not round to whole numbers: 0.125 gives "12.5%".
juce::String formatWholePercent (float value) { return general (value * 100.0f) + "%"; }

float parsePercent (const juce::String& text)
{
    return static_cast<float> (text.getDoubleValue()) * 0.01f;
}

juce::NormalisableRange<float> cutoffRange()
{
    // Equal travel gives equal frequency ratios, so mid-travel is 20 * sqrt(900) = 600 Hz. Values
    // under 20 return 0 before the logarithm is reached.
    return { 20.0f, 18000.0f,
             [] (float, float, float p) { return 20.0f * std::exp (clampUnit (p) * ln900); },
             [] (float, float, float v) { return v < 20.0f ? 0.0f : std::log (std::min (v, 18000.0f) / 20.0f) / ln900; } };
}

juce::NormalisableRange<float> gainRange()
{
    return { 0.0f, maxGain,
             [] (float, float, float p)
             {
                 p = clampUnit (p);
                 if (p <= 0.0f)
                     return 0.0f;
                 // The lower three quarters span -60 to 0 dB and the last quarter 0 to +6 dB:
                 // 0.375 gives -30 dB, 0.875 gives +3 dB. Position 0 is true silence, handled
                 // above.
                 const float decibels = p <= 0.75f ? p / 0.75f * 60.0f - 60.0f : (p - 0.75f) * 4.0f * 6.0f;
                 return std::min (std::pow (10.0f, decibels / 20.0f), maxGain);
             },
             [] (float, float, float v)
             {
                 if (v <= 0.0f)
                     return 0.0f;
                 const float decibels = juce::jlimit (-60.0f, 6.0f, 20.0f * std::log10 (v));
                 return decibels <= 0.0f ? (decibels + 60.0f) / 60.0f * 0.75f : decibels / 6.0f * 0.25f + 0.75f;
             },
             [] (float start, float end, float v) { return juce::jlimit (start, end, v); } };
}

juce::NormalisableRange<float> fragmentRange()
{
    return { 5.0f, 5000.0f,
             [] (float, float, float p)
             {
                 p = clampUnit (p);
                 // The ends are returned as exact constants, so rounding in exp cannot miss the
                 // bounds.
                 if (p <= 0.0f) return 5.0f;
                 if (p >= 1.0f) return 5000.0f;
                 return 5.0f * std::exp (p * ln1000);
             },
             [] (float, float, float v)
             {
                 v = juce::jlimit (5.0f, 5000.0f, v);
                 if (v <= 5.0f) return 0.0f;
                 if (v >= 5000.0f) return 1.0f;
                 return std::log (v / 5.0f) / ln1000;
             },
             [] (float start, float end, float v) { return juce::jlimit (start, end, v); } };
}

juce::NormalisableRange<float> limiterReleaseRange()
{
    return { 1.0f, 1000.0f,
             [] (float start, float end, float p)
             {
                 const double span = static_cast<double> (end - start);
                 // Rounds to whole milliseconds: mid-travel gives 1 + 999 * 0.177, so 178. The
                 // inverse uses 0.4, which is 1 / 2.5.
                 return static_cast<float> (std::round (static_cast<double> (start) + span * std::pow (static_cast<double> (p), 2.5)));
             },
             [] (float start, float end, float v)
             {
                 const float proportion = (v - start) / (end - start);
                 return static_cast<float> (std::pow (static_cast<double> (proportion), 0.4));
             },
             [] (float start, float end, float v) { return juce::jlimit (start, end, std::round (v)); } };
}

juce::NormalisableRange<float> eqFrequencyRange()
{
    return { 20.0f, 20000.0f,
             [] (float, float, float p) { return 20.0f * std::exp (p * ln1000); },
             [] (float, float, float v) { return std::log (v / 20.0f) / ln1000; } };
}

juce::NormalisableRange<float> eqQRange()
{
    // Multiplying by 4 is dividing by the 0.25 minimum; mid-travel is a Q of about 1.73.
    return { 0.25f, 12.0f,
             [] (float, float, float p) { return 0.25f * std::exp (p * ln48); },
             [] (float, float, float v) { return std::log (4.0f * v) / ln48; } };
}

juce::NormalisableRange<float> delayTimeRange()
{
    // Works from the bounds passed in, so no logarithm constant depends on them.
    return { 5.0f, 5000.0f,
             [] (float start, float end, float p) { return start * std::pow (end / start, p); },
             [] (float start, float end, float v) { return std::log (v / start) / std::log (end / start); } };
}
} // namespace zorel::params
