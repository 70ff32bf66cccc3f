/*
 * Paints popup menus and tooltips in the theme's colours and decides how large they are. Both item
 * callbacks end in one shared painter; the one with options also hands over the menu's target
 * component, from which the accents are taken. Tooltips are laid out twice, once to find their
 * bounds and again to paint them, so both passes must keep the same font, wrapping and padding.
 * Menu widths are estimated from the character count instead, to match the margins the painter
 * leaves around the text.
 */
#include "ui/ZorelPopupMenuLookAndFeel.h"

#include <algorithm>
#include <cmath>

#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr float textHeight = 10.0f;
constexpr int maxTooltipWidth = 276;
// Both paddings are totals for two sides: 16 is 8 left and 8 right, 10 is 5 above and 5 below,
// which is where drawTooltip starts its text.
constexpr int tooltipPaddingX = 16;
constexpr int tooltipPaddingY = 10;

compat::FontOptions menuFont()
{
    return compat::FontOptions (textHeight, juce::Font::plain);
}

juce::Colour withAlpha (juce::Colour c, int alpha)
{
    // The cast selects the 0..255 overload; a plain int would be ambiguous between that one and
    // the 0..1 float version. The alpha replaces the colour's own instead of scaling it.
    return c.withAlpha ((juce::uint8) alpha);
}

juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, menuFont(), zorelui::color::textPrimary);
    juce::TextLayout layout;
    layout.createLayout (s, maxWidth);
    return layout;
}

// Layers go down in order: highlight, tick, text, chevron. `textColour` may be null, which leaves
// the theme's choice in place.
void drawMenuItem (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area, bool isSeparator,
                   bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                   const juce::Colour* textColour)
{
    using namespace zorelui;
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = area.getWidth(), h = area.getHeight();
    const auto accent = [component] (juce::Colour c) { return instanceAccent (component, c); };

    if (isSeparator)
    {
        const auto left = x + 6.0f, right = x + (float) w - 6.0f;
        if (right > left)
        {
            g.setColour (withAlpha (color::border, 115));
            // The integer division keeps the line on a whole pixel row: in a separator 5 high it
            // fills the middle row, at offset 2.
            g.fillRect (juce::Rectangle<float> (left, y + (float) (h / 2), right - left, 1.0f));
        }
        return;
    }

    // A disabled item gets no highlight even under the pointer.
    if (isHighlighted && isActive)
    {
        const auto fw = (float) std::max (w - 6, 0), fh = (float) std::max (h - 2, 0);
        g.setColour (withAlpha (accent (color::accentPrimary), 46));
        g.fillRoundedRectangle (x + 3.0f, y + 1.0f, fw, fh, 2.0f);
        g.setColour (withAlpha (accent (color::accentPrimary), 148));
        // Half a pixel further in than the fill and one pixel smaller, so the 1-pixel stroke stays
        // within the fill's edge.
        g.drawRoundedRectangle (x + 3.5f, y + 1.5f, std::max (fw - 1.0f, 0.0f), std::max (fh - 1.0f, 0.0f), 2.0f, 1.0f);
    }

    if (isTicked)
    {
        g.setColour (withAlpha (accent (color::accentHighlight), 224));
        // The dot covers x 10 to 14, inside the 20 pixels left free before the text, so ticked and
        // unticked items keep their text aligned.
        g.fillEllipse (x + 10.0f, y + (float) (h / 2) - 2.0f, 4.0f, 4.0f);
    }

    // The text box starts 20 from the left and ends 10 from the right: a row 134 wide leaves 134 -
    // 20 - 10 = 104. Rows narrower than 20 get an empty box, not a negative width.
    const auto tw = std::max (w - 20, 0);
    const auto indent = std::min (tw, 10);
    const juce::Rectangle<int> textBox (area.getX() + 10 + indent, area.getY(), tw - indent, std::max (h, 0));
    juce::Colour colour = isActive ? withAlpha (discoveryMuted (component, color::textPrimary), 235)
                                   : withAlpha (accent (color::accentMuted), 115);
    // A custom colour replaces the hue but keeps the alpha picked above, 235 or 115, so a disabled
    // item still looks dimmed.
    if (textColour != nullptr)
        colour = textColour->withAlpha (colour.getAlpha());
    g.setColour (colour);
    g.setFont (menuFont());
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (hasSubMenu)
    {
        const auto cy = y + (float) (h / 2);
        const auto right = x + (float) w;
        juce::Path chevron;
        chevron.startNewSubPath (right - 15.0f, cy - 4.0f);
        chevron.lineTo (right - 10.0f, cy);
        chevron.lineTo (right - 15.0f, cy + 4.0f);
        g.setColour (withAlpha (accent (color::accentPrimary), 209));
        g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

// An item with ID 0 shows the chevron even when its submenu is empty. With any other ID the
// submenu must directly hold at least one entry that is not a separator.
bool showsSubMenuChevron (const juce::PopupMenu::Item& item)
{
    if (item.subMenu == nullptr)
        return false;
    if (item.itemID == 0)
        return true;
    for (juce::PopupMenu::MenuItemIterator it (*item.subMenu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

void ZorelPopupMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    using namespace zorelui;
    const auto w = (float) width, h = (float) height;
    // Alpha is forced to full so that nothing behind the menu or tooltip shows through the fill.
    g.setColour (color::panelBottom.withAlpha ((juce::uint8) 255));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (color::border);
    // The quarter-pixel inset keeps the whole half-pixel stroke inside the bounds, where it is not
    // clipped.
    g.drawRoundedRectangle (0.25f, 0.25f, std::max (w - 0.5f, 0.0f), std::max (h - 0.5f, 0.0f), 2.0f, 0.5f);
}

void ZorelPopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                   bool hasSubMenu, const juce::String& text, const juce::String&,
                                                   const juce::Drawable*, const juce::Colour* textColour)
{
    // There is no component to take an accent from in this callback. The shortcut text and the
    // icon are not drawn.
    drawMenuItem (nullptr, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, textColour);
}

void ZorelPopupMenuLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                              bool isHighlighted, const juce::PopupMenu::Item& item,
                                                              const juce::PopupMenu::Options& options)
{
    const auto colour = item.colour;
    // A colour of ARGB 0 is an item's default and means none was set, so null is passed and the
    // theme colour applies.
    drawMenuItem (options.getTargetComponent(), g, area, item.isSeparator, item.isEnabled, isHighlighted,
                  item.isTicked, showsSubMenuChevron (item), item.text,
                  colour.getARGB() != 0 ? &colour : nullptr);
}

void ZorelPopupMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                           int& idealWidth, int& idealHeight)
{
    idealHeight = isSeparator ? 5 : 18;
    const auto characters = (double) text.length();
    // The added 30 equals the margins around the text box in drawMenuItem. 20 characters give 104
    // + 30 = 134; up to 16 characters the minimum of 85 applies, giving 115.
    idealWidth = std::max ((int) std::trunc (characters * 5.2), 85) + 30;
}

juce::Rectangle<int> ZorelPopupMenuLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                                  juce::Point<int> screenPos,
                                                                  juce::Rectangle<int> parentArea)
{
    // The floor of 17 keeps the wrapping width at 1 or more in a tiny parent. A parent 200 wide
    // wraps at 184, one of 276 or wider at 260.
    const auto lineWidth = std::max (std::min (parentArea.getWidth(), maxTooltipWidth), 17) - tooltipPaddingX;
    const auto layout = tooltipLayout (tipText, (float) lineWidth);
    // Rounding up keeps the widest line from wrapping again when painted: a text 100.3 wide gives
    // 101 + 16 = 117, and drawTooltip takes the 16 off again.
    const auto w = std::min ((int) std::ceil (layout.getWidth()) + tooltipPaddingX, parentArea.getWidth());
    const auto h = std::min ((int) std::ceil (layout.getHeight()) + tooltipPaddingY, parentArea.getHeight());

    // Always right of and below the pointer, pushed back inside the parent; when
    // the tooltip cannot fit, its left and top edges stay visible.
    const auto x = std::max (std::min (screenPos.x + 12, parentArea.getRight() - w), parentArea.getX());
    // With a parent from 0 to 600 and a tooltip 40 high, a pointer at 590 asks for 608 and gets
    // 560. The outer max comes last so that the top edge wins when both limits conflict.
    const auto y = std::max (std::min (screenPos.y + 18, parentArea.getBottom() - h), parentArea.getY());
    return { x, y, std::max (w, 0), std::max (h, 0) };
}

void ZorelPopupMenuLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawPopupMenuBackground (g, width, height);
    // Must wrap as in getTooltipBounds, or the lines could break differently from the height
    // reserved for them. The minimum of 1 covers widths of 16 or less.
    const auto layout = tooltipLayout (text, (float) std::max (width - tooltipPaddingX, 1));
    layout.draw (g, juce::Rectangle<float> (8.0f, 5.0f, (float) (width - tooltipPaddingX),
                                            (float) (height - tooltipPaddingY)));
}
} // namespace zorel
