#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace zorel_render
{
// JUCE installs its X error handlers only for a JUCEApplication; in a console
// host Xlib's default handler would end the process on the first harmless error
// (a window manager request that Xvfb has nobody to answer, say).
void installTolerantXErrorHandler();

// Empty when no X error occurred. Bare Xvfb has no window manager, so JUCE's
// requests for its atoms fail routinely; the count is for diagnosing the rest.
juce::String describeIgnoredXErrors();

// A plug-in editor on Linux is a foreign X window embedded in the host's, so the
// host cannot paint it into an Image; only the X server has its pixels.
// Returns nothing when the window cannot be read.
std::optional<juce::Image> readWindowFromXServer (unsigned long windowId);

// True once a window two levels below `windowId` is viewable: the plug-in's own
// window, inside the one the host embeds it in. The plug-in maps it only after
// its side of the embedding has run, so until then a press on the screen goes to
// the host's window instead of the editor's.
bool embeddedWindowIsViewable (unsigned long windowId);
} // namespace zorel_render
