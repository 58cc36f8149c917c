#include "daw/devices/ChainLaneTexts.h"

#include "daw/devices/ChainJson.h"

#include <cstring>
#include <string_view>

namespace tracktion::engine
{

namespace chain_lane_texts_detail
{
    bool samePoints (const std::vector<MonitorChainPlugin::Point>& a, const std::vector<MonitorChainPlugin::Point>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp (&a[i].time, &b[i].time, sizeof (double)) != 0
                || std::memcmp (&a[i].value, &b[i].value, sizeof (float)) != 0
                || std::memcmp (&a[i].curve, &b[i].curve, sizeof (float)) != 0)
                return false;

        return true;
    }
}

juce::var MonitorChainPlugin::LaneTexts::pointVar (const Point& p)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("t_s", p.time);
    o->setProperty ("value", (double) p.value);

    if (p.curve != 0.0f)
        o->setProperty ("curve", (double) p.curve);

    return juce::var (o);
}

std::size_t MonitorChainPlugin::LaneTexts::hashOf (const std::vector<Point>& points)
{
    // The fields one by one: the point's padding, if any, takes no part.
    std::string bytes;
    bytes.reserve (points.size() * (sizeof (double) + 2 * sizeof (float)));

    for (auto& p : points)
    {
        bytes.append (reinterpret_cast<const char*> (&p.time), sizeof (double));
        bytes.append (reinterpret_cast<const char*> (&p.value), sizeof (float));
        bytes.append (reinterpret_cast<const char*> (&p.curve), sizeof (float));
    }

    return std::hash<std::string_view>() (std::string_view (bytes));
}

juce::String MonitorChainPlugin::LaneTexts::pointsText (const std::vector<Point>& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size());

    for (auto& p : points)
        list.add (pointVar (p));

    return chainjson::oneLine (list);
}

juce::String MonitorChainPlugin::LaneTexts::lineFor (const std::vector<Lane>& lanes)
{
    using namespace chain_lane_texts_detail;

    std::unordered_multimap<std::size_t, Kept> next;
    juce::MemoryOutputStream out;
    out << '[';

    for (size_t i = 0; i < lanes.size(); ++i)
    {
        auto& lane = lanes[i];
        const auto hash = hashOf (lane.points);
        juce::String text;

        for (auto [it, end] = next.equal_range (hash); it != end && text.isEmpty(); ++it)
            if (samePoints (it->second.points, lane.points))
                text = it->second.text;

        const bool keptAlready = text.isNotEmpty();

        for (auto [it, end] = kept.equal_range (hash); it != end && text.isEmpty(); ++it)
            if (samePoints (it->second.points, lane.points))
                text = it->second.text;

        if (text.isEmpty())
            text = pointsText (lane.points);

        if (! keptAlready)
            next.emplace (hash, Kept { lane.points, text });

        if (i > 0)
            out << ", ";

        // As the JSON writer puts an object of "param" and "points" on one line.
        out << "{\"param\": " << juce::JSON::toString (juce::var (lane.param)) << ", \"points\": " << text << '}';
    }

    out << ']';
    kept.swap (next);
    return out.toString();
}

} // namespace tracktion::engine
