/*
 * Drives a ModulationCache by hand through installDocument, loadSource and loadRoute, then reads
 * the state it keeps: a configuration per slot, a cached record per pair of source and target, and
 * the queue of pairs waiting for publication. Tests that need the results of a publication write
 * sourceAssignments, targetAssignments or published themselves. Raw elements go straight to
 * loadSource, while installDocument is given trees already put in order by
 * ModulationModel::canonicalState. Generations and dirty flags are compared around a step to show
 * what a load restarts, keeps or marks.
 */
#include <memory>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationNotificationsProbe.h"
#include "processor/modulation/ModulationTestTrees.h"
#include "processor/modulation/ModulationCache.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/ShapePresets.h"

namespace
{
using namespace zorel;
using domain::ModulatorId;
using domain::ModulatorType;
using Hub = ModulationNotifications;

// The hub comes first because the probe and the cache are both built from it. Members are
// destroyed in reverse order, so it also outlives them.
struct Fixture
{
    Hub hub;
    ModulationNotificationsProbe probe { hub };
    std::unique_ptr<ModulationCache> cache = std::make_unique<ModulationCache> (hub);

    ModulationCache::Source& source (ModulatorId id) { return cache->sources[(size_t) domain::slotIndex (id)]; }
    const domain::ModulatorConfig& config (ModulatorId id) { return source (id).config; }
};

juce::ValueTree element (const std::string& xml) { return test::treeFromXml (xml); }

// The format word and a version from 1 to 3 make a document readable. Without them canonicalState
// would answer with the default state and ignore the sources given here.
juce::ValueTree documentWith (const std::string& sources)
{
    return element (R"(<modulation format="modulators" version="3">)" + sources + "</modulation>");
}

TEST (ModulationCache, InstallingTheDefaultStateGivesSixFixedSourcesOneUniformRandomModuleAndNoAssignments)
{
    Fixture f;
    // An invalid tree counts as unreadable, which is how canonicalState comes to return the
    // default state.
    f.cache->installDocument (ModulationModel::canonicalState ({}));

    const ModulatorType types[] = { ModulatorType::macroX, ModulatorType::macroY, ModulatorType::macro1,
                                    ModulatorType::macro2, ModulatorType::key,    ModulatorType::velocity,
                                    ModulatorType::random };
    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        SCOPED_TRACE (s);
        const auto& source = f.cache->sources[(size_t) s];
        EXPECT_EQ (source.config.active, s <= 6);
        EXPECT_EQ (source.node.isValid(), s <= 6);
        if (s <= 6)
        {
            EXPECT_EQ (source.config.type, types[s]);
        }
        // Both flags are expected on empty slots as well, because an install replaces the whole
        // table and not just the slots that the document fills.
        EXPECT_EQ (source.dirty, ModulationCache::configurationChanged | ModulationCache::structureChanged);
        for (const auto& c : f.cache->cachedAssignments[(size_t) s])
            EXPECT_FALSE (c.route.isValid());
    }

    // The module draws uniformly: without a probability curve its line is flat.
    const auto& module = f.config (ModulatorId::module1);
    EXPECT_TRUE (module.random.distribution.uniform);
    EXPECT_EQ (module.shape.curve.points[0].y, 0.5f);
    EXPECT_EQ (module.shape.curve.points[1].y, 0.5f);
    EXPECT_EQ (module.random.trigger, 0);
    EXPECT_EQ (module.random.hz, 1.0f);
    EXPECT_EQ (module.random.division, 6);
    EXPECT_FALSE (module.bypassed);
    EXPECT_FALSE (module.evolution.enabled);

    // Every pair waits for the next publication, once each, in slot then target order.
    ASSERT_EQ (f.cache->pendingAssignments.size(), (size_t) ModulationCache::assignmentCount);
    // Position i stands for slot i / kNumModulationTargets and target i % kNumModulationTargets,
    // so the equation below proves order and uniqueness at once: a repeated or missing pair would
    // shift a later one.
    for (int i = 0; i < ModulationCache::assignmentCount; ++i)
    {
        const auto a = f.cache->pendingAssignments[(size_t) i];
        EXPECT_EQ (domain::slotIndex (a.source) * domain::kNumModulationTargets + targetIndex (a.target), i);
        EXPECT_TRUE (f.cache->cached (a).queued);
        EXPECT_EQ (f.cache->cached (a).pendingChanges, (std::uint32_t) Hub::membershipChanged);
    }
}

TEST (ModulationCache, InstallingADocumentMovesEveryGenerationAndDropsWhatWasThere)
{
    Fixture f;
    // The route gives no min, so it loads as 0 and the range becomes 0 to 0.5. Source 9 fills the
    // slot of module 4, which the second document leaves empty.
    f.cache->installDocument (ModulationModel::canonicalState (documentWith (
        R"(<source id="6" type="random"><route target="material_1_gain" max="0.5"/></source>
           <source id="9" type="shape"/>)")));
    const auto gain = ModulationAssignment { ModulatorId::module1, ModulationTarget { 23 } };
    ASSERT_TRUE (f.cache->cached (gain).route.isValid());
    EXPECT_EQ (f.cache->cached (gain).range, (domain::ModulationRange { 0.0f, 0.5f }));

    // As the publication would leave it.
    f.cache->sourceAssignments[6] = { gain };
    f.cache->targetAssignments[23] = { gain };
    // Set by hand, because a record that was not published would pass the later check for a
    // cleared flag whatever the install did.
    f.cache->cached (gain).published = true;

    // The two counters serve different readers: the slot's generation goes into handles, the
    // configuration's tells when the runtime must restart.
    std::array<std::uint32_t, domain::kNumModulators> slotGenerations {}, configGenerations {};
    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        slotGenerations[(size_t) s] = f.cache->sources[(size_t) s].generation;
        configGenerations[(size_t) s] = f.cache->sources[(size_t) s].config.generation;
    }

    f.cache->installDocument (ModulationModel::canonicalState ({}));

    // A handle to module 1 taken before no longer matches, though the slot is filled again.
    for (int s = 0; s < domain::kNumModulators; ++s)
    {
        EXPECT_GT (f.cache->sources[(size_t) s].generation, slotGenerations[(size_t) s]) << s;
        EXPECT_GT (f.cache->sources[(size_t) s].config.generation, configGenerations[(size_t) s]) << s;
    }
    EXPECT_TRUE (f.config (ModulatorId::module1).active);
    EXPECT_FALSE (f.config (ModulatorId::module4).active);

    const auto& c = f.cache->cached (gain);
    EXPECT_FALSE (c.route.isValid());
    EXPECT_FALSE (c.published) << "the publication must see the route's disappearance as new state";
    EXPECT_EQ (c.range, (domain::ModulationRange {}));
    EXPECT_TRUE (f.cache->sourceAssignments[6].empty());
    EXPECT_TRUE (f.cache->targetAssignments[23].empty());
    // Still one entry per pair. Nothing drained the queue after the first install, so adding pairs
    // without looking at their queued flag would have doubled it.
    EXPECT_EQ (f.cache->pendingAssignments.size(), (size_t) ModulationCache::assignmentCount);
}

TEST (ModulationCache, ACanonicalElementLoadsTheSameConfigurationAsItsRawInput)
{
    // Most values are out of range or loosely spelled, and the points are out of order, so both
    // paths have something to correct: hz 100 becomes 40, division 25 becomes 18, phase -10
    // becomes 0, wraps 500 becomes 128, and grid 12, which is not an accepted size, becomes 0.
    const std::string raw = R"(<source id="7" type="shape" trigger="grain" hz="100" division="25" phase="-10" loop="pingpong"
                                       grid="12" step="yes" sync="1" evolution="1" advance="wrap" grainLength="0" wraps="500" bypassed="1">
                                 <shape name="Ramp"><point x="1" y="0.2"/><point x="0" y="0.9"/><point x="0.5" y="0.5"/></shape>
                               </source>)";
    Fixture rawLoad, canonicalLoad;
    const auto rawElement = element (raw);
    // Child 6 is the first one after the six fixed sources. Its id is still 7, since positions
    // among the children stop matching slots once module 1 is missing.
    const auto canonicalElement = ModulationModel::canonicalState (documentWith (raw)).getChild (6);
    // The first flag is true where a slot receives another element and false for edits to the one
    // it holds. The second says that curve points have changed.
    rawLoad.cache->loadSource (ModulatorId::module2, rawElement, true, false);
    canonicalLoad.cache->loadSource (ModulatorId::module2, canonicalElement, true, false);

    const auto& a = rawLoad.config (ModulatorId::module2);
    const auto& b = canonicalLoad.config (ModulatorId::module2);
    EXPECT_EQ (a.type, ModulatorType::shape);
    // The number depends on the type: 2 is grain for a shape, but cyclic for a random source.
    EXPECT_EQ (a.shape.trigger, 2);
    EXPECT_EQ (a.shape.hz, 40.0f);
    EXPECT_EQ (a.shape.division, 18);
    EXPECT_EQ (a.shape.phase, 0.0f);
    EXPECT_EQ (a.shape.loop, 2);
    EXPECT_EQ (a.shape.grid, 0);
    EXPECT_TRUE (a.shape.step && a.shape.sync && a.random.sync);
    EXPECT_TRUE (a.evolution.enabled && a.bypassed);
    EXPECT_EQ (a.evolution.advance, 1);
    EXPECT_FALSE (a.evolution.grainLength);
    EXPECT_EQ (a.evolution.wraps, 128);
    EXPECT_EQ (a.shape.curve.count, 3);
    EXPECT_EQ (a.shape.curve, readShapeCurve (rawElement.getChildWithName ("shape")));

    EXPECT_EQ (a.type, b.type);
    EXPECT_EQ (a.shape.trigger, b.shape.trigger);
    EXPECT_EQ (a.shape.loop, b.shape.loop);
    EXPECT_EQ (a.shape.sync, b.shape.sync);
    EXPECT_EQ (a.shape.step, b.shape.step);
    EXPECT_EQ (a.shape.hz, b.shape.hz);
    EXPECT_EQ (a.shape.phase, b.shape.phase);
    EXPECT_EQ (a.shape.division, b.shape.division);
    EXPECT_EQ (a.shape.grid, b.shape.grid);
    // The canonical tree lists its points by rising x, the raw one as 1, 0, 0.5. Equal curves mean
    // that loading puts them in order itself.
    EXPECT_EQ (a.shape.curve, b.shape.curve);
    EXPECT_EQ (a.random.trigger, b.random.trigger);
    EXPECT_EQ (a.random.hz, b.random.hz);
    EXPECT_EQ (a.random.division, b.random.division);
    EXPECT_EQ (a.random.sync, b.random.sync);
    EXPECT_EQ (a.bypassed, b.bypassed);
    EXPECT_EQ (a.evolution.enabled, b.evolution.enabled);
    EXPECT_EQ (a.evolution.advance, b.evolution.advance);
    EXPECT_EQ (a.evolution.wraps, b.evolution.wraps);
    EXPECT_EQ (a.evolution.grainLength, b.evolution.grainLength);
}

TEST (ModulationCache, PropertyEditsRestartTheRuntimeOnlyWhenTheyMustAndRebuildTheDistributionOnlyForCurveChanges)
{
    Fixture f;
    auto node = element (R"(<source id="6" type="random" trigger="grain" hz="1">
                              <shape name="Probability"><point x="0" y="0"/><point x="1" y="1"/></shape>
                            </source>)");
    f.cache->loadSource (ModulatorId::module1, node, true, false);
    const auto generation = f.config (ModulatorId::module1).generation;
    ASSERT_FALSE (f.config (ModulatorId::module1).random.distribution.uniform);

    // A rate change keeps both the runtime and the distribution.
    auto sentinel = f.config (ModulatorId::module1).random.distribution;
    // For a line rising from 0 to 1 an entry is its position squared, here (100 / 512) squared or
    // about 0.038. A rebuild would bring that back, so finding 0.123 after the load proves that
    // the table was left alone.
    f.source (ModulatorId::module1).config.random.distribution.cdf[100] = 0.123f;
    node.setProperty ("hz", 3.0, nullptr);
    f.cache->loadSource (ModulatorId::module1, node, false, false);
    EXPECT_EQ (f.config (ModulatorId::module1).random.hz, 3.0f);
    EXPECT_EQ (f.config (ModulatorId::module1).generation, generation);
    EXPECT_EQ (f.config (ModulatorId::module1).random.distribution.cdf[100], 0.123f) << "kept, not rebuilt";

    // A trigger change restarts the runtime.
    node.setProperty ("trigger", "cyclic", nullptr);
    f.cache->loadSource (ModulatorId::module1, node, false, false);
    EXPECT_EQ (f.config (ModulatorId::module1).random.trigger, 2);
    EXPECT_EQ (f.config (ModulatorId::module1).generation, generation + 1);

    // Editing a point rebuilds the distribution from the new curve.
    node.getChildWithName ("shape").getChild (1).setProperty ("y", 0.0, nullptr);
    node.getChildWithName ("shape").getChild (0).setProperty ("y", 1.0, nullptr);
    // The last flag asks for the rebuild. The generation stays where the trigger edit left it,
    // since a new curve alone does not restart the runtime.
    f.cache->loadSource (ModulatorId::module1, node, false, true);
    const auto& falling = f.config (ModulatorId::module1).random.distribution;
    EXPECT_FALSE (falling.uniform);
    EXPECT_NEAR (falling.cdf[256], 0.75f, 1e-3f);
    EXPECT_NE (falling.cdf[100], sentinel.cdf[100]);
    EXPECT_EQ (f.config (ModulatorId::module1).generation, generation + 1);

    // A type change through a property rereads the curve although no curve flag is passed.
    auto shapeNode = element (R"(<source id="7" type="shape"><shape name="Up"><point x="0" y="0.2"/><point x="1" y="0.8"/></shape></source>)");
    f.cache->loadSource (ModulatorId::module2, shapeNode, true, false);
    // A load that kept the old curve would leave this 0.9 in place, so finding 0.2 afterwards
    // shows that the element was read again.
    f.source (ModulatorId::module2).config.shape.curve.points[0].y = 0.9f; // stale on purpose
    shapeNode.setProperty ("type", "random", nullptr);
    const auto before = f.config (ModulatorId::module2).generation;
    f.cache->loadSource (ModulatorId::module2, shapeNode, false, false);
    EXPECT_EQ (f.config (ModulatorId::module2).type, ModulatorType::random);
    EXPECT_EQ (f.config (ModulatorId::module2).shape.curve.points[0].y, 0.2f);
    EXPECT_FALSE (f.config (ModulatorId::module2).random.distribution.uniform);
    EXPECT_EQ (f.config (ModulatorId::module2).generation, before + 1);

    // An unknown type word loads as a random source.
    shapeNode.setProperty ("type", "lfo", nullptr);
    f.cache->loadSource (ModulatorId::module2, shapeNode, false, false);
    EXPECT_EQ (f.config (ModulatorId::module2).type, ModulatorType::random);
}

TEST (ModulationCache, BypassAndEvolutionChangesMarkEveryAssignmentOfTheSlot)
{
    Fixture f;
    auto node = element (R"(<source id="8" type="random"/>)");
    f.cache->loadSource (ModulatorId::module3, node, true, false);
    // Written by hand because no route was loaded. The list names the pairs that a change of the
    // source has to mark.
    f.cache->sourceAssignments[8] = { { ModulatorId::module3, ModulationTarget { 4 } },
                                      { ModulatorId::module3, ModulationTarget { 70 } } };

    // The callbacks hold a reference to this list, so it is declared before the subscriptions and
    // outlives them.
    std::vector<std::pair<int, std::uint32_t>> seen;
    std::vector<Hub::Subscription> subscriptions;
    for (int t : { 4, 70 })
        subscriptions.push_back (f.hub.subscribeTarget (ModulationTarget { t }, [&seen, t] (const Hub::Change& c) {
            seen.emplace_back (t, c.flags);
            EXPECT_EQ (c.sources, std::vector { ModulatorId::module3 });
        }));
    f.probe.tick();

    // The edits build on each other in this order: the second bypassed entry writes the value
    // already there and must stay silent, while evolution marks the pairs both when switched on
    // and when switched off.
    const struct
    {
        const char* property;
        juce::var value;
        bool marks;
    } edits[] = { { "name", "Wobble", false }, { "hz", 7.0, false }, { "bypassed", true, true },
                  { "bypassed", true, false }, { "evolution", true, true }, { "evolution", false, true } };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (juce::String (e.property) + " " + e.value.toString());
        seen.clear();
        node.setProperty (e.property, e.value, nullptr);
        f.cache->loadSource (ModulatorId::module3, node, false, false);
        f.probe.tick();
        if (e.marks)
        {
            // Comparing the whole list also demands a single call per target, in target order,
            // with both flags merged into it.
            EXPECT_EQ (seen, (std::vector<std::pair<int, std::uint32_t>> { { 4, Hub::assignmentChanged | Hub::sourceChanged },
                                                                           { 70, Hub::assignmentChanged | Hub::sourceChanged } }));
        }
        else
        {
            EXPECT_TRUE (seen.empty());
        }
    }

    // Fixed sources never evolve, whatever the element says.
    auto velocity = element (R"(<source id="5" type="velocity" evolution="1"/>)");
    f.cache->loadSource (ModulatorId::velocity, velocity, true, false);
    EXPECT_FALSE (f.config (ModulatorId::velocity).evolution.enabled);
}

TEST (ModulationCache, RemovingASourceEmptiesTheSlotAndMovesItsGeneration)
{
    Fixture f;
    f.cache->loadSource (ModulatorId::module4, element (R"(<source id="9" type="shape" bypassed="1"/>)"), true, false);
    const auto handle = ModulatorHandle { ModulatorId::module4, f.source (ModulatorId::module4).generation };
    // Cleared so that the flags checked below must come from the removal and not from the first
    // load.
    f.source (ModulatorId::module4).dirty = 0;

    // An invalid tree tells the cache that the slot no longer has a source.
    f.cache->loadSource (ModulatorId::module4, {}, true, false);
    const auto& s = f.source (ModulatorId::module4);
    EXPECT_FALSE (s.config.active);
    EXPECT_FALSE (s.node.isValid());
    EXPECT_NE ((ModulatorHandle { ModulatorId::module4, s.generation }), handle);
    EXPECT_EQ (s.dirty, ModulationCache::configurationChanged | ModulationCache::structureChanged);
}

TEST (ModulationCache, RoutesLoadAsStoredAndQueueOncePerPublication)
{
    Fixture f;
    // Here min lies above max. loadRoute keeps the pair as 5 to -5, because putting the limits in
    // order belongs to canonicalState.
    auto source = element (R"(<source id="7" type="random"><route target="material_1_probe" min="5" max="-5" unipolar="0" inverted="1"/></source>)");
    // routeIdentity takes the slot from the parent's id, so the route must stay a child of a
    // source that is still alive.
    const auto route = source.getChild (0);
    const auto identity = ModulationCache::routeIdentity (route);
    ASSERT_TRUE (identity.has_value());
    EXPECT_EQ (*identity, (ModulationAssignment { ModulatorId::module2, ModulationTarget { 0 } }));

    f.cache->loadRoute (*identity, route, Hub::membershipChanged);
    // This load finds the pair already queued: its flag is added to the pending ones and the queue
    // keeps a single entry.
    f.cache->loadRoute (*identity, route, Hub::rangeChanged);
    const auto& c = f.cache->cached (*identity);
    EXPECT_EQ (c.range, (domain::ModulationRange { 5.0f, -5.0f }));
    EXPECT_FALSE (c.unipolar);
    EXPECT_TRUE (c.inverted);
    EXPECT_FALSE (c.bypassed);
    EXPECT_EQ (c.pendingChanges, (std::uint32_t) (Hub::membershipChanged | Hub::rangeChanged));
    EXPECT_EQ (f.cache->pendingAssignments, std::vector { *identity });

    // Removed: the record forgets the route but stays queued once.
    f.cache->loadRoute (*identity, {}, Hub::membershipChanged);
    EXPECT_FALSE (c.route.isValid());
    EXPECT_EQ (c.range, (domain::ModulationRange {}));
    EXPECT_TRUE (c.unipolar);
    EXPECT_EQ (f.cache->pendingAssignments.size(), 1u);
}

TEST (ModulationCache, RouteIdentityNeedsARouteASlotAndAKnownTarget)
{
    // An identity needs an element named route, a parent id from 0 to 13 and a listed target. The
    // parent's own element name does not count, as the row with "anything" shows.
    const struct
    {
        const char* xml;
        std::optional<ModulationAssignment> expected;
    } cases[] = {
        { R"(<source id="13"><route target="fx_space_duck"/></source>)", ModulationAssignment { ModulatorId::module8, ModulationTarget { 113 } } },
        { R"(<source id="7"><route target="zoruvezi_pitch"/></source>)", ModulationAssignment { ModulatorId::module2, ModulationTarget { 15 } } },
        { R"(<anything id="0"><route target="material_6_gain"/></anything>)", ModulationAssignment { ModulatorId::macroX, ModulationTarget { 63 } } },
        { R"(<source id="7"><route target="no_such_target"/></source>)", std::nullopt },
        { R"(<source id="7"><route/></source>)", std::nullopt },
        { R"(<source id="14"><route target="zoruvezi_pitch"/></source>)", std::nullopt },
        { R"(<source><route target="zoruvezi_pitch"/></source>)", std::nullopt },
        { R"(<source id="7"><routes target="zoruvezi_pitch"/></source>)", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // The parent is a temporary that lives to the end of this statement. A ValueTree child
        // does not keep its parent alive, so storing the child first would lose the id.
        EXPECT_EQ (ModulationCache::routeIdentity (element (c.xml).getChild (0)), c.expected);
    }
    EXPECT_EQ (ModulationCache::routeIdentity (element (R"(<route target="zoruvezi_pitch"/>)")), std::nullopt);
}

TEST (ModulationCache, DistributionsAccumulateTheCurveAndFlatCurvesDrawUniformly)
{
    // The count goes back to 0 because a default ShapeCurve already holds points, which would
    // otherwise stay in front of the new ones.
    const auto curve = [] (std::initializer_list<domain::ShapePoint> points) {
        domain::ShapeCurve c;
        c.count = 0;
        for (const auto& p : points)
            c.points[(size_t) c.count++] = p;
        c.sanitize();
        return c;
    };

    // Under a line rising from 0 the left half holds a quarter of the area, hence 0.25 at the
    // middle entry, 256.
    const auto rising = ModulationCache::buildDistribution (domain::ShapeCurve {});
    EXPECT_FALSE (rising.uniform);
    EXPECT_EQ (rising.cdf[0], 0.0f);
    EXPECT_NEAR (rising.cdf[256], 0.25f, 1e-4f);
    EXPECT_EQ (rising.cdf[512], 1.0f);
    for (size_t i = 1; i < rising.cdf.size(); ++i)
        EXPECT_GE (rising.cdf[i], rising.cdf[i - 1]);

    // Level 0 leaves no area to divide by, yet it has to come out as uniform like the other flat
    // lines.
    for (float level : { 0.0f, 0.5f, 0.7f, 1.0f })
        EXPECT_TRUE (ModulationCache::buildDistribution (curve ({ { 0, level }, { 1, level } })).uniform) << level;

    // A step up at the middle puts all the weight on the upper half.
    const auto step = ModulationCache::buildDistribution (curve ({ { 0, 0 }, { 0.5f, 0 }, { 0.5f, 1 }, { 1, 1 } }));
    EXPECT_FALSE (step.uniform);
    EXPECT_NEAR (step.cdf[256], 0.0f, 1e-6f);
    EXPECT_EQ (step.cdf[512], 1.0f);
}
} // namespace
