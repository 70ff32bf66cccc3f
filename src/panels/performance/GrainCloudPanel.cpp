/*
 * Builds and lays out the panel's controls, turns clicks on them into macro selections, and draws
 * the art beneath and above the children. A click travels through selectMacro or mouseDown to
 * onMacroSelected; the panel doesn't mark a macro itself but waits for selectedSourceChanged to
 * report the chosen source. Names run both ways: refreshMarker copies them from the model to a
 * marker, and commitRename sends an edited one out through onMacroRenamed. The index 0 to 3 is
 * shared by the markers, MacroAxis and the modulation source slots, so their order has to agree.
 * Layout must precede drawing, because the art is placed from the children's bounds.
 */
#include "panels/performance/GrainCloudPanel.h"

#include <cmath>

#include "processor/modulation/ModulationModel.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr int maxNameLength = 10;
// Indexed by MacroAxis value. These strings are also what shownName compares a model name with, so
// changing one changes which names count as default.
constexpr const char* defaultNames[] = { "X", "Y", "M1", "M2" };
const juce::Identifier& mutedProperty = zorelui::modulationDiscoveryMutedProperty;

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundToEven (float v)
{
    return static_cast<int> (std::nearbyint (v));
}

// Whether the component or its nearest ancestor carrying the property is muted.
bool discoveryMutedAt (const juce::Component* c)
{
    // The nearest carrier decides even when its value is false, so a component can opt out of a
    // muted ancestor. With no carrier up to the top, the answer is not muted.
    for (; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (mutedProperty))
            return static_cast<bool> (c->getProperties()[mutedProperty]);
    return false;
}

// The mute blend comes first and the alpha last, so muted and normal captions have the same
// translucency, 0xad of 255 or about 68%.
juce::Colour captionColour (const juce::Component* c)
{
    auto colour = zorelui::color::textPrimary;
    if (discoveryMutedAt (c))
        colour = colour.interpolatedWith (juce::Colour (zorelui::discoveryMuteGrey), zorelui::discoveryMuteProportion);
    return colour.withAlpha (static_cast<juce::uint8> (0xad));
}

// A trapezoid of the tab's height: `narrowY` is the 36-wide edge, `baseY` the 48-wide one.
juce::Path tabPath (float cx, float baseY, float narrowY)
{
    // The direction follows from the arguments: a narrowY above baseY makes a tab that rises, one
    // below it a tab that hangs down.
    juce::Path p;
    p.startNewSubPath (cx - 24.0f, baseY);
    p.lineTo (cx - 18.0f, narrowY);
    p.lineTo (cx + 18.0f, narrowY);
    p.lineTo (cx + 24.0f, baseY);
    p.closeSubPath();
    return p;
}
} // namespace

//==============================================================================
GrainCloudPanel::MacroMarker::MacroMarker()
{
    // A single click only selects; a double click edits. The last false makes losing the focus
    // commit the typed text rather than discard it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setFont (compat::FontOptions (7.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, zorelui::color::textPrimary.withAlpha (static_cast<juce::uint8> (0xad)));
    nameLabel.setBorderSize ({ 0, 0, 0, 0 });
    // The label makes a new editor for each edit, so the limit and the change handler have to be
    // installed each time one is shown.
    nameLabel.onEditorShow = [this]
    {
        auto* editor = nameLabel.getCurrentTextEditor();
        if (editor == nullptr)
            return;
        editor->setInputRestrictions (maxNameLength);
        editor->onTextChange = [editor]
        {
            const auto text = editor->getText();
            const auto kept = GrainCloudPanel::keptName (text);
            // Unchanged text returns early, which leaves the caret and any selection alone during
            // ordinary upper-case typing.
            if (text == kept)
                return;
            // The caret is read before setText can move it, then limited to the new length.
            // Passing false to setText sends no change message, so this handler isn't entered
            // again.
            const auto caret = editor->getCaretPosition();
            editor->setText (kept, false);
            editor->setCaretPosition (juce::jmin (caret, kept.length()));
        };
    };
    addAndMakeVisible (nameLabel);
    // The label covers most of the marker and takes the mouse there. Listening to it and its
    // children lets a press on the name select the macro just as one on the prefix does.
    nameLabel.addMouseListener (this, true);
}

GrainCloudPanel::MacroMarker::~MacroMarker()
{
    nameLabel.removeMouseListener (this);
}

void GrainCloudPanel::MacroMarker::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onSelect)
        onSelect();
}

void GrainCloudPanel::MacroMarker::mouseDoubleClick (const juce::MouseEvent& e)
{
    // This makes the painted prefix open the editor too; on the label itself an editor may already
    // be open, and showEditor then does nothing.
    if (e.mods.isLeftButtonDown())
        nameLabel.showEditor();
}

juce::Colour GrainCloudPanel::MacroMarker::textColour() const
{
    if (selected)
        return zorelui::instanceAccent (this, zorelui::color::accentTertiary);
    return captionColour (this);
}

void GrainCloudPanel::MacroMarker::paint (juce::Graphics& g)
{
    g.fillAll (zorelui::color::panelBottom);
    g.setColour (textColour());
    g.setFont (compat::FontOptions (7.0f, juce::Font::plain));
    g.drawText (defaultName + ":", getLocalBounds(), juce::Justification::centredLeft, true);
}

void GrainCloudPanel::MacroMarker::resized()
{
    // Rounded up so that the name never starts inside the prefix's last partial pixel.
    const auto prefix = static_cast<int> (std::ceil (compat::textWidth (compat::FontOptions (7.0f, juce::Font::plain),
                                                                        defaultName + ":")));
    // Leaves 3 pixels after the prefix and 8 at the right end. A marker 60 wide with a prefix of 8
    // puts the label at x = 11 with a width of 41; a marker too narrow gets a width of 0.
    nameLabel.setBounds (prefix + 3, 0, juce::jmax (getWidth() - prefix - 3 - 8, 0), getHeight());
}

//==============================================================================
GrainCloudPanel::GrainCloudPanel() : PanelFrame ("GrainCloudPanel")
{
    setName ("Grain cloud");

    for (auto* knob : { &macroKnob1, &macroKnob2 })
    {
        knob->setKnobSize (0);
        knob->setLabelPlacement (2);
        auto& slider = knob->primarySlider;
        slider.setRange (0.0, 1.0, 0.0001);
        slider.setDoubleClickReturnValue (true, 0.0);
        slider.setTooltip ("Click to select this macro in the Mod Engine; drag to adjust. Double-click resets.");
        // A value of 0.255 reads "25.5%". Setting the function doesn't rewrite text already shown,
        // hence the updateText call after it.
        slider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 1) + "%"; };
        slider.updateText();
        // The true also reports presses on the knob's nested children, among them the slider; they
        // arrive in GrainCloudPanel::mouseDown.
        knob->addMouseListener (this, true);
        addAndMakeVisible (*knob);
    }

    for (int i = 0; i < 4; ++i)
    {
        auto& marker = markers[(size_t) i];
        marker.defaultName = defaultNames[i];
        marker.nameLabel.setName ("Macro " + marker.defaultName + " name");
        marker.nameLabel.setTooltip ("Double-click to name this macro.");
        // The index is captured by value, since the loop variable is gone by the time the callback
        // runs.
        marker.onSelect = [this, i] { selectMacro (static_cast<MacroAxis> (i)); };
        marker.nameLabel.onTextChange = [this, i] { commitRename (i); };
        addAndMakeVisible (marker);
    }

    for (auto* rail : { &macroXRail, &macroYRail })
    {
        // The cloud view is already listening to both rails, having been constructed with them.
        // Without a notification its dot stays put until the first layout places it.
        rail->setValue (0.5, juce::dontSendNotification);
        rail->setDoubleClickReturnValue (true, 0.5);
    }

    // This slider and the pan slider are not added as children: they hold range, value and reset
    // value, and panWidthBar is their visible face. Width rests at 1.0, the middle of 0 to 2.
    widthSlider.setName ("Global Width");
    widthSlider.setRange (0.0, 2.0, 0.0001);
    widthSlider.setValue (1.0, juce::dontSendNotification);
    widthSlider.setDoubleClickReturnValue (true, 1.0);
    panSlider.setName ("Global Pan");
    panSlider.setRange (-1.0, 1.0, 0.0001);
    panSlider.setDoubleClickReturnValue (true, 0.0);

    cloudView.setTooltip ("Grain cloud: drag the dot to move Macro X and Y together.");
    // Later children lie in front, so where bounds overlap these cover the knobs and markers added
    // above.
    for (auto* child : std::initializer_list<juce::Component*> { &cloudView, &panWidthBar, &macroXRail, &macroYRail, &outputMeter })
        addAndMakeVisible (child);

    macroXRail.setTooltip ("Macro X: click to select X in the Mod Engine; drag horizontally to change its value. "
                           "Double-click to reset.");
    macroYRail.setTooltip ("Macro Y: click to select Y in the Mod Engine; drag vertically to change its value. "
                           "Double-click to reset.");
    macroXRail.onPress = [this] { selectMacro (MacroAxis::x); };
    macroYRail.onPress = [this] { selectMacro (MacroAxis::y); };
}

GrainCloudPanel::~GrainCloudPanel()
{
    // The selection keeps a pointer to this panel as listener, so it has to be unregistered here;
    // that also means a bound selection must outlive the panel.
    if (selection != nullptr)
        selection->removeListener (this);
    macroKnob1.removeMouseListener (this);
    macroKnob2.removeMouseListener (this);
}

// Only asks the owner. The marker's highlight changes when the selection answers through
// selectedSourceChanged, so a request the owner ignores leaves the display unchanged.
void GrainCloudPanel::selectMacro (MacroAxis axis)
{
    if (onMacroSelected)
        onMacroSelected (axis);
}

void GrainCloudPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! onMacroSelected)
        return;
    // The event names the innermost component pressed, usually a child of the knob, so both the
    // knob and its descendants are tested. Presses on the bare panel also come here and match
    // neither.
    const auto* c = e.eventComponent;
    if (c == &macroKnob1 || macroKnob1.isParentOf (c))
        onMacroSelected (MacroAxis::macro1);
    else if (c == &macroKnob2 || macroKnob2.isParentOf (c))
        onMacroSelected (MacroAxis::macro2);
}

//==============================================================================
juce::String GrainCloudPanel::keptName (const juce::String& text)
{
    // Upper-casing comes before the cut, so the limit counts the characters finally shown: "lead
    // vocals" becomes "LEAD VOCAL".
    return text.toUpperCase().substring (0, maxNameLength);
}

juce::String GrainCloudPanel::shownName (const juce::String& name, const juce::String& defaultName)
{
    // The comparison is exact and made on the name as the model holds it, before any upper-casing.
    // A default name gives an empty label because the painted prefix already shows it.
    return name == defaultName ? juce::String() : keptName (name);
}

void GrainCloudPanel::bindMacroNames (ModulationModel& model, ModulationSelection& shared)
{
    // Binding again first leaves the former selection, so the panel never listens to two at once.
    if (selection != nullptr)
        selection->removeListener (this);
    selection = &shared;
    selection->addListener (this);
    // Called once by hand so that a source chosen before the binding is highlighted straight away.
    selectedSourceChanged();

    // The callback holds the model by reference, as do the subscriptions below, so the model has
    // to stay alive as long as they can run.
    onMacroRenamed = [&model] (int index, const juce::String& name)
    {
        // An index that toModulatorId doesn't accept falls back to macroX; commitRename passes
        // only 0 to 3.
        const auto slot = domain::toModulatorId (index).value_or (domain::ModulatorId::macroX);
        model.setSourceName (slot, name);
    };
    for (int i = 0; i < 4; ++i)
    {
        macroNameSubscriptions[(size_t) i] = model.notifications.subscribeSource (
            static_cast<domain::ModulatorId> (i), [this, i, &model] (const auto&) { refreshMarker (i, model); });
        // The subscription covers later changes only, so the present name is fetched here.
        refreshMarker (i, model);
    }
}

void GrainCloudPanel::refreshMarker (int index, ModulationModel& model)
{
    auto& marker = markers[(size_t) index];
    // Label::setText closes an open editor, which would throw away what the user is typing.
    if (marker.nameLabel.isBeingEdited())
        return;
    const auto name = model.sourceName (static_cast<domain::ModulatorId> (index));
    // A notification here would run commitRename and write the shortened, upper-case or empty
    // display text back to the model.
    marker.nameLabel.setText (shownName (name, marker.defaultName), juce::dontSendNotification);
}

void GrainCloudPanel::commitRename (int index)
{
    auto& label = markers[(size_t) index].nameLabel;
    const auto text = keptName (label.getText());
    // Puts the kept form back into the label silently; a notification would call this method
    // again. An empty text is passed on as it is.
    label.setText (text, juce::dontSendNotification);
    if (onMacroRenamed)
        onMacroRenamed (index, text);
}

void GrainCloudPanel::selectedSourceChanged()
{
    // Without a selection, or with a source outside 0 to 3, no marker matches and all four return
    // to the caption colour.
    const auto chosen = selection != nullptr ? selection->selectedSource() : std::nullopt;
    for (int i = 0; i < 4; ++i)
    {
        auto& marker = markers[(size_t) i];
        marker.selected = chosen.has_value() && static_cast<int> (*chosen) == i;
        // The label holds its own copy of the colour, whereas the prefix asks textColour at each
        // paint; both must change together.
        marker.nameLabel.setColour (juce::Label::textColourId, marker.textColour());
        marker.repaint();
    }
}

//==============================================================================
void GrainCloudPanel::resized()
{
    // Space is handed out from the bottom: the X rail's strip, then the marker row. At 300 by 200
    // the strip is 20 high, rest is 180 and the markers start at my = 168. The minimums keep the
    // heights from going negative in a small panel.
    const auto w = getWidth(), h = getHeight();
    const auto strip = juce::jmin (20, h);
    const auto rest = h - strip;
    const auto mh = juce::jmin (12, rest);
    const auto my = rest - mh;

    const auto avail = w >= 65 ? w - 64 : 0;
    // Marker widths are differences of rounded-down edges, so no pixel is lost or shared. A width
    // of 102 gives avail 38, edges 0, 9, 19, 28, 38 and widths 9, 10, 9, 10.
    const int edges[] = { 0, avail / 4, avail / 2, 3 * avail / 4, avail };
    for (size_t i = 0; i < markers.size(); ++i)
        markers[i].setBounds (32 + edges[i], my, edges[i + 1] - edges[i], mh);

    panWidthBar.setBounds (28, 10, w - 56, 20);
    const auto bar = panWidthBar.getBounds();
    // The height in the bar that the dials are centred on: 10 + 2 + 0.40625 * 16 = 18.5.
    const auto yc = static_cast<float> (bar.getY()) + 2.0f + 0.40625f * static_cast<float> (bar.getHeight() - 4);
    const auto placeKnob = [yc] (ZorelControlKnobBase& knob, float x)
    {
        // The size is set before dialCentre is read, so the centre used for placing belongs to
        // that size.
        knob.setSize (38, 34);
        const auto c = knob.dialCentre();
        knob.setTopLeftPosition (roundToEven (x - c.x), roundToEven (yc - c.y));
    };
    placeKnob (macroKnob1, 13.5f);
    placeKnob (macroKnob2, static_cast<float> (w) - 13.5f);

    const auto iw = juce::jmax (w - 8, 0);
    macroYRail.setBounds (4, 40, juce::jmin (20, iw), juce::jmax (my - 40, 0));
    const auto railW = macroYRail.getWidth();
    // The Y rail takes its width first and the meter gets what remains: with iw = 30 the rail is
    // 20 wide and the meter 10, leaving none for the pad.
    const auto meterW = juce::jmin (20, iw - railW);
    outputMeter.setBounds (iw - meterW + 4, 40, meterW, macroYRail.getHeight());

    const auto padTop = bar.getBottom();
    // At 300 by 200 the pad is 300 - 8 - 20 - 20 = 252 wide and runs from y = 30 to 168. When the
    // marker row starts above the bar's bottom, as at a height of 60 where my is 28, the pad gets
    // a height of 0, which drawOver tests for.
    const auto padW = iw - railW - meterW;
    if (my < padTop)
        cloudView.setBounds (railW + 4, my, padW, 0);
    else
        cloudView.setBounds (railW + 4, padTop, padW, my - padTop);
    macroXRail.setBounds (31, rest, juce::jmax (w, 62) - 62, strip);
}

//==============================================================================
void GrainCloudPanel::setArtDrawnDirectly (bool direct)
{
    artDrawnDirectly = direct;
    repaint();
}

GrainCloudPanel::ArtKey GrainCloudPanel::artKey() const
{
    // Whatever drawUnder or drawOver reads must be in this key, or the cached art goes stale when
    // it changes. Discovery muting is covered because captionColour has already blended it into
    // the colours.
    ArtKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.bar = panWidthBar.getBounds();
    key.pad = cloudView.getBounds();
    key.knob1 = getLocalPoint (&macroKnob1, macroKnob1.dialCentre());
    key.knob2 = getLocalPoint (&macroKnob2, macroKnob2.dialCentre());
    key.colours = { zorelui::color::panelBottom, zorelui::color::border, captionColour (&panWidthBar.widthRail),
                    captionColour (&panWidthBar.panRail), zorelui::instanceAccent (this, zorelui::color::accentPrimary) };
    return key;
}

// The pad fills itself, but its repaints reach the frame and the tab drawn over
// its edge, and at a fractional scale a sliver of what lies round it: both are
// copies of art composed once, and only the pieces a repaint reaches.
void GrainCloudPanel::paint (juce::Graphics& g)
{
    if (artDrawnDirectly)
    {
        drawUnder (g);
        return;
    }
    const auto key = artKey();
    const auto moving = under.moving (g, getWidth(), getHeight());
    if (! (key == underKey) || under.needsComposing (g, getWidth(), getHeight()))
    {
        // In motion, drawn until it rests rather than composed at every frame.
        if (moving)
        {
            // underKey is left as it was, so the first paint at rest still sees a difference and
            // composes.
            drawUnder (g);
            return;
        }
        under.compose (g, getWidth(), getHeight(), [this] (juce::Graphics& ig) { drawUnder (ig); });
        underKey = key;
    }
    under.paint (g);
}

// Runs after the children have painted, which puts the tabs, frame lines and captions on top of
// the bar and pad. It follows the steps of paint with a cache and key of its own.
void GrainCloudPanel::paintOverChildren (juce::Graphics& g)
{
    if (artDrawnDirectly)
    {
        drawOver (g);
        return;
    }
    const auto key = artKey();
    const auto moving = over.moving (g, getWidth(), getHeight());
    if (! (key == overKey) || over.needsComposing (g, getWidth(), getHeight()))
    {
        if (moving)
        {
            drawOver (g);
            return;
        }
        over.compose (g, getWidth(), getHeight(), [this] (juce::Graphics& ig) { drawOver (ig); });
        overKey = key;
    }
    over.paint (g);
}

void GrainCloudPanel::drawUnder (juce::Graphics& g)
{
    // The outline spans the full width from the bar's top and leaves out a 29 by 29 square at each
    // bottom corner. A panel no taller than the bar's top draws nothing.
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto top = static_cast<float> (panWidthBar.getY());
    if (h <= top)
        return;
    juce::Path p;
    p.startNewSubPath (0.0f, top);
    p.lineTo (w, top);
    p.lineTo (w, h - 29.0f);
    p.lineTo (w - 29.0f, h - 29.0f);
    p.lineTo (w - 29.0f, h);
    p.lineTo (29.0f, h);
    p.lineTo (29.0f, h - 29.0f);
    p.lineTo (0.0f, h - 29.0f);
    p.closeSubPath();
    g.setColour (zorelui::color::panelBottom);
    g.fillPath (p.createPathWithRoundedCorners (2.0f));
}

void GrainCloudPanel::drawOver (juce::Graphics& g)
{
    namespace color = zorelui::color;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // For a width of at least 0.5 this is just half the width: 299.5 / 2 + 0.25 = 150 at 300.
    const auto cx = juce::jmax (w - 0.5f, 0.0f) / 2.0f + 0.25f;
    const auto barTop = static_cast<float> (panWidthBar.getY());
    const auto pad = cloudView.getBounds().toFloat();
    const auto m1 = getLocalPoint (&macroKnob1, macroKnob1.dialCentre());
    const auto m2 = getLocalPoint (&macroKnob2, macroKnob2.dialCentre());

    g.setColour (color::panelBottom);
    g.fillPath (tabPath (cx, barTop, barTop - 7.0f));
    if (pad.getHeight() > 0.0f)
        g.fillPath (tabPath (cx, pad.getY(), pad.getY() + 7.0f));

    // The frame that ties the bar, the knobs and the pad together.
    juce::Path frame;
    // Quarter-pixel offsets keep the half-pixel stroke to one side of an edge: centred on 0.25 it
    // covers 0 to 0.5. The line starts and stops 14 pixels from the dial centres, leaving the
    // knobs free.
    frame.startNewSubPath (m1.x + 14.0f, barTop + 0.25f);
    frame.lineTo (cx - 24.0f, barTop + 0.25f);
    frame.lineTo (cx - 18.0f, barTop - 6.75f);
    frame.lineTo (cx + 18.0f, barTop - 6.75f);
    frame.lineTo (cx + 24.0f, barTop + 0.25f);
    frame.lineTo (m2.x - 14.0f, barTop + 0.25f);

    // Follows drawUnder's sides and corner cut-outs a quarter pixel off its edges, so the 29s
    // there and the 28.75s here must change together.
    frame.startNewSubPath (0.25f, m1.y + 14.0f);
    frame.lineTo (0.25f, h - 28.75f);
    frame.lineTo (28.75f, h - 28.75f);
    frame.lineTo (28.75f, h - 0.25f);
    frame.lineTo (w - 28.75f, h - 0.25f);
    frame.lineTo (w - 28.75f, h - 28.75f);
    frame.lineTo (w - 0.25f, h - 28.75f);
    frame.lineTo (w - 0.25f, m2.y + 14.0f);

    if (pad.getHeight() > 0.0f)
    {
        // The stroke lies in the outer half of the inset pixel: a pad top at 30 gives t = 30.75,
        // covering 30.5 to 31.
        const auto l = std::floor (pad.getX()) + 0.75f, r = std::floor (pad.getRight()) - 0.75f;
        const auto t = std::floor (pad.getY()) + 0.75f, b = std::floor (pad.getBottom()) - 0.75f;
        frame.startNewSubPath (l, t);
        frame.lineTo (cx - 24.0f, t);
        frame.lineTo (cx - 18.0f, t + 7.0f);
        frame.lineTo (cx + 18.0f, t + 7.0f);
        frame.lineTo (cx + 24.0f, t);
        frame.lineTo (r, t);
        frame.lineTo (r, b);
        frame.lineTo (l, b);
        frame.closeSubPath();
    }
    g.setColour (color::border);
    g.strokePath (frame.createPathWithRoundedCorners (2.0f), juce::PathStrokeType (0.5f));

    g.setFont (compat::FontOptions (7.0f, juce::Font::plain));
    g.setColour (captionColour (&panWidthBar.widthRail));
    g.drawText ("WIDTH", juce::Rectangle<float> (cx - 21.0f, barTop - 8.75f, 42.0f, 10.0f), juce::Justification::centred, false);
    if (pad.getHeight() > 0.0f)
    {
        g.setColour (captionColour (&panWidthBar.panRail));
        g.drawText ("PAN", juce::Rectangle<float> (cx - 21.0f, pad.getY() - 0.75f, 42.0f, 9.0f), juce::Justification::centred, false);
    }

    g.setFont (compat::FontOptions (8.0f, juce::Font::bold));
    g.setColour (zorelui::instanceAccent (this, color::accentPrimary).withAlpha (static_cast<juce::uint8> (0xe6)));
    // Both captions take their height from the first knob, so they stay on one line. A dial centre
    // at y = 18.5 gives 30.
    const auto captionY = static_cast<float> (roundToEven (m1.y + 11.5f));
    g.drawText ("M1", juce::Rectangle<float> (static_cast<float> (roundToEven (m1.x - 15.0f)), captionY, 30.0f, 10.0f),
                juce::Justification::centred, false);
    g.drawText ("M2", juce::Rectangle<float> (static_cast<float> (roundToEven (m2.x - 15.0f)), captionY, 30.0f, 10.0f),
                juce::Justification::centred, false);
}
} // namespace zorel
