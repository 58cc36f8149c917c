#pragma once

#include "daw/core/SurfaceWiring.h"
#include "daw/core/SurfaceFocus.h"
#include "daw/core/TempoGesture.h"
#include "daw/core/ArrangeModes.h"
#include "daw/core/ArrangeSelection.h"
#include "daw/core/AudioWatch.h"
#include "daw/core/Autosave.h"
#include "daw/core/BrainLinkState.h"
#include "daw/core/project/OpenEditOwed.h"
#include "daw/core/ChannelState.h"
#include "daw/core/ChatRail.h"
#include "daw/core/ChatWaits.h"
#include "daw/core/ChainLookup.h"
#include "daw/core/ChainNodePrune.h"
#include "daw/core/DeckFollow.h"
#include "daw/core/DeckSelection.h"
#include "daw/core/DeckPlay.h"
#include "daw/core/DockKnobs.h"
#include "daw/core/GainRide.h"
#include "daw/core/MediaWatch.h"
#include "daw/core/HostedList.h"
#include "daw/core/MacroArm.h"
#include "daw/core/MidiLearn.h"
#include "daw/core/PluginPedal.h"
#include "daw/core/PluginFilesWatch.h"
#include "daw/core/MixSum.h"
#include "daw/core/RecordArms.h"
#include "daw/core/Reference.h"
#include "daw/core/ReferencePlay.h"
#include "daw/core/RemoteMcp.h"
#include "daw/core/Recovery.h"
#include "daw/core/SessionHost.h"
#include "daw/core/SessionTransport.h"
#include "daw/core/SessionUndo.h"
#include "daw/core/SnapshotOwed.h"
#include "daw/core/SoundTickets.h"
#include "daw/core/TrackIndex.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/TurnGate.h"
#include "daw/core/project/Opening.h"
#include "daw/core/project/ProjectImport.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/core/project/KeepChanged.h"
#include "daw/core/project/QuitReview.h"
#include "daw/core/brain/BrainLink.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/brain/ClipAnalysisJobs.h"
#include "daw/core/brain/MixResultState.h"
#include "daw/core/brain/RoutingBeside.h"
#include "daw/core/brain/TurnInputs.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/core/brain/UserHand.h"

#include "engine/model/projects/Project.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tracktion::engine { class ArpPlugin; class AudioTrack; class Edit; class EditFileOperations; class Engine; class SelectionManager; }

namespace oscbridge { class OscBridge; }
namespace snapshotcache { class RecordCache; }
namespace dawcmd { struct Spec; }

namespace dawcore
{
    class BackgroundSounds;
    class ExportRun;
    class PluginScan;
    class SessionClock;

    /** One open project without a screen: the edit, the track index, the commands run on it
        by key, its snapshot and its save. What shows the session is reached only through its
        SessionHost.

        A session owns its edit. One made by `open` runs every command that has a session case
        (daw/commands/core/) itself, with no window. The session window holds one too and
        reaches the edit through `ownedEdit()`, while the rest of its project state moves
        here: then `run` goes through the window's own command frame, and the window's lookups
        forward to `tracks()`. Message thread. */
    class Session
    {
    public:
        /** Opens the project in the folder (made when missing) as the session window does (daw/core/project/Opening.h): the lock
            (none in a scratch folder; another live copy that holds it is a warning), recovery gathered, its "session.tracktionedit",
            else a new edit of the folder's audio (none: no tracks); an unreadable file is kept aside unchanged and the tracks are
            rebuilt from the audio (a status line and a warning). Each track gets its device chain and the chain parameters its
            hardware mappings name are made; the engine's warnings reach the host while nothing else on the engine shows them, and
            the session's clock starts. Null when the folder cannot be made. */
        static std::unique_ptr<Session> open (tracktion::engine::Engine&, const juce::File& projectFolder, SessionHost&);

        /** What runs a command in the window that holds a session: the reply of its frame. */
        using WindowRunner = std::function<juce::var (int commandId, const juce::var& args)>;

        /** The session a window holds, with its commands run by `runner`: it has no edit until
            the window's opening puts one into `ownedEdit()`. */
        Session (tracktion::engine::Engine&, SessionHost&, std::function<juce::File()> projectFolder, WindowRunner runner);
        ~Session();

        /** Runs the command and answers what a daw_request gets (less the window entry's snapshot number, picture and
            co-edits): {"ok": true, …} or {"ok": false, "error": …}; a command with no session case, in a session no window
            holds, needs the session window. Afterwards every track's clips are in time order (the brain reads them by index). */
        juce::var run (const juce::String& commandKey, const juce::var& args);

        /** The frame every command runs in, whoever asks (a key through `run`, the session
            window's menus, keys and callers by id): the catalogue row, the crash report's
            breadcrumb, a scratch folder made a project, the keep-changed watch, the gates,
            then the command's case with the host (a view command goes to the host's
            `viewCommand`). What the host adds comes from SessionHost::commandFrame. */
        juce::var runFrame (int commandId, const juce::var& args);
        /** The frame's gates for the command (daw/core/CommandFrame.h) as the frame asks them,
            the host's choices included: the refusal (said at once where it is said), empty
            when the command may run. */
        juce::String frameGateRefusal (int commandId, const juce::var& args, const dawcmd::Spec* row);

        /** The edit's snapshot as the brain reads it: the one builder, for a session on its own
            and for the session window alike (daw/core/SessionSnapshot.cpp). The edit's part
            with what the host's views add (SessionHost::snapshotViews), what the session holds
            beside the edit, the host's view choices; `fresh` (the brain's reply reads it, not a
            clock's quiet-time build): the mix sum too. Not stamped (snapshotpush::sessionBuild
            stamps). Void without an edit. */
        juce::var snapshot (bool fresh = true);

        /** Saves the project (daw/core/project/Saving.cpp): the host's own way when it has one
            (SessionHost::saveProject), else a scratch folder made a project, the freeze renders
            kept, then (unless an export holds the edit: "saving when the export finishes", owed
            to its end) what the host shows put into the edit (`viewToEdit`), the edit written to
            its file, the brain's checkpoint marked (`projectops::markSavedCheckpoint`), the host
            told (`projectSaved`) and "session saved" said; the waiting co-edits are flushed.
            False with the line that says why (also said) in `error` when it could not be
            written. */
        bool save (juce::String* error = nullptr);
        /** Set while a save waits for an export to give back the mutes and routing it
            borrowed: the export's end writes it. */
        bool& saveOwedAfterExport() noexcept                    { return saveOwed; }
        /** The export or the measure that renders in the background (daw/core/export/ExportRun.h). */
        ExportRun& exportRun() noexcept                         { return *exportRunState; }
        /** The session's plug-in scan once made (daw/core/PluginScan.h: pluginscan::of makes it). */
        std::unique_ptr<PluginScan>& pluginScanSlot() noexcept  { return pluginScanHeld; }

        /** The open edit, or null. */
        tracktion::engine::Edit* edit() const;
        /** The edit the session owns (null while none is open). The session window holds its
            edit through this: what it opens, switches to or lets go of is the session's. */
        std::unique_ptr<tracktion::engine::Edit>& ownedEdit() noexcept    { return ownEdit; }
        tracktion::engine::Engine& engine() const noexcept      { return engineRef; }
        SessionHost& host() const noexcept                      { return hostRef; }
        /** The tracks and channels by id and name, from the edit. */
        TrackIndex& tracks() noexcept                           { return trackIndex; }
        /** What the channel and VCA commands keep between calls. */
        ChannelState& channels() noexcept                       { return channelState; }
        /** The project folder. */
        juce::File folder() const                               { return folderSource(); }
        /** The edit file: the file of the edit a session that owns its edit has open, else
            "session.tracktionedit" in the project folder. */
        juce::File editFile() const;

        /** The assistant's turns: the gate on the undo history and what undos did to them. */
        TurnState& turns() noexcept                             { return turnState; }
        /** What the assistant's next errand asks the brain for (daw/core/brain/TurnInputs.h). */
        TurnInputs& turnInputs() noexcept                       { return turnInputState; }
        /** The sound commands a host renders in the background, by ticket (daw/core/SoundTickets.h). */
        SoundTickets& soundTickets() noexcept                   { return soundTicketState; }
        /** What the session keeps of its link to the brain. */
        BrainLinkState& brainLink() noexcept                    { return brainLinkState; }
        /** The link to the brain: its connection, bringing it up, the co-edit queue
            (daw/core/brain/BrainLink.h). */
        BrainLink& brain() noexcept                             { return brainLinkObject; }
        /** The errands on the brain, one at a time on the session's errand thread. */
        Errands& errands() noexcept                             { return errandsObject; }
        /** What the housekeeping errands take from their queues: renames, the typed key, the
            remote tool call, the routing queued behind a turn. */
        ErrandQueues& errandQueues() noexcept                   { return errandQueueState; }
        /** The user's chats with the engineer that wait for their answers. */
        ChatWaits& chatWaits() noexcept                         { return chatWaitState; }
        /** The chat sessions of the open edit (daw/core/ChatRail.h). */
        ChatRail& chatRail() noexcept                           { return chatRailState; }
        /** Starts the named errand: the host's way when it has one (SessionHost::startErrand),
            else errandstart::start (a scratch folder first made a project unless the errand
            leaves the folder alone, the turn's flag, what the start does before it, as
            errandstart::prepare: an assistant's turn's fresh snapshot and chain copies, the
            standing copy, a routing errand's or an import's snapshot, and a session that holds
            its own edit storing its snapshot for the brain). False while an errand runs. */
        bool startErrand (const juce::String& name);
        /** The fresh snapshot the brain is owed, and its quiet time. */
        SnapshotOwed& owedSnapshot() noexcept                   { return snapshotOwedState; }
        /** Where the session finds its channels' device chains (daw/core/AutomationOps.h). */
        ChainLookup& chainLookup() noexcept                     { return chains; }
        /** What the last prune of the chain-node map saw (daw/core/ChainNodes.h). */
        ChainNodePrune& chainNodesPruned() noexcept             { return chainPrune; }
        /** The session's entry in the plug-in crash guard's list (daw/core/PluginPedal.h). */
        PluginPedal& pluginPedal() noexcept                     { return pedal; }
        /** The rack macro armed to be mapped by touch (daw/core/MacroArm.h). */
        RackMacroArm& macroArm() noexcept                       { return rackMacroArm; }
        /** The sampler boxes' waveforms by sample path (daw/core/HostedList.h). */
        SamplerPeaks& samplerPeaks() noexcept                   { return samplerPeakCache; }
        /** The recalled deck snapshot's follow action that waits to fire. */
        DeckFollow& deckFollow() noexcept                       { return deckFollowState; }
        /** The mix-sum watch: the master against the sum of its tracks while playing. */
        MixSum& mixSum() noexcept                               { return mixSumState; }
        /** The user's track selection and focus. */
        TrackSelection& selection() noexcept                    { return trackSelection; }
        /** The launcher deck as a player: its playback, its capture and its slot takes. */
        DeckPlay& deck() noexcept                               { return deckPlayState; }
        /** The arrangement's automation edit and draw modes. */
        ArrangeModes& arrangeModes() noexcept                   { return arrangeModeState; }
        /** The arrangement's time selection and time clipboard. */
        ArrangeSelection& arrangeSelection() noexcept           { return arrangeSelectionState; }
        /** The launcher deck's pad selection. */
        DeckSelection& deckSelection() noexcept                 { return deckSelectionState; }
        /** Where the transport commands return to, resume from and last stopped. */
        TransportMarks& transportMarks() noexcept               { return transportPlaces; }
        /** The edit's version counter, the version on disk and the standing rescue copy. */
        RecoveryState& recovery() noexcept                      { return recoveryState; }
        /** The autosave's ticks, its writer and what it last told. */
        AutosaveState& autosave() noexcept                      { return autosaveState; }
        /** What opening the folder left: the lock, the scratch folder, the recovery offer and an
            unreadable edit file that could not be kept aside (daw/core/project/Opening.h). */
        ProjectOpening& opening() noexcept                      { return openingState; }
        /** The folder is a scratch folder nothing is written into yet (`opening().scratch`;
            any thread). */
        bool isScratch() const;
        /** The session is about to write into its folder (`reason`): a scratch folder becomes
            a project once (its lock written, another live copy named once on the status line,
            its library opened; the edit keeps its changes), then the host hears it
            (`becameProject`, `libraryChanged`). Asked from another thread, it is done on the
            message thread. */
        void becomeProject (const juce::String& reason);
        /** Offers the recovery gathered at opening (`opening().recoveryOffered`) through the
            host's question: yes puts the snapshot in place of its edit file (the last save
            kept) and loads it as the session's edit; no deletes the snapshot (and declines the
            edit's unsaved chat state). `done` hears whether the work was recovered. Nothing is
            asked when nothing is offered. A session that owns its edit only. */
        void offerRecovery (std::function<void (bool recovered)> done = {});
        /** The user's "Don't Save" in the review before a quit (daw/core/project/QuitReview.h). */
        DeclinedSave& declinedSave() noexcept                   { return declinedSaveState; }
        /** The MIDI arm that follows the focus: the track it armed and the one it could not. */
        RecordArms& recordArms() noexcept                       { return recordArmState; }
        /** The clock of a session no window holds: the autosave's ticks and the media watch
            (daw/core/project/SessionClock.h); null in a session a window holds. */
        SessionClock* clock() noexcept                          { return clockTimer.get(); }
        /** The watch of a take on a session no window ticks for (daw/core/RecordingOps.h). */
        std::unique_ptr<juce::Timer>& takeWatch() noexcept      { return takeWatchTimer; }
        /** The recorded takes the edit's tracks are known to play (daw/core/TakeCheck.h): a take
            not among them is a new one at the next stop. */
        juce::StringArray& knownTakes() noexcept                { return knownTakeFiles; }

        // The device chains' and the mixer's: what holds a gain ride open (daw/core/GainRide.h)
        // and what the dock's knobs held before a drag.
        /** The faders a hand holds and the group drag under way. */
        GainRideHolds& gainRides() noexcept                     { return gainRideHolds; }
        const GainRideHolds& gainRides() const noexcept         { return gainRideHolds; }
        /** What the dock's instrument knobs held before their drags (daw/core/DockKnobs.h). */
        dockknobs::KnobDrags& dockKnobDrags() noexcept          { return knobDrags; }
        /** What the session keeps of the brain's mix results: the readout and the engine facts. */
        MixResultState& mixResults() noexcept                   { return mixResultState; }
        /** What the session keeps of other projects it reaches into (daw/core/project/ProjectImport.h). */
        ProjectImportState& projectImports() noexcept           { return projectImportState; }
        /** The clip analyses and the stem split waiting for the errand thread (daw/core/brain/ClipAnalysis.cpp). */
        ClipAnalysisJobs& clipAnalysis() noexcept               { return clipAnalysisJobs; }

        // The brain link's second connection
        /** The link a new return or bus asked for inside a turn is planned on, beside the turn
            (daw/core/brain/RoutingBeside.h). */
        RoutingBesideLink& besideLink() noexcept                { return besideLinkState; }

        //==============================================================================
        // The project's save and open (daw/core/project/Saving.cpp, daw/core/project/LoadSettle.cpp)
        /** The folder where the brain keeps the open edit's chat and owed co-edits: the host's
            when it names one, else the project folder for its main edit, the edit's own folder
            under ".edits" for another edit of its library. */
        juce::File brainFolder() const;

        /** A window holds this session (its frame runs the commands). */
        bool isHeldByWindow() const noexcept                    { return windowRunner != nullptr; }

        /** The open session whose edit has this undo manager (or is this edit); null when
            none has. Message thread (daw/core/OpenSessions.cpp). */
        static Session* holding (const juce::UndoManager&);
        static Session* holding (const tracktion::engine::Edit&);
        /** The session in front, for code with no session at hand: the one its host shows in
            front (the session window on the screen), else the newest a window holds, else the
            newest; null when none is open. Message thread. */
        static Session* front();

        //==============================================================================
        // The project's library (daw/core/SessionLibrary.cpp); message thread.
        /** The library ("library.tracktion" in the project folder): the project's edits and
            the media they use under stable item ids. Empty while the session window shows a
            scratch folder, and until it is opened. */
        tracktion::engine::Project::Ptr& library() noexcept    { return libraryProject; }
        /** The file operations of the open edit (its saves and its temporary versions), made
            on first use; the session window's are these. */
        std::unique_ptr<tracktion::engine::EditFileOperations>& fileOperations() noexcept { return ownFileOperations; }
        /** Opens the folder's library (made when missing) with its default folders, lists
            each stem of the edit's plain tracks once and the edit file as "Main" (writing
            the file first when it is not there yet, through `fileOperations`, made when
            null), and makes the edit's sources inside the folder relative; making paths
            relative alone leaves the edit unchanged. Nothing without an edit. */
        void openLibrary (const juce::File& editFile, std::unique_ptr<tracktion::engine::EditFileOperations>& fileOperations);
        /** The library the library commands act on: the one the opening opened (a session on
            its own opens it as the session window does, at its opening, unless the folder is
            a scratch folder, which gets one once it becomes a project); null when there is
            none. */
        tracktion::engine::Project* libraryForCommands();

        /** Switches to another edit of the project's library (daw/core/project/EditSwitch.cpp):
            what records landed and the open edit saved first, the other loaded (a missing or
            empty file: a new edit without tracks) with no history and no change of the user's;
            the host hears editLeaving, editTakenUp and editOpened (by default tracksChanged).
            The session window's openEditItem forwards here.
            {"ok": true}, also for the edit already open, or the refusal that keeps the open
            edit ("not an edit", a run, an export, a render, a failed save, a file that could
            not be loaded). */
        juce::var openEditItem (const tracktion::engine::ProjectItem::Ptr& item);

        //==============================================================================
        // The watch of the media the session plays (daw/core/SessionMediaWatch.cpp).
        /** What the watch last saw. */
        MediaWatchState& mediaWatch() noexcept                  { return mediaWatchState; }
        /** One look at the audio files the engine can no longer read: a file there again is
            mapped afresh; files newly lost are said once by name (the edit's own renders
            nobody plays never), files read cut short are said cut short, and files whole
            again are said back, each as a host notice with a snapshot owed; then the hosted
            plug-ins that lost files they were reading (PluginFilesWatch::look). */
        void watchLostAudio();
        /** One look at the samplers with a missing sample: when a drive appeared since the last
            look, the program came to the front (`inFront` now, not at the last look) or a retry
            is owed, those whose drive is there read their samples again; the samples that are
            back are said as a host notice ("a sample is back: …") with a snapshot owed. The
            first look only notes the drives. */
        void watchMissingSamples (bool inFront);

        //==============================================================================
        // The control surfaces (daw/core/SessionRemote.cpp); message thread.
        /** The selection the engine's control surfaces read and set (the selected track). */
        tracktion::engine::SelectionManager& surfaceSelection() noexcept    { return *surfaceSelectionManager; }
        /** The engine's control surfaces follow this session's edit and its surface selection;
            `afresh` lets go of the edit first, so that a surface's new binding takes effect.
            Nothing without an edit. */
        void attachSurfaces (bool afresh);
        /** The session's hooks on the control surfaces and what they hold: the holds of the
            faders a hand moved, the positions sent, the lights (daw/core/SurfaceWiring.h). */
        SurfaceWiring& surfaces() noexcept                      { return *surfaceWiringState; }
        /** The session following the surfaces' selection: the track a surface selects is
            focused (daw/core/SurfaceFocus.h). */
        SurfaceFocus& surfaceFocus() noexcept                   { return *surfaceFocusState; }

        /** Remote control over MCP: the program's switch, the server this session serves while
            it is on and its host is in front, the tunnel, a connecting app's question
            (daw/core/RemoteMcp.h). Made on first use. */
        RemoteMcp& remoteMcp();
        /** The transport's live tempo gesture (daw/core/TempoGesture.h). */
        TempoGesture& tempoGesture() noexcept                   { return tempoGestureState; }

        //==============================================================================
        // The user's hand on the requests from outside (daw/core/brain/UserHand.h).
        /** The hold the user's hand on a control and the recovery question put on the brain's
            requests and its turns' ends; what shows the session sets them. */
        UserHand& userHand() noexcept                           { return userHandState; }

        //==============================================================================
        // The snapshot the brain reads (daw/core/SnapshotPush.h, daw/core/brain/BrainEntry.h).
        /** The track records kept from one snapshot build to the next (the session's and the
            session window's builds alike); made by the first build. Replaced by an empty one,
            every record is built again. */
        std::shared_ptr<snapshotcache::RecordCache>& snapshotRecords() noexcept   { return snapshotRecordCache; }

        /** Tests: told of each command `run` is asked to run (key and arguments), and may
            answer one instead of running it. */
        std::function<void (const juce::String& key, const juce::var& args)> onCommandSeen;
        std::function<std::optional<juce::var> (const juce::String& key, const juce::var& args)> onCommandAnswer;

        //==============================================================================
        // The OSC remote (daw/core/SessionRemote.cpp); message thread.
        /** The OSC remote's bridge: made by the first applyOsc that listens, null before. */
        std::unique_ptr<oscbridge::OscBridge>& oscBridge() noexcept    { return osc; }
        /** Stops the OSC listener, then listens on 127.0.0.1 at the stored port while the
            stored settings have the remote on and the host does not hold it off
            (`remoteHeldOff`). Each command a sender sends runs one message-loop turn later
            (runOscCommand). False when it should listen and could not. */
        bool applyOsc();
        /** Why a local OSC sender may not run the command: an unknown command, a user-only
            control, one that starts the engineer, a path outside the project's folders (as over
            MCP) or one that asks the user first. Empty when it may. */
        juce::String oscRefusal (const juce::String& key, const juce::var& args) const;
        /** Runs a command an OSC sender sent, after the OSC guard: a refusal or a failure is
            a warning on the status line ("OSC: <key> - <error>"), a command that ran says
            "OSC: <key>". */
        void runOscCommand (const juce::String& key, const juce::var& args);

        //==============================================================================
        // MIDI learn (daw/core/SessionMidiLearn.cpp); message thread.
        /** The learn that waits for a hardware control; its target is null while none does. */
        MidiLearnWait& midiLearn() noexcept                     { return learnWait; }
        /** Starts listening for a hardware control for the parameter (named by the texts
            given): the host's own map-by-touch gives way, the engine's learn state goes on,
            the parameter is touched so the engine takes it as its target, and the learn gives
            up a minute from now (the host's clock). A mapping the engine then makes is one
            undo step "MIDI learn", written into the edit, and ends the learn. */
        void beginMidiLearn (tracktion::engine::AutomatableParameter&, const juce::String& track, const juce::String& param);
        /** Ends a learn that waits: drops the target and its texts, owes a snapshot, switches
            the engine's learn state off (unless the host holds it for its own mapping), and
            shows the message. Nothing when no learn waits. */
        void endMidiLearn (const juce::String& message);
        /** A learn past its deadline ends as cancelled. */
        void tickMidiLearn();

        //==============================================================================
        // The session's own operations on the edit (daw/core/SessionTracks.cpp)
        /** A track name no track, bus or return has (nor any name `alsoTaken` answers true
            for): the name itself, else with " 2", " 3" … (fitted to the name length);
            "Audio" for an empty name, ':' read as '-'. */
        juce::String uniqueTrackName (const juce::String& name,
                                      const std::function<bool (const juce::String&)>& alsoTaken = {}) const;
        /** The name is reserved or a track, bus or return has it. */
        bool trackNameTaken (const juce::String& name) const;
        /** The first of "Audio 1", "Audio 2" … no track has. */
        juce::String nextDefaultTrackName() const;
        /** The refusal for a name that names no track (pointing at "bus:"/"return:" when it
            would). */
        juce::String noChannel (const juce::String& name) const;
        /** The other tracks that play into the lane (by their stored target or their output)
            go back to the default output, their stored target gone, as one step of `undo`. */
        void releaseOutputsInto (tracktion::engine::AudioTrack& lane, juce::UndoManager& undo);
        /** The other tracks' stored output targets that name the lane "track:<oldName>" name
            it "track:<newName>". */
        void retargetOutputs (tracktion::engine::AudioTrack& lane, const juce::String& oldName, const juce::String& newName,
                              juce::UndoManager& undo);

        //==============================================================================
        // Adding, renaming and deleting tracks (daw/core/SessionTrackVerbs.cpp); the host
        // keeps what it holds of the tracks in step (trackAdded, trackRenamed, trackRemoving,
        // trackRemoved). Message thread.
        /** Adds an empty audio track with its device chain as one step ("add track", "add Rizu
            Vuva channel" for a deck channel), named as asked and made unique (no name the host
            holds either), or the next default name; the host hears trackAdded, a snapshot owed,
            the status line and the feed line. The track's name; empty when none was added (a
            reserved name is refused on the status line). */
        juce::String addBlankTrack (const juce::String& asked, bool deckChannel);
        /** Renames a track: a group or return through its own rename command (its reply goes
            into `reply` when given, its refusal to the status line); a plain track, fitted and
            made unique, with its outputs, MIDI mappings and launcher snapshots following, as
            the step "rename track", then the host's trackRenamed and the status line. Answers
            the name the track has afterwards (`oldName` when nothing was renamed). */
        juce::String renameTrack (const juce::String& oldName, const juce::String& asked, juce::var* reply);
        /** Deletes one track ("master" is ignored): a group or return through its remove
            command; a plain track as the step "delete track" when `openTransaction` (else
            inside the caller's step), the tracks playing into it back on the default output,
            its racks that nothing else holds and a null sink nothing uses gone, the selection
            let go of it and its focus moved to the lane that took its place (the master for a
            group or return); the host hears trackRemoving, trackRemoved and the status line.
            Refused on the status line while a take is being recorded. */
        void deleteTrack (const juce::String& id, bool openTransaction);
        /** Deletes the tracks a delete from `id` takes: the selected ones when `id` is among
            several selected, else `id` alone; plain tracks together as the step "delete track"
            or "delete tracks", a routing lane alone through its remove command (one among
            plain tracks is left, said on the status line). Refused on the status line while a
            take is being recorded. */
        void deleteTracksFrom (const juce::String& id);

        //==============================================================================
        // What an undo leaves sounding (daw/core/SessionUndo.cpp); message thread.
        /** Every arpeggiator on every audio track, in track and plug-in order. */
        std::vector<ArpOnTrack> arpsOnTracks() const;
        /** Silences the arpeggiators an undo took off tracks that are still there; answers how
            many were handled. */
        int cutNotesOfArpsTheUndoTook (const std::vector<ArpOnTrack>& before);
        /** Ends the notes the arpeggiator is sounding on the track: a note-off for each at once,
            and again on each of the session timer's next twelve ticks (pendingOffs), the last
            with an all-notes-off on its channel. Nothing when it sounds no note. */
        void cutNotesLeftBy (tracktion::engine::ArpPlugin& arp, tracktion::engine::AudioTrack& track);
        /** One tick of the owed note-offs: each is sent again (with an all-notes-off on its
            last), and those done or whose track went are dropped. */
        void drainPendingNoteOffs();
        /** The note-offs still owed, oldest first: the session timer sends and counts them down. */
        std::deque<PendingOff>& pendingOffs() noexcept          { return notesOwedOff; }

        /** Sets the song's tempo (the first tempo, or the one in force at `atSeconds` when that
            is 0 or more) within 20..300 BPM and marks the edit's tempo as the user's; the
            host hears of it. Opens no undo step. */
        void applyGlobalTempo (double bpm, double atSeconds);

        //==============================================================================
        // The launcher deck as a player (daw/core/SessionDeck.cpp); message thread. What
        // shows the session follows through the host (stopPreviews, deckPlayheadHeld,
        // deckCaptureChanged, deckLaunched).
        /** The deck takes playback from the arrangement: previews stop, the arrangement's
            place and loop are kept, and every channel plays its pads. A quantised launch while
            the arrangement plays waits (`deck().pending`) until the launched pads sound. */
        void enterDeckPlayback (bool quantised);
        /** The deck hands playback back: every pad stops, the channels play the arrangement,
            the transport stops where the deck took over and the loop is given back. Nothing
            when the deck does not own playback. */
        void exitDeckPlayback();
        /** Hands the deck's playback back when it owns it (exitDeckPlayback); answers whether
            it did. */
        bool leaveDeckPlayback();
        /** Starts the transport for the deck on the launch grid, unless it runs. */
        void startDeckTransport();
        /** After a launch that started pads (on the grid when `quantised`): the deck takes
            playback, its transport runs, and the host hears of it (`deckLaunched`). */
        void launchDeck (bool quantised, bool fromStopped);
        /** One tick of the session timer for the deck: while it owns playback, a new track
            joins slot mode and a loop switched on is held again; a pending launch that
            sounded takes over, one cancelled before it sounded leaves the arrangement playing. */
        void tickDeck();

        /** Notes the slot take's asked beat and works out its span (planned bars, 0: until
            stopped). */
        void noteSlotTakeStart (double askedBeat, double plannedBars);
        /** A slot take the engine did not start: the inputs are pointed back, the deck hands
            playback back unless it owned it before (`deckWasOn`); answers the refusal. */
        juce::var slotTakeDidNotStart (bool deckWasOn);
        /** Lands the slot takes once no take records: each pad gets its loop, the inputs are
            pointed back, and while the deck plays the recorded pads play on in phase.
            Answers whether there were takes to land. */
        bool landPendingSlotTakes();
        /** Gives the pads the pending takes recorded into their loop start and length. */
        void applyDeckLoopToLandedTakes();

        /** Samples what the deck's pads play into the capture's runs (nothing unless armed). */
        void sampleDeckCapture();
        /** One tick of the capture: armed while stopped it starts where playback will; it
            samples, and once playback stopped with something captured it is finished. */
        void pollDeckCapture();
        /** Ends the capture and prints its runs into the arrangement as clips, as the step
            "session record"; answers the clips placed. */
        int finishDeckCapture();

        //==============================================================================
        // The brain's requests put to the user and not yet answered (daw/core/brain/BrainEntry.cpp),
        // by their request number, with whether the brain gave up on them. Message thread.
        struct AskedRequest
        {
            juce::String question;
            bool abandoned = false;
        };
        std::map<int, AskedRequest>& askedRequests() noexcept   { return askedRequestState; }

        //==============================================================================
        // The watch of the audio device (daw/core/SessionAudioWatch.cpp), one look per call
        // on the host's clock (SessionHost::millisecondCounter); message thread. Both rest
        // while the host says so (SessionHost::audioWatchRests).
        /** What the watch keeps between its looks, and the device as last known. */
        AudioWatchState& audioWatch() noexcept                  { return audioWatchState; }
        /** One look at the device's stream (none while an export runs or no playback context
            is there): the third look in a row without progress reopens the device (a dead
            input is dropped first, the host hearing inputsDropped); after three reopens the
            fourth stall is said once; ten seconds of flowing audio arm both again. Each
            finding is a SessionHost::audioDeviceLine. */
        void watchAudioStream();
        /** One look at the output: a device its server or driver closed is let go and the
            output noted lost (noteOutputLost); a lost output is looked for again once a second
            and said back when it opens (reconnectLostOutput). */
        void watchAudioOutput();
        /** Lets go of the dead device and notes the output lost. */
        void audioOutputLost();
        /** The output is lost: the transport stops (a take is checked as after any stop), the
            host's readout (SessionHost::outputNotice) and its line say so, and the watch looks
            for the device again. */
        void noteOutputLost (const juce::String& deviceName);
        /** Opens the lost output again; says so (the readout cleared) and answers true when it
            is back. */
        bool reconnectLostOutput();
        /** A Play now is refused: the host refuses it (SessionHost::refusesPlay), or the
            output is lost and looked for again with no device open, which is said as the watch
            said it (the status line and the readout) and plays nothing until it is back. */
        bool refusesPlay();

        //==============================================================================
        // A command run inside another's gesture (a moved Duck's key command inside the move):
        // while a JoinOpenStep is held, the commands run add to the undo step open now instead
        // of beginning their own (dawcmd::Call::beginStep). Message thread.
        struct JoinOpenStep
        {
            explicit JoinOpenStep (Session& s) : session (s)   { ++session.openStepJoins; }
            ~JoinOpenStep()                                     { --session.openStepJoins; }
            Session& session;
            JUCE_DECLARE_NON_COPYABLE (JoinOpenStep)
        };
        bool joinsOpenStep() const noexcept                     { return openStepJoins > 0; }

        //==============================================================================
        // The hosted plug-ins that lost a file they were reading (daw/core/PluginFilesWatch.h):
        // looked at with the audio files (watchLostAudio). Message thread.
        PluginFilesWatch& pluginFilesWatch() noexcept           { return pluginFilesWatchState; }

        //==============================================================================
        // The freezes the opening or an edit switch found lost (daw/core/LostFreezes.h).
        LostFreezesOwed& lostFreezes() noexcept                 { return lostFreezesState; }

        //==============================================================================
        // What an errand's start keeps (daw/core/brain/ErrandStart.h): the channels' chains as
        // the last assistant's turn found them when it started, by channel name. Message thread.
        std::map<juce::String, juce::var>& turnStartChains() noexcept { return turnStartChainState; }

        //==============================================================================
        // The clips, browser and sound jobs: the sound commands' renders and the packs'
        // archives a host lets run in the background (daw/core/BackgroundSounds.h), made on
        // first use. Message thread.
        BackgroundSounds& backgroundSounds();

        //==============================================================================
        // The snapshot's one builder (daw/core/SessionSnapshot.cpp).
        /** The rack presets saved on this computer, read by the first build that lists them and
            kept until a preset is saved (reset: read again). */
        std::optional<juce::StringArray>& rackPresetNames() noexcept { return rackPresetCache; }

        //==============================================================================
        // The project's: the brain's "open_edit" an edit switch still owes it
        // (daw/core/project/EditSwitch.h, editswitch::retryTell). Message thread.
        OpenEditOwed& openEditOwed() noexcept                   { return openEditOwedState; }

        //==============================================================================
        // The engine's audio inputs as the commands open them (daw/core/ChannelOps.h,
        // channelops::openInputsOnce). Message thread.
        /** The inputs were opened for this session (a track armed, a take started) and not
            dropped since (the audio watch drops them, then tells the host inputsDropped). */
        bool& inputsOpened() noexcept                           { return inputsOpenedState; }

        //==============================================================================
        // The chat's (daw/core/brain/ModelChoice.h, daw/core/brain/TurnCompare.h): the model,
        // effort, fast output and mode of the next message, the one-off choice of the next
        // errand, and the chains the Engineer's "a/b" holds while the chains before the last
        // turn play.
        ModelChoice& modelChoice() noexcept                     { return modelChoiceState; }
        std::optional<ModelChoice>& nextErrandChoice() noexcept { return nextErrandChoiceState; }
        std::map<juce::String, juce::var>& comparedChains() noexcept { return comparedChainState; }
        /** The reference played in place of the mix (daw/core/ReferencePlay.h). */
        ReferencePlay& referencePlay() noexcept                 { return referencePlayState; }
        /** The folder of an edit the brain would not open while a run went on on the previous
            one ("open_edit_refused", chatsend::heard); it follows once the run ends. */
        juce::String& deferredEditDir() noexcept                { return deferredEditDirState; }

        // The reference track's.
        /** The reference the session has loaded, its match and whether the edit's stored one
            is owed again (daw/core/Reference.h); the reference card shows it. */
        LoadedReference& loadedReference() noexcept             { return loadedReferenceState; }

        //==============================================================================
        // The clocks' upkeep (daw/core/project/SessionTicks.h): what the take's look keeps,
        // whichever clock looks (the window's timer, the session's own clock or the watch of a
        // take on a session no window ticks for). Message thread.
        sessionticks::TakeLook& takeLook() noexcept             { return takeLookState; }
        /** The engine's audio devices changed (the window hears the device manager say so; the
            clock of a session no window holds looks each tick, sessionticks::deviceSteps):
            nothing while the host's watch rests (SessionHost::audioWatchRests); a device its
            server closed under it is the output watch's (audioOutputLost); else the channels
            of the input the setup names are opened, and a device whose signature moved is
            said: a take the engine's restart discarded (SessionHost::audioFeedNote), the new
            device's name and rate on the status line (" — sound is back" after none), the
            no-output readout taken down once the output plays, a lost output found; no device
            at all is audioDeviceDead. In daw/core/SessionAudioWatch.cpp. */
        void audioDevicesChanged();
        /** No audio device is open: the status line says playback is silent and where to pick
            one, the Engineer's feed that the output stopped. */
        void audioDeviceDead();
        /** While no take runs, a device whose setup names an input device with no input
            channel open has all its input channels opened; the status line says why when they
            could not be. */
        void openNamedInputChannels();

        //==============================================================================
        // The stems' and the renders': the render of the edit under way (a freeze, a bounce, a
        // consolidate; daw/core/RenderMark.h), by the label the command gates refuse edits
        // with ("a track freeze"); null while none runs. Message thread.
        const char*& renderLabel() noexcept                     { return renderLabelState; }
        /** A render runs (its label is set): the one mark of a render whatever shows the
            session, the window's render scope holding it too. What rests during a render asks
            this. */
        bool rendering() const                                  { return renderLabelState != nullptr; }

        //==============================================================================
        // The project's opening: the OSC remote the stored settings turn on at the opening
        // (daw/core/SessionRemote.cpp). Message thread.
        /** The line said when applyOsc could not listen on the stored port (another program
            holds it): the port named and the remote off `forHowLong` ("for now", "for this
            window"). */
        juce::String oscInUseText (const juce::String& forHowLong) const;

        //==============================================================================
        // The opening's steps (dawcore::opening::open, daw/core/project/OpeningTakeUp.cpp).
        /** The engine's warnings (a take that stopped on a full disk …) reach the host's `warn`
            on the message thread, unless something else on the engine shows them already; the
            hook goes with the session. */
        void hearEngineWarnings();

        //==============================================================================
        // The marks that decide what rests and what is kept while the session works: the
        // keep-changed mark of an edit changed right after its opening
        // (daw/core/project/KeepChanged.h), and whether the playback graph may be rebuilt.
        // Message thread.
        KeepChanged& keepChanged() noexcept                     { return keepChangedState; }
        /** Something holds the playback graph, so that what would rebuild it waits: a take
            (the host's or the transport's), the session's export run, a render, or what the
            host holds of its own (SessionHost::graphHeld, a face's drag). */
        bool graphHeld() const;
        /** The watch of the audio device rests: the host says so (SessionHost::audioWatchRests,
            a window behind another) or the session closed its devices behind another
            project's (AudioWatchState::closedForBackground). */
        bool audioWatchRests() const { return hostRef.audioWatchRests() || audioWatchState.closedForBackground; }
        /** The load has settled, so that a change is the user's: set as a session with no
            window opens, and by the session window once its load has settled (its `armed`).
            Until then a scratch folder neither becomes a project at a change nor is
            autosaved. */
        bool& loadSettled() noexcept                            { return loadSettledState; }

    private:
        sessionticks::TakeLook takeLookState;
        const char* renderLabelState = nullptr;
        KeepChanged keepChangedState;
        bool loadSettledState = false;
        bool inputsOpenedState = false;
        int openStepJoins = 0;
        // The watch of the audio device.
        AudioWatchState audioWatchState;
        void reopenStalledAudio();

        PluginFilesWatch pluginFilesWatchState { *this };

        LostFreezesOwed lostFreezesState;
        std::map<int, AskedRequest> askedRequestState;
        std::map<juce::String, juce::var> turnStartChainState;
        // The project's.
        OpenEditOwed openEditOwedState;
        // The chat's.
        ModelChoice modelChoiceState = modelchoice::stored();
        std::optional<ModelChoice> nextErrandChoiceState;
        std::map<juce::String, juce::var> comparedChainState;
        ReferencePlay referencePlayState;
        juce::String deferredEditDirState;
        // The reference track's.
        LoadedReference loadedReferenceState;
        // The agent's.
        Session (tracktion::engine::Engine&, std::unique_ptr<tracktion::engine::Edit>, SessionHost&, const juce::File& projectFolder);
        void enlist();
        void delist();

        tracktion::engine::Engine& engineRef;
        SessionHost& hostRef;
        std::function<juce::File()> folderSource;
        std::unique_ptr<tracktion::engine::Edit> ownEdit;
        TrackIndex::EditSource editSource;
        TrackIndex trackIndex;
        WindowRunner windowRunner;
        TurnState turnState;
        TurnInputs turnInputState;
        SoundTickets soundTicketState;
        BrainLinkState brainLinkState;
        /** Before the errands: a running errand reads the jobs until it stops. */
        ClipAnalysisJobs clipAnalysisJobs;
        BrainLink brainLinkObject { *this };
        ErrandQueues errandQueueState;
        ChatWaits chatWaitState;
        ChatRail chatRailState;
        Errands errandsObject { *this };
        SnapshotOwed snapshotOwedState;
        bool saveOwed = false;
        std::deque<PendingOff> notesOwedOff;
        ChannelState channelState;
        TransportMarks transportPlaces;
        ChainLookup chains;
        ChainNodePrune chainPrune;
        PluginPedal pedal;
        RackMacroArm rackMacroArm;
        SamplerPeaks samplerPeakCache;
        DeckFollow deckFollowState;
        MixSum mixSumState;
        TrackSelection trackSelection;
        RecoveryState recoveryState;
        AutosaveState autosaveState;
        DeclinedSave declinedSaveState;
        ProjectOpening openingState;
        DeckPlay deckPlayState;
        ArrangeModes arrangeModeState;
        RecordArms recordArmState;
        MidiLearnWait learnWait;
        std::unique_ptr<tracktion::engine::SelectionManager> surfaceSelectionManager;
        std::unique_ptr<oscbridge::OscBridge> osc;
        std::unique_ptr<SurfaceWiring> surfaceWiringState;
        std::unique_ptr<SurfaceFocus> surfaceFocusState;
        bool showsEngineWarnings = false;
        std::unique_ptr<juce::Timer> takeWatchTimer;
        std::unique_ptr<SessionClock> clockTimer;
        std::unique_ptr<MidiLearnListener> learnListener;
        ArrangeSelection arrangeSelectionState;
        DeckSelection deckSelectionState;
        MixResultState mixResultState;
        RoutingBesideLink besideLinkState;
        ProjectImportState projectImportState;
        juce::StringArray knownTakeFiles;
        // The device chains' and the mixer's.
        GainRideHolds gainRideHolds;
        dockknobs::KnobDrags knobDrags;

        void takeOverForDeck();
        /** The own edit gives way to the next one, as an edit switch or a recovery loads it. */
        void replaceOwnEdit (std::unique_ptr<tracktion::engine::Edit> next);
        tracktion::engine::Project::Ptr libraryProject;
        MediaWatchState mediaWatchState;
        std::unique_ptr<tracktion::engine::EditFileOperations> ownFileOperations;
        TempoGesture tempoGestureState;
        /** After the sound tickets: the archive writer stops before the tables it answers go. */
        std::unique_ptr<BackgroundSounds> backgroundSoundState;
        /** Shared with the brain's requests that wait on it on the reader's thread. */
        UserHand userHandState;
        /** Before the export run: the server stops before the rest of the session goes. */
        std::unique_ptr<RemoteMcp> remoteMcpState;
        /** Last: a run still going stops before the rest of the session goes. */
        std::unique_ptr<ExportRun> exportRunState;
        std::unique_ptr<PluginScan> pluginScanHeld;
        std::shared_ptr<snapshotcache::RecordCache> snapshotRecordCache;
        std::optional<juce::StringArray> rackPresetCache;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Session)
        JUCE_DECLARE_NON_COPYABLE (Session)
    };
}
