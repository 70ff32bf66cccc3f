/*
 * Shows overlays over a plain editor and checks how they scale, stack, disable what they cover and
 * complete a dismissal. A dismissal takes effect in two steps: the overlay hides at once, while
 * its removal, the re-enabling of what it covered and its callback wait for the message loop, so
 * the tests call settle() before they look at the result. Overlays that get shown are made with
 * new and never deleted here, because the dismissal or the closing editor disposes of them.
 */
#include <gtest/gtest.h>

#include "support/BareProcessor.h"
#include "support/MessageLoop.h"
#include "ui/ZorelFullWidthOverlay.h"
#include "ui/ZorelOverlayHost.h"

namespace zorel
{
namespace
{
// Its size is the one at which an overlay's scale comes out as exactly 1.
struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (914, 685); }
};

// An overlay with one control of its own, which an overlay over it must disable.
struct Dialog : ZorelFullWidthOverlay
{
    Dialog() { addAndMakeVisible (button); }
    juce::TextButton button;
};

class OverlayTest : public ::testing::Test
{
protected:
    OverlayTest()
    {
        editor->addAndMakeVisible (knob);
        editor->addAndMakeVisible (alreadyDisabled);
        alreadyDisabled.setEnabled (false);
    }

    // Runs the loop until every dismissal posted so far has run.
    static void settle() { ASSERT_TRUE (test::runPostedMessages()); }

    // Declared before the editor, which is constructed on it and so has to be destroyed first.
    test::BareProcessor processor;
    juce::Slider knob, alreadyDisabled;
    // A pointer, so that a test can close the editor while a dismissal is still pending.
    std::unique_ptr<PlainEditor> editor = std::make_unique<PlainEditor> (processor);
};

TEST_F (OverlayTest, FitsTheDesignFrameIntoTheEditorAnchoredAtTheTopLeft)
{
    // The scale is the smaller of width / 914 and height / 685, so the frame fits both ways: 914 x
    // 800 gives min (1, 1.17) = 1, and 457 x 685 gives min (0.5, 1) = 0.5.
    struct Case
    {
        int width, height;
        float scale;
    } cases[] = { { 914, 685, 1.0f }, { 1828, 1370, 2.0f }, { 914, 800, 1.0f }, { 457, 685, 0.5f } };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        auto* overlay = new Dialog();
        overlay->showOver (knob);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (overlay->getParentComponent(), editor.get());
        // The bounds keep the design size at every editor size; the transform alone does the
        // scaling.
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 914, 685));
        EXPECT_EQ (overlay->getTransform(), juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), overlay);
        overlay->dismissOverlay ({});
        settle();
        EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), nullptr);
    }
}

TEST_F (OverlayTest, StacksOverTheEditorAndRestoresItsChildrenOnlyWhenTheLastGoes)
{
    auto* first = new Dialog();
    first->showOver (*editor);
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_TRUE (first->isVisible());

    auto* second = new Dialog();
    second->showOver (first->button); // from inside the first: covers the first
    EXPECT_EQ (second->getParentComponent(), first) << "an overlay inside an overlay covers that overlay";
    EXPECT_EQ (second->getTransform(), juce::AffineTransform::scale (1.0f));
    EXPECT_FALSE (first->button.isEnabled());

    auto* third = new Dialog();
    // The knob lies in no overlay, so this one goes to the editor, and the first is hidden rather
    // than disabled.
    third->showOver (knob); // over the editor, on top of the first
    EXPECT_FALSE (first->isVisible());
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), third);

    int done = 0;
    third->dismissOverlay ([&] { ++done; });
    EXPECT_FALSE (third->isVisible());
    EXPECT_EQ (done, 0) << "the completion waits for the next turn of the loop";
    settle();
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (first->isVisible());
    EXPECT_FALSE (knob.isEnabled());

    second->dismissOverlay ([&] { ++done; });
    settle();
    EXPECT_TRUE (first->button.isEnabled());
    EXPECT_FALSE (knob.isEnabled());

    first->dismissOverlay ([&] { ++done; });
    settle();
    EXPECT_EQ (done, 3);
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_FALSE (alreadyDisabled.isEnabled()) << "a control disabled before stays disabled";
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), nullptr);
}

TEST_F (OverlayTest, EachDismissalCompletesOnceAndOnTheNextTurn)
{
    auto* shown = new Dialog();
    shown->showOver (knob);
    int shownDone = 0;
    shown->dismissOverlay ([&] { ++shownDone; });
    // Adding 10 tells the cases apart: 1 if only the first callback ran, 11 if both did.
    shown->dismissOverlay ([&] { shownDone += 10; }); // the second is ignored
    settle();
    EXPECT_EQ (shownDone, 1);

    // On the stack, so dismissing an overlay that was never shown must not delete it.
    Dialog neverShown;
    int neverShownDone = 0;
    neverShown.dismissOverlay ([&] { ++neverShownDone; });
    EXPECT_EQ (neverShownDone, 0);
    settle();
    EXPECT_EQ (neverShownDone, 1);
}

TEST_F (OverlayTest, AnEditorClosedBeforeTheDismissalRunsTakesItsOverlaysAlong)
{
    auto* lower = new Dialog();
    lower->showOver (knob);
    auto* upper = new Dialog();
    upper->showOver (knob);
    juce::Component::SafePointer<juce::Component> lowerAlive (lower), upperAlive (upper);

    bool called = false;
    upper->dismissOverlay ([&] { called = true; });
    // Closes the editor between the posting of the dismissal and its run; the callback is then
    // dropped, not called late.
    editor.reset();
    EXPECT_EQ (lowerAlive.getComponent(), nullptr);
    EXPECT_EQ (upperAlive.getComponent(), nullptr);
    settle();
    EXPECT_FALSE (called);
}
} // namespace
} // namespace zorel
