// Switching a session to another edit of its project: the refusals that keep the open edit,
// loading (or making) the other one, and the switch itself, one for a session on its own and
// for the session window, which shows it through its host.
#include "daw/core/project/EditSwitch.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Reference.h"
#include "daw/core/project/StoredView.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/PluginPedal.h"
#include "daw/core/ReferencePlay.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/Closing.h"
#include "daw/core/project/Opening.h"
#include "daw/core/ChatRail.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawSlotRecording.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/projects/ProjectItem.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

#include <utility>

namespace te = tracktion::engine;

namespace edit_switch_core_detail
{
    juce::String dash()
    {
        return juce::String::fromUTF8 (" \xe2\x80\x94 ");
    }
}

namespace dawcore
{
namespace editswitch
{
juce::var refusal (Session& session)
{
    auto& host = session.host();

    // An answer asked for in this edit can no longer land in it.
    if (session.edit() != nullptr)
        chatsend::dropAsides (session, juce::String::fromUTF8 ("that answer won't come \xe2\x80\x94 you left the edit it was asked in"));

    if (const auto held = host.editLeaveRefusal(); held.isNotEmpty())
        return dawcmd::failReply (held);

    if (session.errands().isRunning())
        return dawcmd::failReply ("can't switch edits during a run");

    // The session's own export run holds its edit whatever shows it, as a host's render does.
    if (host.exportRendering() || session.exportRun().inProgress())
        return dawcmd::failReply ("can't switch edits while an export is rendering");

    if (auto* edit = session.edit(); session.rendering() || (edit != nullptr && edit->isRendering()))
        return dawcmd::failReply ("can't switch edits while a track is freezing");

    return {};
}

std::unique_ptr<te::Edit> loadEdit (te::Engine& engine, const juce::File& file, const juce::File& projectFolder, bool& fresh,
                                    std::vector<dawsession::FreezeSaid>& freezes,
                                    const std::function<void (const juce::File&)>& beforeLoad)
{
    std::unique_ptr<te::Edit> next;

    if (file.existsAsFile() && file.getSize() > 0)
    {
        // A damaged file is refused unread (the switch then says it could not load it).
        if (dawsession::editFileDamage (file).isNotEmpty())
            return {};

        if (beforeLoad != nullptr)
            beforeLoad (file);

        // The stock drum kit is in place before the load, so the healing finds its samples.
        dawsession::synthDrumKit (dawsession::drumKitDir());
        next = dawsession::loadEditForProject (engine, file, projectFolder, &freezes);
        fresh = false;
    }
    else
    {
        next = te::createEmptyEdit (engine, file);
        fresh = true;
    }

    if (next != nullptr)
        dawsession::healLoadedEdit (*next);

    return next;
}

void takeOver (te::Edit& edit, const te::ProjectItem& item)
{
    edit.setProjectItemID (item.getID());

    // Loading and healing are no change of the user's, and not the user's to undo.
    edit.getUndoManager().clearUndoHistory();
    edit.resetChangedStatus();
}

void leave (Session& session)
{
    closing::parkUnheard (session);
    dawsession::detachControlSurfaces (session.engine(), session.edit());
    session.mixResults().chainNodes.clear();
}

void takeUp (Session& session, const te::ProjectItem& item, std::vector<dawsession::FreezeSaid> freezes, juce::uint32 now)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    takeOver (*edit, item);
    session.lostFreezes().lost = std::move (freezes);
    lostfreezes::owe (session, now);
    session.knownTakes().clear();
    takecheck::noteKnown (session);
    // The user's undo preferences.
    dawsession::applyUndoPrefs (*edit);
}

void finishTakes (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // A take that records stops without being discarded, and is checked as after any stop.
    if (auto& transport = edit->getTransport(); transport.isRecording())
    {
        transport.stopRecording (false);
        takecheck::stopped (session, session.host());
    }

    // The slot takes under way land on their pads, their loops set and the slots' records
    // given back.
    auto& deck = session.deck();

    if (! deck.pendingSlotTakes.empty())
    {
        session.applyDeckLoopToLandedTakes();
        dawsession::restoreSlotRecord (*edit, deck.pendingSlotTakes);
        deck.pendingSlotTakes.clear();
        deck.slotTakeAskedBeat = deck.slotTakeStartBeat = deck.slotRecordStopBeat = -1.0;
    }
}

juce::var saveFailed (const juce::String& why)
{
    return dawcmd::failReply ("the current edit could not be saved, so it stays open" + edit_switch_core_detail::dash() + why);
}

juce::var loadFailed (const juce::File& file)
{
    return dawcmd::failReply ("could not load the edit (" + file.getFileName() + ")" + edit_switch_core_detail::dash()
                              + "the current edit is untouched");
}
void forgetBrainOfEdit (Session& session)
{
    auto& mix = session.mixResults();
    mix.brainStrips.clear();
    mix.stemRoles.clear();
    mix.brainFacts.clear();
    mix.brainTempoFact.clear();
    mix.brainTempoFactKnown = false;
    mix.brainChainsSeen = false;
    mix.brainChains = mix.brainRouting = mix.brainTempoMap = juce::var();
    mix.brainStems.clear();
    mix.stemExcluded.clear();
    mix.takenOutStems.clear();
    mix.stemDwell.clear();
    mix.lastMixResult = juce::var();
    mix.routingUndoSignature.clear();
    mix.readoutSeen = mix.readoutTiltKnown = mix.readoutLufsKnown = mix.readoutPeakKnown = false;
    mix.gridTempoSettled = mix.gridKeySettled = false;

    auto& link = session.brainLink();
    link.registeredStems.clear();
    link.stemFactsReported = false;

    session.errandQueues().pendingAfterMaps.clear();
    // The reference track is the edit's own (read again from the new edit's state).
    session.turnInputs().referencePath.clear();
    session.loadedReference() = {};
    session.turns().runMarks.clear();
}

void moveBrainFolder (Session& session, const juce::File& from, const juce::File& to)
{
    const bool scratch = session.isScratch();
    auto& queues = session.errandQueues();

    {
        const juce::ScopedLock sl (queues.renameLock);

        if (! queues.pendingRenames.isEmpty() && ! scratch)
            dawsession::parkPendingRenames (from, queues.pendingRenames);

        queues.pendingRenames = dawsession::takePendingRenames (to);
    }

    if (! scratch)
        to.createDirectory();
}

bool tellBrain (Session& session, const juce::File& to)
{
    auto& client = session.brain().client();

    if (! client.isConnected())
        return true;

    auto* params = new juce::DynamicObject();
    params->setProperty ("dir", to.getFullPathName());
    const bool taken = client.notify ("open_edit", juce::var (params), BrainClient::Push::reliable);
    session.mixResults().chainsStale = true;
    return taken;
}

void tellBrainOrOwe (Session& session, const juce::File& to)
{
    if (! tellBrain (session, to))
        session.openEditOwed().dir = to.getFullPathName();
}

void retryTell (Session& session, juce::uint32 now)
{
    auto& owed = session.openEditOwed();

    if (owed.dir.isEmpty() || ! session.brainLink().brainUp.load (std::memory_order_acquire))
        return;

    if (now - owed.lastTriedAt < OpenEditOwed::retryGapMs)
        return;

    owed.lastTriedAt = now;
    const auto dir = std::exchange (owed.dir, {});

    // The user may have moved on to another edit: a folder that no longer matches is dropped.
    if (dir != session.brainFolder().getFullPathName())
        return;

    auto* params = new juce::DynamicObject();
    params->setProperty ("dir", dir);
    session.brain().client().notify ("open_edit", juce::var (params), BrainClient::Push::reliable);
}
}

//==============================================================================
juce::var Session::openEditItem (const te::ProjectItem::Ptr& item)
{
    if (item == nullptr || ! item->isEdit())
        return dawcmd::failReply ("not an edit");

    auto* open = edit();

    if (open != nullptr && open->getProjectItemID() == item->getID())
        return dawcmd::Call::ok();

    if (ownEdit == nullptr)
        return dawcmd::failReply ("not an edit");

    if (const auto refused = editswitch::refusal (*this); ! refused.isVoid())
        return refused;

    // What records now lands in the edit it was recorded in, before that edit is saved.
    editswitch::finishTakes (*this);

    juce::String error;

    if (! save (&error))
        return editswitch::saveFailed (error);

    // The guard hears what the file will load beside what plays now, so a crash inside a
    // plug-in during the load is pinned on it at the next start.
    const auto file = item->getSourceFile();
    bool fresh = false;
    std::vector<dawsession::FreezeSaid> freezes;
    auto next = editswitch::loadEdit (engineRef, file, folder(), fresh, freezes, [this, open] (const juce::File& loading)
    {
        pedal.stampBeforeLoad (engineRef, loading, dawsession::hostedExternalPluginNames (*open));
    });

    if (next == nullptr)
        return editswitch::loadFailed (file);

    if (fresh)
    {
        // A new edit of the project starts with no tracks, its master with its chain.
        dawsession::makeFreshEditTrackless (*next);
        dawsession::insertTrackedNodes (*next, {});
    }

    // What the brain has not heard of the edit left waits in that edit's brain folder (the
    // brain hears the next co-edits in the new edit's); the control surfaces that followed
    // the edit left follow the new one (a window's always do), and nothing mapped by node
    // outlives the chains of the edit left. The host lets go of what it shows of it first.
    const auto brainFolderLeft = brainFolder();
    const bool surfacesFollowed = isHeldByWindow() || engineRef.getExternalControllerManager().getCurrentEdit() == open;
    referenceplay::end (*this, false);
    hostRef.editLeaving();
    editswitch::leave (*this);
    replaceOwnEdit (std::move (next));

    // The edit is taken up as the opening takes one up (daw/core/project/OpeningTakeUp.cpp:
    // its chains mapped and wired, its metronome, the hardware controls mapped to chain
    // parameters finding them …), then with the switch's own steps.
    opening::takeUpEdit (*this, nullptr);
    editswitch::takeUp (*this, *item, std::move (freezes), juce::Time::getMillisecondCounter());
    // A command's change right after the opening keeps the new edit marked as changed.
    keepchanged::opened (*this, juce::Time::getMillisecondCounter());
    // The file open is readable, so nothing blocks its saves.
    openingState.editFileUnkept = false;

    if (surfacesFollowed)
        attachSurfaces (false);

    // Nothing the session knew of the brain's view of the edit left goes with it; what shows
    // the session takes the new edit up and names its brain folder.
    editswitch::forgetBrainOfEdit (*this);
    reference::readStored (*this, storedview::read (*this).referencePath);
    hostRef.editTakenUp (item, file);

    // The chat is the new edit's, in its brain folder; the brain follows to that folder, and
    // a line it did not take is said again by the session's clock (a window's timer).
    chatrail::load (*this, brainFolder());
    editswitch::moveBrainFolder (*this, brainFolderLeft, brainFolder());
    editswitch::tellBrainOrOwe (*this, brainFolder());

    hostRef.editOpened();
    hostRef.snapshotOwed (true);
    return dawcmd::Call::ok();
}
}
