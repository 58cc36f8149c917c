/*
 * Works out how many beats an audio clip's source holds and writes that into the clip's loop info.
 * The clip is first made loopable, then the source length in seconds is turned into beats by a
 * chain of rules in which the first that applies wins. When no rule applies, the count already
 * held stays.
 */
#include "daw/session/DawSlotLoopInfo.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawNameTempoKey.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <cmath>
#include <optional>

namespace te = tracktion::engine;

namespace slot_loop_info_detail
{
    // Lengths are in seconds and tempos in BPM; 0.585 octaves is a factor of about 1.5 up or down.
    constexpr double guessShortest = 1.2, roundedLongest = 60.0;
    constexpr double guessSlowest = 50.0, guessFastest = 220.0, guessOctaves = 0.585;

    /** The source's length in seconds: the clip's, else the file's as read from disk. */
    double sourceSeconds (te::AudioClipBase& clip)
    {
        if (const auto length = clip.getSourceLength(); length > 0.0)
            return length;

        // If this gives 0 too, every rule in beatsFor is passed over, as each needs a length above
        // 0.
        return te::AudioFile (clip.getOriginalFile()).getLength();
    }

    /** The beats of the candidate tempo nearest the song's (4, 8 … 128 beats in L seconds,
        50..220 BPM, less than 0.585 octaves away; fewer beats win a tie). */
    std::optional<double> guessedBeats (double seconds, double songBpm)
    {
        std::optional<double> best;
        double bestDistance = guessOctaves;

        // With 8 seconds and a song at 120 BPM, 4 beats mean 30 BPM (too slow), 8 mean 60 (a whole
        // octave away), 16 mean 120 (distance 0) and 32 mean 240 (too fast), so the answer is 16.
        for (double beats = 4.0; beats <= 128.0; beats *= 2.0)
        {
            const auto candidate = beats * 60.0 / seconds;

            if (candidate < guessSlowest || candidate > guessFastest)
                continue;

            if (const auto distance = std::abs (std::log2 (candidate / songBpm)); distance < bestDistance)
            {
                bestDistance = distance;
                best = std::max (std::round (seconds * candidate / 60.0), 1.0);
            }
        }

        return best;
    }

    std::optional<double> beatsFor (te::Edit& edit, te::AudioClipBase& clip, double seconds)
    {
        const auto& tempo = edit.tempoSequence;
        const auto songBpm = tempo.getBpmAt (te::TimePosition());

        // A stated tempo is taken as exact and the beats are not rounded: 10 seconds at 123 BPM
        // are 20.5 beats.
        if (const double stated = clip.state.getProperty (storedids::sourceBpm, 0.0); std::isfinite (stated) && stated > 0.0 && seconds > 0.0)
            return std::max (seconds * stated / 60.0, 1.0);

        if (const auto named = dawsession::bpmFromFilename (clip.getOriginalFile().getFileName()); named > 0.0 && seconds > 0.0)
        {
            const auto beats = seconds * named / 60.0;
            // Up to 60 seconds the source is taken to hold whole beats: 3.9 seconds at 120 BPM are
            // 7.8 beats and become 8. Longer sources keep the fraction.
            return std::max (seconds <= roundedLongest ? std::round (beats) : beats, 1.0);
        }

        if (seconds > guessShortest && seconds < roundedLongest && songBpm > 0.0)
            if (auto guess = guessedBeats (seconds, songBpm))
                return guess;

        // Reached when the length is outside the guessing range or no candidate came near enough:
        // 90 seconds at 120 BPM give 180 beats.
        if (clip.getLoopInfo().getNumBeats() <= 0.0 && seconds > 0.0)
            return std::max (std::round (seconds * songBpm / 60.0), 1.0);

        // Uses the tempo at the clip's own start, not the song's first one. At 100 BPM there, 12
        // seconds become 20 beats, which last 12 seconds again once the clip follows that tempo.
        if (! clip.autoTempo.get() && seconds > 0.0 && ! te::AudioFile (clip.getOriginalFile()).getLoopInfo().hasBeats())
            if (const auto bpmHere = tempo.getBpmAt (clip.getStart()); bpmHere > 0.0)
                return std::max (seconds * bpmHere / 60.0, 1.0);

        return std::nullopt;
    }
}

void dawsession::makeSlotClipLoopable (te::Edit& edit, te::AudioClipBase& clip)
{
    auto info = clip.getLoopInfo();
    bool changed = false;

    if (info.isOneShot())
    {
        info.setOneShot (false);
        changed = true;
    }

    auto& signature = edit.tempoSequence.getTimeSigAt (te::TimePosition());

    if (info.getNumerator() <= 0)
    {
        info.setNumerator (signature.getNumerator());
        changed = true;
    }

    if (info.getDenominator() <= 0)
    {
        info.setDenominator (signature.getDenominator());
        changed = true;
    }

    if (changed)
        clip.setLoopInfo (info);
}

void dawsession::seedSlotLoopInfo (te::Edit& edit, te::AudioClipBase& clip)
{
    makeSlotClipLoopable (edit, clip);

    const auto beats = slot_loop_info_detail::beatsFor (edit, clip, slot_loop_info_detail::sourceSeconds (clip));

    if (! beats || std::abs (*beats - clip.getLoopInfo().getNumBeats()) < 1.0e-6)
        return;

    // Read again after makeSlotClipLoopable, so that its changes are kept when the whole info is
    // written back.
    auto info = clip.getLoopInfo();
    info.setNumBeats (*beats);
    clip.setLoopInfo (info);
}
