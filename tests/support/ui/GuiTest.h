#pragma once

// The fixture every editor test starts from: the framework's GUI state, a
// sandboxed library root and settings file, the start-up look, the pinned
// default font and the message-loop pump.

#include <functional>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace zorel::test
{
// The face every test draws text with, so text metrics do not depend on which
// fonts the machine happens to have (scripts/install-deps.sh installs it).
inline constexpr const char* pinnedSansSerifFace = "DejaVu Sans";

class GuiTest : public ::testing::Test
{
protected:
    GuiTest();
    ~GuiTest() override;

    // Runs the message loop for about `ms` milliseconds (timers, async updates, repaints).
    static void pump (int ms) { pumpMessageLoop (ms); }
    // Runs the message loop until `done` holds or `timeoutMs` passed; returns done's answer.
    static bool pumpUntil (const std::function<bool()>& done, int timeoutMs = defaultWaitMs)
    {
        return pumpMessagesUntil (done, timeoutMs);
    }
    // Runs the message loop until every message posted so far has been dispatched.
    static bool runPosted (int timeoutMs = defaultWaitMs) { return runPostedMessages (timeoutMs); }

    // Whether an X display is reachable (tests labelled "gui" run under xvfb-run).
    static bool hasDisplay();

    // Writes the settings of someone who has seen the tutorial and turned the
    // update check off, with `moreAttributes` (say a scale) besides; true if written.
    bool writeQuietSettings (const juce::String& moreAttributes = {});
    // The attribute that opens the window at `percent`.
    static juce::String scaleAttribute (int percent)
    {
        return "editorScalePercent=\"" + juce::String (percent) + "\"";
    }

    TempFolder sandbox;

private:
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedEnv libraryRoot;
    ScopedEnv settingsFile;
};
} // namespace zorel::test
