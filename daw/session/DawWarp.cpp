/*
 * Switches audio clips between time-based and beat-based playback and refits their length, offset
 * and loop. setClipWarp takes a loop apart, hands the clip to setClipWarpPlain, then rebuilds the
 * loop in the other unit; the plain switch arms the stretcher and goes on to warpOn or warpOff.
 * Seconds of the audio file are the common measure, because they mean the same on both sides of a
 * switch. Several measurements read autoTempo, so their place before or after its change matters.
 * What has to last from one switch to the next is kept as properties on the clip's state.
 */
#include "daw/session/DawWarp.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawSlotLoopInfo.h"

#include "engine/io/TimeStretcher.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

namespace daw_warp_detail
{
    // In seconds: a clip starts at its file's beginning when it is less than 10 ms in, plays the
    // whole file when it is within 20 ms of its length, and has its offset rewritten for a shift
    // above 0.1 ms.
    constexpr double fileStartTolerance = 0.01, wholeFileTolerance = 0.02, driftTolerance = 1.0e-4;
    constexpr double tiny = 1.0e-6, tinyLength = 1.0e-9;
    constexpr double pitchIdle = 1.0e-4, speedIdle = 1.0e-5;

    double beatsAt (const te::Edit& edit, double seconds)
    {
        return edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (seconds)).inBeats();
    }

    te::TimePosition timeAtBeat (const te::Edit& edit, double beats)
    {
        return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beats));
    }

    double numBeats (const te::AudioClipBase& clip)     { return clip.getLoopInfo().getNumBeats(); }
    double speedOf (const te::AudioClipBase& clip)      { return std::max (clip.getSpeedRatio(), tiny); }
    double sourceLength (const te::AudioClipBase& clip) { return std::max (clip.getSourceLength(), 0.0); }

    /** x wrapped into [0, length) when the length is above 1e-9. */
    double wrapInto (double x, double length)
    {
        if (length <= tinyLength)
            return x;

        auto r = std::fmod (x, length);
        // std::fmod keeps the sign of x, so -1 in a length of 4 stays -1 and is lifted to 3.
        return r < 0.0 ? r + length : r;
    }

    void clearOverlapsOf (te::AudioClipBase& clip)
    {
        if (auto* track = clip.getClipTrack())
            dawsession::clearClipOverlaps (*track, &clip);
    }

    // True when the clip played its whole file and its end was moved to fit the file's beats;
    // false when it plays a piece, whose length stays and whose offset may be corrected.
    bool warpOn (te::Edit& edit, te::AudioClipBase& clip, double sourceBpm)
    {
        auto* um = &edit.getUndoManager();
        const auto length = sourceLength (clip);
        const bool wasWarped = clip.autoTempo.get();
        // Both are read while autoTempo has its old value. After the switch below, the same calls
        // would measure in beats and no longer tell where an unwarped clip began.
        const auto startFrom = length > 0.0 ? dawsession::clipSourceStartSeconds (clip, length) : 0.0;
        const auto covered = length > 0.0 ? dawsession::clipCoveredSourceSeconds (clip, length) : 0.0;

        if (sourceBpm > 0.0)
            clip.state.setProperty (storedids::sourceBpm, sourceBpm, um);

        clip.setSyncType (te::Clip::syncBarsBeats);
        dawsession::seedSlotLoopInfo (edit, clip);
        clip.setUsesProxy (false);
        clip.autoTempo = true;

        const auto pos = clip.getPosition();
        const auto offset = pos.getOffset().inSeconds();
        bool full = false;

        // Without a source length the offset alone decides. A clip that was already warped is
        // judged by the file seconds it covered, since its timeline length depends on the tempo;
        // an unwarped one is judged by its timeline length.
        if (length <= 0.0)
            full = offset < fileStartTolerance;
        else if (wasWarped)
            full = startFrom < fileStartTolerance && std::abs (covered - length) < wholeFileTolerance;
        else
            full = offset < fileStartTolerance && std::abs (pos.getLength().inSeconds() - length) < wholeFileTolerance;

        if (full)
        {
            // Kept from the first conforming: warping a conformed clip again, with another source
            // tempo for instance, must not replace the length that warpOff returns to.
            if (! clip.state.hasProperty (storedids::preWarpLength))
                clip.state.setProperty (storedids::preWarpLength, pos.getLength().inSeconds(), um);

            clip.state.setProperty (storedids::warpConformed, true, um);
            const auto startBeat = beatsAt (edit, pos.getStart().inSeconds());
            // The end is placed in beats so that tempo changes under the clip count: 8 beats from
            // beat 4 end at beat 12, which is 6 s at a steady 120 bpm. One beat is the minimum,
            // for a file without a beat count.
            clip.setEnd (timeAtBeat (edit, startBeat + std::max (numBeats (clip), 1.0)), true);
            clearOverlapsOf (clip);
            return true;
        }

        // A clip that was already warped and gets no new source tempo keeps its offset.
        if (sourceBpm > 0.0 || ! wasWarped)
        {
            const auto bps = edit.tempoSequence.getBeatsPerSecondAt (pos.getStart());
            const auto beats = numBeats (clip);

            // The old starting point becomes a beat of the file, then seconds at the tempo of the
            // clip's start: 3 s into a 12 s file of 24 beats is beat 6, an offset of 2.4 s at 2.5
            // beats per second.
            if (bps > 0.0 && beats > 0.0 && length > 0.0
                 && std::abs (dawsession::clipSourceStartSeconds (clip, length) - startFrom) > driftTolerance)
                clip.setOffset (te::TimeDuration::fromSeconds (startFrom * beats / length / bps));
        }

        return false;
    }

    // A conformed clip gets its share of the old length back, an unmarked one that plays its whole
    // file gets the file's length at its speed, and others keep their length. Returns whether the
    // length was set.
    bool warpOff (te::Edit& edit, te::AudioClipBase& clip)
    {
        auto* um = &edit.getUndoManager();
        dawsession::removeGrooveFromAudioClip (clip, um);

        const auto length = sourceLength (clip);
        const bool conformed = (bool) clip.state.getProperty (storedids::warpConformed, false);
        bool full = false;

        // Has to come before autoTempo is cleared, because both measurements go by beats only
        // while it is on.
        if (clip.autoTempo.get() && length > 0.0 && ! conformed)
            full = dawsession::clipSourceStartSeconds (clip, length) < fileStartTolerance
                && std::abs (dawsession::clipCoveredSourceSeconds (clip, length) - length) < wholeFileTolerance;

        double ratio = 1.0;

        // The share of the file's beats that the clip spans now, so that a trim made while warped
        // survives: 8 beats cut to 4 give 0.5, and an old length of 6 s comes back as 3 s.
        if (conformed && numBeats (clip) > 0.0)
        {
            const auto pos = clip.getPosition();
            ratio = std::max (beatsAt (edit, pos.getEnd().inSeconds()) - beatsAt (edit, pos.getStart().inSeconds()), 0.0)
                  / numBeats (clip);
        }

        clip.autoTempo = false;
        clip.setSyncType (te::Clip::syncAbsolute);

        bool lengthSet = false;
        const double before = clip.state.getProperty (storedids::preWarpLength, 0.0);

        if (conformed && before > 0.0)
        {
            clip.setLength (te::TimeDuration::fromSeconds (ratio * before), true);
            lengthSet = true;
        }
        else if (full)
        {
            clip.setLength (te::TimeDuration::fromSeconds (length / speedOf (clip)), true);
            lengthSet = true;
        }

        // With both marks gone, the next warp records a fresh length and another unwarp does not
        // scale the old one again.
        clip.state.removeProperty (storedids::preWarpLength, um);
        clip.state.removeProperty (storedids::warpConformed, um);
        clearOverlapsOf (clip);
        // Comes after autoTempo is off, since the release keeps the stretcher for as long as that
        // flag is on.
        dawsession::releaseAutoArmedStretcher (clip, um);
        return lengthSet;
    }
}

//==============================================================================
double dawsession::clipSourceStartSeconds (te::AudioClipBase& clip, double sourceLengthSeconds)
{
    using namespace daw_warp_detail;
    const auto beats = numBeats (clip);

    // A warped clip's place in its file goes by beats: an offset of 6 beats in a 12 s file of 24
    // beats is 3 s.
    if (sourceLengthSeconds > tinyLength && clip.autoTempo.get() && beats > tiny)
        return sourceLengthSeconds * clip.getOffsetInBeats().inBeats() / beats;

    // An offset of 1.5 s at speed 2 lies 3 s into the file. A warped clip without a usable beat
    // count or file length ends up here too.
    return clip.getPosition().getOffset().inSeconds() * speedOf (clip);
}

double dawsession::clipCoveredSourceSeconds (te::AudioClipBase& clip, double sourceLengthSeconds)
{
    using namespace daw_warp_detail;
    const auto pos = clip.getPosition();
    const auto beats = numBeats (clip);

    // Both ends are converted to beats, so a tempo change inside the clip counts. With 24 beats in
    // 12 s, a clip spanning 8 beats covers 4 s.
    if (clip.autoTempo.get() && beats > tiny)
        return sourceLengthSeconds
             * std::max (beatsAt (clip.edit, pos.getEnd().inSeconds()) - beatsAt (clip.edit, pos.getStart().inSeconds()), 0.0)
             / beats;

    return pos.getLength().inSeconds() * clip.getSpeedRatio();
}

std::optional<dawsession::SourceLoop> dawsession::audioLoopInSource (te::Edit& edit, te::AudioClipBase& clip)
{
    using namespace daw_warp_detail;

    if (! clip.isLooping())
        return std::nullopt;

    const auto offset = clip.getPosition().getOffset().inSeconds();

    if (clip.beatBasedLooping())
    {
        const auto beats = numBeats (clip);
        const auto length = sourceLength (clip);

        if (beats <= tiny || length <= tinyLength)
            return std::nullopt;

        // k is file seconds per beat. With 24 beats in 12 s, a loop from beat 4 to 8 and an offset
        // of 3 s at 2 beats per second, the offset is 6 beats and wraps to 2, giving start 2 s,
        // length 2 s and phase 1 s.
        const auto k = length / beats;
        const auto loop = clip.getLoopRangeBeats();
        const auto loopLength = loop.getLength().inBeats();
        const auto phase = wrapInto (offset * edit.tempoSequence.getBeatsPerSecondAt (clip.getStart()), loopLength);
        return SourceLoop { k * loop.getStart().inBeats(), k * loopLength, k * phase };
    }

    // Loop range and offset are both in timeline seconds here, so the offset is wrapped first and
    // scaled by the speed afterwards.
    const auto s = speedOf (clip);
    const auto loop = clip.getLoopRange();
    const auto loopLength = loop.getLength().inSeconds();
    return SourceLoop { s * loop.getStart().inSeconds(), s * loopLength, s * wrapInto (offset, loopLength) };
}

bool dawsession::setClipWarp (te::Edit& edit, te::AudioClipBase& clip, bool warp, double sourceBpm)
{
    using namespace daw_warp_detail;
    const auto loop = audioLoopInSource (edit, clip);

    // Also the way for a looping clip that cannot be measured, and for a clip already in the
    // wanted state, whose loop needs no other unit.
    if (! loop || warp == clip.autoTempo.get())
        return setClipWarpPlain (edit, clip, warp, sourceBpm);

    const auto before = clip.getPosition();
    const auto startS = before.getStart().inSeconds();

    // One pass of the loop from the clip's start, unlooped.
    if (clip.beatBasedLooping())
    {
        // The offset moves to the loop's own start, so the plain switch sees an ordinary clip
        // playing one pass from there. The phase waits in the loop read above.
        const auto beatLoop = clip.getLoopRangeBeats();
        const auto bps = std::max (edit.tempoSequence.getBeatsPerSecondAt (before.getStart()), tiny);
        clip.setEnd (timeAtBeat (edit, beatsAt (edit, startS) + beatLoop.getLength().inBeats()), true);
        clip.setOffset (te::TimeDuration::fromSeconds (beatLoop.getStart().inBeats() / bps));
        clip.setLoopRangeBeats ({});
    }
    else
    {
        const auto timeLoop = clip.getLoopRange();
        clip.setEnd (before.getStart() + timeLoop.getLength(), true);
        clip.setOffset (te::TimeDuration::fromSeconds (timeLoop.getStart().inSeconds()));
        clip.setLoopRange ({});
    }

    const bool result = setClipWarpPlain (edit, clip, warp, sourceBpm);

    if (clip.autoTempo.get())
    {
        const auto beats = numBeats (clip);
        const auto length = sourceLength (clip);

        if (beats <= tiny || length <= tinyLength)
            return result;      // stays unlooped, playing one pass of its former loop

        // b is beats per file second. A loop at 2 s, 2 s long, with phase 1 s, in a file of 24
        // beats in 12 s, becomes beats 4 to 8 with an offset of 2 beats, stored as seconds at the
        // tempo of the clip's start.
        const auto b = beats / length;
        clip.setLoopRangeBeats ({ te::BeatPosition::fromBeats (b * loop->start),
                                  te::BeatPosition::fromBeats (b * (loop->start + loop->length)) });
        const auto bps = std::max (edit.tempoSequence.getBeatsPerSecondAt (clip.getStart()), tiny);
        clip.setOffset (te::TimeDuration::fromSeconds (b * loop->phase / bps));
    }
    else
    {
        const auto s = speedOf (clip);
        clip.setLoopRange ({ te::TimePosition::fromSeconds (loop->start / s),
                             te::TimePosition::fromSeconds ((loop->start + loop->length) / s) });
        clip.setOffset (te::TimeDuration::fromSeconds (loop->phase / s));
    }

    // Set last, because it replaces the one-pass length and whatever length the plain switch
    // chose.
    clip.setEnd (clip.getStart() + before.getLength(), true);
    return result;
}

bool dawsession::setClipWarpPlain (te::Edit& edit, te::AudioClipBase& clip, bool warp, double sourceBpm)
{
    // Runs in both directions. On the way off, warpOff ends by releasing an automatic arming
    // unless something other than warp still needs it.
    preArmStretcher (clip);
    return warp ? daw_warp_detail::warpOn (edit, clip, sourceBpm) : daw_warp_detail::warpOff (edit, clip);
}

double dawsession::warpSourceBpm (te::Edit&, te::AudioClipBase& clip)
{
    return bpmFromFilename (clip.getOriginalFile().getFileName());
}

//==============================================================================
const juce::Identifier& dawsession::stretcherAutoArmedProp()
{
    return storedids::stretchAutoArmed;
}

void dawsession::preArmStretcher (te::AudioClipBase& clip)
{
    // Mode 0 is off. A clip that already has a mode gets no mark, which is how a chosen mode is
    // later told from an armed one.
    if (clip.getTimeStretchMode() != 0)
        return;

    clip.setTimeStretchMode (te::TimeStretcher::soundtouchBetter);
    clip.state.setProperty (stretcherAutoArmedProp(), true, clip.getUndoManager());
}

bool dawsession::releaseAutoArmedStretcher (te::AudioClipBase& clip, juce::UndoManager* undo)
{
    using namespace daw_warp_detail;

    if (! (bool) clip.state.getProperty (stretcherAutoArmedProp(), false))
        return false;

    const bool needed = std::abs (clip.getPitchChange()) > pitchIdle || clip.autoTempo.get() || clip.autoPitch.get()
                     || clip.warpTime.get() || std::abs (clip.getSpeedRatio() - 1.0) > speedIdle;

    if (needed)
        return false;

    // Written on the state directly, so that the mode and the mark both go through the undo
    // manager passed in.
    clip.state.setProperty (te::IDs::elastiqueMode, 0, undo);
    clip.state.removeProperty (stretcherAutoArmedProp(), undo);
    return true;
}

void dawsession::clearStretcherAutoArm (te::AudioClipBase& clip, juce::UndoManager* undo)
{
    // Once the mark is gone, releaseAutoArmedStretcher returns early and leaves the mode alone.
    if (clip.state.hasProperty (stretcherAutoArmedProp()))
        clip.state.removeProperty (stretcherAutoArmedProp(), undo);
}

std::optional<int> dawsession::stretchModeFromName (te::Engine& engine, const juce::String& name)
{
    const auto text = name.trim();

    if (text.isEmpty())
        return std::nullopt;

    const auto lower = text.toLowerCase();

    if (lower == "off" || lower == "none" || lower == "disabled")
        return 0;

    if (lower == "default")
        return (int) te::TimeStretcher::defaultMode;

    const auto modes = te::TimeStretcher::getPossibleModes (engine, true);

    // Whole names are tried over the full list before single words, so an exact name wins over an
    // earlier mode that merely contains it.
    for (auto& mode : modes)
        if (mode.equalsIgnoreCase (text))
            return (int) te::TimeStretcher::getModeFromName (engine, mode);

    // The first mode in the engine's order with a matching word wins. Parentheses are separators,
    // so "better" finds a mode named "X (Better)".
    if (text.length() >= 3)
        for (auto& mode : modes)
            for (auto& word : juce::StringArray::fromTokens (mode, " -()/", ""))
                if (word.equalsIgnoreCase (text))
                    return (int) te::TimeStretcher::getModeFromName (engine, mode);

    return std::nullopt;
}

juce::StringArray dawsession::stretchModeNames (te::Engine& engine)
{
    juce::StringArray names { "Off" };
    names.addArray (te::TimeStretcher::getPossibleModes (engine, true));
    return names;
}

juce::String dawsession::stretchModeName (int mode)
{
    if (mode <= 0)
        return "Off";

    return te::TimeStretcher::getNameOfMode (te::TimeStretcher::modeForStoredNumber (mode));
}

void dawsession::prepareClipsForTempoChange (te::Edit& edit)
{
    // autoTempo alone decides, and the result replaces the sync type a clip had.
    for (auto* track : te::getAudioTracks (edit))
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                audio->setSyncType (audio->autoTempo.get() ? te::Clip::syncBarsBeats : te::Clip::syncAbsolute);
}
