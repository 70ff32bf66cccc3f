/*
 * Checks that resolving parameters by identifier fills a cache of pointers, and that an identifier
 * the tree lacks is logged, left null and read as a fallback value. One test takes the cache of a
 * complete processor, the other resolves a fresh cache against a tree with a single parameter.
 * Both start capturing the log before the lookup they check, since its log lines are part of the
 * result.
 */
#include <gtest/gtest.h>

#include "params/ParameterCatalog.h"
#include "processor/ParameterPointerCache.h"
#include "processor/PluginProcessor.h"
#include "support/BareProcessor.h"
#include "support/TestSupport.h"

namespace
{
using namespace zorel::test;
using zorel::ParameterPointerCache;

// A processor whose parameters are only "zoruvezi_width": every other identifier
// the audio path reads is missing, as in a broken build.
struct WidthOnlyProcessor : BareProcessor
{
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "zoruvezi_width", 0 }, "Width",
                                                            juce::NormalisableRange<float> (0.0f, 2.0f), 1.5f));
        return l;
    }


    juce::AudioProcessorValueTreeState tree { *this, nullptr, "PARAMETERS", layout() };
};

TEST (ParameterPointerCache, TheRealCatalogResolvesEveryEntry)
{
    // The logger has to exist before the processor, or lines written during construction would be
    // missed.
    CapturingLogger log;
    zorel::ZorelAudioProcessor processor;
    EXPECT_FALSE (log.containsStartingWith ("Missing parameter id during cache: "));

    const auto& cache = processor.getParameterPointers();
    EXPECT_NE (cache.zoruveziDrift, nullptr);
    EXPECT_NE (cache.fxChainOrder, nullptr);
    EXPECT_EQ (cache.eqShelf[1], nullptr); // the middle band has no shelf
    EXPECT_NE (cache.eqShelf[0], nullptr);
    EXPECT_NE (cache.eqShelf[2], nullptr);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NE (cache.direction[i], nullptr);
}

TEST (ParameterPointerCache, AMissingIdentifierIsLoggedOnceAndReadsAsTheDefault)
{
    WidthOnlyProcessor processor;
    CapturingLogger log;
    ParameterPointerCache cache;
    cache.resolve (processor.tree);

    EXPECT_EQ (log.count ("Missing parameter id during cache: zoruvezi_drift"), 1);
    EXPECT_EQ (log.count ("Missing parameter id during cache: zoruvezi_width"), 0);
    EXPECT_EQ (log.count ("Missing parameter id during cache: fx_eq_2_shelf"), 0); // never looked up
    EXPECT_EQ (cache.zoruveziDrift, nullptr);
    EXPECT_EQ (ParameterPointerCache::read (cache.zoruveziDrift, zorel::params::defaults::zoruveziDrift), 0.0f);
    // The fallback passed here is 0.0 while the layout's default is 1.5, so 1.5 can only have come
    // through the resolved pointer.
    EXPECT_FLOAT_EQ (ParameterPointerCache::read (cache.zoruveziWidth, 0.0f), 1.5f);
}
} // namespace
