/*
 * Turns a list of zone descriptions into child components that a screen reader can find, and
 * decides when such zones are wanted. Each sync copies the descriptions into the components by
 * position in the list. The accessibility handlers read a zone's callbacks and range from its
 * component at the time of use, so new ones take effect without a new handler. A change of kind
 * does need one, because the role is fixed when the handler is made.
 */
#include "daw/look/SpokenZones.h"

namespace dawui
{

SpokenZoneLayer::Zone::Zone()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPaintingIsUnclipped (true);
    setAccessible (true);
}

std::unique_ptr<juce::AccessibilityHandler> SpokenZoneLayer::Zone::createAccessibilityHandler()
{
    if (kind == value)
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                             juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });

    if (kind == press)
        return std::make_unique<juce::AccessibilityHandler> (
            *this, juce::AccessibilityRole::button,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this]
                                                    {
                                                        // The local copy keeps the action alive while it
                                                        // runs, even if it leads to a sync that replaces
                                                        // onPress or deletes this zone.
                                                        if (auto action = onPress)
                                                            action();
                                                    }));

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

bool SpokenZoneLayer::Zone::Value::isReadOnly() const
{
    return zone.writeValue == nullptr;
}

double SpokenZoneLayer::Zone::Value::getCurrentValue() const
{
    return zone.readValue != nullptr ? zone.readValue() : 0.0;
}

void SpokenZoneLayer::Zone::Value::setValue (double v)
{
    // Copied for the same reason as the press action. The value is held to the range first: with 0
    // to 1, a request for 1.4 writes 1.
    if (auto write = zone.writeValue)
        write (juce::jlimit (zone.minimum, zone.maximum, v));
}

juce::AccessibilityValueInterface::AccessibleValueRange SpokenZoneLayer::Zone::Value::getRange() const
{
    // A step of zero or less is raised to a tiny positive one. Without readStep the step is a
    // hundredth of the range, 0.01 for 0 to 1.
    const double interval = zone.readStep != nullptr ? std::max (zone.readStep(), 0.000001) : (zone.maximum - zone.minimum) / 100.0;
    return { { zone.minimum, zone.maximum }, interval };
}

SpokenZoneLayer::SpokenZoneLayer() = default;
SpokenZoneLayer::~SpokenZoneLayer() = default;

void SpokenZoneLayer::sync (juce::Component& host, const std::vector<SpokenZone>& zones)
{
    // Surplus components go from the end, so removing the first zone of three deletes the third
    // component and gives the other two new contents.
    while (components.size() > zones.size())
        components.pop_back();

    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& zone = zones[i];

        if (i == components.size())
            components.push_back (std::make_unique<Zone>());

        auto& c = *components[i];

        if (c.getParentComponent() != &host)
            host.addAndMakeVisible (c);

        if (c.getBounds() != zone.bounds)
            c.setBounds (zone.bounds);

        if (c.getTitle() != zone.title)
            c.setTitle (zone.title);

        if (c.getHelpText() != zone.helpText)
            c.setHelpText (zone.helpText);

        // Functions cannot be compared for equality, so they are assigned on every sync.
        c.onPress = zone.onPress;
        c.readValue = zone.readValue;
        c.writeValue = zone.writeValue;
        c.readStep = zone.readStep;
        c.minimum = zone.minimum;
        c.maximum = zone.maximum;

        // A writer outranks a press action, and a zone with readValue alone is plain text.
        const int kind = zone.writeValue != nullptr ? Zone::value : (zone.onPress != nullptr ? Zone::press : Zone::plain);

        // A new component starts as unset, so its first sync always comes through here and drops
        // any handler made before the kind was known.
        if (kind != c.kind)
        {
            c.kind = kind;
            c.invalidateAccessibilityHandler();
        }
    }
}

// The layer keeps ownership: a later sync with a shorter list may delete the component behind this
// pointer.
juce::Component* SpokenZoneLayer::zoneAt (int index) const
{
    return index >= 0 && index < size() ? components[(size_t) index].get() : nullptr;
}

bool voiceOverOn()
{
    return false;
}

int& spokenZonesAskings()
{
    static int askings = 0;
    return askings;
}

bool spokenZonesWanted()
{
    // Forcing returns before the kept answer, its time and the count of askings are touched.
    if (spokenZonesForced())
        return true;

    // The flag makes the first call ask even if the millisecond counter is still below 1000.
    static bool asked = false, on = false;
    static juce::uint32 askedAt = 0;
    const auto now = juce::Time::getMillisecondCounter();

    if (! asked || now - askedAt > 1000)
    {
        asked = true;
        askedAt = now;
        ++spokenZonesAskings();
        on = voiceOverOn();
    }

    return on;
}

} // namespace dawui
