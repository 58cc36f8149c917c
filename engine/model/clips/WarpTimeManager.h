#pragma once

#include <vector>

#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tracktion::engine
{

/** One warp marker: the moment of the source file (source time) that plays at a warped
    moment (warp time), both in seconds from the source's start. */
struct WarpMarker
{
    TimePosition sourceTime, warpTime;
    bool operator== (const WarpMarker&) const = default;
};

/** The warp markers of an audio clip, kept in its "WARPTIME" child as "WARPMARKER"
    trees, in increasing warp time. Between markers, time maps linearly; before the first
    and after the last it runs at the source's own speed. Writes go through the undo
    manager given. Removing all markers leaves none: the clip puts markers at the file's
    two ends again when warp time is switched on. */
class WarpTimeManager
{
public:
    /** clipState is the clip's tree; sourceLength tells the length of the source in
        seconds, for the warped end when there are no markers. */
    WarpTimeManager (juce::ValueTree clipState, juce::UndoManager*,
                     std::function<double()> sourceLength = {});

    juce::Array<WarpMarker> getMarkers() const;
    int getNumMarkers() const;

    /** Inserts a marker in warp-time order; answers its index. */
    int insertMarker (WarpMarker);
    /** Inserts the markers one after another, each as insertMarker would (the same
        children in the same places, one undoable step each), reading the tree once. */
    void insertMarkers (const std::vector<WarpMarker>&);
    void removeMarker (int index);
    void removeAllMarkers();

    /** The markers in the order insertMarkers leaves them in a list that holds none. */
    static std::vector<WarpMarker> orderedAsInserted (const std::vector<WarpMarker>&);

    /** A detached "WARPTIME" tree holding the markers as children in the order given; built
        apart from any clip, so any thread may build it. */
    static juce::ValueTree createWarpTimeState (const std::vector<WarpMarker>&);

    /** Makes the markers of a tree from createWarpTimeState the clip's markers, in the order
        given. Where the clip's "WARPTIME" holds nothing but markers, its tree is swapped for
        the new one (two undoable actions, keeping its properties) rather than an action per
        marker; else the markers are taken off and put on one by one. */
    void replaceMarkers (juce::ValueTree built);

    /** Moves a marker's warp time, kept between its neighbours; answers the time it
        got (or the old one for a bad index). */
    TimePosition moveMarker (int index, TimePosition newWarpTime);

    /** Puts markers at the source's start and end when there are none. */
    void ensureEndMarkers();

    TimePosition getWarpedStart() const;
    TimePosition getWarpedEnd() const;

    TimePosition warpTimeToSourceTime (TimePosition warpTime) const;
    TimePosition sourceTimeToWarpTime (TimePosition sourceTime) const;

    /** The same map through a copy of the markers (for players that must not read the
        tree). Never allocates. */
    static TimePosition warpTimeToSourceTime (const juce::Array<WarpMarker>& markers, TimePosition warpTime) noexcept
    {
        return mapThrough (markers, warpTime, true);
    }

    juce::ValueTree getWarpTimeState() const;

private:
    juce::ValueTree clipState;
    juce::UndoManager* undoManager;
    std::function<double()> sourceLength;

    juce::ValueTree getOrCreateWarpTimeState();
    double getSourceLengthSeconds() const;
    static WarpMarker markerFromTree (const juce::ValueTree&);
    static TimePosition mapThrough (const juce::Array<WarpMarker>&, TimePosition, bool fromWarp) noexcept;
};

} // namespace tracktion::engine
