// The chat's send path on the window's side: the composer's message, retry and "do it" handed
// to the session with the composer's choice and pictures, what the chat shows of them (the
// working line, a refusal, the pictures on the user line), the model, effort, fast-output and
// mode choices shown, and the engineer panel's callbacks the window stores for the chat. What
// goes to the brain and the choice of how it goes are the session's (daw/core/brain/ChatSend.h,
// daw/core/brain/ModelChoice.h).

#include "daw/window/DawComponent.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/ReferenceDoors.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChatRail.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/snapshot/AgentPictures.h"

namespace chat_send_detail
{
    using dawagent::brainParams;

    /** The composer's pictures as the session takes them. */
    std::vector<agentpictures::Prepared> picturesOf (const EngineerPanel& p)
    {
        std::vector<agentpictures::Prepared> pictures;

        for (const auto& picture : p.lastPictures)
            pictures.push_back ({ picture.file, picture.size.x, picture.size.y, picture.name, {} });

        return pictures;
    }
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

    // The session's choice reaches the panel.
    showModelChoice();
}

void DawComponent::showModelChoice()
{
    if (engineerPanel != nullptr)
        engineerPanel->showChoice (session->modelChoice());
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

    // The session's choice goes with it: the composer shows it and forwards every pick.
    dawcore::chatsend::send (*session, { message, agentMode, nullptr,
                                         engineerPanel != nullptr ? picturesOf (*engineerPanel) : std::vector<agentpictures::Prepared>() });
}

void DawComponent::sendAsyncChat (const juce::String& message)
{
    dawcore::chatsend::aside (*session, message, nullptr);
}

bool DawComponent::retryChat (const juce::String& message, bool askMode)
{
    return dawcore::chatsend::retry (*session, message, askMode, nullptr);
}

bool DawComponent::applyPlanFromFeed (const juce::var& plan, const juce::String& text)
{
    return dawcore::chatsend::applyPlan (*session, plan, text, nullptr);
}

//==============================================================================
void DawComponent::chatNotice (const juce::String& text)
{
    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (text);
}

void DawComponent::chatRefused (const juce::String& text, bool endsTurn, bool giveBack)
{
    if (engineerPanel == nullptr)
        return;

    engineerPanel->statusLine (text, endsTurn);

    if (giveBack)
        engineerPanel->restoreLastInput();
}

void DawComponent::chatTurnBegins (const juce::String& working)
{
    if (engineerPanel != nullptr)
        engineerPanel->beginRun (working);
}

void DawComponent::chatPicturesKept (const std::vector<agentpictures::Prepared>& kept, const juce::StringArray& stored)
{
    if (engineerPanel == nullptr)
        return;

    std::vector<EngineerPanel::Picture> shown;
    juce::Array<juce::Point<int>> sizes;

    for (const auto& picture : kept)
    {
        shown.push_back ({ picture.file, { picture.width, picture.height }, picture.name });
        sizes.add ({ picture.width, picture.height });
    }

    engineerPanel->lastPictures = shown;
    engineerPanel->picturesOnLastUserLine (stored, sizes);
}

void DawComponent::chatAsideGoes()
{
    if (brainLinkUp())
        wakeSession();
}

juce::File DawComponent::chatFolder() const
{
    return projectDir;
}

//==============================================================================
void DawComponent::chooseLlm (const juce::String& model, const juce::String& effort)
{
    if (dawcore::chatsend::chooseLlm (*session, model, effort))
        setStatus (dawcore::modelchoice::pickedLine (model, effort), false, false);

    showModelChoice();
}

void DawComponent::chooseFast (bool fast)
{
    setStatus (dawcore::chatsend::chooseFast (*session, fast), false, false);
    showModelChoice();
}

void DawComponent::chooseAgentMode (bool agentMode)
{
    dawcore::chatsend::chooseAgentMode (*session, agentMode);
}

//==============================================================================
void DawComponent::sendPicturesWith (const juce::String& message)
{
    dawcore::chatsend::takePictures (*session, message,
                                     engineerPanel != nullptr ? picturesOf (*engineerPanel) : std::vector<agentpictures::Prepared>());
}

juce::StringArray DawComponent::picturesSentWith (const juce::String& message) const
{
    return dawcore::chatrail::picturesSentWith (*session, message);
}
