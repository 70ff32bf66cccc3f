#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "processor/modulation/ModulationIds.h"

namespace zorel
{
class ZorelAudioProcessor;

enum class LayerAction : int
{
    toggleBypass = 0,
    toggleSolo = 1,
    clearMaterial = 2,
    copyMaterial = 3,
    pasteMaterial = 4,
    copyLayer = 5,
    pasteLayer = 6
};

// The actions the editor offers on one layer, each one undo step of the
// processor's history (the copies excepted), and file loads into layers. Owns
// nothing: slots, clipboards, parameters and routes all live in the processor.
// Message thread; every layer given must be 0-5.
class LayerEditingController
{
public:
    explicit LayerEditingController (ZorelAudioProcessor& owner) : processor (owner) {}

    // True when the action took effect; otherwise at most one sentence in message.
    bool perform (LayerId layer, LayerAction action, juce::String& message);

    // Loads up to six files into consecutive layers from first, wrapping after
    // the sixth, and selects first. onDone hears whether the load was applied; a
    // load that a newer edit of its layers replaced reports nothing.
    void loadFilesAsync (LayerId first, const juce::Array<juce::File>& files,
                         std::function<void (bool, const juce::String&)> onDone);

    // The layer the editor works on. A layer 0-5 other than the selected one is
    // stored and announced through onSelectedLayerChanged; anything else is ignored.
    void selectLayer (LayerId layer);
    void setActiveLayer (LayerId layer) { selectLayer (layer); }
    LayerId getSelectedLayer() const noexcept { return focusedLayer; }
    std::function<void (LayerId)> onSelectedLayerChanged;

    // Called when a layer other than the focused one becomes solo, after it has
    // been selected.
    std::function<void (LayerId)> onSoloLayer;

    LayerId getFocusedLayer() const noexcept { return focusedLayer; }

    // Whether a copy waits to be pasted; reads under the processor's material lock.
    bool hasCopiedMaterial() const;
    bool hasCopiedLayer() const;

private:
    bool togglePlayback (LayerId layer, bool solo, juce::String& message);
    bool clearMaterial (LayerId layer, juce::String& message);
    bool copyMaterial (LayerId layer, juce::String& message);
    bool pasteMaterial (LayerId layer, juce::String& message);
    bool copyLayer (LayerId layer, juce::String& message);
    bool pasteLayer (LayerId layer, juce::String& message);

    ZorelAudioProcessor& processor;
    LayerId focusedLayer = 0;
};
} // namespace zorel
