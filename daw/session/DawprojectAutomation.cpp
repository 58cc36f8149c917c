#include "DawprojectAutomation.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>
#include <vector>

namespace te = tracktion::engine;

namespace dawproject_automation_detail
{
    /** What a parameter id of the file names: a channel's volume, pan or mute, or a
        device's parameter. */
    struct Parameter
    {
        juce::String kind;                  // "volume", "pan", "mute" or "device"
        const juce::XmlElement* channel = nullptr;
        juce::String name;                  // a device parameter's name
    };

    struct AutoPoint
    {
        double seconds;
        double value;
        bool hold;
    };

    void collectParameters (const juce::XmlElement& channel, std::map<juce::String, Parameter>& out)
    {
        for (auto* kind : { "Volume", "Pan", "Mute" })
            if (auto* p = channel.getChildByName (kind); p != nullptr && p->hasAttribute ("id"))
                out[p->getStringAttribute ("id")] = { juce::String (kind).toLowerCase(), &channel, {} };

        // Every other element with an id inside the channel's devices is one of their parameters.
        std::function<void (const juce::XmlElement&, const juce::String&)> walk = [&] (const juce::XmlElement& e, const juce::String& device)
        {
            for (auto* child : e.getChildIterator())
            {
                const auto name = child->getStringAttribute ("deviceName").isNotEmpty() ? child->getStringAttribute ("deviceName") : device;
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
            if (element->hasTagName ("Channel") && parent.hasTagName ("Structure"))
                collectParameters (*element, out);
            else if (element->hasTagName ("Track"))
            {
                if (auto* channel = element->getChildByName ("Channel"))
                    collectParameters (*channel, out);
                collectChannels (*element, out);
            }
        }
    }

    bool isBeats (const juce::XmlElement& e, bool inherited)
    {
        return e.hasAttribute ("timeUnit") ? e.getStringAttribute ("timeUnit") == "beats" : inherited;
    }

    /** The points of a lane in time order, in seconds, with their values in the lane's unit. */
    std::vector<AutoPoint> pointsOf (const juce::XmlElement& points, bool beats, te::Edit& edit)
    {
        std::vector<AutoPoint> out;

        for (auto* p : points.getChildIterator())
        {
            if (! (p->hasTagName ("RealPoint") || p->hasTagName ("BoolPoint")))
                continue;

            const auto time = p->getDoubleAttribute ("time");
            const auto value = p->hasTagName ("BoolPoint") ? (p->getBoolAttribute ("value") ? 1.0 : 0.0) : p->getDoubleAttribute ("value");
            if (! std::isfinite (time) || ! std::isfinite (value) || time < 0.0)
                continue;

            const auto seconds = beats ? edit.tempoSequence.toTime (te::BeatPosition::fromBeats (time)).inSeconds() : time;
            out.push_back ({ seconds, value, p->hasTagName ("BoolPoint") || p->getStringAttribute ("interpolation") == "hold" });
        }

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

            if (points[i].hold && i + 1 < points.size() && points[i + 1].seconds - points[i].seconds > 2.0e-3)
                out.push_back ({ points[i + 1].seconds - 1.0e-3, points[i].value, false });
        }

        return out;
    }

    double volumeDb (double value, const juce::String& unit)
    {
        return unit == "decibel" ? value : juce::Decibels::gainToDecibels (value, -100.0);
    }

    double panValue (double value, const juce::String& unit)
    {
        return unit == "normalized" || unit.isEmpty() ? value * 2.0 - 1.0 : unit == "percent" ? value / 100.0 : value;
    }

    struct Reader
    {
        te::Edit& edit;
        const std::map<juce::String, Parameter>& parameters;
        const std::map<juce::String, te::AudioTrack*>& tracksByID;
        dawsession::DawprojectImportReport& report;

        juce::String trackNameOf (const juce::XmlElement& channel, te::AudioTrack* track) const
        {
            return channel.getStringAttribute ("role") == "master" ? juce::String ("the master")
                                                                   : track != nullptr ? track->getName() : juce::String ("a track");
        }

        void bring (const juce::XmlElement& points, bool beats)
        {
            auto* target = points.getChildByName ("Target");
            if (target == nullptr)
                return;

            const auto found = parameters.find (target->getStringAttribute ("parameter"));
            if (found == parameters.end())
                return;

            const auto& parameter = found->second;
            const bool master = parameter.channel->getStringAttribute ("role") == "master";
            auto track = tracksByID.find (parameter.channel->getStringAttribute ("id"));
            auto* audioTrack = track != tracksByID.end() ? track->second : nullptr;
            if (! master && audioTrack == nullptr)
                return;

            const auto* own = parameter.channel->getChildByName (parameter.kind == "volume" ? "Volume" : "Pan");
            const auto unit = points.getStringAttribute ("unit", own != nullptr ? own->getStringAttribute ("unit") : juce::String());
            const auto list = withHolds (pointsOf (points, beats, edit));
            const auto where = trackNameOf (*parameter.channel, audioTrack);

            if (list.empty())
                return;

            if (parameter.kind == "volume")
            {
                auto* chain = (master ? edit.getMasterPluginList() : audioTrack->pluginList).findFirstPluginOfType<te::MonitorChainPlugin>();
                juce::Array<juce::var> rows;

                for (const auto& p : list)
                {
                    auto* row = new juce::DynamicObject();
                    row->setProperty ("t_s", p.seconds);
                    row->setProperty ("value", volumeDb (p.value, unit));
                    row->setProperty ("curve", 0.0);
                    rows.add (juce::var (row));
                }

                if (chain == nullptr || ! chain->writeAutomation ("gain.gain_db", rows, te::MonitorChainPlugin::LaneWrite::wholeLane, nullptr, true))
                    report.leftBehind.add ("volume automation on " + where);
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
                for (const auto& p : pointsOf (points, beats, edit))
                    curvePoints.push_back ({ te::TimePosition::fromSeconds (p.seconds), p.value >= 0.5 ? 1.0f : 0.0f, 1.0f });
                mute->getCurve().addPoints (curvePoints, nullptr);
            }
            else
            {
                report.leftBehind.add ("automation of " + parameter.name + " on " + where);
            }
        }

        void walk (const juce::XmlElement& timeline, bool beats)
        {
            beats = isBeats (timeline, beats);

            for (auto* child : timeline.getChildIterator())
            {
                if (child->hasTagName ("Points"))
                    bring (*child, isBeats (*child, beats));
                else if (child->hasTagName ("Lanes"))
                    walk (*child, beats);
            }
        }
    };
}

void dawsession::bringDawprojectAutomation (te::Edit& edit, const juce::XmlElement& project,
                                            const std::map<juce::String, te::AudioTrack*>& tracksByID,
                                            DawprojectImportReport& report)
{
    using namespace dawproject_automation_detail;
    std::map<juce::String, Parameter> parameters;

    if (auto* structure = project.getChildByName ("Structure"))
        collectChannels (*structure, parameters);

    auto* arrangement = project.getChildByName ("Arrangement");
    if (arrangement == nullptr)
        return;

    // Files that never say count in beats.
    Reader reader { edit, parameters, tracksByID, report };
    reader.walk (*arrangement, isBeats (*arrangement, true));
}
