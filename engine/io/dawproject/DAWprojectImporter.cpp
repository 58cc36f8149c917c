#include "DAWprojectImporter.h"
#include "DAWproject.h"

#include "../../model/AudioTrack.h"
#include "../../model/MarkerManager.h"
#include "../../model/clips/MarkerClip.h"
#include "../../model/clips/MidiClip.h"
#include "../../model/clips/WaveAudioClip.h"
#include "../../model/midi/MidiList.h"
#include "../../model/midi/MidiNote.h"
#include "../../plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tracktion::engine::dawproject
{

DAWprojectImporter::DAWprojectImporter (Edit& e, const juce::File& folder)
    : edit (e), audioFolder (folder)
{
}

void DAWprojectImporter::reportInto (ImportReport& report) const
{
    report.notes.addArray (remarks);

    if (aliasClips > 0)
        report.notes.add (juce::String (aliasClips) + (aliasClips == 1 ? " clip that shares" : " clips that share")
                          + " another's content arrived with " + (aliasClips == 1 ? "its own copy" : "their own copies")
                          + ": editing one does not change the other");
    report.leftBehind.addArray (leftBehind);
    for (const auto& [id, track] : tracksByID)
        report.tracksByID[id] = track;
}

void DAWprojectImporter::import (const juce::XmlElement& project)
{
    collectIDs (project);

    if (auto* transport = project.getChildByName ("Transport"))
        readTransport (*transport);

    if (auto* structure = project.getChildByName ("Structure"))
        readStructure (*structure);

    // The arrangement's outer timeline decides the unit for everything it holds that
    // does not say otherwise; files that never say count in beats.
    // The tempo map comes first: the clips' beat times become seconds through it.
    if (auto* arrangement = project.getChildByName ("Arrangement"))
    {
        auto beats = isBeats (*arrangement, "timeUnit", true);

        if (auto* tempo = arrangement->getChildByName ("TempoAutomation"))
            readTempoAutomation (*tempo, beats);
        if (auto* sigs = arrangement->getChildByName ("TimeSignatureAutomation"))
            readTimeSignatureAutomation (*sigs, beats);

        for (auto* lanes : arrangement->getChildWithTagNameIterator ("Lanes"))
            readLanes (*lanes, beats, Frame(), nullptr);

        if (auto* markers = arrangement->getChildByName ("Markers"))
            readMarkers (*markers, beats);
    }
}

//==============================================================================
void DAWprojectImporter::readTransport (const juce::XmlElement& transport)
{
    if (auto* tempo = transport.getChildByName ("Tempo"))
    {
        auto bpm = tempo->getDoubleAttribute ("value");
        if (std::isfinite (bpm) && bpm > 0.0)
            if (auto* first = edit.tempoSequence.getTempo (0))
                first->setBpm (juce::jlimit (1.0, 1000.0, bpm));
    }

    if (auto* sig = transport.getChildByName ("TimeSignature"))
    {
        auto numerator = sig->getIntAttribute ("numerator"), denominator = sig->getIntAttribute ("denominator");
        if (auto* first = edit.tempoSequence.getTimeSig (0))
        {
            if (numerator > 0 && numerator <= 256)
                first->setNumerator (numerator);
            if (denominator > 0 && denominator <= 256)
                first->setDenominator (denominator);
        }
    }
}

double DAWprojectImporter::toBeats (double time, bool beats) const
{
    return beats ? time : edit.tempoSequence.toBeats (TimePosition::fromSeconds (time)).inBeats();
}

void DAWprojectImporter::readTempoAutomation (const juce::XmlElement& points, bool beats)
{
    beats = isBeats (points, "timeUnit", beats);
    std::vector<std::pair<double, const juce::XmlElement*>> sorted;

    for (auto* p : points.getChildWithTagNameIterator ("RealPoint"))
        if (auto t = p->getDoubleAttribute ("time"); std::isfinite (t) && t >= 0.0)
            sorted.emplace_back (t, p);

    std::stable_sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.first < b.first; });

    // Points in seconds are placed in order, each through the map the ones before made.
    for (auto& [time, point] : sorted)
    {
        auto bpm = point->getDoubleAttribute ("value");
        if (! std::isfinite (bpm) || bpm <= 0.0)
            continue;

        bpm = juce::jlimit (1.0, 1000.0, bpm);
        auto curve = point->getStringAttribute ("interpolation") == "linear" ? 0.0f : 1.0f;
        auto beat = toBeats (time, beats);

        if (beat <= 1.0e-9)
        {
            if (auto* first = edit.tempoSequence.getTempo (0))
            {
                first->setBpm (bpm);
                first->setCurve (curve);
            }
        }
        else if (auto tempo = edit.tempoSequence.insertTempo (BeatPosition::fromBeats (beat), bpm, curve))
        {
            tempo->setBpm (bpm);
            tempo->setCurve (curve);
        }
    }
}

void DAWprojectImporter::readTimeSignatureAutomation (const juce::XmlElement& points, bool beats)
{
    beats = isBeats (points, "timeUnit", beats);

    for (auto* p : points.getChildWithTagNameIterator ("TimeSignaturePoint"))
    {
        auto numerator = p->getIntAttribute ("numerator"), denominator = p->getIntAttribute ("denominator");
        auto time = p->getDoubleAttribute ("time");
        if (numerator <= 0 || numerator > 256 || denominator <= 0 || denominator > 256 || ! std::isfinite (time) || time < 0.0)
            continue;

        auto beat = toBeats (time, beats);
        TimeSigSetting::Ptr sig = beat <= 1.0e-9 ? edit.tempoSequence.getTimeSig (0)
                                                 : edit.tempoSequence.insertTimeSig (BeatPosition::fromBeats (beat)).get();
        if (sig != nullptr)
        {
            sig->setNumerator (numerator);
            sig->setDenominator (denominator);
        }
    }
}

void DAWprojectImporter::readMarkers (const juce::XmlElement& markers, bool beats)
{
    beats = isBeats (markers, "timeUnit", beats);
    std::vector<std::pair<double, juce::String>> found;

    for (auto* m : markers.getChildWithTagNameIterator ("Marker"))
        if (auto t = m->getDoubleAttribute ("time"); std::isfinite (t) && t >= 0.0)
            found.emplace_back (toSeconds (t, beats, Frame()), m->getStringAttribute ("name"));

    std::stable_sort (found.begin(), found.end(), [] (auto& a, auto& b) { return a.first < b.first; });

    // A marker runs to the next one; the last one lasts a bar.
    auto& manager = edit.getMarkerManager();
    for (size_t i = 0; i < found.size(); ++i)
    {
        auto start = found[i].first;
        auto barLength = edit.tempoSequence.getTimeSigAt (TimePosition::fromSeconds (start)).getNumerator()
                         * secondsPerBeatAt (start);
        auto end = i + 1 < found.size() ? found[i + 1].first : start + barLength;

        if (auto marker = manager.createMarker (manager.getNextUniqueID(), TimePosition::fromSeconds (start),
                                                TimeDuration::fromSeconds (std::max (end - start, 1.0e-3)), nullptr))
            if (found[i].second.isNotEmpty())
                marker->setName (found[i].second);
    }
}

void DAWprojectImporter::readStructure (const juce::XmlElement& structure)
{
    for (auto* child : structure.getChildIterator())
    {
        if (child->hasTagName ("Track"))
            addTrack (*child);
        else if (child->hasTagName ("Channel") && child->getStringAttribute ("role") == "master")
            applyChannel (*child, edit.getMasterVolumePlugin());
    }
}

void DAWprojectImporter::addTrack (const juce::XmlElement& trackElement)
{
    auto* channel = trackElement.getChildByName ("Channel");

    // The master channel is the edit's own master, not a track of its own.
    if (channel != nullptr && channel->getStringAttribute ("role") == "master")
    {
        applyChannel (*channel, edit.getMasterVolumePlugin());
    }
    else if (auto track = edit.insertNewAudioTrack (TrackInsertPoint::getEndOfTracks (edit), nullptr))
    {
        track->setName (trackElement.getStringAttribute ("name"));
        tracksByID[trackElement.getStringAttribute ("id")] = track.get();

        if (channel != nullptr)
        {
            tracksByID[channel->getStringAttribute ("id")] = track.get();
            applyChannel (*channel, track->getVolumePlugin());

            if (auto* mute = channel->getChildByName ("Mute"); mute != nullptr && mute->getBoolAttribute ("value"))
                track->setMute (true);
        }
    }

    // Group tracks hold their members; each member becomes a track of its own after it.
    for (auto* member : trackElement.getChildWithTagNameIterator ("Track"))
        addTrack (*member);
}

void DAWprojectImporter::applyChannel (const juce::XmlElement& channel, VolumeAndPanPlugin* fader)
{
    if (fader == nullptr)
        return;

    if (auto* volume = channel.getChildByName ("Volume"))
    {
        auto value = volume->getDoubleAttribute ("value", 1.0);
        auto dB = volume->getStringAttribute ("unit") == "decibel" ? value
                                                                   : juce::Decibels::gainToDecibels (value, -100.0);
        if (std::isfinite (dB))
            fader->setVolumeDb ((float) dB);
    }

    if (auto* pan = channel.getChildByName ("Pan"))
    {
        auto value = pan->getDoubleAttribute ("value", 0.5);
        auto p = pan->getStringAttribute ("unit") == "normalized" ? value * 2.0 - 1.0 : value;
        if (std::isfinite (p))
            fader->setPan ((float) p);
    }
}

//==============================================================================
void DAWprojectImporter::collectIDs (const juce::XmlElement& e)
{
    for (auto* child : e.getChildIterator())
    {
        if (child->hasAttribute ("id"))
            elementsByID.emplace (child->getStringAttribute ("id"), child);
        collectIDs (*child);
    }
}

bool DAWprojectImporter::isBeats (const juce::XmlElement& e, const char* attribute, bool inherited)
{
    return e.hasAttribute (attribute) ? e.getStringAttribute (attribute) == "beats" : inherited;
}

double DAWprojectImporter::secondsPerBeatAt (double seconds) const
{
    return 60.0 / std::max (1.0e-6, edit.tempoSequence.getBpmAt (TimePosition::fromSeconds (seconds)));
}

double DAWprojectImporter::toSeconds (double time, bool beats, const Frame& frame) const
{
    if (! beats)
        return frame.originSeconds + time;

    return edit.tempoSequence.toTime (BeatPosition::fromBeats (frame.originBeats + time)).inSeconds();
}

void DAWprojectImporter::readLanes (const juce::XmlElement& lanes, bool beats, const Frame& frame, AudioTrack* track)
{
    if (depth >= maxDepth)
        return;

    const juce::ScopedValueSetter<int> deeper (depth, depth + 1);
    beats = isBeats (lanes, "timeUnit", beats);

    track = trackFor (lanes, track);

    for (auto* child : lanes.getChildIterator())
    {
        if (child->hasTagName ("Lanes"))
            readLanes (*child, beats, frame, track);
        else if (child->hasTagName ("Clips"))
        {
            if (auto* target = trackFor (*child, track))
                readClips (*child, isBeats (*child, "timeUnit", beats), frame, *target);
        }
        else if (child->hasTagName ("Notes") || child->hasTagName ("Audio") || child->hasTagName ("Warps"))
        {
            if (auto* target = trackFor (*child, track))
                readBareContent (*child, beats, frame, *target);
        }
    }
}

void DAWprojectImporter::readBareContent (const juce::XmlElement& content, bool beats, const Frame& frame, AudioTrack& track)
{
    // Content straight on a track's timeline plays from the timeline's start for as long as
    // it lasts: notes to the end of the last one, audio for its file's duration (seconds).
    const auto contentBeats = isBeats (content, "timeUnit", beats);
    double length = 0.0;

    if (content.hasTagName ("Notes"))
    {
        for (auto* note : content.getChildWithTagNameIterator ("Note"))
            length = std::max (length, note->getDoubleAttribute ("time") + note->getDoubleAttribute ("duration"));
    }
    else
    {
        auto* audio = content.hasTagName ("Audio") ? &content : content.getChildByName ("Audio");
        const auto seconds = audio != nullptr ? audio->getDoubleAttribute ("duration") : 0.0;
        length = contentBeats ? seconds / secondsPerBeatAt (frame.originSeconds) : seconds;
    }

    if (! std::isfinite (length) || length <= 0.0)
        return;

    juce::XmlElement clip ("Clip");
    clip.setAttribute ("time", 0.0);
    clip.setAttribute ("duration", length);
    clip.setAttribute ("contentTimeUnit", contentBeats ? "beats" : "seconds");
    clip.addChildElement (new juce::XmlElement (content));
    readClip (clip, contentBeats, frame, track);
}

AudioTrack* DAWprojectImporter::trackFor (const juce::XmlElement& timeline, AudioTrack* inherited) const
{
    // Any timeline may name the track its content belongs to; one that does not plays on
    // the track of the timeline around it.
    if (! timeline.hasAttribute ("track"))
        return inherited;

    auto found = tracksByID.find (timeline.getStringAttribute ("track"));
    return found != tracksByID.end() ? found->second : nullptr;
}

void DAWprojectImporter::readClips (const juce::XmlElement& clips, bool beats, const Frame& frame, AudioTrack& track)
{
    for (auto* clip : clips.getChildWithTagNameIterator ("Clip"))
        readClip (*clip, beats, frame, track);
}

void DAWprojectImporter::readClip (const juce::XmlElement& clip, bool beats, const Frame& frame, AudioTrack& track)
{
    if (depth >= maxDepth)
        return;

    const juce::ScopedValueSetter<int> deeper (depth, depth + 1);
    auto time = clip.getDoubleAttribute ("time"), duration = clip.getDoubleAttribute ("duration");
    if (! std::isfinite (time) || ! std::isfinite (duration) || duration <= 0.0)
        return;

    auto start = toSeconds (time, beats, frame), end = toSeconds (time + duration, beats, frame);
    auto visibleStart = std::max (start, frame.windowStart), visibleEnd = std::min (end, frame.windowEnd);
    if (! (visibleEnd > visibleStart + 1.0e-9))
        return;

    // Content times count from the clip's content; playStart is the content time heard
    // at the clip's start.
    auto contentBeats = isBeats (clip, "contentTimeUnit", beats);
    auto playStart = clip.getDoubleAttribute ("playStart", 0.0);
    auto loopStart = clip.getDoubleAttribute ("loopStart", 0.0), loopEnd = clip.getDoubleAttribute ("loopEnd", 0.0);
    auto looped = clip.hasAttribute ("loopEnd") && loopEnd > loopStart;
    auto spb = secondsPerBeatAt (start);
    auto contentToSeconds = [&] (double v) { return contentBeats ? v * spb : v; };

    Frame inner;
    inner.originSeconds = start - contentToSeconds (playStart);
    inner.originBeats = edit.tempoSequence.toBeats (TimePosition::fromSeconds (start)).inBeats()
                        - (contentBeats ? playStart : playStart / spb);
    inner.windowStart = visibleStart;
    inner.windowEnd = visibleEnd;

    auto name = clip.getStringAttribute ("name");
    TimeRange range (TimePosition::fromSeconds (visibleStart), TimePosition::fromSeconds (visibleEnd));

    // A clip may name shared content by id instead of holding it.
    juce::Array<const juce::XmlElement*> contents;
    for (auto* child : clip.getChildIterator())
        contents.add (child);

    if (contents.isEmpty() && clip.hasAttribute ("reference"))
        if (auto found = elementsByID.find (clip.getStringAttribute ("reference")); found != elementsByID.end())
        {
            contents.add (found->second);
            ++aliasClips;
        }

    for (auto* content : contents)
    {
        Clip* made = nullptr;

        if (content->hasTagName ("Notes"))
            made = makeNoteClip (*content, contentBeats, range, track, name);
        else if (content->hasTagName ("Audio"))
            made = makeAudioClip (*content, range, track, name);
        else if (auto* warped = content->hasTagName ("Warps") ? content->getChildByName ("Audio") : nullptr)
            made = makeAudioClip (*warped, range, track, name);
        else if (content->hasTagName ("Clips"))
            if (auto* target = trackFor (*content, &track))
                readClips (*content, isBeats (*content, "timeUnit", contentBeats), inner, *target);
        else if (content->hasTagName ("Lanes"))
            readLanes (*content, contentBeats, inner, &track);

        if (made == nullptr)
            continue;

        // A looping clip's offset counts from its loop start.
        auto offset = contentToSeconds (playStart - (looped ? loopStart : 0.0)) + (visibleStart - start);
        made->setPosition ({ range, TimeDuration::fromSeconds (std::max (0.0, offset)) });

        if (looped && made->beatBasedLooping())
            made->setLoopRangeBeats ({ BeatPosition::fromBeats (contentBeats ? loopStart : loopStart / spb),
                                       BeatPosition::fromBeats (contentBeats ? loopEnd : loopEnd / spb) });
        else if (looped)
            made->setLoopRange ({ TimePosition::fromSeconds (contentToSeconds (loopStart)),
                                  TimePosition::fromSeconds (contentToSeconds (loopEnd)) });

        if (auto* audio = dynamic_cast<AudioClipBase*> (made))
        {
            auto fadeBeats = isBeats (clip, "fadeTimeUnit", beats);
            auto fade = [&] (const char* attribute)
            {
                auto v = clip.getDoubleAttribute (attribute, 0.0);
                return TimeDuration::fromSeconds (std::isfinite (v) ? std::max (0.0, fadeBeats ? v * spb : v) : 0.0);
            };
            audio->setFadeIn (fade ("fadeInTime"));
            audio->setFadeOut (fade ("fadeOutTime"));
        }

        if (clip.hasAttribute ("enable") && ! clip.getBoolAttribute ("enable"))
            made->setMuted (true);
    }
}

Clip* DAWprojectImporter::makeNoteClip (const juce::XmlElement& notes, bool contentBeats, TimeRange range,
                                        AudioTrack& track, const juce::String& name)
{
    auto clip = track.insertMIDIClip (name, range);
    if (clip == nullptr)
        return nullptr;

    auto spb = secondsPerBeatAt (range.getStart().inSeconds());
    auto toBeats = [&] (double v) { return contentBeats ? v : v / spb; };
    auto& sequence = clip->getSequence();

    juce::Array<int> channels;

    for (auto* note : notes.getChildWithTagNameIterator ("Note"))
    {
        auto velocity = juce::roundToInt (note->getDoubleAttribute ("vel", 0.8) * 127.0);
        auto* made = sequence.addNote (note->getIntAttribute ("key", 60),
                                       BeatPosition::fromBeats (toBeats (note->getDoubleAttribute ("time"))),
                                       BeatDuration::fromBeats (toBeats (note->getDoubleAttribute ("duration"))),
                                       juce::jlimit (1, 127, velocity), 0, &edit.getUndoManager());

        // The release velocity, when the note has one, ends it.
        if (made != nullptr && note->hasAttribute ("rel"))
            if (auto release = note->getDoubleAttribute ("rel"); std::isfinite (release))
                made->setReleaseVelocity (juce::jlimit (0, 127, juce::roundToInt (release * 127.0)), &edit.getUndoManager());

        channels.addIfNotAlreadyThere (juce::jlimit (0, 15, note->getIntAttribute ("channel", 0)));
    }

    // A clip plays on one MIDI channel: its notes' own when they share one, else its first
    // note's, said in the reply.
    if (! channels.isEmpty())
    {
        sequence.setMidiChannel (channels.getFirst() + 1, &edit.getUndoManager());

        if (channels.size() > 1)
            remarks.add ("the notes of " + (name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("a clip")) + " on " + track.getName()
                        + " are on " + juce::String (channels.size()) + " MIDI channels and play on channel "
                        + juce::String (channels.getFirst() + 1));
    }

    return clip.get();
}

Clip* DAWprojectImporter::makeAudioClip (const juce::XmlElement& audio, TimeRange range, AudioTrack& track,
                                         const juce::String& name)
{
    auto* fileElement = audio.getChildByName ("File");
    auto file = fileElement != nullptr ? resolveAudioFile (*fileElement, audioFolder) : juce::File();
    if (file == juce::File())
        return nullptr;

    // A file outside the archive is only taken when it is of an audio kind the engine reads.
    if (fileElement->getBoolAttribute ("external")
         && edit.engine.getAudioFormatManager().findFormatForFileExtension (file.getFileExtension()) == nullptr)
        return nullptr;

    auto clip = track.insertWaveClip (name.isNotEmpty() ? name : file.getFileNameWithoutExtension(), file,
                                      { range, {} }, DeleteExistingClips::no);
    return clip.get();
}

juce::File DAWprojectImporter::resolveAudioFile (const juce::XmlElement& fileElement, const juce::File& folder)
{
    auto path = fileElement.getStringAttribute ("path").replaceCharacter ('\\', '/');
    if (path.isEmpty())
        return {};

    // An external file with a relative path lies beside the project file; its copy is in
    // the audio folder's "external".
    if (fileElement.getBoolAttribute ("external"))
        return juce::File::isAbsolutePath (path) ? juce::File (path) : externalCopyTarget (path, folder);

    return archivePathTarget (path, folder);
}

} // namespace tracktion::engine::dawproject
