#include "daw/window/DawComponent.h"

#include "daw/agent/SharedBrain.h"
#include "daw/window/KeyMappings.h"
#include "engine/io/OutsideText.h"

namespace dawcomponent_brainup_detail
{
    static bool errandAskedToExit (BrainClient& client)
    {
        return juce::Thread::currentThreadShouldExit() || client.abortWaits.load();
    }

    /** Runs the call on the message thread: at once when already there, else posted,
        doing nothing when the window is gone by then. */
    static void onMessageThread (DawComponent* window, std::function<void (DawComponent&)> call)
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            call (*window);
            return;
        }
        juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<DawComponent> (window), call]
                                         { if (weak != nullptr) call (*weak); });
    }
}

using namespace dawcomponent_brainup_detail;

juce::StringPairArray DawComponent::brainEnvironment()
{
    juce::StringPairArray env (true);
    auto cloud = tracktion::engine::environmentText ("PELVARON_CLOUD_URL", {}).unquoted();
    if (cloud.isEmpty())
        cloud = cloudEndpointSetting;
    env.set ("PELVARON_CLOUD_URL", cloud);
    return env;
}

juce::var DawComponent::helloParams()
{
    auto* o = new juce::DynamicObject();
    const bool mainEdit = projectDir == projectFolder;
    o->setProperty ("role", "daw");
    o->setProperty ("project", projectDir.getFullPathName());
    if (stemsFromFolder && mainEdit)
        o->setProperty ("stems_from_folder", true);
    if (isScratch() && mainEdit)
        o->setProperty ("unwritten", true);
    return juce::var (o);
}

void DawComponent::noteHelloHeard (const juce::var& sentParams)
{
    if (sentParams.hasProperty ("stems_from_folder"))
        stemsFromFolder = false;
}

bool DawComponent::ensureBrain()
{
    if (brainUp.load() && brain.isConnected() && ! brain.hasDied() && brain.checkStillOpen())
        return true;

    if (brainUp.exchange (false))
    {
        brain.stop();
        setStatus (juce::String::fromUTF8 ("brain lost \xe2\x80\x94 reconnecting\xe2\x80\xa6"));
    }
    else
    {
        setStatus (juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"));
    }

    const auto env = brainEnvironment();
    if (errandAskedToExit (brain))
        return false;

    auto& shared = SharedBrain::instance();
    auto shouldCancel = [this] { return errandAskedToExit (brain); };
    juce::String error, token;
    const int startsBefore = shared.getStartCount();

    int port = shared.ensure (projectFolder, env, error, token, shouldCancel);
    if (port <= 0)
    {
        postBrainFailure (error);
        return false;
    }

    if (! brain.connectOnly (port, error, token))
    {
        // The running brain is not trusted: it is started afresh, once.
        shared.discard();
        if (errandAskedToExit (brain))
            return false;

        port = shared.ensure (projectFolder, env, error, token, shouldCancel);
        if (port <= 0 || ! brain.connectOnly (port, error, token))
        {
            if (port > 0)
                shared.discard();
            postBrainFailure (error);
            return false;
        }
    }

    const auto sent = helloParams();
    const auto reply = brain.request ("hello", sent, helloLimitMs);
    if (brain.lastError.isNotEmpty())
    {
        postBrainFailure (brain.lastError);
        return false;
    }

    noteHelloHeard (sent);
    if (! sent.hasProperty ("unwritten"))
        helloOwed = false;
    sayBrainNotices (reply["notices"]);

    spendIsEstimate = (bool) reply.getProperty ("spend_is_estimate", false);
    // The engineer panel shows the estimate mark (its session rail too); the window repaints for it.
    onMessageThread (this, [] (DawComponent& w)
    {
        if (w.engineerPanel != nullptr)
            w.engineerPanel->setSpendIsEstimate (w.spendIsEstimate.load());

        w.repaint();
    });

    if (const auto key = reply["api_key"]; key.isObject())
        onMessageThread (this, [key] (DawComponent& w)
        {
            w.apiKeySet = (bool) key.getProperty ("set", false);
            w.apiKeyNeeded = (bool) key.getProperty ("needed", true);
            w.apiKeySource = key.getProperty ("source", "none").toString();
            w.apiKeyRefused = (bool) key.getProperty ("refused", false);
        });

    brain.connected = true;
    const bool reconnected = hadBrain;
    hadBrain = true;
    brainUp = true;

    if (reconnected)
    {
        // A brain started again is told of every stem afresh.
        onMessageThread (this, [] (DawComponent& w) { w.registeredStems.clear(); });

        // Said once the link is whole again: a brain that died was started again, or the
        // connection alone came back.
        setStatus (shared.getStartCount() != startsBefore
                       ? juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 it was started again")
                       : juce::String ("the engineer is connected again"));

        // What the old connection may have missed: its co-edits, then the brain's chains.
        flushCoedits (30000);
        resyncChainsFromBrain();
        turnGate.forgetBrainTurns();
    }

    // The moves of a run the lost link interrupted had already landed: the feed shows them.
    const auto recovered = brain.request ("recover_inflight", {}, recoverInflightLimitMs);
    brain.lastError.clear();

    if (const auto* moves = recovered.getProperty ("moves", {}).getArray(); moves != nullptr && ! moves->isEmpty())
    {
        onMessageThread (this, [moves = *moves] (DawComponent& w)
        {
            if (w.engineerPanel == nullptr)
                return;

            juce::Array<EngineerPanel::Move> landed;

            for (const auto& move : moves)
                landed.add (w.moveFromVar (move));

            const auto undoKeys = dawui::keyPressText ({ 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0 });
            w.engineerPanel->recoveredMoves (landed, juce::String::fromUTF8 ("the engineer stopped mid-turn \xe2\x80\x94 these moves had already landed (")
                                                         + undoKeys + " takes them back)");
        });
    }

    return true;
}

void DawComponent::sayBrainNotices (const juce::var& notices)
{
    if (! notices.isArray())
        return;

    juce::StringArray texts;
    for (auto& n : *notices.getArray())
        if (n.toString().isNotEmpty())
            texts.add (n.toString());
    if (texts.isEmpty())
        return;

    onMessageThread (this, [texts] (DawComponent& w)
    {
        for (auto& t : texts)
        {
            w.sayStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + t);
            w.feedLine (w.statusText);
        }
        w.repaint();
    });
}

void DawComponent::setApiKeyNote (const juce::String& note)
{
    onMessageThread (this, [note] (DawComponent& w)
    {
        w.apiKeyNote = note;
        w.refreshPrefsDialog();
    });
}

void DawComponent::postBrainFailure (const juce::String& error)
{
    // Only the first line: the rest (the failure log's path, the child's log) stays out
    // of the interface.
    const auto first = error.upToFirstOccurrenceOf ("\n", false, false).trim();
    setStatusBar ("brain error: " + first);
    // The status line said the engineer was starting: it now says that it did not.
    setStatus ("brain error: " + first);
    onMessageThread (this, [] (DawComponent& w) { w.repaint(); });
}
