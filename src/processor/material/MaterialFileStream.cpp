/*
 * Opens material files through a process-wide atomic function pointer: a set opener supplies the
 * stream, otherwise the file system does.
 */
#include "processor/material/MaterialFileStream.h"

#include <atomic>

namespace zorel
{
namespace
{
std::atomic<MaterialFileStreamOpener> replacement { nullptr };
}

std::unique_ptr<juce::InputStream> openMaterialFileStream (const juce::File& file)
{
    if (const auto opener = replacement.load())
        return opener (file);
    return file.createInputStream();
}

void replaceMaterialFileStreamOpener (MaterialFileStreamOpener opener)
{
    replacement.store (opener);
}
} // namespace zorel
