// The commands on one pad of the Rizu Vuva: loading it (a loaded file can become the track's
// source and name), prehearing it (through the host's preview player), launching, clearing and
// stopping it, recording into it, its follow action, play mode and loop region, and moving or
// duplicating it, placing its clip into the arrangement, and the deck's pad selection
// (daw/core/DeckSelection.h): selecting a pad and launching the selected one. Every pad command checks the
// edit, the track and the scene first, in that order. A launch hands playback to the deck (daw/core/SessionDeck.cpp).
#include "daw/commands/core/LauncherArgs.h"
#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawTrackNames.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/LaneStems.h"
#include "daw/core/ShownRefusal.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/session/DawSlotTuning.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace launcher_slot_session_detail
{
    namespace te = tracktion::engine;
    using Call = dawcmd::Call;
    using launcherargs::addSilentNote;
    using launcherargs::padClip;
    using launcherargs::sceneHolding;

    // The dash is spelled as UTF-8 bytes and decoded by fromUTF8 because juce::String's plain char
    // constructor expects ASCII text.
    const juce::String emDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // Reads the "track" argument and lets slotTargetOf settle the rest. A null track in the answer
    // means the call was refused and the refusal is ready to return, so each handler tests the
    // track before it uses pad.scene or dereferences call.edit().
    launcherargs::SlotTarget padOf (Call& call)
    {
        return launcherargs::slotTargetOf (call, call.strArg ("track"));
    }

    /** The file becomes the track's stored source, registered with the brain in place of its earlier one. */
    void adoptSource (dawcore::Session& session, te::AudioTrack& track, const juce::File& file)
    {
        dawcore::stems::registerPlayedFile (session, file, track.getName(), {}, 0.0, &track);
    }

    /** A file loaded into the pad of a track without a registered source or arrangement
        clips becomes its source; an empty track of a default lane name takes the file's name
        on the next turn of the message loop. Answers the name the track will carry. */
    juce::String adoptPadFile (Call& call, te::AudioTrack& track, const juce::String& source)
    {
        const juce::File file (source);

        // Four cases leave the track as it is and answer its present name: a source that is no
        // absolute path, a file that does not exist, a track that already has a registered source,
        // and a track with clips in the arrangement.
        if (! juce::File::isAbsolutePath (source) || ! file.existsAsFile() || dawsession::brainAudioSource (track).isNotEmpty()
             || ! track.getClips().isEmpty())
            return track.getName();

        // A default-named lane takes the file's name and source a moment later.
        if (const auto newName = dawcore::lanestems::nameAfterFile (call.session, track.getName(), file); newName.isNotEmpty())
            return newName;

        // Reached when nameAfterFile gave no new name. The track keeps its own name, and the file
        // is registered as its source at once rather than a turn later.
        adoptSource (call.session, track, file);
        return track.getName();
    }

    // Puts a MIDI or an audio clip on the pad. The track's kind and the file's header are checked
    // before the undo step begins, so a call refused on those grounds opens no step and leaves the
    // pad alone.
    juce::var setClip (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        auto& track = *pad.track;
        const auto source = call.strArg ("source");
        // An empty source and "midi" in any case ask for a MIDI clip; anything else is taken as an
        // audio source. So "" and "MIDI" both take the first path, while a file path takes the
        // second.
        const bool midi = source.isEmpty() || source.equalsIgnoreCase ("midi");

        if (midi && ! dawsession::trackTakesMidiClips (track))
            return Call::fail ("track " + track.getName() + " is an audio track" + emDash
                               + "a MIDI clip goes on a MIDI track (track.add_midi); load an audio file here instead");

        if (! midi && dawsession::isMidiTrack (track))
            return Call::fail ("track " + track.getName() + " is a MIDI track" + emDash
                               + "an audio clip goes on an audio track (drop it on the ADD TRACK rail for a new one)");

        // An audio file whose header lies is refused by name, with the reason.
        if (! midi && juce::File::isAbsolutePath (source) && juce::File (source).existsAsFile())
            if (const auto refusal = dawsession::lyingHeaderRefusal (juce::File (source)); refusal.isNotEmpty())
                return Call::fail (refusal);

        // Without length_beats the clip is asked for at 16 beats. The value goes to setSlotClip
        // for audio and MIDI alike.
        const double lengthBeats = call.hasArg ("length_beats") ? (double) call.args["length_beats"] : 16.0;
        auto& edit = *call.edit();
        call.beginStep ("set slot clip");
        auto* clip = dawsession::setSlotClip (edit, track, pad.scene, source, lengthBeats, &edit.getUndoManager());

        if (clip == nullptr)
            return Call::fail ("could not set the slot clip (bad source?)");

        // Only an audio load can give the track a source or a name. The name replied may be one
        // the track does not carry yet, because the renaming waits for the next turn of the
        // message loop; a caller that looks the track up by it at once can miss.
        const auto trackName = midi ? track.getName() : adoptPadFile (call, track, source);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("track", trackName);
        o->setProperty ("scene", pad.scene);
        o->setProperty ("clip", clip->getName());
        addSilentNote (reply, *clip, track);
        return reply;
    }

    /** Prehears the pad's audio clip's whole source file at its pitch and gain through the
        host's preview player; a second call stops it. */
    juce::var audition (Call& call)
    {
        // Tested here as well as in the pad lookup, so a call without an edit gets this short
        // answer whatever its arguments are.
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        // Null for an empty pad and for a pad with a MIDI clip alike; one message serves both.
        auto* clip = dawsession::slotAudioClipAt (*pad.track, pad.scene);

        if (clip == nullptr)
            return Call::fail ("no audio clip in that slot (MIDI has no source to prehear)");

        // The player gets the file itself and not the clip, so pitch and gain have to be handed
        // over separately below.
        const auto file = clip->getOriginalFile();

        if (! file.existsAsFile())
            return Call::fail ("the slot clip's source file is missing");

        const double gainDb = clip->getGainDB();
        // Decibels become a linear factor: 0 dB gives 1.0, -6 dB about 0.5 and -20 dB 0.1. From
        // -100 dB down the factor is exactly 0 instead of a tiny remainder.
        const float gain = gainDb <= -100.0 ? 0.0f : (float) std::pow (10.0, gainDb / 20.0);
        // The answer has three layers, read in order: no value means there is no preview player,
        // wasSounding means this call was the stopping one, and sounding tells whether a start
        // worked.
        const auto heard = call.host.prehear (file, (double) clip->getPitchChange(), gain);

        if (! heard.has_value())
            return Call::fail ("no browser (the preview player lives there)");

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();

        // This test has to come before the one on sounding. A call that stopped the player is a
        // success, and must not fall through to the message about a player that could not start.
        if (heard->wasSounding)
        {
            o->setProperty ("playing", false);
            o->setProperty ("note", "the prehear was playing: this call stopped it");
            return reply;
        }

        if (! heard->sounding)
            return Call::fail ("slot.audition: the preview player could not start (no audio output device?)");

        o->setProperty ("playing", true);
        o->setProperty ("previewed", "whole source file");

        // Offsets up to a hundredth of a beat count as no loop region, so a start of 0.005 beats
        // adds no note. The note tells the caller why the prehear can differ from what the pad
        // plays.
        if (dawsession::slotLoopStartBeats (*clip) > 0.01 || dawsession::slotLoopLenOverrideBeats (*clip) > 0.01)
            o->setProperty ("note", "the slot's loop region is not applied to the prehear");

        return reply;
    }

    // Launches the pad on the next launch beat, then moves playback to the deck and starts the
    // transport. It opens no undo step.
    juce::var launch (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        auto& edit = *call.edit();
        auto& track = *pad.track;
        // Read before anything starts: after startDeckTransport the transport's state no longer
        // tells whether this launch began from a standstill.
        const bool wasPlaying = edit.getTransport().isPlaying();
        // The beat is optional. The same value times the launch and, by whether it is there at
        // all, tells enterDeckPlayback which kind of entry this is.
        const auto at = dawsession::nextLaunchQBeat (edit);

        // The pad is launched before the session changes to deck playback, so an empty pad is
        // refused with the session's playback left as it was.
        if (! dawsession::launchSlot (track, pad.scene, true, at))
            return Call::fail ("no clip in that slot");

        call.session.enterDeckPlayback (at.has_value());
        call.session.startDeckTransport();

        // From a standing transport the pad's file is what the track plays now.
        if (! wasPlaying)
        {
            // Asks which file the track's live slot plays instead of reading it off the pad.
            const juce::File file (dawsession::liveSlotSource (track));

            // A file that is already the track's source is not registered again, so launching the
            // same pad repeatedly from a standstill does the work once.
            if (file.existsAsFile() && file.getFullPathName() != dawsession::brainAudioSource (track))
                adoptSource (call.session, track, file);
        }

        return Call::ok();
    }

    /** "1 bar", "2.5 bars": whole counts without decimals, others with one. */
    juce::String barCountText (double bars)
    {
        // The tolerance lets a count with a tiny rounding error print as whole. 2.0 gives "2
        // bars", 2.5 gives "2.5 bars" and 1.0 gives "1 bar"; without the whole-number branch 2.0
        // would read "2.0 bars".
        const bool whole = std::abs (bars - std::round (bars)) < 1.0e-9;
        return (whole ? juce::String (juce::roundToInt (bars)) : juce::String (bars, 1)) + (bars == 1.0 ? " bar" : " bars");
    }

    // Starts a take into an empty pad. The steps depend on their order: refuse while anything
    // records, land earlier takes, arm the inputs, hand them to the deck, place the transport,
    // start, and only then note the take's start and length.
    juce::var record (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        auto& session = call.session;
        auto& deck = session.deck();
        auto& edit = *call.edit();
        auto& track = *pad.track;

        // A take never records over a clip. The test comes first, before inputs are touched or
        // earlier takes are landed.
        if (padClip (track, pad.scene) != nullptr)
            return Call::fail ("slot already has a clip (clear it first)");

        // Recording is refused for either kind of running take. The pending list tells them apart:
        // when it is empty the take belongs to the arrangement, otherwise to a slot, and each
        // message names its own way to stop.
        if (call.host.takeInProgress() || edit.getTransport().isRecording())
            return Call::fail (deck.pendingSlotTakes.empty() ? "an arrangement take is rolling" + emDash + "stop it first (transport.record)"
                                                             : "a slot take is already recording" + emDash + "stop the transport first");

        // Takes still in the pending list are landed now, because the assignment further down
        // replaces the whole list and would drop them.
        session.landPendingSlotTakes();

        // Audio inputs are needed only for a track that is not a MIDI track, so recording MIDI
        // leaves them alone.
        if (! dawsession::isMidiTrack (track))
            dawcore::channelops::ensureInputs (session);

        // An empty list means that no input could be armed. That is answered before the deck's
        // state or the transport changes.
        auto armed = dawsession::armSlotRecord (edit, track, pad.scene);

        if (armed.empty())
            return Call::fail ("no input to record from (enable an audio input / connect MIDI)");

        // The deck holds the armed takes from here on. The local list is moved from, which is why
        // the reply counts the inputs on the deck's list.
        deck.pendingSlotTakes = std::move (armed);

        // Taken before enterDeckPlayback switches the deck on, so that slotTakeDidNotStart learns
        // what the state was before this call.
        const bool deckWasOn = deck.playback;
        session.enterDeckPlayback (false);
        auto& transport = edit.getTransport();

        // Only a standing transport is placed on the launch grid. A playing one keeps its
        // position, so recording into a pad does not make the music jump.
        if (! transport.isPlaying())
            dawsession::parkOnLaunchGrid (edit);

        // Read after the parking and before the start. It is the beat at which the take was asked
        // for, not the one the transport has reached once recording runs.
        const double askedBeat = edit.tempoSequence.toBeats (transport.getPosition()).inBeats();

        if (! dawsession::startSlotTake (edit))
            return session.slotTakeDidNotStart (deckWasOn);

        // A length given by the caller is held to 0..64 bars: 100 becomes 64 and -3 becomes 0.
        // Without the argument the deck's loop length is used as it stands.
        const double bars = call.hasArg ("bars") ? juce::jlimit (0.0, 64.0, (double) call.args["bars"])
                                                 : dawsession::deckLoopBars (edit);
        // Noted only once the take has started, so a failed start leaves no take length behind
        // from this call.
        session.noteSlotTakeStart (askedBeat, bars);

        // With 0 bars there is no length to announce, so the status line is left alone; the reply
        // still carries the 0.
        if (bars > 0.0)
            call.host.status ("recording " + barCountText (bars) + " into the slot");

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("inputs", (int) deck.pendingSlotTakes.size());
        reply.getDynamicObject()->setProperty ("bars", bars);
        return reply;
    }

    // Empties the pad in an undo step of its own. A pad with nothing in it is reported as a
    // refusal, not as a success that changed nothing.
    juce::var clear (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        call.beginStep ("clear slot");
        return dawsession::clearSlotClip (*pad.track, pad.scene) ? Call::ok() : Call::fail ("slot already empty");
    }


    // Stops the pad on the same launch beat that a launch would use, so stops and launches fall
    // together. Like launching, it opens no undo step.
    juce::var stop (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        return dawsession::stopSlot (*pad.track, pad.scene, dawsession::nextLaunchQBeat (*call.edit()))
                   ? Call::ok() : Call::fail ("no clip in that slot");
    }


    // Sets what happens after the pad has played its loops; without after_loops that is after one.
    juce::var setFollowAction (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        const double afterLoops = call.hasArg ("after_loops") ? (double) call.args["after_loops"] : 1.0;
        call.beginStep ("set follow action");
        // The answer is the action as it was set, and empty when nothing was. The reply passes
        // that text on instead of echoing the caller's word.
        const auto set = dawsession::setSlotFollowAction (*pad.track, pad.scene, call.strArg ("action"), afterLoops);

        if (set.isEmpty())
            return Call::fail ("could not set the follow action (no clip in the slot, or unknown action: "
                               "none/stop/again/next/previous/first/last/any/other/round_robin)");

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("follow_action", set);
        return reply;
    }


    // Changes looping, tempo following or both. Each setting goes on as a number with a third
    // state for "not mentioned", so that setting one does not reset the other.
    juce::var setPlayMode (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        const bool hasLoop = call.hasArg ("loop"), hasAutoTempo = call.hasArg ("auto_tempo");

        if (! hasLoop && ! hasAutoTempo)
            return Call::fail ("slot.set_play_mode needs loop and/or auto_tempo");

        // Turning auto_tempo off is refused outright, before the undo step. So when the argument
        // gets past this point it is true, and the call below needs only 1 or -1 for it.
        if (hasAutoTempo && ! call.boolArg ("auto_tempo", true))
            return Call::fail ("deck clips always follow the song tempo" + emDash
                               + "warp-off on a pad is silence, not native speed. For the clip at its own tempo, put it on the "
                                 "arrangement (clip.to_slot's reverse) and turn Warp off there");

        call.beginStep ("slot play mode");
        // 1 is on, 0 is off and -1 is not given. A call with only loop=false hands on 0 and -1;
        // one with only auto_tempo=true hands on -1 and 1.
        const int loop = hasLoop ? (call.boolArg ("loop", true) ? 1 : 0) : -1;

        return dawsession::setSlotPlayMode (*pad.track, pad.scene, loop, hasAutoTempo ? 1 : -1)
                   ? Call::ok() : Call::fail ("no clip in that slot");
    }


    // Copies the pad's clip to a free slot further down the same track. The caller does not choose
    // the scene, so the reply has to name it.
    juce::var duplicate (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        call.beginStep ("duplicate slot clip");
        auto* copy = dawsession::duplicateSlotClip (*call.edit(), *pad.track, pad.scene);

        // One null covers two failures. If the pad still holds a clip, the copy found no free
        // slot; if not, there was nothing to copy.
        if (copy == nullptr)
            return Call::fail (padClip (*pad.track, pad.scene) != nullptr
                                   ? "no free slot below scene " + juce::String (pad.scene) + " to duplicate into (the grid ends at 511)"
                                   : juce::String ("no clip in that slot"));

        auto reply = Call::ok();
        // duplicateSlotClip returns the clip without its scene, so the scene is found by searching
        // the track for the copy's item ID.
        reply.getDynamicObject()->setProperty ("scene", sceneHolding (*pad.track, copy->itemID));
        reply.getDynamicObject()->setProperty ("clip", copy->getName());
        return reply;
    }


    // Looks up both tracks itself instead of using padOf, since it has two pads to resolve and
    // words its refusals for the pair.
    juce::var move (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto fromName = call.strArg ("track");
        auto* from = call.session.tracks().trackById (fromName);

        if (from == nullptr)
            return Call::fail ("no track " + fromName);

        // Without dest_track the clip stays on its own track and only changes scene.
        auto* to = from;

        if (call.hasArg ("dest_track"))
        {
            const auto toName = call.strArg ("dest_track");
            to = call.session.tracks().trackById (toName);

            if (to == nullptr)
                return Call::fail ("no track " + toName);
        }

        // Both start at -1, which lies outside the grid, so a missing argument is caught by the
        // same test as one out of range. 0 and 511 are the first and last scenes accepted.
        int scene = -1, destScene = -1;

        if (call.intArg ("scene", -1, 0, 511, scene).isNotEmpty() || call.intArg ("dest_scene", -1, 0, 511, destScene).isNotEmpty()
             || scene < 0 || destScene < 0)
            return Call::fail ("slot.move needs scene + dest_scene in 0..511");

        const bool copy = call.boolArg ("copy", false);
        call.beginStep (copy ? "copy slot clip" : "move slot clip");
        auto* moved = dawsession::moveSlotClip (*call.edit(), *from, scene, *to, destScene, copy);

        if (moved == nullptr)
            return Call::fail ("no clip in that slot (or a MIDI clip aimed at an audio track, or an audio clip at a MIDI one)");

        // The reply describes the destination pad, where the clip now is, not the one it came
        // from.
        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("track", to->getName());
        o->setProperty ("scene", destScene);
        o->setProperty ("clip", moved->getName());
        addSilentNote (reply, *moved, *to);
        return reply;
    }


    // Places the pad's clip on its track's arrangement, as a move unless copy is set.
    juce::var toArrangement (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        double start = 0.0;
        juce::var refusal;

        // Works out the start time from the arguments, or fills in the refusal. It runs before the
        // undo step, so a bad position opens none.
        if (! launcherargs::arrangementStartOf (call, start, refusal))
            return refusal;

        const bool copy = call.boolArg ("copy", false);
        call.beginStep (copy ? "copy slot to arrangement" : "slot to arrangement");
        // A start before zero is pulled to the beginning: -2.5 s places the clip at 0. The reply
        // reads its start from the placed clip and not from the request.
        auto* placed = dawsession::slotClipToArrangement (*pad.track, pad.scene, std::max (0.0, start), copy);

        if (placed == nullptr)
            return Call::fail ("no clip in that slot (or the track is frozen)");

        launcherargs::showPlacedInArrangement (call, "clip");
        return launcherargs::replyWith ({ { "clip", placed->getName() }, { "start_s", placed->getPosition().getStart().inSeconds() } });
    }

    /** slot.launch_selected: the selected pad launched, or its channel's pads stopped when
        one of them sounds. */
    juce::var launchSelected (Call& call)
    {
        auto& selection = call.session.deckSelection();
        auto* edit = call.edit();

        // Three answers are possible: true, false, or no value from a host that does not say. Only
        // a plain false, or a panel that exists but is hidden, blocks the launch below; no value
        // lets it through.
        const auto panel = call.host.hasDeckPanel();

        if (edit == nullptr || panel == std::optional<bool> (false) || (panel.has_value() && ! call.host.deckShown())
            || ! selection.hasPad())
        {
            // The same refusal in two wordings: an agent's turn is told the commands that help,
            // while a person is told to click a pad.
            if (call.agentTurn)
                return Call::fail ("no Rizu Vuva slot is selected to launch - slot.select {track, scene} selects one, or "
                                   "slot.launch {track, scene} launches a slot by name");

            return Call::fail ("no Rizu Vuva pad is selected - click one first");
        }

        // Copied before the launch, which runs other commands. The reply then names the pad that
        // was selected at the press, even if those commands change the selection.
        const auto channel = selection.channel;
        const int scene = selection.slot;
        bool stopped = false;
        auto& session = call.session;
        auto& host = call.host;
        // The selection decides between launching and stopping, and carries it out through
        // session.run by command key. The callback shows a refusal to the user and also returns
        // it, and the flag reports which of the two was done.
        auto reply = selection.launch (*edit, [&session, &host] (const juce::String& key, const juce::var& args)
        {
            auto answer = session.run (key, args);

            // A refusal of what the selection ran is said, as a press on the deck says it.
            dawcore::showRefusal (host, answer);

            return answer;
        }, &stopped);
        call.host.deckSelectionChanged();

        // An answer that is no object is replaced by an empty one so the properties below have
        // somewhere to go. It has no "ok", so no action is claimed for it.
        if (! reply.isObject())
            reply = juce::var (new juce::DynamicObject());

        auto* o = reply.getDynamicObject();
        o->setProperty ("track", channel);
        o->setProperty ("scene", scene);

        if ((bool) o->getProperty ("ok"))
            o->setProperty ("action", stopped ? "stopped" : "launched");

        return reply;
    }

    /** slot.select { track, scene }: selects the pad (and the track) where the deck shows;
        with no track, lets the selection go. */
    juce::var select (Call& call)
    {
        auto* edit = call.edit();

        // Only a host that plainly says it has no deck panel is refused; one that gives no answer
        // may still hold a selection.
        if (edit == nullptr || call.host.hasDeckPanel() == std::optional<bool> (false))
            return Call::fail ("no Rizu Vuva");

        auto& selection = call.session.deckSelection();
        const auto name = call.strArg ("track");

        if (name.isEmpty())
        {
            // Letting go needs no scene and does not bring the deck into view. The panel is told
            // so it can redraw.
            selection.clear();
            call.host.deckSelectionChanged();
            return launcherargs::replyWith ({ { "released", true } });
        }

        if (call.session.tracks().trackById (name) == nullptr)
            return Call::fail (call.session.noChannel (name));

        int scene = -1;

        // scene stays -1 when the argument is missing, and the second half of the test catches
        // that.
        if (call.intArg ("scene", -1, 0, 511, scene).isNotEmpty() || scene < 0)
            return Call::fail ("slot.select needs a scene index in 0..511");

        // All arguments are checked by now, so a refused call neither opens the deck nor changes
        // either selection. The host is notified last, when track and pad are both set.
        call.host.showDeck();
        dawcore::selectTrack (call.session, name);
        selection.select (*edit, name, scene);
        call.host.deckSelectionChanged();
        return launcherargs::replyWith ({ { "deck_selection", selection.toVar() } });
    }

    // Sets the loop's start, its length or both, in beats, and replies with what the clip then
    // holds.
    juce::var setLoopRegion (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        const bool hasStart = call.hasArg ("start_beats"), hasLength = call.hasArg ("length_beats");
        // -1 stands for "not given" here and in setSlotLoopRegion. start_beats 4 alone hands on 4
        // and -1.
        const double start = hasStart ? (double) call.args["start_beats"] : -1.0;
        const double length = hasLength ? (double) call.args["length_beats"] : -1.0;

        // Negative values from the caller are refused so that they cannot pass for the -1 marker.
        // A length of 0 is allowed and means following the grid.
        if ((hasStart && start < 0.0) || (hasLength && length < 0.0))
            return Call::fail ("slot.set_loop_region takes non-negative beats (0 length = follow the loop grid)");

        if (! hasStart && ! hasLength)
            return Call::fail ("slot.set_loop_region needs start_beats and/or length_beats");

        call.beginStep ("slot loop region");

        if (! dawsession::setSlotLoopRegion (*pad.track, pad.scene, start, length))
            return Call::fail ("no loopable clip in that slot");

        // The pointer is dereferenced without a test, relying on setSlotLoopRegion having just
        // succeeded on a clip in this same pad.
        auto& clip = *padClip (*pad.track, pad.scene);
        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("loop_start_beats", dawsession::slotLoopStartBeats (clip));
        // This is the length the clip now has, not the argument. With length_beats 0 the reply
        // gives the clip's own loop length, and the flag below says that it follows the grid.
        o->setProperty ("loop_length_beats", clip.getLoopLengthBeats().inBeats());
        o->setProperty ("loop_follows_grid", dawsession::slotLoopLenOverrideBeats (clip) <= 0.0);
        return reply;
    }
}

namespace dawcmd
{
void registerLauncherSlotSessionCases (SessionCaseTable& table)
{
    using namespace launcher_slot_session_detail;

    // Each number is the key its handler is found by. An entry is a plain assignment, so using a
    // number twice would replace the earlier handler.
    table[10814] = setClip;
    table[10946] = audition;
    table[10815] = clear;
    table[10816] = launch;
    table[10951] = record;
    table[10817] = stop;
    table[10821] = setFollowAction;
    table[10948] = setPlayMode;
    table[10949] = duplicate;
    table[10996] = move;
    table[11021] = setLoopRegion;
    table[10944] = toArrangement;
    table[10985] = launchSelected;
    table[11078] = select;
}
}
