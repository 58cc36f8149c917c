#include "Alerts.h"

namespace dawalerts
{

namespace
{
    Responder& responder()
    {
        static Responder r;
        return r;
    }
}

void setResponder (Responder r)
{
    responder() = std::move (r);
}

juce::AlertWindow* show (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                         const std::vector<Button>& buttons, juce::Component* parent,
                         std::function<void (int)> onResult)
{
    if (auto& r = responder())
    {
        r ({ title, text, icon, buttons, false }, [onResult] (int result)
        {
            if (onResult != nullptr)
                onResult (result);
        });
        return nullptr;
    }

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

juce::Component::SafePointer<juce::AlertWindow> showProgress (const juce::String& title, const juce::String& text,
                                                              juce::Component* parent)
{
    if (auto& r = responder())
    {
        r ({ title, text, juce::MessageBoxIconType::NoIcon, {}, true }, {});
        return {};
    }

    auto* alert = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, parent);
    alert->setTitle (title);
    alert->setDescription (text);
    alert->enterModalState (false, nullptr, false);
    return alert;
}

void closeProgress (juce::Component::SafePointer<juce::AlertWindow>& window)
{
    if (auto* w = window.getComponent())
    {
        w->exitModalState (0);
        delete w;
    }

    window = nullptr;
}

} // namespace dawalerts
