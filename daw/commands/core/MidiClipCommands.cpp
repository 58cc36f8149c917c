// The MIDI clip and note commands that run on the session alone: a MIDI clip added to a MIDI
// track, empty clips over the time selection or at the playhead on the focused track, and notes
// written into a clip one at a time or in batches.
#include "daw/commands/core/MidiArgs.h"
#include "daw/core/EmptyMidiClips.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawMidiClips.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/midi/MidiList.h"
#include "engine/playback/TransportControl.h"

namespace midi_clip_commands_detail
{
    using Call = dawcmd::Call;
    using namespace midiargs;

    // Adds an empty MIDI clip to the named MIDI track, or answers with the clip that already
    // covers the asked span. Bad arguments are refused before the undo step opens, so they leave
    // no empty step in the history.
    juce::var midiAddClip (Call& call)
    {
        juce::var refusal;
        auto* track = namedTrack (call, refusal);

        if (track == nullptr)
            return refusal;

        if (! dawsession::isMidiTrack (*track))
            return Call::fail (track->getName() + " is an audio track " + dash() + " MIDI clips go on a MIDI track (track.add_midi)");

        // These defaults stand for absent keys: a clip at the start of the timeline, four seconds
        // long.
        double start = 0.0, length = 4.0;
        juce::String error;

        if (call.hasArg ("start_s") && ! call.numArg ("start_s", 0.0, timelineEndS, start, error))
            return Call::fail ("midi.add_clip: " + error);

        if (call.hasArg ("length_s") && ! call.numArg ("length_s", 1e-6, timelineEndS, length, error))
            return Call::fail ("midi.add_clip: " + error);

        // A short length is raised rather than refused: length_s 0.1 gives a clip of 0.5 s, and
        // `raised` carries that into the reply so the caller learns its number was not kept.
        const bool raised = length < shortestMidiClipS;
        length = std::max (length, shortestMidiClipS);

        // A MIDI clip that covers the whole span, measured with the raised length, is answered
        // instead of stacking a second one over it. The slack forgives 1 ms at either end: for
        // start 2 and length 4, a clip from 2.0005 to 6 counts, one that ends at 5.9 does not.
        for (auto* clip : track->getClips())
        {
            if (dynamic_cast<te::MidiClip*> (clip) == nullptr)
                continue;

            const auto span = clip->getPosition();

            if (span.getStart().inSeconds() <= start + spanSlackS && span.getEnd().inSeconds() >= start + length - spanSlackS)
            {
                call.host.status (track->getName() + " already has a MIDI clip over that span");
                return Call::midiClipReply (*track, *clip, true, false);
            }
        }

        // With same_gesture set no step is opened here, so the new clip falls into the undo step
        // that is already current.
        if (! boolOr (call, "same_gesture", false))
            call.beginStep ("add MIDI clip");

        auto clip = track->insertMIDIClip (te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::midi),
                                           { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + length) });

        if (clip == nullptr)
            return Call::fail ("could not add MIDI clip");

        // Clip commands address clips by index, so the order is settled before the host rebuilds
        // its views and the reply is put together.
        dawsession::sortClipsNow (*track);

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);

        return Call::midiClipReply (*track, *clip, false, raised);
    }

    // Writes one note as a counted undo step. Numbers outside their range are pulled in, not
    // refused: pitch 140 becomes 127, a negative start 0, a zero length 0.01 beat and velocity 0
    // becomes 1. Fractions of pitch and velocity are floored.
    juce::var midiAddNote (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto* clip = namedMidiClip (call);

        if (clip == nullptr)
            return Call::fail (noMidiClip);

        const int pitch = std::clamp (intOr (call, "pitch", 60), 0, 127);
        const double start = std::max (numberOr (call, "start_beat", 0.0), 0.0);
        const double length = std::max (numberOr (call, "length_beats", 1.0), 0.01);
        const int velocity = std::clamp (intOr (call, "velocity", 100), 1, 127);

        call.beginStep ("add MIDI note");
        auto* um = &call.edit()->getUndoManager();

        // The overlap pass gets the same undo manager as the note, so one undo takes back both the
        // note and whatever the pass changed around it.
        if (auto* note = clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (start), te::BeatDuration::fromBeats (length),
                                                      velocity, 0, um))
            dawsession::resolveNoteOverlaps (*clip, { note }, um);

        call.host.clipsChanged ({});
        return Call::ok();
    }

    juce::var midiAddNotes (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto* clip = namedMidiClip (call);

        if (clip == nullptr)
            return Call::fail (noMidiClip);

        const auto notes = call.args.getProperty ("notes", {});

        if (! notes.isArray() || notes.size() == 0)
            return Call::fail ("midi.add_notes needs notes [{pitch, start_beat, length_beats, velocity?}]");

        // An oversized batch is refused whole instead of cut short. Only the first of several
        // calls may carry replace, because a later one would clear what the earlier calls wrote.
        if (notes.size() > dawsession::maxNotesPerBatch)
            return Call::fail ("midi.add_notes takes up to " + juce::String (dawsession::maxNotesPerBatch) + " notes a call and was sent "
                               + juce::String (notes.size())
                               + ": nothing was written. Send them in calls of that size - replace:true on the first only");

        const bool replace = boolOr (call, "replace", false);
        // Counted before the batch runs, because a replace does away with these notes. Replacing
        // 12 notes answers removed 12, while note_count is read afterwards from the finished clip.
        const int before = clip->getSequence().getNumNotes();

        beginUncountedStep (call, "compose MIDI");
        const int added = dawsession::addNotesBatch (*clip, notes, replace, &call.edit()->getUndoManager());
        call.host.clipsChanged ({});

        auto reply = Call::ok();
        put (reply, "added", added);

        if (replace)
            put (reply, "removed", before);

        put (reply, "note_count", clip->getSequence().getNumNotes());
        return reply;
    }

    /** midi.insert_at_selection: an empty clip over the time selection on each lane it spans,
        else one at the playhead on the focused track, all as one step. */
    juce::var midiInsertAtSelection (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // Opened ahead of both attempts, so clips made on several lanes are undone together.
        call.beginStep ("insert MIDI clip");
        auto& session = call.session;

        // The time selection wins; the playhead and the focused track are used only when nothing
        // could be made over it.
        if (dawcore::emptymidi::makeOverSelection (session))
            return Call::ok();

        const double at = std::max (edit->getTransport().getPosition().inSeconds(), 0.0);

        if (! dawcore::emptymidi::makeAt (session, session.selection().focused, at, 0.0, true))
            return Call::fail ("select a time range on a MIDI track (or select a MIDI track) first");

        return Call::ok();
    }
}

namespace dawcmd
{
// The number alone ties a command to its handler here; a number used twice would keep just the
// later assignment.
void registerMidiClipSessionCases (SessionCaseTable& table)
{
    using namespace midi_clip_commands_detail;

    table[10885] = midiAddClip;
    table[10886] = midiAddNote;
    table[10887] = midiAddNotes;
    table[11024] = midiInsertAtSelection;
}
}
