#pragma once

#include "Clip.h"
#include "engine/io/CheckedNumbers.h"

#include <memory>

namespace tracktion::engine
{
class MidiList;
class AudioTrack;

/** A clip of MIDI notes and controller events (its "SEQUENCE" child). Its content and
    loop are counted in beats. The groove it plays with is its "GROOVE" child's
    "current" template, at "grooveStrength". */
class MidiClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiClip>;

    MidiClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~MidiClip() override;

    MidiList& getSequence() const;

    AudioTrack* getAudioTrack() const;

    bool canLoop() const override               { return true; }
    bool beatBasedLooping() const override      { return true; }

    /** Loops what the clip shows now (from its offset, for its length), n times over. */
    void setNumberOfLoops (int numLoops);
    /** Moves the clip's start earlier to a time while its notes stay where they are in
        time (the content is extended at its start). */
    void extendStart (TimePosition newStart);

    bool getMPEMode() const;
    void setMPEMode (bool);

    float getVolumeDb() const;
    void setVolumeDb (float);

    /** Whether a playback file may be rendered for the clip ("proxyAllowed"). */
    void setUsesProxy (bool);
    bool usesProxy() const;

    /** The groove template name ("GROOVE"/"current"); empty for none. */
    juce::String getGrooveTemplate() const;
    void setGrooveTemplate (const juce::String&);
    /** How strongly the groove is applied, 0..1. */
    juce::CachedValue<float> grooveStrength;

private:
    std::unique_ptr<MidiList> sequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
};

} // namespace tracktion::engine
