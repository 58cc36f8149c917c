#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Invisible accessibility zones laid over a custom-drawn view, so that a screen reader can
    speak, press and adjust what the view paints. The zones take no mouse clicks and no
    keyboard focus. Message thread only. */
namespace dawui
{
    /** One zone: its bounds in the host's coordinates, the spoken name, the help text, what
        pressing it does and, for a value zone (one with `writeValue`), its value and range. */
    struct SpokenZone
    {
        juce::Rectangle<int> bounds;
        juce::String title, helpText;
        std::function<void()> onPress;
        std::function<double()> readValue;
        std::function<void (double)> writeValue;
        std::function<double()> readStep;
        double minimum = 0.0, maximum = 1.0;
    };

    /** Owns the zone components over one view (children of the host); destroying the layer
        deletes them. */
    class SpokenZoneLayer
    {
    public:
        SpokenZoneLayer();
        ~SpokenZoneLayer();

        /** Makes the zone components match the list over the host (an empty list removes all);
            an unchanged list changes nothing a screen reader sees. */
        void sync (juce::Component& host, const std::vector<SpokenZone>& zones);
        int size() const                        { return (int) components.size(); }
        juce::Component* zoneAt (int index) const;

        /** One zone's component: paints nothing; a slider, button or static text for the
            screen reader by the zone's kind. */
        class Zone : public juce::Component
        {
        public:
            Zone();

            enum Kind { unset = -1, value = 0, press, plain };

            std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

            /** The ranged value a screen reader reads and sets. */
            struct Value : public juce::AccessibilityRangedNumericValueInterface
            {
                explicit Value (Zone& z) : zone (z) {}

                bool isReadOnly() const override;
                double getCurrentValue() const override;
                void setValue (double) override;
                juce::AccessibilityValueInterface::AccessibleValueRange getRange() const override;

                Zone& zone;
            };

            std::function<void()> onPress;
            std::function<double()> readValue;
            std::function<void (double)> writeValue;
            std::function<double()> readStep;
            double minimum = 0.0, maximum = 1.0;
            int kind = unset;
        };

    private:
        std::vector<std::unique_ptr<Zone>> components;
    };

    /** Set to make `spokenZonesWanted` answer true without asking the screen reader (tests). */
    inline bool& spokenZonesForced()
    {
        static bool forced = false;
        return forced;
    }

    /** Whether the system's screen reader is on; there is none to ask on this platform. */
    bool voiceOverOn();

    /** True while spoken zones are forced, else `voiceOverOn`, asked again only when never
        asked or more than 1000 ms after the last asking; one answer for every view. */
    bool spokenZonesWanted();

    /** A test seam: how often `spokenZonesWanted` has asked `voiceOverOn`. */
    int& spokenZonesAskings();
}
