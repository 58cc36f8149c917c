/*
 * Keeps pairs of source time and warp time as marker children of a clip's WARPTIME tree, and
 * converts times between the two scales along straight lines joining neighbouring markers. Queries
 * read the markers from the tree afresh, so undo and outside changes show at once. The code relies
 * on the markers standing in order of warp time, which the insert methods and moveMarker keep.
 * replaceMarkers takes its tree as built, so an unsorted list has to go through orderedAsInserted
 * and then createWarpTimeState first.
 */
#include "WarpTimeManager.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"

#include <algorithm>
#include <limits>

namespace tracktion::engine
{

WarpTimeManager::WarpTimeManager (juce::ValueTree s, juce::UndoManager* um, std::function<double()> len)
    : clipState (std::move (s)), undoManager (um), sourceLength (std::move (len))
{
}

juce::ValueTree WarpTimeManager::getWarpTimeState() const
{
    return clipState.getChildWithName (IDs::WARPTIME);
}

juce::ValueTree WarpTimeManager::getOrCreateWarpTimeState()
{
    return clipstate::getOrCreateChild (clipState, IDs::WARPTIME, undoManager);
}

double WarpTimeManager::getSourceLengthSeconds() const
{
    // The length is asked for on each call; without a callback, or with a negative answer, it
    // counts as 0.
    return sourceLength ? std::max (0.0, sourceLength()) : 0.0;
}

WarpMarker WarpTimeManager::markerFromTree (const juce::ValueTree& v)
{
    return { TimePosition::fromSeconds (v.getProperty (IDs::sourceTime, 0.0)),
             TimePosition::fromSeconds (v.getProperty (IDs::warpMarkerTime, 0.0)) };
}

juce::Array<WarpMarker> WarpTimeManager::getMarkers() const
{
    juce::Array<WarpMarker> result;

    for (auto child : getWarpTimeState())
        if (child.hasType (IDs::WARPMARKER))
            result.add (markerFromTree (child));

    return result;
}

int WarpTimeManager::getNumMarkers() const
{
    return getMarkers().size();
}

// Two positions are followed because the tree may hold other children: childIndex is where the
// tree takes the node, markerIndex is what callers use. With a marker at 0, another child and a
// marker at 4, a marker at 2 goes in as child 2 and the answer is 1. One with an equal warp time
// goes after those already there.
int WarpTimeManager::insertMarker (WarpMarker m)
{
    auto w = getOrCreateWarpTimeState();
    int childIndex = 0, markerIndex = 0;

    for (; childIndex < w.getNumChildren(); ++childIndex)
    {
        auto child = w.getChild (childIndex);

        if (! child.hasType (IDs::WARPMARKER))
            continue;

        if (markerFromTree (child).warpTime > m.warpTime)
            break;

        ++markerIndex;
    }

    juce::ValueTree v (IDs::WARPMARKER);
    // The node is not in the clip's tree yet, so its properties need no undo; adding it below is
    // the one undoable change.
    v.setProperty (IDs::sourceTime, m.sourceTime.inSeconds(), nullptr);
    v.setProperty (IDs::warpMarkerTime, m.warpTime.inSeconds(), nullptr);
    w.addChild (v, childIndex, undoManager);
    return markerIndex;
}

// Gives the same places as calling insertMarker for each in turn, but reads the existing children
// only once.
void WarpTimeManager::insertMarkers (const std::vector<WarpMarker>& markers)
{
    if (markers.empty())
        return;

    auto w = getOrCreateWarpTimeState();

    // The warp time of every child, NaN standing for a child that is not a marker (it never
    // stops the walk, as no time compares above it), followed through the insertions.
    constexpr auto notAMarker = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> times;
    times.reserve ((size_t) w.getNumChildren() + markers.size());

    for (const auto& child : w)
        times.push_back (child.hasType (IDs::WARPMARKER) ? markerFromTree (child).warpTime.inSeconds() : notAMarker);

    for (const auto& m : markers)
    {
        juce::ValueTree v (IDs::WARPMARKER);
        v.setProperty (IDs::sourceTime, m.sourceTime.inSeconds(), nullptr);
        v.setProperty (IDs::warpMarkerTime, m.warpTime.inSeconds(), nullptr);

        const auto t = m.warpTime.inSeconds();
        const auto at = std::find_if (times.begin(), times.end(), [t] (double other) { return other > t; });
        // Taken before the insertion below, which invalidates the iterator. The list of times must
        // gain its entry at the same index as the tree, or later markers would be misplaced.
        const auto childIndex = (int) (at - times.begin());
        times.insert (at, markerFromTree (v).warpTime.inSeconds());
        w.addChild (v, childIndex, undoManager);
    }
}

// Warp times 1, 3, 2, 3 come out as 1, 2, 3, 3, with the last one given still last.
std::vector<WarpMarker> WarpTimeManager::orderedAsInserted (const std::vector<WarpMarker>& markers)
{
    // Each goes before the first one placed later in warp time, so equal times keep their
    // order; a NaN time compares above nothing, so it stops no walk and goes last.
    std::vector<WarpMarker> placed;
    std::vector<double> times;
    placed.reserve (markers.size());
    times.reserve (markers.size());
    bool inOrder = true;

    for (const auto& m : markers)
    {
        const auto t = m.warpTime.inSeconds();

        // While the input is in order each marker is just appended. After the first one out of
        // order, the rest are placed by search.
        if (inOrder && (times.empty() || t >= times.back()))
        {
            placed.push_back (m);
            times.push_back (t);
            continue;
        }

        inOrder = false;
        const auto at = std::find_if (times.begin(), times.end(), [t] (double other) { return other > t; });
        // The two lists run in parallel, so a position found in times holds for placed as well.
        placed.insert (placed.begin() + (at - times.begin()), m);
        times.insert (at, t);
    }

    return placed;
}

juce::ValueTree WarpTimeManager::createWarpTimeState (const std::vector<WarpMarker>& markers)
{
    juce::ValueTree w (IDs::WARPTIME);

    for (const auto& m : markers)
    {
        juce::ValueTree v (IDs::WARPMARKER);
        v.setProperty (IDs::sourceTime, m.sourceTime.inSeconds(), nullptr);
        v.setProperty (IDs::warpMarkerTime, m.warpTime.inSeconds(), nullptr);
        w.appendChild (v, nullptr);
    }

    return w;
}

// Swaps in a whole tree where it can, which takes two undoable changes however many markers there
// are. The tree passed in must have no parent and have its markers in order of warp time, as the
// swap does not sort them.
void WarpTimeManager::replaceMarkers (juce::ValueTree built)
{
    auto old = getWarpTimeState();

    if (! old.isValid())
    {
        // An empty set leaves a clip that has no warp tree without one.
        if (built.getNumChildren() > 0)
            clipState.appendChild (built, undoManager);

        return;
    }

    for (const auto& child : old)
    {
        // Swapping the tree would lose a child that is not a marker, so in that case the markers
        // are exchanged one by one inside the old tree.
        if (! child.hasType (IDs::WARPMARKER))
        {
            std::vector<WarpMarker> markers;

            for (const auto& m : built)
                markers.push_back (markerFromTree (m));

            removeAllMarkers();
            insertMarkers (markers);
            return;
        }
    }

    // The properties of the old tree are carried over before it goes, and its index is kept so
    // that the new one takes the same place among the clip's children.
    built.copyPropertiesFrom (old, nullptr);
    const auto index = clipState.indexOf (old);
    clipState.removeChild (index, undoManager);
    clipState.addChild (built, index, undoManager);
}

void WarpTimeManager::removeMarker (int index)
{
    auto w = getWarpTimeState();
    int markerIndex = 0;

    for (auto child : w)
    {
        if (! child.hasType (IDs::WARPMARKER))
            continue;

        if (markerIndex++ == index)
        {
            w.removeChild (child, undoManager);
            // Leaves at once, because the children being walked have just changed. An index out of
            // range removes nothing.
            return;
        }
    }
}

void WarpTimeManager::removeAllMarkers()
{
    auto w = getWarpTimeState();

    // Walks backwards so that a removal does not shift the children still to be visited.
    for (int i = w.getNumChildren(); --i >= 0;)
        if (w.getChild (i).hasType (IDs::WARPMARKER))
            w.removeChild (i, undoManager);
}

// Holds the marker between its neighbours so that the order by warp time survives: with markers at
// 0, 2 and 4, moving the middle one to 5 puts it at 4. The first cannot go below 0 and the last
// has no upper limit. The source time stays, and the answer is the time actually stored.
TimePosition WarpTimeManager::moveMarker (int index, TimePosition newWarpTime)
{
    auto markers = getMarkers();

    if (! juce::isPositiveAndBelow (index, markers.size()))
        return {};

    auto lo = index > 0 ? markers[index - 1].warpTime : TimePosition();
    auto t = std::max (lo, newWarpTime);

    if (index + 1 < markers.size())
        t = std::min (t, markers[index + 1].warpTime);

    int markerIndex = 0;

    for (auto child : getWarpTimeState())
        if (child.hasType (IDs::WARPMARKER) && markerIndex++ == index)
            child.setProperty (IDs::warpMarkerTime, t.inSeconds(), undoManager);

    return t;
}

// Gives an unwarped clip a mapping that changes nothing: a 10 second source gets markers at 0 and
// 10 with equal source and warp times. With a length of 0 only the first is made.
void WarpTimeManager::ensureEndMarkers()
{
    if (getNumMarkers() > 0)
        return;

    auto end = TimePosition::fromSeconds (getSourceLengthSeconds());
    insertMarker ({ TimePosition(), TimePosition() });

    if (end > TimePosition())
        insertMarker ({ end, end });
}

TimePosition WarpTimeManager::getWarpedStart() const
{
    auto markers = getMarkers();
    return markers.isEmpty() ? TimePosition() : markers.getFirst().warpTime;
}

TimePosition WarpTimeManager::getWarpedEnd() const
{
    auto markers = getMarkers();
    return markers.isEmpty() ? TimePosition::fromSeconds (getSourceLengthSeconds())
                             : markers.getLast().warpTime;
}

// With markers (source 0, warp 0) and (source 2, warp 4), warp time 3 is 0.75 of the way along and
// maps to source time 1.5. Outside the markers time runs at its normal rate, so warp time 5 maps
// to 2 + 1 = 3. Without markers the time comes back unchanged.
TimePosition WarpTimeManager::mapThrough (const juce::Array<WarpMarker>& markers, TimePosition t, bool fromWarp) noexcept
{
    auto from = [fromWarp] (const WarpMarker& m) { return (fromWarp ? m.warpTime : m.sourceTime).inSeconds(); };
    auto to   = [fromWarp] (const WarpMarker& m) { return (fromWarp ? m.sourceTime : m.warpTime).inSeconds(); };
    auto x = t.inSeconds();

    if (markers.isEmpty())
        return t;

    if (x <= from (markers.getFirst()))
        return TimePosition::fromSeconds (to (markers.getFirst()) + (x - from (markers.getFirst())));

    for (int i = 1; i < markers.size(); ++i)
    {
        auto& a = markers.getReference (i - 1);
        auto& b = markers.getReference (i);

        // The first marker at or after x ends the search, so where several share a time the
        // earliest of them decides the result.
        if (x <= from (b))
        {
            auto span = from (b) - from (a);
            auto p = span > 0.0 ? (x - from (a)) / span : 1.0;
            return TimePosition::fromSeconds (to (a) + p * (to (b) - to (a)));
        }
    }

    return TimePosition::fromSeconds (to (markers.getLast()) + (x - from (markers.getLast())));
}

TimePosition WarpTimeManager::warpTimeToSourceTime (TimePosition t) const
{
    return mapThrough (getMarkers(), t, true);
}

TimePosition WarpTimeManager::sourceTimeToWarpTime (TimePosition t) const
{
    return mapThrough (getMarkers(), t, false);
}

} // namespace tracktion::engine
