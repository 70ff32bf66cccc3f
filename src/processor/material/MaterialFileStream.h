#pragma once

#include <memory>

#include <juce_core/juce_core.h>

namespace zorel
{
// Every stream the material decoder reads a file through.
std::unique_ptr<juce::InputStream> openMaterialFileStream (const juce::File& file);

// Replaces how the streams are opened, or with null puts the file system back:
// tests stand in a volume that stops answering in the middle of a read.
using MaterialFileStreamOpener = std::unique_ptr<juce::InputStream> (*) (const juce::File&);
void replaceMaterialFileStreamOpener (MaterialFileStreamOpener opener);
} // namespace zorel
