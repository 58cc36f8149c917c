// Reading what a track plays for the song builder: its audio clips (an arranged copy read as
// the clip it was cut from) or its MIDI clips as they sound on the timeline, in beats.
#include "daw/session/DawArrangementParts.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace te = tracktion::engine;

namespace dawsession
{
namespace
{
    // Length in seconds below which a clip counts as empty. It also screens the length stored in a
    // marker, so a copy whose original was empty adds nothing.
    constexpr double shortestClipS = 0.0001;

    /** How one MIDI clip's sequence beats map to the timeline, and where each sequence beat
        sounds (every loop pass of it). */
    struct SequenceMap
    {
        bool looping = false;
        // All in beats. A looping clip is placed by loopStart, loopLength and offset; contentBeat,
        // the sequence beat heard at the clip's start, is read only when the clip does not loop.
        double loopStart = 0.0, loopLength = 0.0, offset = 0.0, contentBeat = 0.0;
        double startBeat = 0.0, endBeat = 0.0;

        template <typename Emit>
        void forEachPlace (double x, double length, Emit&& emit) const
        {
            if (looping)
            {
                // A near-zero loop length has to leave here: it divides below and is the step of
                // the pass loop, which would otherwise not advance. Beats outside the loop do not
                // sound, and the loop's end itself counts as outside.
                if (loopLength < 1e-6 || x < loopStart - 1e-9 || x >= loopStart + loopLength - 1e-9)
                    return;

                // b is where x falls in pass zero, possibly before the clip starts; m is the first
                // pass inside the clip. With loopStart 0, loopLength 4, offset 1, startBeat 8,
                // endBeat 16 and x 0.5, b is 7.5, m is ceil (0.125) = 1, and the places are 11.5
                // and 15.5.
                const double b = x - loopStart + startBeat - offset;
                const double m = std::ceil ((startBeat - b) / loopLength - 1e-9);

                for (double pass = m;; pass += 1.0)
                {
                    const double t = b + pass * loopLength;

                    if (t >= endBeat - 1e-9)
                        break;

                    // The note stops at the loop's end, the clip's end or its own length,
                    // whichever comes first. With the numbers above and a length of 1, the pass at
                    // 11.5 keeps 1 beat and the one at 15.5 keeps 0.5.
                    emit (t, std::min ({ loopStart + loopLength - x, endBeat - t, length }));
                }

                return;
            }

            // A note that starts before the audible content is dropped whole, even if its tail
            // would reach into the clip.
            if (x < contentBeat - 1e-9)
                return;

            if (const double t = startBeat + (x - contentBeat); t < endBeat - 1e-9)
                emit (t, std::min (endBeat - t, length));
        }
    };
}

juce::String arrangedFromText (double start, double offset, double length, float gain, double fadeIn, double fadeOut)
{
    // The fixed decimals matter because marker texts are compared as strings: equal values must
    // print alike. No field contains a comma, so the text splits back into six.
    return juce::StringArray { juce::String (start, 6), juce::String (offset, 6), juce::String (length, 6),
                               juce::String ((double) gain, 4), juce::String (fadeIn, 6), juce::String (fadeOut, 6) }
        .joinIntoString (",");
}

ArrangementAudioPart readAudioPart (te::AudioTrack& track)
{
    ArrangementAudioPart part;
    std::set<juce::String> seenMarkers;

    for (auto* clip : track.getClips())
    {
        auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

        if (audio == nullptr || audio->isMuted())
            continue;

        const auto position = audio->getPosition();

        if (position.getLength().inSeconds() < shortestClipS)
            continue;

        ArrangementAudioPart::Clip record;
        record.state = audio->state.createCopy();
        record.start = position.getStart().inSeconds();
        record.end = position.getEnd().inSeconds();
        record.offset = position.getOffset().inSeconds();
        record.gain = audio->getGainDB();
        record.fadeIn = audio->getFadeIn().inSeconds();
        record.fadeOut = audio->getFadeOut().inSeconds();

        const auto markerText = audio->state.getProperty (storedids::arrangedFrom).toString();
        juce::StringArray fields;
        fields.addTokens (markerText, ",", {});

        // For example "4.000000,1.000000,2.000000,-3.0000,0.010000,0.000000" reads as start 4, end
        // 6, offset 1, gain -3 dB and a 10 ms fade in. Copies at 20 s and 30 s that share this
        // marker and file give one record. Any other field count leaves the clip read as it
        // stands.
        if (fields.size() == 6)
        {
            // A copy an earlier build made: it stands for the clip it was cut from.
            if (! seenMarkers.insert (audio->getAudioFile().getFile().getFullPathName() + "|" + markerText).second)
                continue;

            if (fields[2].getDoubleValue() < shortestClipS)
                continue;

            // Only the numbers go back to the original's; record.state is still the copy's own
            // state, so its position properties can differ from these fields.
            record.start = fields[0].getDoubleValue();
            record.end = record.start + fields[2].getDoubleValue();
            record.offset = fields[1].getDoubleValue();
            record.gain = (float) fields[3].getDoubleValue();
            record.fadeIn = fields[4].getDoubleValue();
            record.fadeOut = fields[5].getDoubleValue();
        }

        record.marker = arrangedFromText (record.start, record.offset, record.end - record.start, record.gain,
                                          record.fadeIn, record.fadeOut);
        part.end = std::max (part.end, record.end);
        part.clips.push_back (std::move (record));
    }

    std::sort (part.clips.begin(), part.clips.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    return part;
}

ArrangementMidiPart readMidiPart (te::Edit& edit, te::AudioTrack& track)
{
    ArrangementMidiPart part;
    std::map<const te::MidiClip*, int> noteBase;
    std::vector<te::MidiClip*> playing;

    for (auto* clip : track.getClips())
    {
        if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
        {
            // Note indexes run over all MIDI clips in track order, muted ones included, so they
            // stay below noteCount. If the first clip has 3 notes, note 2 of the second has index
            // 5.
            noteBase[midi] = part.noteCount;
            part.noteCount += midi->getSequence().getNumNotes();

            if (! midi->isMuted() && midi->getPosition().getLength().inSeconds() > shortestClipS)
                playing.push_back (midi);
        }
    }

    std::stable_sort (playing.begin(), playing.end(), [] (auto* a, auto* b)
                      { return a->getPosition().getStart() < b->getPosition().getStart(); });

    const auto& tempo = edit.tempoSequence;

    for (int clipIndex = 0; clipIndex < (int) playing.size(); ++clipIndex)
    {
        auto* clip = playing[(size_t) clipIndex];
        const auto position = clip->getPosition();

        SequenceMap map;
        map.startBeat = tempo.toBeats (position.getStart()).inBeats();
        map.endBeat = tempo.toBeats (position.getEnd()).inBeats();
        map.looping = clip->isLooping();
        map.loopStart = clip->getLoopStartBeats().inBeats();
        map.loopLength = clip->getLoopLengthBeats().inBeats();
        map.offset = clip->getOffsetInBeats().inBeats();
        map.contentBeat = map.loopStart + (clip->usesProxy() ? map.startBeat - clip->getContentStartBeat().inBeats() : map.offset);

        // Pushed once per round, in the order of the sorted list, so that clipIndex in the notes
        // and events addresses this entry.
        part.clips.push_back ({ clip->state.createCopy(), map.startBeat, map.endBeat });
        part.endBeat = std::max (part.endBeat, map.endBeat);

        const auto& sequence = clip->getSequence();
        const int base = noteBase[clip];

        for (int k = 0; k < sequence.getNumNotes(); ++k)
        {
            const auto* note = sequence.getNotes()[k];
            map.forEachPlace (note->getStartBeat().inBeats(), note->getLengthBeats().inBeats(), [&] (double t, double length)
            {
                // Each loop pass adds an entry with the same note index, so the number of entries
                // can exceed noteCount.
                part.notes.push_back ({ clipIndex, base + k, t, length, note->getNoteNumber(), note->getVelocity(),
                                        note->getColour(), note->isMute() });
            });
        }

        for (const auto* event : sequence.getControllerEvents())
        {
            map.forEachPlace (event->getBeatPosition().inBeats(), 0.0, [&] (double t, double)
            {
                part.events.push_back ({ clipIndex, t, event->getType(), event->getControllerValue(), event->getMetadata() });
            });
        }
    }

    // Unrolled loops list all passes of one event before the next event, so the beats arrive out
    // of order. The stable sort keeps the reading order of events on the same beat.
    std::stable_sort (part.events.begin(), part.events.end(), [] (const auto& a, const auto& b) { return a.beat < b.beat; });
    return part;
}
}

bool dawsession::trackTakesMidiClips (tracktion::engine::AudioTrack& track)
{
    return isMidiTrack (track);
}
