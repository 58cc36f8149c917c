#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Invisible accessibility zones laid over a custom-drawn view, so that a screen reader can
    speak and press what the view paints. Message thread only. */
namespace dawui
{
    /** One zone: its bounds in the owner's coordinates, the spoken name, the help text and
        what pressing it does. */
    struct SpokenZone
    {
        juce::Rectangle<int> bounds;
        juce::String name, help;
        std::function<void()> onPress;
    };

    /** Owns the zone components over one view; destroying the layer deletes them. */
    class SpokenZoneLayer
    {
    public:
        SpokenZoneLayer();
        ~SpokenZoneLayer();

        /** Makes the zone components match the list over the owner (an empty list removes all). */
        void sync (juce::Component& owner, const std::vector<SpokenZone>& zones);
        int size() const                        { return (int) components.size(); }
        juce::Component* zoneAt (int index) const;

    private:
        struct ZoneComponent;
        std::vector<std::unique_ptr<ZoneComponent>> components;
    };

    /** Set to make spokenZonesWanted answer true without asking the screen reader. */
    inline bool& spokenZonesForced()
    {
        static bool forced = false;
        return forced;
    }

    /** Whether a screen reader is on (asked of the system; never on this platform). */
    bool voiceOverOn();

    /** True when spoken zones are forced on or a screen reader is on (asked at most once a second). */
    bool spokenZonesWanted();
}
