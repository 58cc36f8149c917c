// The commands put off until the errand thread is idle, on the session.
#include "daw/core/brain/AfterTurn.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/Session.h"

#include "engine/io/JsonWriter.h"

namespace dawcore::afterturn
{
juce::var queue (Session& session, const dawcmd::Call& call)
{
    // Once per id and arguments: the same command asked again while it waits is not queued twice.
    auto& jobs = session.errandQueues().afterTurnJobs;
    const auto text = tracktion::engine::json::toString (call.args, true, 15);
    bool waiting = false;

    for (const auto& job : jobs)
        waiting = waiting || (job.commandId == call.id && tracktion::engine::json::toString (job.args, true, 15) == text);

    if (! waiting)
        jobs.push_back ({ call.id, call.args.clone(), false });

    call.host.status (call.key + juce::String::fromUTF8 (" \xe2\x80\x94 runs when this turn ends"));
    return dawcmd::Call::queuedReply (dawcmd::Call::afterTurnNote);
}

juce::var errandWait (Session& session, const dawcmd::Call& call)
{
    if (! session.errands().isRunning())
        return {};

    if (! call.agentTurn)
        return dawcmd::Call::fail (juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment"));

    return queue (session, call);
}

juce::var waitForErrand (Session& session, const dawcmd::Call& call, bool waits, const juce::String& what, const juce::String& until)
{
    auto& errands = session.errands();
    const bool errandRuns = errands.isRunning();

    if (call.agentTurn && errandRuns)
        return queue (session, call);

    // A later open replaces one still waiting.
    auto& jobs = session.errandQueues().afterTurnJobs;
    jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [&call] (const auto& job) { return job.commandId == call.id; }), jobs.end());

    if (! errandRuns || remoteguards::engineerAtWork (session) || ! waits)
        return {};

    jobs.push_back ({ call.id, call.args.clone(), true });
    return dawcmd::Call::queuedReply (what + " in a moment: " + Errands::words (errands.current) + juce::String::fromUTF8 (" \xe2\x80\x94 ")
                                      + until);
}

void tick (Session& session, int tickSpan)
{
    auto& queues = session.errandQueues();

    // Idle ticks count while no errand runs, no agent turn is busy and no render holds the
    // edit; the job runs on the third of them.
    if (session.errands().isRunning() || remoteguards::engineerAtWork (session) || session.rendering())
    {
        queues.afterTurnIdleTicks = 0;
        return;
    }

    const int idleTicks = queues.afterTurnIdleTicks;
    queues.afterTurnIdleTicks += tickSpan;

    if (idleTicks >= 2 && ! queues.afterTurnJobs.empty())
        runNext (session);
}

void runNext (Session& session)
{
    auto& queues = session.errandQueues();

    if (queues.afterTurnJobs.empty())
        return;

    const auto job = queues.afterTurnJobs.front();
    queues.afterTurnJobs.pop_front();
    queues.afterTurnIdleTicks = 0;
    const auto key = dawcmd::keyForId (job.commandId);

    // A project switch the engineer asked for tells the next project where the conversation
    // stays and what was said last.
    const bool switching = key == "project.switch";
    auto& handOver = session.projectImports().pendingHandOver;

    if (switching)
    {
        auto reply = session.host().lastEngineerReply();

        if (reply.length() > 600)
            reply = reply.substring (0, 600).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");

        handOver = reply.isEmpty() ? juce::String()
                                   : juce::String::fromUTF8 ("The engineer opened this project from \xe2\x80\x9c") + session.folder().getFileName()
                                         + juce::String::fromUTF8 ("\xe2\x80\x9d, where that conversation stays. Its reply: ") + reply;
    }

    const auto result = session.run (key, job.args);

    if (switching)
        handOver.clear();

    // A job that fails says whose it was: the user's own open of an edit, or the engineer's.
    if (result.isObject() && ! (bool) result.getProperty ("ok", true))
        session.host().errorLine (key + (job.userWords ? " did not run: " : " (queued by the engineer) did not run: ")
                                  + result.getProperty ("error", {}).toString());
}
}
