#include "daw/look/SpokenZones.h"

struct dawui::SpokenZoneLayer::ZoneComponent : public juce::Component
{
    ZoneComponent()
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (true);
    }

    std::function<void()> onPress;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (
            *this, juce::AccessibilityRole::button,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this]
                                                    {
                                                        if (auto press = onPress)
                                                            press();
                                                    }));
    }
};

dawui::SpokenZoneLayer::SpokenZoneLayer() = default;
dawui::SpokenZoneLayer::~SpokenZoneLayer() = default;

void dawui::SpokenZoneLayer::sync (juce::Component& owner, const std::vector<SpokenZone>& zones)
{
    components.resize (zones.size());

    for (size_t i = 0; i < zones.size(); ++i)
    {
        auto& component = components[i];

        if (component == nullptr)
        {
            component = std::make_unique<ZoneComponent>();
            owner.addAndMakeVisible (*component);
        }

        component->setBounds (zones[i].bounds);
        component->setTitle (zones[i].name);
        component->setDescription (zones[i].help);
        component->setHelpText (zones[i].help);
        component->onPress = zones[i].onPress;
    }
}

juce::Component* dawui::SpokenZoneLayer::zoneAt (int index) const
{
    return index >= 0 && index < size() ? components[(size_t) index].get() : nullptr;
}

bool dawui::voiceOverOn()
{
    return false;
}

bool dawui::spokenZonesWanted()
{
    if (spokenZonesForced())
        return true;

    static juce::uint32 askedAt = 0;
    static bool on = false;
    const auto now = juce::Time::getMillisecondCounter();

    if (askedAt == 0 || now - askedAt >= 1000)
    {
        askedAt = now == 0 ? 1 : now;
        on = voiceOverOn();
    }

    return on;
}
