// End texts that lose decimals, rounded, until the framework's fitted text shows
// them whole, and texts without decimals that stay as they are.

#include "support/ui/GuiTest.h"
#include "support/ui/TextProbes.h"
#include "ui/DecimalsToFit.h"

namespace zorel::test
{
namespace
{
class DecimalsToFit : public GuiTest
{
protected:
    // The narrowest whole width in which the framework's fitted text shows `text` whole.
    float widthFor (const juce::String& text) const
    {
        for (int w = 1; w < 400; ++w)
            if (fittedLine (font, text, { 0, 0, w, 20 }) == text)
                return (float) w;
        return 400.0f;
    }

    const juce::Font font { 10.0f, juce::Font::bold };
};

TEST_F (DecimalsToFit, DecimalsGoOneAtATimeRoundedUntilTheTextFits)
{
    struct Case
    {
        const char* text;
        const char* room; // the text whose width the box gets
        const char* expected;
    };
    const Case cases[] = {
        { "687.44 Hz", "687.44 Hz", "687.44 Hz" },
        { "687.44 Hz", "687.4 Hz", "687.4 Hz" },
        { "687.44 Hz", "687 Hz", "687 Hz" },
        { "687.46 Hz", "687.5 Hz", "687.5 Hz" },
        { "+3.96 dB", "+4.0 dB", "+4.0 dB" },
        { "-12.25 dB", "-12 dB", "-12 dB" },
        { "99.96%", "100%", "100%" },
        { "250.0 ms", "250 ms", "250 ms" },
        { "1.27 kHz", "1.3 kHz", "1.3 kHz" },
    };
    for (const auto& c : cases)
    {
        const auto width = widthFor (c.room);
        SCOPED_TRACE (juce::String (c.text) + " in the room of " + c.room);
        const auto shown = zorelui::withDecimalsThatFit (c.text, font, width);
        EXPECT_EQ (shown, juce::String (c.expected));
        EXPECT_EQ (fittedLine (font, shown, { 0, 0, (int) width, 20 }), shown) << "drawn whole";
        EXPECT_EQ (zorelui::fitsOnOneLine (shown, font, width), true);
    }
    EXPECT_FALSE (zorelui::fitsOnOneLine ("687.44 Hz", font, widthFor ("687.4 Hz")));
}

TEST_F (DecimalsToFit, TextsWithoutDecimalsToDropStayAsTheyAre)
{
    for (const char* text : { "C#3", "1/4", "OFF", "-INF dB", "687 Hz" })
        EXPECT_EQ (zorelui::withDecimalsThatFit (text, font, 4.0f), juce::String (text)) << text;
    // Nothing left to drop: the whole number, still too wide, is the framework's to squeeze.
    EXPECT_EQ (zorelui::withDecimalsThatFit ("12345.67 Hz", font, 4.0f), "12346 Hz");
}
} // namespace
} // namespace zorel::test
