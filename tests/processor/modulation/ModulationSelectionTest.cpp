/*
 * Checks the shared selection of one modulation source and one focused target, and how listeners
 * hear of changes. Recorders write their notifications to a common log, so the tests can read who
 * was told what and in which order. Optional hooks run inside a notification and change the
 * selection or the listener list from there, which covers nested changes and listeners that come
 * and go during a delivery.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationSelection.h"

namespace
{
using namespace zorel;
using domain::ModulatorId;

// Registers itself on construction and leaves on destruction, so the selection has to outlive it.
struct Recorder : ModulationSelection::Listener
{
    Recorder (ModulationSelection& s, std::vector<std::string>& l, std::string n) : selection (s), log (l), name (std::move (n))
    {
        selection.addListener (this);
    }
    ~Recorder() override { selection.removeListener (this); }

    void selectedSourceChanged() override { note ("source", onSource); }
    void focusedTargetChanged() override { note ("focus", onFocus); }
    void focusedAssignmentRequested() override { note ("request", onRequest); }

    // The entry is written before the hook runs, so a notification caused by the hook is logged
    // after it.
    void note (const char* what, const std::function<void()>& then)
    {
        log.push_back (name + " " + what);
        if (then)
            then();
    }

    ModulationSelection& selection;
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onSource, onFocus, onRequest;
};

using Log = std::vector<std::string>;

TEST (ModulationSelection, StartsOnTheFirstModuleWithNoFocus)
{
    ModulationSelection selection;
    EXPECT_EQ (selection.selectedSource(), ModulatorId::module1);
    EXPECT_FALSE (selection.focusedTarget().has_value());
}

TEST (ModulationSelection, ListenersHearOfEveryChangeOnceAndOfNothingElse)
{
    ModulationSelection selection;
    Log log;
    Recorder a (selection, log, "a"), b (selection, log, "b");
    std::optional<ModulatorId> seenByA;
    a.onSource = [&] { seenByA = selection.selectedSource(); };

    selection.select (ModulatorId::module1);
    EXPECT_TRUE (log.empty()) << "already selected";

    selection.select (std::nullopt);
    // Two entries, one per listener; the counts below leave the order between a and b open.
    EXPECT_EQ (log.size(), 2u);
    EXPECT_EQ (std::count (log.begin(), log.end(), "a source"), 1);
    EXPECT_EQ (std::count (log.begin(), log.end(), "b source"), 1);
    EXPECT_FALSE (seenByA.has_value());
    selection.select (std::nullopt);
    EXPECT_EQ (log.size(), 2u);

    selection.select (ModulatorId::macroY);
    EXPECT_EQ (seenByA, ModulatorId::macroY) << "listeners read the selection already changed";
    log.clear();

    // The listener that touches is told as well.
    a.onFocus = {};
    selection.touch (ModulationTarget { 40 });
    EXPECT_EQ (selection.focusedTarget(), ModulationTarget { 40 });
    EXPECT_EQ (std::count (log.begin(), log.end(), "a focus"), 1);
    EXPECT_EQ (std::count (log.begin(), log.end(), "b focus"), 1);
    log.clear();
    selection.touch (ModulationTarget { 40 });
    EXPECT_TRUE (log.empty());
    // The hook answers target 8 by touching 7, which notifies b again; that second call touches 7
    // once more, changes nothing and ends the nesting.
    b.onFocus = [&] { selection.touch (ModulationTarget { 7 }); };
    selection.touch (ModulationTarget { 8 });
    EXPECT_EQ (selection.focusedTarget(), ModulationTarget { 7 });
    EXPECT_EQ (std::count (log.begin(), log.end(), "b focus"), 2) << "b is told of its own touch";
}

TEST (ModulationSelection, RevealSelectsThenFocusesThenRequests)
{
    ModulationSelection selection;
    Log log;
    Recorder a (selection, log, "a");
    // module3 sits in slot 8, hence the name.
    const ModulationAssignment slot8To40 { ModulatorId::module3, ModulationTarget { 40 } };

    selection.reveal (slot8To40);
    EXPECT_EQ (log, (Log { "a source", "a focus", "a request" }));
    EXPECT_EQ (selection.selectedSource(), ModulatorId::module3);
    EXPECT_EQ (selection.focusedTarget(), ModulationTarget { 40 });

    log.clear();
    selection.reveal (slot8To40);
    // Neither selection nor focus changes this time, yet the request is still sent.
    EXPECT_EQ (log, (Log { "a request" }));

    log.clear();
    selection.reveal ({ ModulatorId::module3, ModulationTarget { 41 } });
    EXPECT_EQ (log, (Log { "a focus", "a request" }));
}

TEST (ModulationSelection, ListenersRemovedOrAddedDuringANotificationAreSafe)
{
    ModulationSelection selection;
    Log log;
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (const auto* name : { "a", "b", "c" })
        recorders.push_back (std::make_unique<Recorder> (selection, log, name));

    // Whoever is called first destroys the other two, so nobody else is called.
    for (auto& r : recorders)
    {
        // self is left out because destroying it would free the hook that is running.
        r->onSource = [&recorders, self = r.get()] {
            for (auto& other : recorders)
                if (other != nullptr && other.get() != self)
                    other.reset();
        };
    }
    selection.select (ModulatorId::macroX);
    // Holds whichever recorder is called first, so no calling order is assumed.
    ASSERT_EQ (log.size(), 1u);

    // One that removes itself hears this notification and none after it; one added
    // during a notification hears only the next.
    log.clear();
    Recorder* survivor = nullptr;
    // Just one recorder is left, and this finds it without assuming which.
    for (auto& r : recorders)
        if (r != nullptr)
            survivor = r.get();
    std::unique_ptr<Recorder> late;
    survivor->onFocus = [&] {
        // The survivor is removed here and again by its destructor, so a second removal has to
        // have no effect.
        selection.removeListener (survivor);
        late = std::make_unique<Recorder> (selection, log, "late");
    };
    selection.touch (ModulationTarget { 1 });
    EXPECT_EQ (log, (Log { survivor->name + " focus" }));
    selection.touch (ModulationTarget { 2 });
    // The survivor's entry is the earlier one; only late answers the second touch.
    EXPECT_EQ (log, (Log { survivor->name + " focus", "late focus" }));
}
} // namespace
