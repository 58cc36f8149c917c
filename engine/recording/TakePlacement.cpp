/*
 * Cuts replaced material out of an edit's tracks, then builds clips from recorded takes. place()
 * finishes all the cutting before it inserts anything, and handles audio takes ahead of MIDI takes
 * in both stages. New clips go in through one helper that accepts a track or a launcher slot as
 * target. Audio positions are sample counts divided by the take's rate, while MIDI events carry
 * edit times that become beats counted from the receiving clip's content start.
 */
#include "TakePlacement.h"
#include "TakeFiles.h"

#include "../devices/WaveInputDevice.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Identifiers.h"
#include "../model/clips/ClipIdentifiers.h"
#include "../model/clips/MidiClip.h"
#include "../model/clips/WaveAudioClip.h"
#include "../model/launcher/ClipSlot.h"
#include "../model/launcher/ClipSlotList.h"
#include "../model/midi/MidiList.h"
#include "../model/tempo/TempoSequence.h"

#include <algorithm>
#include <map>

namespace tracktion::engine::takeplacement
{

namespace takeplacement_detail
{
    /** A clip tree placed at a position, for a track or a slot. */
    juce::ValueTree makeClipState (TrackItem::Type type, const juce::String& name, TimeRange range)
    {
        // The tree belongs to no edit yet, so its properties are set without an undo manager.
        juce::ValueTree v (TrackItem::clipTypeToXMLType (type));
        v.setProperty (IDs::name, name, nullptr);
        v.setProperty (IDs::start, range.getStart().inSeconds(), nullptr);
        v.setProperty (IDs::length, range.getLength().inSeconds(), nullptr);
        v.setProperty (IDs::offset, 0.0, nullptr);
        return v;
    }

    // Tries the target as an audio track first, then as a launcher slot. On null the callers leave
    // that clip out of the result and carry on.
    Clip* insertInto (Edit& edit, EditItemID target, juce::ValueTree clipState)
    {
        if (auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (target)))
            return track->insertClipWithState (clipState);
        if (auto* slot = findClipSlotForID (edit, target))
            return slot->insertClipWithState (clipState);
        return nullptr;
    }

    TimeRange passRange (const AudioTakeRecorder::Pass& p, double rate)
    {
        // With a rate of 48000, an editStart of 96000 and 24000 samples give 2.0 s to 2.5 s. The
        // rate must not be zero.
        const auto start = TimePosition::fromSeconds ((double) p.editStart / rate);
        return { start, start + TimeDuration::fromSeconds ((double) p.numSamples / rate) };
    }

    /** The clips one audio take becomes: one per pass, or one over the loop with the passes
        as its takes. */
    void placeAudio (Edit& edit, const AudioTake& take, juce::Array<Clip*>& made)
    {
        if (take.passes.empty())
            return;

        if (take.looping && ! take.loopRange.isEmpty())
        {
            juce::StringArray sources;
            for (auto& p : take.passes)
                sources.add (takefiles::registerTake (edit, p.file, take.name));

            auto v = makeClipState (TrackItem::Type::wave, take.name, take.loopRange);
            // The clip starts on the last pass's source, which is also the take selected below:
            // three passes become takes 0, 1 and 2, with 2 current.
            v.setProperty (IDs::source, sources[sources.size() - 1], nullptr);
            auto* clip = dynamic_cast<WaveAudioClip*> (insertInto (edit, take.target, v));
            if (clip == nullptr)
                return;

            for (auto& s : sources)
                clip->addTake (s);
            clip->setCurrentTake (sources.size() - 1);
            made.add (clip);
            return;
        }

        for (auto& p : take.passes)
        {
            auto v = makeClipState (TrackItem::Type::wave, take.name, passRange (p, take.sampleRate));
            v.setProperty (IDs::source, takefiles::registerTake (edit, p.file, take.name), nullptr);
            if (auto* clip = insertInto (edit, take.target, v))
                made.add (clip);
        }
    }

    // Needs at least one pass unless the loop range applies, because front() on an empty vector is
    // undefined; place() checks this first. The union also spans the space between passes, so 2 to
    // 3 s and 5 to 6 s give 2 to 6 s.
    TimeRange coveredRange (const AudioTake& take)
    {
        if (take.looping && ! take.loopRange.isEmpty())
            return take.loopRange;

        TimeRange r = passRange (take.passes.front(), take.sampleRate);
        for (auto& p : take.passes)
            r = r.getUnionWith (passRange (p, take.sampleRate));
        return r;
    }

    /** What a MIDI take puts into one clip. */
    struct MidiPart
    {
        std::vector<MidiTakeRecorder::Note> notes;
        std::vector<MidiTakeRecorder::Controller> controllers;
    };

    // Both ends of a note are converted on their own, so its length in beats follows tempo changes
    // under it. With contentStart at beat 8, a note from beat 9 to 10.5 is stored at beat 1 with a
    // length of 1.5.
    void addToClip (MidiClip& clip, const MidiPart& part, const TempoSequence& tempo)
    {
        auto* um = &clip.edit.getUndoManager();
        const auto contentStart = clip.getContentStartBeat().inBeats();
        auto& list = clip.getSequence();

        for (auto& n : part.notes)
        {
            const auto start = tempo.toBeats (n.start);
            const auto end = tempo.toBeats (n.end);
            list.addNote (n.pitch, BeatPosition::fromBeats (start.inBeats() - contentStart),
                          BeatDuration::fromBeats (end.inBeats() - start.inBeats()), n.velocity, 0, um);
        }

        for (auto& c : part.controllers)
            list.addControllerEvent (BeatPosition::fromBeats (tempo.toBeats (c.time).inBeats() - contentStart),
                                     c.type, c.value, c.metadata, um);
    }

    /** Removes from a track's MIDI clips the notes that start inside a span, and the events
        of the controllers the new take recorded there (other controllers stay). */
    void removeWhatIsReplaced (AudioTrack& track, TimeRange span, const MidiTake& take, const TempoSequence& tempo)
    {
        auto* um = &track.edit.getUndoManager();
        auto inSpan = [&] (double contentStart, double beat)
        {
            // Undoes the shift of addToClip to get back to edit time. The end is exclusive, so an
            // event exactly at the span's end stays, as does a note that began before the span and
            // sounds into it.
            const auto at = tempo.toTime (BeatPosition::fromBeats (beat + contentStart));
            return at >= span.getStart() && at < span.getEnd();
        };

        auto recorded = [&take] (const MidiControllerEvent& e)
        {
            return std::any_of (take.controllers.begin(), take.controllers.end(), [&e] (auto& c)
                                { return c.type == e.getType() && c.metadata == e.getMetadata(); });
        };

        for (auto* c : track.getClips())
        {
            auto* midi = dynamic_cast<MidiClip*> (c);
            if (midi == nullptr || ! midi->getEditTimeRange().overlaps (span))
                continue;

            const auto contentStart = midi->getContentStartBeat().inBeats();
            // Loops over a copy of the pointer array, since removing a note changes the list's own
            // array.
            for (auto* note : juce::Array<MidiNote*> (midi->getSequence().getNotes()))
                if (inSpan (contentStart, note->getStartBeat().inBeats()))
                    midi->getSequence().removeNote (*note, um);

            for (auto* e : juce::Array<MidiControllerEvent*> (midi->getSequence().getControllerEvents()))
                if (recorded (*e) && inSpan (contentStart, e->getBeatPosition().inBeats()))
                    midi->getSequence().removeControllerEvent (*e, um);
        }
    }

    // A slot target gets a fresh clip whatever the mode. On a track, replace takes the same path
    // as merge, because place() has already removed the old events.
    void placeMidi (Edit& edit, const MidiTake& take, juce::Array<Clip*>& made)
    {
        auto& tempo = edit.tempoSequence;
        auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (take.target));

        if (track == nullptr || take.mode == MidiMode::newClip)
        {
            auto* clip = dynamic_cast<MidiClip*> (insertInto (edit, take.target,
                                                              makeClipState (TrackItem::Type::midi, take.name, take.range)));
            if (clip != nullptr)
            {
                addToClip (*clip, { take.notes, take.controllers }, tempo);
                made.add (clip);
            }
            return;
        }

        // Merging: each note and controller joins the clip it starts in; what no clip holds
        // gets a clip of its own over the part of the take between the old clips.
        juce::Array<MidiClip*> oldClips;
        // Collected before this take inserts anything, so the clips it makes for gaps further down
        // are not taken for old ones.
        for (auto* c : track->getClips())
            if (auto* m = dynamic_cast<MidiClip*> (c))
                oldClips.add (m);

        std::map<MidiClip*, MidiPart> intoOld;
        std::map<double, std::pair<TimeRange, MidiPart>> gaps;

        // Finds or makes the bucket for one event. With a take over 0 to 16 s and old clips at 4
        // to 8 s and 12 to 14 s, a note at 9 s has no home: from rises to 8, to falls to 12, and
        // the gap is stored under 8.
        auto partFor = [&] (TimePosition start, TimePosition end) -> MidiPart&
        {
            MidiClip* home = nullptr;
            // No early exit: where old clips overlap, the last one in the track's list wins.
            for (auto* c : oldClips)
                if (c->getEditTimeRange().contains (start))
                    home = c;

            if (home != nullptr)
                return intoOld[home];

            auto from = juce::jmin (take.range.getStart(), start);
            auto to = juce::jmax (take.range.getEnd(), end);
            for (auto* c : oldClips)
            {
                auto r = c->getEditTimeRange();
                if (r.getEnd() <= start)
                    from = juce::jmax (from, r.getEnd());
                else if (r.getStart() > start)
                    to = juce::jmin (to, r.getStart());
            }

            auto& gap = gaps[from.inSeconds()];
            // Later events in the same gap can only lengthen it. If a note ending at 4.5 s
            // stretched a 0 to 4 s gap, one ending at 3 s asks for 4 and 4.5 is kept.
            gap.first = TimeRange (from, juce::jmax (to, gap.first.getEnd()));
            return gap.second;
        };

        for (auto& n : take.notes)
            partFor (n.start, n.end).notes.push_back (n);
        for (auto& c : take.controllers)
            partFor (c.time, c.time).controllers.push_back (c);

        // Walks the clip list instead of the map, whose order depends on pointer values, so the
        // result follows track order. Old clips that received events count as made too.
        for (auto* c : oldClips)
            if (auto it = intoOld.find (c); it != intoOld.end())
            {
                addToClip (*c, it->second, tempo);
                made.add (c);
            }

        for (auto& [start, gap] : gaps)
        {
            juce::ignoreUnused (start);
            if (auto* clip = dynamic_cast<MidiClip*> (insertInto (edit, take.target,
                                                                  makeClipState (TrackItem::Type::midi, take.name, gap.first))))
            {
                addToClip (*clip, gap.second, tempo);
                made.add (clip);
            }
        }
    }
}

juce::Array<Clip*> place (Edit& edit, const std::vector<AudioTake>& audio, const std::vector<MidiTake>& midi)
{
    using namespace takeplacement_detail;

    // First the old clips make room, so that no new clip removes part of another new one.
    for (auto& take : audio)
        if (take.mergeMode == WaveInputDevice::replaceMerge && ! take.passes.empty())
            if (auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (take.target)))
                track->deleteRegion (coveredRange (take));

    // A replace take without any events still clears the notes in its range.
    for (auto& take : midi)
        if (take.mode == MidiMode::replace)
            if (auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (take.target)))
                removeWhatIsReplaced (*track, take.range, take, edit.tempoSequence);

    juce::Array<Clip*> made;
    for (auto& take : audio)
        placeAudio (edit, take, made);
    for (auto& take : midi)
        placeMidi (edit, take, made);
    return made;
}

} // namespace tracktion::engine::takeplacement
