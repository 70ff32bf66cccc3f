#pragma once

#include <juce_core/juce_core.h>

namespace zorel
{
// True only for a regular file (symbolic links followed). A folder is not a
// file to read, and opening a pipe, a socket or a device named like a preset or
// a sample could block the reading thread for good or never reach an end.
bool isRegularFile (const juce::File& file);

// Reads at most maxBytes + 1 bytes of a regular file into destination, so a
// caller can tell a file over its limit from one at it. The file is opened
// without waiting for a writer and checked again once open, so a file swapped
// for a pipe after the check still cannot block. False when the file is not a
// regular file or cannot be read.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination);
} // namespace zorel
