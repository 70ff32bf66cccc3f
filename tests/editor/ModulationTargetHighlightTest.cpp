// The modulation target highlight on a small tree of its own in a real window:
// the hold timing with the clock, the held keys and the foreground injected,
// its states, which controls it leaves unmuted, the exact restore and the
// coalesced restyling.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "domain/TargetDescriptors.h"
#include "editor/ModulationTargetHighlight.h"
#include "panels/modengine/ModEnginePanel.h"
#include "processor/modulation/ModulationModelFixture.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;
// Kept as a plain int, so it can be handed to keys.set and also be combined with test::leftButton
// in a click's flags.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
const juce::Identifier& mutedProperty = zorelui::modulationDiscoveryMutedProperty;

// Scans the descriptor table from index 0 and returns the lowest index whose evolutionCapable flag
// matches. If nothing matches it returns -1, which the reach test below treats as an index that no
// source can reach.
int firstTarget (bool evolutionCapable)
{
    for (int t = 0; t < domain::kNumModulationTargets; ++t)
        if (domain::targetDescriptors[(size_t) t].evolutionCapable == evolutionCapable)
            return t;
    return -1;
}

// Both indices are looked up in the table instead of being written as numbers, so the tests follow
// the table when its entries move.
const int evoTarget = firstTarget (true);
const int plainTarget = firstTarget (false);

// Counts how often its colours change: a restyle restores and then dims it again.
class CountingLabel : public juce::Label
{
public:
    using juce::Label::Label;
    // JUCE calls this when setColour or removeColour really changes a stored colour. For one
    // restyle of a label without a colour of its own that makes two calls: the restore removes the
    // override, then the dimming sets it again.
    void colourChanged() override
    {
        ++colourChanges;
        juce::Label::colourChanged();
    }
    int colourChanges = 0;
};

// The expected dimmed colour. interpolatedWith mixes alpha along with the channels, so the
// original alpha is put back afterwards. Opaque orange (255, 165, 0) comes out at about (91, 82,
// 57).
juce::Colour dimmed (juce::Colour c)
{
    return c.interpolatedWith (juce::Colour (zorelui::discoveryMuteGrey), zorelui::discoveryMuteProportion)
        .withAlpha (c.getAlpha());
}

// A stand-in editor: a bound control with its caption, a read-out standing for a
// target, plain labels, the Mod Engine panel with a label inside, and the highlight.
class Root : public juce::Component
{
public:
    // The panel and the highlight are both built on the caller's model and selection, so host and
    // selection have to outlive this component.
    Root (test::ModelHost& host, ModulationSelection& selection)
        : engine (host.parameters, host.model, selection), highlight (host.model, selection)
    {
        setSize (400, 300);
        knob.getProperties().set (modulationTargetIndexProperty, plainTarget);
        knob.addAndMakeVisible (knobCaption);
        // The read-out carries only the discovery property, while the knob above carries only the
        // binding property, so the tree has one control of each kind.
        readout.getProperties().set (modulationDiscoveryTargetIndexProperty, evoTarget);
        // One label has an explicit colour and unsetLabel has none. The restore test needs both,
        // since putting a colour back and removing an override are different results.
        plainLabel.setColour (juce::Label::textColourId, juce::Colours::orange);
        alreadyMuted.getProperties().set (mutedProperty, true);
        engine.addAndMakeVisible (engineLabel);
        for (auto* c : std::initializer_list<juce::Component*> { &knob, &readout, &plainLabel, &unsetLabel, &alreadyMuted,
                                                                 &engine })
            addAndMakeVisible (c);
        // The knob covers the pointer position (20, 20). The clicks at (100, 100) land on neither
        // the knob nor the panel, which starts at x = 200.
        knob.setBounds (0, 0, 50, 50);
        engine.setBounds (200, 0, 200, 300);
        // Added without being made visible, so a visible highlight in a test means that it showed
        // itself.
        addChildComponent (highlight);
        highlight.setBounds (getLocalBounds());
        highlight.attachRoot (*this);
        // An explicit false differs from a missing property: after a restore the value must be
        // present and false again, not removed.
        getProperties().set (mutedProperty, false);
    }

    juce::Component knob, readout, alreadyMuted;
    juce::Label knobCaption { "caption", "Probe" };
    juce::Label plainLabel { "plain", "Plain" };
    CountingLabel unsetLabel { "unset", "Unset" };
    ModEnginePanel engine;
    juce::Label engineLabel { "engine", "Engine" };
    // Declared last, so it is destroyed first, while the controls it has restyled still exist.
    ModulationTargetHighlight highlight;
};

// Holds the injected clock, foreground and keys beside the tree. Tests set these and then call
// tickAt, so a hold of half a second takes no real time.
class TargetHighlight : public test::GuiTest
{
protected:
    // The pointer is placed after the window exists, because localPointToGlobal depends on where
    // the root sits on the desktop.
    TargetHighlight()
    {
        root = std::make_unique<Root> (host, selection);
        window = std::make_unique<test::DesktopWindow> (*root);
        pointAt ({ 20, 20 });
    }
    // The window was built on a reference to the root, so it goes first. Both go before host and
    // selection, which the root refers to.
    ~TargetHighlight() override
    {
        window.reset();
        root.reset();
    }

    void pointAt (juce::Point<int> local) { juce::Desktop::setMousePosition (root->localPointToGlobal (local)); }
    // (600, 600) lies beyond the 400 by 300 root.
    void pointOutside() { juce::Desktop::setMousePosition (root->localPointToGlobal (juce::Point<int> { 600, 600 })); }

    // One maintenance tick at `ms` on the injected clock.
    void tickAt (double ms)
    {
        // The injected clock counts in seconds while the tests think in milliseconds.
        clock.set (ms / 1000.0);
        root->highlight.detectHold (*root);
    }

    // Sets the clock back to 0, so a caller that has shown the highlight before must first release
    // the keys and tick once. A failing ASSERT here leaves only this helper; the calling test runs
    // on.
    void showByHolding()
    {
        keys.set (ctrl);
        tickAt (0.0);
        tickAt (500.0);
        ASSERT_TRUE (root->highlight.isShown());
    }

    // Passes white through the theme as a probe: any change of the colour means that the component
    // counts as muted.
    static bool mutedAt (const juce::Component& c)
    {
        return zorelui::discoveryMuted (&c, juce::Colours::white) != juce::Colours::white;
    }

    // The members from host to keys are declared before root, so they exist before the tree is
    // built and outlive it.
    test::ModelHost host;
    ModulationSelection selection;
    test::ManualClock clock { 0.0 };
    test::ForegroundOverride foreground { true };
    test::HeldModifiers keys;
    std::unique_ptr<Root> root;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (TargetHighlight, ShowsAtTheFirstTickHalfASecondIntoAHoldOverTheEditorWithASourceSelected)
{
    const struct
    {
        const char* label;
        bool inFront;
        bool sourceSelected;
        bool over;
        // Tick times in milliseconds from the key press. With 0, 495 and 528 the middle tick is 5
        // ms early, so the highlight appears at 528, the first tick at or past 500.
        std::vector<double> ticks;
        bool shown;
    } cases[] = {
        { "0 and 499 ms", true, true, true, { 0.0, 499.0 }, false },
        { "0 and 500 ms", true, true, true, { 0.0, 499.0, 500.0 }, true },
        { "the first tick after 500 ms", true, true, true, { 0.0, 495.0, 528.0 }, true },
        { "another application in front", false, true, true, { 0.0, 1000.0 }, false },
        { "no source selected", true, false, true, { 0.0, 1000.0 }, false },
        { "pointer outside, focus elsewhere", true, true, false, { 0.0, 1000.0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Ends the previous case's hold before the clock returns to 0; otherwise a highlight that
        // was shown would carry over into this case.
        keys.set (0);
        tickAt (-100.0);
        ASSERT_FALSE (root->highlight.isShown());
        foreground.set (c.inFront);
        // The explicit optional gives both branches of the conditional a common type, which a bare
        // ModulatorId and nullopt lack.
        selection.select (c.sourceSelected ? std::optional<ModulatorId> (ModulatorId::module1) : std::nullopt);
        if (c.over)
            pointAt ({ 20, 20 });
        else
            pointOutside();
        // The key goes down last, so the first tick already sees this case's foreground, selection
        // and pointer.
        keys.set (ctrl);
        for (const auto t : c.ticks)
            tickAt (t);
        EXPECT_EQ (root->highlight.isShown(), c.shown);
        EXPECT_EQ (root->highlight.isVisible(), c.shown);
        EXPECT_EQ (mutedAt (root->plainLabel), c.shown);
    }

    // Moving in after holding outside starts the half second anew.
    keys.set (0);
    tickAt (1100.0);
    foreground.set (true);
    selection.select (ModulatorId::module1);
    pointOutside();
    keys.set (ctrl);
    // 800 ms pass with the pointer outside and count for nothing. The first tick inside is at
    // 2033, so 2532 is 499 ms into the hold and 2533 is exactly 500.
    tickAt (1200.0);
    tickAt (2000.0);
    pointAt ({ 20, 20 });
    tickAt (2033.0);
    tickAt (2532.0);
    EXPECT_FALSE (root->highlight.isShown());
    tickAt (2533.0);
    EXPECT_TRUE (root->highlight.isShown());
}

TEST_F (TargetHighlight, StaysWhenThePointerLeavesEndsOnReleaseAndAClickAndStaysOffAfterACtrlClick)
{
    test::PeerMouse mouse (*root);

    showByHolding();
    // The pointer position matters for starting the highlight, not for keeping it.
    pointOutside();
    tickAt (600.0);
    EXPECT_TRUE (root->highlight.isShown()) << "leaving the editor while shown";
    keys.set (0);
    tickAt (633.0);
    EXPECT_FALSE (root->highlight.isShown()) << "Ctrl released";
    EXPECT_FALSE (root->highlight.isVisible());
    EXPECT_FALSE (mutedAt (root->plainLabel));

    // A Ctrl-click hides it and keeps it off while Ctrl stays down.
    pointAt ({ 20, 20 });
    showByHolding();
    // No tick follows before the check, so the click itself must hide the highlight. The injected
    // keys still report Ctrl as held.
    mouse.click ({ 100.0f, 100.0f }, test::leftButton | ctrl);
    EXPECT_FALSE (root->highlight.isShown());
    // Nearly two and a half seconds of ticks with Ctrl down, several times the length of a normal
    // hold.
    for (double t = 533.0; t < 3000.0; t += 33.0)
        tickAt (t);
    EXPECT_FALSE (root->highlight.isShown()) << "suppressed until the key is released";
    // The tick at 3000 has to see the key up to lift the suppression. The new hold then counts
    // from 3033 and is due at 3533.
    keys.set (0);
    tickAt (3000.0);
    keys.set (ctrl);
    tickAt (3033.0);
    tickAt (3532.0);
    EXPECT_FALSE (root->highlight.isShown());
    tickAt (3533.0);
    EXPECT_TRUE (root->highlight.isShown()) << "held again for half a second";

    // A plain click hides it too, and the release that came with it leaves it idle.
    mouse.click ({ 100.0f, 100.0f });
    EXPECT_FALSE (root->highlight.isShown());
    // After the release is seen at 3566, the tick at 3600 is only the start of a new hold, so
    // nothing may show yet.
    keys.set (0);
    tickAt (3566.0);
    keys.set (ctrl);
    tickAt (3600.0);
    EXPECT_FALSE (root->highlight.isShown());
}

// A source with evolution enabled reaches only evolution-capable targets, while the other active
// sources reach any valid target. Module2 is the evolving source here, and module5 is not added,
// so it stands for an inactive one.
TEST_F (TargetHighlight, LeavesUnmutedExactlyWhatTheSelectedSourceCanReach)
{
    domain::EvolutionConfig evolution;
    evolution.enabled = true;
    host.addModule (ModulatorId::module2, domain::ModulatorType::shape);
    host.model.setEvolutionSettings (ModulatorId::module2, evolution);

    const struct
    {
        const char* label;
        ModulatorId source;
        // An empty optional leaves the property off the knob. When both are set, targetIndex wins
        // even if it is invalid: -1 beside a valid discovery index still counts as unreachable.
        std::optional<int> targetIndex, discoveryIndex;
        bool reachable;
    } cases[] = {
        { "evolution source, plain target", ModulatorId::module2, plainTarget, std::nullopt, false },
        { "evolution source, evolving target", ModulatorId::module2, evoTarget, std::nullopt, true },
        { "plain source, plain target", ModulatorId::module1, plainTarget, std::nullopt, true },
        { "plain source, read-out only", ModulatorId::module1, std::nullopt, plainTarget, true },
        { "macro source", ModulatorId::macroX, plainTarget, std::nullopt, true },
        { "the binding's index decides", ModulatorId::module2, plainTarget, evoTarget, false },
        { "the binding's index decides, reachable", ModulatorId::module2, evoTarget, plainTarget, true },
        { "index past the last target", ModulatorId::module1, 114, std::nullopt, false },
        { "negative index", ModulatorId::module1, -1, evoTarget, false },
        { "no index", ModulatorId::module1, std::nullopt, std::nullopt, false },
        { "inactive source", ModulatorId::module5, plainTarget, std::nullopt, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& knob = root->knob;
        // The knob is shared by the cases and starts out bound by Root, so both properties are
        // cleared before this case's own are set.
        knob.getProperties().remove (modulationTargetIndexProperty);
        knob.getProperties().remove (modulationDiscoveryTargetIndexProperty);
        if (c.targetIndex)
            knob.getProperties().set (modulationTargetIndexProperty, *c.targetIndex);
        if (c.discoveryIndex)
            knob.getProperties().set (modulationDiscoveryTargetIndexProperty, *c.discoveryIndex);
        selection.select (c.source);

        showByHolding();
        EXPECT_EQ (mutedAt (knob), ! c.reachable);
        EXPECT_EQ (mutedAt (root->knobCaption), ! c.reachable);
        // A caption inside a reachable control keeps its colour; elsewhere it dims.
        const auto captionDefault = root->knobCaption.getLookAndFeel().findColour (juce::Label::textColourId);
        EXPECT_EQ (root->knobCaption.findColour (juce::Label::textColourId),
                   c.reachable ? captionDefault : dimmed (captionDefault));
        // The Mod Engine panel and what it holds always keep their colours.
        EXPECT_FALSE (mutedAt (root->engine));
        EXPECT_FALSE (mutedAt (root->engineLabel));
        // Checks for an override as well as the muted state, because a label could be restyled
        // directly without being marked.
        EXPECT_FALSE (root->engineLabel.isColourSpecified (juce::Label::textColourId));
        EXPECT_TRUE (mutedAt (root->plainLabel));
        EXPECT_TRUE (mutedAt (*root));
        // Hides the highlight before the next case changes the knob's properties, and shows that
        // the knob's mute goes with it.
        keys.set (0);
        tickAt (1000.0);
        EXPECT_FALSE (mutedAt (knob));
    }
}

TEST_F (TargetHighlight, RestoresExactlyWhatItChanged)
{
    auto doomed = std::make_unique<juce::Label> ("doomed", "Doomed");
    root->addAndMakeVisible (*doomed);
    selection.select (ModulatorId::module1);

    showByHolding();
    EXPECT_EQ (root->plainLabel.findColour (juce::Label::textColourId), dimmed (juce::Colours::orange));
    // Works the mix out from literal numbers, independently of dimmed() and the theme constants.
    // The tolerance of 2 absorbs rounding.
    EXPECT_LE (test::channelDistance (root->plainLabel.findColour (juce::Label::textColourId),
                                      juce::Colour::fromFloatRGBA (0.14f * 1.0f + 0.86f * 0x40 / 255.0f,
                                                                   0.14f * 0xa5 / 255.0f + 0.86f * 0x45 / 255.0f,
                                                                   0.86f * 0x42 / 255.0f, 1.0f)),
               2)
        << "86 % of the way from orange to 0xff404542";
    EXPECT_TRUE (root->unsetLabel.isColourSpecified (juce::Label::textColourId));
    EXPECT_TRUE ((bool) root->getProperties()[mutedProperty]);
    // In a muted tree the reachable knob is marked with an explicit false, a property it did not
    // have before and must lose again.
    EXPECT_FALSE ((bool) root->knob.getProperties()[mutedProperty]);
    // A component deleted while shown is skipped on restore.
    doomed.reset();

    keys.set (0);
    tickAt (600.0);
    EXPECT_EQ (root->plainLabel.findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_TRUE (root->plainLabel.isColourSpecified (juce::Label::textColourId));
    EXPECT_FALSE (root->unsetLabel.isColourSpecified (juce::Label::textColourId)) << "an unset colour stays unset";
    EXPECT_FALSE (root->knobCaption.isColourSpecified (juce::Label::textColourId));
    EXPECT_FALSE ((bool) root->getProperties()[mutedProperty]) << "the editor's own false comes back";
    EXPECT_TRUE (root->getProperties().contains (mutedProperty));
    EXPECT_TRUE ((bool) root->alreadyMuted.getProperties()[mutedProperty]) << "a previous value comes back";
    EXPECT_FALSE (root->knob.getProperties().contains (mutedProperty)) << "an added property goes again";
    EXPECT_FALSE (root->engine.getProperties().contains (mutedProperty));
}

TEST_F (TargetHighlight, ABurstOfChangesWhileShownIsRestyledOnceAndNothingIsRestyledWhileHidden)
{
    auto& hub = host.probe;
    auto& counted = root->unsetLabel;
    selection.select (ModulatorId::module1);

    // Hidden: changes restyle nothing.
    host.model.add (test::assignment (ModulatorId::module1, plainTarget));
    hub.tick();
    pump (50);
    EXPECT_EQ (counted.colourChanges, 0);

    showByHolding();
    // Showing the highlight has already dimmed the label, so the count starts afresh for the
    // burst.
    counted.colourChanges = 0;
    // A new assignment, a change of the selected source, and an overlay added to the editor.
    host.model.add (test::assignment (ModulatorId::module1, evoTarget));
    host.model.setSourceName (ModulatorId::module1, "Wander");
    juce::Label overlay ("overlay", "Overlay");
    root->addAndMakeVisible (overlay);
    hub.tick();
    // The fixed wait gives a surplus second restyle time to arrive, so the exact count below would
    // catch it. pumpUntil only covers a slow message loop.
    pump (100);
    ASSERT_TRUE (pumpUntil ([&] { return counted.colourChanges >= 2; }));
    EXPECT_EQ (counted.colourChanges, 2) << "one restore and one restyle";
    EXPECT_TRUE (overlay.isColourSpecified (juce::Label::textColourId)) << "the restyle saw the overlay";

    // Another selection is restyled from scratch as well, once.
    counted.colourChanges = 0;
    host.addModule (ModulatorId::module2, domain::ModulatorType::random);
    hub.tick();
    pump (50);
    // Adding a module while shown may cause a restyle of its own, so the count is cleared again
    // and only the new selection is measured.
    counted.colourChanges = 0;
    selection.select (ModulatorId::module2);
    pump (100);
    ASSERT_TRUE (pumpUntil ([&] { return counted.colourChanges >= 2; }));
    EXPECT_EQ (counted.colourChanges, 2);

    keys.set (0);
    tickAt (1000.0);
    // The overlay joined after the highlight was shown, yet hiding must remove its dimmed colour
    // too. It is a local of this test, so it is detached from the root here.
    root->removeChildComponent (&overlay);
    EXPECT_FALSE (overlay.isColourSpecified (juce::Label::textColourId));
}
} // namespace
} // namespace zorel
