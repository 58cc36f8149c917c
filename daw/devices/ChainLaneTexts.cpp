#include "daw/devices/ChainLaneTexts.h"

#include "daw/devices/ChainJson.h"

#include <cstring>
#include <string_view>

namespace tracktion::engine
{

namespace chain_lane_texts_detail
{
    /** The same points bit for bit (so 0 and -0, which write differently, differ). */
    bool samePoints (const std::vector<MonitorChainPlugin::Point>& a, const std::vector<MonitorChainPlugin::Point>& b)
    {
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0);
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
    static_assert (sizeof (Point) == sizeof (double) + 2 * sizeof (float), "a point has no padding to hash");
    return std::hash<std::string_view>() (std::string_view (reinterpret_cast<const char*> (points.data()),
                                                            points.size() * sizeof (Point)));
}

juce::String MonitorChainPlugin::LaneTexts::pointsText (const std::vector<Point>& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size());

    for (auto& p : points)
        list.add (pointVar (p));

    return chainjson::oneLine (list);
}

juce::String MonitorChainPlugin::LaneTexts::lineFor (std::vector<Lane> lanes)
{
    using namespace chain_lane_texts_detail;

    // Each lane's pieces first, so that the line is written once into room of its size.
    std::unordered_multimap<std::size_t, Kept> next;
    std::vector<std::pair<juce::String, juce::String>> pieces;   // the quoted target, the points' text
    pieces.reserve (lanes.size());
    size_t bytes = 2;

    for (auto& lane : lanes)
    {
        const auto hash = hashOf (lane.points);
        const juce::String* found = nullptr;
        bool keptAlready = false;

        for (auto [it, end] = next.equal_range (hash); it != end && found == nullptr; ++it)
            if (samePoints (it->second.points, lane.points))
                found = &it->second.text;

        keptAlready = found != nullptr;

        for (auto [it, end] = kept.equal_range (hash); it != end && found == nullptr; ++it)
            if (samePoints (it->second.points, lane.points))
                found = &it->second.text;

        auto text = found != nullptr ? *found : pointsText (lane.points);
        auto target = juce::JSON::toString (juce::var (lane.param));
        bytes += target.getNumBytesAsUTF8() + text.getNumBytesAsUTF8() + 32;   // the separators and keys around both

        if (! keptAlready)
            next.emplace (hash, Kept { std::move (lane.points), text });

        pieces.emplace_back (std::move (target), std::move (text));
    }

    // As the JSON writer puts an array of objects of "param" and "points" on one line,
    // written straight into the room the line takes: the line is copied once.
    static constexpr const char* opening = "{\"param\": ";
    static constexpr const char* middle = ", \"points\": ";
    juce::String line;
    line.preallocateBytes (bytes);
    auto* dest = line.getCharPointer().getAddress();

    auto put = [&dest] (const char* text, size_t size)
    {
        std::memcpy (dest, text, size);
        dest += size;
    };

    put ("[", 1);

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            put (", ", 2);

        put (opening, std::strlen (opening));
        put (pieces[i].first.toRawUTF8(), pieces[i].first.getNumBytesAsUTF8());
        put (middle, std::strlen (middle));
        put (pieces[i].second.toRawUTF8(), pieces[i].second.getNumBytesAsUTF8());
        put ("}", 1);
    }

    put ("]", 1);
    *dest = 0;
    kept.swap (next);
    return line;
}

} // namespace tracktion::engine
