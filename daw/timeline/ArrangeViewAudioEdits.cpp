// The arrangement's edits of one audio clip's own properties: fades, gain, normalising to
// a peak, reversing and warp markers. Each is one named user-edit step; an address that
// names no audio clip changes nothing and opens no step.
#include "daw/timeline/ArrangeView.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawClipEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace arrange_audio_edits_detail
{
    constexpr double leastFade = 0.01;
    const double notSet = std::numeric_limits<double>::quiet_NaN();

    te::TimeDuration fadeLength (double seconds)   { return te::TimeDuration::fromSeconds (std::max (seconds, 0.0)); }

    /** The region of the clip's file the clip plays, in seconds of the file: its start and
        length (before a reverse mirrors it). */
    std::pair<double, double> playedRegion (te::AudioClipBase& clip, double fileSeconds)
    {
        const auto beats = clip.getLoopInfo().getNumBeats();
        const auto speed = std::max (clip.getSpeedRatio(), 1.0e-6);
        const bool tempoFollows = clip.autoTempo.get() && beats > 1.0e-6;

        if (clip.isLooping())
        {
            if (tempoFollows)
                return { fileSeconds * clip.getLoopStartBeats().inBeats() / beats,
                         fileSeconds * clip.getLoopLengthBeats().inBeats() / beats };

            return { speed * clip.getLoopStart().inSeconds(), speed * clip.getLoopLength().inSeconds() };
        }

        const auto pos = clip.getPosition();
        const auto offset = fileSeconds > 1.0e-9 && tempoFollows ? fileSeconds * clip.getOffsetInBeats().inBeats() / beats
                                                                  : pos.getOffset().inSeconds() * speed;

        if (tempoFollows)
        {
            const auto& tempo = clip.edit.tempoSequence;
            const auto span = tempo.toBeats (pos.getEnd()).inBeats() - tempo.toBeats (pos.getStart()).inBeats();
            return { offset, fileSeconds * std::max (span, 0.0) / beats };
        }

        return { offset, pos.getLength().inSeconds() * clip.getSpeedRatio() };
    }
}

//==============================================================================
void ArrangeView::detachGroove (te::AudioClipBase& clip, bool withStatus)
{
    if (! clip.state.hasProperty (dawsession::kGrooveNameProp))
        return;

    for (auto* id : { &dawsession::kGrooveNameProp, &dawsession::kGrooveStrProp, &dawsession::kGrooveBaseProp,
                      &dawsession::kGrooveWarpWasOn })
        clip.state.removeProperty (*id, &edit.getUndoManager());

    if (withStatus)
        say (juce::String::fromUTF8 ("groove detached \xe2\x80\x94 this clip's warp is yours now"));
}

bool ArrangeView::agentFadeClip (const juce::String& trackText, int index, bool hasIn, double in, bool hasOut, double out,
                                 FadeSet* result)
{
    using namespace arrange_audio_edits_detail;
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return false;

    const auto length = clip->getPosition().getLength().inSeconds();
    const auto currentIn = clip->getFadeIn().inSeconds(), currentOut = clip->getFadeOut().inSeconds();
    in = std::max (in, 0.0);
    out = std::max (out, 0.0);
    bool clamped = false;

    if (hasOut && hasIn && in + out > length)
    {
        const auto scale = length / (in + out);
        in *= scale;
        out *= scale;
        clamped = true;
    }
    else if (hasOut && ! hasIn && out > length - currentIn)
    {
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
        clip->setFadeOut (fadeLength (out));

    if (hasIn)
        clip->setFadeIn (fadeLength (in));

    if (hasOut && out >= currentOut)
        clip->setFadeOut (fadeLength (out));

    if (result != nullptr)
        *result = { clip->getFadeIn().inSeconds(), clip->getFadeOut().inSeconds(), clamped };

    repaint();
    return true;
}

void ArrangeView::createFadesOnSelection()
{
    using namespace arrange_audio_edits_detail;
    openStep ("create fades");

    if (timeSelection.active)
    {
        const auto a = timeSelection.start, b = timeSelection.end;
        const int first = std::max (std::min (timeSelection.firstLane, timeSelection.lastLane), 0);
        const int last = std::max (timeSelection.firstLane, timeSelection.lastLane);

        for (int lane = first; lane <= last && lane < laneTracks.size(); ++lane)
        {
            auto* track = laneTracks[lane];

            if (track == nullptr)
                continue;

            for (auto* c : track->getClips())
            {
                auto* clip = dynamic_cast<te::AudioClipBase*> (c);

                if (clip == nullptr)
                    continue;

                const auto s = clip->getPosition().getStart().inSeconds(), e = clip->getPosition().getEnd().inSeconds();

                if (! (e > a && s < b))
                    continue;

                auto in = a - s, out = e - b;

                if (in <= 0.001)
                    in = std::max (clip->getFadeIn().inSeconds(), leastFade);

                if (out <= 0.001)
                    out = std::max (clip->getFadeOut().inSeconds(), leastFade);

                clip->setFadeIn (fadeLength (in));
                clip->setFadeOut (fadeLength (out));
            }
        }
    }
    else if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        auto* clip = selectedBox->clip.get();
        clip->setFadeIn (fadeLength (std::max (clip->getFadeIn().inSeconds(), leastFade)));
        clip->setFadeOut (fadeLength (std::max (clip->getFadeOut().inSeconds(), leastFade)));
    }

    repaint();
}

bool ArrangeView::agentSetClipGain (const juce::String& trackText, int index, double gainDb, bool sameGesture)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return false;

    if (! sameGesture)
        openStep ("clip gain");

    clip->setGainDB ((float) juce::jlimit (-60.0, 24.0, gainDb));
    repaint();
    return true;
}

double ArrangeView::agentNormalizeClip (const juce::String& trackText, int index, double targetDb)
{
    auto* clip = warpClip (trackText, index);
    return clip != nullptr ? normalizeClip (*clip, targetDb) : arrange_audio_edits_detail::notSet;
}

double ArrangeView::normalizeClip (te::AudioClipBase& clip, double targetDb)
{
    using namespace arrange_audio_edits_detail;
    const auto file = clip.getOriginalFile();

    if (! file.existsAsFile())
        return notSet;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return notSet;

    const auto rate = reader->sampleRate;
    const auto fileSeconds = (double) reader->lengthInSamples / rate;
    const int channels = (int) std::min (reader->numChannels, 2u);
    const auto [offset, length] = playedRegion (clip, fileSeconds);

    const auto from = clip.isReversed.get() ? fileSeconds - offset - length : offset;
    const auto a = juce::jlimit (0.0, fileSeconds, from);
    const auto b = std::max (std::min (from + length, fileSeconds), a);
    const auto first = (juce::int64) std::floor (rate * a);
    const auto count = std::min ((juce::int64) std::ceil (rate * (b - a)), reader->lengthInSamples - first);

    if (count <= 0)
        return notSet;

    juce::Range<float> levels[2];
    reader->readMaxLevels (first, count, levels, channels);
    float peak = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
        peak = std::max ({ peak, std::abs (levels[ch].getStart()), std::abs (levels[ch].getEnd()) });

    if (peak <= 0.0f)
        return notSet;

    const auto peakDb = std::max (20.0 * std::log10 ((double) peak), -100.0);
    const auto gain = juce::jlimit (-60.0, 24.0, targetDb - peakDb);
    openStep ("clip normalize");
    clip.setGainDB ((float) gain);
    repaint();
    return gain;
}

void ArrangeView::reverseSelectedClip()
{
    if (selectedBox == nullptr || selectedBox->clip == nullptr)
        return;

    auto* clip = selectedBox->clip.get();
    openStep ("reverse clip");

    if (dawsession::removeGrooveFromAudioClip (*clip, &edit.getUndoManager()))
        say ("groove off (a reversed clip renders instead of warping)");

    clip->setIsReversed (! clip->isReversed.get());
    rebuildClips();
    reselect (clip);
}

bool ArrangeView::agentReverseClip (const juce::String& trackText, int index, bool reversed)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return false;

    openStep ("reverse clip");

    if (reversed)
        dawsession::removeGrooveFromAudioClip (*clip, &edit.getUndoManager());

    clip->setIsReversed (reversed);
    rebuildClips();
    return true;
}

//==============================================================================
int ArrangeView::agentAddWarpMarker (const juce::String& trackText, int index, double source, double warp)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return -1;

    openStep ("add warp marker");
    detachGroove (*clip, true);

    if (! clip->warpTime.get())
        clip->setWarpTime (true);

    auto& manager = clip->getWarpTimeManager();
    const auto ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    const auto lo = ws + 0.001, hi = std::max (we - 0.001, ws + 0.002);
    const auto added = manager.insertMarker ({ te::TimePosition::fromSeconds (std::max (source, 0.0)),
                                               te::TimePosition::fromSeconds (juce::jlimit (lo, hi, warp)) });
    repaint();
    return added;
}

bool ArrangeView::agentMoveWarpMarker (const juce::String& trackText, int index, int marker, double warp)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr || ! clip->warpTime.get() || ! juce::isPositiveAndBelow (marker, clip->getWarpTimeManager().getNumMarkers()))
        return false;

    openStep ("move warp marker");
    detachGroove (*clip, true);
    clip->getWarpTimeManager().moveMarker (marker, te::TimePosition::fromSeconds (std::max (warp, 0.0)));
    repaint();
    return true;
}

bool ArrangeView::agentRemoveWarpMarker (const juce::String& trackText, int index, int marker)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr || ! clip->warpTime.get())
        return false;

    auto& manager = clip->getWarpTimeManager();

    if (marker < 0)
    {
        openStep ("clear warp");
        detachGroove (*clip, false);

        for (int i = manager.getNumMarkers(); --i >= 0;)
            manager.removeMarker (i);

        clip->setWarpTime (false);
    }
    else
    {
        if (marker >= manager.getNumMarkers())
            return false;

        openStep ("remove warp marker");
        detachGroove (*clip, false);
        manager.removeMarker (marker);
    }

    repaint();
    return true;
}
