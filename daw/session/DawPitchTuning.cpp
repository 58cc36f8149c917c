/*
 * Retunes single notes of an audio clip by splitting each one out and changing the pitch of that
 * piece alone. applyNoteTuning asks refusalOf whether the clip may be split, turns the notes into
 * cuts in timeline seconds, then works from the last cut back to the first, because the clip
 * passed in stays the leftmost piece after a split. fadeSeams then smooths the joins inside the
 * clip's former span. Every refusal comes before the first split, so it leaves the track as it
 * was.
 */
#include "daw/session/DawPitchTuning.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawWarp.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

#include <algorithm>
#include <vector>

namespace te = tracktion::engine;

namespace pitch_tuning_detail
{
    // All in seconds. splitMargin has to stay larger than edgeInset: a note clamped to 2 ms from
    // the clip's edge then falls within the 3 ms margin, and no sliver is split off there.
    constexpr double edgeInset = 0.002, shortestNote = 0.025, splitMargin = 0.003, seamFade = 0.008, nearClip = 0.001;
    constexpr double mostSemitones = 48.0;

    // One piece to cut out, in timeline seconds, with its correction in semitones already scaled
    // by the strength.
    struct Cut
    {
        double start = 0.0, end = 0.0, semitones = 0.0;
    };

    juce::String refusalOf (const te::AudioClipBase& clip, int noteCount)
    {
        if (clip.isReversed.get())
            return juce::String::fromUTF8 ("un-reverse the clip first \xe2\x80\x94 reversed clips render through a different path");

        if (clip.autoTempo.get() || clip.warpTime.get())
            return juce::String::fromUTF8 ("turn Warp off first \xe2\x80\x94 a warped clip's timeline does not match its audio");

        if (clip.state[storedids::grooveName].toString().isNotEmpty())
            return juce::String::fromUTF8 ("take the groove off first (Groove \xe2\x96\xb8 None) \xe2\x80\x94 tuning splits the clip");

        if (std::abs (clip.getSpeedRatio() - 1.0) > 1.0e-6)
            return "reset the clip's speed to 1.0 first";

        if (noteCount == 0)
            return "nothing to tune";

        if (noteCount > dawsession::maxTunedNotes)
            return juce::String::fromUTF8 ("more than ") + juce::String (dawsession::maxTunedNotes)
                 + juce::String::fromUTF8 (" off notes \xe2\x80\x94 that is a re-take (or tune the whole clip), not note surgery");

        return {};
    }

    /** Raises the fades where the track's clips over start..end meet to at least seamFade. */
    void fadeSeams (te::AudioTrack& track, double start, double end)
    {
        std::vector<te::AudioClipBase*> pieces;

        for (auto* clip : track.getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                if (audio->getStart().inSeconds() >= start - nearClip && audio->getEnd().inSeconds() <= end + nearClip)
                    pieces.push_back (audio);

        // Seams are found between neighbours, which needs the pieces in time order. The first
        // piece's fade-in and the last one's fade-out are outer edges and stay as they are.
        std::sort (pieces.begin(), pieces.end(), [] (auto* a, auto* b) { return a->getStart() < b->getStart(); });
        const auto fade = te::TimeDuration::fromSeconds (seamFade);

        for (size_t i = 1; i < pieces.size(); ++i)
        {
            if (pieces[i - 1]->getFadeOut() < fade)
                pieces[i - 1]->setFadeOut (fade);

            if (pieces[i]->getFadeIn() < fade)
                pieces[i]->setFadeIn (fade);
        }
    }
}

juce::String dawsession::applyNoteTuning (te::AudioTrack& track, te::AudioClipBase& clip, const juce::Array<NoteTuning>& notes,
                                          double strength, juce::UndoManager*, int* tuned)
{
    using namespace pitch_tuning_detail;

    if (tuned != nullptr)
        *tuned = 0;

    if (auto refusal = refusalOf (clip, notes.size()); refusal.isNotEmpty())
        return refusal;

    // Read before any split, since the splits shorten the clip while the cuts are still placed
    // against its original span.
    const auto start = clip.getStart().inSeconds(), end = clip.getEnd().inSeconds();
    const auto p0 = (double) clip.getPitchChange();
    const auto scale = juce::jlimit (0.0, 1.0, strength);
    std::vector<Cut> cuts;

    for (auto& note : notes)
    {
        const auto s = juce::jlimit (start + edgeInset, end - edgeInset, start + note.startS);
        const auto e = juce::jlimit (start + edgeInset, end - edgeInset, start + note.endS);

        // A note from 0 to 20 ms is clamped to 2 to 20 ms, leaves 18 ms and is dropped. One 30
        // cents sharp at strength 0.5 gets 0.5 × -0.30 = -0.15 semitones.
        if (e - s >= shortestNote)
            cuts.push_back ({ s, e, scale * (-note.centsOff / 100.0) });
    }

    if (cuts.empty())
        return "the off notes are too short at the clip's edges to isolate";

    std::sort (cuts.begin(), cuts.end(), [] (const Cut& a, const Cut& b) { return a.start > b.start; });
    auto& undo = clip.edit.getUndoManager();
    int count = 0;

    for (auto& cut : cuts)
    {
        if (end - splitMargin > cut.end)
            track.splitClip (clip, te::TimePosition::fromSeconds (cut.end));

        te::Clip* piece = &clip;

        // The right-hand part that the split returns is the note; the clip keeps what lies before
        // it, where the remaining cuts fall. With nothing before the note, the clip itself is the
        // piece.
        if (start + splitMargin < cut.start)
            piece = track.splitClip (clip, te::TimePosition::fromSeconds (cut.start));

        auto* audio = dynamic_cast<te::AudioClipBase*> (piece);

        if (audio == nullptr)
            continue;

        preArmStretcher (*audio);
        audio->setPitchChange ((float) juce::jlimit (-mostSemitones, mostSemitones, p0 + cut.semitones));
        stampAgentPitchSeen (*audio, &undo);
        ++count;
    }

    fadeSeams (track, start, end);

    if (tuned != nullptr)
        *tuned = count;

    return {};
}
