#include "daw/window/DawComponent.h"
#include "daw/core/RemoteGuards.h"

#include "daw/core/brain/ModelChoice.h"
#include "daw/agent/ErrandNames.h"
#include "daw/agent/SharedBrain.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/brain/Turns.h"

namespace dawcomponent_errands_detail
{
    using errandnames::isOneOf;

    /** Runs the call on the message thread: at once when already there, else posted with a
        weak reference to the window (nothing happens once the window is gone). */
    void onMessageThread (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            window.wakeSession();
            call (window);
            return;
        }

        juce::Component::SafePointer<DawComponent> safe (&window);
        juce::MessageManager::callAsync ([safe, call = std::move (call)]
        {
            if (auto* w = safe.getComponent())
            {
                w->wakeSession();
                call (*w);
            }
        });
    }
}

using namespace dawcomponent_errands_detail;

//==============================================================================
bool DawComponent::actionLeavesFolderAlone (const juce::String& name)
{
    return dawcore::Errands::leavesFolderAlone (name);
}

bool DawComponent::actionIsBrainOnly (const juce::String& name)
{
    return dawcore::Errands::isBrainOnly (name);
}

juce::String DawComponent::errandWords (const juce::String& name)
{
    return dawcore::Errands::words (name);
}

juce::var DawComponent::onReply (bool on)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("on", on);
    return juce::var (reply);
}

//==============================================================================
bool DawComponent::startAction (const juce::String& name)
{
    if (runThread.isThreadRunning())
        return false;

    wakeSession();

    // The session starts it with its model choice (the composer shows it); the snapshots it
    // hands the brain are built with the window's views.
    return dawcore::errandstart::start (*session, name, editFile, [this] (bool fresh) { return buildEditSnapshot (fresh); });
}

void DawComponent::errandEnded (const juce::String&)
{
    // The chat's open tool rows settle (the session reads the asides' answers next).
    agentErrandRunning = false;
    settleChatToolRowsLater ("interrupted");
}

void DawComponent::errandStatus (const juce::String& text, bool offerRetry, bool asWarning)
{
    setStatus (text, offerRetry, asWarning);
}

void DawComponent::dropSideAnswers (const juce::String& note)
{
    dawcore::chatsend::dropAsides (*session, note);
}

void DawComponent::asidesDropped (const juce::String& note)
{
    // The engineer panel shows the note as a mid-turn status.
    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (note);
}

bool DawComponent::agentTurnBusy()
{
    return dawcore::remoteguards::engineerAtWork (*session);
}

//==============================================================================
void DawComponent::setStatusBar (const juce::String& text)
{
    onMessageThread (*this, [text] (DawComponent& w)
    {
        // Stamped, so that the top bar shows it for its five seconds.
        w.statusBarText = text;
        w.statusBarSetAt = nowMs();
        w.repaint();
    });
}

void DawComponent::setPhaseStatus (const juce::String& text, bool working)
{
    onMessageThread (*this, [text, working] (DawComponent& w)
    {
        (working ? w.workingPhase : w.closingPhase) = text;
        w.statusBarText = text;
        w.statusBarSetAt = nowMs();
        w.repaint (0, 0, w.getWidth(), 38);
    });
}

void DawComponent::settleChatToolRowsLater (const juce::String& words)
{
    juce::Component::SafePointer<DawComponent> safe (this);
    juce::MessageManager::callAsync ([safe, words]
    {
        if (auto* w = safe.getComponent())
            w->settleChatToolRows (words);
    });
}

void DawComponent::settleChatToolRows (const juce::String& words)
{
    // The tool lines whose result never came show the reason instead.
    if (engineerPanel != nullptr && ! openToolRows.empty())
    {
        for (const auto& [name, call] : openToolRows)
            engineerPanel->settleTool (call, words);

        engineerPanel->feed.relayout();
    }

    openToolRows.clear();
}

bool DawComponent::retryHelps (const juce::var& reply) const
{
    return dawcore::turns::retryHelps (*session, reply);
}

bool DawComponent::settleRequestsWaitingOnRecovery (int timeoutMs)
{
    return session->userHand().settleWaitingOnRecovery (timeoutMs);
}

bool DawComponent::forceStopAfterCancel()
{
    return dawcore::turns::restartAfterExpiredCancel (*session);
}

//==============================================================================
juce::String DawComponent::registerLine (const juce::String& path, const juce::String& stemId, const juce::String& bus,
                                         const juce::String& copySource, bool optional, int retries, bool replace,
                                         double startS)
{
    return dawcore::stems::registerLine (path, stemId, bus, copySource, optional, retries, replace, startS);
}

//==============================================================================
void DawComponent::refreshStandingCopy (bool forced)
{
    dawcore::errandstart::refreshStandingCopy (*session, editFile, forced);
}

//==============================================================================
void DawComponent::tickErrandStarts()
{
    // A stem's errand first, then the groove extraction, else the tuning (through startAction).
    dawcore::errandstart::tickStarts (*session);
}

void DawComponent::exitUnderStuckWorker (const char* workerName)
{
    std::fprintf (stderr, "[daw] a project is being destroyed while its %s thread is still inside it - exiting rather "
                          "than freeing it under the thread\n", workerName);
    std::fflush (stderr);
    std::_Exit (70);
}
