// The MIDI commands that run on the session alone: controller curves, removing a note,
// quantising a named clip or the one open in the note editor, velocities of a named clip,
// auditioning a note on a track's instrument, MPE, written arpeggios, step patterns and cells,
// the chord progression, the key and the track arpeggiator. Each case finds its target from
// the edit, refuses with the exact text and hands the edit work to the session's MIDI
// operations; the views hear what changed from the host.
#include "daw/commands/core/MidiArgs.h"
#include "daw/core/Session.h"
#include "daw/instruments/ArpPlugin.h"

#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawMidiClips.h"
#include "daw/session/DawMidiCurves.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawStepClips.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotOrganisation.h"

#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <algorithm>
#include <cmath>

namespace midi_session_commands_detail
{
    namespace te = tracktion::engine;
    using Call = dawcmd::Call;
    using namespace midiargs;

    /** What the MIDI edits changed: a picture of the clips shows it on its next paint. */
    void repaintTimeline (Call& call)
    {
        call.host.clipsChanged (dawcore::ClipChange {});
    }

    /** The MIDI clip { track, clip } names, or null with the refusal (no edit, no such clip). */
    te::MidiClip* targetClip (Call& call, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = Call::fail (noEdit);
            return nullptr;
        }

        auto* clip = namedMidiClip (call);

        if (clip == nullptr)
            refusal = Call::fail (noMidiClip);

        return clip;
    }

    /** A step clip's cells changed (and, when `made`, the clip is new): the views show it. */
    void showStepEdit (Call& call, bool made)
    {
        dawcore::ClipChange change;
        // Only a new clip asks for a rebuild; changed cells in an existing one do not.
        change.rebuild = made ? dawcore::ClipChange::Rebuild::yes : dawcore::ClipChange::Rebuild::no;
        call.host.clipsChanged (change);
    }

    juce::String silentText (te::AudioTrack& track)
    {
        return dawsession::silentClipNote (track);
    }

    /** The MIDI track a step command names, or none with the refusal to answer (an audio
        track holds no step clip). */
    te::AudioTrack* stepTrackOf (Call& call, juce::var& refusal)
    {
        // namedTrack has already filled the refusal for a missing edit or track, so only the audio
        // track needs its own text here. A null result therefore comes with a refusal in each
        // case.
        auto* track = namedTrack (call, refusal);

        if (track != nullptr && ! dawsession::isMidiTrack (*track))
        {
            refusal = Call::fail (track->getName() + " is an audio track " + dash()
                                  + " a step clip goes on a MIDI track (track.add_drum_kit)");
            return nullptr;
        }

        return track;
    }

    // Writes controller points into a clip, joined by filled-in events unless step is asked for.
    // Controller and points are checked before the undo step opens.
    juce::var midiAddCc (Call& call)
    {
        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();

        const auto controller = call.strArg ("controller");

        if (controller.isEmpty())
            return Call::fail ("midi.add_cc needs a controller (a CC number 0-127 or 'pitch_bend')");

        // A negative type means the text names no controller. Only its first 24 characters are
        // quoted, which keeps the refusal short whatever was sent.
        if (dawsession::controllerTypeFor (controller) < 0)
            return Call::fail ("midi.add_cc: \"" + controller.substring (0, 24) + "\" is not a controller - a number 0-127 "
                               "(1 mod wheel, 11 expression, 74 cutoff), \"cc<n>\" or \"pitch_bend\"");

        const auto points = call.args.getProperty ("points", {});

        if (! points.isArray() || points.size() == 0)
            return Call::fail ("midi.add_cc needs points [{beat, value}]");

        beginUncountedStep (call, "MIDI CC");

        const bool step = boolOr (call, "step", false);
        const bool replace = boolOr (call, "replace", false);
        // A whole note holds as many beats as the signature's denominator, so this is a
        // thirty-second note in beats: 4 / 32 = 0.125 in 4/4 and 8 / 32 = 0.25 in 6/8.
        const double spacing = denominatorAtStart (*edit) / 32.0;
        const int added = dawsession::addControllerCurve (*clip, controller, points, replace, &edit->getUndoManager(), ! step, spacing);
        repaintTimeline (call);

        auto reply = Call::ok();
        put (reply, "added", added);
        put (reply, "points", points.size());
        // True only when more events were written than points were sent: two points that became 17
        // events count as filled, two that stayed two do not.
        put (reply, "filled", ! step && added > points.size());
        return reply;
    }


    // Removes one note by its place in the sequence's list. The places after it move down by one,
    // so a caller who removes several by index should start from the highest.
    juce::var midiRemoveNote (Call& call)
    {
        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        // A missing note index becomes -1 and is caught by the range check below, as is any index
        // in an empty clip.
        const int index = intOr (call, "note", -1);
        auto& sequence = clip->getSequence();

        if (! juce::isPositiveAndBelow (index, sequence.getNumNotes()))
            return Call::fail ("note index out of range");

        call.beginStep ("remove MIDI note");
        sequence.removeNote (*sequence.getNotes()[index], &call.edit()->getUndoManager());
        repaintTimeline (call);
        return Call::ok();
    }


    /** midi.quantize's bare form: the clip open in the note editor, to that editor's grid. */
    juce::var quantizeOpenNotes (Call& call)
    {
        // Works on the clip the host reports as open, with that editor's grid at full strength and
        // no swing. A missing edit or no open clip is refused before the undo step.
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const auto open = call.host.openNotes();

        if (open.clip == nullptr)
            return Call::fail ("open a MIDI clip to quantize");

        beginUncountedStep (call, "quantize MIDI");
        const int moved = dawsession::quantizeNotes (*open.clip, open.gridBeats, 1.0, 0.0, &edit->getUndoManager());
        // The note editor is told here, where the named form sends the general clip change
        // instead.
        call.host.openNotesEdited();

        auto reply = Call::ok();
        put (reply, "moved", moved);
        return reply;
    }

    // Moves the notes of the named clip towards a grid and answers how many moved. Strength and
    // swing are clamped to 0-1, so strength 1.5 acts as 1.
    juce::var midiQuantize (Call& call)
    {
        // The bare form needs both keys to be missing. A grid without a track stays in the named
        // form and is refused there if no clip can be found.
        if (call.strArg ("track").isEmpty() && ! call.hasArg ("grid"))
            return quantizeOpenNotes (call);

        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();

        // The second argument is the beats in a quarter note, which turns the note values of the
        // grid text into beats: 4 * 0.25 = 1 in 4/4, 8 * 0.25 = 2 in 6/8.
        const double grid = dawsession::gridStringToBeats (call.strArg ("grid"), denominatorAtStart (*edit) * 0.25);

        // Written as a negated comparison so that a NaN is refused together with zero and negative
        // grids.
        if (! (grid > 0.0))
            return Call::fail ("midi.quantize needs a grid like \"1/16\", \"1/8\", \"1/8T\"");

        const double strength = std::clamp (numberOr (call, "strength", 1.0), 0.0, 1.0);
        const double swing = std::clamp (numberOr (call, "swing", 0.0), 0.0, 1.0);

        beginUncountedStep (call, "quantize MIDI");
        const int moved = dawsession::quantizeNotes (*clip, grid, strength, swing, &edit->getUndoManager());
        repaintTimeline (call);

        auto reply = Call::ok();
        put (reply, "moved", moved);
        return reply;
    }


    // Switches the clip's MPE mode, on when the key is absent. The reply reads the mode back from
    // the clip.
    juce::var midiSetMpe (Call& call)
    {
        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        call.beginStep ("set MPE");
        clip->setMPEMode (boolOr (call, "on", true));

        auto reply = Call::ok();
        put (reply, "mpe", clip->getMPEMode());
        return reply;
    }


    // Collects the asked changes in a VelocityEdit and applies them in one go. The filters pitch,
    // start_beat and end_beat choose notes but change nothing by themselves.
    juce::var midiSetVelocity (Call& call)
    {
        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();

        dawsession::VelocityEdit change;

        // Fields are set only for keys that were given, so the struct's own defaults stand for the
        // rest. The fallbacks in these lines serve for a number that is not finite.
        if (call.hasArg ("value"))      change.value = intOr (call, "value", -1);
        if (call.hasArg ("add"))        change.add = intOr (call, "add", 0);
        if (call.hasArg ("humanize"))   change.humanize = std::clamp (numberOr (call, "humanize", 0.0), 0.0, 1.0);
        if (call.hasArg ("pitch"))      change.pitch = intOr (call, "pitch", -1);
        if (call.hasArg ("seed"))       change.seed = intOr (call, "seed", 1);
        if (call.hasArg ("start_beat")) change.startBeat = numberOr (call, "start_beat", 0.0);
        if (call.hasArg ("end_beat"))   change.endBeat = numberOr (call, "end_beat", -1.0);

        if (call.hasArg ("scale"))
        {
            juce::String error;

            // Unlike humanize, which is clamped, a scale outside 0-8 is refused, since numArg
            // reports the range in its error.
            if (! call.numArg ("scale", 0.0, 8.0, change.scale, error))
                return Call::fail ("midi.set_velocity: " + error);
        }

        // Each test matches a setting that would change nothing: a negative value, a scale of 1,
        // an add of 0 and no humanize. {pitch: 36, add: 0} is therefore refused before it can open
        // an empty undo step.
        if (change.value < 0 && change.scale == 1.0 && change.add == 0 && ! (change.humanize > 0.0))
            return Call::fail ("midi.set_velocity needs one of value / scale / add / humanize");

        beginUncountedStep (call, "set MIDI velocity");
        const int changed = dawsession::setNoteVelocities (*clip, change, &edit->getUndoManager());
        repaintTimeline (call);

        auto reply = Call::ok();
        put (reply, "changed", changed);
        return reply;
    }


    // Replaces the clip's notes with an arpeggio over the given chord and reports how many notes
    // went and came.
    juce::var midiArpeggiate (Call& call)
    {
        juce::var refusal;
        auto* clip = targetClip (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();

        // getArray gives null for anything that is not a list, so a missing chord and a single
        // number are refused alike.
        auto* list = call.args.getProperty ("chord", {}).getArray();

        if (list == nullptr || list->isEmpty())
            return Call::fail ("midi.arpeggiate needs chord:[pitches]");

        juce::Array<int> chord;

        // Flooring differs from a bare cast below zero: -0.5 becomes -1, where the cast would make
        // it pitch 0.
        for (auto& p : *list)
            chord.add ((int) std::floor ((double) p));

        const double rate = numberOr (call, "rate_beats", 0.25);
        const int octaves = intOr (call, "octaves", 1);
        const double length = numberOr (call, "length_beats", 4.0);

        // Checked before the undo step and the first write, which is what lets the refusal say the
        // notes were left as they are.
        if (const auto problem = dawsession::arpeggiateProblem (chord, rate, octaves, length); problem.isNotEmpty())
            return Call::fail (problem + " " + dash() + " the clip's notes were left as they are");

        // Counted now because the old notes are gone once the arpeggio is written.
        const int removed = clip->getSequence().getNumNotes();
        beginUncountedStep (call, "arpeggiate");

        // Read once and used twice: the arpeggio is written from this beat, and the reply names
        // the same one.
        const double firstBeat = dawsession::midiFirstBeat (*clip);
        const int notes = dawsession::arpeggiate (*clip, chord, call.strArg ("pattern"), rate, octaves, length,
                                                  numberOr (call, "gate", 0.9), intOr (call, "velocity", 100),
                                                  &edit->getUndoManager(), firstBeat);
        repaintTimeline (call);

        auto reply = Call::ok();
        // A negative result from arpeggiate is answered as 0 notes.
        put (reply, "notes", std::max (notes, 0));
        put (reply, "removed", removed);
        put (reply, "first_beat", firstBeat);
        return reply;
    }


    // Sets the song's chord progression. It belongs to the edit, so no track or clip is looked up.
    juce::var chordSet (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        auto* list = call.args.getProperty ("chords", {}).getArray();

        // Only a missing or non-list value is refused; an empty list goes on and clears the
        // progression.
        if (list == nullptr)
            return call.needs ("chords: a list of names ([\"I\", \"vi\", \"IV\", \"V\"]) - or [] to clear the progression");

        juce::StringArray names;

        for (auto& c : *list)
            names.add (c.toString());

        double beatsPerChord = 4.0;
        juce::String error;

        if (call.hasArg ("beats_per_chord") && ! call.numArg ("beats_per_chord", 0.25, 256.0, beatsPerChord, error))
            return Call::fail ("chord.set: " + error);

        // Measured before the new chords are set: four chords over a progression of six answer
        // cleared 6.
        const int cleared = (int) dawsession::chordProgression (*edit).size();
        call.beginStep ("set chord progression");
        const int chords = dawsession::setChordProgression (*edit, names, beatsPerChord);
        repaintTimeline (call);

        auto reply = Call::ok();
        put (reply, "chords", chords);
        put (reply, "cleared", cleared);
        return reply;
    }


    //==============================================================================
    juce::var stepProgram (Call& call)
    {
        // Programs a whole step pattern on a MIDI track from rows of notes and steps. The
        // arguments are checked before the step opens, and the reply tells which notes found no
        // row.
        juce::var refusal;
        auto* track = stepTrackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        int steps = 16;

        if (call.hasArg ("num_steps"))
        {
            double n = 0;
            juce::String error;

            if (! call.numArg ("num_steps", dawsession::fewestPatternSteps, dawsession::mostPatternSteps, n, error))
                return Call::fail ("step.program: " + error);

            // The range was checked on the double, so this only drops a fraction: 16.7 gives 16
            // steps.
            steps = (int) n;
        }

        const auto rows = call.args.getProperty ("beats", {});

        if (! rows.isArray())
            return call.needs ("beats: a list of rows ([{note, steps: [0, 4, 8, 12]}]) - or [] to clear the grid");

        // Must be asked before programming, which can create the clip. Afterwards the answer would
        // be yes either way and the views would not be told to rebuild for a new one.
        const bool hadClip = dawsession::trackStepClip (*track) != nullptr;
        call.beginStep ("program step beat");

        juce::Array<int> leftOut;
        int cleared = 0;
        // The last two arguments are filled by the call: the notes that got no row, and the count
        // answered as cleared.
        const int channels = dawsession::programStepBeat (*track, rows, steps, &leftOut, &cleared);

        showStepEdit (call, ! hadClip);

        auto reply = Call::ok();
        put (reply, "channels", channels);
        put (reply, "cleared", cleared);

        if (! leftOut.isEmpty())
        {
            // The reply needs a list of var, so the plain ints are copied over one by one.
            juce::Array<juce::var> notes;

            for (int n : leftOut)
                notes.add (n);

            put (reply, "left_out", notes);
            put (reply, "note", "a step clip holds " + juce::String (te::StepClip::maxNumChannels)
                                + " rows: these notes found none and were not programmed");
        }

        // The pattern is written even when it cannot be heard; the text only tells the caller so.
        if (const auto silent = silentText (*track); silent.isNotEmpty())
            put (reply, "silent", silent);

        return reply;
    }


    // Switches one cell of a step clip, making the clip when the track has none and the cell is to
    // be on. The clip comes either from an explicit index or from the track.
    juce::var stepSetCell (Call& call)
    {
        juce::var refusal;
        auto* track = stepTrackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        if (! call.hasArg ("note"))
            return call.needs ("note: the row's MIDI note (36 = kick)");

        if (! call.hasArg ("step"))
            return call.needs ("step: the cell's index in the pattern (0 = the first sixteenth)");

        double noteValue = 0, stepValue = 0;
        juce::String error;

        // 511 is only an outer bound; the pattern's real length is tested below. The || stops at
        // the first bad number, so the error speaks of that one.
        if (! call.numArg ("note", 0.0, 127.0, noteValue, error) || ! call.numArg ("step", 0.0, 511.0, stepValue, error))
            return Call::fail ("step.set_cell: " + error);

        const int note = (int) noteValue, step = (int) stepValue;
        const bool on = boolOr (call, "on", true);
        te::StepClip* clip = nullptr;

        if (call.hasArg ("clip"))
        {
            const int index = intOr (call, "clip", -1);
            // JUCE arrays give null for an index outside them, so a bad index and a clip of
            // another kind end in the same refusal.
            clip = dynamic_cast<te::StepClip*> (track->getClips()[index]);

            if (clip == nullptr)
                return Call::fail ("step.set_cell: clip " + juce::String (index) + " on " + track->getName() + " is not a step clip");
        }
        else
        {
            clip = dawsession::trackStepClip (*track);
        }

        // Without a clip the length is that of the one created further down, which is also given
        // 16 steps; the two numbers have to stay equal. Step 16 is then refused and 15 is the last
        // allowed.
        const int numSteps = clip != nullptr ? dawsession::stepClipNumSteps (*clip) : 16;

        if (step >= numSteps)
            return Call::fail ("step.set_cell: step " + juce::String (step) + " is past the pattern's end - it has "
                               + juce::String (numSteps) + " steps (0-" + juce::String (numSteps - 1)
                               + "); step.program {num_steps} makes it longer");

        // Switching off a cell whose row does not exist is a success with changed false and
        // channel -1. It is answered before the undo step, so no clip is made just to hold an off
        // cell.
        if (! on && (clip == nullptr || dawsession::stepChannelFor (*clip, note, false) < 0))
        {
            return stepCellReply (*track, -1, false, false,
                                        "no row plays note " + juce::String (note) + " there: the cell was already off");
        }

        // In these three, -1 stands for a value that was not given and is passed on as such.
        const int velocity = call.hasArg ("velocity") ? intOr (call, "velocity", -1) : -1;
        const double gate = call.hasArg ("gate") ? numberOr (call, "gate", -1.0) : -1.0;
        const float probability = call.hasArg ("probability") ? (float) numberOr (call, "probability", -1.0) : -1.0f;

        // same_gesture lets several cells share the undo step that the first of them opened.
        if (! boolOr (call, "same_gesture", false))
            call.beginStep ("set step cell");

        // Remembered before ensureStepClip fills the pointer, since the views need to know whether
        // the clip is new.
        const bool made = clip == nullptr;

        if (made)
            clip = dawsession::ensureStepClip (*track, 16);

        if (clip == nullptr)
            return Call::fail ("couldn't create a step clip");

        const int channel = dawsession::setStepCell (*clip, note, step, on, velocity, gate, probability);

        // Comes before the row check, so a clip created above is shown even if the note then finds
        // no row.
        showStepEdit (call, made);

        if (channel < 0)
            return Call::fail ("no row for note " + juce::String (note) + ": a step clip holds "
                               + juce::String (te::StepClip::maxNumChannels) + " rows and every one is another note's");

        return stepCellReply (*track, channel, on, true, {});
    }


    // Sets the key from a given time on. Tonic, scale and time are all checked before the undo
    // step opens.
    juce::var keySet (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const auto tonic = call.strArg ("tonic");
        const auto scale = call.strArg ("scale");

        if (tonic.trim().isEmpty())
            return Call::fail (juce::String::fromUTF8 ("key.set needs a tonic (C, A#, Bb, \xe2\x80\xa6)"));

        if (! dawsession::tonicIsValid (tonic))
            return Call::fail ("key.set: \"" + tonic.substring (0, 24) + "\" is not a note name (C, A#, Bb)");

        if (! dawsession::scaleIsKnown (scale))
            return Call::fail ("key.set: unknown scale \"" + scale.substring (0, 24) + "\" (major, minor, or a mode: "
                               + te::Scale::getScaleStrings().joinIntoString (", ") + ")");

        // Without at_s the key applies from the start of the song.
        double at = 0.0;
        juce::String error;

        if (call.hasArg ("at_s") && ! call.numArg ("at_s", 0.0, timelineEndS, at, error))
            return Call::fail ("key.set: " + error);

        call.beginStep ("set key");
        // The tonic is trimmed for the conversion, as it was for the check that it is not empty.
        dawsession::setKeyChange (*edit, at, dawsession::tonicToPitch (tonic.trim()), dawsession::parseScale (scale));
        repaintTimeline (call);
        call.host.snapshotOwed (false);

        auto reply = Call::ok();
        put (reply, "keys", edit->pitchSequence.getNumPitches());
        return reply;
    }

    //==============================================================================
    juce::var trackSetArp (Call& call)
    {
        // Adds, changes or removes the arpeggiator of a track, depending on `on` and on whether
        // one is there already.
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto id = call.strArg ("track");
        auto* track = call.session.tracks().trackById (id);

        // The master and the returns are not found as tracks, so their ids get a text that says
        // why instead of "no track".
        if (track == nullptr)
            return Call::fail (id == "master" || id.startsWith ("return:") ? "MIDI FX go on instrument tracks, not " + id
                                                                            : "no track " + id);

        const bool on = boolOr (call, "on", true);

        // Parameters are checked only for switching on, as the call may carry none that matter
        // when the arpeggiator goes.
        if (on)
            if (const auto problem = te::ArpPlugin::paramsProblem (call.args); problem.isNotEmpty())
                return Call::fail (problem + " - nothing was changed");

        call.beginStep ("set arpeggiator");
        // Looked up before the change because three later decisions rest on it: the audio track
        // refusal, cutting held notes and whether the track list changed.
        auto* existing = dawsession::trackArp (*track);

        if (on && existing == nullptr && ! dawsession::isMidiTrack (*track))
            return Call::fail (id + " is an audio track " + dash() + " MIDI FX go on MIDI tracks (track.add_midi); drop the "
                                    "Arpeggiator in the empty space below the tracks for a new one");

        // Has to run while the old plugin still exists, so that notes it leaves sounding can be
        // cut before it is switched off.
        if (! on && existing != nullptr)
            call.session.cutNotesLeftBy (*existing, *track);

        juce::StringArray unknown;
        auto* arp = dawsession::setTrackArp (*track, on, call.args, &unknown);

        if (on && arp == nullptr)
            return Call::fail ("could not create the arpeggiator on " + id);

        // True when exactly one of the two is null, so the arpeggiator has appeared or gone. A
        // mere change of parameters does not refresh the tracks.
        if ((arp == nullptr) != (existing == nullptr))
            call.host.tracksChanged();

        auto reply = Call::ok();
        put (reply, "enabled", arp != nullptr);

        if (arp != nullptr)
            put (reply, "arp", arp->getArpVar());

        // Names the parameters that were not recognised, so the caller can see which part of its
        // request had no effect.
        if (! unknown.isEmpty())
            put (reply, "unknown_params", unknown.joinIntoString (", "));

        return reply;
    }
}

// Builds the reply that stepSetCell gives both for a written cell and for one that was already
// off. `note` is a remark in words here, not a pitch.
juce::var midiargs::stepCellReply (te::AudioTrack& track, int channel, bool on, bool changed, const juce::String& note)
{
    auto reply = dawcmd::Call::ok();
    put (reply, "channel", channel);
    put (reply, "on", on);
    put (reply, "changed", changed);

    if (note.isNotEmpty())
        put (reply, "note", note);

    // Added on success too: a cell can be set correctly on a track that plays no MIDI.
    if (! dawsession::trackPlaysMidi (track))
        put (reply, "silent", dawsession::silentClipNote (track));

    return reply;
}

int midiargs::denominatorAtStart (te::Edit& edit)
{
    // This is the number of beats in a whole note: 4 in 4/4, 8 in 6/8. Callers take a quarter of
    // it for a quarter note. The floor of 1 keeps the grids derived from it above zero.
    return std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition::fromSeconds (0.0)).getDenominator(), 1);
}

// Sounds a note without writing it anywhere, so there is no undo step and no clip change to
// report.
juce::var midiargs::noteAudition (dawcmd::Call& call)
{
    using Call = dawcmd::Call;
    juce::var refusal;
    auto* track = namedTrack (call, refusal);

    if (track == nullptr)
        return refusal;

    if (! dawsession::isMidiTrack (*track) || dawsession::trackInstrument (*track) == nullptr)
        return Call::fail (track->getName() + " has no instrument to play a note on (a MIDI track with an instrument - "
                                              "track.set_instrument)");

    // A missing note becomes -1 and is refused, because there is no sensible pitch to assume.
    // Velocity has a default and is clamped instead: 200 plays as 127.
    const int note = intOr (call, "note", -1);

    if (! juce::isPositiveAndBelow (note, 128))
        return Call::fail ("note.audition needs a note 0-127");

    const int velocity = std::clamp (intOr (call, "velocity", 110), 1, 127);
    // Plays on channel 1, stops a guide note that is still sounding and lets this one release
    // itself, so no second command is needed to end it.
    track->playGuideNote (note, 1, velocity, true, false, true);
    call.host.noteSounded (*track, note);

    auto reply = Call::ok();
    put (reply, "track", track->getName());
    put (reply, "note", note);
    put (reply, "velocity", velocity);
    return reply;
}

namespace dawcmd
{
// noteAudition sits in midiargs, outside the detail namespace, because the shared header declares
// it; the other handlers are found through the using directive.
void registerMidiSessionCases (SessionCaseTable& table)
{
    using namespace midi_session_commands_detail;

    table[10888] = midiAddCc;
    table[10889] = midiRemoveNote;
    table[10890] = midiQuantize;
    table[10904] = midiSetMpe;
    table[11008] = midiSetVelocity;
    table[10905] = chordSet;
    table[10906] = keySet;
    table[10909] = midiArpeggiate;
    table[10907] = stepProgram;
    table[10908] = stepSetCell;
    table[10910] = trackSetArp;
    table[11076] = midiargs::noteAudition;
}
}
