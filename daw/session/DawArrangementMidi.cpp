// The song builder's MIDI pieces: planned note by note before the edit changes (a stretch of
// the track's part, wrapping at its end or loop, with the controllers in force where it is
// cut), then written into fresh MIDI clips made from the clips they came from.
#include "daw/session/DawArrangementPlan.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiIdentifiers.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace dawsession::arrangement
{
namespace
{
    // These two event types are not carried forward to a cut in copyStretch, though ones lying
    // inside the stretch are still copied.
    constexpr int noteVelocityType = 4099, sysexType = 4102;
    constexpr double ticksPerBeat = 3840.0;

    /** The beat of a time, put on the 1/3840-beat grid when it lies within 0.0001 of it. */
    double snappedBeat (const te::Edit& edit, double seconds)
    {
        // One grid step is about 0.00026 beats, so 0.0001 is under half a step: 4.00003 becomes
        // 4.0, while 4.00012 stays as it is.
        const double b = edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (seconds)).inBeats();
        const double q = std::round (b * ticksPerBeat) / ticksPerBeat;
        return std::abs (b - q) < 0.0001 ? q : b;
    }

    /** Quick lookups into one part: its notes per clip sorted by beat, its events per type. */
    struct PartIndex
    {
        // Keeps a reference to the part and positions into its vectors, so the part must outlive
        // the index and stay unchanged.
        explicit PartIndex (const ArrangementMidiPart& p) : part (p)
        {
            notesByClip.resize (part.clips.size());

            for (int i = 0; i < (int) part.notes.size(); ++i)
                notesByClip[(size_t) part.notes[(size_t) i].clipIndex].push_back (i);

            for (auto& list : notesByClip)
                std::stable_sort (list.begin(), list.end(), [this] (int a, int b)
                                  { return part.notes[(size_t) a].beat < part.notes[(size_t) b].beat; });

            // Filled in the order of part.events, which must already be sorted by beat; the binary
            // searches here and in copyStretch rely on it.
            for (int i = 0; i < (int) part.events.size(); ++i)
                eventsByType[part.events[(size_t) i].type].push_back (i);
        }

        /** The indexes of the part's events with beats in [from, to), in beat order. */
        std::pair<size_t, size_t> eventRange (double from, double to) const
        {
            auto byBeat = [] (const ArrangementMidiPart::Event& e, double beat) { return e.beat < beat; };
            const auto first = std::lower_bound (part.events.begin(), part.events.end(), from, byBeat);
            const auto last = std::lower_bound (first, part.events.end(), to, byBeat);
            return { (size_t) (first - part.events.begin()), (size_t) (last - part.events.begin()) };
        }

        const ArrangementMidiPart& part;
        std::vector<std::vector<int>> notesByClip;
        std::map<int, std::vector<int>> eventsByType;
    };

    /** Copies one stretch [a, b) of a part clip into a placement whose start is `o` beats before it. */
    void copyStretch (const PartIndex& index, int clipIndex, double a, double b, double o, MidiPlacement& placement,
                      std::set<int>& used)
    {
        const auto& part = index.part;

        const auto& notes = index.notesByClip[(size_t) clipIndex];
        // A note that starts before the cut is left out even if it still sounds there; the 1e-9
        // slack keeps one lying exactly on it.
        auto firstNote = std::lower_bound (notes.begin(), notes.end(), a - 1e-9,
                                           [&part] (int i, double beat) { return part.notes[(size_t) i].beat < beat; });

        for (auto it = firstNote; it != notes.end() && part.notes[(size_t) *it].beat < b - 1e-9; ++it)
        {
            auto note = part.notes[(size_t) *it];
            // Cuts a note that would ring past the stretch, with a floor of 0.001 beats. With a =
            // 4, b = 8 and o = 8, a note at beat 7 lasting 2 becomes one at beat 11 lasting 1.
            note.length = std::max (std::min (b - note.beat, note.length), 0.001);
            note.beat = o + (note.beat - a);
            placement.notes.push_back (note);
            // Being a set, this counts a note once however often a loop repeats it, which
            // leftOutNotes depends on.
            used.insert (note.noteIndex);
        }

        // The controllers in force where the stretch is cut, unless one of the clip's own
        // events of that type sits right there.
        for (const auto& [type, events] : index.eventsByType)
        {
            if (type == noteVelocityType || type == sysexType)
                continue;

            // The first event of this type at or after the cut; the one just before it holds the
            // value in force.
            const auto before = std::lower_bound (events.begin(), events.end(), a - 1e-9,
                                                  [&part] (int i, double beat) { return part.events[(size_t) i].beat < beat; });

            if (before == events.begin())
                continue;

            // An event of another clip at the cut does not count, since the copy below takes
            // events of this clip alone and would leave the value unset.
            bool ownEventThere = false;

            for (auto it = before; it != events.end() && part.events[(size_t) *it].beat <= a + 1e-9 && ! ownEventThere; ++it)
                ownEventThere = part.events[(size_t) *it].clipIndex == clipIndex;

            if (ownEventThere)
                continue;

            // The earlier event may come from any clip of the part, because a controller value
            // lasts beyond the clip that set it. It goes in ahead of the stretch's own events.
            auto chased = part.events[(size_t) *std::prev (before)];
            chased.beat = o;
            placement.events.push_back (chased);
        }

        const auto [first, last] = index.eventRange (a - 1e-9, b - 1e-9);

        for (size_t i = first; i < last; ++i)
        {
            if (part.events[i].clipIndex != clipIndex)
                continue;

            auto event = part.events[i];
            event.beat = o + (event.beat - a);
            placement.events.push_back (event);
        }
    }

    /** Plans one piece from one MIDI source; answers a refusal. */
    juce::String planPiece (const te::Edit& edit, const Piece& piece, const Source& source, const PartIndex& index, MidiPlan& plan)
    {
        // An empty string means the piece was planned or had nothing to plan; any other text is
        // the refusal, prefixed to name the piece.
        const auto prefix = piecePrefix (piece);
        const auto& part = *source.midi;

        // A negative fade means none was given, so an explicit fade of 0 is refused too.
        if (piece.fadeIn >= 0.0 || piece.fadeOut >= 0.0)
            return prefix + "a MIDI clip has no fades (fade_in_s / fade_out_s are for audio)";
        if (piece.hasGain && piece.gain > 0.0)
            return prefix + "a MIDI clip's level is -60 to 0 dB";
        if (part.endBeat < 1e-6)
            return prefix + "no MIDI clip on the track plays (every one is muted)";

        // Both ends are converted from seconds and snapped, rather than the length, so the beat
        // count follows any tempo change inside the piece.
        const double pieceStart = snappedBeat (edit, piece.at);
        const double pieceEnd = snappedBeat (edit, piece.at + piece.length);
        const double sourceBeat = snappedBeat (edit, piece.sourceStart);
        // A loop of zero or more seconds repeats just that stretch from the source start; a
        // negative one means no loop, and the window is the whole part from beat 0 to its end.
        const double windowStart = piece.loop >= 0.0 ? sourceBeat : 0.0;
        const double windowEnd = piece.loop >= 0.0 ? snappedBeat (edit, piece.sourceStart + piece.loop) : part.endBeat;
        const double w = windowEnd - windowStart;

        if (w < 1e-6)
            return prefix + "loop_s holds no beats there";

        // Where in the window playing begins: 0 with a loop, otherwise the source beat wrapped by
        // the part's length. In a 16-beat part, source beat 20 starts at beat 4.
        const double phase = std::fmod (std::max (sourceBeat - windowStart, 0.0), w);
        const double n = pieceEnd - pieceStart;

        if (n - 1e-6 <= 0.0)
            return {};

        // Placements from here on belong to this piece, so the search below cannot extend one made
        // for an earlier piece.
        const size_t firstPlacement = plan.placements.size();
        auto& used = plan.usedNotes[source.track];

        // Each pass runs to the window's end or the piece's end, whichever is nearer. For a
        // 10-beat piece from beat 12 of a 16-beat part, the first pass takes beats 12 to 16 and
        // the second wraps to take 0 to 6.
        for (double done = 0.0; done < n - 1e-6;)
        {
            const double cur = windowStart + std::fmod (phase + done, w);
            const double chunk = std::min (windowEnd - cur, n - done);

            // So small a step would hardly move done forward, so the loop ends rather than
            // spinning on rounding error.
            if (chunk < 1e-9)
                break;

            for (int clipIndex = 0; clipIndex < (int) part.clips.size(); ++clipIndex)
            {
                const auto& clip = part.clips[(size_t) clipIndex];
                // The overlap of this pass with the clip; clips outside it give b at or below a
                // and are skipped.
                const double a = std::max (cur, clip.startBeat), b = std::min (clip.endBeat, cur + chunk);

                if (b - a < 1e-6)
                    continue;

                const double e = pieceStart + done + (a - cur);
                MidiPlacement* placement = nullptr;

                // A placement of the same clip that ends exactly where this stretch begins is
                // extended, so a clip filling the loop window becomes one long clip, not one per
                // repeat.
                for (size_t i = plan.placements.size(); i-- > firstPlacement;)
                {
                    auto& candidate = plan.placements[i];

                    if (candidate.clipIndex == clipIndex && std::abs (candidate.endBeat - e) <= 1e-6)
                    {
                        placement = &candidate;
                        break;
                    }
                }

                if (placement == nullptr)
                {
                    // Starts with zero length, since endBeat is set after the copy. The pointer is
                    // taken after the push because growing the vector may move its elements.
                    plan.placements.push_back ({ source.track, &part, clipIndex, e, e, {}, {}, piece.hasGain, piece.gain });
                    placement = &plan.placements.back();
                }

                copyStretch (index, clipIndex, a, b, e - placement->startBeat, *placement, used);
                placement->endBeat = e + (b - a);
            }

            done += chunk;
        }

        return {};
    }
}

//==============================================================================
juce::String planMidi (te::Edit& edit, const std::vector<Section>& sections, const Sources& sources, MidiPlan& plan)
{
    // Keyed by part, so a track used by many pieces is indexed and sorted once.
    std::map<const ArrangementMidiPart*, std::unique_ptr<PartIndex>> indexes;

    for (const auto& section : sections)
    {
        for (const auto& piece : section.pieces)
        {
            // A name can map to several sources; the piece is planned from each one that has MIDI.
            for (auto [it, last] = sources.equal_range (piece.track); it != last; ++it)
            {
                const auto& source = it->second;

                if (source.midi == nullptr)
                    continue;

                auto& index = indexes[source.midi.get()];

                if (index == nullptr)
                    index = std::make_unique<PartIndex> (*source.midi);

                // The first refusal stops planning, and the plan may by then hold placements of
                // earlier pieces, so it must not be written.
                if (auto refusal = planPiece (edit, piece, source, *index, plan); refusal.isNotEmpty())
                    return refusal;
            }
        }
    }

    return {};
}

// Takes the distinct notes used from the part's total: 40 notes with 32 of them played, even twice
// over, leaves 8. A track with no planned notes reports its whole count.
std::vector<std::pair<juce::String, int>> leftOutNotes (const Sources& sources, const MidiPlan& plan)
{
    std::vector<std::pair<juce::String, int>> leftOut;

    for (const auto& [name, source] : sources)
    {
        if (source.midi == nullptr)
            continue;

        const auto used = plan.usedNotes.find (source.track);
        const int count = source.midi->noteCount - (used != plan.usedNotes.end() ? (int) used->second.size() : 0);

        if (count > 0)
            leftOut.emplace_back (name, count);
    }

    return leftOut;
}

// Returns an error at the first clip that cannot be placed, leaving the earlier ones in the edit
// and listed in created for the caller to undo. The two counters are added to, not reset.
juce::String writeMidi (te::Edit& edit, const MidiPlan& plan, std::vector<te::Clip::Ptr>& created, int& clips, int& midiClips)
{
    auto* undo = &edit.getUndoManager();

    for (const auto& placement : plan.placements)
    {
        // Works on a copy, so the source clip's state keeps its notes. The copy needs its own ID
        // before it enters the edit, and takes no undo manager because it is not part of the edit
        // yet.
        auto state = placement.part->clips[(size_t) placement.clipIndex].state.createCopy();
        edit.createNewItemID().writeID (state, nullptr);

        // The piece's own notes and events replace the part's: they leave the copy before it
        // is placed, rather than being placed and cleared again.
        auto partSequence = state.getChildWithName (te::modelids::SEQUENCE);
        // Runs backwards because removing a child shifts those after it. Children of other types
        // stay in the copy.
        for (int i = partSequence.getNumChildren(); --i >= 0;)
            if (const auto child = partSequence.getChild (i); child.hasType (te::modelids::NOTE) || child.hasType (te::modelids::CONTROL))
                partSequence.removeChild (i, nullptr);

        te::assignNewIDsToAutomationCurveModifiers (edit, state);
        auto* clip = placement.track->insertClipWithState (state);
        auto* midi = dynamic_cast<te::MidiClip*> (clip);

        if (midi == nullptr)
        {
            // A clip that was inserted but is not a MIDI clip is taken out again before the error
            // is returned.
            if (clip != nullptr)
                clip->removeFromParent();

            return "could not place MIDI on " + placement.track->getName();
        }

        created.push_back (midi);
        // The plan has already written every repeat out as notes, so looping copied from the
        // source would repeat them again.
        midi->disableLooping();

        const auto& tempo = edit.tempoSequence;
        // The zero offset makes beat 0 of the sequence the clip's start, which is what the planned
        // note and event beats are measured from.
        midi->setPosition ({ { tempo.toTime (te::BeatPosition::fromBeats (placement.startBeat)),
                               tempo.toTime (te::BeatPosition::fromBeats (placement.endBeat)) },
                             te::TimeDuration() });
        // The copied state could carry a mute from the source clip.
        midi->setMuted (false);

        // Without a level in the plan, the clip keeps the one copied from its source.
        if (placement.hasVolume)
            midi->setVolumeDb ((float) placement.volume);

        auto& sequence = midi->getSequence();
        sequence.clear (undo);

        // Muted notes are written as well and muted afterwards, as the mute is set on the note
        // that addNote returns.
        for (const auto& note : placement.notes)
            if (auto* added = sequence.addNote (note.pitch, te::BeatPosition::fromBeats (note.beat),
                                                te::BeatDuration::fromBeats (note.length), note.velocity, note.colour, undo);
                added != nullptr && note.mute)
                added->setMute (true, undo);

        for (const auto& event : placement.events)
            sequence.addControllerEvent (te::BeatPosition::fromBeats (event.beat), event.type, event.value, event.metadata, undo);

        ++clips;
        ++midiClips;
    }

    return {};
}
}
