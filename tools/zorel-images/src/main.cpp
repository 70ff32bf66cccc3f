// zorel-images <output folder>: draws the nine embedded images of the editor.
// The front plate, overlays and reticle are drawn here; the tutorial pages show
// the plug-in's own editor, painted in this process with generated materials at
// a fixed clock. Nothing is read from elsewhere, so a run repeats the last.

#include <iostream>
#include <stdexcept>

#include "Artwork.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zorel-images <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce; // fonts, the image codecs and the editor's message loop

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! out.createDirectory())
    {
        std::cerr << "cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    auto write = [&] (const juce::Image& image, const juce::String& name) {
        const bool written = zorel_images::writePng (image, out.getChildFile (name));
        std::cout << (written ? "wrote " : "FAILED ") << name << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        ok = ok && written;
    };

    write (zorel_images::drawFrontPlate(), "zorel_dual_metal_frontplate_1828x1370_2.png");
    // The two overlays are one image: written once, copied byte for byte.
    write (zorel_images::drawOverlay(), "zorel_overlay_layer_2.png");
    ok = ok && out.getChildFile ("zorel_overlay_layer_2.png").copyFileTo (out.getChildFile ("zorel_overlay_layer_4.png"));
    write (zorel_images::drawReticle(), "grain_cloud_reticle_alpha.png");
    try
    {
        for (const auto& page : zorel_images::drawTutorialPages())
            write (page.image, page.fileName);
    }
    catch (const std::exception& e)
    {
        std::cerr << "the tutorial pages: " << e.what() << "\n";
        ok = false;
    }

    return ok ? 0 : 1;
}
