// The chat's send path on the window's side: a message becomes the errand "chat", or an aside
// while an agent turn runs; retry, "do it", the model, effort, fast-output and mode choices
// shown; and the engineer panel's callbacks the window stores for the chat. What goes to the
// brain and what is stored of it is the session's (daw/core/brain/ChatSend.h).

#include "daw/window/DawComponent.h"

#include "daw/agent/AgentModels.h"
#include "daw/agent/BrainParams.h"
#include "daw/agent/ReferenceDoors.h"
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChatRail.h"
#include "daw/core/brain/ChatSend.h"

namespace chat_send_detail
{
    using dawagent::brainParams;

    juce::String chatBusyText()
    {
        return juce::String::fromUTF8 ("the brain is still working on the last request \xe2\x80\x94 wait for it, or cancel");
    }

    juce::String chatUnreachableText()  { return "the brain isn't reachable right now"; }
}

using namespace chat_send_detail;

//==============================================================================
void DawComponent::installChatCallbacks()
{
    auto& p = *engineerPanel;

    // Sending and the choices of how the next message goes.
    p.onSend = [this] (const juce::String& message, bool agent) { sendChat (message, agent); };
    p.onRetry = [this] (const juce::String& message, bool ask) { return retryChat (message, ask); };
    p.onApplyPlan = [this] (const juce::var& plan, const juce::String& text) { return applyPlanFromFeed (plan, text); };
    p.onLlmChanged = [this] (const juce::String& model, const juce::String& effort) { chooseLlm (model, effort); };
    p.onFastChanged = [this] (bool fast) { chooseFast (fast); };
    p.onModeChanged = [this] (bool agent) { chooseAgentMode (agent); };

    // The session rail.
    p.onNewSession = [this] { startNewSession(); };
    p.onOpenSession = [this] (const juce::String& id) { switchToSession (id); };
    p.onRenameSession = [this] (const juce::String& id, const juce::String& title) { renameSession (id, title); };
    p.onDeleteSession = [this] (const juce::String& id) { deleteSession (id); };
    p.onRailOpenChanged = [this] (bool open) { applySessionRail (open); };
    p.onSearchSessions = [this] (const juce::String& query) { return searchSessions (query); };

    // Acting on the project.
    p.onAutoMix = [this] (const juce::String& brief)
    {
        invokeCommand (dawcmd::idForKey ("agent.auto_mix"), brainParams ({ { "brief", brief } }));
    };
    p.onPrintMidi = [this] (const juce::String& brief)
    {
        const auto reply = invokeChecked (dawcmd::idForKey ("agent.auto_mix"),
                                          brainParams ({ { "brief", brief }, { "print_midi", true } }));
        return reply.isObject() && (bool) reply.getProperty ("ok", false);
    };
    p.onUndoMove = [this] (const juce::String& gesture)
    {
        const auto reply = invokeCommand (dawcmd::idForKey ("agent.undo"),
                                          gesture.isNotEmpty() ? brainParams ({ { "gesture", gesture } }) : juce::var (new juce::DynamicObject()));

        // A refused undo says why where the link was clicked.
        if (reply.isObject() && ! (bool) reply.getProperty ("ok", true) && engineerPanel != nullptr)
            engineerPanel->statusLine ("undo run: " + reply.getProperty ("error", "refused").toString());
    };
    p.onCompare = [this] (bool before) { compareWithBeforeRun (before); };
    p.onJump = [this] (const juce::String& target, const juce::String& type) { jumpFromFeed (target, type); };
    p.resolveToken = [this] (const juce::String& kind, const juce::String& target) { return resolveChatToken (kind, target); };
    p.onReference = [this] { dawagent::openReferenceWindow (*this); };

    // The stored choices reach the panel.
    const auto& prefs = dawprefs::live();
    p.applyLlmPrefs (prefs.agentModel, prefs.agentEffort, prefs.agentMode);
    p.fastOutput = prefs.agentFast;
    p.refreshEffortLabel();
}

bool DawComponent::brainLinkUp() const
{
    return session->brain().isUp();
}

//==============================================================================
void DawComponent::sendChat (const juce::String& message, bool agentMode)
{
    // A send while dictating cancels the dictation: its text is what is sent.
    cancelDictation();

    if (agentErrandRunning.load())
    {
        sendAsyncChat (message);
        return;
    }

    auto refuse = [this]
    {
        if (engineerPanel != nullptr)
        {
            engineerPanel->statusLine (chatBusyText(), true);
            engineerPanel->restoreLastInput();
        }
    };

    if (runThread.isThreadRunning())
    {
        refuse();
        return;
    }

    turnMessage = lastChatMessage = message;
    sendPicturesWith (message);
    lastChatWasAsk = ! agentMode;
    chatMode = agentMode ? "agent" : "ask";

    if (engineerPanel != nullptr)
        engineerPanel->beginRun (juce::String::fromUTF8 (agentMode ? "working\xe2\x80\xa6" : "thinking\xe2\x80\xa6"));

    if (! startAction ("chat"))
        refuse();
}

void DawComponent::sendAsyncChat (const juce::String& message)
{
    if (brainLinkUp())
        wakeSession();

    dawcore::chatsend::Choice choice;

    if (engineerPanel != nullptr)
        choice = { engineerPanel->modelId, engineerPanel->effort, engineerPanel->fastOutput };

    if (dawcore::chatsend::sendAside (*session, message, engineerPanel != nullptr ? &choice : nullptr))
        return;

    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (chatUnreachableText());
}

bool DawComponent::retryChat (const juce::String& message, bool askMode)
{
    const auto text = message.isNotEmpty() ? message : turnMessage;
    const bool ask = message.isNotEmpty() ? askMode : lastChatWasAsk;

    if (text.isEmpty())
    {
        if (engineerPanel != nullptr)
            engineerPanel->statusLine (juce::String::fromUTF8 ("nothing to retry \xe2\x80\x94 send a brief"), false);

        return false;
    }

    if (agentErrandRunning.load())
    {
        sendAsyncChat (text);
        return true;
    }

    auto refuse = [this]
    {
        if (engineerPanel != nullptr)
            engineerPanel->statusLine (chatBusyText(), true);

        return false;
    };

    if (runThread.isThreadRunning())
        return refuse();

    turnMessage = lastChatMessage = text;
    turnPictures = picturesSentWith (text);
    lastChatWasAsk = ask;
    chatMode = ask ? "ask" : "agent";
    pendingPlan = juce::var();

    if (engineerPanel != nullptr)
        engineerPanel->beginRun (juce::String::fromUTF8 (ask ? "thinking\xe2\x80\xa6" : "working\xe2\x80\xa6"));

    return startAction ("chat") || refuse();
}

bool DawComponent::applyPlanFromFeed (const juce::var& plan, const juce::String& text)
{
    auto refuse = [this]
    {
        if (engineerPanel != nullptr)
            engineerPanel->statusLine (chatBusyText(), true);

        return false;
    };

    if (agentErrandRunning.load() || runThread.isThreadRunning())
        return refuse();

    if (const auto* steps = plan["steps"].getArray(); plan.isObject() && steps != nullptr && ! steps->isEmpty())
    {
        pendingPlan = plan;

        if (engineerPanel != nullptr)
            engineerPanel->beginRun (juce::String::fromUTF8 ("applying\xe2\x80\xa6"));

        return startAction ("apply_plan") || refuse();
    }

    if (text.isEmpty())
    {
        if (engineerPanel != nullptr)
            engineerPanel->statusLine (juce::String::fromUTF8 ("that preview expired \xe2\x80\x94 ask again"), false);

        return true;
    }

    turnMessage = lastChatMessage = text;
    lastChatWasAsk = false;
    chatMode = "agent";

    if (engineerPanel != nullptr)
        engineerPanel->beginRun (juce::String::fromUTF8 ("working\xe2\x80\xa6"));

    return startAction ("chat") || refuse();
}

//==============================================================================
void DawComponent::chooseLlm (const juce::String& model, const juce::String& effort)
{
    dawcore::chatsend::chooseLlm (*session, model, effort);

    const auto eff = agentmodels::effectiveEffort (model, effort);
    const auto suffix = eff.isNotEmpty() ? juce::String::fromUTF8 (" \xc2\xb7 ") + agentmodels::effortLabel (eff) : juce::String();
    setStatus ("engineer: " + EngineerPanel::modelLabel (model) + suffix + " from the next message", false, false);
}

void DawComponent::chooseFast (bool fast)
{
    setStatus (dawcore::chatsend::chooseFast (fast), false, false);
}

void DawComponent::chooseAgentMode (bool agentMode)
{
    dawcore::chatsend::chooseAgentMode (agentMode);
}

//==============================================================================
void DawComponent::sendPicturesWith (const juce::String& message)
{
    turnPictures.clearQuick();

    if (engineerPanel == nullptr)
        return;

    const auto pictures = engineerPanel->lastPictures;

    if (pictures.empty())
        return;

    // The pictures need a project to live in.
    becomeProject ("a message with pictures");
    const auto chats = projectDir.getChildFile ("chats");

    std::vector<EngineerPanel::Picture> kept;
    juce::StringArray stored;
    juce::Array<juce::Point<int>> sizes;

    for (const auto& picture : pictures)
    {
        const auto moved = agentpictures::moveIntoAttachments (picture.file, chats);

        if (moved == juce::File())
        {
            engineerPanel->midTurnStatus (picture.name + " could not be moved into the project, so it was not sent");
            continue;
        }

        kept.push_back ({ moved, picture.size, picture.name });
        turnPictures.add (moved.getFullPathName());
        stored.add (agentpictures::storedPath (moved, chats));
        sizes.add (picture.size);
    }

    engineerPanel->lastPictures = kept;
    engineerPanel->picturesOnLastUserLine (stored, sizes);

    // The last few messages' pictures, by text.
    dawcore::chatrail::rememberPictures (*session, message, turnPictures);
    agentpictures::prune (agentpictures::cacheDir());
}

juce::StringArray DawComponent::picturesSentWith (const juce::String& message) const
{
    return dawcore::chatrail::picturesSentWith (*session, message);
}
