// The window-level shortcuts a paint takes: what an opaque descendant covers is
// left out of its ancestor's drawing, through transforms too, and whether the
// window shows is asked of the window system only a few times a second.

#include <gtest/gtest.h>

#include <functional>

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "ui/OpaqueDescendants.h"
#include "ui/ShowingCheck.h"

namespace zorel
{
namespace
{
struct Opaque : juce::Component
{
    Opaque() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

// A root holding a panel scaled by 1.5 at (10, 10), which holds one opaque child.
struct Rig
{
    juce::Component root, panel, holder;
    Opaque child;

    Rig()
    {
        root.setSize (200, 200);
        panel.setBounds (0, 0, 100, 100);
        panel.setTransform (juce::AffineTransform::scale (1.5f).translated (10.0f, 10.0f));
        root.addAndMakeVisible (panel);
        panel.addAndMakeVisible (child);
    }

    // The pixels of the root's own drawing once its opaque descendants are left out.
    juce::Image rootDrawing()
    {
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::blue);
        zorelui::excludeOpaqueDescendants (g, root);
        g.fillAll (juce::Colours::red);
        return image;
    }
};

TEST (WindowPainting, LeavesOutWholePixelsThatAnOpaqueDescendantCovers)
{
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> setUp;
        juce::Rectangle<int> leftOut; // in root pixels; empty: nothing
    };
    const Case cases[] = {
        { "scaled, on whole pixels", [] (Rig& r) { r.child.setBounds (20, 20, 40, 30); }, { 40, 40, 60, 45 } },
        // 10 + 1.5 * 5 = 17.5 .. 10 + 1.5 * 16 = 34: the half pixels at both ends stay.
        { "scaled, on half pixels", [] (Rig& r) { r.child.setBounds (5, 5, 11, 11); }, { 18, 18, 16, 16 } },
        { "cut to its parent", [] (Rig& r) { r.child.setBounds (80, 0, 60, 20); }, { 130, 10, 30, 30 } },
        { "hidden", [] (Rig& r) { r.child.setBounds (20, 20, 40, 30); r.child.setVisible (false); }, {} },
        { "translucent", [] (Rig& r) { r.child.setBounds (20, 20, 40, 30); r.child.setAlpha (0.5f); }, {} },
        { "rotated",
          [] (Rig& r)
          {
              r.child.setBounds (20, 20, 40, 30);
              r.child.setTransform (juce::AffineTransform::rotation (0.3f, 40.0f, 35.0f));
          },
          {} },
        { "inside a parent that is not opaque",
          [] (Rig& r)
          {
              r.panel.addAndMakeVisible (r.holder);
              r.holder.setBounds (10, 10, 60, 60);
              r.holder.addAndMakeVisible (r.child);
              r.child.setBounds (10, 10, 20, 20);
          },
          { 40, 40, 30, 30 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        c.setUp (rig);
        const auto image = rig.rootDrawing();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const auto expected = c.leftOut.contains (x, y) ? juce::Colours::blue : juce::Colours::red;
                ASSERT_EQ (image.getPixelAt (x, y), expected) << x << ", " << y;
            }
    }
}

class ShowingCheckTest : public test::GuiTest
{
};

// The answer follows visibility at once and the framework's own answer always;
// the window system is asked again only once the interval has passed.
TEST_F (ShowingCheckTest, AnswersAsTheFrameworkDoesAskingTheWindowSystemSeldom)
{
    juce::Component outer, inner;
    outer.setSize (120, 80);
    inner.setBounds (10, 10, 50, 40);
    outer.addAndMakeVisible (inner);
    zorelui::ShowingCheck check;
    EXPECT_FALSE (check.isShowing (inner, 0.0)) << "on no desktop";
    EXPECT_EQ (check.windowSystemQueries(), 0);

    test::DesktopWindow window (outer);
    EXPECT_TRUE (check.isShowing (inner, 1.0));
    EXPECT_EQ (check.isShowing (inner, 1.0), inner.isShowing());
    EXPECT_EQ (check.windowSystemQueries(), 1);
    EXPECT_TRUE (check.isShowing (inner, 1.2));
    EXPECT_EQ (check.windowSystemQueries(), 1) << "within the interval";
    EXPECT_TRUE (check.isShowing (inner, 1.0 + zorelui::ShowingCheck::minimisedCheckSeconds));
    EXPECT_EQ (check.windowSystemQueries(), 2);

    outer.setVisible (false);
    EXPECT_FALSE (check.isShowing (inner, 1.3)) << "a hidden parent counts at once";
    EXPECT_EQ (check.isShowing (inner, 1.3), inner.isShowing());
    outer.setVisible (true);
    inner.setVisible (false);
    EXPECT_FALSE (check.isShowing (inner, 1.3));
    inner.setVisible (true);
    EXPECT_TRUE (check.isShowing (inner, 0.5)) << "a clock that went back asks again";
    EXPECT_EQ (check.windowSystemQueries(), 3);
}
} // namespace
} // namespace zorel
