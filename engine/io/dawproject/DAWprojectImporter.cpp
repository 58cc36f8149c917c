/*
 * Turns a parsed project description into the contents of an edit: tempo map, tracks with their
 * faders, markers and clips. import runs the passes in a fixed order, because each leans on what
 * earlier ones stored: ids first, then the opening tempo, the tracks, the tempo map, and last the
 * clips and markers. Clips are read recursively, and a Frame carries down where content time zero
 * lies on the timeline and which window of it may be heard. Sentences about what was changed or
 * left out gather in remarks while reading goes on, and reportInto hands them over with the track
 * maps. The maps are keyed by elements of the project, so they mean something only while that XML
 * is alive.
 */
#include "DAWprojectImporter.h"
#include "DAWproject.h"
#include "DAWprojectValues.h"
#include "../AudioFileChecks.h"

#include "../../model/AudioTrack.h"
#include "../../model/MarkerManager.h"
#include "../../model/clips/MarkerClip.h"
#include "../../model/clips/MidiClip.h"
#include "../../model/clips/WaveAudioClip.h"
#include "../../model/EngineBehaviour.h"
#include "../../model/Engine.h"
#include "../../model/midi/MidiList.h"
#include "../../model/midi/MidiNote.h"
#include "../../plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace tracktion::engine::dawproject
{

DAWprojectImporter::DAWprojectImporter (Edit& e, const juce::File& folder)
    : edit (e), audioFolder (folder)
{
}

// Adds to the report's lists and merges into its maps, where a key already present takes this
// import's track. The fields about the reading itself (failure, project, missing and refused
// media) are not touched here. Call it after import, since the counts and maps are filled there.
void DAWprojectImporter::reportInto (ImportReport& report) const
{
    report.notes.addArray (remarks);

    // Shared content is counted in readClip and said once here as a single sentence, so a file
    // with hundreds of alias clips gives one note. The wording switches between singular and
    // plural: 1 gives "1 clip that shares", 2 gives "2 clips that share".
    if (aliasClips > 0)
        report.notes.add (juce::String (aliasClips) + (aliasClips == 1 ? " clip that shares" : " clips that share")
                          + " another's content arrived with " + (aliasClips == 1 ? "its own copy" : "their own copies")
                          + ": editing one does not change the other");
    report.leftBehind.addArray (leftBehind);
    for (const auto& [id, track] : tracksByID)
        report.tracksByID[id] = track;
    for (const auto& [channel, track] : tracksByChannel)
        report.tracksByChannel[channel] = track;
    for (const auto& [element, track] : tracksByElement)
        report.tracksByElement[element] = track;
    for (const auto& [track, dB] : volumesDb)
        report.volumesDb[track] = dB;
    report.masterChannel = masterChannel;
}

void DAWprojectImporter::import (const juce::XmlElement& project)
{
    // Ids must be known before anything else is read, because tracks find their channels, channels
    // their destinations and clips their shared content by id, also when the element named stands
    // later in the document.
    collectIDs (project);

    // The format's versions are numbers: one that is not is read as the first, and said.
    if (const auto version = project.getStringAttribute ("version"); ! version.containsOnly ("0123456789.") || version.isEmpty()
                                                                     || version.startsWithChar ('.') || version.contains (".."))
        remarks.add ("the file's format version \"" + version.substring (0, 40) + "\" is not a version number; it was read as version 1.0");
    else if (version.getIntValue() > 1)
        remarks.add ("the file is of format version " + version + ", newer than the 1.0 this import reads; what it does not know is left out");

    // This sets the tempo and signature at the start of the edit. An automation point at beat 0
    // overwrites them later, so the automation wins where a file gives both.
    if (auto* transport = project.getChildByName ("Transport"))
        readTransport (*transport);

    // The tracks must exist before the arrangement is read: trackFor looks lanes up in the map
    // this fills, and a lane naming an id that is not in it loses its content.
    if (auto* structure = project.getChildByName ("Structure"))
        readStructure (*structure);

    // The arrangement's outer timeline decides the unit for everything it holds that
    // does not say otherwise; files that never say count in beats.
    // The tempo map comes first: the clips' beat times become seconds through it.
    if (auto* arrangement = project.getChildByName ("Arrangement"))
    {
        auto beats = isBeats (*arrangement, "timeUnit", true);

        // Tempo comes before the signatures as well as before the clips, since a signature change
        // given in seconds is placed on a beat through the tempo map.
        if (auto* tempo = arrangement->getChildByName ("TempoAutomation"))
            readTempoAutomation (*tempo, beats);
        if (auto* sigs = arrangement->getChildByName ("TimeSignatureAutomation"))
            readTimeSignatureAutomation (*sigs, beats);

        // No track is inherited at the outermost level, so content here needs a "track" attribute
        // on itself or on a timeline around it; without one it is passed over.
        for (auto* lanes : arrangement->getChildWithTagNameIterator ("Lanes"))
            readLanes (*lanes, beats, Frame(), nullptr);

        // Markers stand beside the lanes, or inside them (as the schema allows, under either
        // spelling), at any depth: all of them are the edit's markers.
        juce::Array<std::pair<const juce::XmlElement*, bool>> markerLists;
        // Each list is stored with the unit it inherits, because the unit of the lanes around it
        // is no longer at hand when readMarkers reads all the lists together.
        if (auto* markers = arrangement->getChildByName ("Markers"))
            markerLists.add ({ markers, beats });
        for (auto* lanes : arrangement->getChildWithTagNameIterator ("Lanes"))
            collectMarkerLists (*lanes, beats, maxDepth, markerLists);
        if (! markerLists.isEmpty())
            readMarkers (markerLists);
    }

    // Reported per track at the very end, when every clip has been tried, so a full track gives
    // one remark with the total and not one for each clip.
    for (const auto& [track, count] : clipsRefused)
        remarks.add (juce::String (count) + (count == 1 ? " clip" : " clips") + " on " + track->getName()
                     + " found no room: a track holds at most "
                     + juce::String (edit.engine.getEngineBehaviour().getEditLimits().maxClipsInTrack) + " clips");
}

// Reads an attribute that the import can do without: text that is not a number adds a remark and
// reading continues with the value readNumber hands back. Callers that must drop the element on a
// bad number use readNumber directly.
double DAWprojectImporter::numberOr (const juce::XmlElement& e, const char* attribute, double fallback, const juce::String& what)
{
    const auto n = readNumber (e, attribute, fallback);
    if (n.bad())
        remarks.add (what + " (" + juce::String (attribute) + "=\"" + n.text.substring (0, 40) + "\") is not a number");
    return n.value;
}

//==============================================================================
void DAWprojectImporter::readTransport (const juce::XmlElement& transport)
{
    if (auto* tempo = transport.getChildByName ("Tempo"))
    {
        // A missing tempo and an unusable one are told apart by `present`: the first leaves the
        // edit's own tempo without a word, the second adds a remark naming the tempo the edit
        // keeps.
        const auto bpm = readNumber (*tempo, "value", 0.0);
        auto* first = edit.tempoSequence.getTempo (0);

        if (bpm.valid && bpm.value >= lowestImportBpm && bpm.value <= highestImportBpm)
        {
            if (first != nullptr)
                first->setBpm (bpm.value);
        }
        else if (bpm.present)
        {
            // The text from the file is trimmed and cut to 40 characters, so a huge attribute
            // value cannot swell the remark.
            remarks.add ("the file's tempo of " + bpm.text.trim().substring (0, 40) + " BPM is outside "
                         + plainNumber (lowestImportBpm) + juce::String::fromUTF8 ("\xe2\x80\x93") + plainNumber (highestImportBpm)
                         + " BPM; the edit plays at " + plainNumber (first != nullptr ? first->getBpm() : 120.0) + " BPM");
        }
    }

    if (auto* sig = transport.getChildByName ("TimeSignature"))
    {
        if (auto* first = edit.tempoSequence.getTimeSig (0))
        {
            // These are written only when readTimeSignature succeeds, so on failure the edit's
            // first signature keeps its own numbers, which the remark then quotes.
            int numerator = 0, denominator = 0;
            if (readTimeSignature (*sig, numerator, denominator))
            {
                first->setNumerator (numerator);
                first->setDenominator (denominator);
            }
            else
            {
                remarks.add ("the file's time signature " + sig->getStringAttribute ("numerator").substring (0, 20) + "/"
                             + sig->getStringAttribute ("denominator").substring (0, 20) + " is not one a bar can have (1"
                             + juce::String::fromUTF8 ("\xe2\x80\x93") + "32 over 1, 2, 4, 8, 16 or 32); it was left out and the edit is in "
                             + juce::String (first->getNumerator()) + "/" + juce::String (first->getDenominator()));
            }
        }
    }
}

// Accepts 1 to 32 over a power of two up to 32, and leaves both outputs untouched when it returns
// false. The transport and the automation share it, so both hold to the same rule.
bool DAWprojectImporter::readTimeSignature (const juce::XmlElement& e, int& numerator, int& denominator)
{
    // Whole numbers only: "1e300" or "7.5" is no count of beats (a plain integer read would
    // take the "1" or the "7").
    const auto n = readNumber (e, "numerator", 0.0), d = readNumber (e, "denominator", 0.0);
    if (! n.valid || ! d.valid || n.value != std::floor (n.value) || d.value != std::floor (d.value))
        return false;

    if (n.value < 1.0 || n.value > 32.0)
        return false;

    // The conversion to int comes after the whole-number test but before the range test, which is
    // made on the double. A power of two has a single bit set, so den & (den - 1) is 0: 8 & 7 is 0
    // and passes, 6 & 5 is 4 and is refused.
    const auto den = (int) d.value;
    if (d.value < 1.0 || d.value > 32.0 || (den & (den - 1)) != 0)
        return false;

    numerator = (int) n.value;
    denominator = den;
    return true;
}

// Takes an absolute time on the edit's timeline, with no frame involved. Seconds go through the
// tempo map as it stands at the moment of the call, so the answer changes when tempos are
// inserted.
double DAWprojectImporter::toBeats (double time, bool beats) const
{
    return beats ? time : edit.tempoSequence.toBeats (TimePosition::fromSeconds (time)).inBeats();
}

// Works in two steps: first the points are checked and gathered, then sorted and placed. The
// checks come first so that a refused point cannot disturb the map through which later points in
// seconds are placed.
void DAWprojectImporter::readTempoAutomation (const juce::XmlElement& points, bool beats)
{
    beats = isBeats (points, "timeUnit", beats);
    std::vector<std::pair<double, const juce::XmlElement*>> sorted;
    int refused = 0;

    for (auto* p : points.getChildWithTagNameIterator ("RealPoint"))
    {
        // A point without a time takes the fallback -1 and one without a value takes 0, so both
        // fall to the range tests and are counted as refused. A time in beats is judged at the
        // highest tempo, which gives the fewest seconds it could possibly last; if even that is
        // too far out, no tempo map could bring it back within range.
        const auto t = readNumber (*p, "time", -1.0), bpm = readNumber (*p, "value", 0.0);
        if (t.valid && t.value >= 0.0 && (beats ? t.value * 60.0 / highestImportBpm : t.value) <= lastImportSeconds
             && bpm.valid && bpm.value >= lowestImportBpm && bpm.value <= highestImportBpm)
            sorted.emplace_back (t.value, p);
        else
            ++refused;
    }

    if (refused > 0)
        remarks.add (juce::String (refused) + (refused == 1 ? " tempo point" : " tempo points")
                     + " outside " + plainNumber (lowestImportBpm) + juce::String::fromUTF8 ("\xe2\x80\x93")
                     + plainNumber (highestImportBpm) + " BPM or the edit's times " + (refused == 1 ? "was" : "were") + " left out");

    // Points may stand in any order in the file. The stable sort keeps document order among points
    // with equal times, so of several at the very start the last one written decides.
    std::stable_sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.first < b.first; });

    // Points in seconds are placed in order, each through the map the ones before made.
    for (auto& [time, point] : sorted)
    {
        // Reading the value again without checks is fine here, since only points whose value
        // passed the range test are in the list. An interpolation of "linear" gives curve 0; any
        // other text, or none, gives 1.
        auto bpm = point->getDoubleAttribute ("value");
        auto curve = point->getStringAttribute ("interpolation") == "linear" ? 0.0f : 1.0f;
        auto beat = toBeats (time, beats);

        // The edit already has a tempo at its start, so a point there changes that one and does
        // not insert a second. The small tolerance catches times that come out a hair above 0
        // after conversion from seconds.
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

// Unlike the tempo points, each change is placed as it is read, in document order. Placing a
// signature does not need the earlier ones, because the tempo map that turns seconds into beats is
// already finished.
void DAWprojectImporter::readTimeSignatureAutomation (const juce::XmlElement& points, bool beats)
{
    beats = isBeats (points, "timeUnit", beats);

    for (auto* p : points.getChildWithTagNameIterator ("TimeSignaturePoint"))
    {
        int numerator = 0, denominator = 0;
        // The fallback of -1 makes a change without a time fail the range test below. The order of
        // that test matters too: beats are first judged at the highest tempo, and only a time that
        // passes is sent through the tempo map for its real position.
        const auto time = readNumber (*p, "time", -1.0);
        if (! readTimeSignature (*p, numerator, denominator) || ! time.valid || time.value < 0.0
            || (beats ? time.value * 60.0 / highestImportBpm : time.value) > lastImportSeconds
            || toSeconds (time.value, beats, Frame()) > lastImportSeconds)
        {
            remarks.add ("a time signature change at " + time.text.substring (0, 40) + " that no bar can have ("
                         + p->getStringAttribute ("numerator").substring (0, 20) + "/" + p->getStringAttribute ("denominator").substring (0, 20)
                         + ") was left out");
            continue;
        }

        auto beat = toBeats (time.value, beats);
        // As with tempos, a change at the start edits the signature that is already there, and a
        // later one inserts a new signature on its beat.
        TimeSigSetting::Ptr sig = beat <= 1.0e-9 ? edit.tempoSequence.getTimeSig (0)
                                                 : edit.tempoSequence.insertTimeSig (BeatPosition::fromBeats (beat)).get();
        if (sig != nullptr)
        {
            sig->setNumerator (numerator);
            sig->setDenominator (denominator);
        }
    }
}

// Collects marker lists from nested lanes, passing the time unit down as readLanes does. A list's
// own "timeUnit" is not looked at here; readMarkers applies it over the unit stored with the list.
// Lanes nested deeper than depthLeft levels are passed over without a remark.
void DAWprojectImporter::collectMarkerLists (const juce::XmlElement& lanes, bool beats, int depthLeft,
                                             juce::Array<std::pair<const juce::XmlElement*, bool>>& out)
{
    if (depthLeft <= 0)
        return;

    beats = isBeats (lanes, "timeUnit", beats);
    for (auto* child : lanes.getChildIterator())
    {
        if (child->hasTagName ("Markers") || child->hasTagName ("markers"))
            out.add ({ child, beats });
        else if (child->hasTagName ("Lanes"))
            collectMarkerLists (*child, beats, depthLeft - 1, out);
    }
}

// Gathers the markers of all lists before making any, because the end of a marker depends on the
// next one in time, which may come from another list. Times are turned into seconds first, so that
// lists in beats and lists in seconds can be sorted together.
void DAWprojectImporter::readMarkers (const juce::Array<std::pair<const juce::XmlElement*, bool>>& lists)
{
    std::vector<std::pair<double, juce::String>> found;

    for (const auto& [markers, inheritedBeats] : lists)
    {
        for (auto* m : markers->getChildWithTagNameIterator ("Marker"))
        {
            const auto beats = isBeats (*markers, "timeUnit", inheritedBeats);
            const auto name = m->getStringAttribute ("name");
            // The fallback of -1 lets a marker without a time fail the test below, so it is
            // reported and not placed at 0.
            const auto t = readNumber (*m, "time", -1.0);
            const auto what = "the marker " + (name.isNotEmpty() ? "\"" + name.substring (0, 64) + "\"" : juce::String ("without a name"));

            if (! t.valid || t.value < 0.0)
            {
                remarks.add (what + " at \"" + t.text.substring (0, 40) + "\" has no time on the timeline and was left out");
                continue;
            }

            // Beats far out are tested before they go through the tempo map.
            const auto seconds = beats && t.value * 60.0 / highestImportBpm > lastImportSeconds ? t.value * 60.0 / highestImportBpm
                                                                                                : toSeconds (t.value, beats, Frame());
            // The far-out estimate was formed without the tempo map; anything else went through
            // it. Both end up here, so one test refuses them, along with a result that is not
            // finite.
            if (! std::isfinite (seconds) || seconds > lastImportSeconds)
            {
                remarks.add (what + " at " + (beats ? "beat " + t.text.substring (0, 40) : spokenSeconds (t.value))
                             + " lies past the last time an edit holds (a week) and was left out");
                continue;
            }

            found.emplace_back (seconds, name);
        }
    }

    std::stable_sort (found.begin(), found.end(), [] (auto& a, auto& b) { return a.first < b.first; });

    // A marker runs to the next one; the last one lasts a bar.
    auto& manager = edit.getMarkerManager();
    // With markers at 10 s and 14 s in 4/4 at 120 BPM, the first runs 4 s up to the second, and
    // the last gets 4 beats of 0.5 s and ends at 16 s. Signature and tempo are read at the
    // marker's own start.
    for (size_t i = 0; i < found.size(); ++i)
    {
        auto start = found[i].first;
        auto barLength = edit.tempoSequence.getTimeSigAt (TimePosition::fromSeconds (start)).getNumerator()
                         * secondsPerBeatAt (start);
        auto end = i + 1 < found.size() ? found[i + 1].first : start + barLength;

        // Two markers at the same time would give the first a length of 0, so each is at least a
        // millisecond long. A marker without a name keeps the name the manager gave it.
        if (auto marker = manager.createMarker (manager.getNextUniqueID(), TimePosition::fromSeconds (start),
                                                TimeDuration::fromSeconds (std::max (end - start, 1.0e-3)), nullptr))
            if (found[i].second.isNotEmpty())
                marker->setName (found[i].second);
    }
}

// A Channel held inside the track wins over a reference. A reference counts only when its id
// belongs to a Channel element, and needs collectIDs to have run. Null means the track has no
// channel: it is still made, with its fader and mute left as they are.
const juce::XmlElement* DAWprojectImporter::channelOf (const juce::XmlElement& trackElement) const
{
    if (auto* own = trackElement.getChildByName ("Channel"))
        return own;

    // Some writers keep the channels beside the tracks and name each track's by reference.
    if (const auto reference = trackElement.getStringAttribute ("channel"); reference.isNotEmpty())
        if (auto found = elementsByID.find (reference); found != elementsByID.end() && found->second->hasTagName ("Channel"))
            return found->second;

    return nullptr;
}

// Picks one channel among all those with the master role, since a file may give that role to
// several. It walks the tree once to collect the candidates and to count how often each id is
// routed to, then ranks them. Null means that no candidate is left and the edit keeps its own
// master untouched.
const juce::XmlElement* DAWprojectImporter::chooseMaster (const juce::XmlElement& structure) const
{
    struct Candidate
    {
        const juce::XmlElement* channel;
        // True when the channel, or the track carrying it, stands directly in the structure and
        // not inside a folder.
        bool root;
        juce::String name;
    };
    std::vector<Candidate> candidates;
    std::map<juce::String, int> routedTo;

    // Every channel of the structure, with how many route to each id.
    std::function<void (const juce::XmlElement&, int)> walk = [&] (const juce::XmlElement& parent, int level)
    {
        if (level > maxDepth)
            return;

        for (auto* child : parent.getChildIterator())
        {
            // A Channel element is taken by itself only directly under the structure. Deeper ones
            // are reached through the track that holds or names them, by the same channelOf that
            // addTrack uses, so both see the same pairing.
            const juce::XmlElement* channel = nullptr;
            bool folder = false;

            if (child->hasTagName ("Channel") && parent.hasTagName ("Structure"))
                channel = child;
            else if (child->hasTagName ("Track"))
            {
                channel = channelOf (*child);
                folder = child->getChildByName ("Track") != nullptr;
            }

            if (channel != nullptr)
            {
                // Destinations are counted for every channel met, whatever its role, because it is
                // the ordinary tracks playing into a channel that show it to be the master.
                if (const auto destination = channel->getStringAttribute ("destination"); destination.isNotEmpty())
                    ++routedTo[destination];

                // A folder naming its channel the master stays a folder.
                if (channel->getStringAttribute ("role") == "master" && ! folder)
                    candidates.push_back ({ channel, level == 0, child->getStringAttribute ("name", channel->getStringAttribute ("name")) });
            }

            if (child->hasTagName ("Track"))
                walk (*child, level + 1);
        }
    };
    walk (structure, 0);

    const Candidate* best = nullptr;
    // Tuples compare from left to right, so the routing count decides first, then a master's name
    // at the top level, then standing at the top level at all. A nested channel that three others
    // play into ranks (3, false, false) and beats a top-level "Master" that nothing plays into, at
    // (0, true, true).
    auto rank = [&] (const Candidate& c)
    {
        const auto id = c.channel->getStringAttribute ("id");
        const auto routed = id.isNotEmpty() && routedTo.count (id) > 0 ? routedTo.at (id) : 0;
        const auto named = c.name.trim().equalsIgnoreCase ("master") || c.name.trim().equalsIgnoreCase ("stereo out");
        return std::make_tuple (routed, named && c.root, c.root);
    };

    for (const auto& c : candidates)
    {
        // An input routes into another channel: whatever its role says, it is no master.
        const auto destination = c.channel->getStringAttribute ("destination");
        // Only a destination that is the id of an element in this project rules a channel out. One
        // that names something the project does not hold still leaves it a candidate.
        if (destination.isNotEmpty() && elementsByID.count (destination) > 0)
            continue;

        // The comparison is strict, so among equals the first in document order stays.
        if (best == nullptr || rank (c) > rank (*best))
            best = &c;
    }

    return best != nullptr ? best->channel : nullptr;
}

// The master is settled first, because addTrack and addChannelTrack compare each channel with it
// to decide between the edit's master and a track. Tracks are appended to the end of the edit one
// by one, so they end up in document order.
void DAWprojectImporter::readStructure (const juce::XmlElement& structure)
{
    masterChannel = chooseMaster (structure);

    // Channels the tracks name by reference belong to those tracks.
    std::set<const juce::XmlElement*> referenced;
    std::function<void (const juce::XmlElement&, int)> note = [&] (const juce::XmlElement& parent, int level)
    {
        for (auto* child : parent.getChildWithTagNameIterator ("Track"))
        {
            // A channel the track holds itself is not noted; only one found by reference is.
            // Without this set such a channel, when it stands in the structure, would be read
            // twice: once with its track and once more as a bus of its own.
            if (auto* channel = channelOf (*child); channel != nullptr && channel != child->getChildByName ("Channel"))
                referenced.insert (channel);
            if (level < maxDepth)
                note (*child, level + 1);
        }
    };
    note (structure, 0);

    for (auto* child : structure.getChildIterator())
    {
        if (child->hasTagName ("Track"))
            addTrack (*child);
        else if (child->hasTagName ("Channel") && referenced.count (child) == 0)
            addChannelTrack (*child);
    }
}

// Handles a channel that no track claims. One whose role is none of master, submix or effect makes
// nothing here, and no remark is added for it.
void DAWprojectImporter::addChannelTrack (const juce::XmlElement& channel)
{
    const auto role = channel.getStringAttribute ("role");

    if (&channel == masterChannel)
    {
        // The null key files the volume as the master's in volumesDb, which is how ImportReport
        // tells it from a track's.
        applyChannel (channel, edit.getMasterVolumePlugin(), "the master", nullptr);
        return;
    }

    // A submix or effect channel of the structure's own is a track of its own (a bus or a
    // return, as the channels that play into it say); so is a master-role channel that is
    // not the structure's master.
    if (role != "submix" && role != "effect" && role != "master")
        return;

    if (auto track = edit.insertNewAudioTrack (TrackInsertPoint::getEndOfTracks (edit), nullptr))
    {
        const auto name = channel.getStringAttribute ("name");
        // An unnamed effect channel is called "Effect"; an unnamed submix, and an unnamed channel
        // with a master role, is called "Submix".
        track->setName (name.isNotEmpty() ? name : (role == "effect" ? juce::String ("Effect") : juce::String ("Submix")));
        // Filing the track under the channel's id lets a timeline name the channel as its track,
        // since trackFor searches this same map.
        if (const auto id = channel.getStringAttribute ("id"); id.isNotEmpty())
            tracksByID[id] = track.get();
        tracksByChannel[&channel] = track.get();
        applyChannel (channel, track->getVolumePlugin(), track->getName(), track.get());

        if (role == "master")
            remarks.add ("the channel \"" + track->getName() + "\" has the master's role, but the structure's master is "
                         + (masterChannel != nullptr ? "another" : "the edit's own") + ", so it is a track here");

        if (auto* mute = channel.getChildByName ("Mute"); mute != nullptr && mute->getBoolAttribute ("value"))
            track->setMute (true);
    }
}

// Makes the element's own track and then calls itself for the members, so a folder is followed
// directly by its contents: folder A holding B and C gives A, B, C. No nesting is built in the
// edit; the caller can rebuild it from tracksByElement.
void DAWprojectImporter::addTrack (const juce::XmlElement& trackElement)
{
    auto* channel = channelOf (trackElement);
    const bool folder = trackElement.getChildByName ("Track") != nullptr;
    const bool master = channel != nullptr && channel->getStringAttribute ("role") == "master";

    // The master channel is the edit's own master, not a track of its own.
    if (channel != nullptr && channel == masterChannel)
    {
        // No audio track is made in this case and nothing is filed under the element or its id. A
        // timeline that names the master track therefore finds no track in trackFor, and its
        // content is not read.
        applyChannel (*channel, edit.getMasterVolumePlugin(), "the master", nullptr);
    }
    else if (auto track = edit.insertNewAudioTrack (TrackInsertPoint::getEndOfTracks (edit), nullptr))
    {
        track->setName (trackElement.getStringAttribute ("name"));
        if (const auto id = trackElement.getStringAttribute ("id"); id.isNotEmpty())
            tracksByID[id] = track.get();
        // Filed by element as well as by id, so that a track without an id can still be found from
        // the project's XML.
        tracksByElement[&trackElement] = track.get();

        if (master)
            remarks.add ("the " + juce::String (folder ? "folder " : "track ") + "\"" + track->getName()
                         + "\" names its channel the master; the structure's master is "
                         + (masterChannel != nullptr ? "another" : "the edit's own") + ", so it is a " + (folder ? "group" : "track") + " here");

        if (channel != nullptr)
        {
            // The track and its channel may have different ids; both lead to the same audio track,
            // so a reference to either one works.
            if (const auto id = channel->getStringAttribute ("id"); id.isNotEmpty())
                tracksByID[id] = track.get();
            tracksByChannel[channel] = track.get();
            applyChannel (*channel, track->getVolumePlugin(), track->getName(), track.get());

            if (auto* mute = channel->getChildByName ("Mute"); mute != nullptr && mute->getBoolAttribute ("value"))
                track->setMute (true);
        }
    }

    // Group tracks hold their members; each member becomes a track of its own after it.
    for (auto* member : trackElement.getChildWithTagNameIterator ("Track"))
        addTrack (*member);
}

// Sets volume and pan on a fader, which may be the master's. A null fader makes this do nothing at
// all, so volumesDb then has no entry for the key. `where` is used only for the wording of
// remarks.
void DAWprojectImporter::applyChannel (const juce::XmlElement& channel, VolumeAndPanPlugin* fader, const juce::String& where,
                                       AudioTrack* key)
{
    if (fader == nullptr)
        return;

    if (auto* volume = channel.getChildByName ("Volume"))
    {
        // A level without the unit "decibel" is read as a linear gain, where a negative number has
        // no meaning and is refused; in decibels a negative number is ordinary.
        const auto value = readNumber (*volume, "value", 1.0);
        const auto unit = volume->getStringAttribute ("unit");
        const auto decibels = unit == "decibel";

        if (value.present && (value.bad() || (! decibels && value.value < 0.0)))
        {
            remarks.add ("the volume of " + where + " (\"" + value.text.substring (0, 40) + "\") is not a level; it stays at "
                         + juce::String (fader->getVolumeDb(), 1) + " dB");
        }
        else if (value.present)
        {
            // A gain of 1.0 gives 0 dB, 0.5 gives about -6 dB, and 0 gives the floor of -100 dB
            // instead of minus infinity.
            const auto dB = decibels ? value.value : juce::Decibels::gainToDecibels (value.value, -100.0);
            fader->setVolumeDb ((float) dB);
            // Keeps the level as computed from the file, held only from below at -100 dB, and not
            // what the fader accepted. A level above the fader's range can thus still be read in
            // full from here.
            volumesDb[key] = std::max (dB, -100.0);
        }
    }

    if (auto* pan = channel.getChildByName ("Pan"))
    {
        const auto value = readNumber (*pan, "value", 0.5);
        const auto unit = pan->getStringAttribute ("unit");
        // Brings the units to the edit's range of -1 (left) to 1 (right). Normalized, also assumed
        // when no unit is given, maps 0.5 to 0 and 0.75 to 0.5; percent maps -30 to -0.3; other
        // units are taken to be in that range already. The result is clamped before it is set.
        const auto p = unit == "normalized" || unit.isEmpty() ? value.value * 2.0 - 1.0 : unit == "percent" ? value.value / 100.0 : value.value;

        if (value.bad())
            remarks.add ("the pan of " + where + " (\"" + value.text.substring (0, 40) + "\") is not a number; it stays centred");
        else
            fader->setPan ((float) juce::jlimit (-1.0, 1.0, p));
    }
}

//==============================================================================
void DAWprojectImporter::collectIDs (const juce::XmlElement& e)
{
    for (auto* child : e.getChildIterator())
    {
        // emplace does not replace an existing key, so when two elements share an id the first in
        // document order is the one references find. The map holds plain pointers into the
        // project, which must outlive the import.
        if (child->hasAttribute ("id"))
            elementsByID.emplace (child->getStringAttribute ("id"), child);
        collectIDs (*child);
    }
}

// An element's own attribute overrides what it inherits. When the attribute is present, any text
// other than "beats" counts as seconds.
bool DAWprojectImporter::isBeats (const juce::XmlElement& e, const char* attribute, bool inherited)
{
    return e.hasAttribute (attribute) ? e.getStringAttribute (attribute) == "beats" : inherited;
}

// At 120 BPM this is 0.5. The tiny lower bound on the tempo keeps the division from ever meeting
// 0. The value holds for one instant; code that uses it over a whole clip treats the tempo there
// as constant.
double DAWprojectImporter::secondsPerBeatAt (double seconds) const
{
    return 60.0 / std::max (1.0e-6, edit.tempoSequence.getBpmAt (TimePosition::fromSeconds (seconds)));
}

// Places a time counted from the frame's content zero on the edit's timeline. In beats with
// originBeats 8, a time of 4 is beat 12, which at a steady 120 BPM is 6 s. Beats go through the
// tempo map and not through a fixed rate, so tempo changes on the way count.
double DAWprojectImporter::toSeconds (double time, bool beats, const Frame& frame) const
{
    if (! beats)
        return frame.originSeconds + time;

    return edit.tempoSequence.toTime (BeatPosition::fromBeats (frame.originBeats + time)).inSeconds();
}

// Walks one level of lanes, passing track, unit and frame down, each of which a child may
// override. Content whose track cannot be found is passed over without a remark.
void DAWprojectImporter::readLanes (const juce::XmlElement& lanes, bool beats, const Frame& frame, AudioTrack* track)
{
    if (depth >= maxDepth)
        return;

    // The depth is shared with readClip, because lanes and clips can hold each other and only a
    // common count bounds the mixture. The setter puts the old value back on every way out.
    const juce::ScopedValueSetter<int> deeper (depth, depth + 1);
    beats = isBeats (lanes, "timeUnit", beats);

    // An unknown id makes this null for the children too, but a child naming a known track of its
    // own is still read.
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

// Wraps content that stands without a clip in a temporary Clip element and sends it through
// readClip, so that the limits, the cropping to the window and the counting are the same as for
// any other clip.
void DAWprojectImporter::readBareContent (const juce::XmlElement& content, bool beats, const Frame& frame, AudioTrack& track)
{
    // Content straight on a track's timeline plays from the timeline's start for as long as
    // it lasts: notes to the end of the last one, audio for its file's duration (seconds).
    const auto contentBeats = isBeats (content, "timeUnit", beats);
    double length = 0.0;

    if (content.hasTagName ("Notes"))
    {
        // The order of the notes does not matter, since the furthest end is kept: notes at 0
        // lasting 1 and at 3 lasting 2 give a length of 5.
        for (auto* note : content.getChildWithTagNameIterator ("Note"))
            length = std::max (length, note->getDoubleAttribute ("time") + note->getDoubleAttribute ("duration"));
    }
    else
    {
        auto* audio = content.hasTagName ("Audio") ? &content : content.getChildByName ("Audio");
        const auto seconds = audio != nullptr ? audio->getDoubleAttribute ("duration") : 0.0;
        // The length has to be in the unit the wrapper is read in. At 120 BPM a file of 8 s
        // becomes 16 beats.
        length = contentBeats ? seconds / secondsPerBeatAt (frame.originSeconds) : seconds;
    }

    // Inside a clip, the content lasts for as long as the clip shows it.
    if (frame.windowEnd < longestClipSeconds * 1.0e6)
    {
        // The window end of a frame is finite inside a clip and beyond all bounds outside one. The
        // length is stretched, never shortened, to reach that end; readClip crops whatever goes
        // past it. Audio that gives no duration gets its length from this alone.
        const auto shown = frame.windowEnd - frame.originSeconds;
        length = std::max (length, contentBeats ? shown / secondsPerBeatAt (frame.originSeconds) : shown);
    }

    // Nothing to play: no notes, audio without a duration outside any clip, or a sum that
    // overflowed.
    if (! std::isfinite (length) || length <= 0.0)
        return;

    juce::XmlElement clip ("Clip");
    clip.setAttribute ("time", 0.0);
    clip.setAttribute ("duration", length);
    clip.setAttribute ("contentTimeUnit", contentBeats ? "beats" : "seconds");
    // An element has one parent and is deleted with it, so the wrapper gets a copy and the project
    // stays as it was. The copy lasts as long as this call.
    clip.addChildElement (new juce::XmlElement (content));
    readClip (clip, contentBeats, frame, track);
}

AudioTrack* DAWprojectImporter::trackFor (const juce::XmlElement& timeline, AudioTrack* inherited) const
{
    // Any timeline may name the track its content belongs to; one that does not plays on
    // the track of the timeline around it.
    if (! timeline.hasAttribute ("track"))
        return inherited;

    // An id that is not known gives null and not the inherited track: content meant for another
    // track must not sound on this one.
    auto found = tracksByID.find (timeline.getStringAttribute ("track"));
    return found != tracksByID.end() ? found->second : nullptr;
}

void DAWprojectImporter::readClips (const juce::XmlElement& clips, bool beats, const Frame& frame, AudioTrack& track)
{
    for (auto* clip : clips.getChildWithTagNameIterator ("Clip"))
        readClip (*clip, beats, frame, track);
}

juce::String DAWprojectImporter::clipDescription (const juce::String& name, const AudioTrack& track) const
{
    return (name.isNotEmpty() ? "the clip \"" + name.substring (0, 64) + "\"" : juce::String ("a clip")) + " on " + track.getName();
}

// Reads one clip in stages: check its numbers, place it on the timeline, crop it to the window of
// the frame, then go through its contents. Nested timelines are read again with an inner frame;
// notes, audio and warps become clips of the engine. A clip dropped for a bad number or for being
// too far out is named in a remark.
void DAWprojectImporter::readClip (const juce::XmlElement& clip, bool beats, const Frame& frame, AudioTrack& track)
{
    if (depth >= maxDepth)
        return;

    const juce::ScopedValueSetter<int> deeper (depth, depth + 1);
    auto name = clip.getStringAttribute ("name");
    const auto what = clipDescription (name, track);
    // A clip without a time starts at the timeline's zero. One without a length takes the fallback
    // 0 and is passed over below without a remark, like one of length 0.
    const auto timeRead = readNumber (clip, "time", 0.0), durationRead = readNumber (clip, "duration", 0.0);

    if (timeRead.bad() || durationRead.bad())
    {
        remarks.add (what + " has a " + (timeRead.bad() ? "time (\"" + timeRead.text.substring (0, 40) + "\")"
                                                        : "length (\"" + durationRead.text.substring (0, 40) + "\")")
                     + " that is not a number and was left out");
        return;
    }

    auto time = timeRead.value, duration = durationRead.value;
    if (duration <= 0.0)
        return;

    // Far out in beats is far out in seconds at any tempo the edit takes: tested before
    // the tempo map is asked.
    const auto fastest = [&] (double v) { return beats ? v * 60.0 / highestImportBpm : v; };
    // The estimate uses the highest tempo, so it is never longer than the real length. Passing
    // here does not settle the matter; the real times are tested again once the tempo map has
    // given them.
    if (fastest (duration) > longestClipSeconds)
    {
        remarks.add (what + " lasts " + durationRead.text.trim().substring (0, 40) + (beats ? " beats" : " s")
                     + ", longer than a day, and was left out");
        return;
    }

    if (frame.originSeconds + fastest (time) > lastImportSeconds)
    {
        remarks.add (what + " starts past the last time an edit holds (a week) and was left out");
        return;
    }

    // The end is mapped from its own time and not from the start plus a length in seconds, so a
    // tempo change inside a clip counted in beats moves its end correctly.
    auto start = toSeconds (time, beats, frame), end = toSeconds (time + duration, beats, frame);
    if (end - start > longestClipSeconds || end > lastImportSeconds)
    {
        remarks.add (what + (end > lastImportSeconds ? " ends past the last time an edit holds (a week)" : " lasts longer than a day")
                     + " and was left out");
        return;
    }

    // What lies outside the window of the clip around it is cut off here. The condition below is
    // written as a negation so that a comparison with a value that is not a number also ends the
    // reading.
    auto visibleStart = std::max (start, frame.windowStart), visibleEnd = std::min (end, frame.windowEnd);
    if (! (visibleEnd > visibleStart + 1.0e-9))
        return;

    // Content times count from the clip's content; playStart is the content time heard
    // at the clip's start.
    auto contentBeats = isBeats (clip, "contentTimeUnit", beats);
    auto playStart = numberOr (clip, "playStart", 0.0, "the play start of " + what);
    auto loopStart = numberOr (clip, "loopStart", 0.0, "the loop start of " + what);
    auto loopEnd = numberOr (clip, "loopEnd", 0.0, "the loop end of " + what);
    // Without a "loopEnd", or with a loop that has no positive length, the clip is played
    // straight. The passes of a loop rely on this, since they divide the time up by its length.
    auto looped = clip.hasAttribute ("loopEnd") && loopEnd > loopStart;
    // One tempo, that at the clip's start, converts all of its content times. The offsets, loop
    // points and fades below share it, so they agree with each other.
    auto spb = secondsPerBeatAt (start);
    auto contentToSeconds = [&] (double v) { return contentBeats ? v * spb : v; };

    Frame inner;
    // Content time 0 lies before the clip by as much as is skipped: a clip at 10 s with a play
    // start of 2 s has its origin at 8 s, so something at content time 2 s sounds at 10 s. The
    // origin is kept in seconds and in beats, because toSeconds needs whichever fits the unit.
    inner.originSeconds = start - contentToSeconds (playStart);
    inner.originBeats = edit.tempoSequence.toBeats (TimePosition::fromSeconds (start)).inBeats()
                        - (contentBeats ? playStart : playStart / spb);
    // The window is already cropped by the outer frame, so with each level it can only become
    // narrower and nested content cannot sound outside any clip around it.
    inner.windowStart = visibleStart;
    inner.windowEnd = visibleEnd;

    TimeRange range (TimePosition::fromSeconds (visibleStart), TimePosition::fromSeconds (visibleEnd));

    // A clip may name shared content by id instead of holding it.
    juce::Array<const juce::XmlElement*> contents;
    for (auto* child : clip.getChildIterator())
        contents.add (child);

    // A reference counts only when the clip holds nothing itself, and one to an unknown id leaves
    // the clip without content. Should the element named lie around this very clip, the depth
    // limit ends the recursion.
    if (contents.isEmpty() && clip.hasAttribute ("reference"))
        if (auto found = elementsByID.find (clip.getStringAttribute ("reference")); found != elementsByID.end())
        {
            contents.add (found->second);
            ++aliasClips;
        }

    for (auto* content : contents)
    {
        if (content->hasTagName ("Clips") || content->hasTagName ("Lanes"))
        {
            // For lanes the track is kept as it is, because readLanes looks at their "track"
            // attribute itself.
            auto* target = content->hasTagName ("Clips") ? trackFor (*content, &track) : &track;
            if (target == nullptr)
                continue;

            // Holds how this content is read, apart from the frame, so that a straight clip can
            // run it once and a loop can run it again for each pass with a shifted frame.
            const auto readNested = [&] (const Frame& f)
            {
                if (content->hasTagName ("Clips"))
                    readClips (*content, isBeats (*content, "timeUnit", contentBeats), f, *target);
                else
                    readLanes (*content, contentBeats, f, target);
            };

            // A loop over nested clips plays as the engine's own looped clip where it can.
            if (! looped)
                readNested (inner);
            else if (! (content->hasTagName ("Clips")
                        && readLoopOverNested (clip, *content, contentBeats, loopStart, loopEnd, playStart, range, start, *target, name)))
                readLoopPasses (inner, contentToSeconds (loopStart), contentToSeconds (loopEnd), spb, what, readNested);
            continue;
        }

        auto* made = makeContentClip (*content, contentBeats, range, track, name);
        if (made == nullptr)
            continue;

        // The offset of a looped clip counts from the loop's start, that of a straight one from
        // the content's. With a play start of 3 s and a loop from 1 s the offset is 2 s; if the
        // window cuts 1 s off the clip's beginning, it becomes 3 s.
        placeClip (*made, range, contentToSeconds (playStart - (looped ? loopStart : 0.0)) + (visibleStart - start),
                   looped, contentToSeconds (loopStart), contentToSeconds (loopEnd), spb);
        applyClipLook (*made, clip, beats, spb);
    }
}

// Calls readPass once for each audible pass, with the origin moved on by a loop length each time.
// Take a loop of 0 to 4 s in a clip at 10 s, lasting 9 s, with a play start of 1 s: the origin is
// 9 s, and the passes show 10 to 13, 13 to 17 and 17 to 19 s.
void DAWprojectImporter::readLoopPasses (const Frame& first, double loopStartS, double loopEndS, double spb, const juce::String& what,
                                         const std::function<void (const Frame&)>& readPass)
{
    // Else each pass of the loop is the nested content again, where the outer clip shows it:
    // the first from where the clip starts playing, each later one from the loop's start.
    constexpr int mostPasses = 256;
    const auto loopLength = loopEndS - loopStartS;
    int pass = 0;

    for (; pass < mostPasses; ++pass)
    {
        Frame f = first;
        f.originSeconds += pass * loopLength;
        // The beat origin moves by the same distance at the tempo of the clip's start, to stay in
        // step with the one in seconds.
        f.originBeats += pass * loopLength / spb;
        f.windowStart = std::max (first.windowStart, pass == 0 ? first.windowStart : f.originSeconds + loopStartS);
        f.windowEnd = std::min (first.windowEnd, f.originSeconds + loopEndS);

        // Passes move forward in time, so the first one that starts at or after the window's end
        // also ends the loop.
        if (f.windowStart >= first.windowEnd - 1.0e-9)
            break;
        // A pass may have nothing to show, as when the play start lies beyond the loop's end; it
        // is skipped and the next pass takes over.
        if (f.windowEnd > f.windowStart + 1.0e-9)
            readPass (f);
    }

    // Reaching the limit is remarked on only when a further pass would still have begun inside the
    // window. A loop that fits exactly is complete and needs no word.
    if (pass == mostPasses && first.originSeconds + mostPasses * loopLength + loopStartS < first.windowEnd - 1.0e-9)
        remarks.add ("the loop of " + what + " repeats more than " + juce::String (mostPasses) + " times; it plays its first "
                     + juce::String (mostPasses));
}

// Tries to express the loop as one looping clip instead of many copies. False means nothing was
// made and the caller should lay out the passes; true means the matter is settled, even when no
// clip came of it. All tests therefore come before the first clip is made.
bool DAWprojectImporter::readLoopOverNested (const juce::XmlElement& outer, const juce::XmlElement& clips, bool contentBeats,
                                             double loopStart, double loopEnd, double playStart, TimeRange range, double start,
                                             AudioTrack& track, const juce::String& name)
{
    // One clip, itself not looping, holding content the engine plays as a clip.
    const juce::XmlElement* nested = nullptr;
    for (auto* child : clips.getChildWithTagNameIterator ("Clip"))
    {
        if (nested != nullptr)
            return false;
        nested = child;
    }

    if (nested == nullptr || nested->hasAttribute ("loopEnd"))
        return false;

    const juce::XmlElement* content = nullptr;
    for (auto* child : nested->getChildIterator())
        if (child->hasTagName ("Audio") || child->hasTagName ("Warps") || child->hasTagName ("Notes"))
            content = child;

    if (content == nullptr)
        return false;

    // Three units are in play: that of the outer clip's content, in which the loop is given, that
    // of the nested clip's position, and that of its own content. Each lambda turns one of them
    // into seconds at the same tempo, so the results can be compared.
    const auto clipsBeats = isBeats (clips, "timeUnit", contentBeats);
    const auto nestedBeats = isBeats (*nested, "contentTimeUnit", clipsBeats);
    const auto spb = secondsPerBeatAt (start);
    const auto outerSeconds = [&] (double v) { return contentBeats ? v * spb : v; };
    const auto clipsSeconds = [&] (double v) { return clipsBeats ? v * spb : v; };
    const auto nestedSeconds = [&] (double v) { return nestedBeats ? v * spb : v; };

    const auto nestedTime = readNumber (*nested, "time", 0.0), nestedDuration = readNumber (*nested, "duration", 0.0);
    const auto nestedPlayStart = readNumber (*nested, "playStart", 0.0);
    if (! nestedTime.valid || ! nestedDuration.valid || nestedPlayStart.bad() || nestedDuration.value <= 0.0)
        return false;

    // The nested clip's content time at an outer content time (both in seconds).
    const auto shift = nestedSeconds (nestedPlayStart.value) - clipsSeconds (nestedTime.value);
    // The part of the outer content that the nested clip covers. If it stands at 2 s with a play
    // start of 5 s, the shift is 3 s, and an outer loop from 2 to 6 s becomes a loop from 5 to 9 s
    // in the file or notes.
    const auto from = clipsSeconds (nestedTime.value), to = clipsSeconds (nestedTime.value + nestedDuration.value);

    // The loop must lie within what the nested clip shows, or the engine would play what
    // the file keeps silent.
    if (outerSeconds (loopStart) < from - 1.0e-6 || outerSeconds (loopEnd) > to + 1.0e-6)
        return false;

    auto* made = makeContentClip (*content, nestedBeats, range, track, name.isNotEmpty() ? name : nested->getStringAttribute ("name"));
    // Laying out the passes would ask for the same content again and again, so this counts as
    // handled; makeContentClip has counted the clip if the track was full.
    if (made == nullptr)
        return true;

    placeClip (*made, range, outerSeconds (playStart - loopStart) + (range.getStart().inSeconds() - start), true,
               outerSeconds (loopStart) + shift, outerSeconds (loopEnd) + shift, spb);
    applyClipLook (*made, outer, isBeats (outer, "fadeTimeUnit", contentBeats), spb);

    // The outer clip's switch was dealt with by applyClipLook. The made clip stands for both, so
    // it is silent when either of them is off.
    if (nested->hasAttribute ("enable") && ! nested->getBoolAttribute ("enable"))
        made->setMuted (true);

    return true;
}

// Chooses the maker by the element's tag; other elements give null and are not counted as refused.
// The clip comes back covering the range, but its offset and loop are still to be set by
// placeClip.
Clip* DAWprojectImporter::makeContentClip (const juce::XmlElement& content, bool contentBeats, TimeRange range, AudioTrack& track,
                                           const juce::String& name)
{
    Clip* made = nullptr;

    if (content.hasTagName ("Notes"))
        made = makeNoteClip (content, isBeats (content, "timeUnit", contentBeats), range, track, name);
    else if (content.hasTagName ("Audio"))
        made = makeAudioClip (content, range, track, name);
    else if (content.hasTagName ("Warps"))
        made = makeWarpedClip (content, contentBeats, range, track, name);
    else
        return nullptr;

    // Note clips fail only when the track takes no more, so each failure counts. An audio clip may
    // also fail because of its file, so it counts only when the track is in fact full.
    if (made == nullptr && (content.hasTagName ("Notes") || track.getClips().size() >= edit.engine.getEngineBehaviour().getEditLimits().maxClipsInTrack))
        ++clipsRefused[&track];

    return made;
}

// Sets the visible range and how far into the content it begins. Offsets below 0 are held at 0.
// For a looped clip the caller passes the offset from the loop's start.
void DAWprojectImporter::placeClip (Clip& made, TimeRange range, double offsetSeconds, bool looped, double loopStartS,
                                    double loopEndS, double spb)
{
    made.setPosition ({ range, TimeDuration::fromSeconds (std::max (0.0, offsetSeconds)) });

    if (! looped)
        return;

    // Clips that loop by beats take the loop in beats, others in seconds. At 0.5 s per beat a loop
    // from 2 to 6 s becomes beats 4 to 12.
    if (made.beatBasedLooping())
        made.setLoopRangeBeats ({ BeatPosition::fromBeats (loopStartS / spb), BeatPosition::fromBeats (loopEndS / spb) });
    else
        made.setLoopRange ({ TimePosition::fromSeconds (std::max (0.0, loopStartS)), TimePosition::fromSeconds (std::max (0.0, loopEndS)) });
}

// Applies fades and the enabled state. Note clips have no fades and skip that part. A fade that is
// missing or negative becomes 0, and a clip without "enable" stays audible.
void DAWprojectImporter::applyClipLook (Clip& made, const juce::XmlElement& clip, bool beats, double spb)
{
    if (auto* audio = dynamic_cast<AudioClipBase*> (&made))
    {
        auto fadeBeats = isBeats (clip, "fadeTimeUnit", beats);
        auto fade = [&] (const char* attribute)
        {
            const auto v = readNumber (clip, attribute, 0.0).value;
            return TimeDuration::fromSeconds (std::max (0.0, fadeBeats ? v * spb : v));
        };
        audio->setFadeIn (fade ("fadeInTime"));
        audio->setFadeOut (fade ("fadeOutTime"));
    }

    if (clip.hasAttribute ("enable") && ! clip.getBoolAttribute ("enable"))
        made.setMuted (true);
}

// Makes the clip, then fills it with notes whose times count from the content's start; what is
// heard of them is decided later by placeClip. A clip all of whose notes are refused is still
// made, empty.
Clip* DAWprojectImporter::makeNoteClip (const juce::XmlElement& notes, bool contentBeats, TimeRange range,
                                        AudioTrack& track, const juce::String& name)
{
    auto clip = track.insertMIDIClip (name, range);
    if (clip == nullptr)
        return nullptr;

    auto spb = secondsPerBeatAt (range.getStart().inSeconds());
    // Notes are stored in beats. Those given in seconds are converted at the tempo where the
    // visible part starts: at 120 BPM a note at 3 s lands on beat 6.
    auto toBeats = [&] (double v) { return contentBeats ? v : v / spb; };
    auto& sequence = clip->getSequence();
    const auto what = clipDescription (name, track);

    juce::Array<int> channels;
    int badKeys = 0, badTimes = 0, badLengths = 0;

    for (auto* note : notes.getChildWithTagNameIterator ("Note"))
    {
        const auto time = readNumber (*note, "time", 0.0), duration = readNumber (*note, "duration", 0.0);
        // A note without a key is read as 60; one with a key that is no whole number from 0 to 127
        // is refused.
        const auto key = readNumber (*note, "key", 60.0);

        // Each note the edit cannot hold is counted and left out, never moved.
        if (key.bad() || key.value < 0.0 || key.value > 127.0 || key.value != std::floor (key.value))
        {
            ++badKeys;
            continue;
        }
        // The limit is tested in beats at the highest tempo, as for clips. Since the refused notes
        // are skipped before their channel is noted, they have no say in the clip's channel
        // either.
        if (time.bad() || time.value < 0.0 || toBeats (time.value) * 60.0 / highestImportBpm > longestClipSeconds)
        {
            ++badTimes;
            continue;
        }
        if (duration.bad() || duration.value <= 0.0 || toBeats (duration.value) * 60.0 / highestImportBpm > longestClipSeconds)
        {
            ++badLengths;
            continue;
        }

        const auto vel = readNumber (*note, "vel", 0.8);
        // The file's 0 to 1 becomes 1 to 127: the default 0.8 gives 101.6, rounded to 102. The
        // lower limit of 1 below matters, because in MIDI a note-on with velocity 0 means note
        // off.
        auto velocity = juce::roundToInt (juce::jlimit (0.0, 1.0, vel.value) * 127.0);
        auto* made = sequence.addNote ((int) key.value, BeatPosition::fromBeats (toBeats (time.value)),
                                       BeatDuration::fromBeats (toBeats (duration.value)),
                                       juce::jlimit (1, 127, velocity), 0, &edit.getUndoManager());

        // The release velocity, when the note has one, ends it.
        if (made != nullptr && note->hasAttribute ("rel"))
            if (const auto release = readNumber (*note, "rel", 0.0); release.valid)
                made->setReleaseVelocity (juce::jlimit (0, 127, juce::roundToInt (release.value * 127.0)), &edit.getUndoManager());

        // Channels are kept in the order they first appear, so the first entry is that of the
        // first accepted note. The file counts them from 0.
        channels.addIfNotAlreadyThere (juce::jlimit (0, 15, note->getIntAttribute ("channel", 0)));
    }

    // The literal is split before "127" because a hex escape takes in all hex digits that follow
    // it; joined, the digits would become part of the escape. The text is UTF-8 and is decoded as
    // such where the remark is made.
    const std::pair<int, const char*> refused[] = { { badKeys, " outside the keys 0\xe2\x80\x93" "127" },
                                                    { badTimes, " starting before their clip's content or at no time" },
                                                    { badLengths, " without a length the edit can hold" } };
    for (const auto& [count, why] : refused)
        if (count > 0)
            remarks.add (juce::String (count) + (count == 1 ? " note" : " notes") + juce::String::fromUTF8 (why) + " in " + what
                         + (count == 1 ? " was" : " were") + " left out");

    // A clip plays on one MIDI channel: its notes' own when they share one, else its first
    // note's, said in the reply.
    if (! channels.isEmpty())
    {
        // The sequence counts channels from 1, so the file's channel 9 is set as 10.
        sequence.setMidiChannel (channels.getFirst() + 1, &edit.getUndoManager());

        if (channels.size() > 1)
            remarks.add ("the notes of " + (name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("a clip")) + " on " + track.getName()
                        + " are on " + juce::String (channels.size()) + " MIDI channels and play on channel "
                        + juce::String (channels.getFirst() + 1));
    }

    return clip.get();
}

// Null without a remark means that there is no File element or that its path leads nowhere
// allowed. The clip starts with no offset, which placeClip sets afterwards, and existing clips
// under it are kept, as a project may overlap them.
Clip* DAWprojectImporter::makeAudioClip (const juce::XmlElement& audio, TimeRange range, AudioTrack& track,
                                         const juce::String& name)
{
    auto* fileElement = audio.getChildByName ("File");
    auto file = fileElement != nullptr ? resolveAudioFile (*fileElement, audioFolder) : juce::File();
    if (file == juce::File())
        return nullptr;

    // A path naming a folder, a device or a FIFO is no audio: no clip is made to read it
    // (a reader would wait for ever or never end), and the reply says so.
    if (const auto why = audiocheck::notAFileReason (file); why.isNotEmpty())
    {
        remarks.add (clipDescription (name, track) + " plays " + fileElement->getStringAttribute ("path").substring (0, 200)
                     + ", which " + why + ", not an audio file; it was left out");
        return nullptr;
    }

    // A file outside the archive is only taken when it is of an audio kind the engine reads.
    if (fileElement->getBoolAttribute ("external")
         && edit.engine.getAudioFormatManager().findFormatForFileExtension (file.getFileExtension()) == nullptr)
        return nullptr;

    auto clip = track.insertWaveClip (name.isNotEmpty() ? name : file.getFileNameWithoutExtension(), file,
                                      { range, {} }, DeleteExistingClips::no);
    return clip.get();
}

// Makes a plain audio clip first and then adds the markers, so everything that can refuse an audio
// clip applies here too.
Clip* DAWprojectImporter::makeWarpedClip (const juce::XmlElement& warps, bool contentBeats, TimeRange range, AudioTrack& track,
                                          const juce::String& name)
{
    auto* audio = warps.getChildByName ("Audio");
    auto* made = audio != nullptr ? dynamic_cast<AudioClipBase*> (makeAudioClip (*audio, range, track, name)) : nullptr;
    if (made == nullptr)
        return nullptr;

    // Each warp ties a time of the clip's content to a time of the audio; the engine's
    // markers tie the same two, in seconds.
    const auto spb = secondsPerBeatAt (range.getStart().inSeconds());
    const auto timeBeats = isBeats (warps, "timeUnit", contentBeats);
    // Times in the audio count as seconds unless the element says "beats". They do not inherit the
    // unit around them, unlike the warp times.
    const auto audioBeats = warps.getStringAttribute ("contentTimeUnit") == "beats";
    std::vector<WarpMarker> markers;
    int refused = 0;

    for (auto* warp : warps.getChildWithTagNameIterator ("Warp"))
    {
        // A Warp at 4 beats with a content time of 3 s, at 120 BPM, ties second 2 of the clip to
        // second 3 of the audio. Each warp must lie after the last accepted one in both times: of
        // times 0, 4, 2, 6 the 2 is refused and the 6 still counts.
        const auto t = readNumber (*warp, "time", 0.0), c = readNumber (*warp, "contentTime", 0.0);
        const auto warpSeconds = timeBeats ? t.value * spb : t.value, sourceSeconds = audioBeats ? c.value * spb : c.value;

        // In order in both times, within the edit's times.
        if (! t.valid || ! c.valid || warpSeconds > longestClipSeconds || sourceSeconds > longestClipSeconds || sourceSeconds < -longestClipSeconds
            || (! markers.empty() && (warpSeconds <= markers.back().warpTime.inSeconds() || sourceSeconds <= markers.back().sourceTime.inSeconds())))
        {
            ++refused;
            continue;
        }

        // The source time comes first and the warp time second; swapping them would turn faster
        // into slower.
        markers.push_back ({ TimePosition::fromSeconds (sourceSeconds), TimePosition::fromSeconds (warpSeconds) });
    }

    if (refused > 0)
        remarks.add (juce::String (refused) + (refused == 1 ? " warp" : " warps") + " of " + clipDescription (name, track)
                     + " out of order or not numbers " + (refused == 1 ? "was" : "were") + " left out");

    // A stretch lies between two markers, so with fewer the clip stays and plays without warping.
    if (markers.size() >= 2)
    {
        made->getWarpTimeManager().replaceMarkers (WarpTimeManager::createWarpTimeState (markers));
        made->setWarpTime (true);
    }

    return made;
}

// Finds the file a File element names, or an empty File when it names none. Backslashes are turned
// first, so paths written on Windows split into folders everywhere. An external relative path
// leads to the same place copyExternalMedia copies to, as both go by externalCopyTarget.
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
