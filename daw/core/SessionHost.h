#pragma once

#include "daw/core/TrackCopyOps.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** The project's operations without a screen. What shows a session (the session window, a
    test's host, or nothing) is reached only through SessionHost. */
namespace tracktion::engine { class AudioTrack; class MidiClip; class ProjectItem; class Track; }
namespace dawcmd { class Call; }

namespace soundfactory { class Factory; }
namespace mcpauth { struct Ask; }
namespace agentpictures { struct Prepared; }

namespace dawcore
{
    class Session;
    struct ClipChange;
    struct SnapshotViews;
    struct SoundJob;
    struct RoutingRequest;
    namespace exportops { struct ExportRequest; }

    /** What a host holds while a render of the edit runs (a freeze, a bounce, a consolidate),
        until it is let go: the session window veils itself, refuses edits and shows the
        render's progress with a Cancel. A host that shows nothing holds nothing and never
        cancels. Message thread. */
    struct RenderHold
    {
        virtual ~RenderHold() = default;
        /** How far the render has come (0 to 1). */
        virtual void showProgress (float progress) { juce::ignoreUnused (progress); }
        /** The user asked the render to stop. */
        virtual bool wasCancelled() const { return false; }
    };

    /** What the host plays of the reference track in place of the mix: whether it plays, at
        what gain (dB) and from where in the reference (seconds), and whether the mix's
        loudness was measured when the reference loaded. */
    struct ReferenceListen
    {
        bool listening = false;
        double gainDb = 0.0, fromS = 0.0;
        bool measured = false;
    };

    /** What the session reaches of whatever shows it: status lines, the Engineer feed's
        events, the news that the tracks changed (the views rebuild what they show), questions
        that need the user's yes, and the view choices the snapshot reports. Every method has a
        default that shows nothing; `ask` answers no. Message thread unless said otherwise. */
    struct SessionHost
    {
        virtual ~SessionHost() = default;

        /** A status line; any thread (a host shows it on its own message thread). */
        virtual void status (const juce::String&) {}

        /** A status line shown at once, before the caller goes on (message thread); one that
            needs no other path shows it as a status line. */
        virtual void statusNow (const juce::String& text) { status (text); }

        /** An event for the Engineer feed: a text is one feed line, an object one of the
            brain's events ("event" names it). */
        virtual void feed (const juce::var& event) { juce::ignoreUnused (event); }

        /** The tracks changed (set, order, names, grouping or what they hold): the views
            rebuild what they show before this returns. */
        virtual void tracksChanged() {}

        /** A track was added to the edit (its name and device chain in place): what the
            host keeps of the tracks takes it in, and the views rebuild and show it chosen. */
        virtual void trackAdded (tracktion::engine::AudioTrack& track)
        {
            juce::ignoreUnused (track);
            tracksChanged();
        }

        /** A track was renamed from `oldName` (its outputs, mappings and snapshots already
            follow): what names it beyond the edit follows, and the views rebuild. */
        virtual void trackRenamed (tracktion::engine::AudioTrack& track, const juce::String& oldName)
        {
            juce::ignoreUnused (track, oldName);
            tracksChanged();
        }

        /** The track `id` is about to leave the edit (`track` is null for a group or return
            lane, which its own command removes): what the host keeps of it goes. */
        virtual void trackRemoving (const juce::String& id, tracktion::engine::AudioTrack* track)
        {
            juce::ignoreUnused (id, track);
        }

        /** The track `id` left the edit (a focus it had moved on to the lane that took its
            place): the views rebuild. */
        virtual void trackRemoved (const juce::String& id)
        {
            juce::ignoreUnused (id);
            tracksChanged();
        }

        /** A track was copied below its source (see TrackCopy): what the host keeps of the
            tracks takes it in, the views rebuild and show it chosen, and, unless `batch` (the
            caller hands the copies on), the brain hears of the copy. */
        virtual void trackCopied (const TrackCopy& copy, bool batch)
        {
            juce::ignoreUnused (batch);

            if (copy.track != nullptr)
                trackAdded (*copy.track);
        }

        /** The colour (ARGB) the views show for the track `id`, also when it has none of its
            own (`own`, transparent then); `own` when nothing shows the session. */
        virtual juce::uint32 shownTrackColour (const juce::String& id, juce::uint32 own) const
        {
            juce::ignoreUnused (id);
            return own;
        }

        /** A name the host holds for a track beyond the edit (a stem the brain keeps out of
            its mix): a new or renamed track does not take it. */
        virtual bool trackNameHeld (const juce::String& name) const
        {
            juce::ignoreUnused (name);
            return false;
        }

        /** The track the user works on, for a command that names none; empty when nothing
            shows one. */
        virtual juce::String focusedTrack() const { return {}; }

        /** Opens the user's own way of naming the track (a rename field in place); false when
            the host has none. */
        virtual bool startRename (const juce::String& track)
        {
            juce::ignoreUnused (track);
            return false;
        }

        /** A take is being recorded: what would throw it away waits. */
        virtual bool takeInProgress() const { return false; }

        /** An undo or redo is about to step the edit's history: the host notes what it will
            bring back in line afterwards. */
        virtual void historyStepping() {}

        /** The undo or redo stepped (the edit's own follow-ups done, the brain told of the
            stems it removed, brought back or renamed): what the host keeps beside the edit
            follows; `restructured` when the step added, removed, renamed or moved a track.
            By default the views rebuild. */
        virtual void historyStepped (bool restructured) { juce::ignoreUnused (restructured); tracksChanged(); }

        /** An undo or redo gave a track its other name back (`old` to `now`): what the host
            keeps of the track by name follows (with `stemBack` when `now` is a stem the brain
            had taken out: only the lane's own state then). */
        virtual void nameCarried (const juce::String& old, const juce::String& now, bool stemBack)
        {
            juce::ignoreUnused (old, now, stemBack);
        }

        /** Saves the project the host's own way (the session window: its view state, the
            recovery copies, an export's borrowed mutes, its status line): true when it was
            written or is owed, false with the reason in `error`; nothing when the host has no
            save of its own and the session writes the edit file itself. */
        virtual std::optional<bool> saveProject (juce::String& error)
        {
            juce::ignoreUnused (error);
            return std::nullopt;
        }
        /** The VCA groups changed (made, filled, emptied, renamed or removed): the views that
            show a chain's VCA look again. */
        virtual void vcasChanged() {}

        /** A track, group or VCA is now addressed as `newId` instead of `oldId`: what the
            views hold of it (the focus, the selection) follows. */
        virtual void idRenamed (const juce::String& oldId, const juce::String& newId) { juce::ignoreUnused (oldId, newId); }


        /** The ids of the tracks the user has selected, in order; empty when nothing shows
            the session. */
        virtual juce::StringArray selectedTracks() const { return {}; }

        /** A channel's mute or solo changed: the views that show it look again. */
        virtual void mixChanged() {}

        /** A track's or a group's colour changed: every view that shows the colours repaints. */
        virtual void coloursChanged() {}

        /** A co-edit request ("/api/set_stem?stem=…&…") was queued for the brain
            (daw/core/brain/CoeditQueue.h): a change of the user's own (`fromUser`: the host
            notes its edit changed) or one a command or the session made. */
        virtual void coeditQueued (const juce::String& request, bool fromUser) { juce::ignoreUnused (request, fromUser); }

        /** A routing errand is asked for (daw/core/brain/RoutingErrands.h, `busy`): the host's
            own reply for the command first (the session window makes a new return or bus
            inside the assistant's turn beside it); void leaves it to the session, which queues
            it behind a running turn or refuses it while another errand runs. */
        virtual juce::var routingBusy (const juce::String& errand, const juce::var& args, bool agentTurn)
        {
            juce::ignoreUnused (errand, args, agentTurn);
            return {};
        }

        /** Starts the routing errand on the request its own way: the brain plans the returns
            and buses and the edit takes its answer (what fails later is said on the status
            line). False leaves it to the session, which starts it itself
            (routingerrands::start), as the window does. */
        virtual bool startRouting (const juce::String& errand, const RoutingRequest& request)
        {
            juce::ignoreUnused (errand, request);
            return false;
        }

        /** A channel's output changed (a track's output or the main out): the views that show
            the outputs look again once the command's reply is out. */
        virtual void outputsChanged() {}

        /** What the host holds of the playback graph of its own (a hand on one of its
            faces, say): what would rebuild it waits. A take, the session's export run and a
            render the session weighs itself (Session::graphHeld). */
        virtual bool graphHeld() const { return false; }

        /** Opens the audio inputs the way the host keeps them (once) and answers whether they
            are open; no answer from a host that keeps none (the session opens the engine's). */
        virtual std::optional<bool> openInputs() { return std::nullopt; }
        /** The hosted plug-ins or the racks' device chains changed: what keeps the live
            plug-ins (the crash guard's list) and the racks' chains in view follows. */
        virtual void pluginsChanged() {}

        // (What holds the autosave is the session's: a render, its export run, a scratch
        // folder whose load has not settled; dawcore::autosave.)

        /** The session is about to write into its folder (`reason`, e.g. "the edit changed"):
            what shows a scratch folder makes it a project first. */
        virtual void projectNeeded (const juce::String& reason) { juce::ignoreUnused (reason); }
        /** The session's scratch folder just became a project (Session::becomeProject): what
            the host kept only in memory until then gets its files in the folder. */
        virtual void becameProject() {}

        /** A lane is about to take a dropped file over as its stem under `newName` (it still
            has its old name): what the host keeps of it by name follows, and the stem it
            played leaves what the brain holds. */
        virtual void laneTakesStem (tracktion::engine::AudioTrack& lane, const juce::String& newName)
        {
            juce::ignoreUnused (lane, newName);
        }
        /** An audio file went into the edit (a drop): the host's list of recent files takes it. */
        virtual void audioFileUsed (const juce::File& file) { juce::ignoreUnused (file); }
        /** Imported audio with a tempo of its own is warped to the song (the user's preference). */
        virtual bool warpsImports() const { return true; }

        /** A clip operation changed what a picture of the clips shows (see ClipChange): the
            views refresh what they hold. */
        virtual void clipsChanged (const ClipChange& change) { juce::ignoreUnused (change); }

        /** The song's tempo that starts at `startSeconds` went from `oldBpm` to `newBpm`: the
            views keep the same music in sight. */
        virtual void tempoChanged (double startSeconds, double oldBpm, double newBpm)
        {
            juce::ignoreUnused (startSeconds, oldBpm, newBpm);
        }

        /** The edit changed in a way the snapshot shows; with `stamp`, the snapshot's quiet
            time starts again. */
        virtual void snapshotOwed (bool stamp) { juce::ignoreUnused (stamp); }

        /** Play is asked for: true when what shows the session cannot play now (no audio
            output) and has said why; the transport then stays where it is. */
        virtual bool refusesPlay() { return false; }

        /** A launch started pads of the deck (on the launch grid when `quantised`) and the
            deck took playback (Session::launchDeck): when the transport stood
            (`fromStopped`), what shows the session tells the brain what each channel plays. */
        virtual void deckLaunched (bool quantised, bool fromStopped) { juce::ignoreUnused (quantised, fromStopped); }

        /** The deck takes playback: a file preview or prehear that sounds stops. */
        virtual void stopPreviews() {}

        /** The deck took playback over at `seconds` of the arrangement (none: handed it
            back): the arrangement shows its playhead held there meanwhile. */
        virtual void deckPlayheadHeld (std::optional<double> seconds) { juce::ignoreUnused (seconds); }

        /** The deck's capture changed (armed, grown, finished): what shows where its runs
            will land looks again (Session::deck). */
        virtual void deckCaptureChanged() {}

        /** A stop ended a take: what shows the session follows; the session checks what was
            recorded right after (takecheck::stopped). */
        virtual void takeStopped() {}
        /** A take landed as clips with no stop (a retrospective capture): what shows the
            session takes in the new clips; the session checks what was recorded right after,
            as after a stop (takecheck::landed). */
        virtual void takeLanded() { takeStopped(); }
        /** A track's record arm changed: what shows the session shows which tracks record. */
        virtual void armsChanged() {}

        /** A MIDI learn begins: a map-by-touch of the host's own gives way to it. */
        virtual void midiLearnBegins() {}
        /** The host holds the engine's MIDI learn state on for a mapping of its own (a rack
            macro's map-by-touch): a learn that ends leaves it on. */
        virtual bool holdsMidiLearnState() const { return false; }
        /** The clock a learn's deadline reads: seconds of the high-resolution millisecond
            counter. */
        virtual double clockSeconds() const { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

        /** The host holds the session's remote off (a window behind another): its OSC remote
            does not listen and what a sender sent meanwhile is dropped. */
        virtual bool remoteHeldOff() const { return false; }

        // The control surfaces (daw/core/SurfaceWiring.h).
        /** The millisecond counter a surface fader's hold and a notice's quiet time read. */
        virtual juce::uint32 millisecondCounter() const { return juce::Time::getMillisecondCounter(); }
        /** A short notice for whoever uses a control surface (the window's top bar). */
        virtual void surfaceNotice (const juce::String& text) { juce::ignoreUnused (text); }
        /** A surface fader moved a channel's level by hand to `db`, and the session's gain ride
            took the move (daw/core/GainRide.h: recorded into the gain lane while automation
            writes): what the host shows of it. */
        virtual void surfaceRide (const juce::String& channel, float db) { juce::ignoreUnused (channel, db); }
        /** The hand left a surface fader of that channel, and the session released the ride it
            held. */
        virtual void surfaceRideReleased (const juce::String& channel) { juce::ignoreUnused (channel); }
        /** Whether the views snap to the grid and follow the playhead, for the surfaces'
            lights; none while no arrangement shows them. */
        virtual std::optional<bool> snapShown() const { return std::nullopt; }
        virtual std::optional<bool> followShown() const { return std::nullopt; }
        /** The session whose OSC remote listens in this one's place (the project on screen,
            while this one's window is behind it); null: this one's own. */
        virtual Session* remoteOwner() { return nullptr; }
        /** A second folder remote senders may reach besides the project folder (the window's
            assistant folder of the open edit); none: only the project folder. */
        virtual juce::File remoteFolder() const { return {}; }
        /** A status line that is a warning. */
        virtual void warn (const juce::String& text) { status (text); }
        /** A chat application asks to connect over MCP (daw/core/RemoteMcp.h): true when the
            host puts the question to the user its own way (its answer through
            `RemoteMcp::answer`); false: the session asks through `ask`. */
        virtual bool remoteAccessAsk (const mcpauth::Ask& question) { juce::ignoreUnused (question); return false; }

        // The remote tools a chat application calls over MCP (daw/core/RemoteTools.h).
        /** The snapshot a remote caller's project read starts from: the host's own, with its
            views' choices; none: the session's (Session::snapshot). */
        virtual std::optional<juce::var> remoteSnapshot() { return std::nullopt; }
        /** A remote caller's command ran: the line the host shows beside its status line (the
            engineer panel's). */
        virtual void remoteCommandRan (const juce::String& line) { juce::ignoreUnused (line); }

        /** The playhead went back to the start: the arrangement follows it again. */
        virtual void playheadReturned() {}

        /** Loops the transport over the clips the user has selected in the arrangement
            (looping on); false when none is selected or nothing shows an arrangement. */
        virtual bool loopSelectedClips() { return false; }

        /** A command set the transport loop: the views that show it look again. */
        virtual void loopChanged() {}

        /** Automation changed (a lane's points or curves, held targets, modulators): the
            views redraw what they show of it. */
        virtual void automationChanged() {}

        /** The arrangement's editing modes changed (Session::arrangeModes): the views show
            them. */
        virtual void arrangeModesChanged() {}

        /** The arrangement's time selection changed (Session::arrangeSelection): the views
            show it. */
        virtual void arrangeSelectionChanged() {}

        /** The arrangement's clip selection changed (ArrangeSelection::clips): the views show
            it. */
        virtual void clipSelectionChanged() {}

        /** The playhead as the arrangement shows it (a capture preview's or a held one
            first), where the host shows one; none: the transport's. */
        virtual std::optional<double> shownPlayhead() const { return std::nullopt; }

        /** Clips that may play recorded takes came into the arrangement (a launcher pad or
            row placed there): the host checks the new takes as it checks them after a
            recording stopped. */
        virtual void takesPlaced() {}

        /** The user made this empty MIDI clip to fill: the host opens it for its notes. */
        virtual void showMadeClip (tracktion::engine::MidiClip& clip) { juce::ignoreUnused (clip); }

        /** The launcher deck's pad selection changed (Session::deckSelection): the views show
            it. */
        virtual void deckSelectionChanged() {}

        /** Whether the host has a panel of the launcher deck; none when it shows the session
            nowhere (the deck's selection is then the session's alone). */
        virtual std::optional<bool> hasDeckPanel() const { return std::nullopt; }
        /** The host's deck panel is open on the screen (asked only when it has one). */
        virtual bool deckShown() const { return true; }

        /** A command selected something on the launcher deck: the host shows the deck. */
        virtual void showDeck() {}

        /** What the host's preview player made of a prehear: whether the file was sounding
            before (the call stopped it) and whether it sounds or waits to sound now. */
        struct Prehear
        {
            bool wasSounding = false, sounding = false;
        };

        /** Prehears the whole file through the host's preview player at the pitch (semitones)
            and gain, or stops it when it sounds already; none when the host has no player. */
        virtual std::optional<Prehear> prehear (const juce::File& file, double pitch, float gain)
        {
            juce::ignoreUnused (file, pitch, gain);
            return std::nullopt;
        }

        /** The key chord the user has for the command ("Ctrl+Shift+A"); empty when it has
            none or nothing shows the session. */
        virtual juce::String keyChordFor (int commandId) const
        {
            juce::ignoreUnused (commandId);
            return {};
        }

        /** The automation mode of the track (empty: of every plain track) changed; with
            `armed` false, the command has ended the rides running there. What shows the arm
            state follows. */
        virtual void automationArmChanged (const juce::String& track, bool armed) { juce::ignoreUnused (track, armed); }

        /** The devices of a channel's chain changed (what is on it, their settings, their
            placement or their keys): the views that show it look again. `channel` is its id,
            empty when several changed. */
        virtual void devicesChanged (const juce::String& channel) { juce::ignoreUnused (channel); }

        /** Device `occurrence` of `type` left the channel's chain (the later ones of the type
            moved down one): what the views keep of its devices (folds, selection, an expanded
            device) follows them. */
        virtual void deviceRemoved (const juce::String& channel, const juce::String& type, int occurrence)
        {
            juce::ignoreUnused (channel, type, occurrence);
        }

        /** A command acted on the channel where the user sees it act: the views bring the
            channel forward (the device dock shows its chain). */
        virtual void showChannel (const juce::String& channel) { juce::ignoreUnused (channel); }

        /** A render of `name` starts (`reason` says what it is, "a track freeze"; the caption
            starts with `captionPrefix`, "Freezing "): what shows the session holds it until
            the answer goes. */
        virtual std::shared_ptr<RenderHold> holdForRender (const juce::String& name, const char* reason, const char* captionPrefix)
        {
            juce::ignoreUnused (name, reason, captionPrefix);
            return std::make_shared<RenderHold>();
        }

        /** An export of the project is rendering where the host runs renders of its own:
            another render waits (the session's own run is asked as well). */
        virtual bool exportRendering() const { return false; }

        /** Offers the user's own way of choosing what to export (the export window); false
            when the host has none. */
        virtual bool offerExport() { return false; }

        /** Starts the export or the measure in the background the host's way (the session
            window keeps its standing copy first, then starts the session's run); its answer
            follows through exportAnswered once the files are written. True when it started,
            false when one runs already; no answer from a host with no way of its own: the
            session starts its run itself (daw/core/export/ExportRun.h). */
        virtual std::optional<bool> startExport (const exportops::ExportRequest& request)
        {
            juce::ignoreUnused (request);
            return std::nullopt;
        }

        /** A status line that is a warning (a failed measure, parts not measured); any thread. */
        virtual void warningStatus (const juce::String& text) { status (text); }
        /** The passing phase of a background run ("exporting…"); any thread. */
        virtual void phaseStatus (const juce::String& text) { juce::ignoreUnused (text); }
        /** An export ended (not a measure): what the export window shows of it, with the file
            written (none when nothing was kept). */
        virtual void exportOutcome (bool ok, const juce::String& message, const juce::File& file)
        {
            juce::ignoreUnused (ok, message, file);
        }
        /** The deferred answer of an export or a measure, once it ended: the request that
            waits for it gets it. */
        virtual void exportAnswered (const juce::var& reply) { juce::ignoreUnused (reply); }
        /** An export borrowed the edit's mutes, routing and launcher tracks (message thread,
            or under the message-manager lock). */
        virtual void exportBorrowTaken() {}
        /** The borrow of an edit that was clean when it was taken went back: what the
            put-back still posts is no user change (same threads). */
        virtual void exportHandedBack() {}

        /** The span of the arrangement the user has selected, in seconds; none when nothing
            shows a live one. */
        virtual std::optional<juce::Range<double>> arrangementSelection() const { return std::nullopt; }

        /** A render put a new track right after its source (a bounce): what the host keeps of
            the tracks takes it in, the views rebuild at once, and it is chosen and shown. */
        virtual void trackRendered (tracktion::engine::AudioTrack& track)
        {
            juce::ignoreUnused (track);
            tracksChanged();
        }

        /** The session's track selection changed (Session::selection, its focus not yet moved)
            and the focus goes to `focus`: the views show the selection and the focused
            channel. */
        virtual void selectionChanged (const juce::String& focus) { juce::ignoreUnused (focus); }

        /** The groups the views show folded under their bus (their ids, "bus:" left off), in
            the order they were folded; empty when nothing shows the session. */
        virtual juce::StringArray groupFolds() const { return {}; }

        /** The views show these groups folded and every other unfolded (they rebuild when
            that changed); false when nothing shows the session's groups. */
        virtual bool setGroupFolds (const juce::StringArray& groups)
        {
            juce::ignoreUnused (groups);
            return false;
        }

        /** Folds or unfolds the head of the track `id` in the arrangement (a group's head
            folds the group): false when the arrangement has no head for it (a member of a
            folded group); no answer when nothing shows an arrangement. */
        virtual std::optional<bool> foldTrackHead (const juce::String& id)
        {
            juce::ignoreUnused (id);
            return std::nullopt;
        }

        /** A notice of what the session watches (media lost, cut short or back): the status
            line, and where the host shows the Engineer's feed, there too. */
        virtual void watchNotice (const juce::String& text) { status (text); }

        /** The project's library changed (items added, renamed or removed; with `edits`, its
            edits too): the lists of it that show look again. */
        virtual void libraryChanged (bool edits) { juce::ignoreUnused (edits); }

        /** The sample packs' folder is there: what shows the session adds it to its places,
            once for this computer; true when it was added now. */
        virtual bool showPacksPlace() { return false; }

        /** A finished sample pack's archive is owed: a host that writes it off the message
            thread starts it and later answers the command's `reply` (with the archive) under
            the ticket it returns; 0 when the session writes it itself, at once. */
        virtual int archivePack (const juce::File& packFolder, const juce::var& reply)
        {
            juce::ignoreUnused (packFolder, reply);
            return 0;
        }

        /** The plug-in the user has selected on the focused channel's chain, as its index in
            the track's plug-in list; -1 for none. */
        virtual int selectedPluginIndex() const { return -1; }

        /** A command made the plug-in at that index of the channel's list: the views select it
            where they show that channel. */
        virtual void showPlugin (const juce::String& channel, int index) { juce::ignoreUnused (channel, index); }

        /** A rack preset was saved: what lists the presets looks again. */
        virtual void presetsChanged() {}

        /** The session is about to leave its open edit for another of the project: what the
            host still owes the brain of it goes out, and the refusal of what holds the host
            on it is answered; empty when it may go. */
        virtual juce::String editLeaveRefusal() { return {}; }

        // (A render under way is the session's render mark alone, Session::rendering: the
        // session window's render scope holds it.)

        /** Opens another project folder in place of the one shown, after the command's reply,
            saying `note` there when it is not empty; false when the host opens no other
            project (a session nothing shows). */
        virtual bool openProject (const juce::File& folder, const juce::String& note)
        {
            juce::ignoreUnused (folder, note);
            return false;
        }

        /** The co-edits (and renames) the brain has not heard yet go to it now, within the
            budget, when the message thread may wait for the brain (no errand runs). */
        virtual void flushCoeditsNow (int budgetMs) { juce::ignoreUnused (budgetMs); }

        /** The host opens other project folders (openProject can do it). */
        virtual bool opensProjects() const { return false; }

        /** Starts the named errand the host's way (the session window: what it refreshes and
            checks first); no answer leaves the start to the session. */
        virtual std::optional<bool> startErrand (const juce::String& name)
        {
            juce::ignoreUnused (name);
            return std::nullopt;
        }

        /** One track of another project looked into, as a browser lists it: its stem, its
            devices' names and its audio file. */
        struct PeekedTrack
        {
            juce::String stem, devices;
            juce::File file;
        };

        /** Another project was looked into: its name, folder and tracks for the host's browser
            (an empty name: the look failed), and the line the top bar shows. */
        virtual void projectPeeked (const juce::String& name, const juce::File& dir, const std::vector<PeekedTrack>& tracks,
                                    const juce::String& line)
        {
            juce::ignoreUnused (name, dir, tracks);
            status (line);
        }

        /** Entry n of the host's track colours (ARGB); 0 (no colour) for a host with no look. */
        virtual juce::uint32 paletteColour (int index) const { juce::ignoreUnused (index); return 0; }

        /** What the brain answered an import from another project (a track's or a chain's),
            with the line that sums it up (empty: nothing to say): the host applies the chains
            and the readout it carries and says the line. The errand thread. */
        virtual void importAnswered (const juce::var& answer, const juce::String& summary)
        {
            juce::ignoreUnused (answer);

            if (summary.isNotEmpty())
                status (summary);
        }

        /** The sound factory on which the host renders the sound commands' jobs in the
            background (plans are made on it), with the ticket of the next job in `ticket`, a
            new one on each call; null when the host renders none: the session renders each on
            a factory of its own and answers once it has ended. */
        virtual soundfactory::Factory* renderFactory (int& ticket)
        {
            ticket = 0;
            return nullptr;
        }

        /** Renders a job planned on renderFactory's factory in the background, answered later
            under its ticket (the agent's waiting request, else the status line and the user's
            own sound played): the session window hands it to the session's BackgroundSounds. */
        virtual void renderSounds (SoundJob& job) { juce::ignoreUnused (job); }

        /** Starts a scan for plug-ins in the host's scanner (deep: every file read again, not
            only the new ones): empty when it runs, else why it does not (one runs already,
            nothing is to be scanned); none when the host has no scanner. */
        virtual std::optional<juce::String> startPluginScan (bool deep)
        {
            juce::ignoreUnused (deep);
            return std::nullopt;
        }

        /** The session's folder is a scratch folder the user has not made a project yet. */
        virtual bool isScratch() const { return false; }
        /** A line of the session's own in the Engineer feed, shown as a status line there
            (with `endsTurn`, it closes the turn it belongs to). */
        virtual void feedStatusLine (const juce::String& text, bool endsTurn)
        {
            juce::ignoreUnused (endsTurn);
            feed (text);
        }
        /** A brain's mix result was taken into the edit (daw/core/brain/MixApply.h); `summary`
            says what the user learns of it, each member only when there is one: "failed" (the
            brain's error: nothing was taken), "removed" (a resync's line of the tracks it
            removed, for the feed), "status" (the line to say), "notice" (the resync's notice),
            "run" (a run's end: its "moves", "cancelled", "from", "to", "footer", "gesture"),
            "feed" with "ends_turn" (the line for the feed), "glow" (the brain's chains
            "before" and "after", whose changed devices glow). This default says the lines. */
        virtual void mixApplied (const juce::var& summary)
        {
            if (summary["failed"].isString())
                status (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + summary["failed"].toString());

            if (summary["removed"].isString())
                feedStatusLine (summary["removed"].toString(), false);

            for (const char* line : { "status", "notice" })
                if (summary[line].isString())
                    status (summary[line].toString());

            if (summary["feed"].isString())
                feedStatusLine (summary["feed"].toString(), (bool) summary["ends_turn"]);
        }

        /** The brain's readout of the song was taken into the session (daw/core/brain/Readout.h):
            what shows the readout looks again. */
        virtual void readoutTaken() {}

        /** The brain's observations of the mix arrived (its "observations": "text", "verb",
            "brief" each): what shows them takes them. */
        virtual void observationsArrived (const juce::var& observations) { juce::ignoreUnused (observations); }

        /** The brain's chains were set on the chain nodes: the host lets each track's chain
            tails follow their head (rewritten, and the new order told to the brain, with
            `rewrite`) and wires the duckers to their triggers; false leaves it to the session. */
        virtual bool chainsSet (bool rewrite)
        {
            juce::ignoreUnused (rewrite);
            return false;
        }

        /** The song's grid (its first tempo or key) followed the brain's readout: the views
            that show the grid draw it again. */
        virtual void gridAligned() {}

        /** Asks the user a yes/no question; `answer` is called once, now or later. */
        virtual void ask (const juce::String& question, std::function<void (bool yes)> answer)
        {
            juce::ignoreUnused (question);

            if (answer != nullptr)
                answer (false);
        }

        /** What the snapshot reports of the views (panels open, the arrangement's span,
            editors …) as an object's properties; void when nothing shows the session. */
        virtual juce::var viewChoices() const { return {}; }

        /** Runs a view command (dawcmd::isViewCommand: a panel, an editor, a face, the zoom,
            the grid …) on what shows the session, its checks already passed, and answers its
            reply. A host that shows nothing refuses it as a command a session does not run
            on its own. */
        virtual juce::var viewCommand (int commandId, const juce::var& args);

        /** The host shows the session in front of the user now (the session window on the
            screen): code with no session at hand reads that session's agent turn. */
        virtual bool inFront() const { return false; }

        //==============================================================================
        // The link to the brain (daw/core/brain/BrainLink.h). Message thread unless said
        // otherwise.
        /** The cloud endpoint the brain uses when PELVARON_CLOUD_URL is not set; any thread. */
        virtual juce::String cloudEndpoint() const { return {}; }
        /** The brain is linked: its spend estimate mark and key state are in the session's
            BrainLinkState. */
        virtual void brainLinked() {}
        /** The greeting's notices, each a line the user must see. */
        virtual void brainNotices (const juce::StringArray& lines)
        {
            for (auto& line : lines)
            {
                statusNow (line);
                feed (line);
            }
        }
        /** The brain could not be brought up ("brain error: …", one line); any thread. */
        virtual void brainFailed (const juce::String& line) { status (line); }
        /** The link came back after it was lost, the waiting co-edits went again and the
            session read the brain's state into its chains afresh (brainsync::chainsFromBrain):
            what the host holds of it is read afresh. The thread that brings it up. */
        virtual void brainReconnected() {}
        /** The moves of a run the lost link interrupted, which had already landed. */
        virtual void brainMovesRecovered (const juce::Array<juce::var>& moves) { juce::ignoreUnused (moves); }
        /** The brain hears nothing of the project yet (a scratch folder): co-edits wait; any thread. */
        virtual bool brainTrafficWaits() const { return false; }
        /** The brain's new trigger times of the ducks it was asked about, which the session
            has put on its ducks (dawcore::coedits::applyDuckHits). */
        virtual void duckHitsArrived (const juce::var& hits) { juce::ignoreUnused (hits); }
        /** A co-edit changed the brain's routing plan; its answer ("buses", "bus_outputs",
            "send_returns"), which the session has kept (mixapply::routingAnswered). */
        virtual void brainRoutingAnswered (const juce::var& routing) { juce::ignoreUnused (routing); }

        /** Runs the named errand on the session's errand thread (daw/core/brain/Errands.h):
            false leaves it to the session's own errands. The errand thread. */
        virtual bool runErrand (const juce::String& name) { juce::ignoreUnused (name); return false; }
        /** What came of a clip's key detection (`text`), for the clip editor that shows the
            clip with that id. Message thread. */
        virtual void keyMatchShown (const juce::String& text, juce::int64 clipId) { juce::ignoreUnused (text, clipId); }
        /** A groove template came into the groove pool: the lists that show the pool refresh. */
        virtual void groovePoolChanged() {}
        /** A line for the top of what shows the session (the session window's status bar),
            from any thread. */
        virtual void statusBar (const juce::String& text) { status (text); }
        /** The session ran one of its own errands to its end: the host's housekeeping after an
            errand. The errand thread. */
        virtual void errandEnded (const juce::String& name) { juce::ignoreUnused (name); }
        /** A line of the assistant's turn on the status line: `offerRetry` offers to try again,
            `working` makes it the working phase of the turn under way. Any thread. */
        virtual void turnStatus (const juce::String& text, bool offerRetry, bool working)
        {
            juce::ignoreUnused (offerRetry, working);
            status (text);
        }
        /** What the assistant's turns show beside the edit, as {"turn": the errand, "phase": …}:
            "asked" (a command started it: "said", the user's words, and "working", the line
            under way), "stopped" (the user's Stop ended it), "landed" (its end event "end", the
            "message" and Auto Mix's "brief" it was asked with: the host shows the end, and the
            session takes the mix result it carries behind it), "restarted" (the brain was
            restarted: "text", which the session says on the status bar too)
            and "undone" (a run taken back: "gesture", "refusal", the brain's "answer" and the
            "line" it reads as). The errand thread, or the message thread for "asked". */
        virtual void turnEvent (const juce::var& event) { juce::ignoreUnused (event); }
        /** The engineer's last reply as the user read it (a project switch hands it over);
            empty where nothing shows the engineer. Message thread. */
        virtual juce::String lastEngineerReply() const { return {}; }
        /** A failure of the session's own that the user reads as an error (a command put off
            until a turn's end that did not run): the status line, and the Engineer feed where
            there is one. Message thread. */
        virtual void errorLine (const juce::String& text) { status (text); }
        /** The reference's door: with `choose` the host's file chooser opens for the user to
            pick a reference (false when there is none); else the reference being loaded shows.
            Message thread. */
        virtual bool referenceDoor (bool choose) { juce::ignoreUnused (choose); return false; }
        /** The brain's profile of the reference arrived (daw/core/brain/ReferenceErrands.h):
            what shows the reference takes the match (its "path" the file analysed) and the top
            of what shows the session says `statusBarLine`. Message thread. */
        virtual void referenceMatched (const juce::var& match, const juce::String& statusBarLine)
        {
            juce::ignoreUnused (match);
            statusBar (statusBarLine);
        }
        /** An errand's status line, which may offer a retry and read as a warning. Any thread. */
        virtual void errandStatus (const juce::String& text, bool offerRetry, bool asWarning)
        {
            juce::ignoreUnused (offerRetry);

            if (asWarning)
                warn (text);
            else
                status (text);
        }
        /** The key's state or note changed (BrainLinkState's apiKey…): what shows the key
            follows. Message thread. */
        virtual void apiKeyChanged() {}
        /** The brain answered an errand with a mix result (chains, buses, routing, a readout),
            which the session took into the edit (mixapply::arrived): `summary` says what was
            applied and `label` the feed row's label (empty: none). The errand thread. */
        virtual void mixResultArrived (const juce::var& result, const juce::String& summary, const juce::String& label)
        {
            juce::ignoreUnused (result, summary, label);
        }
        /** The session reads the brain's chains again (`onlyWhenStale`: only when a late
            answer left its copy stale; brainsync::rereadChains). The errand thread. */
        virtual void rereadBrainChains (bool onlyWhenStale) { juce::ignoreUnused (onlyWhenStale); }
        /** A remote tool's turn at the brain ended (the session closes it in the undo gate on
            the message thread). The errand thread. */
        virtual void remoteTurnEnded() {}
        /** A routing reply is late while the brain stays connected: the host's copy of the
            brain's chains is stale until the next chain read. The errand thread. */
        virtual void brainChainsLate() {}
        /** A bus rename queued behind a turn is about to be asked of the brain: the host keeps
            the colour it shows the bus in for the renamed bus, and answers it (ARGB). The
            errand thread. */
        virtual juce::uint32 busRenameQueued (const juce::String& oldBus, const juce::String& newName)
        {
            juce::ignoreUnused (oldBus, newName);
            return 0;
        }
        /** The brain renamed a bus or return ("bus:<id>", "return:<id>"): what the host keeps
            of it follows the new id. The errand thread. */
        virtual void routingRenamed (const juce::String& oldId, const juce::String& newId) { juce::ignoreUnused (oldId, newId); }
        /** The brain made the bus ("bus:<id>") the user asked for: the host selects it. The
            errand thread, after the mix result arrived. */
        virtual void routingMade (const juce::String& id) { juce::ignoreUnused (id); }
        /** A command made a new track (its device chain in place) before the views rebuild:
            what the host keeps of the tracks takes it in. */
        virtual void trackMade (tracktion::engine::AudioTrack& track) { juce::ignoreUnused (track); }

        /** A command's new track is in the rebuilt views: they bring it into sight and, with
            `choose` (the user's own add), make it the chosen track. */
        virtual void trackShown (const juce::String& id, bool choose) { juce::ignoreUnused (id, choose); }

        /** The MIDI clip the user has open in a note editor, and that editor's grid in beats. */
        struct OpenNotes
        {
            tracktion::engine::MidiClip* clip = nullptr;
            double gridBeats = 0.0;
        };

        /** The MIDI clip open in a note editor; none (a null clip) when nothing shows one. */
        virtual OpenNotes openNotes() const { return {}; }

        /** A command changed the notes of the clip `openNotes` gave, inside its open step: the
            note editor settles the notes it lets overlap in that step and repaints, and the
            arrangement repaints. */
        virtual void openNotesEdited() {}

        /** A command sounded the note on the track: a note editor showing the track flashes
            the note's row. */
        virtual void noteSounded (const tracktion::engine::Track& track, int note) { juce::ignoreUnused (track, note); }

        /** The take a track's clip plays changed (a take picked, a comp flattened); what the
            brain keeps as the track's source has already followed the take it plays
            (takecheck::followChoice). */
        virtual void takeChanged (const juce::String& track) { juce::ignoreUnused (track); }

        /** The ids of the track rows the views show, in order (a folded group's members left
            out); none when nothing shows the session's rows. */
        virtual std::optional<juce::StringArray> shownTrackRows() const { return std::nullopt; }

        /** The views select every clip of the arrangement, those inside folded groups too;
            answers how many they selected (0 when nothing shows the clips). */
        virtual int selectEveryClip() { return 0; }

        /** Opens the user's own way of choosing the track's colour (the palette); false when
            the host has none. */
        virtual bool offerTrackColour (const juce::String& track)
        {
            juce::ignoreUnused (track);
            return false;
        }

        /** Opens the user's own way of adding a track from an audio file (a file chooser);
            false when the host has none. */
        virtual bool offerAddTrack() { return false; }

        /** An edit of what the user has selected in the arrangement (the clips, else the span),
            as a bare clip command asks for it: the fades, reverse, loop, crop and consolidate,
            and the delete, split at the playhead, duplicate, copy and cut of the selection. */
        enum class SelectionEdit { fade, reverse, loop, crop, consolidate, remove, split, duplicate, copy, cut };

        /** What the arrangement made of a SelectionEdit: whether it found something to edit
            (a loop needs a selected clip; a delete, split or duplicate something it changed),
            why it refused when it did, and how many clips a copy or cut took. */
        struct SelectionEdited
        {
            bool found = true;
            juce::String refusal;
            int count = 0;
        };

        /** Runs the edit on the arrangement's selection, in its own steps; none when nothing
            shows an arrangement. */
        virtual std::optional<SelectionEdited> editSelection (SelectionEdit edit)
        {
            juce::ignoreUnused (edit);
            return std::nullopt;
        }

        /** Pastes the clip clipboard at `at` onto the lanes the host shows, onto `target` or
            (null) each clip's own track, the user's lane first for one clip when
            `preferFocusedLane`, in its own step: the names of the tracks that got a clip; none
            when nothing shows an arrangement. */
        virtual std::optional<juce::StringArray> pasteShownClips (double at, bool preferFocusedLane,
                                                                  tracktion::engine::AudioTrack* target)
        {
            juce::ignoreUnused (at, preferFocusedLane, target);
            return std::nullopt;
        }

        /** The user last picked a track header (not a clip): a bare clip command acts on the
            selected tracks. */
        virtual bool trackHeadArmed() const { return false; }

        /** What a bare clip.copy, clip.cut or clip.paste does in the host's device dock. */
        enum class DockClipboard { copy, cut, paste };

        /** Whether the host shows a device dock that copied devices paste onto. */
        virtual bool showsDeviceDock() const { return false; }

        /** Copies or cuts the built-in devices the host's dock has selected, or pastes the
            copied ones onto its chain, in its own step: the command's reply; none when the
            dock has nothing for it (no device selected), and the clips' clipboard serves. */
        virtual std::optional<juce::var> dockClipboard (DockClipboard act, dawcmd::Call& call)
        {
            juce::ignoreUnused (act, call);
            return std::nullopt;
        }

        // The arrangement's gestures and the clip and instrument editors
        // (daw/core/ArrangeGestures.h, daw/core/InstrumentOps.h).
        /** A track the user added for an instrument kind ("drums", "sampler", else a synth)
            is in the rebuilt views with its first MIDI clip (null when none was made): what
            shows the session brings the instrument's editor, or the clip's notes, into view. */
        virtual void instrumentTrackAdded (tracktion::engine::AudioTrack& track, const juce::String& kind,
                                           tracktion::engine::MidiClip* clip)
        {
            juce::ignoreUnused (track, kind, clip);
        }

        // The preferences and the transport's pickers (daw/core/TransportPicks.h).
        /** A choice the session made changed the live preferences: the host stores and applies
            them its own way (the session window takes its views' choices into them first) and
            answers true; false leaves the session to write them and apply what is its own. */
        virtual bool prefsChosen() { return false; }

        // The chat's turns as the Engineer panel shows them (daw/core/brain/ChatSend.h).

        /** A line of the chat that closes no turn: a picture that could not go, the brain out
            of reach for an aside. This default says it on the status line. */
        virtual void chatNotice (const juce::String& text) { status (text); }
        /** A message, a retry or a plan's approval did not start a turn: the line said (with
            `endsTurn`, closing the turn the panel showed begun), and, with `giveBack`, the
            message given back to an empty composer. This default says it on the status line. */
        virtual void chatRefused (const juce::String& text, bool endsTurn, bool giveBack)
        {
            juce::ignoreUnused (endsTurn, giveBack);
            status (text);
        }
        /** A turn of the chat starts, its working line shown until the brain's first word. */
        virtual void chatTurnBegins (const juce::String& working) { juce::ignoreUnused (working); }
        /** The message's pictures now live in the project (`kept`, in order), under the paths
            its transcript stores them by (`stored`, relative to the chats folder). */
        virtual void chatPicturesKept (const std::vector<agentpictures::Prepared>& kept, const juce::StringArray& stored)
        {
            juce::ignoreUnused (kept, stored);
        }
        /** An aside is about to go to the brain while a turn runs: a host that paces its
            clock by what happens hurries it. */
        virtual void chatAsideGoes() {}
        /** The folder the brain keeps the open edit's chats in; none: the project folder. */
        virtual juce::File chatFolder() const { return {}; }
        /** An aside's answer arrived: its line ("Aside — " and the answer or the error), in
            the turn it stands among. Message thread; this default says it on the status line. */
        virtual void chatAsideAnswered (const juce::String& line) { status (line); }
        /** A turn's spend was booked on the active chat session: what lists the sessions shows
            it again. Message thread. */
        virtual void chatSpendBooked() {}

        //==============================================================================
        // The project's save and open (daw/core/project/Saving.cpp, LoadSettle.cpp)
        /** A save is about to write the edit: what the host shows of the project that the
            edit keeps (folded groups and devices, the arrangement's span) goes into it. */
        virtual void viewToEdit() {}
        /** The edit was written to its file by a save. */
        virtual void projectSaved() {}
        /** The brain folder of the edit the host shows; none: the session's own reckoning. */
        virtual juce::File brainFolder() const { return {}; }

        //==============================================================================
        // The brain's command entry (daw/core/brain/BrainEntry.h).
        /** Builds a fresh snapshot the host's way (its views' choices in it), stamps it, stores
            it for the brain and pushes it reliably: true when the host did; false leaves it to
            the session (Session::snapshot). */
        virtual bool pushFreshSnapshot() { return false; }

        /** The host can put a question to the user now (`ask` reaches someone): a brain's
            command that needs the user's yes is asked; else it is refused. */
        virtual bool asksTheUser() const { return false; }

        // Tracks and the undo's follow-ups (daw/core/UndoFollowUp.h).

        /** An undo or redo changed the track list and the session is about to map the
            channels' chain nodes afresh (undofollowup::healStructure): what the views still
            hold for the nodes as they were (a pending co-edit, a device shown) is handed on
            or let go now. */
        virtual void structureHealing() {}

        // The device chains and the mixer.
        /** Where the host last saw the transport while it played (a ride released once
            playback stopped ends there); none: where the transport stands. */
        virtual std::optional<double> lastPlayedSeconds() const { return std::nullopt; }

        // The brain's requests on a session no window holds (daw/core/brain/BrainEntry.h).
        /** The brain gave up on the request whose question `ask` put to the user: the host
            takes the question down if it still shows it; its answer then runs nothing. */
        virtual void questionWithdrawn (const juce::String& question) { juce::ignoreUnused (question); }

        // The watch of the audio device (daw/core/AudioWatch.h, Session::watchAudioStream).
        /** The watch leaves the device alone now: the host is behind another that holds it, or
            opens the devices for the front again. */
        virtual bool audioWatchRests() const { return false; }
        /** A finding of the watch (a device reopened, not responding, an input dropped, the
            output stopped or back): the status line, and the Engineer's feed where there is one. */
        virtual void audioDeviceLine (const juce::String& text) { status (text); }
        /** The transport's readout of a lost output (empty: the readout goes). */
        virtual void outputNotice (const juce::String& readout) { juce::ignoreUnused (readout); }
        /** The watch closed the audio inputs to keep the output: opening the devices again
            opens outputs only until a track arms an input. */
        virtual void inputsDropped() {}

        // The plug-in crash guard's watch of lost files (daw/core/PluginFilesWatch.h).
        /** A notice that a hosted plug-in lost a file it was reading (said once per text in
            30 s): where the host has one, its notice band and the Engineer's feed show it. */
        virtual void pluginFilesNotice (const juce::String& text) { watchNotice (text); }

        // The track clipboard (daw/core/TrackPaste.h).
        /** A paste rebuilt a track that was cut (its chain node mapped; the session chooses it
            next): what the host keeps of the tracks takes it in and the views rebuild. */
        virtual void trackRestored (tracktion::engine::AudioTrack& track) { trackAdded (track); }

        // The clips, the browser and the sound jobs (daw/core/BackgroundSounds.h).
        /** Plays a rendered file (sound.render's for the user) through the host's preview, or
            stops it when it is the file playing: empty when it did, else why not. */
        virtual juce::String playRenderedSound (const juce::String& path)
        {
            juce::ignoreUnused (path);
            return "nothing to play it on";
        }

        // The brain's errands as the window shows them (daw/core/brain/ReferenceErrands.h).
        /** The project's reference is being loaded again (referenceerrands::loadOwed): where
            the host shows the reference, it shows it loading. */
        virtual void referenceLoading() {}
        /** The asides' answers still to come were dropped (chatsend::dropAsides): where the
            host shows the chat, it says `note` as the turn's status. */
        virtual void asidesDropped (const juce::String& note) { juce::ignoreUnused (note); }

        // The edit snapshot's one builder (Session::snapshot, daw/core/SnapshotViews.h).
        /** What the host's views add inside the edit's part of the snapshot (the command
            list's states, the faces' views, the focus, the computer keyboard, the tempo lane,
            the ruler); a host that shows nothing leaves the defaults. */
        virtual void snapshotViews (SnapshotViews& views) { juce::ignoreUnused (views); }
        /** The projects open in the program as the snapshot lists them ({"dir", "name",
            "focused"} each); void: the session's own project alone, focused. */
        virtual juce::var openProjects() const { return {}; }

        // The brain's command requests as the host shows them (daw/core/brain/BrainEntry.h,
        // `answer`): the session window's tool lines, glows and its Confirm dialog.
        /** A command the brain asked for was refused (a guard, no one to ask, the user's no):
            the host shows it. */
        virtual void brainCommandRefused (const juce::String& key, const juce::var& args, const juce::String& refusal)
        {
            juce::ignoreUnused (key, args, refusal);
        }
        /** A command the brain asked for is about to run: the host shows it; what it answers
            (may be null) is called with the command's reply once it has ended, before the reply
            is completed and sent. */
        virtual std::function<void (const juce::var& reply)> brainCommandStarts (const juce::String& key, const juce::var& args)
        {
            juce::ignoreUnused (key, args);
            return {};
        }
        /** Puts the question of the brain's request `requestNumber` to the user (`asksTheUser`
            said someone is there); `answer` is called once with 1 (yes), 0 (no) or, on a chat
            app's question (`forApp`), 2 (no, and remote MCP off). By default the host's `ask`. */
        virtual void askForBrain (int requestNumber, const juce::String& question, bool forApp, std::function<void (int result)> answer)
        {
            juce::ignoreUnused (requestNumber, forApp);
            ask (question, [answer] (bool yes) { if (answer != nullptr) answer (yes ? 1 : 0); });
        }

        // The chat's: the reference played in place of the mix (daw/core/ReferencePlay.h).
        /** The host's player plays the reference from that share of its length at that gain
            (linear), and what shows it says it plays. */
        virtual void playReference (const juce::File& file, float gain, double fraction) { juce::ignoreUnused (file, gain, fraction); }
        /** The host's player stops the reference, and what shows it says it stopped. */
        virtual void stopReference() {}

        // The chat's: the chat sessions' rail (daw/core/ChatRail.h).
        /** What shows the chat writes the active session's transcript as it shows it, when due
            (forced: also one written since it was loaded). */
        virtual void chatTranscriptSave (bool force) { juce::ignoreUnused (force); }
        /** The active chat session changed: what shows the chat shows its transcript. */
        virtual void chatSessionShown() {}
        /** The chat sessions' list changed: what lists them shows it again. */
        virtual void chatSessionsChanged() {}

        // The session timer's: the audio device's changes (Session::audioDevicesChanged).
        /** A note of the audio device's for the Engineer's feed (a take the device's change
            discarded, the output device that stopped); this default says it on the status line. */
        virtual void audioFeedNote (const juce::String& text) { status (text); }

        // The agent's: the brain's routing requests and its chat events as the host shows them
        // (daw/core/brain/BrainEntry.h, daw/core/brain/ChatSend.h).
        /** The brain's routing.apply is taken (its payload `args`, with the "command" it came
            with, what was "asked" and its "status"): the host shows it; what it answers (may be
            null) is called once the payload has been taken, before the brain is answered. */
        virtual std::function<void()> brainRoutingStarts (const juce::var& args)
        {
            juce::ignoreUnused (args);
            return {};
        }
        /** One of the brain's events the chat shows as it comes (chatsend::heard): a turn's
            progress ("chat_progress": its text, tool lines, question, plan, notice), the
            measured change of a turn ("turn_delta"), a run's progress ("run_progress") and a
            turn's end ("chat_done", "run_done", "run_failed"). Message thread. */
        virtual void brainEventShown (const juce::var& event) { juce::ignoreUnused (event); }

        // The project's: a switch to another edit of the project (Session::openEditItem,
        // daw/core/project/EditSwitch.cpp), one for whatever shows the session.
        /** The session is about to let go of its open edit for another (saved, the other one
            loaded): what shows it lets go of what it holds of the edit (its views, editors,
            strips, the chat it shows). */
        virtual void editLeaving() {}
        /** The session took up the edit of `item` (its file `file`): what shows it reads it
            (the views, the chains it shows, what the edit stores of them) and names the new
            edit's brain folder (brainFolder), before the brain hears of it. */
        virtual void editTakenUp (const juce::ReferenceCountedObjectPtr<tracktion::engine::ProjectItem>& item, const juce::File& file)
        {
            juce::ignoreUnused (item, file);
        }
        /** The switch is over and the brain heard of it: what shows the session shows the new
            edit (by default as a change of the tracks). */
        virtual void editOpened() { tracksChanged(); }

        // The opening's: what opening the project found, shown by whatever shows the session
        // (dawcore::opening::open and finish, daw/core/project/OpeningTakeUp.cpp).
        /** Another live copy of the program holds the project's lock: `text` says so. */
        virtual void openedTwice (const juce::String& text) { warn (text); }
        /** The edit file could not be read: the status line, and the notice the user must not
            miss (`title`: the alert's, where it is shown in one). */
        virtual void unreadableEdit (const juce::String& statusLine, const juce::String& notice, const juce::String& title)
        {
            juce::ignoreUnused (title);
            status (statusLine);
            warn (notice);
        }
        /** What the folder's audio made, and what of it was left out, as the opening says it. */
        virtual void openingReport (const juce::String& text) { status (text); }
        /** The import that made the project left its report in the folder (`notice`: what it
            left out, in a line). */
        virtual void importReportKept (const juce::String& notice) { warn (notice); }
        /** How long the OSC remote stays unbound when its port is taken, in the line said. */
        virtual juce::String oscUnboundFor() const { return "for now"; }
        /** Shows the engine's warnings and gives the engine the edit in focus: false when it
            does not (the session then shows them through `warn`). */
        virtual bool showsEngineWarnings() { return false; }
        /** Registers its own rescue target for the session's edit: false when it has none (the
            session registers its own). */
        virtual bool registersRescue() { return false; }
        /** Settles the opening a turn later itself (dawcore::opening::settle): false when the
            opening settles it at once. */
        virtual bool settlesOpeningLater() { return false; }

        // The command frame's (Session::runFrame): what the host adds to the frame every
        // command runs in.
        struct FrameChoices
        {
            /** A user is at the controls: the user-only controls run (the window's menus and
                keys). A session nothing shows refuses them. */
            bool userAtControls = false;
            /** A take in progress refuses the playhead and loop commands. Off, the cases
                answer for a take themselves. */
            bool takeHoldsPlayhead = false;
        };
        virtual FrameChoices commandFrame() const { return {}; }
        /** The frozen-content refusal of a command `key` that names no track, from what the
            host's selection reaches (the arrangement's clips, the focused track); empty when
            it reaches none. */
        virtual juce::String frozenSelectionRefusal (const juce::String& key) { juce::ignoreUnused (key); return {}; }

        // The brain's: the command catalogue it and a remote caller read (commanddoors::catalogue).
        /** The command is ticked in what shows the session (a panel it shows); a session
            nothing shows ticks none. */
        virtual bool commandTicked (int commandId) const { juce::ignoreUnused (commandId); return false; }

        // The reference track's: the player that plays it (daw/core/Reference.h).
        /** Why the host cannot play a reference now (the window's player is gone); empty when
            it can. A host with no player of its own plays it nowhere (playReference). */
        virtual juce::String referencePlayerMissing() const { return {}; }
        /** Whether the host's player still plays `file` (the window's went on to another file
            or stopped); a host with no player says yes. */
        virtual bool referencePlays (const juce::File& file) const { juce::ignoreUnused (file); return true; }
    };

    /** The host of a session nothing shows: every question is answered no. */
    struct NullHost : SessionHost {};
}
