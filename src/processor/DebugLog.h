#pragma once

#include <juce_core/juce_core.h>

// The process-wide debug log. Every processor attaches in its constructor and
// detaches in its destructor; the dated file (and the crash handler with it) lives
// while at least one processor is attached, so no instance ever writes into a
// logger another instance has already deleted.
namespace zorel::DebugLog
{
// Opens the dated log when none is open and ZOREL_DEBUG_LOG is "1".
void attach();

// Closes the log and removes the crash handler when the last processor goes.
void detach();

// The file of the open log, or an empty file.
juce::File currentFile();

juce::File defaultFolder();
} // namespace zorel::DebugLog
