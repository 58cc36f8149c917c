// A session's errands: the errand thread, and the errands a session runs on its own.
#include "daw/core/brain/Errands.h"

#include "daw/core/brain/ChatSend.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/ErrandNames.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/ClipAnalysis.h"
#include "daw/core/brain/Separation.h"
#include "daw/core/project/ProjectImport.h"
#include "daw/core/brain/Turns.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "daw/core/brain/Readout.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/RoutingErrands.h"

namespace dawcore
{
ErrandThread::ErrandThread (std::function<void()> b) : juce::Thread ("daw-agent-run"), body (std::move (b)) {}

void ErrandThread::run()
{
    if (body != nullptr)
        body();
}

//==============================================================================
Errands::Errands (Session& owner) : session (owner), errandThread ([this] { runCurrent(); }) {}

Errands::~Errands()
{
    stop (-1);
}

bool Errands::start (const juce::String& name)
{
    if (errandThread.isThreadRunning())
        return false;

    current = name;
    return errandThread.startThread();
}

bool Errands::stop (int joinMs)
{
    if (! errandThread.isThreadRunning())
        return true;

    auto& client = session.brain().client();
    client.abortWaits.store (true, std::memory_order_release);
    errandThread.signalThreadShouldExit();
    errandThread.wake.signal();
    // Only wait: juce::Thread::stopThread kills a thread that outlives the wait.
    const bool stopped = errandThread.waitForThreadToExit (joinMs);
    client.abortWaits.store (false, std::memory_order_release);
    return stopped;
}

void Errands::runCurrent()
{
    const auto name = current;

    // The thread was started without an errand: nothing to do.
    if (name.isEmpty())
        return;

    if (session.host().runErrand (name))
        return;

    runOwn (name);
    session.turns().turnErrandRuns = false;
    session.host().errandEnded (name);

    // The asides' answers that wait are read after every errand, whatever shows the session.
    drainingAsidesFlag = true;
    chatsend::drainAsides (session);
    drainingAsidesFlag = false;

    // The stem waiting for the brain, else the next clip analysis waiting, else the routing
    // queued behind a turn, starts once this errand has ended. The session window's timer
    // starts the queued errands in its own order with its others.
    if (! session.isHeldByWindow())
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), name]
                                         { startNextAnalysis (weak, 200, name); });
}

void Errands::startNextAnalysis (juce::WeakReference<Session> weak, int triesLeft, const juce::String& ended)
{
    auto* s = weak.get();

    if (s == nullptr)
        return;

    // The errand thread is on its way out: a moment later it is gone. One that runs on after
    // that is another errand, which starts the next itself when it ends.
    if (s->errands().isRunning())
    {
        if (triesLeft > 0)
            juce::Timer::callAfterDelay (5, [weak, triesLeft, ended] { startNextAnalysis (weak, triesLeft - 1, ended); });

        return;
    }

    // A stem's errand starts again only on a brain that is up, and never right after itself:
    // what it put back (a rename the brain did not hear, a line it went away from) waits for
    // the next errand rather than going round at once.
    const bool stemErrandEnded = ended == "register" || ended == "restore_stem";

    if ((! stemErrandEnded && s->brainLink().brainUp.load() && stems::startWaiting (*s)) || clipanalysis::startNext (*s))
        return;

    // The routing asked for during a turn runs once the turn has ended, as the session
    // window's timer starts it.
    bool routingWaits = false;
    {
        const juce::ScopedLock sl (s->errandQueues().routingLock);
        routingWaits = ! s->errandQueues().routingJobs.empty();
    }

    if (routingWaits)
        s->startErrand ("routing_job");
}

bool Errands::isOwn (const juce::String& name)
{
    return name == "flush_coedits" || name == "readout" || projectimport::isErrand (name) || clipanalysis::isErrand (name) || name == "separate"
           || turns::isTurn (name) || name == "undo"
           || errandnames::isOneOf (name, { "drain_chat", "set_api_key", "clear_api_key", "mcp_tool", "routing_job", "restore_stem",
                                            "export", "console_park", "console_park_deaf", "register", "reference", "transpose" })
           || errandnames::isRoutingErrand (name);
}

bool Errands::runOwn (const juce::String& name)
{
    // A name no errand has runs as the assistant's run, once the brain is up and has heard
    // what it missed.
    if (! isOwn (name))
    {
        if (! session.brain().ensure())
            return false;

        catchUp();
        turns::run (session, "run");
        return true;
    }

    // The host's drain after the errand receives the answers.
    if (name == "drain_chat")
        return true;

    if (name == "export")
    {
        session.exportRun().run();
        return true;
    }

    if (name == "console_park" || name == "console_park_deaf")
    {
        if (name == "console_park")
            housekeeping::runConsolePark (session);
        else
            housekeeping::runConsoleParkDeaf (session);

        return true;
    }

    if (name == "mcp_tool")
    {
        housekeeping::runRemoteTool (session);
        return true;
    }

    const bool apiKey = name == "set_api_key" || name == "clear_api_key";
    auto& link = session.brain();

    if (! link.ensure())
    {
        if (apiKey)
            housekeeping::apiKeyWithoutBrain (session);

        // A routing change asked for directly is refused, saying why (a queued one waits in
        // its queue and runs once the engineer starts).
        if (errandnames::isRoutingErrand (name))
        {
            const auto& error = link.client().lastError;
            routingerrands::refuse (session, name, "the engineer could not be started"
                                                       + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
        }

        // A queued analysis that cannot reach the brain leaves its queue: started again, it
        // would fail the same way at once.
        session.clipAnalysis().dropFirst (name);
        return false;
    }

    catchUp();

    if (name == "flush_coedits")
    {
        brainsync::rereadChains (session, true);
    }
    else if (apiKey)
    {
        housekeeping::runApiKey (session, name == "set_api_key");
    }
    else if (name == "restore_stem")
    {
        housekeeping::runRestoreStem (session);
    }
    else if (name == "register")
    {
        stems::runRegister (session);
    }
    else if (name == "routing_job")
    {
        // The job's arguments fill the routing request; it goes on as the errand of its kind.
        if (const auto kind = routingerrands::takeQueuedJob (session); kind.isNotEmpty())
        {
            current = kind;
            routingerrands::run (session, kind);
        }
    }
    else if (errandnames::isRoutingErrand (name))
    {
        routingerrands::run (session, name);
    }
    else
    {
        runOwnWork (name);
    }

    return true;
}

void Errands::runOwnWork (const juce::String& name)
{
    if (name == "readout")
        readout::fetch (session);
    else if (projectimport::isErrand (name))
        projectimport::runErrand (session, name);
    else if (name == "separate")
        separation::run (session);
    else if (clipanalysis::isErrand (name))
        clipanalysis::run (session, name);
    else if (turns::isTurn (name))
        turns::run (session, name);
    else if (name == "undo")
        turns::undo (session);
    else if (name == "reference")
        referenceerrands::runReference (session);
    else if (name == "transpose")
        referenceerrands::runTranspose (session);
}

void Errands::catchUp()
{
    auto& link = session.brain();

    // The brain hears about the folder becoming a project before anything else, then what
    // it missed: renames, the user's co-edits and the edit itself.
    link.greetIfOwed();
    drainPendingRenames (30000);
    link.flush (30000);
    link.pushSnapshot (true);
}

void Errands::drainPendingRenames (int limitMs)
{
    auto& queues = session.errandQueues();
    auto& brain = session.brain().client();

    for (;;)
    {
        juce::String rename;
        {
            const juce::ScopedLock sl (queues.renameLock);

            if (queues.pendingRenames.isEmpty())
                return;

            rename = queues.pendingRenames[0];
            queues.pendingRenames.remove (0);
        }

        juce::StringArray parts;
        parts.addTokens (rename, "\n", {});

        if (parts.size() < 2)
            continue;

        const auto answer = brain.request ("rename_stem", dawagent::brainParams ({ { "old", parts[0] }, { "new", parts[1] } }), limitMs);

        if (answer.isObject())
            continue;

        // Not heard: it goes back first, for a later pass.
        if (! brain.connected.load() || brain.closed.load() || brain.lastError.contains ("run is already in progress"))
        {
            const juce::ScopedLock sl (queues.renameLock);
            queues.pendingRenames.insert (0, rename);
            return;
        }

        session.host().status (juce::String::fromUTF8 ("\xe2\x9a\xa0 the mix engine couldn't follow the rename ") + parts[0]
                               + juce::String::fromUTF8 (" \xe2\x86\x92 ") + parts[1] + ": " + brain.lastError);
    }
}

//==============================================================================
bool Errands::leavesFolderAlone (const juce::String& name)
{
    return errandnames::isOneOf (name, { "readout", "set_api_key", "clear_api_key", "project_peek", "drain_chat",
                                         "flush_coedits", "console_park", "console_park_deaf" });
}

bool Errands::isBrainOnly (const juce::String& name)
{
    return errandnames::isOneOf (name, { "run", "chat", "automix", "advise", "apply_plan", "mcp_tool", "drain_chat",
                                         "flush_coedits", "separate" });
}

bool Errands::isAgentTurn (const juce::String& name)
{
    return errandnames::isOneOf (name, { "run", "chat", "automix", "advise", "apply_plan", "mcp_tool" });
}

juce::String Errands::words (const juce::String& name)
{
    using errandnames::isOneOf;

    // In this order; the first match wins.
    if (isAgentTurn (name))
        return "the engineer is still working on your last request";
    if (name == "undo")
        return "an undo of the engineer's work is still being applied";
    if (name == "separate")
        return "a track is still being split into stems";
    if (isOneOf (name, { "register", "restore_stem", "project_peek" }) || name.startsWith ("project_import"))
        return "a file is still being brought into the project";
    if (name == "readout")
        return "the song is still being measured";
    if (name == "flush_coedits")
        return "your latest changes are still being handed to the engineer";
    if (name == "drain_chat")
        return "an answer from the engineer is still arriving";
    if (name == "transpose")
        return "the song is still being transposed";
    if (name == "reference")
        return "a reference track is still loading";
    if (isOneOf (name, { "match_clip_key", "tune_clip_notes", "extract_clip_groove" }))
        return "a clip is still being analysed";
    if (isOneOf (name, { "set_api_key", "clear_api_key" }))
        return "your account is still being checked";
    if (name == "routing_job" || errandnames::isRoutingErrand (name))
        return "a routing change is still being applied";

    return "something is still finishing";
}
}
