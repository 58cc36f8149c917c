// Remote control over MCP: one switch for the whole program, off after every start. While it
// is on, the project window in front serves on 127.0.0.1:47615 and the shared public tunnel
// forwards to that port; each chat application that asks to connect is put to the user in
// an Allow/Deny prompt, and the user can revoke them all.
#include "daw/window/DawComponent.h"

#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/McpTunnel.h"

namespace remote_switch_detail
{
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    constexpr int kMaxShownName = 40;

    /** The app's name as the prompt shows it: in quotes, on one line, cut with an ellipsis. */
    juce::String shownName (const juce::String& appName)
    {
        auto name = appName.trim();
        if (name.length() > kMaxShownName)
            name = name.substring (0, kMaxShownName - 1).trimEnd() + u8 ("\xe2\x80\xa6");
        return u8 ("\xe2\x80\x9c") + name + u8 ("\xe2\x80\x9d");
    }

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
            if (! mcpauth::store().isPending (id))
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

std::atomic<bool> DawComponent::mcpWanted { false };

int DawComponent::remoteMcpPort() const
{
    return 47615;
}

bool DawComponent::setRemoteMcp (bool on)
{
    using remote_switch_detail::u8;

    if (! on)
    {
        mcpWanted = false;
        stopRemoteMcp (true);
        setStatus ("Remote MCP is off");
        return true;
    }

    mcpWanted = true;

    if (! startRemoteMcp())
    {
        mcpWanted = false;
        return false;
    }

    setStatus (u8 ("Remote MCP is on \xe2\x80\x94 its address is in Preferences \xe2\x96\xb8 Control Surfaces. "
                   "A chat app that connects must be allowed here, in Quorvel"));
    return true;
}

bool DawComponent::startRemoteMcp()
{
    // Calls still waiting on the run that ends give up at once.
    if (mcpOff != nullptr)
        mcpOff->store (true);

    if (mcpServer != nullptr)
    {
        mcpServer->stop();
        mcpServer.reset();
    }

    if (backgrounded || ! mcpWanted.load())
        return true;

    mcpOff = std::make_shared<std::atomic<bool>> (false);
    auto server = std::make_unique<mcpbridge::Server> (mcpHandlers (mcpOff));

    server->setPublicBase ([]
    {
        auto& tunnel = mcptunnel::shared();
        return tunnel.state() == mcptunnel::online ? tunnel.address() : juce::String();
    });

    juce::WeakReference<DawComponent> weak (this);
    server->setOnAsk ([weak] (const mcpauth::Ask& question)
    {
        const auto copy = question;
        juce::MessageManager::callAsync ([weak, copy]
        {
            if (auto* w = weak.get())
                w->showRemoteAccessAsk (copy);
        });
    });

    if (! server->start (remoteMcpPort()))
        return false;

    mcpServer = std::move (server);
    mcptunnel::shared().start (mcpServer->getPort());
    return true;
}

void DawComponent::stopRemoteMcp (bool alsoTunnel)
{
    if (mcpOff != nullptr)
        mcpOff->store (true);

    if (mcpServer != nullptr)
    {
        mcpServer->stop();
        mcpServer.reset();
    }

    if (alsoTunnel)
        mcptunnel::shared().stop();
}

std::function<void (bool)> DawComponent::remoteSwitchCallback()
{
    juce::WeakReference<DawComponent> weak (this);

    return [weak] (bool on)
    {
        auto* w = weak.get();

        if (w != nullptr && ! w->setRemoteMcp (on))
            w->setStatus ("Remote MCP: could not listen on port " + juce::String (w->remoteMcpPort()) + " (in use)", false, true);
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

void DawComponent::revokeRemoteMcp()
{
    mcpauth::store().revokeAll();
    setStatus ("Remote MCP: every chat app's access is revoked - each one must be allowed again");
}

//==============================================================================
void DawComponent::showRemoteAccessAsk (const mcpauth::Ask& question)
{
    using remote_switch_detail::u8;

    // The name on one line, in quotes, and the address the app returns to on a line apart.
    const auto name = remote_switch_detail::shownName (question.appName);
    const auto title = "Allow " + name + " to operate Quorvel?";
    // The prompt promises only what the remote guards keep: hosted plug-ins can be added.
    const auto message = "It will return to: " + mcpauth::hostOf (question.redirectUri) + "\n\n"
                         + u8 ("It asks to read this project and run Quorvel\xe2\x80\x99s commands: change levels, devices, "
                               "clips, automation and the transport. It cannot reach your files, record or start "
                               "Quorvel\xe2\x80\x99s own engineer. Allow it only if you just connected it yourself. You can "
                               "revoke it in Preferences \xe2\x96\xb8 Control Surfaces.");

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

        if (result != 0)
            mcpauth::store().answerAsk (id, result == 1);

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
