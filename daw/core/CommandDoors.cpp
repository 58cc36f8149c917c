// What the doors to the commands ask around a command: may it run now, which arguments a
// door gives it, and the hint an undo owes the engineer's later moves.
#include "daw/core/CommandDoors.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"

#include "engine/model/Edit.h"

namespace command_doors_detail
{
    constexpr int agentCancelId = 10757, agentRunIds[] = { 10756, 10759 }, separateId = 11023, addMidiTrackId = 10884;

    int undoableSteps (tracktion::engine::Edit* edit)
    {
        return edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0;
    }
}

namespace dawcore::commanddoors
{
using namespace command_doors_detail;

bool isEnabled (int id, const DoorState& state)
{
    // An errand that runs while a snapshot is being built doesn't count as busy, so the snapshot
    // doesn't show commands disabled merely because of the errand it is built for.
    const bool busy = state.errandRuns && ! state.buildingSnapshot;

    if (id == agentCancelId)
        return busy;

    if (id == agentRunIds[0] || id == agentRunIds[1])
        return ! state.buildingSnapshot && ! busy;

    const auto key = dawcmd::keyForId (id);

    // These keys are answered here, before the arrangement is considered, so a hidden arrangement
    // view doesn't disable them.
    if (id == separateId || key == "agent.undo" || key == "agent.advise" || key == "agent.transpose"
         || key == "agent.reference" || key == "session.export" || key == "track.add" || key == "track.delete")
        return ! busy;

    // The arrangement's clip, take and comp commands need the arrangement view.
    static const juce::StringArray needArrangement { "clip.delete", "clip.duplicate", "clip.split", "clip.move",
        "clip.trim", "clip.fade", "clip.gain", "clip.reverse", "clip.pitch", "clip.warp", "clip.add_effect",
        "clip.remove_effect", "take.select", "take.show", "comp.set_segment", "comp.flatten", "take.delete_unused",
        "clip.match_key", "clip.extract_groove", "clip.loop" };

    // A key outside the list is enabled whatever the view, including commands this function has no
    // rule for.
    return state.arrangementShown || ! needArrangement.contains (key);
}

juce::var argsOf (int id)
{
    if (id != addMidiTrackId)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty ("instrument", "none");
    return juce::var (o);
}

// Must be called before the undo runs, since both the step count and the description of the step
// to be undone change with it.
UndoWatch watchUndo (tracktion::engine::Edit* edit, const std::vector<RunMark>& runs)
{
    UndoWatch watch;
    watch.before = undoableSteps (edit);
    watch.undone = edit != nullptr ? edit->getUndoManager().getUndoDescription() : juce::String();

    for (auto& mark : runs)
        watch.leavesRun = watch.leavesRun || (watch.before > 0 && mark.undoCount >= watch.before);

    return watch;
}

juce::String undoHintAfter (const UndoWatch& watch, tracktion::engine::Edit* edit)
{
    if (! watch.leavesRun)
        return {};

    // Compares the count now with the one watched: 5 before and 4 after means a step was taken
    // back, 5 and 5 means the undo did nothing. Without an edit there is no count to compare, so
    // having had a step at all decides.
    const bool tookBack = edit != nullptr ? undoableSteps (edit) < watch.before : watch.before >= 1;
    return tookBack ? dawcmd::agentMixUndoHint (watch.undone) : juce::String();
}

juce::var catalogue (Session& session, bool asAgent)
{
    // The fields are in order errandRuns, buildingSnapshot and arrangementShown. Passing asAgent
    // as the second turns busy off in isEnabled, so the agent's picture shows its cancel and its
    // runs disabled together.
    const DoorState state { session.errands().isRunning(), asAgent, true };
    const auto& host = session.host();

    return dawcmd::catalogToVar ([&] (int id)
    {
        return dawcmd::RowState { isEnabled (id, state), host.commandTicked (id) };
    });
}
}
