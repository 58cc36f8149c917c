// Remote control over MCP in the window: the session's switch, server and tunnel
// (daw/core/RemoteMcp.h) under the names the preferences, the foreground changes and the tests
// call them by, and the Allow prompt a connecting chat application's question is shown in.
#include "daw/window/DawComponent.h"

#include "daw/remote/McpAuthStore.h"

namespace remote_switch_detail
{
    /** Answers the prompt as "lapsed" once its question no longer waits: it lapsed, its app
        was revoked, or it was answered elsewhere. */
    class AskWatch : private juce::Timer
    {
    public:
        AskWatch (juce::String questionId, std::function<void()> lapsed) : id (std::move (questionId)), onLapse (std::move (lapsed))
        {
            startTimer (250);
        }

        ~AskWatch() override  { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (! dawcore::RemoteMcp::stillAsks (id))
            {
                stopTimer();
                if (auto f = std::move (onLapse))
                    f();
            }
        }

        juce::String id;
        std::function<void()> onLapse;
    };
}

int DawComponent::remoteMcpPort() const             { return session->remoteMcp().port; }
bool DawComponent::setRemoteMcp (bool on)            { return session->remoteMcp().set (on); }
void DawComponent::stopRemoteMcp (bool alsoTunnel)   { session->remoteMcp().stop (alsoTunnel); }
void DawComponent::revokeRemoteMcp()                 { session->remoteMcp().revoke(); }

std::function<void (bool)> DawComponent::remoteSwitchCallback()
{
    juce::WeakReference<DawComponent> weak (this);

    return [weak] (bool on)
    {
        if (auto* w = weak.get())
            w->session->remoteMcp().flip (on);
    };
}

std::function<void()> DawComponent::remoteRevokeCallback()
{
    juce::WeakReference<DawComponent> weak (this);

    return [weak]
    {
        if (auto* w = weak.get())
            w->revokeRemoteMcp();
    };
}

//==============================================================================
void DawComponent::showRemoteAccessAsk (const mcpauth::Ask& question)
{
    const auto title = dawcore::RemoteMcp::askTitle (question);
    const auto message = dawcore::RemoteMcp::askMessage (question);

    if (remoteAskPrompt != nullptr)
        delete remoteAskPrompt.getComponent();

    // A card inside the window, in front of everything in it: the window stays usable (the
    // prompt is not modal) and a click on it cannot send the prompt behind. A yes is a click:
    // no button is a default or can hold the keyboard focus, so Return and Space do
    // nothing; only a click answers.
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    alert->setDescription (message);
    alert->addButton ("Allow", 1);
    alert->addButton ("Deny", 2, juce::KeyPress (juce::KeyPress::escapeKey));
    alert->addButton ("Turn remote MCP off", 3);
    alert->setAlwaysOnTop (true);
    alert->setWantsKeyboardFocus (false);

    const auto id = question.id;
    juce::WeakReference<DawComponent> weak (this);
    juce::Component::SafePointer<juce::AlertWindow> safe (alert);
    auto answered = std::make_shared<bool> (false);

    // Any way of closing it but Allow denies; a question that lapsed meanwhile keeps its state.
    // The answer goes to this prompt's own question only.
    auto answer = [weak, safe, id, answered] (int result)
    {
        if (std::exchange (*answered, true))
            return;

        dawcore::RemoteMcp::answer (id, result);

        juce::MessageManager::callAsync ([weak, safe, result]
        {
            delete safe.getComponent();

            if (auto* w = weak.get(); w != nullptr && w->remoteAskPrompt == nullptr)
                w->remoteAskWatch.reset();

            if (auto* w = weak.get(); w != nullptr && result == 3)
                w->setRemoteMcp (false);
        });
    };

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            // No button can take the keyboard focus (the window hands its focus to a child
            // that wants one), so no key can press it.
            button->setWantsKeyboardFocus (false);
            button->setMouseClickGrabsKeyboardFocus (false);
            const int result = button->getButtonText() == "Allow" ? 1 : button->getButtonText() == "Deny" ? 2 : 3;
            button->onClick = [answer, result] { answer (result); };
        }

    remoteAskWatch = std::make_shared<remote_switch_detail::AskWatch> (id, [answer] { answer (0); });

    addAndMakeVisible (alert);
    alert->setTopLeftPosition ((getWidth() - alert->getWidth()) / 2, juce::jmax (0, (getHeight() - alert->getHeight()) / 3));
    remoteAskPrompt = alert;

    if (alert->hasKeyboardFocus (true))
        alert->giveAwayKeyboardFocus();
}
