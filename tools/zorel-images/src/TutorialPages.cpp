/*
 * Turns a table of five pages into finished pictures: the stage shoots each page's panel, the
 * callouts are put in order, and text, picture, leaders and numbers are drawn on one canvas.
 * Callouts and the points they refer to are matched by index alone, so whatever reorders one must
 * reorder the other. Ordering and drawing take the picture's origin and the row spacing from the
 * same helpers, so the leaders that are weighed follow the layout that is drawn. A body or footer
 * that does not fit throws, and no pages are returned.
 */
#include "Artwork.h"
#include "EditorStage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace zorel_images
{
namespace
{
constexpr int width = 1800, height = 840;
const juce::Colour amber (0xffe2ae5a), text (0xffbebcb3), dimText (0xff8f8c84), background (0xff0b0c0c);
// The callouts are read at less than half size in the editor (the page is drawn
// 812 wide at 100 percent), so their words are large and bright on the dark page.
const juce::Colour calloutTitle (0xfff3efe6), calloutBody (0xffd9d5cb);
constexpr float calloutTitleHeight = 30.0f, calloutBodyHeight = 23.0f;
// Short lines read more easily than long ones at this size.
constexpr int calloutBodyWidth = 720;

// The texts are plain pointers and are not owned. The table fills them with string literals, which
// live as long as the program.
struct Callout
{
    const char* title;
    const char* body;
    Anchor anchor;
};

struct Page
{
    const char* fileName;
    const char* heading;
    const char* summary;
    const char* panelName;
    Panel panel;
    std::vector<Callout> callouts;
    // Null means no footer. A footer also takes height from the callouts, so adding one can leave
    // their bodies fewer lines.
    const char* footer = nullptr;
    // The callouts are steps to take in their order; otherwise they are numbered
    // in the order whose leaders cross least.
    bool steps = false;
};

// Where the excerpt of the panel goes, below its caption strip.
const juce::Rectangle<float> excerpt { 1000.0f, 210.0f, 730.0f, 560.0f };
// The frame height, the picture's origin and the room given to the stage all subtract this strip,
// so they must keep using the same value.
constexpr float captionHeight = 34.0f;

juce::Font font (float h, bool bold = false) { return juce::Font (h, bold ? juce::Font::bold : juce::Font::plain); }

// A page whose words would be cut short is not drawn: the text needs fewer words.
void requireWhole (const juce::Font& f, const juce::String& words, int width, int lines)
{
    juce::GlyphArrangement glyphs;
    // The minimum scale of 1 forbids squeezing the letters, as in the drawing calls, so this
    // layout breaks and cuts the words as those would.
    glyphs.addFittedText (f, words, 0.0f, 0.0f, (float) width, f.getHeight() * (float) lines,
                          juce::Justification::topLeft, lines, 1.0f);
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            shown += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    // Dropped characters, or an ellipsis put in their place, make the two strings differ. Only
    // spaces are removed from the original while all whitespace is skipped in the glyphs, so the
    // words may hold no tabs or line breaks.
    if (shown != words.removeCharacters (" "))
        throw std::runtime_error ("too long for its callout: " + words.toStdString());
}

void drawBadge (juce::Graphics& g, juce::Point<float> centre, int number)
{
    const auto disc = juce::Rectangle<float> (24.0f, 24.0f).withCentre (centre);
    g.setColour (background.withAlpha (0.85f));
    g.fillEllipse (disc);
    g.setColour (amber);
    g.drawEllipse (disc, 1.5f);
    g.setFont (font (13.0f, true));
    g.drawText (juce::String (number), disc.toNearestInt(), juce::Justification::centred);
}

// The frame around a panel's picture: as wide as the room, as tall as the
// picture needs, centred where the room is, so a wide short panel does not
// float in a tall empty box.
juce::Rectangle<float> frameFor (const juce::Image& picture)
{
    // The extra 16 is the margin of 8 above and below the picture. A picture 200 tall gets a frame
    // of 250, and none exceeds the excerpt's 560.
    const auto h = juce::jmin (excerpt.getHeight(), (float) picture.getHeight() + captionHeight + 16.0f);
    return excerpt.withSizeKeepingCentre (excerpt.getWidth(), h);
}

// Where the top left of a panel's picture goes on the page.
juce::Point<float> excerptOrigin (const juce::Image& picture)
{
    // This takes off the same caption and margins that the frame added, so a picture below the
    // height limit fills the room from top to bottom. For the 200 tall picture the frame starts at
    // 365 and the picture at 407.
    const auto room = frameFor (picture).withTrimmedTop (captionHeight).reduced (8.0f);
    const auto area = juce::Rectangle<float> ((float) picture.getWidth(), (float) picture.getHeight()).withCentre (room.getCentre());
    // Whole pixels are needed because the picture is drawn at integer coordinates; the anchors add
    // this same origin and so stay on their targets.
    return area.getPosition().toInt().toFloat();
}

// The leaders bend at this column, just left of the excerpt, at the callouts' heights.
constexpr float leaderBendX = 980.0f, calloutsTop = 214.0f;

float calloutStep (const Page& page)
{
    // The callouts end higher when there is a footer, clear of its rule at 760. Three callouts
    // above a footer get 172 each, and eight without one get 72 each.
    const float bottom = page.footer != nullptr ? 730.0f : 790.0f;
    return (bottom - calloutsTop) / (float) page.callouts.size();
}

// The order of the callouts (top to bottom) whose leaders cross least, then are shortest.
std::vector<size_t> leastCrossingOrder (const Page& page, const Excerpt& shot, juce::Point<float> origin)
{
    const auto n = page.callouts.size();
    const auto step = calloutStep (page);
    std::vector<size_t> order (n), best;
    // The search has to start from ascending order, since next_permutation stops after the last,
    // descending one. It tries every order, 40320 for eight callouts, and a ninth callout would
    // make that nine times as many.
    std::iota (order.begin(), order.end(), size_t { 0 });
    // Starting from the largest values makes the first order win, so there is a result even if
    // every order has crossings.
    int fewest = std::numeric_limits<int>::max();
    float shortest = std::numeric_limits<float>::max();
    do
    {
        std::vector<juce::Line<float>> leaders;
        float length = 0.0f;
        for (size_t row = 0; row < n; ++row)
        {
            // A row's leader is measured from its bend, 15 below the row's top and so halfway down
            // the title. The level stretch before the bend is left out: it is equally long in
            // every order, and rows at different heights cannot cross there.
            leaders.push_back ({ { leaderBendX, calloutsTop + step * (float) row + 15.0f }, origin + shot.points[order[row]] });
            length += leaders.back().getLength();
        }
        int crossings = 0;
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
                crossings += leaders[a].intersects (leaders[b]) ? 1 : 0;
        // Length only decides between orders with equally many crossings. On a full tie the
        // earlier permutation stays, so the result does not vary between runs.
        if (crossings < fewest || (crossings == fewest && length < shortest))
        {
            fewest = crossings;
            shortest = length;
            best = order;
        }
    } while (std::next_permutation (order.begin(), order.end()));
    return best;
}

// Expects the callouts in their final order, with shot.points[i] belonging to callouts[i]. The
// painting runs from back to front, so moving a step changes what covers what.
juce::Image drawPage (const Page& page, const Excerpt& shot, int number, int count)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (juce::Colours::white.withAlpha (0.035f));
    // The faint grid goes in before everything else so that text and picture lie over it.
    for (int x = 0; x < width; x += 40)
        g.drawVerticalLine (x, 0.0f, (float) height);
    for (int y = 0; y < height; y += 40)
        g.drawHorizontalLine (y, 0.0f, (float) width);

    g.setColour (amber.withAlpha (0.8f));
    g.setFont (font (18.0f, true));
    // The dot is two UTF-8 bytes, which a plain juce::String constructor would not read as one
    // character.
    g.drawText (juce::String::fromUTF8 ("ZOREL  \xc2\xb7  QUICK START"), 80, 34, 600, 24, juce::Justification::centredLeft);
    g.setColour (dimText);
    g.drawText (juce::String (number) + " / " + juce::String (count), width - 280, 34, 200, 24, juce::Justification::centredRight);

    g.setColour (text);
    g.setFont (font (54.0f, true));
    g.drawText (page.heading, 80, 74, 1400, 66, juce::Justification::centredLeft);
    g.setColour (dimText);
    g.setFont (font (23.0f));
    g.drawText (page.summary, 80, 142, 1600, 32, juce::Justification::centredLeft);

    // The panel as the editor paints it, centred below its caption.
    const auto frame = frameFor (shot.image);
    g.setColour (juce::Colour (0xff101111));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (amber.withAlpha (0.85f));
    g.setFont (font (15.0f, true));
    g.drawText (juce::String (page.panelName).toUpperCase(), frame.withHeight (captionHeight).toNearestInt(), juce::Justification::centred);
    const auto origin = excerptOrigin (shot.image);
    g.drawImageAt (shot.image, (int) origin.x, (int) origin.y);
    // The outline follows the picture so that the picture cannot paint over it.
    g.setColour (juce::Colour (0xff3a3c3c));
    g.drawRoundedRectangle (frame, 6.0f, 1.5f);

    const auto n = (int) page.callouts.size();
    // These are the values the ordering used; a different start or step here would bring back
    // crossings that it had ruled out.
    const float top = calloutsTop, step = calloutStep (page);
    for (int i = 0; i < n; ++i)
    {
        const auto& c = page.callouts[(size_t) i];
        const float y = top + step * (float) i;
        const auto anchor = origin + shot.points[(size_t) i];

        g.setColour (amber);
        g.setFont (font (calloutTitleHeight, true));
        g.drawText (juce::String::formatted ("%02d", i + 1), 80, (int) y, 56, 30, juce::Justification::centredLeft);
        g.setColour (calloutTitle);
        g.drawText (c.title, 136, (int) y, 760, 30, juce::Justification::centredLeft);
        g.setColour (calloutBody);
        g.setFont (font (calloutBodyHeight));
        // The title takes the first 32 of each step and the body gets the whole lines that remain,
        // at least one and at most four. A step of 72 leaves 40, which is one line; 96 leaves 64,
        // two lines; 172 would hold six and is capped at four.
        const int lines = juce::jlimit (1, 4, (int) ((step - 32.0f) / calloutBodyHeight));
        // The check uses the same font, width and line count as the drawing below. Change them
        // together, or a shortened body could pass unnoticed.
        requireWhole (font (calloutBodyHeight), c.body, calloutBodyWidth, lines);
        g.drawFittedText (c.body, 136, (int) y + 32, calloutBodyWidth, (int) calloutBodyHeight * lines,
                          juce::Justification::topLeft, lines, 1.0f);

        // The thin leader from the callout to its number on what it explains.
        const juce::Point<float> from (930.0f, y + 15.0f);
        // The direction is taken from the bend, not from the dot where the leader starts, because
        // only the second stretch slants.
        const auto towards = anchor - juce::Point<float> (leaderBendX, from.y);
        const auto reach = towards.getDistanceFromOrigin();
        // The leader stops 12 short of the anchor, at the rim of the 24 wide badge. With towards
        // at (300, 400), reach is 500 and the end moves back by (7.2, 9.6). A shorter leader runs
        // to the anchor itself, which also avoids dividing by zero.
        const auto end = reach > 12.0f ? anchor - towards * (12.0f / reach) : anchor;
        g.setColour (amber.withAlpha (0.55f));
        g.drawLine ({ from, { leaderBendX, from.y } }, 1.2f);
        g.drawLine ({ { leaderBendX, from.y }, end }, 1.2f);
        g.setColour (amber);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (from));
    }
    // The numbers last, over every leader.
    for (int i = 0; i < n; ++i)
        drawBadge (g, origin + shot.points[(size_t) i], i + 1);

    if (page.footer != nullptr)
    {
        g.setColour (juce::Colour (0xff3a3c3c));
        g.drawHorizontalLine (760, 80.0f, 930.0f);
        g.setColour (calloutBody);
        g.setFont (font (22.0f));
        // The footer has room for two lines at a width of 850, and a longer one stops the run just
        // as a long callout does.
        requireWhole (font (22.0f), page.footer, 850, 2);
        g.drawFittedText (page.footer, 80, 770, 850, 50, juce::Justification::topLeft, 2, 1.0f);
    }
    return image;
}

// The position in this table gives the number in the page's corner, while the file names carry a
// number of their own, so moving a page means renaming it too.
std::vector<Page> pages()
{
    using P = Panel;
    // Only the first page has a footer and keeps its callouts in the written order. The others can
    // be shuffled, so none of their texts may lean on the callout before it.
    return {
        { "01-modulation.png", "Modulation", "Pick a modulator, then Ctrl-drag any knob it should move.", "The editor", P::wholeEditor,
          { { "Select a modulator", "Click one of the Mod Engine's tabs to choose the source you want to assign: a macro, key, velocity, a shape or a random module.", { P::modEngine, nullptr, { 0.2f, 0.1f } } },
            { "Ctrl-drag a knob", "Hold Ctrl and drag a knob up or down. The knob joins the selected modulator and the drag sets how deep it moves.", { P::zoruvezi, "Probe", { 0.12f, 0.2f }, { 0.0f, 0.3f } } },
            { "Refine the range", "Every assignment has a row in the targets list; drag its range bar to set where the movement starts and where it ends.", { P::modEngine, "Zoruvezi / Probe modulation range", { 0.8f, 0.3f } } } },
          "Hold Shift for fine steps while you drag. The targets list shows where a modulator goes; the sources list on a control shows what moves it.",
          true },
        { "02-workbench.png", "Material workbench", "One layer at a time: where grains come from and how they sound.", "Material workbench", P::workbench,
          { { "Probe", "Where in the material the grains are read.", { P::workbench, "Probe", { 0.82f, 0.3f } } },
            { "Magnify", "How far around the probe grains may wander.", { P::workbench, "Mag", { 0.93f, 0.3f } } },
            { "Trim", "Start and end of the region the layer plays from.", { P::workbench, nullptr, { 0.1f, 0.55f } } },
            { "Fragment", "The length of each grain.", { P::workbench, "Fragment", { 0.4f, 0.9f } } },
            { "Pitch and pan", "Tune the layer in semitones and place it in the stereo field.", { P::workbench, "Pitch", { 0.5f, 0.9f } } },
            { "Shape and fades", "The window each grain is faded in and out with.", { P::workbench, "Shape", { 0.6f, 0.9f } } },
            { "Hit markers", "Cut the region into sections at transients, or place your own.", { P::workbench, nullptr, { 0.45f, 0.73f } } },
            { "Threshold", "How strong a transient must be to place a marker.", { P::workbench, nullptr, { 0.7f, 0.45f } } } } },
        { "03-zoruvezi.png", "Zoruvezi Engine", "The scheduler that decides when grains start and where they read.", "Zoruvezi Engine", P::zoruvezi,
          { { "Density", "How many grains start each second.", { P::zoruvezi, "Density", { 0.3f, 0.3f } } },
            { "Mode", "Clock, Cloud, Chain, Weave or a single grain per note.", { P::zoruvezi, "Scheduler Mode", { 0.5f, 0.2f } } },
            { "Chance and scatter", "Let grains drop out at random and loosen their timing.", { P::zoruvezi, "Character", { 0.7f, 0.3f } } },
            { "Probe and magnify offsets", "Move every layer's read position and spread together.", { P::zoruvezi, "Probe", { 0.12f, 0.3f } } },
            { "Fragment and pitch offsets", "Lengthen, shorten and retune all layers at once.", { P::zoruvezi, "Fragment", { 0.88f, 0.3f } } },
            { "Shape and fades", "One grain window for the whole engine.", { P::zoruvezi, "Zoruvezi envelope", { 0.5f, 0.55f } } },
            { "Drift", "Slow wandering of the offsets over time.", { P::zoruvezi, "Zoruvezi direction", { 0.5f, 0.8f } } } } },
        { "04-grain-cloud.png", "Grain cloud", "Play the sound by hand: macros on a pad, output at its edges.", "Grain cloud", P::grainCloud,
          { { "Output pan", "Where the whole mix sits between left and right.", { P::grainCloud, "Cloud Pan/Width", { 0.5f, 0.1f }, { 0.3f, 0.75f } } },
            { "Width", "From mono to wider than the material itself.", { P::grainCloud, "Cloud Pan/Width", { 0.5f, 0.05f }, { 0.7f, 0.25f } } },
            { "Macro Y rail", "The vertical macro, also draggable on its own rail.", { P::grainCloud, "Macro Y", { 0.05f, 0.5f } } },
            { "Output gain and limiter", "The level leaving the instrument, with a limiter to keep it safe.", { P::grainCloud, "Stereo output level, gain and dynamics threshold", { 0.95f, 0.5f } } },
            { "The X/Y handle", "Drag it to move both macros at once; flashes show grains as they start.", { P::grainCloud, "Cloud XY handle", { 0.5f, 0.5f } } },
            { "Macro X rail", "The horizontal macro on its own rail.", { P::grainCloud, "Macro X", { 0.5f, 0.92f } } },
            { "Macros M1 and M2", "Two more macros for anything the modulators should follow.", { P::grainCloud, "M1", { 0.05f, 0.1f } } } } },
        { "05-conduit.png", "Conduit", "The material selector ring: which layers play, and which one you edit.", "Conduit", P::selector,
          { { "Scheduler preview", "The lit dots follow the grains the scheduler starts.", { P::selector, nullptr, { 0.5f, 0.2f } } },
            { "Choose the layer to edit", "Click a layer's glyph around the ring to open it in the workbench.", { P::selector, nullptr, { 0.3f, 0.05f } } },
            { "The conduit knob", "Sets how grains pick their layer, from one to all six.", { P::selector, "Material selector", { 0.5f, 0.5f } } },
            { "Layer actions", "Right-click a layer to bypass, solo, copy, paste or clear it.", { P::selector, nullptr, { 0.12f, 0.42f } } },
            { "Chaos", "Lets the layer choice jump at random.", { P::selector, "Material selection randomness", { 0.6f, 0.85f } } },
            { "Drone", "Keeps one voice sounding without MIDI.", { P::selector, "Drone", { 0.15f, 0.85f } } } } },
    };
}
} // namespace

std::vector<TutorialPage> drawTutorialPages()
{
    // One stage serves all the pages, which are shot in table order.
    EditorStage stage;
    std::vector<TutorialPage> result;
    const auto all = pages();
    // The room is what the frame leaves inside its caption and margins, 714 by 510. A picture
    // within that size fits its frame without covering the caption.
    const juce::Point<int> room { (int) excerpt.getWidth() - 16, (int) (excerpt.getHeight() - captionHeight) - 16 };
    for (size_t i = 0; i < all.size(); ++i)
    {
        std::vector<Anchor> anchors;
        for (const auto& c : all[i].callouts)
            anchors.push_back (c.anchor);
        // The anchors are passed in table order, and the code below relies on the points coming
        // back in that order.
        auto shot = stage.shoot (all[i].panel, anchors, room);

        // A copy is reordered so that the table stays intact as the source to read from.
        auto page = all[i];
        if (! page.steps)
        {
            std::vector<size_t> order;
            // Drawing works out this origin again from the same image, so both agree as long as
            // the image is not changed in between.
            const auto origin = excerptOrigin (shot.image);
            order = leastCrossingOrder (page, shot, origin);
            // The points are copied because they are overwritten in place. With the order 1, 0 the
            // first step replaces point 0, which the second step still needs.
            const auto points = shot.points;
            for (size_t k = 0; k < order.size(); ++k)
            {
                page.callouts[k] = all[i].callouts[order[k]];
                shot.points[k] = points[order[k]];
            }
        }
        // The reordered page and its points go in together, and the index becomes a page number
        // counted from 1.
        result.push_back ({ all[i].fileName, drawPage (page, shot, (int) i + 1, (int) all.size()) });
    }
    return result;
}
} // namespace zorel_images
