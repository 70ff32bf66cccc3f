// The EQ display's band sections against the framework's own filter designs,
// and the band snapshot that puts stored frequencies in order.

#include <cmath>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include "panels/effects/EqResponse.h"

namespace zorel
{
namespace
{
using eqresponse::StoredBand;
using FrameworkCoefficients = juce::dsp::IIR::Coefficients<double>;

// Gives the level in decibels of one section at one frequency, using the magnitude function of the
// equaliser's own DSP class.
double displayDb (const eqresponse::Coefficients& c, double hz, double rate)
{
    return 20.0 * std::log10 (dsp::ZorelEq::magnitude (c.b0, c.b1, c.b2, c.a0, c.a1, c.a2, hz, rate));
}

// Sends each filter through the same path as stored settings, ordering first and coefficients
// second, and compares its curve with JUCE's design. Band 0 is a low shelf or high-pass, band 1 a
// bell, and band 2 a high shelf or low-pass, chosen by the shelf flag.
TEST (EqResponse, EachBandMatchesTheFrameworksDesignOfTheSameFilter)
{
    struct Case
    {
        const char* name;
        int band;
        bool shelf;
        float hz, gainDb, q;
        double rate;
    } cases[] = {
        { "bell", 1, true, 1000.0f, 6.0f, 1.0f, 44100.0 },
        { "deep narrow bell", 1, true, 3500.0f, -15.0f, 8.0f, 96000.0 },
        { "low shelf", 0, true, 200.0f, 9.0f, 0.7071f, 48000.0 },
        { "high shelf", 2, true, 6000.0f, -6.0f, 2.0f, 44100.0 },
        { "high-pass", 0, false, 120.0f, 12.0f, 0.7071f, 48000.0 },
        { "resonant low-pass", 2, false, 9000.0f, 0.0f, 4.0f, 44100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<StoredBand, 3> stored { StoredBand { 20.0f, 0, 1, true, false }, StoredBand { 20.0f, 0, 1, true, false },
                                           StoredBand { 20.0f, 0, 1, true, false } };
        // Neighbours at the band's own frequency leave it where it is.
        for (auto& s : stored)
            s.frequency = c.hz;
        // Written after the neighbours, whose frequencies count even while they are switched off.
        // With band 1 left at 20 Hz, for example, the low shelf at 200 Hz would be pulled down to
        // 20.
        stored[(size_t) c.band] = { c.hz, c.gainDb, c.q, c.shelf, true };
        const auto section = eqresponse::coefficientsOf (eqresponse::orderedBands (stored), c.band, c.rate);

        // JUCE takes gain as a linear factor, so 6 dB becomes about 1.995 and -15 dB about 0.178.
        const double gain = std::pow (10.0, c.gainDb / 20.0);
        FrameworkCoefficients::Ptr reference;
        if (c.band == 1)
            reference = FrameworkCoefficients::makePeakFilter (c.rate, c.hz, c.q, gain);
        else if (c.shelf)
            reference = c.band == 0 ? FrameworkCoefficients::makeLowShelf (c.rate, c.hz, c.q, gain)
                                    : FrameworkCoefficients::makeHighShelf (c.rate, c.hz, c.q, gain);
        else
            reference = c.band == 0 ? FrameworkCoefficients::makeHighPass (c.rate, c.hz, c.q)
                                    : FrameworkCoefficients::makeLowPass (c.rate, c.hz, c.q);

        // Steps by ratio, giving 31 points from 20 Hz to about 16.2 kHz, which is below half of
        // the lowest rate used.
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.25)
        {
            // The floor of -300 dB replaces JUCE's default of -100, so a very deep cut would be
            // compared and not clipped.
            const double expected = juce::Decibels::gainToDecibels (reference->getMagnitudeForFrequency (hz, c.rate), -300.0);
            EXPECT_NEAR (displayDb (section, hz, c.rate), expected, 1e-6) << hz;
        }
    }
}

// Checks the sum of all three bands at points where the level is known without a reference filter.
// Each case starts from bands that are all switched off and enables only what it needs.
TEST (EqResponse, NamedLevelsOfTheSummedResponse)
{
    auto flat = [] {
        std::array<StoredBand, 3> s { StoredBand { 80.0f, 0, 0.7071f, true, false }, StoredBand { 1000.0f, 0, 1, false, false },
                                      StoredBand { 8000.0f, 0, 0.7071f, true, false } };
        return s;
    };
    auto level = [] (const std::array<StoredBand, 3>& stored, double hz) {
        return eqresponse::summedLevelDb (eqresponse::coefficientsOf (eqresponse::orderedBands (stored), 44100.0), hz,
                                          44100.0);
    };

    auto bell = flat();
    bell[1] = { 1000.0f, 6.0f, 1.0f, false, true };
    EXPECT_NEAR (level (bell, 1000.0), 6.0, 0.1);

    auto passes = flat();
    passes[0] = { 150.0f, 9.0f, 0.7071f, false, true };
    passes[2] = { 5000.0f, 9.0f, 0.7071f, false, true };
    // At the corner the magnitude of a pass filter equals its Q, and 0.7071 is about -3 dB. The
    // stored gain of 9 dB would show here if it were applied.
    EXPECT_NEAR (level (passes, 150.0), -3.0, 0.1) << "the high-pass ignores its gain";
    EXPECT_NEAR (level (passes, 5000.0), -3.0, 0.1);

    auto shelves = flat();
    shelves[0] = { 200.0f, 12.0f, 0.7071f, true, true };
    shelves[2] = { 6000.0f, -8.0f, 2.0f, true, true };
    // This holds whatever the Q: 12 dB gives 6 at the corner, and the cut of -8 dB with a Q of 2
    // gives -4.
    EXPECT_NEAR (level (shelves, 200.0), 6.0, 0.1) << "half the gain at the corner";
    EXPECT_NEAR (level (shelves, 6000.0), -4.0, 0.1);

    auto bypassed = flat();
    bypassed[1] = { 1000.0f, 18.0f, 1.0f, false, false };
    // Tests ten octave steps from 20 to 10240 Hz. The comparison is exact because a switched-off
    // band must add nothing, even with 18 dB stored.
    for (double hz = 20.0; hz <= 20000.0; hz *= 2.0)
        EXPECT_EQ (level (bypassed, hz), 0.0) << hz;

    auto loud = flat();
    loud[0] = { 100.0f, 18.0f, 0.7071f, true, true };
    loud[1] = { 100.0f, 18.0f, 0.5f, false, true };
    // Shelf and bell both boost at 30 Hz and together pass 18 dB, so the sum must be held at
    // exactly that limit.
    EXPECT_EQ (level (loud, 30.0), 18.0) << "the display's range";
}

TEST (EqResponse, StoredFrequenciesAreShownInOrderWithinTheAudibleRange)
{
    struct Case
    {
        float f1, f2, f3;
        float o1, o2, o3;
    } cases[] = {
        { 100.0f, 1000.0f, 8000.0f, 100.0f, 1000.0f, 8000.0f },
        { 5000.0f, 1000.0f, 500.0f, 1000.0f, 1000.0f, 1000.0f },
        { 10.0f, 30000.0f, 40000.0f, 20.0f, 20000.0f, 20000.0f },
        { 300.0f, 5.0f, 8000.0f, 20.0f, 20.0f, 8000.0f },
    };
    for (const auto& c : cases)
    {
        const auto bands = eqresponse::orderedBands ({ StoredBand { c.f1, 0, 1, false, true }, StoredBand { c.f2, 0, 1, false, true },
                                                       StoredBand { c.f3, 0, 1, false, true } });
        // The middle band is the pivot. Band 0 may not lie above it nor band 2 below it, so 5000,
        // 1000, 500 becomes 1000 three times. Range limits apply as well: in 300, 5, 8000 the
        // middle rises to 20 and draws band 0 down with it.
        EXPECT_EQ (bands[0].frequency, c.o1) << c.f1 << " " << c.f2 << " " << c.f3;
        EXPECT_EQ (bands[1].frequency, c.o2);
        EXPECT_EQ (bands[2].frequency, c.o3);
        EXPECT_TRUE (bands[1].shelf) << "the bell always bears gain";
        // Band 0 was stored without the shelf flag, which makes it a pass filter, so it has no
        // gain to show.
        EXPECT_FALSE (eqresponse::bearsGain (bands, 0));
    }

    const auto bands = eqresponse::orderedBands ({ StoredBand { 300.0f, 0, 1, true, true }, StoredBand { 300.0f, 0, 1, false, true },
                                                   StoredBand { 300.0f, 0, 1, false, true } });
    EXPECT_FALSE (eqresponse::limitsOf (bands, 1).open()) << "neighbours that coincide leave no span";
    // Each outer band may move between the middle band's frequency and its own end of the audible
    // range.
    EXPECT_EQ (eqresponse::limitsOf (bands, 2).lower, 300.0f);
    EXPECT_EQ (eqresponse::limitsOf (bands, 2).upper, 20000.0f);
    EXPECT_EQ (eqresponse::limitsOf (bands, 0).lower, 20.0f);
    EXPECT_EQ (eqresponse::limitsOf (bands, 0).upper, 300.0f);
}
} // namespace
} // namespace zorel
