// The commands put off until the assistant's turn ends: the session timer runs the first
// one once the errand thread has been idle for three ticks in a row.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"

void DawComponent::tickAfterTurnJobs()
{
    // Idle ticks count while no errand runs, no agent turn is busy and no render holds
    // the edit; the job runs on the third of them.
    if (runThread.isThreadRunning() || agentTurnBusy() || freezeRendering)
    {
        afterTurnIdleTicks = 0;
        return;
    }

    const int idleTicks = afterTurnIdleTicks;
    afterTurnIdleTicks += tickSpan;

    if (idleTicks >= 2 && ! afterTurnJobs.empty())
        runNextAfterTurnJob();
}

void DawComponent::runNextAfterTurnJob()
{
    if (afterTurnJobs.empty())
        return;

    const auto job = afterTurnJobs.front();
    afterTurnJobs.pop_front();
    afterTurnIdleTicks = 0;
    const auto key = dawcmd::keyForId (job.commandId);

    // A project switch the engineer asked for tells the next window where the
    // conversation stays and what was said last.
    const bool switching = key == "project.switch";

    if (switching)
    {
        auto reply = engineerPanel != nullptr ? engineerPanel->lastReplyText() : juce::String();

        if (reply.length() > 600)
            reply = reply.substring (0, 600).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");

        pendingHandOver = reply.isEmpty() ? juce::String()
                                          : juce::String::fromUTF8 ("The engineer opened this project from \xe2\x80\x9c") + projectFolder.getFileName()
                                                + juce::String::fromUTF8 ("\xe2\x80\x9d, where that conversation stays. Its reply: ") + reply;
    }

    const auto result = invokeCommand (job.commandId, job.args);

    if (switching)
        pendingHandOver.clear();

    // A job that fails says whose it was: the user's own open of an edit, or the engineer's.
    if (result.isObject() && ! (bool) result.getProperty ("ok", true))
    {
        const auto text = key + (job.userWords ? " did not run: " : " (queued by the engineer) did not run: ")
                        + result.getProperty ("error", {}).toString();
        setStatus (text);
        toFeed ([text] (EngineerPanel& p) { p.errorLine (text, false, {}, false); });
    }
}
