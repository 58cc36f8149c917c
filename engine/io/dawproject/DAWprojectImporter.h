#pragma once

#include "../../model/Edit.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
class VolumeAndPanPlugin;
}

namespace tracktion::engine::dawproject
{
struct ImportReport;

/** Turns the elements of a DAWproject "project.xml" into the parts of an edit. Times in
    the file are in beats or seconds, as each timeline says (inherited from the enclosing
    one); clips may nest clips, whose times count from their parent's content. */
class DAWprojectImporter
{
public:
    DAWprojectImporter (Edit&, const juce::File& audioFolder);

    /** Reads transport, structure and arrangement into the edit. */
    void import (const juce::XmlElement& project);

    /** Adds what the import said and the tracks it made to the report. */
    void reportInto (ImportReport&) const;

    /** The file an audio reference ("File" element) names: a path inside the audio folder,
        or for an external file its own absolute path. None for a path that leaves the
        folder. */
    static juce::File resolveAudioFile (const juce::XmlElement& fileElement, const juce::File& audioFolder);

private:
    /** Where a timeline's times land in the edit: content time 0 lies at originSeconds
        (and originBeats), and nothing shows outside [windowStart, windowEnd]. */
    struct Frame
    {
        double originSeconds = 0.0, originBeats = 0.0;
        double windowStart = 0.0, windowEnd = 1.0e12;
    };

    Edit& edit;
    const juce::File audioFolder;
    juce::StringArray remarks, leftBehind;
    /** Each channel's volume in decibels as the file gives it, whole (the fader's stage
        holds no more than its own range), by its track; the master's under null. */
    std::map<AudioTrack*, double> volumesDb;
    /** The channel chosen as the edit's master before the structure is read. */
    const juce::XmlElement* masterChannel = nullptr;
    /** The tracks made for channels and for Track elements, ids or not. */
    std::map<const juce::XmlElement*, AudioTrack*> tracksByChannel, tracksByElement;
    /** Clips a track had no room for, by track. */
    std::map<AudioTrack*, int> clipsRefused;
    /** Clips that named shared content by reference; each got its own copy. */
    int aliasClips = 0;
    std::map<juce::String, AudioTrack*> tracksByID;
    /** Every element with an id, for clips that name their content by reference. */
    std::map<juce::String, const juce::XmlElement*> elementsByID;
    /** How deep timelines are nested now: references could make a loop. */
    int depth = 0;
    static constexpr int maxDepth = 32;

    void readTransport (const juce::XmlElement&);
    /** A time signature element's numerator (1 to 32) and denominator (1, 2, 4, 8, 16 or 32);
        false, nothing set, for anything else. */
    static bool readTimeSignature (const juce::XmlElement&, int& numerator, int& denominator);
    void readTempoAutomation (const juce::XmlElement&, bool beats);
    void readTimeSignatureAutomation (const juce::XmlElement&, bool beats);
    /** Reads every marker of the lists (each with whether its times inherit beats) as the
        edit's markers, each running to the next. */
    void readMarkers (const juce::Array<std::pair<const juce::XmlElement*, bool>>& lists);
    void collectMarkerLists (const juce::XmlElement& lanes, bool beats, int depthLeft,
                             juce::Array<std::pair<const juce::XmlElement*, bool>>& out);
    double toBeats (double time, bool beats) const;
    void readStructure (const juce::XmlElement&);
    /** The structure's master: among its channels of the master role (the structure's own and
        those of tracks that hold no tracks), the one the other channels route to most, then
        one named "Master" or "Stereo Out", then one at the root, then the first. A channel
        that routes to another channel is an input, never the master. */
    const juce::XmlElement* chooseMaster (const juce::XmlElement& structure) const;
    /** A Track's channel: its own Channel element, else the one its `channel` attribute names. */
    const juce::XmlElement* channelOf (const juce::XmlElement& trackElement) const;
    void addTrack (const juce::XmlElement& trackElement);
    void addChannelTrack (const juce::XmlElement& channel);
    void applyChannel (const juce::XmlElement& channel, VolumeAndPanPlugin*, const juce::String& where, AudioTrack* key);
    /** The attribute as a number, the fallback when it is missing; one that is there but is
        no number is said in the reply as "<what> ... is not a number". */
    double numberOr (const juce::XmlElement&, const char* attribute, double fallback, const juce::String& what);

    void readLanes (const juce::XmlElement&, bool beats, const Frame&, AudioTrack*);
    AudioTrack* trackFor (const juce::XmlElement& timeline, AudioTrack* inherited) const;
    void readClips (const juce::XmlElement&, bool beats, const Frame&, AudioTrack&);
    void readBareContent (const juce::XmlElement& content, bool beats, const Frame&, AudioTrack&);
    void readClip (const juce::XmlElement&, bool beats, const Frame&, AudioTrack&);
    /** An outer clip's loop over the one clip its nested timeline holds, as one looped clip
        of the engine; false (nothing made) when its content is not of that shape. */
    bool readLoopOverNested (const juce::XmlElement& outer, const juce::XmlElement& clips, bool contentBeats,
                             double loopStart, double loopEnd, double playStart, TimeRange, double start,
                             AudioTrack&, const juce::String& name);
    /** Reads the nested content of a looping clip once for each pass of its loop (at most
        256), each pass showing the loop's content where the clip plays it. */
    void readLoopPasses (const Frame& first, double loopStartS, double loopEndS, double spb, const juce::String& what,
                         const std::function<void (const Frame&)>& readPass);
    /** The engine clip for a clip's content (notes, audio or warped audio), none for others. */
    Clip* makeContentClip (const juce::XmlElement& content, bool contentBeats, TimeRange, AudioTrack&, const juce::String& name);
    Clip* makeNoteClip (const juce::XmlElement& notes, bool contentBeats, TimeRange, AudioTrack&, const juce::String& name);
    Clip* makeAudioClip (const juce::XmlElement& audio, TimeRange, AudioTrack&, const juce::String& name);
    Clip* makeWarpedClip (const juce::XmlElement& warps, bool contentBeats, TimeRange, AudioTrack&, const juce::String& name);
    /** Places a made clip: its range, its offset (content seconds heard at the clip's start,
        counted from the loop's start when it loops) and its loop (content seconds). */
    void placeClip (Clip&, TimeRange, double offsetSeconds, bool looped, double loopStartS, double loopEndS, double spb);
    void applyClipLook (Clip&, const juce::XmlElement& clip, bool beats, double spb);
    juce::String clipDescription (const juce::String& name, const AudioTrack&) const;

    double toSeconds (double time, bool beats, const Frame&) const;
    double secondsPerBeatAt (double seconds) const;
    static bool isBeats (const juce::XmlElement&, const char* attribute, bool inherited);
    void collectIDs (const juce::XmlElement&);
};

} // namespace tracktion::engine::dawproject
