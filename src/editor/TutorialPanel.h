#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelActionButton.h"
#include "ui/ZorelFullWidthOverlay.h"

namespace zorel
{
// One page of the quick-start tutorial: a picture, or a title and a body.
struct TutorialPage
{
    juce::String title;
    juce::String body;
    juce::Image image;
};

// The paged quick-start overlay: the pages with previous, next and page dots,
// a close button and the two options, which apply (through onOptionsChanged)
// the moment they are clicked. Laid out in the editor's design frame.
class TutorialPanel : public ZorelFullWidthOverlay
{
public:
    using OptionsChanged = std::function<void (bool tooltipsEnabled, bool showOnStartup)>;

    // An empty page list is replaced by the default pages.
    TutorialPanel (std::vector<TutorialPage> pages, bool tooltipsEnabled, bool showOnStartup, OptionsChanged onOptionsChanged);
    ~TutorialPanel() override;

    // The embedded pictures in their order, leaving out any that does not decode;
    // the three text pages when none does.
    static std::vector<TutorialPage> defaultPages();
    // A page for each picture that decodes, in order; the text pages when none does.
    static std::vector<TutorialPage> pagesFromImages (const std::vector<juce::MemoryBlock>& encoded);

    void selectPage (int index);
    int currentPageIndex() const noexcept { return currentPage; }
    int numPages() const noexcept { return static_cast<int> (pages.size()); }
    const TutorialPage& page (int index) const { return pages[static_cast<std::size_t> (index)]; }

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    class PageDot : public juce::Button
    {
    public:
        explicit PageDot (const juce::String& name) : juce::Button (name) {}
        ~PageDot() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    ZorelActionButton previousButton { "<" }, nextButton { ">" }, closeButton { "Close" };
    juce::ToggleButton tooltipsToggle { "Enable tooltips" }, startupToggle { "Show tutorial on startup" };
    std::vector<std::unique_ptr<PageDot>> dots;
    OptionsChanged onOptionsChanged;

    juce::Rectangle<int> getImageArea() const noexcept { return imageArea; }
    juce::Rectangle<int> getFooterArea() const noexcept { return footerArea; }
    juce::Rectangle<int> cardBounds() const;

private:
    void styleToggles();
    void close();

    std::vector<TutorialPage> pages;
    int currentPage = 0;
    juce::Rectangle<int> imageArea, footerArea, headerArea;
};
} // namespace zorel
