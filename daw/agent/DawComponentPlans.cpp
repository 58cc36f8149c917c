// Plans the brain proposes in a chat, shown as preview rows before the user approves them
// (the rows and the plain words of a command are the session's: daw/core/brain/PlanRows.cpp),
// and the outcome of an applied plan in the feed.

#include "daw/core/brain/PlanRows.h"
#include "daw/core/brain/Turns.h"
#include "daw/core/TurnLines.h"
#include "daw/window/DawComponent.h"

//==============================================================================
void DawComponent::describeCommand (const juce::String& key, const juce::var& args, juce::String& verb,
                                    juce::String& object, juce::StringArray& details) const
{
    dawcore::planrows::describeCommand (key, args, verb, object, details);
}

std::vector<EngineerPanel::Move> DawComponent::movesFromPlanStep (const juce::var& step) const
{
    return dawcore::planrows::stepRows (*session, step);
}

std::vector<EngineerPanel::Move> DawComponent::askRowsForPlan (const juce::var& plan) const
{
    return dawcore::planrows::planRows (*session, plan);
}

//==============================================================================
void DawComponent::showPlanApplied (const juce::var& event)
{
    if (auto* moves = event["moves"].getArray())
        for (const auto& move : *moves)
            toFeed ([m = moveFromVar (move)] (EngineerPanel& p) { p.liveMove (m); });   // the run's end shows them all

    // The session says the plan's outcome behind these rows, lets go of the plan and takes its
    // mix result (turns::run).
}
