#pragma once

#include "daw/devices/DeviceChainPlugin.h"

#include <unordered_map>

namespace tracktion::engine
{
    /** The stored line of a device chain's automation lanes ("pelAutomation"), put together
        from each lane's text: the text of a lane's points is kept from the last time they
        were written, found again by their content, so a lane whose points did not change
        (one that was only re-keyed to another target, or left alone) is not written again.
        The line is the same, character for character, as writing every lane afresh.
        Message thread. */
    struct DeviceChainPlugin::LaneTexts
    {
        /** The one-line JSON of the lanes ([{"param", "points"}, …]); keeps the texts of
            exactly these lanes' points (taking the points over) for the next time. */
        juce::String lineFor (std::vector<Lane> lanes);

        /** A point in the stored form: {"t_s", "value", "curve" only when not 0}. */
        static juce::var pointVar (const Point&);

    private:
        struct Kept
        {
            std::vector<Point> points;
            juce::String text;
            size_t bytes = 0;
        };

        std::unordered_multimap<std::size_t, Kept> kept;

        static std::size_t hashOf (const std::vector<Point>&);
        static juce::String pointsText (const std::vector<Point>&);
    };
}
