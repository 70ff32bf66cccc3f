// The quick-start pages are shown at less than half their size (812 x 424 at
// 100 percent), so their callouts must be large and bright: every decoded page
// has callout text at least 22 px high and callout titles at least 28 px high.

#include <algorithm>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ZorelTutorialImages.h"
#include "support/ui/TextProbes.h"

namespace
{
using zorel::test::InkRow;
using zorel::test::inkRows;

bool bright (juce::Colour c) { return c.getPerceivedBrightness() > 0.6f; }
bool amber (juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getBlue() + 60; }

// How tall `text` stands in ink when drawn in the pages' face at `height` px.
int inkHeight (const juce::String& text, float height, bool bold)
{
    juce::Image image (juce::Image::RGB, 400, 100, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (text, image.getBounds(), juce::Justification::centred);
    }
    const auto rows = inkRows (image, image.getBounds(), bright);
    return rows.empty() ? 0 : rows.back().bottom - rows.front().top;
}

int tallest (const std::vector<InkRow>& rows)
{
    int most = 0;
    for (const auto& r : rows)
        most = std::max (most, r.height());
    return most;
}

TEST (TutorialPages, CalloutTextIsAtLeast22AndTitlesAtLeast28PixelsHigh)
{
    // A line of lowercase text with an ascender and a descender, and the numbers of the titles.
    const int body22 = inkHeight ("lg", 22.0f, false), title28 = inkHeight ("01", 28.0f, true);
    ASSERT_GT (body22, 15);
    ASSERT_GT (title28, 15);

    // The callouts' words stand from x 136 beside their numbers at x 80, above the page's foot.
    const juce::Rectangle<int> words (136, 190, 780, 640), numbers (80, 190, 50, 640);
    for (int i = 0; i < ZorelTutorialImages::namedResourceListSize; ++i)
    {
        const char* name = ZorelTutorialImages::namedResourceList[i];
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = ZorelTutorialImages::getNamedResource (name, size);
        const auto page = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_EQ (page.getWidth(), 1800);

        // A row of words beside a number is a title; the others are the callouts' text.
        const auto numberRows = inkRows (page, numbers, amber);
        std::vector<InkRow> bodyRows;
        for (const auto& row : inkRows (page, words, bright))
            if (std::none_of (numberRows.begin(), numberRows.end(),
                              [&row] (const InkRow& n) { return n.top < row.bottom && row.top < n.bottom; }))
                bodyRows.push_back (row);

        ASSERT_GE (numberRows.size(), 3u);
        ASSERT_FALSE (bodyRows.empty()) << "no bright callout text";
        EXPECT_GE (tallest (bodyRows), body22 - 1);
        EXPECT_GE (tallest (numberRows), title28 - 1);
    }
}
} // namespace
