/*
 * Paints the frame, the scale and the selected source's history. Each entry's x comes from its age
 * and its y from the assignment's polarity, so both are worked out afresh on every paint and a
 * polarity edit also moves old draws. Depending on the source's configuration, paint hands the
 * ring to paintTraces, which joins the entries into lines, or to paintDots, which fades them with
 * age. Both draw the focused target last and stronger, so the others can't cover it.
 */
#include <algorithm>
#include <cmath>

#include "panels/modengine/RandomModulationView.h"
#include "processor/modulation/ModulationTargetList.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

void fillDot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

// How far a draw has travelled from the right edge: 1 when new, 0 after two seconds.
float freshness (double age) noexcept
{
    // An entry placed ahead of the frame clock counts as new, which keeps it on the right edge.
    // Otherwise an age of 0.5 seconds gives 0.75, and anything past two seconds stays at 0.
    if (age < 0.0)
        return 1.0f;
    return 1.0f - (float) (std::min (age, RandomModulationView::historySeconds) / RandomModulationView::historySeconds);
}
} // namespace

juce::Colour RandomModulationView::accent (juce::Colour paletteColour, juce::uint8 alpha) const
{
    return zorelui::instanceAccent (this, paletteColour).withAlpha (alpha);
}

// Measured against the latest frame time, so entries drift left from frame to frame without being
// rewritten.
float RandomModulationView::xOf (const HistoryEntry& entry) const noexcept
{
    const auto plot = plotArea().toFloat();
    return plot.getX() + freshness (lastFrameTime - entry.displayTime) * plot.getWidth();
}

// Bipolar maps -1 to the bottom, 0 to the middle and +1 to the top, so -0.6 sits at 0.2 of the
// height; in unipolar the same value sits at 0.6. Values outside the range are held at the edge.
float RandomModulationView::yOf (float value, ModulationPolarity polarity) const noexcept
{
    // A unipolar assignment shows the magnitude it reached, whatever its direction.
    const auto y01 = polarity == ModulationPolarity::unipolar ? std::min (std::abs (value), 1.0f)
                                                              : std::clamp (0.5f * value + 0.5f, 0.0f, 1.0f);
    const auto plot = plotArea().toFloat();
    return plot.getBottom() - y01 * plot.getHeight();
}

void RandomModulationView::paint (juce::Graphics& g)
{
    const auto plot = plotArea();
    if (plot.getWidth() <= 0 || plot.getHeight() <= 0)
        return;

    // The border is inset by a quarter pixel, half its stroke width, so the whole stroke falls
    // inside the bounds.
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (color::panelBottom.withAlpha (1.0f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (0.25f, 0.25f, std::max (w - 0.5f, 0.0f), std::max (h - 0.5f, 0.0f), 2.0f, 0.5f);

    g.setColour (accent (color::accentMuted, 0x2e));
    g.drawRoundedRectangle (plot.expanded (3).toFloat(), 2.0f, 0.8f);

    const auto source = selection.selectedSource();
    const auto focused = selection.focusedTarget();
    // Without both a source and a focused target there is no assignment to ask about, and the
    // scale falls back to bipolar.
    const bool unipolar = source.has_value() && focused.has_value()
                          && model.polarity ({ *source, *focused }) == ModulationPolarity::unipolar;

    g.setFont (compat::FontOptions (7.0f));
    // Drawn before the source check, so an empty selection still shows the grid and its labels.
    paintScale (g, unipolar);
    if (! source.has_value())
        return;

    if (focused.has_value())
    {
        g.setColour (accent (color::accentTertiary, 0xbf));
        g.drawText (modulationTargets()[(size_t) targetIndex (*focused)].label.toUpperCase(),
                    juce::Rectangle<int> (4, 4, std::max (getWidth() - 36, 0), 12), juce::Justification::centred);
    }

    const auto config = model.configuration (*source);
    const auto& shown = history (*source);
    if (config.random.trigger == 2 || config.evolution.enabled)
    {
        // Clipping keeps strokes from running over the scale labels. The saved state restores the
        // old clip at the end of this block. Dots are not clipped: their radius of at most 2
        // pixels fits the 3 pixel margin that plotRegion repaints.
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (plot);
        // A smooth value of exactly zero asks for stair steps; any other value joins neighbouring
        // draws with straight lines.
        paintTraces (g, shown, *source, config.random.smooth == 0.0f);
    }
    else
    {
        paintDots (g, shown, *source);
    }
}

void RandomModulationView::paintScale (juce::Graphics& g, bool unipolar) const
{
    const auto plot = plotArea();
    const auto left = plot.getX(), pw = plot.getWidth(), ph = plot.getHeight();
    // Runs from bottom to top, in the same order as the alphas and both label sets, so one index
    // serves them all. The middle line is the strongest: zero in bipolar, 0.5 in unipolar.
    const float ys[] { (float) plot.getBottom(), (float) plot.getY() + (float) ph / 2.0f, (float) plot.getY() };
    const juce::uint8 lineAlpha[] { 0x14, 0x38, 0x14 };
    const char* bipolarLabels[] { "-1", "0", "+1" };
    const char* unipolarLabels[] { "0", "0.5", "1" };
    for (int i = 0; i < 3; ++i)
    {
        const auto y = (int) std::lround (ys[i]);
        g.setColour (accent (color::accentPrimary, lineAlpha[i]));
        g.fillRect (left, y, pw, 1);
        g.setColour (color::textPrimary.withAlpha ((juce::uint8) 0xa6));
        g.drawText (unipolar ? unipolarLabels[i] : bipolarLabels[i], juce::Rectangle<int> (0, y - 5, 20, 10),
                    juce::Justification::centredRight);
    }

    g.setColour (accent (color::accentPrimary, 0x0b));
    // Nine lines bound eight equal spans; as the width stands for two seconds, each span is a
    // quarter of a second.
    for (int k = 0; k <= 8; ++k)
        g.fillRect ((int) std::lround ((float) left + (float) k * (float) pw / 8.0f), plot.getY(), 1, ph);

    g.setColour (color::textMuted.withAlpha ((juce::uint8) 0xa6));
    g.drawText (unipolar ? "UNI" : "BI", juce::Rectangle<int> ((int) std::lround (getWidth() - 28.0f), 0, 28, 12),
                juce::Justification::centred);
}

void RandomModulationView::paintTraces (juce::Graphics& g, const History& h, domain::ModulatorId source,
                                        bool steps) const
{
    const auto focused = selection.focusedTarget();
    const auto right = (float) plotArea().getRight();

    // Adds one target's trace to the path, oldest entry first, and returns whether the newest
    // entry carries that target. An empty ring leaves the path empty and returns false.
    const auto traceOf = [&] (int target, juce::Path& path)
    {
        const auto polarity = model.polarity ({ source, static_cast<ModulationTarget> (target) });
        bool inRun = false;
        float previousY = 0.0f;
        for (std::uint64_t i = 0; i < h.count; ++i)
        {
            const auto& entry = h.at (i);
            if (! entry.record.hasTarget (target))
            {
                // An entry without this target ends the run, so the trace shows a gap instead of a
                // line bridging it.
                inRun = false;
                continue;
            }
            const auto x = xOf (entry), y = yOf (entry.record.values[(size_t) target], polarity);
            if (! inRun)
                path.startNewSubPath (x, y);
            else
            {
                // The old level is carried across to the new x before the jump, giving a
                // horizontal and then a vertical line.
                if (steps)
                    path.lineTo (x, previousY);
                path.lineTo (x, y);
            }
            inRun = true;
            previousY = y;
        }
        // The newest level holds on to the right edge.
        if (inRun)
            path.lineTo (right, previousY);
        return inRun;
    };

    const juce::PathStrokeType weak (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (accent (color::accentSecondary, 0x59));
    for (int target = 0; target < domain::kNumModulationTargets; ++target)
    {
        // Left for the stronger stroke below, which has to come after all the weak ones.
        if (focused.has_value() && targetIndex (*focused) == target)
            continue;
        juce::Path path;
        traceOf (target, path);
        if (! path.isEmpty())
            g.strokePath (path, weak);
    }

    if (! focused.has_value())
        return;
    const auto target = targetIndex (*focused);
    juce::Path path;
    const bool heldByNewest = traceOf (target, path);
    g.setColour (accent (color::accentTertiary, 0xe6));
    if (! path.isEmpty())
        g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // True means the ring holds at least one entry, so count - 1 can't wrap around in the unsigned
    // arithmetic.
    if (heldByNewest)
    {
        const auto& newest = h.at (h.count - 1);
        const auto polarity = model.polarity ({ source, *focused });
        fillDot (g, { xOf (newest), yOf (newest.record.values[(size_t) target], polarity) }, 4.0f);
    }
}

void RandomModulationView::paintDots (juce::Graphics& g, const History& h, domain::ModulatorId source) const
{
    const auto focused = selection.focusedTarget();
    // Looked up once per target here, because both passes below would otherwise ask the model
    // again for each entry.
    std::array<ModulationPolarity, domain::kNumModulationTargets> polarities {};
    for (int target = 0; target < domain::kNumModulationTargets; ++target)
        polarities[(size_t) target] = model.polarity ({ source, static_cast<ModulationTarget> (target) });

    // Fades from 1.0 for a new draw through 0.575 after one second to 0.15 at two seconds, so old
    // dots stay faintly visible until they are aged out.
    const auto alphaFor = [this] (const HistoryEntry& entry)
    { return 0.15f + 0.85f * freshness (lastFrameTime - entry.displayTime); };

    const auto weak = zorelui::instanceAccent (this, color::accentSecondary);
    for (std::uint64_t i = 0; i < h.count; ++i)
    {
        const auto& entry = h.at (i);
        g.setColour (weak.withAlpha (alphaFor (entry)));
        for (int target = 0; target < domain::kNumModulationTargets; ++target)
            if (entry.record.hasTarget (target) && ! (focused.has_value() && targetIndex (*focused) == target))
                fillDot (g, { xOf (entry), yOf (entry.record.values[(size_t) target], polarities[(size_t) target]) },
                         2.8f);
    }

    if (! focused.has_value())
        return;
    const auto target = targetIndex (*focused);
    const auto strong = zorelui::instanceAccent (this, color::accentTertiary);
    // A second walk over the ring is needed: drawn in the first, a focused dot could be covered by
    // weak dots of later entries.
    for (std::uint64_t i = 0; i < h.count; ++i)
    {
        const auto& entry = h.at (i);
        if (! entry.record.hasTarget (target))
            continue;
        g.setColour (strong.withAlpha (alphaFor (entry)));
        fillDot (g, { xOf (entry), yOf (entry.record.values[(size_t) target], polarities[(size_t) target]) }, 4.0f);
    }
}
} // namespace zorel
