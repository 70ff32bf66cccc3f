/*
 * Builds, lays out and draws a dimmed overlay holding a centred card of tutorial pages. The
 * constructor settles the page list, wires the buttons and makes one dot for each page, so dot k
 * stands for page k from then on. Arrows, dots and the left and right keys all change page through
 * selectPage, which clamps the index, updates the controls and repaints. Layout and drawing meet
 * in the stored areas: resized computes them and paint reads them.
 */
#include "editor/TutorialPanel.h"

#include <ZorelTutorialImages.h>

#include "ui/PointerModifiers.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

// The card is cardMargin smaller than its frame in total, so 24 units show on each side. The
// content loses a further contentInset on each side of the card.
constexpr int cardMargin = 48, contentInset = 24;
constexpr int headerHeight = 28, closeWidth = 72, headerGap = 12;
constexpr int toggleHeight = 28, footerHeight = 26, navigationHeight = 36, arrowWidth = 44;
constexpr int dotSize = 24, imageBottomGap = 8;

// These pages carry no image, which is what sends paint to its title and body branch.
std::vector<TutorialPage> textPages()
{
    return {
        { "Add modulation",
          "Select a modulator, then Ctrl-drag a parameter to adjust its modulation range.\n\nTargets lists destinations for "
          "the selected modulator. Sources lists the modulators affecting the last-touched parameter. Use these lists to "
          "tune each assignment. Shift or Command fine-tunes values.",
          {} },
        { "Explore ZOREL",
          "Choose a preset in the top bar and play a MIDI note.\n\nDrop a sample into the Material Workbench to make it "
          "your own. Select a layer to edit its sample region and grain settings.",
          {} },
        { "Shape the grains",
          "Probe moves the magnified region within the trimmed sample. Magnify zooms into a smaller region for grain "
          "playback.\n\nFragment sets grain duration; Pitch shifts it in semitones. The Zoruvezi controls on the right "
          "offset these settings across all layers.",
          {} },
    };
}

// Lets keyPressed pass on combinations such as Ctrl with an arrow instead of turning the page.
bool withoutModifiers (const juce::KeyPress& key)
{
    const auto m = zorelui::readModifiers (key.getModifiers());
    return ! (m.shift || m.ctrl || m.alt || m.command);
}
} // namespace

std::vector<TutorialPage> TutorialPanel::defaultPages()
{
    std::vector<juce::MemoryBlock> images;
    for (int i = 0; i < ZorelTutorialImages::namedResourceListSize; ++i)
    {
        // getNamedResource writes the byte count here; a missing or empty resource adds no block.
        // The memory block takes its own copy of the bytes.
        int size = 0;
        if (const auto* data = ZorelTutorialImages::getNamedResource (ZorelTutorialImages::namedResourceList[i], size);
            data != nullptr && size > 0)
            images.emplace_back (data, static_cast<size_t> (size));
    }
    return pagesFromImages (images);
}

std::vector<TutorialPage> TutorialPanel::pagesFromImages (const std::vector<juce::MemoryBlock>& encoded)
{
    std::vector<TutorialPage> result;
    for (const auto& bytes : encoded)
    {
        // Decoded directly: the framework's image cache runs a timer that a host
        // may leave to be torn down after the bundle is unloaded.
        auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        // Data that does not decode gives an invalid image and is skipped. Of three blocks with a
        // broken second one, two pages remain and the later one moves up.
        if (image.isValid())
            result.push_back ({ {}, {}, image });
    }
    return result.empty() ? textPages() : result;
}

TutorialPanel::TutorialPanel (std::vector<TutorialPage> pagesToShow, bool tooltipsEnabled, bool showOnStartup,
                              OptionsChanged optionsChanged)
    : onOptionsChanged (std::move (optionsChanged)), pages (std::move (pagesToShow))
{
    // From here on there is at least one page, because defaultPages falls back to text. selectPage
    // and paint index the list and depend on this.
    if (pages.empty())
        pages = defaultPages();
    currentPage = 0;

    setName ("ZOREL tutorial");
    setWantsKeyboardFocus (true);
    previousButton.setName ("Previous tutorial page");
    previousButton.setTooltip ("Previous tutorial page");
    nextButton.setName ("Next tutorial page");
    nextButton.setTooltip ("Next tutorial page");
    closeButton.setName ("Close tutorial");
    for (auto* button : { &previousButton, &nextButton, &closeButton })
        addAndMakeVisible (button);

    // The states are set silently and before the click handlers exist, so opening the panel
    // reports no option change.
    tooltipsToggle.setToggleState (tooltipsEnabled, juce::dontSendNotification);
    startupToggle.setToggleState (showOnStartup, juce::dontSendNotification);
    styleToggles();
    addAndMakeVisible (tooltipsToggle);
    addAndMakeVisible (startupToggle);

    // Neither arrow checks for the ends, since selectPage clamps the index.
    previousButton.onClick = [this] { selectPage (currentPage - 1); };
    nextButton.onClick = [this] { selectPage (currentPage + 1); };
    closeButton.onClick = [this] { close(); };
    // Both toggles share this handler, and each click reports both states, so the receiver never
    // has to remember the other one.
    const auto optionsClicked = [this]
    {
        if (onOptionsChanged)
            onOptionsChanged (tooltipsToggle.getToggleState(), startupToggle.getToggleState());
    };
    tooltipsToggle.onClick = optionsClicked;
    startupToggle.onClick = optionsClicked;

    // Each handler captures its own i by value. Moving the unique_ptr into the list leaves the dot
    // at the same address, so the child added just before stays valid.
    for (int i = 0; i < numPages(); ++i)
    {
        auto dot = std::make_unique<PageDot> ("Tutorial page " + juce::String (i + 1));
        dot->onClick = [this, i] { selectPage (i); };
        addAndMakeVisible (*dot);
        dots.push_back (std::move (dot));
    }
    // Runs after the dots exist, so that the first one lights up and the previous button starts
    // disabled.
    selectPage (0);
}

TutorialPanel::~TutorialPanel() = default;

TutorialPanel::PageDot::~PageDot() = default;

// Writes the colours onto the toggles themselves. The accent is looked up through this component,
// so it is applied again whenever the panel's parents or look and feel change.
void TutorialPanel::styleToggles()
{
    for (auto* toggle : { &tooltipsToggle, &startupToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, color::textPrimary);
        toggle->setColour (juce::ToggleButton::tickColourId, zorelui::instanceAccent (this, color::accentPrimary));
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, color::border);
    }
}

// The constructor styles the toggles before the panel has a parent, so the accent is asked for
// again once it is attached.
void TutorialPanel::parentHierarchyChanged()
{
    styleToggles();
}

void TutorialPanel::lookAndFeelChanged()
{
    styleToggles();
}

void TutorialPanel::close()
{
    dismissOverlay ({});
}

// Clamps instead of wrapping: with three pages, -1 gives page 0 and 5 gives page 2. It needs at
// least one page, as an empty list would make the index -1.
void TutorialPanel::selectPage (int index)
{
    const int n = numPages();
    currentPage = index < 0 ? 0 : juce::jmin (index, n - 1);
    previousButton.setEnabled (currentPage > 0);
    nextButton.setEnabled (currentPage + 1 < n);
    // Set silently, because a click notification would run the dot's onClick and enter selectPage
    // again.
    for (int k = 0; k < static_cast<int> (dots.size()); ++k)
        dots[static_cast<std::size_t> (k)]->setToggleState (k == currentPage, juce::dontSendNotification);
    repaint();
}

// Returning false leaves the key to other handlers. An arrow key is consumed even on the first or
// last page, where the clamped selection does not move.
bool TutorialPanel::keyPressed (const juce::KeyPress& key)
{
    if (! withoutModifiers (key))
        return false;
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::rightKey)
        selectPage (currentPage + 1);
    else if (code == juce::KeyPress::leftKey)
        selectPage (currentPage - 1);
    else if (code == juce::KeyPress::escapeKey)
        close();
    else
        return false;
    return true;
}

// Centres the card in the panel and caps it at 860 by 610. A panel of 1000 by 700 gives pw 908 and
// ph 658, so the card starts at 70, 45.
juce::Rectangle<int> TutorialPanel::cardBounds() const
{
    const int w = getWidth(), h = getHeight();
    const int pw = juce::jmin (w, 908), ph = juce::jmin (h, 658);
    return { w / 2 - (pw - cardMargin) / 2, h / 2 - (ph - cardMargin) / 2, pw - cardMargin, ph - cardMargin };
}

void TutorialPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int pw = juce::jmin (w, 908), ph = juce::jmin (h, 658);
    const auto card = cardBounds();
    // The content size must match the card less its insets: 908 - 96 = 812 equals 860 - 48.
    // Changing cardMargin or contentInset alone breaks that match unless the margin stays twice
    // the inset.
    const int x0 = card.getX() + contentInset, y0 = card.getY() + contentInset;
    const int cw = juce::jmax (pw - 2 * cardMargin, 0), ch = juce::jmax (ph - 2 * cardMargin, 0);
    juce::Rectangle<int> content (x0, y0, cw, ch);

    // Each strip is cut from what is left, so the order of the cuts sets the stacking. At full
    // size 562 units of height lose 28 and 12 at the top, then 28, 26 and 36 at the bottom, which
    // leaves 432 for the picture and its gap.
    headerArea = content.removeFromTop (juce::jmin (ch, headerHeight));
    closeButton.setBounds (headerArea.withTrimmedLeft (headerArea.getWidth() - juce::jmin (cw, closeWidth)));
    content.removeFromTop (juce::jmin (content.getHeight(), headerGap));

    // Cut from the bottom up: toggles lowest, then the footer, then the navigation row. The right
    // toggle takes the spare unit of an odd width.
    auto toggles = content.removeFromBottom (toggleHeight);
    tooltipsToggle.setBounds (toggles.removeFromLeft (cw / 2));
    startupToggle.setBounds (toggles);
    footerArea = content.removeFromBottom (footerHeight);
    auto navigation = content.removeFromBottom (navigationHeight);
    previousButton.setBounds (navigation.removeFromLeft (arrowWidth));
    nextButton.setBounds (navigation.removeFromRight (arrowWidth));

    // At least 1, so that the division below is defined without dots. Dots shrink when they would
    // not fit between the arrows: with 724 units free, three keep their 24, while forty get 18
    // each.
    const int n = juce::jmax (1, static_cast<int> (dots.size()));
    const int r = cw - 2 * arrowWidth;
    const int d = juce::jmin (r / n, dotSize);
    const int left = x0 + arrowWidth + (r - n * d) / 2;
    for (int k = 0; k < static_cast<int> (dots.size()); ++k)
        dots[static_cast<std::size_t> (k)]->setBounds (left + k * d, navigation.getY() + (navigationHeight - dotSize) / 2, d,
                                                       dotSize);

    // What remains after the other strips, used by paint for either a picture or the text.
    imageArea = content.withTrimmedBottom (imageBottomGap);
}

void TutorialPanel::paint (juce::Graphics& g)
{
    // Darkens the whole panel at about 68% opacity, so what lies behind still shows around the
    // card.
    g.fillAll (color::black.withAlpha (static_cast<juce::uint8> (0xad)));

    const auto card = cardBounds().toFloat();
    juce::ColourGradient gradient (color::panelTop, 0.0f, card.getY(), color::panelBottom, 0.0f, card.getBottom(), false);
    gradient.addColour (0.45, color::panelMid);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (color::border);
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);

    const auto accent = zorelui::instanceAccent (this, color::accentPrimary);
    g.setColour (accent);
    g.setFont (compat::FontOptions (12.0f, juce::Font::bold));
    g.drawText ("ZOREL QUICK START", headerArea, juce::Justification::centredLeft, true);

    const auto& shown = page (currentPage);
    if (shown.image.isValid())
    {
        const auto area = imageArea.toFloat();
        // The smaller ratio keeps the whole picture visible and undistorted. A 1600 by 900 picture
        // in 812 by 424 scales by about 0.471 to 754 by 424. Nothing caps the scale at 1, so small
        // pictures are enlarged.
        const auto scale = juce::jmin (area.getWidth() / static_cast<float> (shown.image.getWidth()),
                                       area.getHeight() / static_cast<float> (shown.image.getHeight()));
        const auto size = juce::Rectangle<float> (static_cast<float> (shown.image.getWidth()) * scale,
                                                  static_cast<float> (shown.image.getHeight()) * scale);
        // Images are drawn with the context's current opacity, so it is reset after the accent
        // colour.
        g.setOpacity (1.0f);
        g.drawImage (shown.image, size.withCentre (area.getCentre()));
    }
    else
    {
        // The title takes the top 36 units and a gap of 12 follows; the body gets the rest, in at
        // most 12 lines.
        auto text = imageArea.reduced (30, 18);
        g.setColour (accent);
        g.setFont (compat::FontOptions (13.0f, juce::Font::bold));
        g.drawText (shown.title, text.removeFromTop (36), juce::Justification::centredLeft, true);
        text.removeFromTop (12);
        g.setColour (color::textPrimary);
        g.setFont (compat::FontOptions (13.0f, juce::Font::plain));
        g.drawFittedText (shown.body, text, juce::Justification::topLeft, 12);
    }

    g.setColour (color::textMuted);
    g.setFont (compat::FontOptions (10.0f, juce::Font::plain));
    g.drawFittedText ("Both options can also be changed in the Settings menu. Reopen this guide there at any time.",
                      footerArea, juce::Justification::centred, 2);
}

// Only a circle 6 units wide is drawn, while the whole button stays clickable.
void TutorialPanel::PageDot::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Being selected wins over being hovered: about 95% opacity for the current page, 65% under
    // the pointer and 28% otherwise.
    const auto alpha = getToggleState() ? 0xf2 : highlighted ? 0xa6 : 0x47;
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha (static_cast<juce::uint8> (alpha)));
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (getLocalBounds().toFloat().getCentre()));
}
} // namespace zorel
