// The scheduler block in the running editor: its two switches against the four
// parameters they stand for, in both directions and without re-entry; the
// read-out texts of every mode; the Density gesture and the quantize menu.

#include "panels/performance/ZoruveziEditorRig.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"

namespace zorel::test
{
namespace
{
// Values of scheduler_mode. The mode switch uses the same numbers for its first four items; item 4
// is SINGLE, which lives in a parameter of its own and has no mode number.
constexpr int clock = 0, cloud = 1, chain = 2, weave = 3;
// Values of scheduler_quantize. No fixed offset turns them into timing items: dotted is 1 here but
// item 3 on the switch, while triplet is 2 in both.
constexpr int normal = 0, dotted = 1, triplet = 2;
// Items of the timing switch. hz means sync off; the other three mean sync on with a quantize
// value, so one item stands for two parameters.
constexpr int hz = 0, note = 1, trip = 2, dot = 3;

class SchedulerControlsTest : public ZoruveziEditorTest
{
protected:
    // Chooses an item the way a player does: the switch's right-click menu.
    void choose (ZorelModeSwitch& sw, int item)
    {
        HeadlessMouse mouse (sw);
        mouse.click ({ 30.0f, 6.0f }, rightButton);
        ASSERT_GT (menus.count(), 0);
        // Popup menu ids start at 1 because 0 is the result of a dismissed menu; switch item 4 is
        // therefore answered with 5.
        menus.answer (item + 1);
    }

    // Writes the parameters one after another as host automation. The editor passes through mixed
    // states on the way, such as a new mode with the old sync, so it is to be checked after the
    // last write.
    void setScheduler (int mode, bool single, bool sync, int quantize)
    {
        automate ("scheduler_mode", (float) mode);
        automate ("scheduler_single", single ? 1.0f : 0.0f);
        automate ("spawn_sync_mode", sync ? 1.0f : 0.0f);
        automate ("scheduler_quantize", (float) quantize);
    }

    MenuRecorder menus;
};

TEST_F (SchedulerControlsTest, SwitchItemsWriteTheFourParametersAndParametersShowTheItems)
{
    // A row names the item picked on one switch and what all four parameters must hold afterwards,
    // so a write to the wrong one shows as well as a missing one. HZ after DOT, for instance, has
    // to clear sync and put quantize back from dotted to normal.
    struct Choice
    {
        const char* what;
        bool timing;
        int item;
        int mode;
        bool single, sync;
        int quantize;
    };
    // Each row starts where the row before it ended.
    const Choice choices[] = {
        { "CLOUD", false, 1, cloud, false, false, normal },
        { "SINGLE keeps the mode", false, 4, cloud, true, false, normal },
        { "CHAIN leaves SINGLE", false, 2, chain, false, false, normal },
        { "WEAVE", false, 3, weave, false, false, normal },
        { "CLOCK", false, 0, clock, false, false, normal },
        { "NOTE", true, 1, clock, false, true, normal },
        { "TRIP", true, 2, clock, false, true, triplet },
        { "DOT", true, 3, clock, false, true, dotted },
        { "HZ", true, 0, clock, false, false, normal },
    };
    for (const auto& c : choices)
    {
        choose (c.timing ? scheduler.timingSwitch : scheduler.modeSwitch, c.item);
        EXPECT_EQ (choice ("scheduler_mode"), c.mode) << c.what;
        EXPECT_EQ (on ("scheduler_single"), c.single) << c.what;
        EXPECT_EQ (on ("spawn_sync_mode"), c.sync) << c.what;
        EXPECT_EQ (choice ("scheduler_quantize"), c.quantize) << c.what;
        EXPECT_EQ ((c.timing ? scheduler.timingSwitch : scheduler.modeSwitch).choices.getSelectedItemIndex(), c.item)
            << c.what;
    }

    // The opposite direction: values set by the host decide the items. SINGLE hides the mode, so
    // weave with single shows item 4, and quantize counts only with sync on, so triplet without
    // sync still shows HZ. The timing switch is lit in clock mode without SINGLE; SINGLE alone
    // disables it.
    struct Shown
    {
        int mode;
        bool single, sync;
        int quantize;
        int modeItem, timingItem;
        bool lit, enabled;
    };
    const Shown shown[] = {
        { clock, false, false, normal, 0, hz, true, true },
        { clock, false, true, normal, 0, note, true, true },
        { clock, false, true, dotted, 0, dot, true, true },
        { clock, false, true, triplet, 0, trip, true, true },
        { clock, false, false, triplet, 0, hz, true, true },
        { cloud, false, true, normal, 1, note, false, true },
        { chain, false, true, triplet, 2, trip, false, true },
        { weave, true, false, normal, 4, hz, false, false },
        { clock, true, true, dotted, 4, dot, false, false },
    };
    for (const auto& s : shown)
    {
        setScheduler (s.mode, s.single, s.sync, s.quantize);
        const auto row = juce::String (s.mode) + (s.single ? " single" : "") + (s.sync ? " sync " : " ")
                         + juce::String (s.quantize);
        EXPECT_EQ (scheduler.modeSwitch.choices.getSelectedItemIndex(), s.modeItem) << row;
        EXPECT_EQ (scheduler.timingSwitch.choices.getSelectedItemIndex(), s.timingItem) << row;
        EXPECT_EQ (scheduler.timingSwitch.isLit(), s.lit) << row;
        for (auto* c : std::initializer_list<juce::Component*> { &scheduler.timingSwitch, &scheduler.densityKnob,
                                                                 &scheduler.characterKnob })
            EXPECT_EQ (c->isEnabled(), s.enabled) << row << " " << c->getName();
        // JUCE keeps a component's alpha in eight bits, so 0.34 comes back as 87 / 255 = 0.3412;
        // the tolerance of 0.002 covers that step.
        const float alpha = s.single ? 0.34f : 1.0f;
        for (auto* c : std::initializer_list<juce::Component*> { &scheduler.densityKnob, &scheduler.characterKnob,
                                                                 &scheduler.densityValue, &scheduler.characterValue })
            EXPECT_NEAR (c->getAlpha(), alpha, 0.002f) << row << " " << c->getName();
        // The read-outs keep their values in SINGLE.
        EXPECT_FALSE (scheduler.densityValue.getValueText().isEmpty()) << row;
    }
}

// A host that answers one parameter change by writing another, synchronously,
// while the handler still holds its guard.
class ChainedWrite final : private juce::AudioProcessorParameter::Listener
{
public:
    // Both parameters must outlive this object, which keeps references and unregisters from the
    // source at its end. The target is not listened to, so writing it does not call back here as
    // long as the two differ.
    ChainedWrite (juce::RangedAudioParameter& from, juce::RangedAudioParameter& to) : source (from), target (to)
    {
        source.addListener (this);
    }
    ~ChainedWrite() override { source.removeListener (this); }

    int calls = 0;

private:
    void parameterValueChanged (int, float) override
    {
        ++calls;
        // Runs inside the source's own notification, before the handler that wrote the source has
        // returned. For the on/off parameter passed in below, 1 means on.
        target.setValueNotifyingHost (1.0f);
    }
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& source;
    juce::RangedAudioParameter& target;
};

TEST_F (SchedulerControlsTest, ChangesArrivingDuringAHandlerDoNotReenterAndTheEndStateIsConsistent)
{
    GestureProbe gestures (processor);
    {
        // SINGLE writes scheduler_single; the host turns sync on in the same breath.
        const ChainedWrite chained (parameter ("scheduler_single"), parameter ("spawn_sync_mode"));
        choose (scheduler.modeSwitch, 4);
        // One call means SINGLE was written once; a handler entered again through the sync change
        // could have written it a second time.
        EXPECT_EQ (chained.calls, 1);
    }
    EXPECT_TRUE (on ("scheduler_single"));
    EXPECT_TRUE (on ("spawn_sync_mode"));
    EXPECT_EQ (scheduler.modeSwitch.choices.getSelectedItemIndex(), 4);
    EXPECT_EQ (scheduler.timingSwitch.choices.getSelectedItemIndex(), note) << "the final refresh shows both changes";
    EXPECT_FALSE (scheduler.densityKnob.isEnabled());
    EXPECT_EQ (gestures.counts ("scheduler_single").changes, 1);
    EXPECT_EQ (gestures.counts ("scheduler_mode").changes, 0) << "SINGLE leaves the mode alone";

    // The timing handler writes two parameters; each reaches the host once.
    choose (scheduler.modeSwitch, 0);
    const auto quantizeBefore = gestures.counts ("scheduler_quantize").changes;
    const auto syncBefore = gestures.counts ("spawn_sync_mode").changes;
    // With sync off first, TRIP has to change both parameters: sync from off to on, and quantize
    // from normal to triplet. Since the baselines were taken, that makes two changes of sync and
    // one of quantize.
    automate ("spawn_sync_mode", 0.0f);
    choose (scheduler.timingSwitch, trip);
    EXPECT_EQ (gestures.counts ("scheduler_quantize").changes - quantizeBefore, 1);
    EXPECT_EQ (gestures.counts ("spawn_sync_mode").changes - syncBefore, 2) << "the automation, then the switch";
    EXPECT_EQ (choice ("scheduler_quantize"), triplet);
    EXPECT_TRUE (on ("spawn_sync_mode"));
    EXPECT_EQ (scheduler.timingSwitch.choices.getSelectedItemIndex(), trip);
    EXPECT_TRUE (scheduler.timingSwitch.isLit());
}

TEST_F (SchedulerControlsTest, ReadOutsFollowModeSyncQuantizeAndValue)
{
    struct Row
    {
        int mode;
        bool sync;
        int quantize;
        float v;
        const char* text;
    };
    // Chain mode rounds its percentage, 99.9 to 100% and 12.5 to 12%. Sync and quantize matter in
    // clock mode alone: cloud with sync and triplet at 0.5 still reads 1.0x, while synced clock
    // appends T or D to the note value, even to 2 BARS.
    const Row rows[] = {
        { clock, false, normal, 0.0f, "0.5 Hz" },    { clock, false, normal, 0.125f, "0.8 Hz" },
        { clock, false, normal, 0.5f, "8.0 Hz" },    { clock, false, normal, 0.999f, "49.7 Hz" },
        { clock, false, normal, 1.0f, "50.0 Hz" },   { cloud, false, normal, 0.0f, "0.25x" },
        { cloud, false, normal, 0.125f, "0.38x" },   { cloud, false, normal, 0.5f, "1.0x" },
        { cloud, false, normal, 0.999f, "63.8x" },   { weave, false, normal, 1.0f, "64.0x" },
        { weave, false, normal, 0.125f, "0.38x" },   { chain, false, normal, 0.0f, "0%" },
        { chain, false, normal, 0.125f, "12%" },     { chain, false, normal, 0.5f, "50%" },
        { chain, false, normal, 0.999f, "100%" },    { chain, false, normal, 1.0f, "100%" },
        { clock, true, normal, 0.0f, "2 BARS" },     { clock, true, normal, 0.125f, "1/1" },
        { clock, true, normal, 0.5f, "1/4" },        { clock, true, normal, 0.999f, "1/32" },
        { clock, true, normal, 1.0f, "1/32" },       { clock, true, triplet, 0.0f, "2 BARST" },
        { clock, true, dotted, 0.5f, "1/4D" },       { clock, true, triplet, 0.75f, "1/16T" },
        { clock, true, dotted, 1.0f, "1/32D" },      { cloud, true, triplet, 0.5f, "1.0x" },
        { weave, true, normal, 0.0f, "0.25x" },
    };
    for (const auto& r : rows)
    {
        setScheduler (r.mode, false, r.sync, r.quantize);
        automate ("zoruvezi_density", r.v);
        EXPECT_EQ (scheduler.densityValue.getValueText(), juce::String (r.text))
            << "mode " << r.mode << (r.sync ? " sync" : "") << " q " << r.quantize << " v " << r.v;
        // The same text straight from the static function, which is given sync already masked by
        // the mode. The check above covers that masking in the running editor.
        EXPECT_EQ (SchedulerControls::densityText (r.mode, r.mode == clock && r.sync, r.quantize, r.v),
                   juce::String (r.text));
    }
    EXPECT_EQ (SchedulerControls::densityText (-1, false, 0, 0.42), "42%") << "no mode reads as a percentage";

    // One parameter carries two ranges of 0 to 100%. Up to and including 0.5 it is Chance at twice
    // the value, 0.25 giving 50%; above that it is Scatter, where 0.75 gives (0.75 - 0.5) * 2 =
    // 50% with an S in front. The last row comes back from Scatter to see the label return.
    struct Character
    {
        float c;
        const char* text;
        const char* label;
    };
    for (const auto& r : { Character { 0.0f, "0%", "Chance" }, Character { 0.5f, "100%", "Chance" },
                           Character { 0.75f, "S 50%", "Scatter" }, Character { 1.0f, "S 100%", "Scatter" },
                           Character { 0.25f, "50%", "Chance" } })
    {
        automate ("scheduler_character", r.c);
        EXPECT_EQ (scheduler.characterValue.getValueText(), juce::String (r.text)) << r.c;
        EXPECT_EQ (scheduler.characterKnob.getLabelText(), juce::String (r.label)) << r.c;
        EXPECT_EQ (scheduler.characterKnob.primarySlider.getName(), juce::String (r.label)) << r.c;
    }
}

TEST_F (SchedulerControlsTest, ADensityDragIsOneHostGestureAndTheQuantizeMenuNeedsSyncedClock)
{
    GestureProbe gestures (processor);
    auto& slider = scheduler.densityKnob.primarySlider;
    HeadlessMouse mouse (slider);
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // The ten steps may change the value many times, but the host must see one begin and one end,
    // or it could take the drag for several edits.
    mouse.drag (centre, centre - juce::Point<float> (0.0f, 30.0f), leftButton, 10);
    const auto counts = gestures.counts ("zoruvezi_density");
    EXPECT_EQ (counts.begins, 1);
    EXPECT_EQ (counts.ends, 1);
    EXPECT_GT (counts.changes, 0);
    EXPECT_GT (value ("zoruvezi_density"), 0.5f);

    struct Row
    {
        int mode;
        bool single, sync;
        bool menu;
    };
    // The first row is the one combination with a menu; each of the others alters a single
    // condition of it: sync off, another mode, SINGLE on.
    for (const auto& r : { Row { clock, false, true, true }, Row { clock, false, false, false },
                           Row { cloud, false, true, false }, Row { clock, true, true, false } })
    {
        setScheduler (r.mode, r.single, r.sync, normal);
        const int before = menus.count();
        HeadlessMouse readout (scheduler.densityValue);
        readout.click ({ 10.0f, 6.0f }, rightButton);
        EXPECT_EQ (menus.count() - before, r.menu ? 1 : 0) << r.mode << r.single << r.sync;
    }

    setScheduler (clock, false, true, normal);
    HeadlessMouse readout (scheduler.densityValue);
    readout.click ({ 10.0f, 6.0f }, leftButton | juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (menus.items().size(), 3u);
    EXPECT_EQ (menus.items()[0].text, "Normal");
    EXPECT_TRUE (menus.items()[0].ticked);
    EXPECT_EQ (menus.items()[2].text, "Triplet");
    // Id 0 is a dismissal and must write nothing. Id 3 is quantize value 2 plus 1, the triplet,
    // and the timing switch has to move along with the parameter.
    menus.answer (0);
    EXPECT_EQ (choice ("scheduler_quantize"), normal) << "dismissed";
    menus.answer (3);
    EXPECT_EQ (choice ("scheduler_quantize"), triplet);
    EXPECT_EQ (scheduler.timingSwitch.choices.getSelectedItemIndex(), trip);
    automate ("zoruvezi_density", 0.5f);
    EXPECT_EQ (scheduler.densityValue.getValueText(), "1/4T");
}
} // namespace
} // namespace zorel::test
