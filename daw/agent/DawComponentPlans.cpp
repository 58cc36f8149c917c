// Plans the brain proposes in a chat, shown as preview rows before the user approves them
// (the rows and the plain words of a command are the session's: daw/core/brain/PlanRows.cpp),
// and the outcome of an applied plan in the feed.

#include "daw/core/brain/PlanRows.h"
#include "daw/core/brain/Turns.h"
#include "daw/window/DawComponent.h"

namespace agent_plans_detail
{
    const juce::String planDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
}

using namespace agent_plans_detail;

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
    const int failed = event.getProperty ("failed", 0);
    const int stale = event.getProperty ("stale", 0);

    if (auto* moves = event["moves"].getArray())
        for (const auto& move : *moves)
            toFeed ([m = moveFromVar (move)] (EngineerPanel& p) { p.liveMove (m); });   // the run's end shows them all

    if (stale > 0)
        feedStatusLine (juce::String (stale) + (stale == 1 ? " step was" : " steps were")
                            + " skipped" + planDash + "what it pointed at moved since you approved it; ask again", false);

    if (stale < failed)
    {
        juce::String error;

        if (auto* results = event["results"].getArray())
        {
            for (const auto& r : *results)
            {
                if ((bool) r.getProperty ("ok", true) || (bool) r.getProperty ("stale", false))
                    continue;

                const auto& violations = r["detail"]["violations"];
                error = violations.isArray() && violations.size() > 0 ? violations[0]["message"].toString() : r["error"].toString();

                if (error.isNotEmpty())
                    break;
            }
        }

        feedStatusLine (juce::String (failed - stale) + " step(s) couldn't be applied"
                            + (error.isNotEmpty() ? planDash + error : juce::String()), false);
    }

    pendingPlan = juce::var();
    applyChainsAndReadout (event, dawcore::turns::mixOfEnd ("apply_plan", event).summary, false, false, 0, {});
}
