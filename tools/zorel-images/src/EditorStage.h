#pragma once

#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace zorel_images
{
// The parts of the editor a tutorial page can show.
enum class Panel
{
    wholeEditor,
    workbench,
    modEngine,
    zoruvezi,
    grainCloud,
    selector
};

// A point of a page's excerpt that a callout explains: the component of that
// name (or component ID) inside `scope`, at `on` (fractions of its bounds);
// while no such component exists (a panel still a placeholder, or no name
// given), `fallback` as fractions of the scope's bounds.
struct Anchor
{
    Panel scope;
    const char* name;
    juce::Point<float> fallback;
    juce::Point<float> on { 0.5f, 0.5f };
};

struct Excerpt
{
    juce::Image image;                     // the panel as the editor paints it
    std::vector<juce::Point<float>> points; // the anchors, in the image's pixels
};

// The plug-in's own processor and editor, with three generated materials in
// layers 1, 2 and 4, a fixed clock and sandboxed settings, so the pictures are
// the same on every run. Message thread only; the framework must be running.
class EditorStage
{
public:
    EditorStage();
    ~EditorStage();

    // Paints `panel` at the largest scale that fits `room` and finds the anchors.
    Excerpt shoot (Panel panel, const std::vector<Anchor>& anchors, juce::Point<int> room);

    EditorStage (const EditorStage&) = delete;
    EditorStage& operator= (const EditorStage&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
} // namespace zorel_images
