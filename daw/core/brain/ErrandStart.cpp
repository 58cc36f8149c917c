// What an errand's start does before its thread starts: the turn's fresh snapshot and chain
// copies, the standing rescue copy, and the snapshot a routing errand or an import reads.
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/ModelChoice.h"

#include "daw/agent/ErrandNames.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/BrainLinkState.h"
#include "daw/core/brain/ClipAnalysisJobs.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/export/ExportRun.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace dawcore::errandstart
{
std::map<juce::String, juce::var> liveChains (Session& session)
{
    // Deep copies (getChainVar hands one out): the errand thread keeps them while the message
    // thread changes the chains.
    std::map<juce::String, juce::var> chains;

    for (const auto& entry : mixapply::chainNodes (session))
        if (entry.second != nullptr)
            chains[entry.first] = entry.second->getChainVar();

    return chains;
}

void prepare (Session& session, const juce::String& name, const juce::File& editFile, const snapshotpush::Build& build)
{
    if (Errands::isAgentTurn (name))
    {
        if (session.edit() != nullptr)
        {
            session.brain().storeSnapshot (build (true));
            session.owedSnapshot().fresh = false;
        }

        session.turnStartChains() = liveChains (session);
    }

    if (! Errands::isBrainOnly (name))
        refreshStandingCopy (session, editFile, true);

    // The brain plans routing from the snapshot it holds: it must show the edit as it is
    // now (a send set a moment ago included), or the plan it answers would undo that. An
    // import names the tracks a chain may be keyed by or go onto: a track dragged in a
    // moment ago is among them.
    if (errandnames::isRoutingErrand (name) || name.startsWith ("project_import"))
        snapshotpush::refreshIfBehind (session, build);
}

bool start (Session& session, const juce::String& name, const juce::File& editFile, const snapshotpush::Build& build)
{
    auto& errands = session.errands();

    if (errands.isRunning())
        return false;

    // An errand that may change the project makes a scratch folder a project first.
    if (session.isScratch() && ! Errands::leavesFolderAlone (name))
        session.becomeProject ("the errand " + name);

    const bool agentTurn = Errands::isAgentTurn (name);
    session.turns().turnErrandRuns = agentTurn;
    // The session's model choice (or the next errand's own) goes with it.
    modelchoice::takeForErrand (session, name);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The brain reads the edit from the snapshot it holds: it shows the edit as it is now.
        // A turn's own is the fresh one `prepare` stores.
        if (! session.isHeldByWindow() && session.ownedEdit() != nullptr && ! agentTurn)
            session.brain().storeSnapshot (session.snapshot());

        prepare (session, name, editFile, build);
    }

    return errands.start (name);
}

void refreshStandingCopy (Session& session, const juce::File& editFile, bool forced)
{
    auto* edit = session.edit();

    if (edit == nullptr || editFile == juce::File())
        return;

    // A copy is never taken while another thread may be changing the edit or reading it for a
    // render: an errand that may change the project, an export, a render (the rescue's rule).
    if (recovery::liveEditBusy (session))
        return;

    if (forced)
        edit->getUndoManager().dispatchPendingMessages();

    if (! edit->hasChangedSinceSaved())
    {
        recovery::dropStandingCopy (session);
        return;
    }

    auto& state = session.recovery();
    auto& throttle = state.standingCopyThrottle;
    const auto now = juce::Time::getMillisecondCounter();
    const auto version = recovery::editVersion (session);

    if (version != throttle.seenVersion)
    {
        throttle.seenVersion = version;
        throttle.seenAt = now;
    }

    bool changedAgain = true;

    if (! forced)
    {
        if (now - throttle.seenAt < (juce::uint32) RecoveryState::standingCopyQuietMs)
            return;

        const auto due = throttle.hostedCheckDue;
        changedAgain = edit->getChangeCount() != throttle.changeCountAtHostedFlush
                        || (due != 0 && now >= due);
    }

    const bool copyIsCurrent = state.standingCopy.tree.isValid() && state.standingCopy.version == version;

    if (copyIsCurrent && ! changedAgain)
        return;

    if (! forced && throttle.nextAllowed != 0 && now < throttle.nextAllowed)
        return;

    if (changedAgain)
    {
        // Hosted plug-ins keep their state in their own code: those that are due write it
        // into the edit here, at most as often as their measured cost allows.
        const bool flushed = recovery::flushChangedHostedStates (session);
        throttle.changeCountAtHostedFlush = edit->getChangeCount();
        throttle.hostedCheckDue = state.hostedFlushEarliest;

        if (copyIsCurrent && ! flushed)
            return;
    }

    const auto startedMs = juce::Time::getMillisecondCounterHiRes();
    rescuesave::Copy copy;
    recovery::fillRescueCopy (session, editFile, copy, true);
    copy.standing = true;
    state.standingCopy = copy;

    if (state.rescueOwner != nullptr)
        rescuesave::setStanding (state.rescueOwner, copy);

    ++throttle.copiesMade;

    if (forced)
        recovery::noteUnsavedEditsBit (session);

    // The next unforced copy waits 50 times as long as this one took, at most 2 s.
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - startedMs;

    if (tookMs <= 0.0)
    {
        throttle.nextAllowed = 0;
    }
    else
    {
        auto next = now + (juce::uint32) std::min (2000.0, 50.0 * tookMs);
        throttle.nextAllowed = next < 2 ? 1 : next;
    }
}

void tickStarts (Session& session)
{
    if (session.errands().isRunning())
        return;

    // One errand at a time: once one has started, the later starts are refused.
    const bool stemsMayStart = session.isHeldByWindow() || session.brainLink().brainUp.load();

    if (stemsMayStart && stems::startWaiting (session))
        return;

    auto& jobs = session.clipAnalysis();

    if (jobs.waiting ("extract_clip_groove"))
        session.startErrand ("extract_clip_groove");
    else if (jobs.waiting ("tune_clip_notes"))
        session.startErrand ("tune_clip_notes");
}

void tickFollowUps (Session& session, bool flushWanted, int& flushTicks, int tickSpan)
{
    if (! flushWanted)
        flushTicks = 0;

    if (session.errands().isRunning())
        return;

    auto& jobs = session.clipAnalysis();

    // Session::startErrand refuses while an errand runs: at most one of these starts.
    if (jobs.waiting ("match_clip_key"))
        session.startErrand ("match_clip_key");

    if (jobs.waiting ("extract_clip_groove"))
        session.startErrand ("extract_clip_groove");

    if (flushWanted)
    {
        if (flushTicks + tickSpan >= BrainLinkState::coeditFlushAfterTicks)
        {
            flushTicks = 0;
            session.startErrand ("flush_coedits");
        }
        else
        {
            flushTicks += tickSpan;
        }
    }

    bool routingWaits = false;
    {
        auto& queues = session.errandQueues();
        const juce::ScopedLock sl (queues.routingLock);
        routingWaits = ! queues.routingJobs.empty();
    }

    if (routingWaits)
        session.startErrand ("routing_job");
}
}
