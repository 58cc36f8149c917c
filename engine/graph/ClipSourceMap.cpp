/*
 * Turns a clip's place on the timeline into frames of its source, using tables and loop bounds
 * worked out once from the edit. A timeline sample becomes content (beats or seconds), content
 * becomes source frames, and loop passes are laid end to end as one stream, which sourceFrameOf
 * folds back into the file. build must run before the position queries and before followBeats,
 * which relies on the loop lengths and the beat-counting choice made there.
 */
#include "ClipSourceMap.h"

#include "../model/Edit.h"
#include "../model/EngineConstants.h"

namespace tracktion::engine
{

bool clipNeedsStretch (const AudioClipBase& c)
{
    return std::abs (c.pitchChange.get()) > 1.0e-4f
        || c.autoTempo.get()
        || c.autoPitch.get()
        || c.warpTime.get()
        || std::abs (c.speedRatio.get() - 1.0) > 1.0e-5;
}

float autoPitchSemitones (AudioClipBase& c)
{
    auto root = c.getLoopInfo().getRootNote();

    if (! c.autoPitch.get() || root < 0)
        return 0.0f;

    auto key = c.edit.pitchSequence.getPitchAt (c.edit.tempoSequence.toBeats (c.getStart())).getPitch();
    // C++ keeps the dividend's sign in %, hence the second wrap: key 60 with root 62 gives -2,
    // then 10.
    auto shift = ((key - root) % 12 + 12) % 12;                     // 0..11 up
    if (shift >= constants::autoPitchLowestShift + 12)
        shift -= 12;

    return (float) shift;
}

//==============================================================================
namespace clip_source_map_detail
{
    static double positiveModulo (double x, double m) noexcept
    {
        // fmod keeps the sign of x: -3 over 10 gives -3, moved up to 7.
        auto r = std::fmod (x, m);
        return r < 0.0 ? r + m : r;
    }
}

void ClipSourceMap::build (AudioClipBase& clip, double sampleRate, juce::int64 sourceFrames)
{
    rate = sampleRate;
    sourceLength = sourceFrames;

    auto pos = clip.getPosition();
    auto& ts = clip.edit.tempoSequence;
    clipStart = (juce::int64) std::llround (pos.getStart().inSeconds() * rate);
    auto clipEnd = (juce::int64) std::llround (pos.getEnd().inSeconds() * rate);

    auto sourceSeconds = (double) sourceFrames / rate;
    auto numBeats = clip.getLoopInfo().getNumBeats();
    // Without a usable beat count or source length the clip counts seconds even under auto tempo,
    // which also protects the division by numBeats below.
    countsBeats = clip.autoTempo.get() && numBeats > 1.0e-6 && sourceSeconds > 1.0e-9;

    beatTable.clear();
    looping = clip.isLooping();

    if (countsBeats)
    {
        sourceSecondsPerUnit = sourceSeconds / numBeats;
        contentOffset = clip.getOffsetInBeats().inBeats();

        // Beats since the clip's start, one entry per step to one step past the end.
        auto startBeat = ts.toBeats (pos.getStart()).inBeats();
        // A clip of 1000 samples gets 3 + 2 = 5 entries, reaching sample 1024. Even an empty clip
        // gets two, which contentAt needs to interpolate.
        auto steps = (size_t) ((clipEnd - clipStart) / beatTableStep + 2);
        beatTable.resize (steps);

        for (size_t i = 0; i < steps; ++i)
        {
            auto t = TimePosition::fromSeconds ((double) (clipStart + (juce::int64) i * beatTableStep) / rate);
            beatTable[i] = ts.toBeats (t).inBeats() - startBeat;
        }

        if (looping)
        {
            auto range = clip.getLoopRangeBeats();
            loopStart = range.getStart().inBeats();
            loopLength = range.getLength().inBeats();
        }
    }
    else
    {
        sourceSecondsPerUnit = std::max (1.0e-6, clip.getSpeedRatio());
        contentOffset = pos.getOffset().inSeconds();

        if (looping)
        {
            auto range = clip.getLoopRange();
            loopStart = range.getStart().inSeconds();
            loopLength = range.getLength().inSeconds();
        }
    }

    warped = clip.warpTime.get();
    markers = warped ? clip.getWarpTimeManager().getMarkers() : juce::Array<WarpMarker>();
    warped = warped && ! markers.isEmpty();

    if (looping)
    {
        // Needs the unit scale and warp markers set above, as the loop's ends go through the same
        // mapping as playback.
        auto a = sourceFrameAtContent (loopStart);
        auto b = sourceFrameAtContent (loopStart + loopLength);
        loopSourceStart = (juce::int64) std::llround (a);
        loopSourceLength = (juce::int64) std::llround (b) - loopSourceStart;
        // A loop with no length in content or frames plays as unlooped, since both lengths are
        // divisors later.
        looping = loopLength > 0.0 && loopSourceLength > 0;
    }
}

void ClipSourceMap::followBeats (juce::int64 timelineSample, double beats, double beatsPerSample) noexcept
{
    clocked = countsBeats;
    clockSample = timelineSample;
    clockBeats = beats;
    clockBeatsPerSample = beatsPerSample;
    passStreamStart = std::numeric_limits<juce::int64>::min();
    passStreamEnd = std::numeric_limits<juce::int64>::max();

    if (clocked && looping)
    {
        // The pass the beats fall in (a wrap's own beat belongs to the pass it starts).
        const auto pass = (juce::int64) std::floor (beats / loopLength + 1.0e-9);
        // With a loop of 4 beats and 96000 frames from frame 0, beat 9 falls in pass 2: stream
        // frames 192000 up to 288000.
        passStreamStart = pass * loopSourceLength + loopSourceStart;
        passStreamEnd = passStreamStart + loopSourceLength;
    }
}

double ClipSourceMap::contentAt (juce::int64 timelineSample) const noexcept
{
    // A loop's content counts from the loop's start, so beats played from it are its content.
    if (clocked)
        return (looping ? 0.0 : contentOffset) + clockBeats + (double) (timelineSample - clockSample) * clockBeatsPerSample;

    auto since = (double) (timelineSample - clipStart);

    if (! countsBeats)
        return contentOffset + since / rate;

    // Samples before the clip hold its first entry; sample 384 gives 1.5, halfway between entries
    // 1 and 2.
    auto x = std::max (0.0, since / beatTableStep);
    // The cap keeps i + 1 inside the table; beyond its end frac passes 1 and the last step's slope
    // carries on.
    auto i = std::min ((size_t) x, beatTable.size() - 2);
    auto frac = x - (double) i;
    return contentOffset + beatTable[i] + frac * (beatTable[i + 1] - beatTable[i]);
}

double ClipSourceMap::sourceFrameAtContent (double content) const noexcept
{
    auto seconds = content * sourceSecondsPerUnit;

    if (warped)
        seconds = WarpTimeManager::warpTimeToSourceTime (markers, TimePosition::fromSeconds (seconds)).inSeconds();

    return seconds * rate;
}

double ClipSourceMap::streamPositionAt (juce::int64 timelineSample) const noexcept
{
    auto content = contentAt (timelineSample);

    if (! looping)
        return sourceFrameAtContent (content);

    // The clip's offset counts from the loop's start, as for clips that are not stretched.
    auto pass = std::floor (content / loopLength);
    auto within = content - pass * loopLength;
    // Only the place within the loop is warped, so each pass reads the same frames.
    return pass * (double) loopSourceLength + sourceFrameAtContent (loopStart + within);
}

juce::int64 ClipSourceMap::sourceFrameOf (juce::int64 streamFrame) const noexcept
{
    auto frame = streamFrame;

    // Checked before folding, because a folded frame no longer tells which pass it came from.
    if (streamFrame < passStreamStart || streamFrame >= passStreamEnd)
        return -1;

    // With a loop of 500 frames from 1000, stream frame 1700 reads 1200 and 900 reads 1400.
    if (looping)
        frame = loopSourceStart + (juce::int64) clip_source_map_detail::positiveModulo ((double) (streamFrame - loopSourceStart),
                                                                                        (double) loopSourceLength);

    // A loop may reach past the file's ends, so the folded frame is checked too.
    return frame >= 0 && frame < sourceLength ? frame : -1;
}

} // namespace tracktion::engine
