/*
 * Brings the automation of a DAWproject arrangement into an edit whose tracks have already been
 * imported from it. collectChannels first maps the parameter ids found in the Structure to their
 * channels. A Reader then walks the nested lanes and clips, handing down the time unit and the
 * origin that times count from, and bring turns each set of points into a volume, pan or mute
 * curve. Channels are matched to tracks by the address of their XML element, so the import report
 * has to come from the same XML tree. Device automation, and lanes whose target plug-in is
 * missing, are named in the caller's report instead.
 */
#include "DawprojectAutomation.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "engine/io/dawproject/DAWprojectValues.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>
#include <functional>
#include <vector>

namespace te = tracktion::engine;

namespace dawproject_automation_detail
{
    /** What a parameter id of the file names: a channel's volume, pan or mute, or a
        device's parameter. */
    struct Parameter
    {
        juce::String kind;                  // "volume", "pan", "mute" or "device"
        // Points into the project's XML without owning it, and serves as the key into the import
        // report's tracksByChannel.
        const juce::XmlElement* channel = nullptr;
        juce::String name;                  // a device parameter's name
    };

    struct AutoPoint
    {
        // On the edit's timeline, with tempo and clip origin already applied.
        double seconds;
        double value;
        // The value stays until the next point instead of ramping towards it.
        bool hold;
    };

    void collectParameters (const juce::XmlElement& channel, std::map<juce::String, Parameter>& out)
    {
        // An id that occurs twice in the file keeps the entry collected last.
        for (auto* kind : { "Volume", "Pan", "Mute" })
            if (auto* p = channel.getChildByName (kind); p != nullptr && p->hasAttribute ("id"))
                out[p->getStringAttribute ("id")] = { juce::String (kind).toLowerCase(), &channel, {} };

        // Every other element with an id inside the channel's devices is one of their parameters.
        std::function<void (const juce::XmlElement&, const juce::String&)> walk = [&] (const juce::XmlElement& e, const juce::String& device)
        {
            for (auto* child : e.getChildIterator())
            {
                // An element without a device name takes the nearest one above it: a parameter
                // "Freq" under a device "EQ" is recorded as "EQ Freq". The tag name stands in for
                // a missing name.
                const auto name = child->getStringAttribute ("deviceName").isNotEmpty() ? child->getStringAttribute ("deviceName") : device;
                // An element that carries deviceName is the device itself, so its id is not taken
                // for a parameter's.
                if (child->hasAttribute ("id") && ! child->hasAttribute ("deviceName"))
                    out[child->getStringAttribute ("id")] = { "device", &channel,
                                                              name + " " + child->getStringAttribute ("name", child->getTagName()) };
                walk (*child, name);
            }
        };

        if (auto* devices = channel.getChildByName ("Devices"))
            walk (*devices, {});
    }

    void collectChannels (const juce::XmlElement& parent, std::map<juce::String, Parameter>& out)
    {
        for (auto* element : parent.getChildIterator())
        {
            // A Channel counts here only directly under Structure. One inside a Track is collected
            // with that track below, so it is not handled twice.
            if (element->hasTagName ("Channel") && parent.hasTagName ("Structure"))
                collectParameters (*element, out);
            else if (element->hasTagName ("Track"))
            {
                if (auto* channel = element->getChildByName ("Channel"))
                    collectParameters (*channel, out);
                // Tracks can sit inside tracks, so the search goes on below this one.
                collectChannels (*element, out);
            }
        }
    }

    bool isBeats (const juce::XmlElement& e, bool inherited)
    {
        // An explicit unit other than "beats" is read as seconds; without the attribute the
        // surrounding timeline's unit holds.
        return e.hasAttribute ("timeUnit") ? e.getStringAttribute ("timeUnit") == "beats" : inherited;
    }

    /** The points of a lane in time order, in seconds, with their values in the lane's unit. */
    /** Where a timeline's time 0 lies: 0 for the arrangement, a clip's content start inside a clip. */
    struct Origin
    {
        // One instant in both units, because the lanes that count from it may use either.
        double seconds = 0.0, beats = 0.0;
    };

    // Converts the RealPoint and BoolPoint children and skips other elements such as the Target.
    // When refused is given, it grows by one for each point left out.
    std::vector<AutoPoint> pointsOf (const juce::XmlElement& points, bool beats, te::Edit& edit, int* refused = nullptr,
                                     Origin origin = {})
    {
        std::vector<AutoPoint> out;

        for (auto* p : points.getChildIterator())
        {
            if (! (p->hasTagName ("RealPoint") || p->hasTagName ("BoolPoint")))
                continue;

            // Points without a number for their time or value, or past the edit's times, are
            // counted and left out.
            const auto timeRead = te::dawproject::readNumber (*p, "time", -1.0);
            const auto valueRead = te::dawproject::readNumber (*p, "value", 0.0);
            const auto time = timeRead.value;
            const auto value = p->hasTagName ("BoolPoint") ? (p->getBoolAttribute ("value") ? 1.0 : 0.0) : valueRead.value;
            // A time in beats is first judged at highestImportBpm, the shortest it could last: if
            // even that lies past the limit, the point is dropped before the tempo sequence has to
            // convert it. The default of -1 makes a missing time fail the test for negative times.
            if (! timeRead.valid || (! p->hasTagName ("BoolPoint") && ! valueRead.valid) || time < 0.0
                || (beats ? time * 60.0 / te::dawproject::highestImportBpm : time) > te::dawproject::lastImportSeconds)
            {
                if (refused != nullptr)
                    ++*refused;
                continue;
            }

            const auto seconds = beats ? edit.tempoSequence.toTime (te::BeatPosition::fromBeats (origin.beats + time)).inSeconds()
                                       : origin.seconds + time;
            // The content of a clip can begin before the edit's time 0, so a point with a valid
            // time of its own may still land in front of it.
            if (seconds < 0.0)
            {
                if (refused != nullptr)
                    ++*refused;
                continue;
            }

            // A BoolPoint holds whatever its interpolation says.
            out.push_back ({ seconds, value, p->hasTagName ("BoolPoint") || p->getStringAttribute ("interpolation") == "hold" });
        }

        // Stable, because two points at the same time form a jump and their order in the file
        // tells which value comes first.
        std::stable_sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.seconds < b.seconds; });
        return out;
    }

    /** The points as a lane draws them: a held value stays until just before the next point. */
    std::vector<AutoPoint> withHolds (const std::vector<AutoPoint>& points)
    {
        std::vector<AutoPoint> out;

        for (size_t i = 0; i < points.size(); ++i)
        {
            out.push_back (points[i]);

            // The held value is repeated 1 ms before the next point: 0.5 held from 1 s to 3 s gets
            // a second point at 2.999 s. Gaps of 2 ms or less get none, and the last point has
            // nothing to hold towards.
            if (points[i].hold && i + 1 < points.size() && points[i + 1].seconds - points[i].seconds > 2.0e-3)
                out.push_back ({ points[i + 1].seconds - 1.0e-3, points[i].value, false });
        }

        return out;
    }

    double volumeDb (double value, const juce::String& unit)
    {
        // A unit other than decibel is read as linear gain: 0.5 gives about -6 dB, and 0 gives the
        // floor of -100 dB.
        return unit == "decibel" ? value : juce::Decibels::gainToDecibels (value, -100.0);
    }

    /** The points of a volume lane whose values ramp in gain, with points between them so
        that the lane, drawn straight in decibels from point to point, stays within a
        quarter of a decibel of the ramp the file means (or within a millisecond of it). */
    std::vector<AutoPoint> shapedInGain (const std::vector<AutoPoint>& points)
    {
        constexpr double toleranceDb = 0.25, shortest = 1.0e-3;
        constexpr size_t mostPoints = 200000;
        std::vector<AutoPoint> out;

        const auto dBOf = [] (double gain) { return juce::Decibels::gainToDecibels (std::max (gain, 0.0), -100.0); };

        std::function<void (const AutoPoint&, const AutoPoint&, int)> split = [&] (const AutoPoint& a, const AutoPoint& b, int depth)
        {
            // Compares the ramp's true middle with the middle of a straight decibel line. From
            // gain 1 to 0.25 the line passes -6.02 dB, while the middle gain of 0.625 is -4.08 dB;
            // the gap of 1.94 dB exceeds the tolerance, so a point goes in and both halves are
            // tested again.
            const AutoPoint middle { 0.5 * (a.seconds + b.seconds), 0.5 * (a.value + b.value), false };
            const auto straight = 0.5 * (dBOf (a.value) + dBOf (b.value));

            // Depth, spacing and point count end the recursion where the decibel curve stays
            // steep, as it does close to silence. The count limits added points only; the file's
            // own points are kept.
            if (depth >= 16 || b.seconds - a.seconds < 2.0 * shortest || out.size() >= mostPoints
                || std::abs (dBOf (middle.value) - straight) <= toleranceDb)
                return;

            // Left half, middle, right half: this order keeps the output sorted by time.
            split (a, middle, depth + 1);
            out.push_back (middle);
            split (middle, b, depth + 1);
        };

        for (size_t i = 0; i < points.size(); ++i)
        {
            out.push_back (points[i]);

            // Held and level stretches need no shaping. The drop after a point added by withHolds
            // spans 1 ms, below the shortest split, so it stays a jump.
            if (i + 1 < points.size() && ! points[i].hold && points[i].value != points[i + 1].value)
                split (points[i], points[i + 1], 0);
        }

        return out;
    }

    double panValue (double value, const juce::String& unit)
    {
        // Normalized values run from 0 to 1 with the centre at 0.5, so 0.75 becomes 0.5. A percent
        // value of -50 becomes -0.5, and values in other units pass through unchanged.
        return unit == "normalized" || unit.isEmpty() ? value * 2.0 - 1.0 : unit == "percent" ? value / 100.0 : value;
    }

    struct Reader
    {
        // The reader holds references only, so the edit, the map and both reports have to outlive
        // it.
        te::Edit& edit;
        const std::map<juce::String, Parameter>& parameters;
        const te::dawproject::ImportReport& read;
        dawsession::DawprojectImportReport& report;

        juce::String trackNameOf (const juce::XmlElement& channel, te::AudioTrack* track) const
        {
            return track != nullptr ? track->getName()
                                    : channel.getStringAttribute ("role") == "master" ? juce::String ("the master") : juce::String ("a track");
        }

        // Writes one Points element to the curve its Target names. A missing Target, an id not
        // collected from the Structure, or a channel that is neither an imported track's nor the
        // master's ends it without a note.
        void bring (const juce::XmlElement& points, bool beats, Origin origin = {})
        {
            auto* target = points.getChildByName ("Target");
            if (target == nullptr)
                return;

            const auto found = parameters.find (target->getStringAttribute ("parameter"));
            if (found == parameters.end())
                return;

            const auto& parameter = found->second;
            // The channel's own track (a folder that names its channel the master has one too).
            auto track = read.tracksByChannel.find (parameter.channel);
            auto* audioTrack = track != read.tracksByChannel.end() ? track->second : nullptr;
            const bool master = audioTrack == nullptr && parameter.channel == read.masterChannel;
            if (! master && audioTrack == nullptr)
                return;

            const auto* own = parameter.channel->getChildByName (parameter.kind == "volume" ? "Volume" : "Pan");
            // The lane's own unit wins over the one on the channel's element. Only the volume and
            // pan branches use it; for mute and device parameters the value read here has no
            // effect.
            const auto unit = points.getStringAttribute ("unit", own != nullptr ? own->getStringAttribute ("unit") : juce::String());
            int refused = 0;
            // Holds are spelled out as points because the volume and pan curves below are written
            // with straight segments.
            const auto list = withHolds (pointsOf (points, beats, edit, &refused, origin));
            const auto where = trackNameOf (*parameter.channel, audioTrack);

            if (refused > 0)
                report.notes.add (juce::String (refused) + (refused == 1 ? " automation point" : " automation points") + " on " + where
                                  + " without a number for " + (refused == 1 ? "its" : "their") + " time or value, or past the edit's times, "
                                  + (refused == 1 ? "was" : "were") + " left out");

            // A lane with no points, or with all of them refused, stops here and so is not listed
            // as left behind.
            if (list.empty())
                return;

            if (parameter.kind == "volume")
            {
                // Volume goes to the gain of the device chain, whereas pan and mute use parameters
                // of the volume plug-in.
                auto* chain = (master ? edit.getMasterPluginList() : audioTrack->pluginList).findFirstPluginOfType<te::DeviceChainPlugin>();
                juce::Array<juce::var> rows;

                // A lane in gain ramps in gain, as the file means it: the chain's lane is in
                // decibels, so the ramp gets the points its shape needs there.
                for (const auto& p : unit == "decibel" ? list : shapedInGain (list))
                {
                    // The juce::var made from it below holds a counted reference, so the object is
                    // freed together with the rows.
                    auto* row = new juce::DynamicObject();
                    row->setProperty ("t_s", p.seconds);
                    row->setProperty ("value", volumeDb (p.value, unit));
                    row->setProperty ("curve", 0.0);
                    rows.add (juce::var (row));
                }

                if (chain == nullptr || ! chain->writeAutomation ("gain.gain_db", rows, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true))
                    report.leftBehind.add ("volume automation on " + where);
                else if (! rows.isEmpty())
                    // The fader stands where the lane starts, so the first block plays the
                    // lane's level rather than gliding to it from the channel's own.
                    chain->setStemGainDb ((float) (double) rows.getFirst()["value"]);
            }
            else if (parameter.kind == "pan")
            {
                auto* stage = master ? edit.getMasterVolumePlugin() : audioTrack->getVolumePlugin();
                if (stage == nullptr || stage->panParam == nullptr)
                {
                    report.leftBehind.add ("pan automation on " + where);
                    return;
                }

                std::vector<te::AutomationCurve::Point> curvePoints;
                // Clamped to the range of the pan, so 150 percent ends up at 1. The closing 0 is
                // the curve, a straight segment.
                for (const auto& p : list)
                    curvePoints.push_back ({ te::TimePosition::fromSeconds (p.seconds), (float) juce::jlimit (-1.0, 1.0, panValue (p.value, unit)), 0.0f });
                stage->panParam->getCurve().addPoints (curvePoints, nullptr);
            }
            else if (parameter.kind == "mute")
            {
                // A mute is on or off: each point holds until the next (a curve of 1 jumps
                // at the segment's end), on the fader's own mute curve.
                auto* stage = master ? edit.getMasterVolumePlugin() : audioTrack->getVolumePlugin();
                auto mute = stage != nullptr ? stage->getAutomatableParameterByID ("mute") : nullptr;
                if (mute == nullptr)
                {
                    report.leftBehind.add ("mute automation on " + where);
                    return;
                }

                std::vector<te::AutomationCurve::Point> curvePoints;
                // Read from the XML again instead of using the list, whose extra hold points are
                // not wanted where the curve itself does the holding. No counter is passed, since
                // the refused points were counted above.
                for (const auto& p : pointsOf (points, beats, edit, nullptr, origin))
                    curvePoints.push_back ({ te::TimePosition::fromSeconds (p.seconds), p.value >= 0.5 ? 1.0f : 0.0f, 1.0f });
                mute->getCurve().addPoints (curvePoints, nullptr);
            }
            else
            {
                // Device parameters are not written to the edit; their collected names serve this
                // entry in the report.
                report.leftBehind.add ("automation of " + parameter.name + " on " + where);
            }
        }

        void walk (const juce::XmlElement& timeline, bool beats, Origin origin = {}, int depth = 0)
        {
            // A timeUnit on this timeline applies to everything below it until a nested element
            // states its own.
            beats = isBeats (timeline, beats);
            // Bounds the recursion for deeply nested files. walkClip hands the count on, so
            // nesting through clips is limited as well.
            if (depth > 32)
                return;

            for (auto* child : timeline.getChildIterator())
            {
                // The unit is resolved here because bring does not look at timeUnit itself.
                if (child->hasTagName ("Points"))
                    bring (*child, isBeats (*child, beats), origin);
                else if (child->hasTagName ("Lanes"))
                    walk (*child, beats, origin, depth + 1);
                else if (child->hasTagName ("Clips"))
                    for (auto* clip : child->getChildWithTagNameIterator ("Clip"))
                        walkClip (*clip, isBeats (*child, beats), origin, depth + 1);
            }
        }

        /** The lanes inside a clip: their times count from the clip's content start. */
        void walkClip (const juce::XmlElement& clip, bool beats, Origin origin, int depth)
        {
            const auto time = te::dawproject::readNumber (clip, "time", 0.0), playStart = te::dawproject::readNumber (clip, "playStart", 0.0);
            // The same limit as for points, applied to the clip's position; a clip that fails it
            // is skipped with all its lanes.
            if (! time.valid || ! playStart.valid || (beats ? time.value * 60.0 / te::dawproject::highestImportBpm : time.value) > te::dawproject::lastImportSeconds)
                return;

            auto& tempo = edit.tempoSequence;
            // Beats are added to the origin before the conversion, so tempo changes between the
            // origin and the clip are taken into account.
            const auto start = beats ? tempo.toTime (te::BeatPosition::fromBeats (origin.beats + time.value)).inSeconds() : origin.seconds + time.value;
            // The content may count in another unit than the clip's own position. playStart is in
            // the content's unit.
            const auto contentBeats = clip.hasAttribute ("contentTimeUnit") ? clip.getStringAttribute ("contentTimeUnit") == "beats" : beats;
            const auto startBeats = tempo.toBeats (te::TimePosition::fromSeconds (start)).inBeats();
            // Seconds per beat at the clip's start, used to convert playStart. The floor of 1 bpm
            // keeps the division bounded.
            const auto spb = 60.0 / std::max (1.0, tempo.getBpmAt (te::TimePosition::fromSeconds (start)));

            Origin inner;
            // Content time 0 lies playStart before the clip's start. At a steady 120 bpm, a clip
            // at beat 8 with a playStart of 2 beats starts at 4 s and gets the origin 3 s, beat 6;
            // a point at content beat 3 then lands on beat 9, at 4.5 s.
            inner.seconds = start - (contentBeats ? playStart.value * spb : playStart.value);
            inner.beats = startBeats - (contentBeats ? playStart.value : playStart.value / spb);

            for (auto* child : clip.getChildIterator())
            {
                if (child->hasTagName ("Lanes"))
                    walk (*child, contentBeats, inner, depth + 1);
                else if (child->hasTagName ("Points"))
                    bring (*child, isBeats (*child, contentBeats), inner);
            }
        }
    };
}

// Runs after the import that filled the read report, and needs the very XML tree that import used.
// Adds to the caller's report and leaves earlier entries in place.
void dawsession::bringDawprojectAutomation (te::Edit& edit, const juce::XmlElement& project,
                                            const te::dawproject::ImportReport& read,
                                            DawprojectImportReport& report)
{
    using namespace dawproject_automation_detail;
    // Stays empty when the file has no Structure; bring then finds no parameter and writes
    // nothing.
    std::map<juce::String, Parameter> parameters;

    if (auto* structure = project.getChildByName ("Structure"))
        collectChannels (*structure, parameters);

    auto* arrangement = project.getChildByName ("Arrangement");
    if (arrangement == nullptr)
        return;

    // Files that never say count in beats.
    Reader reader { edit, parameters, read, report };
    reader.walk (*arrangement, isBeats (*arrangement, true));
}
