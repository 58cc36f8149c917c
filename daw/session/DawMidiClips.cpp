/*
 * Edits the notes of a MIDI clip's sequence in place and answers how many notes each call touched.
 * A batch is clamped and written first, then handed to the overlap settling as its winners, so new
 * notes beat those already there. Settling plans on copies of the note positions and changes the
 * sequence in a second pass. Quantising and velocity edits work on the notes directly and do not
 * settle overlaps, and quantising expects its grid in beats, as the grid text reader gives it.
 */
#include "DawMidiClips.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include <algorithm>
#include <cmath>

namespace dawsession
{
namespace te = tracktion::engine;

namespace midi_clips_detail
{
    /** Starts or ends closer than this count as the same place. */
    constexpr double sameBeat = 1e-6;
    /** The shortest note that survives an overlap. */
    constexpr double shortestKeptNote = 1.0 / 32.0;
    /** The shortest note a batch writes. */
    constexpr double shortestWrittenNote = 0.01;
    /** Tolerance at the clip's first beat when quantising. */
    constexpr double originSlack = 1e-9;

    /** One note while overlaps are settled. */
    struct Ent
    {
        te::MidiNote* note = nullptr;
        double start = 0, end = 0;
        /** Where the note was before settling. */
        double oldStart = 0, oldEnd = 0;
        int pitch = 0;
        bool given = false, remove = false;
    };

    /** The clip's first sequence beat with its offset, looping or not. */
    double contentStartBeat (te::MidiClip& clip)
    {
        return clip.getLoopStartBeats().inBeats() + clip.getOffsetInBeats().inBeats();
    }

    // Rounds down, so 60.9 reads as 60. A missing key gives the fallback, and so does an entry
    // that is not an object.
    int intOf (const juce::var& object, const char* key, int fallback)
    {
        const auto v = object.getProperty (key, {});
        return v.isVoid() ? fallback : (int) std::floor ((double) v);
    }

    // Infinity and NaN also give the fallback, since they would pass through the callers' std::max
    // limits or spoil the beat arithmetic.
    double numberOf (const juce::var& object, const char* key, double fallback)
    {
        const auto v = object.getProperty (key, {});
        const auto d = v.isVoid() ? fallback : (double) v;
        return std::isfinite (d) ? d : fallback;
    }
}

int addNotesBatch (te::MidiClip& clip, const juce::var& notes, bool replace, juce::UndoManager* um)
{
    using namespace midi_clips_detail;
    auto* list = notes.getArray();

    // Tested before the clear below, so a value that is not an array leaves the clip as it was
    // even with replace. An empty array with replace does empty it.
    if (list == nullptr)
        return 0;

    auto& sequence = clip.getSequence();

    if (replace)
        sequence.clear (um);

    juce::Array<te::MidiNote*> added;
    const int count = std::min (list->size(), maxNotesPerBatch);
    added.ensureStorageAllocated (count);

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = list->getReference (i);
        const int pitch = std::clamp (intOf (entry, "pitch", 60), 0, 127);
        const double start = std::max (numberOf (entry, "start_beat", 0.0), 0.0);
        const double length = std::max (numberOf (entry, "length_beats", 1.0), shortestWrittenNote);
        const int velocity = std::clamp (intOf (entry, "velocity", 100), 1, 127);

        if (auto* note = sequence.addNote (pitch, te::BeatPosition::fromBeats (start), te::BeatDuration::fromBeats (length),
                                           velocity, 0, um))
            added.add (note);
    }

    // Batch notes can also overlap each other, and settling may remove some of them. The pointers
    // are not used after this; the size still counts each note written.
    resolveNoteOverlaps (clip, added, um);
    return added.size();
}

// Works in one sweep per pitch: sort by pitch and start, compare each note with the last one kept,
// then apply the results.
int resolveNoteOverlaps (te::MidiClip& clip, const juce::Array<te::MidiNote*>& winners, juce::UndoManager* um)
{
    using namespace midi_clips_detail;
    auto& sequence = clip.getSequence();
    const auto& notes = sequence.getNotes();

    if (notes.size() < 2)
        return 0;

    // Sorted by address so that each note can be looked up with a binary search.
    std::vector<const te::MidiNote*> winnerSet (winners.begin(), winners.end());
    std::sort (winnerSet.begin(), winnerSet.end());

    std::vector<Ent> ents;
    ents.reserve ((size_t) notes.size());

    for (auto* note : notes)
    {
        Ent e;
        e.note = note;
        e.start = note->getStartBeat().inBeats();
        e.end = e.start + note->getLengthBeats().inBeats();
        e.oldStart = e.start;
        e.oldEnd = e.end;
        e.pitch = note->getNoteNumber();
        e.given = std::binary_search (winnerSet.begin(), winnerSet.end(), note);
        ents.push_back (e);
    }

    std::stable_sort (ents.begin(), ents.end(), [] (const Ent& a, const Ent& b)
    {
        if (a.pitch != b.pitch)
            return a.pitch < b.pitch;

        if (std::abs (a.start - b.start) > sameBeat)
            return a.start < b.start;

        // At one start the shorter note comes first and so is the one to give way. With 0–1 and
        // 0–2 and no winners, the first is cut to nothing and removed, and the longer stays.
        return (a.end - a.start) < (b.end - b.start);
    });

    // The beat just before the clip's end. With loop start 4, offset 1 and length 8 it lies a hair
    // below 13.
    const double endLimit = contentStartBeat (clip) + std::max (clip.getLengthInBeats().inBeats(), 0.0) - sameBeat;
    Ent* kept = nullptr;

    for (auto& current : ents)
    {
        // A new pitch or a gap starts afresh. Notes that merely touch, within the tolerance, do
        // not overlap.
        if (kept == nullptr || kept->pitch != current.pitch || current.start >= kept->end - sameBeat)
        {
            kept = &current;
            continue;
        }

        // Two winners also follow this rule, so the later one prevails. An earlier note at 0–4 met
        // by a winner at 1–2 becomes 0–1; its part after beat 2 is not kept.
        if (! kept->given || current.given)
        {
            // The earlier note gives way (also an enclosing one: it is cut at the new start).
            kept->end = current.start;

            if (kept->end - kept->start < shortestKeptNote)
                kept->remove = true;

            kept = &current;
            continue;
        }

        // A winner keeps its place: the other note starts where it ends, or goes.
        current.start = kept->end;

        // With a winner at 1–2, another note at 1.5–3 becomes 2–3, while one at 1.5–2.01 would
        // keep 0.01 beat and goes. When the note goes, the winner stays as the one to compare the
        // next note with.
        if (current.end - current.start < shortestKeptNote || kept->end >= endLimit)
            current.remove = true;
        else
            kept = &current;
    }

    int changed = 0;

    for (auto& e : ents)
    {
        if (e.remove)
        {
            sequence.removeNote (*e.note, um);
            ++changed;
            continue;
        }

        // Untouched notes are skipped, so they write nothing to the undo manager and are not
        // counted.
        if (std::abs (e.start - e.oldStart) > sameBeat || std::abs (e.end - e.oldEnd) > sameBeat)
        {
            e.note->setStartAndLength (te::BeatPosition::fromBeats (e.start),
                                       te::BeatDuration::fromBeats (std::max (e.end - e.start, shortestKeptNote)), um);
            ++changed;
        }
    }

    return changed;
}

int quantizeNotes (te::MidiClip& clip, double gridBeats, double strength, double swing, juce::UndoManager* um)
{
    using namespace midi_clips_detail;

    // Written as a negation so that NaN is refused along with zero and negative grids.
    if (! (gridBeats > sameBeat))
        return 0;

    strength = std::clamp (strength, 0.0, 1.0);
    swing = std::clamp (swing, 0.0, 1.0);

    // A looping clip measures its grid from the loop start alone, unlike contentStartBeat. Loop
    // start 4 with offset 1 gives 4 when looping, else 5.
    const double origin = clip.getLoopStartBeats().inBeats() + (clip.isLooping() ? 0.0 : clip.getOffsetInBeats().inBeats());
    int moved = 0;

    for (auto* note : clip.getSequence().getNotes())
    {
        const double start = note->getStartBeat().inBeats();

        if (start < origin - originSlack)
            continue;   // hidden before the clip's start

        // The nearest grid line is picked before swing is added, so swing does not change which
        // line a note belongs to.
        const double k = std::round ((start - origin) / gridBeats);
        double target = origin + k * gridBeats;

        if (swing > 0.0 && std::fmod (std::abs (k), 2.0) == 1.0)
            target += gridBeats * swing / 3.0;

        // Strength covers that share of the way: at 0.5, a note at 0.6 aiming for 0.5 lands on
        // 0.55. The lower limit keeps a note within the slack from ending up before the origin.
        const double newStart = std::max (start + strength * (target - start), origin);

        if (std::abs (newStart - start) > sameBeat)
        {
            note->setStartAndLength (te::BeatPosition::fromBeats (newStart), note->getLengthBeats(), um);
            ++moved;
        }
    }

    return moved;
}

double gridStringToBeats (const juce::String& text, double beatsPerQuarter)
{
    auto t = text.trim().toLowerCase();
    bool triplet = false, dotted = false;

    // The triplet letter is taken off before the dot, so "1/8.t" carries both marks, and their
    // factors cancel out.
    if (t.endsWithChar ('t'))
    {
        triplet = true;
        t = t.dropLastCharacters (1).trim();
    }

    if (t.endsWithChar ('.'))
    {
        dotted = true;
        t = t.dropLastCharacters (1).trim();
    }

    double value = 0.0;

    if (t.containsChar ('/'))
    {
        const double n = t.upToFirstOccurrenceOf ("/", false, false).trim().getDoubleValue();
        const double d = t.fromFirstOccurrenceOf ("/", false, false).trim().getDoubleValue();

        // With one beat per quarter, "1/8t" gives 4 / 8 = 0.5 and then 0.333 beats. A plain number
        // is already in beats and is not scaled by beatsPerQuarter.
        if (n > 0.0 && d > 0.0)
            value = std::max (beatsPerQuarter, 1e-6) * n * 4.0 / d;
    }
    else
    {
        value = std::max (t.getDoubleValue(), 0.0);
    }

    // The 0 answered here is a grid that quantizeNotes refuses, so an unusable text moves nothing.
    if (! (value > 0.0) || ! std::isfinite (value))
        return 0.0;

    if (triplet)
        value *= 2.0 / 3.0;

    if (dotted)
        value *= 1.5;

    return value;
}

int setNoteVelocities (te::MidiClip& clip, const VelocityEdit& edit, juce::UndoManager* um)
{
    const auto notes = clip.getSequence().getNotes();

    if (notes.isEmpty())
        return 0;

    const double scale = std::clamp (edit.scale, 0.0, 8.0);
    const double humanize = std::clamp (edit.humanize, 0.0, 1.0);
    const bool ranged = edit.startBeat < edit.endBeat;
    juce::Random random ((juce::int64) edit.seed);
    int changed = 0;

    for (auto* note : notes)
    {
        // Drawn for every note, so one seed gives one result whatever the filters skip.
        const double r = random.nextDouble();

        if (edit.pitch >= 0 && note->getNoteNumber() != edit.pitch)
            continue;

        const double start = note->getStartBeat().inBeats();

        if (ranged && (start < edit.startBeat || start >= edit.endBeat))
            continue;

        // A value of 0 counts as set, not as absent; the limit below then raises the result to at
        // least 1.
        const double base = edit.value >= 0 ? (double) edit.value : (double) note->getVelocity();
        double v = base * scale + edit.add;

        // r runs from 0 to 1 and is spread to both sides: humanize 0.5 with r = 0.75 adds 8.
        if (humanize > 0.0)
            v += humanize * (2.0 * r - 1.0) * 32.0;

        // Velocity 80 with scale 1.5 and add 10 makes 130 and is held at 127. The floor is 1
        // because MIDI reads a note-on with velocity 0 as a note-off.
        const int velocity = (int) std::clamp (std::nearbyint (v), 1.0, 127.0);

        if (velocity != note->getVelocity())
        {
            note->setVelocity (velocity, um);
            ++changed;
        }
    }

    return changed;
}
}
