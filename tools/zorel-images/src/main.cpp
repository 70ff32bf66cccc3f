// zorel-images <output folder>: draws the nine embedded images of the editor.
// Everything is drawn here, deterministically; nothing is read from elsewhere.

#include <iostream>

#include "Artwork.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zorel-images <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce; // fonts and the image codecs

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
    for (const auto& page : zorel_images::drawTutorialPages())
        write (page.image, page.fileName);

    return ok ? 0 : 1;
}
