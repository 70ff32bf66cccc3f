#include "Artwork.h"

namespace zorel_images
{
namespace
{
constexpr int width = 1800, height = 840;
const juce::Colour amber (0xffe2ae5a), text (0xffbebcb3), dimText (0xff8f8c84), background (0xff0b0c0c);

enum class Widget
{
    knob,
    rail,
    verticalRail,
    tabs,
    waveform,
    markers,
    ring,
    handle,
    list,
    button
};

struct Callout
{
    const char* title;
    const char* body;
    juce::Point<float> anchor; // 0..1 inside the panel excerpt
    Widget widget;
};

struct Page
{
    const char* fileName;
    const char* heading;
    const char* summary;
    const char* panelName;
    std::vector<Callout> callouts;
    const char* footer = nullptr;
};

const juce::Rectangle<float> excerpt { 1000.0f, 210.0f, 730.0f, 560.0f };

juce::Font font (float h, bool bold = false) { return juce::Font (h, bold ? juce::Font::bold : juce::Font::plain); }

void drawWidget (juce::Graphics& g, Widget w, juce::Point<float> c)
{
    const auto frame = juce::Colour (0xff3a3c3c);
    switch (w)
    {
        case Widget::knob:
        {
            const float r = 30.0f;
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff373835), c.x, c.y - r, juce::Colour (0xff0a0b0b), c.x, c.y + r, false));
            g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
            juce::Path arc;
            arc.addCentredArc (c.x, c.y, r + 7, r + 7, 0.0f, 3.926991f, 6.2f, true);
            g.setColour (amber);
            g.strokePath (arc, juce::PathStrokeType (3.0f));
            g.drawLine (c.x, c.y, c.x + r * 0.8f * std::sin (6.2f), c.y - r * 0.8f * std::cos (6.2f), 3.0f);
            break;
        }
        case Widget::rail:
        case Widget::verticalRail:
        {
            const bool vertical = w == Widget::verticalRail;
            const auto r = vertical ? juce::Rectangle<float> (14.0f, 150.0f).withCentre (c) : juce::Rectangle<float> (170.0f, 14.0f).withCentre (c);
            g.setColour (juce::Colour (0xff050606));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (frame);
            g.drawRoundedRectangle (r, 3.0f, 1.0f);
            g.setColour (amber);
            const auto thumb = vertical ? juce::Rectangle<float> (22.0f, 8.0f).withCentre ({ c.x, c.y - 20.0f })
                                        : juce::Rectangle<float> (8.0f, 22.0f).withCentre ({ c.x + 30.0f, c.y });
            g.fillRoundedRectangle (thumb, 2.0f);
            break;
        }
        case Widget::tabs:
            for (int i = 0; i < 4; ++i)
            {
                const auto r = juce::Rectangle<float> (52.0f, 26.0f).withCentre ({ c.x + (float) (i - 2) * 58.0f + 29.0f, c.y });
                g.setColour (i == 1 ? amber.withAlpha (0.3f) : juce::Colour (0xff141515));
                g.fillRect (r);
                g.setColour (i == 1 ? amber : frame);
                g.drawRect (r, 1.0f);
            }
            break;
        case Widget::waveform:
        case Widget::markers:
        {
            const auto r = juce::Rectangle<float> (300.0f, 110.0f).withCentre (c);
            g.setColour (juce::Colour (0xff060707));
            g.fillRect (r);
            g.setColour (frame);
            g.drawRect (r, 1.0f);
            g.setColour (dimText);
            for (int x = 0; x < 296; x += 3)
            {
                const float a = 40.0f * std::abs (std::sin ((float) x * 0.045f) * std::sin ((float) x * 0.011f + 0.5f));
                g.drawVerticalLine ((int) r.getX() + 2 + x, c.y - a, c.y + a);
            }
            if (w == Widget::markers)
            {
                g.setColour (amber);
                for (float m : { 0.2f, 0.45f, 0.7f })
                    g.drawLine (r.getX() + r.getWidth() * m, r.getY(), r.getX() + r.getWidth() * m, r.getBottom(), 2.0f);
            }
            break;
        }
        case Widget::ring:
        {
            for (int i = 0; i < 6; ++i)
            {
                juce::Path seg;
                const float a0 = (float) i * 1.0472f + 0.08f, a1 = a0 + 0.9f;
                seg.addCentredArc (c.x, c.y, 80.0f, 80.0f, 0.0f, a0, a1, true);
                g.setColour (i == 2 ? amber : juce::Colour (0xff5a5a55));
                g.strokePath (seg, juce::PathStrokeType (16.0f));
            }
            g.setColour (juce::Colour (0xff1d1e1d));
            g.fillEllipse (juce::Rectangle<float> (70.0f, 70.0f).withCentre (c));
            break;
        }
        case Widget::handle:
            g.setColour (amber.withAlpha (0.25f));
            g.fillEllipse (juce::Rectangle<float> (46.0f, 46.0f).withCentre (c));
            g.setColour (amber);
            g.drawEllipse (juce::Rectangle<float> (26.0f, 26.0f).withCentre (c), 2.5f);
            break;
        case Widget::list:
            for (int i = 0; i < 3; ++i)
            {
                const auto row = juce::Rectangle<float> (260.0f, 26.0f).withCentre ({ c.x, c.y + (float) (i - 1) * 32.0f });
                g.setColour (juce::Colour (0xff121313));
                g.fillRect (row);
                g.setColour (i == 0 ? amber : frame);
                g.drawRect (row, 1.0f);
                g.setColour (juce::Colour (0xffb77729));
                g.fillRect (row.reduced (90.0f, 9.0f).withX (row.getX() + 150.0f - (float) i * 20.0f));
            }
            break;
        case Widget::button:
        {
            const auto r = juce::Rectangle<float> (90.0f, 30.0f).withCentre (c);
            g.setColour (juce::Colour (0xff161717));
            g.fillRoundedRectangle (r, 4.0f);
            g.setColour (amber);
            g.drawRoundedRectangle (r, 4.0f, 1.5f);
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ r.getX() + 14.0f, c.y }));
            break;
        }
    }
}

juce::Image drawPage (const Page& page, int number, int count)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (juce::Colours::white.withAlpha (0.035f));
    for (int x = 0; x < width; x += 40)
        g.drawVerticalLine (x, 0.0f, (float) height);
    for (int y = 0; y < height; y += 40)
        g.drawHorizontalLine (y, 0.0f, (float) width);

    g.setColour (amber.withAlpha (0.8f));
    g.setFont (font (18.0f, true));
    g.drawText (juce::String::fromUTF8 ("ZOREL  \xc2\xb7  QUICK START"), 80, 34, 600, 24, juce::Justification::centredLeft);
    g.setColour (dimText);
    g.drawText (juce::String (number) + " / " + juce::String (count), width - 280, 34, 200, 24, juce::Justification::centredRight);

    g.setColour (text);
    g.setFont (font (54.0f, true));
    g.drawText (page.heading, 80, 74, 1400, 66, juce::Justification::centredLeft);
    g.setColour (dimText);
    g.setFont (font (23.0f));
    g.drawText (page.summary, 80, 142, 1600, 32, juce::Justification::centredLeft);

    // The panel excerpt.
    g.setColour (juce::Colour (0xff101111));
    g.fillRoundedRectangle (excerpt, 6.0f);
    g.setColour (juce::Colour (0xff3a3c3c));
    g.drawRoundedRectangle (excerpt, 6.0f, 1.5f);
    g.setColour (amber.withAlpha (0.85f));
    g.setFont (font (15.0f, true));
    g.drawText (juce::String (page.panelName).toUpperCase(), excerpt.withHeight (34.0f).toNearestInt(), juce::Justification::centred);

    const auto n = (int) page.callouts.size();
    const float top = 214.0f, bottom = page.footer != nullptr ? 730.0f : 790.0f;
    const float step = (bottom - top) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const auto& c = page.callouts[(size_t) i];
        const float y = top + step * (float) i;
        const juce::Point<float> anchor (excerpt.getX() + excerpt.getWidth() * c.anchor.x,
                                         excerpt.getY() + excerpt.getHeight() * c.anchor.y);
        drawWidget (g, c.widget, anchor);

        g.setColour (amber);
        g.setFont (font (24.0f, true));
        g.drawText (juce::String::formatted ("%02d", i + 1), 80, (int) y, 50, 30, juce::Justification::centredLeft);
        g.setColour (text);
        g.drawText (c.title, 136, (int) y, 760, 30, juce::Justification::centredLeft);
        g.setColour (dimText);
        g.setFont (font (18.0f));
        g.drawFittedText (c.body, 136, (int) y + 30, 780, juce::jmax (22, (int) step - 36), juce::Justification::topLeft,
                          step > 80.0f ? 2 : 1, 1.0f);

        // The thin leader from the callout to what it explains.
        const juce::Point<float> from (930.0f, y + 15.0f);
        g.setColour (amber.withAlpha (0.45f));
        g.drawLine ({ from, { excerpt.getX() - 20.0f, from.y } }, 1.0f);
        g.drawLine ({ { excerpt.getX() - 20.0f, from.y }, anchor }, 1.0f);
        g.setColour (amber);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (from));
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (anchor));
    }

    if (page.footer != nullptr)
    {
        g.setColour (juce::Colour (0xff3a3c3c));
        g.drawHorizontalLine (760, 80.0f, 930.0f);
        g.setColour (dimText);
        g.setFont (font (17.0f));
        g.drawFittedText (page.footer, 80, 770, 850, 50, juce::Justification::topLeft, 2, 1.0f);
    }
    return image;
}

std::vector<Page> pages()
{
    return {
        { "01-modulation.png", "Modulation", "Pick a modulator, then Ctrl-drag any knob it should move.", "Mod Engine",
          { { "Select a modulator", "Click one of the Mod Engine's tabs to choose the source you want to assign: a macro, key, velocity, a shape or a random module.", { 0.5f, 0.16f }, Widget::tabs },
            { "Ctrl-drag a knob", "Hold Ctrl and drag a knob up or down. The knob joins the selected modulator and the drag sets how deep it moves.", { 0.22f, 0.5f }, Widget::knob },
            { "Refine the range", "Every assignment has a row in the targets list; drag its range bar to set where the movement starts and where it ends.", { 0.6f, 0.78f }, Widget::list } },
          "Hold Shift for fine steps while you drag. The targets list shows where a modulator goes; the sources list on a control shows what moves it." },
        { "02-workbench.png", "Material workbench", "One layer at a time: where grains come from and how they sound.", "Workbench",
          { { "Probe", "Where in the material the grains are read.", { 0.3f, 0.24f }, Widget::waveform },
            { "Magnify", "How far around the probe grains may wander.", { 0.78f, 0.2f }, Widget::knob },
            { "Trim", "Start and end of the region the layer plays from.", { 0.3f, 0.46f }, Widget::rail },
            { "Fragment", "The length of each grain.", { 0.78f, 0.42f }, Widget::knob },
            { "Pitch and pan", "Tune the layer in semitones and place it in the stereo field.", { 0.16f, 0.66f }, Widget::knob },
            { "Shape and fades", "The window each grain is faded in and out with.", { 0.42f, 0.66f }, Widget::knob },
            { "Hit markers", "Cut the region into sections at transients, or place your own.", { 0.7f, 0.66f }, Widget::markers },
            { "Threshold", "How strong a transient must be to place a marker.", { 0.3f, 0.88f }, Widget::rail } } },
        { "03-zoruvezi.png", "Zoruvezi Engine", "The scheduler that decides when grains start and where they read.", "Zoruvezi Engine",
          { { "Density", "How many grains start each second.", { 0.16f, 0.24f }, Widget::knob },
            { "Mode", "Clock, Cloud, Chain, Weave or a single grain per note.", { 0.5f, 0.18f }, Widget::button },
            { "Chance and scatter", "Let grains drop out at random and loosen their timing.", { 0.84f, 0.24f }, Widget::knob },
            { "Probe and magnify offsets", "Move every layer's read position and spread together.", { 0.16f, 0.52f }, Widget::knob },
            { "Fragment and pitch offsets", "Lengthen, shorten and retune all layers at once.", { 0.5f, 0.52f }, Widget::knob },
            { "Shape and fades", "One grain window for the whole engine.", { 0.84f, 0.52f }, Widget::knob },
            { "Drift", "Slow wandering of the offsets over time.", { 0.5f, 0.84f }, Widget::rail } } },
        { "04-grain-cloud.png", "Grain cloud", "Play the sound by hand: macros on a pad, output at its edges.", "Grain cloud",
          { { "Output pan", "Where the whole mix sits between left and right.", { 0.3f, 0.1f }, Widget::rail },
            { "Width", "From mono to wider than the material itself.", { 0.72f, 0.1f }, Widget::rail },
            { "Macro Y rail", "The vertical macro, also draggable on its own rail.", { 0.07f, 0.5f }, Widget::verticalRail },
            { "Output gain and limiter", "The level leaving the instrument, with a limiter to keep it safe.", { 0.92f, 0.5f }, Widget::verticalRail },
            { "The X/Y handle", "Drag it to move both macros at once; flashes show grains as they start.", { 0.5f, 0.48f }, Widget::handle },
            { "Macro X rail", "The horizontal macro on its own rail.", { 0.5f, 0.86f }, Widget::rail },
            { "Macros M1 and M2", "Two more macros for anything the modulators should follow.", { 0.84f, 0.86f }, Widget::knob } } },
        { "05-conduit.png", "Conduit", "The material selector ring: which layers play, and which one you edit.", "Conduit",
          { { "Scheduler preview", "The lit segment follows the grains the scheduler starts.", { 0.5f, 0.42f }, Widget::ring },
            { "Choose the layer to edit", "Click a segment to open that layer in the workbench.", { 0.2f, 0.2f }, Widget::button },
            { "The conduit knob", "Sets how grains pick their layer, from one to all six.", { 0.82f, 0.2f }, Widget::knob },
            { "Layer actions", "Right-click a layer to bypass, solo, copy, paste or clear it.", { 0.2f, 0.8f }, Widget::button },
            { "Chaos", "Lets the layer choice jump at random.", { 0.55f, 0.84f }, Widget::knob },
            { "Drone", "Keeps one voice sounding without MIDI.", { 0.85f, 0.8f }, Widget::button } } },
    };
}
} // namespace

std::vector<TutorialPage> drawTutorialPages()
{
    std::vector<TutorialPage> result;
    const auto all = pages();
    for (size_t i = 0; i < all.size(); ++i)
        result.push_back ({ all[i].fileName, drawPage (all[i], (int) i + 1, (int) all.size()) });
    return result;
}
} // namespace zorel_images
