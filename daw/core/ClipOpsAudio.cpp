// The edits of one audio clip's own properties: fades, gain, normalising to a peak,
// reversing, warp markers and clip effects.
#include "daw/core/ClipOps.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawClipEdits.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace clip_ops_audio_detail
{
    // Returned by both normalizeClip forms when no gain was set. NaN compares unequal even to
    // itself, so a caller has to test it with std::isnan rather than with ==.
    const double notSet = std::numeric_limits<double>::quiet_NaN();

    te::TimeDuration fadeLength (double seconds)   { return te::TimeDuration::fromSeconds (std::max (seconds, 0.0)); }

    /** The region of the clip's file the clip plays, in seconds of the file: its start and
        length (before a reverse mirrors it). */
    std::pair<double, double> playedRegion (te::AudioClipBase& clip, double fileSeconds)
    {
        const auto beats = clip.getLoopInfo().getNumBeats();
        const auto speed = std::max (clip.getSpeedRatio(), 1.0e-6);
        // A usable beat count is part of the condition because the branches below divide by it; a
        // clip with no beats falls back to its speed ratio.
        const bool tempoFollows = clip.autoTempo.get() && beats > 1.0e-6;

        if (clip.isLooping())
        {
            // Loop points in beats become a share of the file: with 8 beats in a 4 s file, a loop
            // from beat 2 lasting 4 beats gives a start of 1 s and a length of 2 s.
            if (tempoFollows)
                return { fileSeconds * clip.getLoopStartBeats().inBeats() / beats,
                         fileSeconds * clip.getLoopLengthBeats().inBeats() / beats };

            // Loop times here are in played seconds, so at speed 2 a loop of 1.5 s covers 3 s of
            // the file.
            return { speed * clip.getLoopStart().inSeconds(), speed * clip.getLoopLength().inSeconds() };
        }

        const auto pos = clip.getPosition();
        const auto offset = fileSeconds > 1.0e-9 && tempoFollows ? fileSeconds * clip.getOffsetInBeats().inBeats() / beats
                                                                  : pos.getOffset().inSeconds() * speed;

        if (tempoFollows)
        {
            // The clip's span is counted in beats through the tempo sequence, so tempo changes
            // under the clip are allowed for. The result may run past the end of the file;
            // normalizeClip trims it.
            const auto& tempo = clip.edit.tempoSequence;
            const auto span = tempo.toBeats (pos.getEnd()).inBeats() - tempo.toBeats (pos.getStart()).inBeats();
            return { offset, fileSeconds * std::max (span, 0.0) / beats };
        }

        return { offset, pos.getLength().inSeconds() * clip.getSpeedRatio() };
    }
}

namespace dawcore
{
// Takes away the groove record but leaves the warp markers as they stand. The warp edits call it
// after openStep, so the removal belongs to the same step as the edit that caused it.
void ClipOps::detachGroove (te::AudioClipBase& c, bool withStatus)
{
    if (! c.state.hasProperty (dawsession::kGrooveNameProp))
        return;

    // The four properties go together, so no half-described groove stays on the clip, and they go
    // through the undo manager, so undo brings them back.
    for (auto* id : { &dawsession::kGrooveNameProp, &dawsession::kGrooveStrProp, &dawsession::kGrooveBaseProp,
                      &dawsession::kGrooveWarpWasOn })
        c.state.removeProperty (*id, &edit.getUndoManager());

    if (withStatus)
        say (juce::String::fromUTF8 ("groove detached \xe2\x80\x94 this clip's warp is yours now"));
}

// Limits the requested fades to the clip's length before anything is written. A fade whose flag is
// false keeps its value and takes its share of the room first.
bool ClipOps::fadeClip (const juce::String& trackText, int index, bool hasIn, double in, bool hasOut, double out,
                        FadeSet* result)
{
    using namespace clip_ops_audio_detail;
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return false;

    const auto length = c->getPosition().getLength().inSeconds();
    const auto currentIn = c->getFadeIn().inSeconds(), currentOut = c->getFadeOut().inSeconds();
    in = std::max (in, 0.0);
    out = std::max (out, 0.0);
    bool clamped = false;

    // Both fades shrink by one factor, which keeps their proportion: 3 s in and 2 s out on a 4 s
    // clip are scaled by 0.8 to 2.4 s and 1.6 s. The sum exceeds the length here, so it can't be
    // zero.
    if (hasOut && hasIn && in + out > length)
    {
        const auto scale = length / (in + out);
        in *= scale;
        out *= scale;
        clamped = true;
    }
    else if (hasOut && ! hasIn && out > length - currentIn)
    {
        // With a fade-in of 3 s on a 4 s clip, a requested fade-out of 2 s becomes 1 s. The lower
        // bound of zero covers a fade-in that already fills the clip.
        out = std::max (length - currentIn, 0.0);
        clamped = true;
    }
    else if (hasIn && ! hasOut && in > length - currentOut)
    {
        in = std::max (length - currentOut, 0.0);
        clamped = true;
    }

    openStep ("clip fade");

    // A shorter fade-out goes first, so the new fade-in never meets the old fade-out.
    if (hasOut && out < currentOut)
        c->setFadeOut (fadeLength (out));

    if (hasIn)
        c->setFadeIn (fadeLength (in));

    // A fade-out that grows waits until the fade-in has its new value. Going from 3 s in and 1 s
    // out to 1 s in and 3 s out on a 4 s clip would otherwise overlap for a moment.
    if (hasOut && out >= currentOut)
        c->setFadeOut (fadeLength (out));

    // Read back from the clip, so the caller learns the lengths it really holds, not the ones
    // requested.
    if (result != nullptr)
        *result = { c->getFadeIn().inSeconds(), c->getFadeOut().inSeconds(), clamped };

    changed (ClipChange::Rebuild::no);
    return true;
}

bool ClipOps::setClipGain (const juce::String& trackText, int index, double gainDb, bool sameGesture)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return false;

    // Further calls of one gesture write into the step that is already open instead of adding a
    // step for each value.
    if (! sameGesture)
        openStep ("clip gain");

    c->setGainDB ((float) juce::jlimit (-60.0, 24.0, gainDb));
    changed (ClipChange::Rebuild::no);
    return true;
}

double ClipOps::normalizeClip (const juce::String& trackText, int index, double targetDb)
{
    auto* c = audioClip (trackText, index);
    return c != nullptr ? normalizeClip (*c, targetDb) : clip_ops_audio_detail::notSet;
}

// Sets the gain that brings the played region's peak to targetDb. The peak is measured in the
// original file, without the clip's present gain, so the new gain replaces the old one and a
// repeated call gives the same answer. Each failure returns before openStep and leaves the clip as
// it was.
double ClipOps::normalizeClip (te::AudioClipBase& c, double targetDb)
{
    using namespace clip_ops_audio_detail;
    const auto file = c.getOriginalFile();

    if (! file.existsAsFile())
        return notSet;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return notSet;

    const auto rate = reader->sampleRate;
    const auto fileSeconds = (double) reader->lengthInSamples / rate;
    // At most two channels are measured, which is the room the levels array has.
    const int channels = (int) std::min (reader->numChannels, 2u);
    const auto [offset, length] = playedRegion (c, fileSeconds);

    // The original file isn't reversed, so the region of a reversed clip is mirrored: in a 10 s
    // file, an offset of 2 s and a length of 3 s are read from 5 s to 8 s.
    const auto from = c.isReversed.get() ? fileSeconds - offset - length : offset;
    const auto a = juce::jlimit (0.0, fileSeconds, from);
    const auto b = std::max (std::min (from + length, fileSeconds), a);
    // The start rounds down and the count rounds up, so a sample partly inside the region is
    // measured; the count is then held to the samples left in the file.
    const auto first = (juce::int64) std::floor (rate * a);
    const auto count = std::min ((juce::int64) std::ceil (rate * (b - a)), reader->lengthInSamples - first);

    if (count <= 0)
        return notSet;

    juce::Range<float> levels[2];
    reader->readMaxLevels (first, count, levels, channels);
    float peak = 0.0f;

    // Each range runs from the lowest to the highest sample, so both ends count: -0.8 to 0.5 gives
    // a peak of 0.8.
    for (int ch = 0; ch < channels; ++ch)
        peak = std::max ({ peak, std::abs (levels[ch].getStart()), std::abs (levels[ch].getEnd()) });

    // Silence has no level in decibels, and no gain could bring it to the target.
    if (peak <= 0.0f)
        return notSet;

    // A peak of 0.5 is about -6.02 dB, so a target of -1 dB needs about +5.02 dB. The limit can
    // leave the peak short: a peak of -40 dB aimed at 0 dB gets 24 dB, and that limited gain is
    // what is returned.
    const auto peakDb = std::max (20.0 * std::log10 ((double) peak), -100.0);
    const auto gain = juce::jlimit (-60.0, 24.0, targetDb - peakDb);
    openStep ("clip normalize");
    c.setGainDB ((float) gain);
    changed (ClipChange::Rebuild::no);
    return gain;
}

// Toggles the direction, where reverseClip sets a given one, and also asks for the clip to be
// selected afterwards.
void ClipOps::flipClip (te::AudioClipBase& c)
{
    openStep ("reverse clip");

    if (dawsession::removeGrooveFromAudioClip (c, &edit.getUndoManager()))
        say ("groove off (a reversed clip renders instead of warping)");

    c.setIsReversed (! c.isReversed.get());

    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    change.select = &c;
    changed (change);
}

bool ClipOps::reverseClip (const juce::String& trackText, int index, bool reversed)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return false;

    openStep ("reverse clip");

    // Only turning the reverse on costs the clip its groove; playing forwards again leaves the
    // groove data alone.
    if (reversed)
        dawsession::removeGrooveFromAudioClip (*c, &edit.getUndoManager());

    c->setIsReversed (reversed);
    changed (ClipChange::Rebuild::yes);
    return true;
}

//==============================================================================
int ClipOps::addWarpMarker (const juce::String& trackText, int index, double source, double warp)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return -1;

    openStep ("add warp marker");
    detachGroove (*c, true);

    if (! c->warpTime.get())
        c->setWarpTime (true);

    auto& manager = c->getWarpTimeManager();
    const auto ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    // The marker stays 1 ms inside the warped ends: 0 to 4 s allows 0.001 to 3.999. On a tiny clip
    // the upper limit is still above the lower one, as jlimit requires.
    const auto lo = ws + 0.001, hi = std::max (we - 0.001, ws + 0.002);
    const auto added = manager.insertMarker ({ te::TimePosition::fromSeconds (std::max (source, 0.0)),
                                               te::TimePosition::fromSeconds (juce::jlimit (lo, hi, warp)) });
    changed (ClipChange::Rebuild::no);
    return added;
}

bool ClipOps::moveWarpMarker (const juce::String& trackText, int index, int marker, double warp)
{
    auto* c = audioClip (trackText, index);

    // The null test has to come first, and the marker count is asked for only once warping is
    // known to be on.
    if (c == nullptr || ! c->warpTime.get() || ! juce::isPositiveAndBelow (marker, c->getWarpTimeManager().getNumMarkers()))
        return false;

    openStep ("move warp marker");
    detachGroove (*c, true);
    c->getWarpTimeManager().moveMarker (marker, te::TimePosition::fromSeconds (std::max (warp, 0.0)));
    changed (ClipChange::Rebuild::no);
    return true;
}

// A negative marker clears the whole warp and switches it off; any other value removes that one
// marker and leaves warping on.
bool ClipOps::removeWarpMarker (const juce::String& trackText, int index, int marker)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr || ! c->warpTime.get())
        return false;

    auto& manager = c->getWarpTimeManager();

    if (marker < 0)
    {
        openStep ("clear warp");
        detachGroove (*c, false);

        // Counting down keeps the indices still to be visited valid while markers disappear.
        for (int i = manager.getNumMarkers(); --i >= 0;)
            manager.removeMarker (i);

        c->setWarpTime (false);
    }
    else
    {
        // Tested before the step opens, so a bad index changes neither the groove nor the undo
        // history.
        if (marker >= manager.getNumMarkers())
            return false;

        openStep ("remove warp marker");
        detachGroove (*c, false);
        manager.removeMarker (marker);
    }

    changed (ClipChange::Rebuild::no);
    return true;
}

//==============================================================================
bool ClipOps::addClipEffect (const juce::String& trackText, int index, const juce::String& type, double value, bool highPass)
{
    auto* c = audioClip (trackText, index);

    // An unknown type name maps to none and is refused here, before a step is opened.
    if (c == nullptr || dawsession::clipEffectTypeFromString (type) == te::ClipEffect::EffectType::none
        || ! c->canHaveEffects())
        return false;

    openStep ("add clip effect");

    if (! dawsession::addClipEffect (*c, type, value, highPass))
        return false;

    ClipChange change;
    change.rendersInBackground = true;
    changed (change);
    return true;
}

bool ClipOps::removeClipEffect (const juce::String& trackText, int index, int effectIndex)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return false;

    openStep ("remove clip effect");

    // When nothing was removed the call ends here and no change is reported.
    if (! dawsession::removeClipEffect (*c, effectIndex))
        return false;

    ClipChange change;
    change.rendersInBackground = true;
    changed (change);
    return true;
}
}
