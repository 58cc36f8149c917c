// One open project without a screen: opening it from its folder, running commands by key
// through the session's own frame (or the window's, when a window holds the session), its
// snapshot and its save.
#include "daw/core/Session.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/BackgroundSounds.h"
#include "daw/core/CommandFrame.h"
#include "daw/core/DeckArrows.h"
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

    // The opening's steps, the same the session window's session takes (daw/core/project/
    // OpeningTakeUp.cpp): the folder opened into the session's own edit and taken up, with
    // nothing of the window's to read it in between.
    std::unique_ptr<Session> session (new Session (engine, nullptr, host, projectFolder));
    opening::open (*session);
    opening::finish (*session);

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

    auto reply = windowRunner != nullptr ? windowRunner (id, args) : runFrame (id, args);

    if (auto* e = edit())
        editreading::settle (*e);

    return reply;
}

juce::String Session::frameGateRefusal (int commandId, const juce::var& args, const dawcmd::Spec* row)
{
    // The gates, with the render under way and what the host's selection reaches; a refusal
    // that is said is shown at once.
    commandframe::Gates gates;
    gates.takeHoldsPlayhead = hostRef.commandFrame().takeHoldsPlayhead;
    gates.renderLabel = renderLabelState;
    gates.frozenUnnamed = [this] (const juce::String& key) { return hostRef.frozenSelectionRefusal (key); };
    gates.say = [this] (const juce::String& text) { hostRef.statusNow (text); };
    return commandframe::gateRefusal (*this, commandId, args, row, gates);
}

juce::var Session::runFrame (int commandId, const juce::var& args)
{
    const auto* row = dawcmd::specForId (commandId);
    const auto key = dawcmd::keyForId (commandId);

    if (row == nullptr)
        return dawcmd::failReply (commandframe::unknownIdRefusal (commandId, row));

    // The crash report names the command that runs.
    const auto* facts = commandframe::leaveBreadcrumb (row);
    const auto choices = hostRef.commandFrame();

    if (row->user_only && ! choices.userAtControls)
        return dawcmd::failReply ("'" + key + "' is a user-only control");

    // A command that changes the project makes a scratch folder a project first; one that
    // changes the edit right after its opening keeps it marked as changed.
    commandframe::becomeProjectFor (*this, row);
    const keepchanged::CommandWatch keepWatch (*this, facts == nullptr || facts->looksOnly);

    if (const auto refusal = frameGateRefusal (commandId, args, row); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // A command the table holds no more (the master limiter) says what took its place.
    if (const auto refusal = commandframe::unknownIdRefusal (commandId, row); refusal.isNotEmpty())
        return dawcmd::failReply (refusal);

    // The arrows steer the launcher deck while a pad is selected, shown or not.
    if (auto steered = deckarrows::steer (*this, commandId))
        return *steered;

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
