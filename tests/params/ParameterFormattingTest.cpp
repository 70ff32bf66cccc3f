/*
 * Checks how parameter values become display text, how typed percentages become numbers, and how
 * proportions map to real values and back. Inputs and expected results sit in tables, where a row
 * can hold a plain function pointer to choose its formatter or range. Text is compared exactly, so
 * a changed decimal, sign or space fails, while most mapped values get a small tolerance.
 */
#include <gtest/gtest.h>

#include "params/ParameterFormatting.h"

namespace zp = zorel::params;

namespace
{
struct TextCase
{
    juce::String (*format) (float);
    float value;
    const char* expected;
};

class ValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P (ValueText, MatchesTheDocumentedText)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << "value " << c.value;
}

// Neighbouring rows fix where the unit or precision changes: 999.5 stays in Hz and 1000 becomes
// 1.00 kHz; 9.99 ms rounds up yet keeps its decimal, while 100 ms has none. Gain is 20 * log10 of
// the amplitude, so 0.999 gives about -0.009 dB and keeps its minus sign. An amplitude of 0.0001,
// or -80 dB, already reads as -INF.
INSTANTIATE_TEST_SUITE_P (Formatters, ValueText, ::testing::Values (
    TextCase { zp::formatPercent, 0.5f, "50.0%" },
    TextCase { zp::formatPercent, -1.0f, "-100.0%" },
    TextCase { zp::formatSemitones, 12.0f, "12.0 st" },
    TextCase { zp::formatHz, 18000.0f, "18.00 kHz" },
    TextCase { zp::formatHz, 440.0f, "440 Hz" },
    TextCase { zp::formatHz, 999.5f, "999.5 Hz" },
    TextCase { zp::formatHz, 1000.0f, "1.00 kHz" },
    TextCase { zp::formatMs, 1500.0f, "1.50 s" },
    TextCase { zp::formatMs, 5.0f, "5.0 ms" },
    TextCase { zp::formatMs, 100.0f, "100 ms" },
    TextCase { zp::formatMs, 9.99f, "10.0 ms" },
    TextCase { zp::formatMs, 999.9f, "999.9 ms" },
    TextCase { zp::formatMs, 1000.0f, "1.00 s" },
    TextCase { zp::formatMs, 1234.567f, "1.23 s" },
    TextCase { zp::formatGainAmplitude, 1.0f, "+0.0 dB" },
    TextCase { zp::formatGainAmplitude, 0.5f, "-6.0 dB" },
    TextCase { zp::formatGainAmplitude, 1.995262f, "+6.0 dB" },
    TextCase { zp::formatGainAmplitude, 0.999f, "-0.0 dB" },
    TextCase { zp::formatGainAmplitude, 0.0f, "-INF dB" },
    TextCase { zp::formatGainAmplitude, 0.0001f, "-INF dB" },
    TextCase { zp::formatGainAmplitude, -1.0f, "-INF dB" },
    TextCase { zp::formatZoruveziFade, 0.5f, "250 ms" },
    TextCase { zp::formatZoruveziFade, 1.0f, "500 ms" },
    TextCase { zp::formatZoruveziFade, 0.01f, "5.0 ms" },
    TextCase { zp::formatPan, 0.0f, "C" },
    TextCase { zp::formatPan, 0.004f, "C" },
    TextCase { zp::formatPan, -0.5f, "50 L" },
    TextCase { zp::formatPan, 1.0f, "100 R" },
    TextCase { zp::formatPan, 0.01f, "1 R" },
    TextCase { zp::formatPan, -0.01f, "1 L" },
    TextCase { zp::formatFragmentMs, 158.11388f, "158 ms" },
    TextCase { zp::formatFragmentMs, 5000.0f, "5000 ms" },
    TextCase { zp::formatDecibels, -1.0f, "-1.0 dB" },
    TextCase { zp::formatDecibels, 0.0f, "0.0 dB" },
    TextCase { zp::formatRatio, 4.0f, "4.0:1" },
    TextCase { zp::formatDbfs, -1.0f, "-1.0 dBFS" },
    TextCase { zp::formatEqHz, 8000.0f, "8000 Hz" },
    TextCase { zp::formatEqHz, 80.0f, "80 Hz" },
    TextCase { zp::formatEqHz, 1234.567f, "1234.57 Hz" },
    TextCase { zp::formatQ, 0.707107f, "0.71" },
    TextCase { zp::formatQ, 12.0f, "12.00" },
    TextCase { zp::formatWholePercent, 0.25f, "25%" },
    TextCase { zp::formatWholePercent, 0.125f, "12.5%" },
    TextCase { zp::formatWholePercent, 0.0f, "0%" }));

TEST (ValueTextLocale, IgnoresTheProcessLocale)
{
    const auto previous = std::locale::global (std::locale::classic());
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the facet, whose reference count starts at zero, and deletes it with its
    // last copy.
    std::locale::global (std::locale (std::locale::classic(), new Comma));
    const auto text = zp::formatDecibels (-1.5f);
    // The locale is process-wide, so it goes back before anything else formats numbers, later
    // tests included.
    std::locale::global (previous);
    EXPECT_EQ (text, "-1.5 dB");
}

TEST (MidiNoteName, NamesPitchClassAndOctaveWithClamping)
{
    // The octave is note / 12 - 2: 23 gives 1 - 2 = -1 with remainder 11, a B. Notes outside 0 to
    // 127 take the name of the nearest end.
    const std::pair<int, const char*> cases[] = { { 60, "C3" }, { 0, "C-2" }, { 127, "G8" }, { 61, "C#3" },
                                                  { 200, "G8" }, { -5, "C-2" }, { 23, "B-1" } };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (zp::formatMidiNoteName (note), juce::String (name)) << note;
}

TEST (ParsePercent, ReadsTheLeadingNumber)
{
    // The number is divided by 100 and whatever follows it is ignored; text with no number gives
    // 0, and a negative one is not clamped.
    const std::pair<const char*, float> cases[] = { { "50", 0.5f }, { "50%", 0.5f }, { " 12.5 %", 0.125f },
                                                    { "abc", 0.0f }, { "75", 0.75f }, { "-20", -0.2f } };
    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (zp::parsePercent (text), value) << text;
}

struct RangePoint
{
    juce::NormalisableRange<float> (*range)();
    const char* name;
    float proportion;
    float value;
};

TEST (CustomRanges, MapDocumentedPointsBothWays)
{
    // The fragment midpoint shows a logarithmic scale: 158.11388 is the square root of 5 * 5000.
    const RangePoint points[] = {
        { zp::gainRange, "gain", 0.75f, 1.0f },           { zp::gainRange, "gain", 1.0f, 1.995262f },
        { zp::gainRange, "gain", 0.0f, 0.0f },            { zp::cutoffRange, "cutoff", 1.0f, 18000.0f },
        { zp::cutoffRange, "cutoff", 0.0f, 20.0f },       { zp::fragmentRange, "fragment", 0.5f, 158.11388f },
        { zp::fragmentRange, "fragment", 0.0f, 5.0f },    { zp::fragmentRange, "fragment", 1.0f, 5000.0f },
        { zp::eqFrequencyRange, "eq frequency", 0.0f, 20.0f }, { zp::eqFrequencyRange, "eq frequency", 1.0f, 20000.0f },
        { zp::eqQRange, "eq q", 0.0f, 0.25f },            { zp::eqQRange, "eq q", 1.0f, 12.0f },
        { zp::delayTimeRange, "delay", 0.0f, 5.0f },      { zp::delayTimeRange, "delay", 1.0f, 5000.0f },
        { zp::limiterReleaseRange, "release", 0.0f, 1.0f }, { zp::limiterReleaseRange, "release", 1.0f, 1000.0f },
    };
    for (const auto& p : points)
    {
        const auto range = p.range();
        // The tolerance is relative plus a small floor: about 0.05 at 5000, yet still 0.000001 at
        // 0, where a relative part alone would demand equality.
        EXPECT_NEAR (range.convertFrom0to1 (p.proportion), p.value, std::abs (p.value) * 1.0e-5f + 1.0e-6f)
            << p.name << " at " << p.proportion;
        EXPECT_NEAR (range.convertTo0to1 (p.value), p.proportion, 1.0e-5f) << p.name << " of " << p.value;
    }
}

TEST (CustomRanges, EdgesOfTheirOwn)
{
    const auto cutoff = zp::cutoffRange();
    EXPECT_EQ (cutoff.convertTo0to1 (10.0f), 0.0f);
    EXPECT_NEAR (cutoff.convertFrom0to1 (-0.5f), 20.0f, 1.0e-4f);

    const auto gain = zp::gainRange();
    EXPECT_NEAR (gain.convertFrom0to1 (1.0e-6f), 0.001f, 1.0e-5f); // the jump from silence to -60 dB
    // Gain values are amplitudes, not decibels, so -6 lies below silence and becomes 0.
    EXPECT_EQ (gain.convertTo0to1 (-6.0f), 0.0f);
    EXPECT_EQ (gain.snapToLegalValue (-6.0f), 0.0f);
    // Up to 0 dB the scale climbs 80 dB per unit from -60: halfway gives -60 + 40 = -20 dB, an
    // amplitude of 0.1.
    EXPECT_NEAR (gain.convertFrom0to1 (0.5f), std::pow (10.0f, -20.0f / 20.0f), 1.0e-6f);

    const auto release = zp::limiterReleaseRange();
    // Release times are whole numbers, so 177.5 snaps up to 178 and exact comparison works.
    EXPECT_EQ (release.convertFrom0to1 (0.5f), 178.0f);
    EXPECT_EQ (release.snapToLegalValue (177.5f), 178.0f);
    EXPECT_EQ (release.snapToLegalValue (5000.0f), 1000.0f);

    const auto fragment = zp::fragmentRange();
    EXPECT_EQ (fragment.convertTo0to1 (1.0f), 0.0f);
    EXPECT_EQ (fragment.convertTo0to1 (9000.0f), 1.0f);
}
} // namespace
