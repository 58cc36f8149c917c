#include "daw/devices/ChainLaneTexts.h"

#include "daw/devices/ChainJson.h"
#include "engine/io/JsonWriter.h"

#include <cstring>
#include <string_view>

namespace tracktion::engine
{

namespace chain_lane_texts_detail
{
    /** The same points bit for bit (so 0 and -0, which write differently, differ). */
    bool samePoints (const std::vector<DeviceChainPlugin::Point>& a, const std::vector<DeviceChainPlugin::Point>& b)
    {
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0);
    }
}

juce::var DeviceChainPlugin::LaneTexts::pointVar (const Point& p)
{
    // Named once: a lane of many points would otherwise look each name up per point.
    static const juce::Identifier timeKey ("t_s"), valueKey ("value"), curveKey ("curve");
    auto* o = new juce::DynamicObject();
    o->setProperty (timeKey, p.time);
    o->setProperty (valueKey, (double) p.value);

    if (p.curve != 0.0f)
        o->setProperty (curveKey, (double) p.curve);

    return juce::var (o);
}

std::size_t DeviceChainPlugin::LaneTexts::hashOf (const std::vector<Point>& points)
{
    static_assert (sizeof (Point) == sizeof (double) + 2 * sizeof (float), "a point has no padding to hash");
    return std::hash<std::string_view>() (std::string_view (reinterpret_cast<const char*> (points.data()),
                                                            points.size() * sizeof (Point)));
}

juce::String DeviceChainPlugin::LaneTexts::pointsText (const std::vector<Point>& points)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size());

    for (auto& p : points)
        list.add (pointVar (p));

    return chainjson::oneLine (list);
}

juce::String DeviceChainPlugin::LaneTexts::lineFor (std::vector<Lane> lanes)
{
    using namespace chain_lane_texts_detail;

    // Each lane's pieces first, so that the line is written once into room of its size.
    // The byte counts are kept with the texts: counting a text of many points again
    // would walk it character by character.
    struct Piece
    {
        juce::String target, text;
        size_t targetBytes = 0, textBytes = 0;
    };

    std::unordered_multimap<std::size_t, Kept> next;
    std::vector<Piece> pieces;
    pieces.reserve (lanes.size());
    size_t bytes = 2;

    for (auto& lane : lanes)
    {
        const auto hash = hashOf (lane.points);
        const Kept* found = nullptr;
        bool keptAlready = false;

        for (auto [it, end] = next.equal_range (hash); it != end && found == nullptr; ++it)
            if (samePoints (it->second.points, lane.points))
                found = &it->second;

        keptAlready = found != nullptr;

        for (auto [it, end] = kept.equal_range (hash); it != end && found == nullptr; ++it)
            if (samePoints (it->second.points, lane.points))
                found = &it->second;

        Piece piece;
        piece.text = found != nullptr ? found->text : pointsText (lane.points);
        piece.textBytes = found != nullptr ? found->bytes : std::strlen (piece.text.toRawUTF8());
        piece.target = tracktion::engine::json::toString (juce::var (lane.param));
        piece.targetBytes = std::strlen (piece.target.toRawUTF8());
        bytes += piece.targetBytes + piece.textBytes + 32;   // the separators and keys around both

        if (! keptAlready)
            next.emplace (hash, Kept { std::move (lane.points), piece.text, piece.textBytes });

        pieces.push_back (std::move (piece));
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
        put (pieces[i].target.toRawUTF8(), pieces[i].targetBytes);
        put (middle, std::strlen (middle));
        put (pieces[i].text.toRawUTF8(), pieces[i].textBytes);
        put ("}", 1);
    }

    put ("]", 1);
    *dest = 0;
    kept.swap (next);
    return line;
}

} // namespace tracktion::engine
