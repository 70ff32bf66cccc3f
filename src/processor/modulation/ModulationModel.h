#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "domain/ModulationSnapshot.h"
#include "domain/ThreeSlotBuffer.h"
#include "processor/modulation/ModulationCache.h"
#include "processor/modulation/ModulationIds.h"
#include "processor/modulation/ModulationMutex.h"
#include "processor/modulation/ModulationNotifications.h"

namespace zorel
{
// The editable document of the modulation system and the only writer of what the
// engine modulates with. Every edit changes the "modulation" tree through the
// processor's undo manager, so modulation edits share one history with parameter
// gestures and loads; the model follows the tree into its decoded cache and, once
// per outermost edit, hands a complete snapshot to the audio thread without locks.
//
// Every operation takes `mutex` for its whole run, except `latestSnapshot`,
// `publicationCount` and `displayValue`.
class ModulationModel : private juce::ValueTree::Listener
{
public:
    // Orders "source" elements by ascending "id", read as an integer.
    struct SourceOrder
    {
        bool operator() (const juce::ValueTree& a, const juce::ValueTree& b) const;
        // The form juce::ValueTree::sort expects.
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;
    };

    // Held, with `mutex` locked, around every change of the document; the
    // outermost one to end publishes, so a multi-step edit reaches the engine once.
    class Mutation
    {
    public:
        explicit Mutation (ModulationModel& m) : model (m) { ++model.mutationDepth; }
        ~Mutation()
        {
            if (--model.mutationDepth == 0 && model.replayDepth == 0)
                model.publishChanges();
        }

        Mutation (const Mutation&) = delete;
        Mutation& operator= (const Mutation&) = delete;

    private:
        ModulationModel& model;
    };

    // Held around an undo or redo. The undo manager replays a step change by
    // change; the whole step reaches the engine in one publication at the end, so
    // the audio thread never takes a state that lies between two of its changes.
    class Replay
    {
    public:
        explicit Replay (ModulationModel& m) : model (m)
        {
            const Lock lock (model.mutex);
            ++model.replayDepth;
        }
        ~Replay()
        {
            const Lock lock (model.mutex);
            if (--model.replayDepth == 0 && model.mutationDepth == 0)
                model.publishChanges();
        }

        Replay (const Replay&) = delete;
        Replay& operator= (const Replay&) = delete;

    private:
        ModulationModel& model;
    };

    // Builds one parameter observer per target and installs the default document.
    // Both arguments must outlive the model.
    ModulationModel (juce::AudioProcessorValueTreeState& parameterTree, juce::UndoManager* undo);
    ~ModulationModel() override;

    // The parts that edit the document directly (module actions, target menus, the
    // restore of a layer's modulation) lock `mutex`, hold a `Mutation` and edit
    // `getState()` or a `sourceNode` with `undoManager`.
    ModulationNotifications notifications;
    mutable ModulationMutex mutex;
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager* const undoManager;

    juce::ValueTree getState() const;
    // The slot's "source" element; invalid while the slot is empty.
    juce::ValueTree sourceNode (domain::ModulatorId slot) const;

    //==============================================================================
    // Audio thread only: the newest published snapshot, valid until the next call.
    // Takes no lock and copies nothing.
    const domain::ModulationSnapshot& latestSnapshot() noexcept;

    // Raised by every publication; any thread.
    std::uint64_t publicationCount() const noexcept { return publications.load(); }

    // Applies what changed since the last publication and hands a new snapshot to
    // the engine; publishes nothing when nothing changed. Reached through the end of
    // the outermost `Mutation` and `restoreHistoryState`.
    void publishChanges();

    //==============================================================================
    // Whole documents.

    // Brings any tree into the canonical "modulation" document: an unreadable one
    // becomes the default state (the six fixed sources and one random module in
    // slot 6), older versions are renumbered onto today's slots, and every value
    // is defaulted, clamped or dropped. The input is left as it is. Depends only on
    // the input and the constant target list, so it runs on any thread, unlocked.
    static juce::ValueTree canonicalState (const juce::ValueTree& input);

    // Makes a canonical tree the live document (kept, not copied), reloads
    // everything, publishes and asks the hub for a reset notice. Records nothing
    // in the undo history; every handle taken before stops being valid.
    void restoreHistoryState (const juce::ValueTree& canonical);

    // The default state.
    void reset();

    //==============================================================================
    // Loading the document into the cache; callers hold `mutex`.
    void loadSource (domain::ModulatorId slot, const juce::ValueTree& element, bool membershipChanged, bool curveChanged);
    void loadRoute (ModulationAssignment assignment, const juce::ValueTree& route, std::uint32_t changes);
    std::optional<ModulationAssignment> routeIdentity (const juce::ValueTree& element) const;

    //==============================================================================
    // Sources.

    std::vector<domain::ModulatorId> activeSources() const;
    domain::ModulatorConfig configuration (domain::ModulatorId slot) const;
    std::optional<ModulatorHandle> handle (domain::ModulatorId slot) const;
    bool valid (ModulatorHandle h) const;
    // Whether the assignment may exist: an active source, and an evolution source
    // only on a target the engine can evolve.
    bool allows (ModulationAssignment a) const;
    juce::String sourceName (domain::ModulatorId slot) const;
    juce::String shapeName (domain::ModulatorId slot) const;

    // Puts a new source of `kind` with its defaults into the first inactive module
    // slot, as the start of a new undo step named `stepName`, and returns that slot;
    // with every module slot taken it changes nothing. Meant for a caller's
    // Mutation, so that what the caller writes next is published along with it.
    std::optional<domain::ModulatorId> addSource (domain::ModulatorType kind, const juce::String& stepName);

    // Each with an undo step of its own.
    void setSourceName (domain::ModulatorId slot, const juce::String& name);
    void setSourceBypassed (domain::ModulatorId slot, bool bypassed);
    // A module goes with its routes, as one step; fixed and empty slots are refused.
    void removeSource (domain::ModulatorId slot);
    // Only for an active random source whose flag differs: no step that changes nothing.
    void setRandomLinked (domain::ModulatorId slot, bool linked);

    // Bracket a gesture or dialog of the setters below as one named undo step.
    void beginSourceEdit (domain::ModulatorId slot, const juce::String& stepName);
    void endSourceEdit (domain::ModulatorId slot);

    // Join whatever undo step is open; values are clamped as the document's reader clamps.
    void setEvolutionSettings (domain::ModulatorId slot, const domain::EvolutionConfig& evolution);
    void setShapeSettings (domain::ModulatorId slot, const domain::ShapeConfig& shape);
    void setRandomSettings (domain::ModulatorId slot, const domain::RandomConfig& random);
    // The settings of the configuration's own kind (shape or random), then its evolution.
    void setModuleSettings (domain::ModulatorId slot, const domain::ModulatorConfig& config);
    void setShapeLibraryKey (domain::ModulatorId slot, const juce::String& key);
    void setShapeCurve (domain::ModulatorId slot, domain::ShapeCurve curve, const juce::String& name);

    //==============================================================================
    // Assignments.

    std::vector<ModulationAssignment> assignmentsForTarget (ModulationTarget target) const; // publication order
    std::vector<ModulationAssignment> assignmentsForSource (domain::ModulatorId slot) const; // target order
    bool contains (ModulationAssignment a) const;
    domain::ModulationRange range (ModulationAssignment a) const;
    ModulationPolarity polarity (ModulationAssignment a) const;
    bool inverted (ModulationAssignment a) const;
    bool bypassed (ModulationAssignment a) const;
    // What the user sees and drags: unipolar, the end of larger magnitude; bipolar,
    // half the width, negative when inverted.
    float amount (ModulationAssignment a) const;
    // Reads only what the constructor fixed; takes no lock.
    juce::String displayValue (ModulationTarget target, float value) const;
    // The layer's published routes as a "layerModulation" tree, each without its
    // "target" and with its "source" slot and layer "parameter" 0-9.
    juce::ValueTree copyLayerState (LayerId layer) const;

    // Bracket a drag of the continuous edits below as one named undo step.
    void beginEdit (ModulationAssignment a, const juce::String& stepName);
    void endEdit (ModulationAssignment a);

    // Continuous edits: no undo step of their own.
    void setAmount (ModulationAssignment a, float amount);
    // A drag of one end of a range bar to a normalised parameter position.
    void setEndpoint (ModulationAssignment a, bool upperEnd, float position, bool invertedAtStart, bool independentEnds);
    void setRange (ModulationAssignment a, domain::ModulationRange r);

    // Each with an undo step of its own.
    void switchRange (ModulationAssignment a);
    void setPolarity (ModulationAssignment a, ModulationPolarity p);
    void centerRange (ModulationAssignment a);
    void setBypassed (ModulationAssignment a, bool bypassed);
    void add (ModulationAssignment a);
    void addWithDefaultRange (ModulationAssignment a);
    void remove (ModulationAssignment a);

private:
    class ParameterObserver;
    using Lock = std::scoped_lock<ModulationMutex>;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void publishAssignment (ModulationAssignment a);

    // The named-step protocol: pending parameter values go into the step still
    // open, then the new step begins; the closing flush puts parameter changes
    // the edit caused into the new step.
    void openStep (const juce::String& name);
    void flushParameters();

    const ModulationCache::Source& source (domain::ModulatorId slot) const
    {
        return cache.sources[(size_t) domain::slotIndex (slot)];
    }
    const ModulationCache::CachedAssignment& cached (ModulationAssignment a) const { return cache.cached (a); }
    bool isActive (domain::ModulatorId slot) const { return source (slot).config.active; }

    // Assignment writes; run inside an edit, under `mutex`.
    juce::ValueTree ensureRoute (ModulationAssignment a);
    void storeRange (ModulationAssignment a, domain::ModulationRange r);

    juce::ValueTree state;
    ModulationCache cache { notifications };
    domain::ModulationSnapshot workingSnapshot;
    domain::ThreeSlotBuffer<domain::ModulationSnapshot> publishedSnapshots;
    std::atomic<std::uint64_t> publications { 0 };
    std::array<juce::RangedAudioParameter*, domain::kNumModulationTargets> targetParameters {};
    std::vector<std::unique_ptr<ParameterObserver>> observers;
    int mutationDepth = 0;
    int replayDepth = 0;

    JUCE_DECLARE_NON_COPYABLE (ModulationModel)
};
} // namespace zorel
