#include <cstdint>

#include "FuzzSandbox.h"
#include "processor/presets/ShapePresetLibrary.h"
#include "processor/presets/ShapePresets.h"

// A shape file in the library's shapes folder, listed as the editor lists it,
// and imported as the editor imports a chosen file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto root = zorel::fuzz::sandbox().getChildFile ("shapes-root");
    const auto shapes = root.getChildFile ("shapes");
    shapes.deleteRecursively();
    shapes.createDirectory();
    const auto file = shapes.getChildFile ("input.zrshape");
    file.replaceWithData (data, size);

    zorel::ShapePresetLibrary library (root);
    library.refresh();

    juce::String error;
    zorel::importShapePreset (file, root, error);
    return 0;
}
