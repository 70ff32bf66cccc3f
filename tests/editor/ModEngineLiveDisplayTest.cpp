// The Mod Engine panel fed by the editor's display frames while the audio
// thread plays: a cyclic random source's draws reach the random view through
// the engine's history ring (each, times the larger end of its range, the
// target's modulation), the held keys reach the key strip, and the source's
// share of each target's live value moves the dot of its assignment row.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "domain/TargetDescriptors.h"
#include "editor/PluginEditor.h"
#include "panels/modengine/AssignmentRow.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorRig.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
using domain::ModulatorId;
constexpr auto randomSlot = ModulatorId::module1;
// The tests also read the history by the plain indexes 12 and 13, so these two constants and those
// numbers must change together.
constexpr auto probeTarget = static_cast<ModulationTarget> (12);
constexpr auto magTarget = static_cast<ModulationTarget> (13);

class ModEngineLiveDisplay : public test::GuiTest
{
protected:
    // Sets up the source and its two routes before a test creates its editor, so the editor finds
    // them in place when it opens.
    ModEngineLiveDisplay()
    {
        auto& model = rig->getModulationModel();
        // This is a copy; the changes take effect when it is handed back between the begin and the
        // end of the source edit.
        auto random = model.configuration (randomSlot).random;
        random.trigger = 2;
        random.hz = 8.0f;
        model.beginSourceEdit (randomSlot, "Set Up");
        model.setRandomSettings (randomSlot, random);
        model.endSourceEdit (randomSlot);
        for (const auto target : { probeTarget, magTarget })
        {
            const ModulationAssignment a { randomSlot, target };
            model.add (a);
            model.beginEdit (a, "Range");
            // Both routes run from 0 to 0.5, so the larger end of each range is 0.5 until a test
            // changes it.
            model.setRange (a, { 0.0f, 0.5f });
            model.endEdit (a);
        }
    }

    // Plays two held notes on a thread of its own until stopped.
    void startPlaying()
    {
        // The thread uses the fixture's rig and stop flag, so it has to end before they are
        // destroyed.
        player = std::thread ([this]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 3);
            while (! stopPlayer.load())
            {
                block.clear();
                rig->processBlock (block, midi);
                midi.clear();
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }

    void stopPlaying()
    {
        // May be called twice, by the test and again by the destructor: after the first join the
        // thread is no longer joinable and the second call does nothing.
        stopPlayer.store (true);
        if (player.joinable())
            player.join();
    }

    // Stops the player even when a failed assertion leaves the test early. The members are
    // destroyed after this body, and a std::thread that is still joinable would end the program
    // there.
    ~ModEngineLiveDisplay() override { stopPlaying(); }

    test::ProcessorRig rig;
    std::atomic<bool> stopPlayer { false };
    std::thread player;
};

// The brightest pixel of the three above one another at (x, y).
juce::Colour brightestNear (const test::PixelProbe& p, float x, float y)
{
    // A thin line can fall between two pixel rows, so the rows one above and one below are looked
    // at as well.
    auto best = p.at (x, y);
    for (const auto dy : { -1.0f, 1.0f })
        if (const auto c = p.at (x, y + dy); c.getBrightness() > best.getBrightness())
            best = c;
    return best;
}

bool isBlack (int note)
{
    // Counts semitones from C, for notes of 0 and above: 61 % 12 = 1 is black, 60 % 12 = 0 is
    // white.
    const int pc = note % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

TEST_F (ModEngineLiveDisplay, APlayingRandomSourceDrawsTracesAndTheStripShowsTheHeldKeys)
{
    ZorelAudioProcessorEditor editor (*rig);
    test::DesktopWindow window (editor);
    auto& panel = editor.getControlPanel()->modEnginePanel();
    auto& view = panel.randomView;
    editor.selection().select (randomSlot);
    // Touching the target makes its trace the focused one, which the view draws in the strong
    // accent; the other route gets the weak one.
    editor.selection().touch (probeTarget);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 3);
        while (! stop.load())
        {
            block.clear();
            rig->processBlock (block, midi);
            midi.clear();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // The history is filled by the display frames, which run on this thread, so it can be read
    // between them while the audio plays.
    const auto& history = view.history (randomSlot);
    const auto bothTargets = [&history]
    {
        int both = 0;
        for (std::uint64_t i = 0; i < history.count; ++i)
            both += history.at (i).record.hasTarget (12) && history.at (i).record.hasTarget (13) ? 1 : 0;
        return both;
    };
    const auto& keys = panel.macroView.midiInputs.keyState;
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    // Waits for 40 entries that carry both targets and for both keys, at most 600 frames. Counting
    // entries with both makes sure the two traces can be compared at the same moment.
    for (int frame = 0; frame < 600 && ! (bothTargets() >= 40 && keys.held[60] && keys.held[61]); ++frame)
    {
        editor.refreshLiveDisplay (t += 1.0 / 60.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (8));
    }
    stop.store (true);
    audio.join();
    // With the audio stopped, one more frame collects what is left in the ring and fixes the frame
    // time by which the positions below are worked out.
    editor.refreshLiveDisplay (t += 1.0 / 60.0);

    ASSERT_GE (bothTargets(), 40) << "the editor drained the engine's history ring into the view";
    EXPECT_TRUE (keys.held[60] && keys.held[61]);
    EXPECT_EQ (std::count (keys.held.begin(), keys.held.end(), true), 2);

    // Two traces: the focused one strong, the other weak, where their levels differ.
    const auto plot = view.plotArea().toFloat();
    // The height shows the size of a value without its sign, limited to 1: both 0.25 and -0.25 lie
    // a quarter of the way up.
    const auto yOf = [&plot] (float v) { return plot.getBottom() - std::min (std::abs (v), 1.0f) * plot.getHeight(); };
    const auto xOf = [&] (const auto& entry)
    {
        // The plot spans two seconds with the newest at the right edge. An entry 0.5 s old lies at
        // 1 - 0.5 / 2 = 0.75 of the width, and older ones gather at the left edge.
        const auto age = view.frameTime() - entry.displayTime;
        return plot.getX() + (1.0f - (float) std::min (age, 2.0) / 2.0f) * plot.getWidth();
    };
    const test::PixelProbe traces (test::renderComponent (view));
    test::writeSnapshot (traces.rendering(), "mod-engine-random-traces");
    const auto strong = zorelui::instanceAccent (&view, color::accentTertiary);
    bool probed = false;
    // Goes back from the newest pair until one can be probed. The assertion of at least 40 entries
    // above keeps the unsigned count - 1 from wrapping round.
    for (std::uint64_t i = history.count - 1; i > 0 && ! probed; --i)
    {
        const auto& a = history.at (i - 1);
        const auto& b = history.at (i);
        const auto x0 = xOf (a), x1 = xOf (b);
        const auto focusedY = yOf (a.record.values[12]), otherY = yOf (a.record.values[13]);
        // Skips pairs less than 3 pixels apart, traces closer than 6 pixels and the left edge,
        // where the colours of neighbouring lines could mix.
        if (x1 - x0 < 3.0f || std::abs (focusedY - otherY) < 6.0f || x0 < plot.getX() + 2.0f)
            continue;
        probed = true;
        // A draw is held until the next, so halfway between the two entries the trace still stands
        // at the older one's level.
        const auto mid = (x0 + x1) / 2.0f;
        const auto focused = brightestNear (traces, mid, focusedY), other = brightestNear (traces, mid, otherY);
        // Whatever the instance hue, the strong accent is saturated and the weak one nearly grey.
        EXPECT_GT (focused.getSaturation(), 0.45f) << "the focused trace in the strong accent";
        EXPECT_LT (other.getSaturation(), 0.25f) << "the other in the weak one";
        EXPECT_GT (other.getBrightness(), 0.1f) << "but drawn";
        EXPECT_GT (focused.getBrightness(), other.getBrightness()) << "and the focused one stronger";
    }
    // Without this the colour checks could pass by not having run at all.
    EXPECT_TRUE (probed);
    const auto& newest = history.at (history.count - 1);
    EXPECT_TRUE (traces.near (xOf (newest), yOf (newest.record.values[12]), strong, 40)) << "the focused newest draw's dot";

    // The key strip marks exactly the held notes.
    editor.selection().select (ModulatorId::key);
    auto& strip = panel.macroView.midiInputs;
    const test::PixelProbe keyboard (test::renderComponent (strip));
    test::writeSnapshot (keyboard.rendering(), "mod-engine-key-strip");
    const auto accent = zorelui::instanceAccent (&strip, color::accentPrimary);
    // The 46 pixels at the right belong to the velocity box and the other 2 to the border. The 128
    // notes have 75 white keys, which share the remaining width.
    const auto kbW = (float) strip.getWidth() - 46.0f - 2.0f, kbH = (float) strip.getHeight() - 2.0f;
    const auto keyW = kbW / 75.0f;
    std::vector<int> lit;
    // The white count is the number of white keys to the left of the note. Note 60 has 35, so it
    // is probed at 35.5 key widths; note 61 has 36 and is probed at 36, on the line between C and
    // D. Black keys are probed at 0.3 of the height and white ones at 0.85, below the black.
    for (int note = 0, white = 0; note < 128; ++note)
    {
        const auto x = isBlack (note) ? ((float) white - 0.32f) * keyW + 1.0f + 0.32f * keyW
                                      : (float) white * keyW + 1.0f + 0.5f * keyW;
        const auto y = isBlack (note) ? 1.0f + 0.3f * kbH : 1.0f + 0.85f * kbH;
        if (keyboard.near (x, y, accent, 30))
            lit.push_back (note);
        white += isBlack (note) ? 0 : 1;
    }
    EXPECT_EQ (lit, (std::vector<int> { 60, 61 })) << "C (white) and C# (black)";

    // The velocity box shows 100: its digits as the strip draws them.
    const auto velX = (float) strip.getWidth() + 1.0f - 46.0f;
    const auto box = juce::Rectangle<float> (velX, 10.0f, 44.0f, (float) strip.getHeight() - 11.0f);
    // Draws the text into an image of the strip's size with the same font and box, then counts the
    // pixels that are bright in one image and dark in the other. The box is inset at the sides to
    // leave out its edges.
    const auto inkMismatch = [&] (const juce::String& text)
    {
        juce::Image reference (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        juce::Graphics g (reference);
        g.fillAll (color::panelBottom);
        g.setFont (compat::FontOptions (10.0f, juce::Font::bold));
        g.setColour (color::textPrimary);
        g.drawText (text, box, juce::Justification::centred);
        int mismatches = 0;
        for (int y = (int) box.getY(); y < (int) box.getBottom(); ++y)
            for (int x = (int) box.getX() + 2; x < (int) box.getRight() - 2; ++x)
                mismatches += (keyboard.rendering().getPixelAt (x, y).getBrightness() > 0.4f)
                              != (reference.getPixelAt (x, y).getBrightness() > 0.4f);
        return mismatches;
    };
    // A few pixels may differ for the right number. The two wrong ones show that the measure can
    // tell digits apart.
    EXPECT_LT (inkMismatch ("100"), 5);
    EXPECT_GT (inkMismatch ("127"), 10);
    EXPECT_GT (inkMismatch ("0"), 10);

    // The panel as it stands in the running editor.
    test::writeSnapshot (test::renderComponent (panel), "mod-engine-panel-macro");
    editor.selection().select (randomSlot);
    test::writeSnapshot (test::renderComponent (editor), "mod-engine-editor");
    test::writeSnapshot (test::renderComponent (panel), "mod-engine-panel-random");
}

TEST_F (ModEngineLiveDisplay, TheVisibleRowsShowTheirSourcesShareOfTheLiveValue)
{
    ZorelAudioProcessorEditor editor (*rig);
    test::DesktopWindow window (editor);
    auto& panel = editor.getControlPanel()->modEnginePanel();
    editor.selection().select (randomSlot);
    // Asserted before the rows are taken, since the references below need both. The probe's row
    // comes first, and the mag row second.
    ASSERT_EQ (panel.assignmentRows().size(), 2u);
    auto& probeRow = *panel.assignmentRows()[0];
    auto& magRow = *panel.assignmentRows()[1];
    ASSERT_EQ (probeRow.assignment().target, probeTarget);

    startPlaying();
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0;
    std::set<float> seen;
    // Three different positions show that the dot moves; a dot stuck at one value would run the
    // loop to its 600 frames and fail.
    for (int frame = 0; frame < 600 && seen.size() < 3; ++frame)
    {
        editor.refreshLiveDisplay (t += 1.0 / 60.0);
        if (probeRow.rangeControl.livePosition)
            seen.insert (*probeRow.rangeControl.livePosition);
        std::this_thread::sleep_for (std::chrono::milliseconds (8));
    }
    // The player has to stop before the comparison, or the engine could publish a new value
    // between the last frame and the reading below.
    stopPlaying();
    ASSERT_GE (seen.size(), 3u) << "the dot follows the source's draws";
    editor.refreshLiveDisplay (t += 1.0 / 60.0);

    // The last frame's position: the source's share over the base, in steps of 1/512.
    for (auto* row : { &probeRow, &magRow })
    {
        const auto target = row->assignment().target;
        domain::ModulationTargetValue value;
        ASSERT_TRUE (rig->getEngine().readModulatedValue (targetIndex (target), value));
        const auto slot = (size_t) domain::slotIndex (randomSlot);
        // Each bit stands for one source, and a contribution is meaningful where its source's bit
        // is set.
        ASSERT_NE (value.sources & (1u << slot), 0u);
        const auto& mapping = domain::targetDescriptors[(size_t) targetIndex (target)].mapping;
        // The share is divided by the depth scale, added to the base, brought into the normalised
        // range and rounded to 1/512. A result of 0.3 gives 153.6, hence 154 / 512 = 0.30078125.
        const auto expected = std::round (mapping.resolveNormalised (value.contributions[slot] / mapping.depthScale
                                                                     + row->rangeControl.displayState.base)
                                          * 512.0f)
                              / 512.0f;
        ASSERT_TRUE (row->rangeControl.livePosition.has_value());
        EXPECT_FLOAT_EQ (*row->rangeControl.livePosition, expected);
    }
    test::writeSnapshot (test::renderComponent (panel, 2.0f), "mod-engine-rows-live");

    // A bypassed assignment shows no live dot; the other keeps its own.
    rig->getModulationModel().setBypassed ({ randomSlot, magTarget }, true);
    // The row learns of the bypass through the message loop, so the test waits for it before it
    // renders the next frame.
    ASSERT_TRUE (pumpUntil ([&] { return magRow.rangeControl.displayState.disabled; }));
    editor.refreshLiveDisplay (t += 1.0 / 60.0);
    EXPECT_FALSE (magRow.rangeControl.livePosition.has_value());
    EXPECT_TRUE (probeRow.rangeControl.livePosition.has_value());
}

// The random view draws each value as the slot's share of the target over the
// larger end of the route's range; times that end, it is the modulation the
// engine gave the target for that draw. Rendered on this thread, so that each
// block's published share can be set beside the draws drawn around it (the
// history samples a held draw every sixtieth of a second, the published values
// come on their own grid). The probe's range is larger below than above.
TEST_F (ModEngineLiveDisplay, ADrawnValueTimesTheLargerEndOfTheRangeIsTheTargetsModulation)
{
    ZorelAudioProcessorEditor editor (*rig);
    test::DesktopWindow window (editor);
    auto& view = editor.getControlPanel()->modEnginePanel().randomView;
    editor.selection().select (randomSlot);
    auto& model = rig->getModulationModel();
    const ModulationAssignment probeRoute { randomSlot, probeTarget };
    model.beginEdit (probeRoute, "Range");
    // The larger end is meant by size: 0.6 from the negative side. Scaling by the upper end of 0.3
    // would give half the modulation.
    model.setRange (probeRoute, { -0.6f, 0.3f });
    model.endEdit (probeRoute);
    // Lets the edited range reach the editor before the first block is rendered, so that no draw
    // is shown by the old range.
    ASSERT_TRUE (runPosted());

    const struct
    {
        ModulationTarget target;
        float largerEnd;
    } routes[] = { { probeTarget, 0.6f }, { magTarget, 0.5f } };
    const auto slot = (size_t) domain::slotIndex (randomSlot);
    const auto& history = view.history (randomSlot);
    struct Block
    {
        // The published share stays empty for a block in which the engine has no value for the
        // target or the source took no part in it.
        std::array<std::optional<float>, 2> published;
        std::array<std::vector<float>, 2> drawn;
    };
    std::vector<Block> blocks;
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0 + 1000.0, newest = -1.0;
    for (int i = 0; i < 240; ++i)
    {
        // The note starts in the first block and is held through the other 239.
        rig.render (512, i == 0 ? std::vector<test::TimedMessage> { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }
                                : std::vector<test::TimedMessage> {});
        editor.refreshLiveDisplay (t += 1.0 / 60.0);
        auto& block = blocks.emplace_back();
        for (size_t k = 0; k < 2; ++k)
        {
            domain::ModulationTargetValue value;
            if (rig->getEngine().readModulatedValue (targetIndex (routes[k].target), value) && (value.sources & (1u << slot)) != 0)
                block.published[k] = value.contributions[slot];
        }
        // The mark moves on after the whole history has been scanned, so several new records are
        // taken in one frame whatever their order. It starts at -1 so that a record at time 0
        // counts as new.
        double latest = newest;
        for (std::uint64_t n = 0; n < history.count; ++n)
        {
            const auto& record = history.at (n).record;
            if (record.time <= newest)
                continue;
            latest = std::max (latest, record.time);
            for (size_t k = 0; k < 2; ++k)
                if (record.hasTarget (targetIndex (routes[k].target)))
                    block.drawn[k].push_back (record.values[(size_t) targetIndex (routes[k].target)]);
        }
        newest = latest;
    }

    for (size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (targetIndex (routes[k].target));
        std::set<float> matched;
        int published = 0;
        // Two blocks are left out at each end, so that the window around b stays inside the list
        // and b - 2 does not wrap below zero. Of 240 blocks, 236 can be checked.
        for (size_t b = 2; b + 2 < blocks.size(); ++b)
        {
            if (! blocks[b].published[k].has_value())
                continue;
            ++published;
            const auto share = *blocks[b].published[k];
            bool found = false;
            // A match needs one drawn value close by: for the probe a share of 0.3 calls for a
            // draw of 0.5, as 0.5 * 0.6 = 0.3.
            for (size_t near = b - 2; near <= b + 2 && ! found; ++near)
                for (const auto v : blocks[near].drawn[k])
                    if (std::abs (v * routes[k].largerEnd - share) < 1.0e-5f)
                        found = true, matched.insert (v);
            EXPECT_TRUE (found) << "block " << b << ": a share of " << share << " that no draw nearby gives";
        }
        // Blocks without a share are skipped above, so this keeps the test from passing on too few
        // comparisons.
        EXPECT_GT (published, 100);
        // Ten different matched values rule out a source that stands still, for which a match
        // would prove little.
        EXPECT_GE (matched.size(), 10u) << "the draws went on changing";
    }
}
} // namespace
} // namespace zorel
