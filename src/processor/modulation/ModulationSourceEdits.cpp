/*
 * Answers questions about a modulator slot from the model's cache and edits the slot through its
 * tree node and the undo manager. A setter that writes takes the lock first and creates its
 * Mutation second, so the Mutation is destroyed while the lock is still held. It checks the slot
 * before it opens a step or writes. One-shot edits such as a rename open their own named step; the
 * settings, library key and curve setters open none and leave the grouping to beginSourceEdit and
 * endSourceEdit.
 */
#include "processor/modulation/ModulationModel.h"

#include <algorithm>

#include "processor/modulation/ModulationDocument.h"
#include "processor/presets/ShapePresets.h"

// The queries and setters of one source slot. Setters write the slot's "source"
// element only, with the same clamps as the document's reader, so what they write
// loads unchanged; the tree listener reloads the cache and the Mutation publishes.
namespace zorel
{
namespace
{
namespace doc = ModulationDocument;
namespace ids = ModulationDocument::ids;
namespace read = ModulationDocument::read;
namespace words = ModulationDocument::words;
using domain::ModulatorId;
using domain::ModulatorType;

// The two kinds addSource can create, and the ones that accept evolution settings and a curve.
bool isRandomOrShape (ModulatorType type) { return type == ModulatorType::random || type == ModulatorType::shape; }

// The fixed label of slots 0-5: "X", "Y", "M1", "M2", "KEY", "VEL".
juce::String fixedLabel (int slot)
{
    // The names table continues past the entry for unknown with the fixed labels, so slot 0 reads
    // the entry at unknown itself and slot 5 the one five further on.
    const auto label = domain::modulatorTypeNames[(size_t) (static_cast<int> (ModulatorType::unknown) + slot)];
    return juce::String::fromUTF8 (label.data(), (int) label.size());
}

const char* moduleKindLabel (const domain::ModulatorConfig& config)
{
    // Evolution is tested first, so it hides the loop and trigger variants: a looping shape reads
    // "LFO", but "EVO SHP" once evolution is enabled.
    if (config.evolution.enabled)
        return config.type == ModulatorType::shape ? "EVO SHP" : "EVO RND";
    if (config.type != ModulatorType::random)
        return config.shape.loop != 0 ? "LFO" : "ENV";
    return config.random.trigger == 2 ? "S&H" : "RND";
}

// These helpers wrap a value in a juce::var, as a loaded property would be, and pass it through
// the document reader's own conversion, so the limits are kept in one place.
double storedRate (float hz) { return (double) read::rate (juce::var ((double) hz)); }
int storedDivision (int division) { return read::division (juce::var (division)); }
int storedGrid (int grid) { return read::grid (juce::var (grid), 0); }

double storedPhase (float phase) { return (double) read::phase (juce::var ((double) phase)); }
double storedSmoothing (float smooth) { return (double) read::smoothing (juce::var ((double) smooth)); }
} // namespace

// The result is a snapshot in ascending slot order; an edit on another thread can outdate it as
// soon as the lock is released.
std::vector<ModulatorId> ModulationModel::activeSources() const
{
    const Lock lock (mutex);
    std::vector<ModulatorId> active;
    for (int s = 0; s < domain::kNumModulators; ++s)
        if (cache.sources[(size_t) s].config.active)
            active.push_back (static_cast<ModulatorId> (s));
    return active;
}

domain::ModulatorConfig ModulationModel::configuration (ModulatorId slot) const
{
    const Lock lock (mutex);
    return source (slot).config;
}

// Pairs the slot with its current generation, so that valid can tell a handle kept from earlier
// from the slot's present one.
std::optional<ModulatorHandle> ModulationModel::handle (ModulatorId slot) const
{
    const Lock lock (mutex);
    if (! isActive (slot))
        return std::nullopt;
    return ModulatorHandle { slot, source (slot).generation };
}

bool ModulationModel::valid (ModulatorHandle h) const
{
    const Lock lock (mutex);
    // An empty optional equals no handle, so an inactive slot fails here as well as a generation
    // that has moved on. The nested call takes the lock a second time, which needs the recursive
    // mutex.
    return handle (h.id) == h;
}

bool ModulationModel::allows (ModulationAssignment a) const
{
    const Lock lock (mutex);
    const auto& config = source (a.source).config;
    const auto type = static_cast<int> (config.type);
    if (! config.active || type < 0 || type >= static_cast<int> (ModulatorType::unknown))
        return false;
    // With evolution off every target is allowed; with it on, only those the engine's table marks
    // as evolution capable.
    return ! config.evolution.enabled || domain::targetDescriptors[(size_t) targetIndex (a.target)].evolutionCapable;
}

// The first rule that applies wins: the fixed label for key and velocity, then a name that is not
// blank, then the fixed label of a slot outside the modules, and last a label made from the
// module's type, such as "LFO 3" for a looping shape in module 3.
juce::String ModulationModel::sourceName (ModulatorId slot) const
{
    const Lock lock (mutex);
    const auto s = domain::slotIndex (slot);
    if (slot == ModulatorId::key || slot == ModulatorId::velocity)
        return fixedLabel (s);

    const auto& entry = source (slot);
    const auto name = entry.node[ids::name].toString().trim();
    if (name.isNotEmpty())
        return name;
    if (! domain::isModuleSlot (slot))
        return fixedLabel (s);

    // A fixed type in a module slot shows the label of the slot that type belongs to.
    if (const auto fixed = domain::fixedSlotOf (entry.config.type))
        return fixedLabel (domain::slotIndex (*fixed));
    return juce::String (moduleKindLabel (entry.config)) + " " + juce::String (domain::moduleNumber (slot));
}

juce::String ModulationModel::shapeName (ModulatorId slot) const
{
    const Lock lock (mutex);
    // A missing shape child comes back as an invalid tree, which has no properties, so that case
    // also ends in the default name.
    const auto shape = source (slot).node.getChildWithName (ids::shape);
    return shape.hasProperty (ids::name) ? shape[ids::name].toString() : juce::String (doc::defaultShapeName);
}

//==============================================================================
std::optional<ModulatorId> ModulationModel::addSource (ModulatorType kind, const juce::String& stepName)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isRandomOrShape (kind))
        return std::nullopt;

    // The lowest free module slot is taken. The step is opened only once a slot is found, so a
    // call with all of them in use leaves no empty step behind.
    for (int s = domain::kFirstModuleSlot; s < domain::kNumModulators; ++s)
    {
        const auto slot = static_cast<ModulatorId> (s);
        if (isActive (slot))
            continue;
        openStep (stepName);
        state.appendChild (doc::makeSource (slot, kind), undoManager);
        return slot;
    }
    return std::nullopt;
}

// Key and velocity are refused because sourceName ignores a stored name for them.
void ModulationModel::setSourceName (ModulatorId slot, const juce::String& name)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (slot == ModulatorId::key || slot == ModulatorId::velocity || ! isActive (slot))
        return;

    openStep ("Rename Modulator");
    // An empty name stands for the automatic one.
    auto node = source (slot).node;
    node.setProperty (ids::name, read::name (name), undoManager);
    flushParameters();
}

// Unlike a rename, this is open to any active slot, key and velocity included.
void ModulationModel::setSourceBypassed (ModulatorId slot, bool shouldBypass)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isActive (slot))
        return;

    openStep ("Bypass Modulator");
    auto node = source (slot).node;
    node.setProperty (ids::bypassed, shouldBypass, undoManager);
    flushParameters();
}

void ModulationModel::removeSource (ModulatorId slot)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    // The local ValueTree shares the node with the cache entry and keeps it alive while the
    // removal makes the listener reload that entry.
    auto node = source (slot).node;
    if (! domain::isModuleSlot (slot) || ! node.isValid())
        return;

    openStep ("Remove Modulator");
    state.removeChild (node, undoManager);
    flushParameters();
}

void ModulationModel::setRandomLinked (ModulatorId slot, bool linked)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    // This reference points into the cache, so it is read only before the write, which causes a
    // reload.
    const auto& config = source (slot).config;
    if (! config.active || config.type != ModulatorType::random || config.random.linked == linked)
        return;

    openStep ("Change Random Link");
    auto node = source (slot).node;
    node.setProperty (ids::linked, linked, undoManager);
    flushParameters();
}

// Opens the step that the following setter calls fall into. The lock is held only for this call,
// not until endSourceEdit, so other threads can edit in between.
void ModulationModel::beginSourceEdit (ModulatorId, const juce::String& stepName)
{
    const Lock lock (mutex);
    openStep (stepName);
}

// Does once for the whole group the flush that one-shot edits do at their own end.
void ModulationModel::endSourceEdit (ModulatorId)
{
    const Lock lock (mutex);
    flushParameters();
}

void ModulationModel::setEvolutionSettings (ModulatorId slot, const domain::EvolutionConfig& evolution)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isActive (slot) || ! isRandomOrShape (source (slot).config.type))
        return;

    auto node = source (slot).node;
    node.setProperty (ids::evolution, evolution.enabled, undoManager);
    // Any advance value other than 1 is stored as "lifetime".
    node.setProperty (ids::advance, evolution.advance == 1 ? "wrap" : "lifetime", undoManager);
    node.setProperty (ids::grainLength, evolution.grainLength, undoManager);
    // Kept within 1 to 128: 0 is stored as 1 and 300 as 128.
    node.setProperty (ids::wraps, std::clamp (evolution.wraps, 1, 128), undoManager);
}

// The choice follows the type in config, not the slot's own. Shape settings sent to a random slot
// store only grid and step, and random settings sent to a shape slot store nothing. No lock is
// taken here: each setter locks and publishes by itself.
void ModulationModel::setModuleSettings (ModulatorId slot, const domain::ModulatorConfig& config)
{
    if (config.type == ModulatorType::shape)
        setShapeSettings (slot, config.shape);
    else
        setRandomSettings (slot, config.random);
    setEvolutionSettings (slot, config.evolution);
}

void ModulationModel::setShapeSettings (ModulatorId slot, const domain::ShapeConfig& shape)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    // Copied by value, so the test below does not depend on a cache entry that the writes reload.
    const auto type = source (slot).config.type;
    if (! isActive (slot) || ! isRandomOrShape (type))
        return;

    auto node = source (slot).node;
    if (type == ModulatorType::shape)
    {
        node.setProperty (ids::trigger, words::shapeTriggerWord (shape.trigger), undoManager);
        node.setProperty (ids::sync, shape.sync, undoManager);
        node.setProperty (ids::hz, storedRate (shape.hz), undoManager);
        node.setProperty (ids::phase, storedPhase (shape.phase), undoManager);
        node.setProperty (ids::division, storedDivision (shape.division), undoManager);
        node.setProperty (ids::loop, words::loopWord (shape.loop), undoManager);
    }
    // A random module keeps only the grid and step of its probability editor.
    node.setProperty (ids::grid, storedGrid (shape.grid), undoManager);
    node.setProperty (ids::step, shape.step, undoManager);
}

// Does nothing unless the slot is random, since a shape slot keeps its own words under the same
// trigger property.
void ModulationModel::setRandomSettings (ModulatorId slot, const domain::RandomConfig& random)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isActive (slot) || source (slot).config.type != ModulatorType::random)
        return;

    // Any trigger other than per grain or per note is cyclic.
    const auto trigger = (random.trigger == 0 || random.trigger == 1) ? random.trigger : 2;
    auto node = source (slot).node;
    node.setProperty (ids::trigger, words::randomTriggerWord (trigger), undoManager);
    node.setProperty (ids::linked, random.linked, undoManager);
    node.setProperty (ids::sync, random.sync, undoManager);
    node.setProperty (ids::hz, storedRate (random.hz), undoManager);
    node.setProperty (ids::division, storedDivision (random.division), undoManager);
    node.setProperty (ids::smooth, storedSmoothing (random.smooth), undoManager);
}

// Writes the key alone; the curve lives in the shape child and is replaced by setShapeCurve.
void ModulationModel::setShapeLibraryKey (ModulatorId slot, const juce::String& key)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isActive (slot) || source (slot).config.type != ModulatorType::shape)
        return;

    auto node = source (slot).node;
    node.setProperty (ids::shapeLibraryKey, key, undoManager);
}

void ModulationModel::setShapeCurve (ModulatorId slot, domain::ShapeCurve curve, const juce::String& name)
{
    const Lock lock (mutex);
    const Mutation mutation (*this);
    if (! isActive (slot) || ! isRandomOrShape (source (slot).config.type))
        return;

    // Cleaned before the comparison, so a curve that differs from the stored one only until it is
    // sanitized causes no write. A new name alone is still enough to replace the child.
    curve.sanitize();
    if (curve == source (slot).config.shape.curve && shapeName (slot) == name)
        return;

    auto node = source (slot).node;
    // The old child goes first, so the node never holds two shapes, of which getChildWithName
    // would find only the first. If there is none, removeChild does nothing.
    node.removeChild (node.getChildWithName (ids::shape), undoManager);
    node.appendChild (shapeCurveTree (curve, name), undoManager);
}
} // namespace zorel
