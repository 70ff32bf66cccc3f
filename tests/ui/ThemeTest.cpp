/*
 * Checks how an accent colour is worked out for a component: an instance index turns its hue, a
 * muted flag mixes it toward grey, and the nearest component holding each property decides. The
 * tests build small component trees, set the properties and compare instanceAccent and
 * discoveryMuted with values worked out separately, and finally with painted pixels. The palette
 * colours are shared variables that applyTheme rewrites in place, so a test has to apply a theme
 * before it reads the colours it expects from it.
 */
#include <cmath>
#include <optional>

#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::zorelui
{
namespace
{
using test::channelDistance;

// Brings any hue into 0 up to 1: 1.2 becomes 0.2, and -0.1 becomes 0.9 because floor rounds down
// to -1.
float wrapHue (float h) { return h - std::floor (h); }

// Hue is a circle, so the shorter way round counts: 0.98 and 0.02 differ by 0.96 directly but by
// 0.04 across the wrap. The result is never above 0.5.
float hueDistance (float a, float b)
{
    const float d = std::abs (wrapHue (a) - wrapHue (b));
    return std::min (d, 1.0f - d);
}

// The framework's premultiplied mix toward the mute grey, worked out by hand,
// with the colour's own alpha put back.
juce::Colour referenceMute (juce::Colour c)
{
    const juce::Colour grey (0xff404542);
    // For an opaque colour mixedAlpha is 1 and a channel of 226 against 64 gives 226 - 162 * 0.86
    // = 86.68, so 87. At alpha 0x80 mixedAlpha is about 0.93 and the same channel comes out as 76.
    // Even at alpha 0 the divisor is 0.86, never zero.
    const double t = 0.86, a = c.getAlpha() / 255.0;
    const double mixedAlpha = a + (1.0 - a) * t;
    // Only the own channel is multiplied by alpha, as the grey is opaque; the division afterwards
    // undoes the premultiplication.
    auto channel = [&] (double own, double target) {
        const double premultiplied = own * a + (target - own * a) * t;
        return (juce::uint8) juce::jlimit (0.0, 255.0, std::round (premultiplied / mixedAlpha));
    };
    return juce::Colour (channel (c.getRed(), grey.getRed()), channel (c.getGreen(), grey.getGreen()),
                         channel (c.getBlue(), grey.getBlue()), c.getAlpha());
}

// root (instance index) > middle (muted flag) > leaf (explicit false mute)
struct Tree
{
    juce::Component root, middle, leaf;

    // A property is set only when the case asks for it. Absent and false are different: an absent
    // flag leaves the decision to the parent, while an explicit false on the leaf overrides a
    // muted middle.
    Tree (std::optional<int> index, bool mutedMiddle, bool leafUnmutes)
    {
        root.addAndMakeVisible (middle);
        middle.addAndMakeVisible (leaf);
        if (index)
            root.getProperties().set (instanceColourProperty, *index);
        if (mutedMiddle)
            middle.getProperties().set (modulationDiscoveryMutedProperty, true);
        if (leafUnmutes)
            leaf.getProperties().set (modulationDiscoveryMutedProperty, false);
    }
};

struct AccentCase
{
    const char* name;
    ThemeId theme;
    // An empty index leaves the property unset, while -1 or 8 sets one that is out of range; both
    // must give no rotation.
    std::optional<int> index;
    bool mutedMiddle, leafUnmutes;
    juce::uint8 alpha;
};

class InstanceAccentTest : public test::GuiTest
{
};

TEST_F (InstanceAccentTest, RotatesToTheInstanceHueAndMutesByTheNearestProperties)
{
    const AccentCase cases[] = {
        { "no index, amber", ThemeId::amber, -1, false, false, 0xff },
        { "index 8 counts as none", ThemeId::emerald, 8, false, false, 0xff },
        { "index 0 in emerald is amber-hued", ThemeId::emerald, 0, false, false, 0xff },
        { "index 1 in amber", ThemeId::amber, 1, false, false, 0xff },
        { "half transparent keeps its alpha", ThemeId::amber, 0, false, false, 0x80 },
        { "muted without an index", ThemeId::amber, std::nullopt, true, false, 0xff },
        { "explicit false child is unmuted", ThemeId::emerald, 1, true, true, 0xff },
        { "muted, rotated, half transparent", ThemeId::emerald, 0, true, false, 0x80 },
        { "muted with an invalid index", ThemeId::emerald, -1, true, false, 0x40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Has to come before accentPrimary is read below, or the case would start from the
        // previous theme's colour.
        applyTheme (c.theme);
        Tree tree (c.index, c.mutedMiddle, c.leafUnmutes);
        const auto primary = color::accentPrimary.withAlpha (c.alpha);
        // Only 0 to 7 have an entry in instanceColourHues, so this also guards the array access
        // below.
        const bool hued = c.index && *c.index >= 0 && *c.index < 8;
        const bool muted = c.mutedMiddle && ! c.leafUnmutes;

        const auto result = instanceAccent (&tree.leaf, primary);
        EXPECT_EQ (result.getAlpha(), c.alpha);

        // The expected colour is built in the order rotate, then mute. For a case with a valid
        // index, the rotated colour is first checked on its own and then serves as input to the
        // reference mute.
        auto unmuted = primary;
        if (hued)
        {
            // The unmuted twin: the same tree without the mute.
            Tree plain (c.index, false, false);
            unmuted = instanceAccent (&plain.leaf, primary);
            // The turned colour is stored in 8-bit channels, so its hue cannot be read back
            // exactly; 0.004 of a turn is about 1.4 degrees.
            EXPECT_LT (hueDistance (unmuted.getHue(), instanceColourHues[(size_t) *c.index]), 0.004f);
            EXPECT_NEAR (unmuted.getSaturation(), primary.getSaturation(), 0.01f);
            EXPECT_NEAR (unmuted.getBrightness(), primary.getBrightness(), 0.01f);
        }

        if (muted)
        {
            EXPECT_LE (channelDistance (result, referenceMute (unmuted)), 2) << result.toString();
        }
        else
        {
            // Exact on purpose: without a valid index the colour must come back untouched, and an
            // explicit false must give the same as no flag at all.
            EXPECT_EQ (result, hued ? unmuted : primary);
        }
    }
}

TEST_F (InstanceAccentTest, TheNearestIndexDecidesEvenWhenInvalid)
{
    juce::Component grandparent, parent, child;
    grandparent.addAndMakeVisible (parent);
    parent.addAndMakeVisible (child);
    grandparent.getProperties().set (instanceColourProperty, 1);
    // 9 is out of range but still ends the search, so the valid 1 on the grandparent is not used.
    parent.getProperties().set (instanceColourProperty, 9);

    EXPECT_EQ (instanceAccent (&child, color::accentPrimary), color::accentPrimary);
    EXPECT_EQ (instanceAccent (nullptr, color::accentPrimary), color::accentPrimary);

    // With the invalid index gone the search reaches the grandparent, whose index 1 stands for a
    // hue of 0.38.
    parent.getProperties().remove (instanceColourProperty);
    EXPECT_LT (hueDistance (instanceAccent (&child, color::accentPrimary).getHue(), 0.38f), 0.004f);
}

TEST_F (InstanceAccentTest, OtherAccentsKeepTheirHueDistanceAndGreysStayGrey)
{
    juce::Component c;
    c.getProperties().set (instanceColourProperty, 3);
    for (auto theme : { ThemeId::amber, ThemeId::emerald })
    {
        applyTheme (theme);
        for (auto accent : { color::accentSecondary, color::accentTertiary, color::accentHighlight })
        {
            // The turn that takes the primary accent to the instance hue applies to the other
            // accents too. For example, with a primary at 0.10, an instance hue of 0.60 and an
            // accent at 0.95, the sum is 1.45 and wraps to 0.45.
            const float expected = wrapHue (instanceColourHues[3] + accent.getHue() - color::accentPrimary.getHue());
            EXPECT_LT (hueDistance (instanceAccent (&c, accent).getHue(), expected), 0.006f) << accent.toString();
        }
        // A colour without saturation has no hue to turn, so these must come back bit for bit,
        // including the half transparent one.
        for (auto grey : { color::black, color::white, color::border.withSaturation (0.0f), juce::Colour (0x80808080) })
            EXPECT_EQ (instanceAccent (&c, grey), grey);
    }
}

TEST_F (InstanceAccentTest, DiscoveryMutingAloneTakesNoHue)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    // The parent's index would turn the hue in instanceAccent; here it must have no effect,
    // whether the child is muted or not.
    parent.getProperties().set (instanceColourProperty, 4);
    EXPECT_EQ (discoveryMuted (&child, color::textPrimary), color::textPrimary);

    child.getProperties().set (modulationDiscoveryMutedProperty, true);
    EXPECT_LE (channelDistance (discoveryMuted (&child, color::accentPrimary), referenceMute (color::accentPrimary)), 2);
}

TEST_F (InstanceAccentTest, SwitchingThemesChangesOnlyTheAccentsAndComesBackExactly)
{
    // These are copies, taken before the first switch, so later rewrites of the palette cannot
    // change what is compared at the end.
    const auto before = std::array { color::accentPrimary, color::accentMuted, color::accentSecondary,
                                     color::accentTertiary, color::accentHighlight, color::accentTertiaryMuted };
    EXPECT_EQ (color::accentTertiaryMuted, juce::Colour (0xff7e521c));

    applyTheme (ThemeId::emerald);
    EXPECT_EQ (currentTheme, ThemeId::emerald);
    EXPECT_EQ (color::accentPrimary, juce::Colour (0xff5dcc95));
    EXPECT_EQ (color::accentHighlight, juce::Colour (0xffb2efc9));
    EXPECT_EQ (color::accentTertiaryMuted, juce::Colour (0xff8b648b));
    EXPECT_EQ (color::textPrimary, juce::Colour (0xffbebcb3));
    EXPECT_EQ (color::panelBottom, juce::Colour (0xff0a0b0b));

    applyTheme (ThemeId::amber);
    const auto after = std::array { color::accentPrimary, color::accentMuted, color::accentSecondary,
                                    color::accentTertiary, color::accentHighlight, color::accentTertiaryMuted };
    EXPECT_EQ (after, before);

    // Any other value takes the Amber accents and is recorded as given.
    applyTheme (ThemeId::emerald);
    // Starting from Emerald shows that the value 7 really rewrites the accents; starting from
    // Amber, a call that did nothing would pass as well.
    applyTheme (static_cast<ThemeId> (7));
    EXPECT_EQ (color::accentPrimary, juce::Colour (0xffe2ae5a));
    EXPECT_EQ ((int) currentTheme, 7);
}

// Every accent of the palette under every instance hue, plain and muted: one
// column component per (hue, muted), one cell per accent.
class SwatchStrip : public juce::Component
{
public:
    static constexpr int cell = 12;
    // Pointers rather than copies, so that paint reads the colours of whichever theme is applied
    // at that moment.
    static inline const std::array<juce::Colour*, 6> accents { &color::accentPrimary, &color::accentMuted,
                                                               &color::accentSecondary, &color::accentTertiary,
                                                               &color::accentHighlight, &color::accentTertiaryMuted };

    struct Column : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            for (size_t i = 0; i < accents.size(); ++i)
            {
                // The column itself is passed as the component, so its own two properties decide
                // the colour of all its cells.
                g.setColour (instanceAccent (this, *accents[i]));
                g.fillRect (0, (int) i * cell, cell, cell);
            }
        }
    };

    SwatchStrip()
    {
        for (int muted = 0; muted < 2; ++muted)
            for (int hue = 0; hue < 8; ++hue)
            {
                // The eight plain columns come first and the eight muted ones after them: muted
                // hue 3 is column 11, which starts at x = 132.
                auto& column = columns[(size_t) (muted * 8 + hue)];
                column.getProperties().set (instanceColourProperty, hue);
                column.getProperties().set (modulationDiscoveryMutedProperty, muted == 1);
                column.setBounds ((muted * 8 + hue) * cell, 0, cell, cell * (int) accents.size());
                addAndMakeVisible (column);
            }
        // Sixteen columns by six accents at 12 pixels each, so 192 by 72.
        setSize (16 * cell, cell * (int) accents.size());
    }

    std::array<Column, 16> columns;
};

TEST_F (InstanceAccentTest, SwatchStripShowsEachCellInItsAccent)
{
    for (auto theme : { ThemeId::amber, ThemeId::emerald })
    {
        applyTheme (theme);
        SwatchStrip strip;
        const auto shots = test::snapshotAtScales (strip, theme == ThemeId::amber ? "swatches-amber" : "swatches-emerald");
        ASSERT_TRUE (shots.file1.existsAsFile());
        ASSERT_TRUE (shots.file2.existsAsFile());

        for (const auto& [image, scale] : { std::pair { shots.x1, 1.0f }, std::pair { shots.x2, 2.0f } })
        {
            test::PixelProbe probe (image, scale);
            for (int muted = 0; muted < 2; ++muted)
                for (int hue = 0; hue < 8; ++hue)
                    for (size_t row = 0; row < SwatchStrip::accents.size(); ++row)
                    {
                        SCOPED_TRACE (juce::String::formatted ("muted %d hue %d row %d scale %g", muted, hue, (int) row, scale));
                        // Samples the middle of a cell, away from the edges to its neighbours:
                        // plain hue 3 in row 1 is read at (42, 18). The position is unscaled for
                        // both images, as the probe was given the scale.
                        const float x = ((float) (muted * 8 + hue) + 0.5f) * SwatchStrip::cell;
                        const float y = ((float) row + 0.5f) * SwatchStrip::cell;
                        const auto pixel = probe.at (x, y);
                        if (muted == 1)
                        {
                            // A loose bound that only shows the mute took effect. The mix leaves
                            // 0.14 of a channel's distance to the grey, so 255 against 64 ends
                            // about 27 away.
                            EXPECT_LE (channelDistance (pixel, juce::Colour (0xff404542)), 37);
                        }
                        else if (row == 0)
                        {
                            EXPECT_LT (hueDistance (pixel.getHue(), instanceColourHues[(size_t) hue]), 0.006f);
                        }
                        // Holds for every cell, muted or not: what was painted is exactly what the
                        // function returns for that column.
                        EXPECT_EQ (pixel, instanceAccent (&strip.columns[(size_t) (muted * 8 + hue)], *SwatchStrip::accents[row]));
                    }
        }
    }
}
} // namespace
} // namespace zorel::zorelui
