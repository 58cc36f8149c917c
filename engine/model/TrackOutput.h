#pragma once

#include "EditItemID.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class Track;

/** Where an audio track sends its audio: the default output device, a named output
    device, or another track. Kept in the track's "OUTPUTDEVICES" → "DEVICE" child as
    "name": a device name, or "track:" followed by the destination track's id. A track
    whose tree has no such child uses the default output. */
class TrackOutput
{
public:
    explicit TrackOutput (AudioTrack&);
    ~TrackOutput();

    /** The name that stands for "the default device" (audio or MIDI). */
    static juce::String getDefaultAudioOutputName()    { return "(default audio output)"; }
    static juce::String getDefaultMidiOutputName()     { return "(default MIDI output)"; }

    /** The stored name: a device's or "track:" and an id. */
    juce::String getOutputName() const;
    /** A readable description: the device's name, or the destination track's name. */
    juce::String getDescriptiveOutputName() const;

    void setOutputToDefaultDevice (bool isMidi);
    void setOutputToDeviceID (const juce::String& deviceName);
    void setOutputToTrack (Track*);

    bool usesDefaultAudioOut() const;
    bool usesDefaultMidiOut() const;
    /** The output device's name, or empty when the output is a track. */
    juce::String getOutputDeviceName() const;

    /** The track the output goes into, or null. */
    AudioTrack* getDestinationTrack() const;
    /** True when this output reaches the track, directly or through other tracks. */
    bool feedsInto (const Track* destination) const;
    /** True when the output ends at a track that has no way out (its output is itself). */
    bool outputsToDestinationTrack (const AudioTrack&) const;

    /** Makes the stored tree hold what the object holds (nothing is cached: a no-op kept
        for callers that flush every part of a track before saving). */
    void flushStateToValueTree() {}

    AudioTrack& owner;

private:
    juce::ValueTree getDeviceState (bool createIfMissing) const;
    void setOutputName (const juce::String&);

    JUCE_DECLARE_NON_COPYABLE (TrackOutput)
};

} // namespace tracktion::engine
