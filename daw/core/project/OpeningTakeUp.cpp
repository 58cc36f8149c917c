// The opening of a session's project, one list of steps for a session on its own and for the
// session window's session: the folder opened into the session's edit, what the opening found
// said through the host, and every model step that takes the edit up, in one order.
#include "daw/core/project/Opening.h"

#include "daw/app/StoredIds.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/ChatRail.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/PluginPedal.h"
#include "daw/core/Recovery.h"
#include "daw/core/Reference.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/TempoGesture.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/Turns.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/core/project/Closing.h"
#include "daw/core/project/EditReading.h"
#include "daw/core/project/ImportReport.h"
#include "daw/core/project/LoadSettle.h"
#include "daw/core/project/StoredView.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawUIBehaviour.h"

#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace dawcore
{
namespace opening
{
LoadedEdit open (Session& session)
{
    auto& engine = session.engine();
    auto& host = session.host();
    const auto projectFolder = session.folder();

    // The track renames the brain had not heard when the folder was last closed wait for it
    // again.
    closing::takeUpRenames (session, session.brainFolder());

    OpenHooks hooks;
    hooks.beforeLoad = [&session, &engine, &host, projectFolder]
    {
        // From here on a crash's rescue save can ask for the session's unsaved edit.
        if (! host.registersRescue())
            recovery::registerForRescue (session);

        // A kept library is the engine's before the edit that names its items loads.
        if (projectFolder.getChildFile ("library.tracktion").existsAsFile())
            session.library() = dawsession::ensureLibraryProject (engine, projectFolder);
    };

    // The crash guard hears which hosted plug-ins the file names before any of them loads, so
    // a crash inside one during the load is pinned on it at the next start.
    hooks.beforeEditFile = [&session, &engine] (const juce::File& file) { session.pluginPedal().stampBeforeLoad (engine, file, {}); };
    // The freezes whose renders did not survive are made again once the project settled.
    hooks.freezesLost = &session.lostFreezes().lost;

    auto loaded = openFolder (engine, projectFolder, session.editFile(), session.opening(), hooks);
    session.ownedEdit() = std::move (loaded.edit);

    // What the opening found: another copy holding the project, a file that could not be read,
    // the tracks the folder's audio made and what of it was left out.
    if (const auto holder = session.opening().lockHolderAtOpen; holder > 0)
        host.openedTwice (openTwiceText (projectFolder, holder));

    if (loaded.unreadable)
        host.unreadableEdit (unreadableStatus (loaded), unreadableNotice (loaded, projectFolder), unreadableTitle);

    if (const auto leftOut = dawsession::filesLeftOutMessage (loaded.leftOutAsMaster, loaded.leftOutAsSameName); leftOut.isNotEmpty())
        host.openingReport (leftOut);

    if (loaded.fromFolder && ! loaded.unreadable)
        if (const auto said = dawsession::folderOpenedMessage (loaded.trackNames.size(), session.isScratch(),
                                                               dawsession::folderAudioNotImported (projectFolder));
            said.isNotEmpty())
            host.openingReport (said);

    // The brain hears in its first greeting that the tracks were made from the folder's audio.
    const bool rebuilt = loaded.fromFolder || loaded.unreadable;

    if (rebuilt)
        session.brainLink().stemsFromFolder = true;

    const auto plain = takeUpEdit (session, rebuilt ? &loaded.nodes : nullptr);
    // The reference the edit stores is loaded again once the clock ticks.
    reference::readStored (session, storedview::read (session).referencePath);

    if (! rebuilt)
        loaded.trackNames = plain;

    // The project's library opens with the project: the library commands, the edit picker and
    // the snapshot find the edit listed from the start (a scratch folder has none until it
    // becomes a project).
    if (! session.isScratch())
        session.openLibrary (session.editFile(), session.fileOperations());

    // The OSC remote listens as the stored settings say.
    if (! session.applyOsc())
        host.status (session.oscInUseText (host.oscUnboundFor()));

    // The edit's chat sessions, the active one the one its chat turns and asides name.
    chatrail::load (session, session.brainFolder());
    // The brain's commands during a turn run on this session, joining the turn's undo step;
    // its asides' answers and its turns' spend come back to it.
    turns::answerBrainRequests (session);
    chatsend::listen (session);
    return loaded;
}

juce::StringArray takeUpEdit (Session& session, const dawsession::TrackedNodes* nodes)
{
    auto* openEdit = session.edit();

    if (openEdit == nullptr)
        return {};

    auto& edit = *openEdit;
    auto& mix = session.mixResults();

    // Every chain is mapped by its node id, its co-edit hooks wired, for a session nothing
    // shows as for the window's: the chains the folder's audio was given, else the edit's own
    // (a master chain made when the edit has none).
    auto plain = chainharvest::harvest (session);

    if (nodes != nullptr)
        mix.chainNodes = *nodes;
    else if (mix.chainNodes.empty())
        mix.chainNodes = dawsession::insertTrackedNodes (edit, plain);

    mix.chainNodeCount = (int) mix.chainNodes.size();

    for (const auto& entry : mix.chainNodes)
        chainhooks::wiredNode (session, entry.first);

    // No deck owns playback in an edit just taken up: every channel plays its arrangement.
    dawsession::backToArrangement (edit, nullptr);
    // The crash guard names the live plug-ins, the racks' chains mapped afresh.
    followHostedChange (session);
    // The master carries its metronome (saved, the edit keeps the one it has).
    dawsession::ensureMetronome (edit);
    // The hardware controls mapped to chain parameters find them made.
    dawsession::restoreMidiMappings (edit, mix.chainNodes);
    chainnodes::prune (session);
    mixapply::wireDuckSidechains (mix.chainNodes);
    // Whether the user set the tempo (the brain's tempo then leaves it) is the edit's own.
    tempoops::readUserTempo (session);

    // The engine's warnings (a take that stopped on a full disk …) reach what shows the
    // session, and the engine knows the edit in focus.
    if (! session.host().showsEngineWarnings())
        session.hearEngineWarnings();

    // The clips are read by index in time order, and the automated parameters hold their
    // curves' values at the play head.
    editreading::settle (edit);
    return plain;
}

void finish (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // What loading and healing stamped into the edit is no change of the user's: the next
    // load heals the same way, so closing right away asks nothing.
    edit->resetChangedStatus();
    // The takes the tracks already play are no new takes at the first stop of recording.
    takecheck::noteKnown (session);
    // What loading made is not the user's to undo.
    edit->getUndoManager().clearUndoHistory();

    // What the import that made the project left out is said; the report stays in the folder.
    if (const auto kept = importreport::read (session.folder()))
        session.host().importReportKept (kept->notice());

    if (! session.host().settlesOpeningLater())
        settle (session, session.host().millisecondCounter());
}

void settle (Session& session, juce::uint32 now)
{
    if (auto* edit = session.edit())
        loadsettle::settleHistory (*edit, session.isScratch());

    // The load has settled: a change from now on is the user's.
    session.loadSettled() = true;

    // The freezes the load found missing are spoken later by the session's clock.
    lostfreezes::owe (session, now);
    loadsettle::sayRidesDropped (session);
}
}

//==============================================================================
void Session::hearEngineWarnings()
{
    // Only while nothing else on the engine shows them; the hook goes with the session.
    auto* behaviour = dynamic_cast<dawsession::DawUIBehaviour*> (&engineRef.getUIBehaviour());

    if (behaviour == nullptr || behaviour->onWarning != nullptr)
        return;

    showsEngineWarnings = true;
    behaviour->onWarning = [weak = juce::WeakReference<Session> (this)] (const juce::String& text)
    {
        juce::MessageManager::callAsync ([weak, text]
        {
            if (auto* s = weak.get())
                s->hostRef.warn (text);
        });
    };
}
}
