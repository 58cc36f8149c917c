/*
 * Puts questions, progress windows and file choosers in front of the user, or hands them to an
 * installed responder that answers in the user's place. Each public call looks at the responder
 * first and builds a real window only when none is set. Alerts then pass through one shared queue:
 * the first opens at once, and later ones wait as closures until the current window has been
 * answered and deleted. Progress windows and file choosers bypass that queue. All of this state is
 * plain static data without locks, so the calls belong on the message thread.
 */
#include "Alerts.h"

#include <deque>
#include <memory>
#include <utility>

namespace dawalerts
{

namespace
{
    // An empty function converts to false, which is how the callers test whether a responder is
    // installed. The function-local static is built on first use, so it does not depend on the
    // order in which other statics are initialised.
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
    // Builds the window without showing it; the caller makes it modal and so settles who deletes
    // it. The accessible title and description are set to the visible texts.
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
                // Both keys go to one button, as suits an alert with a single answer, so Return
                // and Escape give the same result.
                case Key::both:      alert->addButton (b.text, b.result, ret, esc); break;
                case Key::none:      alert->addButton (b.text, b.result); break;
            }
        }

        return alert;
    }
}

namespace
{
    /** One question at a time: an alert asked while another is on screen waits for it to be
        answered (the start-up questions come together, and two modal windows over one another
        leave the one that takes the input hidden under the other). */
    struct AlertQueue
    {
        // Turns null by itself when the window is deleted, and that is what marks the screen as
        // free for the next alert.
        juce::Component::SafePointer<juce::AlertWindow> current;
        std::deque<std::function<void()>> waiting;
        // True while a call to showNextWaiting is already posted, so that several answers in a row
        // post it only once.
        bool drainPosted = false;
    };

    AlertQueue& queue()
    {
        static AlertQueue q;
        return q;
    }

    void showNextWaiting();

    /** Makes the alert modal as the one on screen; the next waiting one follows its answer. */
    void enterAsCurrent (juce::AlertWindow& alert, std::function<void (int)> answered)
    {
        queue().current = &alert;
        alert.enterModalState (true, juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
        {
            // If this callback asks another question, `current` still points at the answered
            // window, so the new alert joins the queue and is opened by the call posted below.
            if (answered != nullptr)
                answered (result);

            // Posted: the answered window is deleted after this callback.
            if (! std::exchange (queue().drainPosted, true))
                juce::MessageManager::callAsync ([] { queue().drainPosted = false; showNextWaiting(); });
        }), true);
    }

    void showNextWaiting()
    {
        auto& q = queue();

        // A loop rather than a single step: an entry whose parent has gone opens nothing and
        // leaves `current` null, so the next entry gets its turn. It stops as soon as one entry
        // has opened a window.
        while (q.current == nullptr && ! q.waiting.empty())
        {
            // The entry leaves the queue before it runs, so the queue is already consistent if
            // opening the window leads back here.
            auto open = std::move (q.waiting.front());
            q.waiting.pop_front();
            open();
        }
    }

    /** Runs `open` now, or once the alerts before it were answered. An alert whose parent was
        deleted while it waited is not shown. */
    void openInTurn (juce::Component* parent, std::function<void()> open)
    {
        auto& q = queue();
        // `hadParent` tells an alert that never had a parent, which is still shown, from one whose
        // parent was deleted, since the safe pointer is null in both cases.
        q.waiting.push_back ([safeParent = juce::Component::SafePointer<juce::Component> (parent), hadParent = parent != nullptr,
                              open = std::move (open)]
        {
            if (! hadParent || safeParent != nullptr)
                open();
        });
        showNextWaiting();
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

    // Shared with the closure, which may run long after this call has returned. If the alert opens
    // at once the closure fills it in before the return below; if it has to wait, the caller gets
    // null.
    auto shown = std::make_shared<juce::AlertWindow*> (nullptr);
    openInTurn (parent, [shown, title, text, icon, buttons, parent, onResult]
    {
        // The raw `parent` is used only here, after the wrapper made by openInTurn has found that
        // it still exists.
        auto* alert = makeAlert (title, text, icon, buttons, parent);
        *shown = alert;
        enterAsCurrent (*alert, onResult);
    });

    return *shown;
}

juce::AlertWindow* showWithText (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                                 const std::vector<Button>& buttons, const juce::String& fieldText,
                                 juce::Component* parent, std::function<void (int, const juce::String&)> onResult)
{
    if (auto& r = responder())
    {
        // Stands in for the text field and starts with its initial text, so an answer given
        // without typing returns `fieldText` unchanged.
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

    auto shown = std::make_shared<juce::AlertWindow*> (nullptr);
    openInTurn (parent, [shown, title, text, icon, buttons, fieldText, parent, onResult]
    {
        auto* alert = makeAlert (title, text, icon, buttons, parent);
        // The name "text" is also the key by which the modal callback reads the contents back, so
        // the two must stay equal.
        alert->addTextEditor ("text", fieldText, {}, false);
        *shown = alert;
        juce::Component::SafePointer<juce::AlertWindow> safe (alert);
        // The modal callbacks run before the window is deleted: the field is still there.
        enterAsCurrent (*alert, [onResult, safe] (int result)
        {
            const auto typed = safe != nullptr ? safe->getTextEditorContents ("text") : juce::String();

            if (onResult != nullptr)
                onResult (result, typed);
        });
    });

    return *shown;
}

void choose (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
             const juce::String& patterns, int flags, std::function<void (const juce::File&)> onResult)
{
    chooseMany (slot, title, start, patterns, flags, [onResult] (const juce::Array<juce::File>& files)
    {
        // A cancelled chooser delivers an empty array, which becomes a default-constructed File
        // here.
        if (onResult != nullptr)
            onResult (files.isEmpty() ? juce::File() : files.getFirst());
    });
}

void chooseMany (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& start,
                 const juce::String& patterns, int flags, std::function<void (const juce::Array<juce::File>&)> onResult)
{
    if (auto& r = responder())
    {
        // `pick`, `pickMany` and the answer callback share this one function. The first of them to
        // be called empties it before running it, so later calls do nothing and the result arrives
        // at most once.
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

            // Picking a default-constructed File leaves the array empty, which counts as a cancel.
            if (f != juce::File())
                files.add (f);

            once (files);
        };
        r (shown, [once] (int) { once ({}); });
        return;
    }

    // Replacing the slot destroys the chooser it held before. The new one has to stay there until
    // it answers, because launchAsync returns while the dialog is still open.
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
    // The last argument turns off deletion on dismissal, so the window lives until closeProgress
    // deletes it.
    alert->enterModalState (false, nullptr, false);
    return alert;
}

void closeProgress (juce::Component::SafePointer<juce::AlertWindow>& window)
{
    // Null when the window has already been deleted, or when a responder took the call and no
    // window was made; both cases are harmless.
    if (auto* w = window.getComponent())
    {
        w->exitModalState (0);
        delete w;
    }

    window = nullptr;
}

} // namespace dawalerts
