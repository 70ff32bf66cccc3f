#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "ui/EmbeddedArt.h"

namespace zorel
{
namespace
{
TEST (EmbeddedArt, IsDecodedOnceWhileHeldAndFreedWithTheLastHolder)
{
    auto first = EmbeddedArt::acquire();
    auto second = EmbeddedArt::acquire();
    EXPECT_EQ (first, second);
    const auto plate = first->frontPlate();
    EXPECT_EQ (plate.getWidth(), 1828);
    EXPECT_EQ (plate.getHeight(), 1370);
    EXPECT_EQ (second->frontPlate(), plate) << "the same pixels, not a second decoding";
    EXPECT_EQ (first->reticle().getWidth(), 1891);

    first.reset();
    EXPECT_EQ (second->frontPlate(), plate) << "one holder keeps it";
    const std::weak_ptr<EmbeddedArt> gone = second;
    second.reset();
    EXPECT_TRUE (gone.expired());
    EXPECT_NE (EmbeddedArt::acquire()->frontPlate(), plate) << "a new record decodes again";
}

// Between two editors of an instance nothing holds the images but the
// processor, which knows them only as something to keep.
TEST (EmbeddedArt, IsKeptWhileAProcessorLivesAndGoesWithTheLast)
{
    std::weak_ptr<EmbeddedArt> kept;
    juce::Image plate;
    {
        ZorelAudioProcessor first;
        auto second = std::make_unique<ZorelAudioProcessor>();
        plate = EmbeddedArt::acquire()->frontPlate();
        kept = EmbeddedArt::acquire();
        EXPECT_FALSE (kept.expired()) << "no editor holds it; the processors do";
        EXPECT_EQ (EmbeddedArt::acquire()->frontPlate(), plate) << "decoded once";
        second.reset();
        EXPECT_FALSE (kept.expired()) << "one processor keeps it";
    }
    EXPECT_TRUE (kept.expired()) << "the last processor frees it";
    EXPECT_NE (EmbeddedArt::acquire()->frontPlate(), plate) << "a new record decodes again";
}

// The shipped overlays are fully transparent: they are found so and never drawn.
TEST (EmbeddedArt, FindsOverlaysWithoutAVisiblePixel)
{
    auto art = EmbeddedArt::acquire();
    EXPECT_TRUE (art->underlay().isValid());
    EXPECT_FALSE (art->underlayShows());
    EXPECT_FALSE (art->overlayShows());
}
} // namespace
} // namespace zorel
