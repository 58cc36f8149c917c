// One open project without a screen: opening it from its folder, running commands by key
// through the session's own frame (or the window's, when a window holds the session), its
// snapshot and its save.
#include "daw/core/Session.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/Reference.h"
#include "daw/core/project/StoredView.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/BackgroundSounds.h"
#include "daw/core/CommandFrame.h"
#include "daw/core/PluginScan.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/SnapshotParts.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/Turns.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/Closing.h"
#include "daw/core/project/EditReading.h"
#include "daw/core/project/ImportReport.h"
#include "daw/core/project/LoadSettle.h"
#include "daw/core/project/Opening.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/TempoGesture.h"
#include "daw/core/project/SessionClock.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackPresets.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/app/StoredIds.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/content/SamplePacks.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotRecordCache.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace session_detail
{
    const char* const editFileName = "session.tracktionedit";
}

namespace dawcore
{
std::unique_ptr<Session> Session::open (te::Engine& engine, const juce::File& projectFolder, SessionHost& host)
{
    if (! projectFolder.isDirectory() && ! projectFolder.createDirectory())
        return {};

    // The opening steps the session window runs too: the lock, the recovery's snapshots and
    // the edit loaded (an unreadable file kept aside unchanged, the tracks rebuilt from the
    // folder's audio).
    ProjectOpening opened;
    const auto editFile = projectFolder.getChildFile (session_detail::editFileName);

    // The crash guard hears which hosted plug-ins the file names before any of them loads, so
    // a crash inside one during the load is pinned on it at the next start; the session's own
    // entry names the live ones once it is made.
    auto loadPedal = std::make_unique<PluginPedal>();
    opening::OpenHooks hooks;
    hooks.beforeEditFile = [&engine, pedal = loadPedal.get()] (const juce::File& file) { pedal->stampBeforeLoad (engine, file, {}); };
    std::vector<dawsession::FreezeSaid> freezesLost;
    hooks.freezesLost = &freezesLost;
    auto loaded = opening::openFolder (engine, projectFolder, editFile, opened, hooks);
    auto edit = std::move (loaded.edit);

    if (opened.lockHolderAtOpen > 0)
        host.warn (opening::openTwiceText (projectFolder, opened.lockHolderAtOpen));

    if (loaded.unreadable)
    {
        host.status (opening::unreadableStatus (loaded));
        host.warn (opening::unreadableNotice (loaded, projectFolder));
    }

    // What the folder's audio made, and what of it was left out, as the session window says it.
    if (const auto leftOut = dawsession::filesLeftOutMessage (loaded.leftOutAsMaster, loaded.leftOutAsSameName); leftOut.isNotEmpty())
        host.status (leftOut);

    if (loaded.fromFolder && ! loaded.unreadable)
    {
        if (const auto said = dawsession::folderOpenedMessage (loaded.trackNames.size(), opened.scratch,
                                                               dawsession::folderAudioNotImported (projectFolder));
            said.isNotEmpty())
            host.status (said);
    }
    else if (! loaded.fromFolder)
    {
        // No deck owns playback in a project just opened: every channel plays its arrangement.
        dawsession::backToArrangement (*edit, nullptr);
    }

    // What the import that made the project left out is said as the session window says it
    // (a warning); the report stays in the folder for the window's card.
    if (const auto kept = importreport::read (projectFolder))
        host.warn (kept->notice());

    std::unique_ptr<Session> session (new Session (engine, std::move (edit), host, projectFolder));
    session->openingState = opened;
    // The brain hears in its first greeting that the tracks were made from the folder's audio.
    session->brainLinkState.stemsFromFolder = loaded.fromFolder || loaded.unreadable;
    // The track renames the brain had not heard when the folder was last closed wait for it
    // again, as the session window takes them up.
    closing::takeUpRenames (*session, projectFolder);
    session->pedal.refresh (session->edit());
    // The freezes whose renders did not survive are made again once the project settled, as
    // the session window's timer makes them.
    session->lostFreezesState.lost = std::move (freezesLost);
    lostfreezes::owe (*session, juce::Time::getMillisecondCounter());
    loadPedal.reset();

    // The reference the edit stores is loaded again once the clock ticks, as the session
    // window's timer loads it.
    reference::readStored (*session, storedview::read (*session).referencePath);

    // The master carries its metronome from the open on, as the session window gives it one
    // (saved, the edit keeps the one it has).
    dawsession::ensureMetronome (*session->edit());

    // Whether the user set the tempo, as the edit keeps it: the session window reads it too.
    tempoops::readUserTempo (*session);

    // The hardware controls mapped to chain parameters find them made, as the window makes
    // them when it opens the edit.
    std::map<juce::String, te::DeviceChainPlugin*> chains { { "master", chainFor (*session, "master") } };

    for (auto* track : te::getAudioTracks (*session->edit()))
        chains[track->getName()] = chainFor (*session, track->getName());

    dawsession::restoreMidiMappings (*session->edit(), chains);

    // The takes the tracks already play are no new takes at the first stop of recording.
    takecheck::noteKnown (*session);

    // The engine's warnings (a take that stopped on a full disk …) reach the host, on the
    // message thread, unless something else on the engine shows them already.
    if (auto* behaviour = dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour());
        behaviour != nullptr && behaviour->onWarning == nullptr)
    {
        session->showsEngineWarnings = true;
        behaviour->onWarning = [weak = juce::WeakReference<Session> (session.get())] (const juce::String& text)
        {
            juce::MessageManager::callAsync ([weak, text]
            {
                if (auto* s = weak.get())
                    s->hostRef.warn (text);
            });
        };
    }

    // The edit's chat sessions, the active one the one its chat turns and asides name.
    chatrail::load (*session, session->brainFolder());

    // The brain's commands during a turn run on this session, joining the turn's undo step.
    turns::answerBrainRequests (*session);
    // Its asides' answers and its turns' spend come back to it.
    chatsend::listen (*session);

    // The clips are read by index in time order, and the automated parameters hold their
    // curves' values at the play head, as the session window shows them once opened.
    editreading::settle (*session->edit());

    // What loading and healing stamped into the edit is no change of the user's and no step
    // of theirs to undo, and the automation the re-fitted devices left out is said, as the
    // session window settles its load.
    session->edit()->resetChangedStatus();
    session->edit()->getUndoManager().clearUndoHistory();
    loadsettle::sayRidesDropped (*session);
    // Whether the user set the tempo (the brain's tempo then leaves it) is the edit's own.
    session->mixResultState.userTempo = (bool) session->edit()->state.getProperty (storedids::userTempo, false);

    // The project's library opens with the project, as the session window opens it: the
    // library commands, the edit picker and the snapshot find the edit listed from the
    // start (a scratch folder has none until it becomes a project).
    if (! session->isScratch())
        session->openLibrary (session->editFile(), session->ownFileOperations);

    // The OSC remote listens as the stored settings say, as the session window's does.
    if (! session->applyOsc())
        host.status (session->oscInUseText ("for now"));

    // From here on a crash's rescue save can ask the session for its unsaved edit.
    recovery::registerForRescue (*session);

    // The autosave and the media watch run on the session's own clock.
    session->clockTimer = std::make_unique<SessionClock> (*session);
    session->clockTimer->start();
    session->surfaceFocusState->start();
    return session;
}

Session::Session (te::Engine& e, std::unique_ptr<te::Edit> edit, SessionHost& h, const juce::File& folder)
    : engineRef (e), hostRef (h), folderSource ([folder] { return folder; }), ownEdit (std::move (edit)),
      editSource ([this] { return ownEdit.get(); }), trackIndex (editSource),
      surfaceSelectionManager (std::make_unique<te::SelectionManager> (e)),
      surfaceWiringState (std::make_unique<SurfaceWiring> (*this)),
      surfaceFocusState (std::make_unique<SurfaceFocus> (*this)), exportRunState (std::make_unique<ExportRun> (*this))
{
    enlist();
}

Session::Session (te::Engine& e, SessionHost& h, std::function<juce::File()> folder, WindowRunner runner)
    : engineRef (e), hostRef (h), folderSource (std::move (folder)), editSource ([this] { return ownEdit.get(); }), trackIndex (editSource),
      windowRunner (std::move (runner)), surfaceSelectionManager (std::make_unique<te::SelectionManager> (e)),
      surfaceWiringState (std::make_unique<SurfaceWiring> (*this)),
      surfaceFocusState (std::make_unique<SurfaceFocus> (*this)), exportRunState (std::make_unique<ExportRun> (*this))
{
    enlist();
}

Session::~Session()
{
    // The user's "Don't Save", when the edit has not changed since: nothing of what the brain
    // has not heard is kept. Read before anything else goes (the session window reads its own).
    const bool discard = ! isHeldByWindow() && quitreview::declineStands (*this);

    // A running errand ends before anything it reads goes; the clock ticks no more.
    clockTimer.reset();
    errandsObject.stop (-1);

    // An export the stop ended gives back what it borrowed and writes a save owed meanwhile
    // (the session window settles its own as it closes).
    if (! isHeldByWindow())
        closing::settleExport (*this);

    exportRunState.reset();

    // What the brain has not heard waits in the brain folder, and the temporary version goes,
    // as the session window leaves them when it closes.
    if (! isHeldByWindow())
        closing::finish (*this, discard);
    pluginscan::release (*this);
    delist();

    // The session window registers (and withdraws) itself; a session no window holds
    // withdraws its own target before the edit goes.
    if (! isHeldByWindow())
        rescuesave::remove (this);

    if (showsEngineWarnings)
        if (auto* behaviour = dynamic_cast<dawsession::DawUIBehaviour*> (&engineRef.getUIBehaviour()))
            behaviour->onWarning = nullptr;

    // The surfaces let go of the edit of a session no window holds (the window lets them go
    // of it itself, before its views go).
    if (! isHeldByWindow() && ownEdit != nullptr)
        engineRef.getExternalControllerManager().detachFromEdit (ownEdit.get());

    // The lock this session wrote goes with it (one another copy wrote over is theirs); the
    // session window lets go of its lock itself.
    if (! isHeldByWindow() && ownEdit != nullptr && openingState.lockWritten)
        opening::releaseLock (folder());
}

bool Session::startErrand (const juce::String& name)
{
    if (auto started = hostRef.startErrand (name))
        return *started;

    return errandstart::start (*this, name, editFile(), [this] (bool fresh) { return snapshotpush::sessionBuild (*this, fresh); });
}

te::Edit* Session::edit() const
{
    return editSource != nullptr ? editSource() : nullptr;
}

juce::File Session::editFile() const
{
    // An edit switch of a session no window holds leaves "session.tracktionedit".
    if (! isHeldByWindow() && ownEdit != nullptr)
        if (const auto own = ownEdit->getEditFile(); own != juce::File())
            return own;

    return folder().getChildFile (session_detail::editFileName);
}

juce::var Session::run (const juce::String& commandKey, const juce::var& args)
{
    const int id = dawcmd::idForKey (commandKey);

    if (id < 0)
        return dawcmd::failReply ("unknown command: " + commandKey);

    if (onCommandSeen != nullptr)
        onCommandSeen (commandKey, args);

    if (onCommandAnswer != nullptr)
        if (auto answer = onCommandAnswer (commandKey, args))
            return *answer;

    auto reply = windowRunner != nullptr ? windowRunner (id, args) : runHere (id, args);

    if (auto* e = edit())
        editreading::settle (*e);

    return reply;
}

juce::var Session::runHere (int commandId, const juce::var& args)
{
    const auto* row = dawcmd::specForId (commandId);
    const auto key = dawcmd::keyForId (commandId);

    if (row == nullptr)
        return dawcmd::failReply ("unknown command: " + key);

    // The crash report names the command that runs, as the window's frame leaves it.
    commandframe::leaveBreadcrumb (row);

    if (row->user_only)
        return dawcmd::failReply ("'" + key + "' is a user-only control");

    // A command that changes the project makes a scratch folder a project first.
    commandframe::becomeProjectFor (*this, row);

    // The gates of the window's frame, with the render under way; a refusal that is said is
    // shown at once. A take in progress is left to the cases.
    commandframe::Gates gates;
    gates.takeHoldsPlayhead = false;
    gates.renderLabel = renderLabelState;
    gates.say = [this] (const juce::String& text) { hostRef.statusNow (text); };

    if (const auto refusal = commandframe::gateRefusal (*this, commandId, args, row, gates); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // A view command is what shows the session's: its host runs it (one that shows nothing
    // refuses it).
    if (dawcmd::isViewCommand (commandId))
        return hostRef.viewCommand (commandId, args);

    auto sessionCase = dawcmd::sessionCaseFor (commandId);

    if (sessionCase == nullptr)
        return dawcmd::failReply (dawcmd::needsWindowRefusal (key));

    dawcmd::Call call (*this, hostRef, commandId, args, row, turnState.isActive());
    return sessionCase (call);
}
}
