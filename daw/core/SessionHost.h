#pragma once

#include "daw/core/TrackCopyOps.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

/** The project's operations without a screen. What shows a session (the session window, a
    test's host, or nothing) is reached only through SessionHost. */
namespace tracktion::engine { class AudioTrack; class MidiClip; class Track; }

namespace dawcore
{
    struct ClipChange;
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

        /** The track `id` left the edit: the views rebuild. */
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

        /** The undo or redo stepped (the edit's own follow-ups done): what the host keeps
            beside the edit follows it, and the views rebuild. */
        virtual void historyStepped() { tracksChanged(); }

        /** The brain's errand worker is running a job. */
        virtual bool brainBusy() const { return false; }

        /** Takes the engineer's last run back through the brain (which also undoes the run's
            timeline edits); false when it could not start. */
        virtual bool takeBackRun (const juce::String& gesture)
        {
            juce::ignoreUnused (gesture);
            return false;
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

        /** A change of the user's that the brain hears of, as a co-edit request
            ("/api/set_stem?stem=…&…"). */
        virtual void coedit (const juce::String& request) { juce::ignoreUnused (request); }

        /** A change a command made that the brain carries (a send's or a return's level set
            live), as a co-edit request; it does not count as the user's own edit. */
        virtual void brainCoedit (const juce::String& request) { juce::ignoreUnused (request); }

        /** A routing errand is asked for: void when the brain is free to take it; else the
            reply the command answers (inside the assistant's turn, the errand queued with the
            command's `args` behind the running action; outside one, refused while the brain is
            busy). A host with no brain link answers void. */
        virtual juce::var routingBusy (const juce::String& errand, const juce::var& args, bool agentTurn)
        {
            juce::ignoreUnused (errand, args, agentTurn);
            return {};
        }

        /** Starts the routing errand on the request: the brain plans the returns and buses and
            the edit takes its answer (what fails later is said on the status line). False when
            the host has no link to the brain. */
        virtual bool startRouting (const juce::String& errand, const RoutingRequest& request)
        {
            juce::ignoreUnused (errand, request);
            return false;
        }

        /** A channel's output changed (a track's output or the main out): the views that show
            the outputs look again once the command's reply is out. */
        virtual void outputsChanged() {}
        /** A change that is not the user's (a measure's write-back) that the brain hears of,
            as a co-edit request. */
        virtual void tellBrain (const juce::String& request) { juce::ignoreUnused (request); }

        /** The co-edit of a channel's mute (an unmute also brings back a stem the brain
            holds out of the mix). */
        virtual juce::String muteCoedit (const juce::String& stem, bool muted)
        {
            return "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&muted=" + (muted ? "true" : "false");
        }


        /** A take, an export or a render holds the playback graph: what would rebuild it
            waits. */
        virtual bool graphHeld() const { return takeInProgress(); }

        /** Opens the audio inputs the way the host keeps them (once) and answers whether they
            are open; no answer from a host that keeps none (the session opens the engine's). */
        virtual std::optional<bool> openInputs() { return std::nullopt; }
        /** The hosted plug-ins or the racks' device chains changed: what keeps the live
            plug-ins (the crash guard's list) and the racks' chains in view follows. */
        virtual void pluginsChanged() {}

        /** The autosave may not write the temporary version now (an export borrowed the
            edit's mutes, routing and master chain, a render runs, a scratch folder has not
            settled). */
        virtual bool autosaveHeld() const { return false; }

        /** The session is about to write into its folder (`reason`, e.g. "the edit changed"):
            what shows a scratch folder makes it a project first. */
        virtual void projectNeeded (const juce::String& reason) { juce::ignoreUnused (reason); }

        /** The track's audio now plays from a file outside the project folder (a relink
            found it there): the brain takes the track's stem from that file. */
        virtual void stemPlaysFrom (const juce::String& track, const juce::File& file) { juce::ignoreUnused (track, file); }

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

        /** A pad's audio file is what the track plays on the deck now: the brain hears it as
            the track's source. */
        virtual void deckSourceLive (tracktion::engine::AudioTrack& track, const juce::File& file)
        {
            juce::ignoreUnused (track, file);
        }

        /** A stop ended a take: what shows the session checks what was recorded. */
        virtual void takeStopped() {}

        /** The playhead went back to the start: the arrangement follows it again. */
        virtual void playheadReturned() {}

        /** Automation changed (a lane's points or curves, held targets, modulators): the
            views redraw what they show of it. */
        virtual void automationChanged() {}

        /** The arrangement's editing modes changed (Session::arrangeModes): the views show
            them. */
        virtual void arrangeModesChanged() {}

        /** The key chord the user has for the command ("Ctrl+Shift+A"); empty when it has
            none or nothing shows the session. */
        virtual juce::String keyChordFor (int commandId) const
        {
            juce::ignoreUnused (commandId);
            return {};
        }

        /** The automation mode of the track (empty: of every plain track) changed; with
            `armed` false, the fader rides running there end. What shows the arm state
            follows. */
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

        /** An export of the project is rendering: another render waits. */
        virtual bool exportRendering() const { return false; }

        /** Offers the user's own way of choosing what to export (the export window); false
            when the host has none. */
        virtual bool offerExport() { return false; }

        /** Starts the export or the measure in the background (the song's playback stops for
            its renders); its answer follows as the brain's export answer once the files are
            written. True when it started, false when one runs already; no answer from a host
            that runs no exports. */
        virtual std::optional<bool> startExport (const exportops::ExportRequest& request)
        {
            juce::ignoreUnused (request);
            return std::nullopt;
        }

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

        /** A command wrote `file` for the track (from `startSeconds` on the timeline): the
            brain's errand that listens to new audio registers it. */
        virtual void audioWritten (const juce::File& file, const juce::String& track, double startSeconds)
        {
            juce::ignoreUnused (file, track, startSeconds);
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

        /** The host shows the session in front of the user now (the session window on the
            screen): code with no session at hand reads that session's agent turn. */
        virtual bool inFront() const { return false; }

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

        /** The take a track's clip plays changed (a take picked, a comp flattened): what the
            brain keeps as the track's source follows the take it plays. */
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
            as a bare clip command asks for it. */
        enum class SelectionEdit { fade, reverse, loop, crop, consolidate };

        /** What the arrangement made of a SelectionEdit: whether it found something to edit
            (a loop needs a selected clip), and why it refused when it did. */
        struct SelectionEdited
        {
            bool found = true;
            juce::String refusal;
        };

        /** Runs the edit on the arrangement's selection, in its own steps; none when nothing
            shows an arrangement. */
        virtual std::optional<SelectionEdited> editSelection (SelectionEdit edit)
        {
            juce::ignoreUnused (edit);
            return std::nullopt;
        }
    };

    /** The host of a session nothing shows: every question is answered no. */
    struct NullHost : SessionHost {};
}
