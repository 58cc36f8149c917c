// The session's housekeeping errands: the API key at the brain, and a remote tool's call.
#include "daw/core/brain/HousekeepingErrands.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/StemRegistryWaits.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/MixApply.h"
#include "daw/remote/McpToolResult.h"
#include "daw/remote/RemoteAnswers.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <iostream>

namespace dawcore::housekeeping
{
namespace
{
    /** The mix keys whose presence makes an "mcp_done" event a mix result to apply. */
    bool carriesMix (const juce::var& event)
    {
        // Only the key's presence counts, not its value: an event with an empty "chains" still
        // goes to mixapply, while one with just "text" does not.
        for (auto* key : { "chains", "coedits_unmirrored", "coedit_refused", "coedit_refusals" })
            if (event.hasProperty (key))
                return true;

        return false;
    }

    /** The note under the key and the same words as a warning. */
    void sayKeyNote (Session& session, const juce::String& note)
    {
        noteApiKey (session, note);
        session.host().warn (note);
    }
}

juce::String apiKeySavedText()
{
    return "API key saved where only you can read it";
}

juce::String apiKeyStoredText()
{
    return juce::String::fromUTF8 ("Set \xe2\x80\x94 kept in a file only you can read");
}

// Picks the line shown for the key, first match first: no key, a key turned down, then where a
// working key comes from. A note replaces the "Not set" text, is left out of the "Refused" text,
// and is appended to the others after a dot. With source "env" and the note "busy", the line is
// the shell's words, the dot, then "busy".
juce::String apiKeyWords (Session& session)
{
    const auto& link = session.brainLink();
    const auto& note = link.apiKeyNote;

    if (! link.apiKeySet.load())
        return note.isNotEmpty() ? note : juce::String::fromUTF8 ("Not set \xe2\x80\x94 the engineer needs one to think");

    if (link.apiKeyRefused.load())
        return juce::String::fromUTF8 ("Refused by Anthropic \xe2\x80\x94 the key in use was turned down; enter a new one");

    const auto words = link.apiKeySource == "env" ? juce::String ("Set by this shell's environment (a developer key)")
                                                  : apiKeyStoredText();
    return note.isNotEmpty() ? words + juce::String::fromUTF8 (" \xc2\xb7 ") + note : words;
}

// Replaces the whole note, so an empty string clears it. The write goes through onMessageThread
// because callers include the errand thread; the host is told right after the write, so it reads
// the new note.
void noteApiKey (Session& session, const juce::String& note)
{
    session.brain().onMessageThread ([note] (BrainLink& link)
    {
        link.state().apiKeyNote = note;
        link.owner().host().apiKeyChanged();
    });
}

// Called by Errands::runOwn when the brain does not come up for either key errand. runApiKey never
// runs then, so the typed key has to be dropped here or it would stay in the session.
void apiKeyWithoutBrain (Session& session)
{
    session.errandQueues().pendingApiKey.clear();
    sayKeyNote (session, "Could not start the engineer.");
}

bool submitKey (Session& session, const juce::String& key)
{
    auto& pending = session.errandQueues().pendingApiKey;
    // Stored before the start, because the errand thread may read it as soon as it runs.
    pending = key;

    if (session.startErrand ("set_api_key"))
    {
        noteApiKey (session, juce::String::fromUTF8 ("checking the key with Anthropic\xe2\x80\xa6"));
        return true;
    }

    // No errand was started to take the key, so it is wiped at once; the user has to enter it
    // again.
    pending.clear();
    const auto busy = juce::String::fromUTF8 ("busy \xe2\x80\x94 save the key again after the run");
    noteApiKey (session, busy);
    session.host().errandStatus (busy, true, false);
    return false;
}

bool clearKey (Session& session)
{
    if (session.startErrand ("clear_api_key"))
        return true;

    session.host().errandStatus (juce::String::fromUTF8 ("busy \xe2\x80\x94 try again after the run"), true, false);
    return false;
}

void runApiKey (Session& session, bool set)
{
    auto& queues = session.errandQueues();
    auto& brain = session.brain().client();
    auto& host = session.host();

    // The key lives in the session only until this errand takes it.
    auto key = queues.pendingApiKey;
    // Emptied before the request goes out, so the session holds no key however the request ends.
    queues.pendingApiKey.clear();

    host.status (set ? juce::String::fromUTF8 ("checking the key with Anthropic\xe2\x80\xa6")
                     : juce::String::fromUTF8 ("forgetting the key\xe2\x80\xa6"));

    juce::var reply;

    if (set)
    {
        auto* params = new juce::DynamicObject();
        params->setProperty ("key", key);
        reply = brain.request ("set_api_key", juce::var (params), 45000);
    }
    else
    {
        reply = brain.request ("clear_api_key", {}, 45000);
    }

    key = juce::String();

    auto* o = reply.getDynamicObject();

    // Without a reply object the link's key flags keep their earlier values. When the brain did
    // answer with an error, its words are shown alone; otherwise they follow "The engineer did not
    // answer".
    if (o == nullptr)
    {
        sayKeyNote (session, brain.lastWasErrorReply ? brain.lastError : "The engineer did not answer: " + brain.lastError);
        return;
    }

    // Missing fields fall back to no key set, a key needed, source "none" and not refused.
    const bool keySet = o->hasProperty ("set") ? (bool) o->getProperty ("set") : false;
    const bool needed = o->hasProperty ("needed") ? (bool) o->getProperty ("needed") : true;
    const auto source = o->hasProperty ("source") ? o->getProperty ("source").toString() : juce::String ("none");
    const bool refused = (bool) o->getProperty ("refused");

    // Done before "ok" is looked at, so a key that was turned down still updates the state behind
    // apiKeyWords. The values are captured as copies, so the lambda does not lean on the reply.
    session.brain().onMessageThread ([keySet, needed, source, refused] (BrainLink& link)
    {
        auto& state = link.state();
        state.apiKeySet = keySet;
        state.apiKeyNeeded = needed;
        state.apiKeySource = source;
        state.apiKeyRefused = refused;
    });

    // A reply without "ok" counts as a failure and falls through to the error note.
    if (o->hasProperty ("ok") && (bool) o->getProperty ("ok"))
    {
        noteApiKey (session, {});
        host.status (set ? apiKeySavedText() : juce::String ("API key removed"));
        return;
    }

    const auto error = o->getProperty ("error").toString();
    sayKeyNote (session, error.isNotEmpty() ? error : juce::String ("the key was not saved"));
}

//==============================================================================
void runConsolePark (Session& session)
{
    // Holds the errand thread until parkEvent is signalled, the thread is asked to exit, or
    // consoleParkMs has passed. The wait is cut into 50 ms slices so that an exit request is
    // noticed within about one slice.
    auto& thread = session.errands().thread();
    const auto started = juce::Time::getMillisecondCounter();

    // The unsigned subtraction survives the counter wrapping: started at 4294967290 and now 10
    // gives 16 ms elapsed.
    while (! thread.threadShouldExit() && juce::Time::getMillisecondCounter() - started < (juce::uint32) consoleParkMs)
        if (session.errandQueues().parkEvent.wait (50))
            return;
}

void runConsoleParkDeaf (Session& session)
{
    // Deaf on purpose: it does not look at exit requests (it stands for a stuck worker).
    const auto started = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - started < session.errandQueues().parkMs)
        juce::Thread::sleep (20);

    // Stays -1 when the session has no edit, which tells that apart from an edit with 0 audio
    // tracks.
    int tracks = -1;

    if (auto* edit = session.edit())
        tracks = tracktion::engine::getAudioTracks (*edit).size();

    deafParkSaw.store (tracks, std::memory_order_release);
}

//==============================================================================
void runRestoreStem (Session& session)
{
    auto& queues = session.errandQueues();
    auto& brain = session.brain().client();
    auto& host = session.host();

    host.status (juce::String::fromUTF8 ("pasting track\xe2\x80\xa6"));

    juce::StringArray stems;
    {
        const juce::ScopedLock sl (queues.registerLock);
        // Takes the whole list and leaves an empty one, so the lock is not held during the slow
        // requests below; stems added meanwhile stay queued.
        stems.swapWith (queues.restoreStems);
    }

    juce::var toApply;

    // A stem that fails is logged and the rest go on. Each success overwrites the one before, so
    // only the last good reply is applied, once, after the loop.
    for (const auto& stem : stems)
    {
        const auto reply = brain.request ("restore_stem", dawagent::brainParams ({ { "stem", stem } }), dawagent::restoreStemWaitMs);

        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
            toApply = reply;
        else
            std::cerr << "[daw] restore_stem failed for " << stem << std::endl;
    }

    // Reached when no stem succeeded or the list was empty: no mix is applied.
    if (! toApply.isObject())
    {
        host.status ("idle");
        return;
    }

    const auto summary = stems.size() == 1 ? "pasted " + stems[0] : "pasted " + juce::String (stems.size()) + " tracks";
    mixapply::arrived (session, toApply, summary, {});
}

//==============================================================================
void runRemoteTool (Session& session)
{
    auto& queues = session.errandQueues();
    auto& link = session.brain();
    auto& brain = link.client();
    auto& host = session.host();

    std::shared_ptr<RemoteCall> call;
    {
        const juce::ScopedLock sl (queues.remoteCallLock);
        // The swap leaves the slot null, so a call is taken once; the shared pointer keeps it
        // alive here until the result is set.
        call.swap (queues.pendingRemoteCall);
    }

    if (call == nullptr)
        return;

    // The app's name rides in the arguments as far as here; the brain gets them without it.
    const auto args = dawremote::startCall (call->args);

    // Every way out sets a result and signals: the MCP worker never waits for a dropped call.
    auto finish = [&call] (const juce::var& result)
    {
        // The result is written before the signal, since the waiting worker may read it as soon as
        // it wakes.
        call->result = result;
        call->done.signal();
    };

    if (! link.ensure())
    {
        finish (mcpbridge::toolResult ("Quorvel's engine did not start: " + brain.lastError, true));
        return;
    }

    // Listing the tools is a plain request, not a turn: it leaves remoteToolRunning alone and
    // closes no turn in the undo gate. A failed request gives a void result.
    if (call->name == "__list__")
    {
        const auto reply = brain.request ("mcp_tools", juce::var (new juce::DynamicObject()), remoteToolListMs);
        finish (reply.isObject() ? reply.getProperty ("tools", {}) : juce::var());
        return;
    }

    auto* params = new juce::DynamicObject();
    params->setProperty ("name", call->name);
    params->setProperty ("args", args.isObject() ? args : juce::var (new juce::DynamicObject()));

    // Raised before the turn is requested and lowered on both ways out: when the call is refused,
    // and once the turn has ended and userHand's wait has returned.
    queues.remoteToolRunning = true;
    const auto ack = brain.requestTurn ("mcp_tool", juce::var (params), BrainClient::turnAckMs);

    if (! ack.isObject())
    {
        queues.remoteToolRunning = false;
        finish (mcpbridge::toolResult ("Quorvel refused the call: " + brain.lastError, true));
        return;
    }

    const int runId = ack.getProperty ("run_id", -1);
    const auto end = brain.waitForEvent ({ "mcp_done", "run_failed" }, remoteToolIdleMs, runId);

    session.userHand().wait();
    queues.remoteToolRunning = false;

    // The turn closes in the undo gate, whatever shows the session: later edits no longer
    // join its step.
    session.brain().later ([] (BrainLink& l)
    {
        // Looked up when the lambda runs rather than captured, as the session's edit may have
        // changed or gone by then.
        auto* edit = l.owner().edit();
        l.owner().turns().gate.closeTurn (edit != nullptr ? &edit->getUndoManager() : nullptr);
    });
    host.remoteTurnEnded();

    const auto label = juce::String::fromUTF8 ("Remote \xe2\x96\xb8 ") + call->name;

    if (end.isObject() && end.getProperty ("event", {}).toString() != "run_failed")
    {
        // A tool that ran but reports an error still takes this path: any mix it carries is
        // applied, and its text goes back flagged as an error.
        const bool refused = (bool) end.getProperty ("error", false);

        // The label shows on the feed (unless a "daw_command") with the moves.
        if (carriesMix (end))
            mixapply::arrived (session, end, "applied", label);

        finish (mcpbridge::toolResult (end.getProperty ("text", "").toString(), refused));
        return;
    }

    // In "run_failed" the "error" field is read as text, whereas in "mcp_done" it is a flag. When
    // no event came, the client's last error gives the reason.
    const auto reason = end.isObject() ? end.getProperty ("error", "").toString() : brain.lastError;
    host.warn (label + " - " + reason);
    brainsync::rereadChains (session, false);
    finish (mcpbridge::toolResult (reason.isNotEmpty() ? reason : juce::String ("the tool failed"), true));
}
}
