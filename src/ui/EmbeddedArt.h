#pragma once

#include <memory>
#include <optional>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// The built-in front plate, the two overlays and the grain cloud's reticle,
// decoded once per process and shared: every editor holds the record and hands
// it to the processors' EditorArtLifetime, so reopening a window or opening a
// second instance's decodes nothing, and the pixels go with the last holder.
// A processor torn down off the message thread holds that thread still
// meanwhile, so the pixels are always freed with the message thread's say-so,
// and never at library unload (the framework's image cache is not used: its
// timer may be torn down off the message thread when a host unloads the
// bundle). Each image is decoded on its first use, on the message thread.
class EmbeddedArt
{
public:
    // The record, made when no holder exists; kept while a processor lives. Any thread.
    static std::shared_ptr<EmbeddedArt> acquire();

    const juce::Image& frontPlate();
    const juce::Image& underlay();
    const juce::Image& overlay();
    const juce::Image& reticle();

    // Whether drawing the overlay could change a pixel (some pixel is not fully
    // transparent); found once.
    bool underlayShows();
    bool overlayShows();

private:
    struct Decoded
    {
        juce::Image image;
        bool shows = true;
    };
    static Decoded decode (const char* data, int size, bool findVisibility);

    std::optional<Decoded> plate, under, over, cloudReticle;
};
} // namespace zorel
