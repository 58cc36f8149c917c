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

    /** Closes a prompt once its question no longer waits: it lapsed, its app was revoked, or
        it was answered elsewhere. Owned by the prompt's modal callback. */
    class AskWatch : private juce::Timer
    {
    public:
        AskWatch (juce::AlertWindow& prompt, juce::String questionId) : alert (&prompt), id (std::move (questionId))
        {
            startTimer (250);
        }

        ~AskWatch() override  { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (alert == nullptr)
            {
                stopTimer();
                return;
            }
            if (! mcpauth::store().isPending (id))
            {
                stopTimer();
                // Ended from outside this call: ending it destroys this watch.
                juce::MessageManager::callAsync ([prompt = alert]
                {
                    if (prompt != nullptr)
                        prompt->exitModalState (0);
                });
            }
        }

        juce::Component::SafePointer<juce::AlertWindow> alert;
        juce::String id;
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

    const auto title = "Allow " + question.appName + " to operate Quorvel?";
    // The prompt promises only what the remote guards keep: hosted plug-ins can be added.
    const auto message = question.appName + " (it will return to " + mcpauth::hostOf (question.redirectUri)
                         + u8 (") is asking to read this project and run Quorvel\xe2\x80\x99s commands: change levels, devices, "
                               "clips, automation and the transport. It cannot reach your files, record or start "
                               "Quorvel\xe2\x80\x99s own engineer. Allow it only if you just connected it yourself. You can "
                               "revoke it in Preferences \xe2\x96\xb8 Control Surfaces.");

    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    alert->setDescription (message);
    alert->addButton ("Allow", 1);
    alert->addButton ("Deny", 2, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto id = question.id;
    auto watch = std::make_shared<remote_switch_detail::AskWatch> (*alert, id);
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([id, watch] (int result)
    {
        // Any other way of closing it denies; a question that lapsed meanwhile keeps its state.
        // The answer goes to this prompt's own question only.
        mcpauth::store().answerAsk (id, result == 1);
    }), true);
}
