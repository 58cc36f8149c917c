// Remote control over MCP on a session: one switch for the whole program, off after every
// start. While it is on, the session whose host is in front serves on 127.0.0.1:47615 (or the
// port QUORVEL_MCP_PORT names) and the shared public tunnel forwards to that port; each chat application that asks to connect is
// put to the user through the host, and the user can revoke them all.
#include "daw/core/RemoteMcp.h"

#include "daw/core/RemoteTools.h"
#include "daw/core/Session.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/McpTunnel.h"
#include "engine/io/OutsideText.h"

namespace dawcore
{
namespace remote_mcp_detail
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
}

std::atomic<bool> RemoteMcp::wanted { false };

int RemoteMcp::configuredPort()
{
    const auto text = tracktion::engine::environmentText ("QUORVEL_MCP_PORT").trim();
    const int asked = text.containsOnly ("0123456789") && text.length() <= 5 ? text.getIntValue() : 0;
    return asked >= 1024 && asked <= 65535 ? asked : defaultPort;
}

RemoteMcp& Session::remoteMcp()
{
    if (remoteMcpState == nullptr)
        remoteMcpState = std::make_unique<RemoteMcp> (*this);

    return *remoteMcpState;
}

RemoteMcp::RemoteMcp (Session& s) : session (s) {}

RemoteMcp::~RemoteMcp()
{
    stop (false);
}

//==============================================================================
bool RemoteMcp::set (bool on)
{
    using remote_mcp_detail::u8;
    auto& host = session.host();

    if (! on)
    {
        wanted = false;
        stop (true);
        host.status ("Remote MCP is off");
        return true;
    }

    wanted = true;

    if (! start())
    {
        wanted = false;
        return false;
    }

    host.status (u8 ("Remote MCP is on \xe2\x80\x94 its address is in Preferences \xe2\x96\xb8 Control Surfaces. "
                     "A chat app that connects must be allowed here, in Quorvel"));
    return true;
}

void RemoteMcp::flip (bool on)
{
    if (! set (on))
        session.host().warn ("Remote MCP: could not listen on port " + juce::String (port) + " (in use)");
}

bool RemoteMcp::start()
{
    // Calls still waiting on the run that ends give up at once.
    if (off != nullptr)
        off->store (true);

    if (server != nullptr)
    {
        server->stop();
        server.reset();
    }

    if (session.host().remoteHeldOff() || ! wanted.load())
        return true;

    off = std::make_shared<std::atomic<bool>> (false);
    auto made = std::make_unique<mcpbridge::Server> (remotetools::handlers (session, off));

    made->setPublicBase ([]
    {
        auto& tunnel = mcptunnel::shared();
        return tunnel.state() == mcptunnel::online ? tunnel.address() : juce::String();
    });

    juce::WeakReference<Session> weak (&session);
    made->setOnAsk ([weak] (const mcpauth::Ask& question)
    {
        const auto copy = question;
        juce::MessageManager::callAsync ([weak, copy]
        {
            if (auto* s = weak.get())
                s->remoteMcp().asked (copy);
        });
    });

    if (! made->start (port))
        return false;

    server = std::move (made);
    mcptunnel::shared().start (server->getPort());
    return true;
}

bool RemoteMcp::resume()
{
    if (! wanted.load() || start())
        return true;

    session.host().status ("Remote MCP: could not listen on port " + juce::String (port) + " (in use) - it is off for now");
    return false;
}

void RemoteMcp::stop (bool alsoTunnel)
{
    if (off != nullptr)
        off->store (true);

    if (server != nullptr)
    {
        server->stop();
        server.reset();
    }

    if (alsoTunnel)
        mcptunnel::shared().stop();
}

void RemoteMcp::revoke()
{
    mcpauth::store().revokeAll();
    session.host().status ("Remote MCP: every chat app's access is revoked - each one must be allowed again");
}

//==============================================================================
bool RemoteMcp::serving() const
{
    return server != nullptr && server->isThreadRunning();
}

juce::String RemoteMcp::localUrl() const
{
    return serving() ? "http://127.0.0.1:" + juce::String (server->getPort()) + "/mcp" : juce::String();
}

juce::String RemoteMcp::publicUrl() const
{
    auto& tunnel = mcptunnel::shared();
    const int state = tunnel.state();
    const auto address = state == mcptunnel::online ? tunnel.address() : juce::String();
    return publicUrlFor (serving(), state, address);
}

juce::String RemoteMcp::publicUrlFor (bool isServing, int tunnelState, const juce::String& address)
{
    return isServing && tunnelState == mcptunnel::online && address.isNotEmpty() ? address + "/mcp" : juce::String();
}

juce::String RemoteMcp::tunnelNoteFor (int state, const juce::String& failure)
{
    const juce::String home ("https://zrok.io");

    switch (state)
    {
        case mcptunnel::starting:
            return "Putting it online with zrok...";
        case mcptunnel::notInstalled:
            return "zrok is not installed, so the door is on this computer only. Install zrok2 (" + home
                   + ", free) and run  zrok2 enable <your token>  once; then switch this off and on.";
        case mcptunnel::notEnabled:
            return "zrok is installed but not enabled on this computer: run  zrok2 enable <your token>  once ("
                   + home + "), then switch this off and on.";
        case mcptunnel::failed:
            return "zrok could not put it online: " + failure;
        default:
            return {};
    }
}

juce::String RemoteMcp::tunnelNote()
{
    auto& tunnel = mcptunnel::shared();
    const int state = tunnel.state();
    return tunnelNoteFor (state, state == mcptunnel::failed ? tunnel.message() : juce::String());
}

//==============================================================================
juce::String RemoteMcp::askTitle (const mcpauth::Ask& question)
{
    // The name on one line, in quotes.
    return "Allow " + remote_mcp_detail::shownName (question.appName) + " to operate Quorvel?";
}

juce::String RemoteMcp::askMessage (const mcpauth::Ask& question)
{
    using remote_mcp_detail::u8;

    // The address the app returns to on a line apart. The question promises only what the
    // remote guards keep: hosted plug-ins can be added.
    return "It will return to: " + mcpauth::hostOf (question.redirectUri) + "\n\n"
           + u8 ("It asks to read this project and run Quorvel\xe2\x80\x99s commands: change levels, devices, "
                 "clips, automation and the transport. It cannot reach your files, record or start "
                 "Quorvel\xe2\x80\x99s own engineer. Allow it only if you just connected it yourself. You can "
                 "revoke it in Preferences \xe2\x96\xb8 Control Surfaces.");
}

void RemoteMcp::answer (const juce::String& questionId, int result)
{
    // The answer goes to this question only; one that lapsed meanwhile keeps its state.
    if (result != 0)
        mcpauth::store().answerAsk (questionId, result == 1);
}

bool RemoteMcp::stillAsks (const juce::String& questionId)
{
    return mcpauth::store().isPending (questionId);
}

void RemoteMcp::asked (const mcpauth::Ask& question)
{
    auto& host = session.host();

    if (host.remoteAccessAsk (question))
        return;

    // A host with no prompt of its own is asked yes or no; no denies.
    const auto id = question.id;
    host.ask (askTitle (question) + "\n\n" + askMessage (question), [id] (bool yes) { answer (id, yes ? 1 : 2); });
}
}
