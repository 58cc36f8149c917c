#pragma once

#include "AudioFile.h"
#include "Clip.h"
#include "ClipEffect.h"
#include "LoopInfo.h"
#include "SourceFileReference.h"
#include "WarpTimeManager.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

/** The shape of a fade. */
struct AudioFadeCurve
{
    enum Type
    {
        linear = 1,
        convex = 2,
        concave = 3,
        sCurve = 4
    };

    /** The gain of a fade of a type at a proportion 0..1 of the way in. */
    static float getValue (Type, float proportion);
};

/** What every audio clip shares: the source file, warp (follow the edit's tempo, warp
    markers, speed, pitch, time-stretch mode), loop information, fades, gain, reverse and
    offline clip effects. The switches are cached values of the tree, written through the
    edit's undo manager. */
class AudioClipBase : public Clip
{
public:
    AudioClipBase (const juce::ValueTree&, ClipTrack&, EditItemID, Type);
    ~AudioClipBase() override;

    //==============================================================================
    /** Follow the edit's tempo: the clip's length and loop count in beats of its source. */
    juce::CachedValue<bool> autoTempo;
    /** Follow the edit's key. */
    juce::CachedValue<bool> autoPitch;
    /** Play through the warp markers. */
    juce::CachedValue<bool> warpTime;
    juce::CachedValue<bool> isReversed;
    /** Playback speed ratio; 1 is the file's own speed. */
    juce::CachedValue<double> speedRatio;
    /** Pitch change in semitones. */
    juce::CachedValue<float> pitchChange;
    juce::CachedValue<int> transpose;
    /** Time-stretch mode; 0 is off. */
    juce::CachedValue<int> elastiqueMode;
    juce::CachedValue<bool> proxyAllowed;

    void setAutoTempo (bool b)                  { autoTempo = b; }
    void setAutoPitch (bool b)                  { autoPitch = b; }
    /** Switching warp time on puts markers at the source's two ends when it has none. */
    void setWarpTime (bool);
    void setIsReversed (bool b)                 { isReversed = b; }
    void setSpeedRatio (double);
    double getSpeedRatio() const                { return speedRatio.get(); }
    void setPitchChange (float semitones)       { pitchChange = semitones; }
    float getPitchChange() const                { return pitchChange.get(); }
    void setTranspose (int semitones)           { transpose = semitones; }
    int getTimeStretchMode() const              { return elastiqueMode.get(); }
    void setTimeStretchMode (int mode)          { elastiqueMode = std::max (0, mode); }

    WarpTimeManager& getWarpTimeManager()       { return warpTimeManager; }

    //==============================================================================
    /** The loop information: a view of the clip's "LOOPINFO" child, or an empty detached
        one while the clip has none. */
    LoopInfo getLoopInfo() const;
    void setLoopInfo (const LoopInfo&);

    bool canLoop() const override;
    bool beatBasedLooping() const override      { return autoTempo.get(); }
    /** A beat range that is not empty makes the clip follow the tempo, so it loops in beats. */
    void setLoopRangeBeats (BeatRange) override;

    //==============================================================================
    float getGainDB() const;
    void setGainDB (float dB);
    float getGain() const;

    TimeDuration getFadeIn() const;
    TimeDuration getFadeOut() const;
    /** Fades are at least 0 and together no longer than the clip; answers whether it changed. */
    bool setFadeIn (TimeDuration);
    bool setFadeOut (TimeDuration);
    AudioFadeCurve::Type getFadeInType() const;
    AudioFadeCurve::Type getFadeOutType() const;
    void setFadeInType (AudioFadeCurve::Type);
    void setFadeOutType (AudioFadeCurve::Type);

    //==============================================================================
    SourceFileReference getSourceFileReference();
    /** The file the clip's source names. */
    juce::File getOriginalFile() const;
    /** The file the clip plays: its finished proxy when it plays from one, else its source. */
    virtual AudioFile getAudioFile() const;
    /** Length of the source in seconds of the file (0 when it cannot be read). */
    double getSourceLength() const;
    /** Hands the clip the header of its source file that the caller has just read, so the
        clip does not read it again; a header of any other file is ignored. */
    void adoptSourceHeader (const AudioFile&) const;
    /** The source's length on the timeline: in beats of its loop info when following
        the tempo, else at the clip's speed; unlimited while looping. */
    TimeDuration getMaximumLength() const override;

    /** Whether a playback file may be rendered for the clip. */
    void setUsesProxy (bool b)                  { proxyAllowed = b; }
    bool usesProxy() const                      { return proxyAllowed.get(); }

    /** Tells the clip its source file changed on disk: the file is read again and the
        clip's playback must be made again. */
    void sourceMediaChanged();
    /** Marks the clip's rendered playback (effects, proxy) as out of date: a clip that plays
        from a proxy has a new one rendered in the background. */
    void markAsDirty();
    int getDirtyCount() const noexcept          { return dirtyCount; }

    //==============================================================================
    virtual bool canHaveEffects() const         { return true; }
    /** Switches the clip-effect list on (an "EFFECTS" child) or off (removes it). */
    void enableEffects (bool enable, bool warn);
    bool effectsEnabled() const                 { return getClipEffectsState().isValid(); }
    juce::ValueTree getClipEffectsState() const;

protected:
    WarpTimeManager warpTimeManager;

private:
    int dirtyCount = 0;
    bool setFade (const juce::Identifier&, TimeDuration, TimeDuration otherFade);
    AudioFile getSourceAudioFile() const;
    int mediaVersion = 0;
    mutable juce::File cachedFile;
    mutable int cachedVersion = -1;
    mutable AudioFile cachedAudioFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClipBase)
};

} // namespace tracktion::engine
