#include "AudioClipBase.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"
#include "../ClipTrack.h"
#include "../Edit.h"
#include "../../io/ClipProxyManager.h"

namespace tracktion::engine
{

float AudioFadeCurve::getValue (Type t, float p)
{
    p = juce::jlimit (0.0f, 1.0f, p);

    switch (t)
    {
        case convex:  return std::sin (p * juce::MathConstants<float>::halfPi);
        case concave: return 1.0f - std::cos (p * juce::MathConstants<float>::halfPi);
        case sCurve:  return 0.5f - 0.5f * std::cos (p * juce::MathConstants<float>::pi);
        case linear:  break;
    }

    return p;
}

//==============================================================================
AudioClipBase::AudioClipBase (const juce::ValueTree& v, ClipTrack& owner, EditItemID id, Type t)
    : Clip (v, owner, id, t),
      warpTimeManager (state, &edit.getUndoManager(), [this] { return getSourceLength(); })
{
    auto* um = getUndoManager();
    autoTempo.referTo (state, IDs::autoTempo, um, false);
    autoPitch.referTo (state, IDs::autoPitch, um, false);
    warpTime.referTo (state, IDs::warpTime, um, false);
    isReversed.referTo (state, IDs::isReversed, um, false);
    speedRatio.referTo (state, IDs::speed, um, 1.0);
    pitchChange.referTo (state, IDs::pitchChange, um, 0.0f);
    transpose.referTo (state, IDs::transpose, um, 0);
    elastiqueMode.referTo (state, IDs::elastiqueMode, um, 0);
    proxyAllowed.referTo (state, IDs::proxyAllowed, um, true);
}

AudioClipBase::~AudioClipBase() = default;

void AudioClipBase::setWarpTime (bool b)
{
    warpTime = b;

    if (b)
        warpTimeManager.ensureEndMarkers();
}

void AudioClipBase::setSpeedRatio (double r)
{
    // A speed of zero would make the source infinitely long on the timeline.
    speedRatio = std::max (1.0e-3, r);
}

//==============================================================================
LoopInfo AudioClipBase::getLoopInfo() const
{
    auto v = state.getChildWithName (IDs::LOOPINFO);

    if (v.isValid())
        return LoopInfo (v, getUndoManager());

    return {};
}

void AudioClipBase::setLoopInfo (const LoopInfo& newInfo)
{
    auto v = clipstate::getOrCreateChild (state, IDs::LOOPINFO, getUndoManager());
    LoopInfo (v, getUndoManager()).copyFrom (newInfo);
}

bool AudioClipBase::canLoop() const
{
    return ! getLoopInfo().isOneShot();
}

void AudioClipBase::setLoopRangeBeats (BeatRange r)
{
    if (! r.isEmpty() && canLoop() && ! autoTempo.get())
        autoTempo = true;

    Clip::setLoopRangeBeats (r);
}

//==============================================================================
float AudioClipBase::getGainDB() const          { return (float) state.getProperty (IDs::gain, 0.0f); }
float AudioClipBase::getGain() const            { return juce::Decibels::decibelsToGain (getGainDB(), -100.0f); }

void AudioClipBase::setGainDB (float dB)
{
    state.setProperty (IDs::gain, juce::jlimit (-100.0f, 24.0f, dB), getUndoManager());
}

TimeDuration AudioClipBase::getFadeIn() const
{
    return TimeDuration::fromSeconds (std::max (0.0, (double) state.getProperty (IDs::fadeIn, 0.0)));
}

TimeDuration AudioClipBase::getFadeOut() const
{
    return TimeDuration::fromSeconds (std::max (0.0, (double) state.getProperty (IDs::fadeOut, 0.0)));
}

bool AudioClipBase::setFade (const juce::Identifier& fade, TimeDuration d, TimeDuration otherFade)
{
    auto limit = std::max (0.0, getLength().inSeconds() - otherFade.inSeconds());
    auto seconds = juce::jlimit (0.0, limit, d.inSeconds());

    if (state.hasProperty (fade) && (double) state[fade] == seconds)
        return false;

    state.setProperty (fade, seconds, getUndoManager());
    return true;
}

bool AudioClipBase::setFadeIn (TimeDuration d)     { return setFade (IDs::fadeIn, d, getFadeOut()); }
bool AudioClipBase::setFadeOut (TimeDuration d)    { return setFade (IDs::fadeOut, d, getFadeIn()); }

namespace audio_clip_base_detail
{
    static AudioFadeCurve::Type fadeTypeFrom (const juce::var& v)
    {
        auto t = (int) v;
        return t >= AudioFadeCurve::linear && t <= AudioFadeCurve::sCurve ? (AudioFadeCurve::Type) t
                                                                          : AudioFadeCurve::linear;
    }
}

AudioFadeCurve::Type AudioClipBase::getFadeInType() const
{
    return audio_clip_base_detail::fadeTypeFrom (state.getProperty (IDs::fadeInType, (int) AudioFadeCurve::linear));
}

AudioFadeCurve::Type AudioClipBase::getFadeOutType() const
{
    return audio_clip_base_detail::fadeTypeFrom (state.getProperty (IDs::fadeOutType, (int) AudioFadeCurve::linear));
}

void AudioClipBase::setFadeInType (AudioFadeCurve::Type t)     { state.setProperty (IDs::fadeInType, (int) t, getUndoManager()); }
void AudioClipBase::setFadeOutType (AudioFadeCurve::Type t)    { state.setProperty (IDs::fadeOutType, (int) t, getUndoManager()); }

//==============================================================================
SourceFileReference AudioClipBase::getSourceFileReference()
{
    return SourceFileReference (edit, state, IDs::source);
}

juce::File AudioClipBase::getOriginalFile() const
{
    return SourceFileReference::resolve (state[IDs::source].toString(), SourceFileReference::contextFor (edit));
}

AudioFile AudioClipBase::getAudioFile() const
{
    if (clipPlaysFromProxy (*this))
        if (auto proxy = edit.getClipProxyManager().getProxyFor (*this); proxy.existsAsFile())
            return AudioFile (proxy);

    return getSourceAudioFile();
}

AudioFile AudioClipBase::getSourceAudioFile() const
{
    auto f = getOriginalFile();

    // Reading a header costs a file open, so the clip keeps the last one until its
    // source changes or it is told the file changed.
    if (f != cachedFile || cachedVersion != mediaVersion)
    {
        cachedFile = f;
        cachedVersion = mediaVersion;
        cachedAudioFile = AudioFile (f);
    }

    return cachedAudioFile;
}

void AudioClipBase::adoptSourceHeader (const AudioFile& header) const
{
    if (header.isNull() || header.getFile() != getOriginalFile())
        return;

    cachedFile = header.getFile();
    cachedVersion = mediaVersion;
    cachedAudioFile = header;
}

double AudioClipBase::getSourceLength() const
{
    return getSourceAudioFile().getLength();
}

TimeDuration AudioClipBase::getMaximumLength() const
{
    if (isLooping())
        return Clip::getMaximumLength();

    if (autoTempo.get())
    {
        auto beats = getLoopInfo().getNumBeats();

        if (beats > 0.0)
        {
            auto& ts = edit.tempoSequence;
            auto contentStart = ts.toBeats (getStart()) - getOffsetInBeats();
            return ts.toTime (contentStart + BeatDuration::fromBeats (beats)) - ts.toTime (contentStart);
        }
    }

    return TimeDuration::fromSeconds (getSourceLength() / std::max (1.0e-3, speedRatio.get()));
}

void AudioClipBase::markAsDirty()
{
    ++dirtyCount;
    edit.getClipProxyManager().requestRender (*this);
}

void AudioClipBase::sourceMediaChanged()
{
    ++mediaVersion;
    markAsDirty();
}

//==============================================================================
juce::ValueTree AudioClipBase::getClipEffectsState() const
{
    return state.getChildWithName (IDs::EFFECTS);
}

void AudioClipBase::enableEffects (bool enable, bool /*warn*/)
{
    auto current = getClipEffectsState();

    // Whether effects may be added is the callers' question (canHaveEffects); a clip that
    // holds a list keeps it and plays it.
    if (enable && ! current.isValid())
        state.appendChild (juce::ValueTree (IDs::EFFECTS), getUndoManager());
    else if (! enable && current.isValid())
        state.removeChild (current, getUndoManager());

    markAsDirty();
}

} // namespace tracktion::engine
