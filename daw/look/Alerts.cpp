#include "Alerts.h"

#include <memory>
#include <utility>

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

namespace
{
    juce::AlertWindow* makeAlert (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                                  const std::vector<Button>& buttons, juce::Component* parent)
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

        return alert;
    }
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

    auto* alert = makeAlert (title, text, icon, buttons, parent);
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result)
    {
        if (onResult != nullptr)
            onResult (result);
    }), true);

    return alert;
}

juce::AlertWindow* showWithText (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                                 const std::vector<Button>& buttons, const juce::String& fieldText,
                                 juce::Component* parent, std::function<void (int, const juce::String&)> onResult)
{
    if (auto& r = responder())
    {
        auto typed = std::make_shared<juce::String> (fieldText);
        Shown shown { title, text, icon, buttons, false };
        shown.textField = true;
        shown.fieldText = fieldText;
        shown.typeText = [typed] (const juce::String& t) { *typed = t; };
        r (shown, [onResult, typed] (int result)
        {
            if (onResult != nullptr)
                onResult (result, *typed);
        });
        return nullptr;
    }

    auto* alert = makeAlert (title, text, icon, buttons, parent);
    alert->addTextEditor ("text", fieldText, {}, false);
    juce::Component::SafePointer<juce::AlertWindow> safe (alert);
    // The modal callbacks run before the window is deleted: the field is still there.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([onResult, safe] (int result)
    {
        const auto typed = safe != nullptr ? safe->getTextEditorContents ("text") : juce::String();

        if (onResult != nullptr)
            onResult (result, typed);
    }), true);

    return alert;
}

void choose (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
             const juce::String& patterns, int flags, std::function<void (const juce::File&)> onResult)
{
    chooseMany (slot, title, start, patterns, flags, [onResult] (const juce::Array<juce::File>& files)
    {
        if (onResult != nullptr)
            onResult (files.isEmpty() ? juce::File() : files.getFirst());
    });
}

void chooseMany (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
                 const juce::String& patterns, int flags, std::function<void (const juce::Array<juce::File>&)> onResult)
{
    if (auto& r = responder())
    {
        auto pending = std::make_shared<std::function<void (const juce::Array<juce::File>&)>> (std::move (onResult));
        auto once = [pending] (const juce::Array<juce::File>& files)
        {
            if (auto cb = std::exchange (*pending, nullptr))
                cb (files);
        };

        Shown shown;
        shown.title = title;
        shown.text = start.getFullPathName();
        shown.chooser = true;
        shown.start = start;
        shown.patterns = patterns;
        shown.chooserFlags = flags;
        shown.pickMany = once;
        shown.pick = [once] (const juce::File& f)
        {
            juce::Array<juce::File> files;

            if (f != juce::File())
                files.add (f);

            once (files);
        };
        r (shown, [once] (int) { once ({}); });
        return;
    }

    slot = std::make_unique<juce::FileChooser> (title, start, patterns, true);
    slot->launchAsync (flags, [onResult] (const juce::FileChooser& chooser)
    {
        if (onResult != nullptr)
            onResult (chooser.getResults());
    });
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
