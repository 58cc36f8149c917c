#include "daw/window/DawComponent.h"

#include "daw/agent/ErrandNames.h"
#include "daw/window/WindowTexts.h"

namespace errand_dispatcher_detail
{
    bool isClipName (const juce::String& name)
    {
        return errandnames::isOneOf (name, { "reference", "transpose", "match_clip_key", "tune_clip_notes",
                                             "extract_clip_groove" });
    }

    template <typename Deque>
    void dropFirst (juce::CriticalSection& lock, Deque& jobs)
    {
        const juce::ScopedLock sl (lock);

        if (! jobs.empty())
            jobs.pop_front();
    }
}

using namespace errand_dispatcher_detail;

//==============================================================================
void DawComponent::performAction()
{
    auto name = currentErrand;

    // The thread was started without an errand: nothing to do.
    if (name.isEmpty())
        return;

    if (name == "export")              { doExport(); return; }
    if (name == "console_park")        { runConsolePark(); return; }
    if (name == "console_park_deaf")   { runConsoleParkDeaf(); return; }
    if (name == "drain_chat")          return;     // the worker's drain after the errand receives the answers
    if (name == "mcp_tool")            { runRemoteTool(); return; }

    if (! ensureBrain())
    {
        // The session timer would start the same failing job again at once.
        if (name == "match_clip_key")      dropFirst (matchKeyLock, matchKeyJobs);
        if (name == "extract_clip_groove") dropFirst (grooveLock, extractGrooveJobs);
        if (name == "tune_clip_notes")     dropFirst (tuneLock, pitchCorrectJobs);

        // A routing change asked for directly is refused, saying why (a queued one waits in
        // its queue and runs once the engineer starts).
        if (errandnames::isRoutingErrand (name))
            refuseRoutingErrand (name, "the engineer could not be started"
                                           + (brain.lastError.isNotEmpty() ? " (" + brain.lastError + ")" : juce::String()));

        if (name == "set_api_key" || name == "clear_api_key")
        {
            pendingApiKey.clear();
            const juce::String note ("Could not start the engineer.");
            setApiKeyNote (note);
            setStatus (note, false, true);
        }

        return;
    }

    // The brain hears about the folder becoming a project before anything else.
    session->brain().greetIfOwed();

    // Then what the brain missed: renames, the user's co-edits and the edit itself.
    drainPendingRenames (30000);
    flushCoedits (30000);
    pushEditSnapshot (true);

    if (name == "routing_job")
    {
        RoutingJob job;
        {
            const juce::ScopedLock sl (routingLock);

            if (routingJobs.empty())
                return;

            job = routingJobs.front();
            routingJobs.pop_front();
        }

        // The job's arguments fill the routing fields; it goes on as the errand of its kind.
        name = routingErrandOfJob (job);

        if (name.isEmpty())
            return;

        currentErrand = name;
    }

    if (name == "flush_coedits")
    {
        if (chainsStale.load())
            resyncChainsFromBrain();
    }
    else if (name == "set_api_key" || name == "clear_api_key")  runApiKeyErrand (name == "set_api_key");
    else if (name == "register")                                runRegisterErrand();
    else if (name == "restore_stem")                            runRestoreStemErrand();
    else if (errandnames::isOneOf (name, { "project_peek", "project_import", "project_import_chain" }))
        runProjectErrand (name);
    else if (dawcore::Errands::isOwn (name))                    session->errands().runOwnWork (name);
    else if (errandnames::isRoutingErrand (name))                              runRoutingErrand (name);
    else if (isClipName (name))                                 runClipErrand (name);
    else if (name == "undo")                                    runUndoErrand();
    else if (name == "separate")                                runSeparateErrand();
    else if (errandnames::isOneOf (name, { "automix", "chat", "apply_plan", "advise" }))
        runTurnErrand (name);
    else
        runTurnErrand ("run");
}

void DawComponent::postError (const juce::String& text)
{
    juce::Component::SafePointer<DawComponent> safe (this);
    juce::MessageManager::callAsync ([safe, text]
    {
        // The engineer panel ends its live turn with the error line once it exists.
        if (auto* w = safe.getComponent())
            w->setStatus (text, false, true);
    });
}

//==============================================================================
void DawComponent::runConsolePark()
{
    const auto started = juce::Time::getMillisecondCounter();

    while (! runThread.threadShouldExit()
           && juce::Time::getMillisecondCounter() - started < (juce::uint32) consoleParkMs)
        if (parkEvent.wait (50))
            return;
}

void DawComponent::runConsoleParkDeaf()
{
    // Deaf on purpose: it does not look at exit requests (it stands for a stuck worker).
    const auto started = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - started < parkMs)
        juce::Thread::sleep (20);

    int tracks = -1;

    if (auto* e = getEdit())
        tracks = tracktion::engine::getAudioTracks (*e).size();

    deafParkSaw.store (tracks, std::memory_order_release);
}

void DawComponent::runApiKeyErrand (bool set)
{
    // The key lives in the window only until this errand takes it.
    auto key = pendingApiKey;
    pendingApiKey.clear();

    if (! ensureBrain())
    {
        const juce::String note ("Could not start the engineer.");
        setApiKeyNote (note);
        setStatus (note, false, true);
        return;
    }

    setStatus (set ? juce::String::fromUTF8 ("checking the key with Anthropic\xe2\x80\xa6")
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

    if (o == nullptr)
    {
        const auto text = brain.lastWasErrorReply ? brain.lastError
                                                  : "The engineer did not answer: " + brain.lastError;
        setApiKeyNote (text);
        setStatus (text, false, true);
        return;
    }

    const bool keySet = o->hasProperty ("set") ? (bool) o->getProperty ("set") : false;
    const bool needed = o->hasProperty ("needed") ? (bool) o->getProperty ("needed") : true;
    const auto source = o->hasProperty ("source") ? o->getProperty ("source").toString() : juce::String ("none");
    const bool refused = (bool) o->getProperty ("refused");

    juce::Component::SafePointer<DawComponent> safe (this);
    juce::MessageManager::callAsync ([safe, keySet, needed, source, refused]
    {
        if (auto* w = safe.getComponent())
        {
            w->apiKeySet = keySet;
            w->apiKeyNeeded = needed;
            w->apiKeySource = source;
            w->apiKeyRefused = refused;
        }
    });

    if (o->hasProperty ("ok") && (bool) o->getProperty ("ok"))
    {
        setApiKeyNote ({});
        setStatus (set ? windowtexts::apiKeySaved() : juce::String ("API key removed"));
        return;
    }

    const auto error = o->getProperty ("error").toString();
    const auto note = error.isNotEmpty() ? error : juce::String ("the key was not saved");
    setApiKeyNote (note);
    setStatus (note, false, true);
}
