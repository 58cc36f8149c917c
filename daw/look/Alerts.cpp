#include "Alerts.h"

namespace dawalerts
{

juce::AlertWindow* show (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                         const std::vector<Button>& buttons, juce::Component* parent,
                         std::function<void (int)> onResult)
{
    auto* alert = new juce::AlertWindow (title, text, icon, parent);
    alert->setTitle (title);
    alert->setDescription (text);

    for (auto& b : buttons)
    {
        const juce::KeyPress ret (juce::KeyPress::returnKey), esc (juce::KeyPress::escapeKey);

        switch (b.key)
        {
            case Key::returnKey: alert->addButton (b.text, b.result, ret); break;
            case Key::escapeKey: alert->addButton (b.text, b.result, esc); break;
            case Key::both:      alert->addButton (b.text, b.result, ret, esc); break;
            case Key::none:      alert->addButton (b.text, b.result); break;
        }
    }

    alert->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result)
    {
        if (onResult != nullptr)
            onResult (result);
    }), true);

    return alert;
}

} // namespace dawalerts
