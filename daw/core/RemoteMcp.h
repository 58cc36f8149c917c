#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace mcpbridge { class Server; }
namespace mcpauth { struct Ask; }

namespace dawcore
{
    class Session;

    /** The session's side of remote control over MCP: one switch for the whole program (off
        after every start), the server the session serves on 127.0.0.1 while the switch is on
        and its host does not hold it off (`SessionHost::remoteHeldOff`: a window behind
        another), the shared public tunnel forwarding to that port, a connecting chat
        application's question put to the host (`SessionHost::remoteAccessAsk`, else the
        host's yes/no `ask`), and the revoke of every application's access. What the
        preferences show of it (the addresses, the tunnel's note) is read here too. Message
        thread. */
    class RemoteMcp
    {
    public:
        explicit RemoteMcp (Session&);
        /** Stops the server (the tunnel stays: it is the program's). */
        ~RemoteMcp();

        /** The program's switch: on while the user wants remote control. */
        static std::atomic<bool> wanted;
        /** The port the program serves on. */
        static constexpr int defaultPort = 47615;
        /** QUORVEL_MCP_PORT when it holds a port from 1024 to 65535 (a test's free port, or
            another program's on this one), else defaultPort. */
        static int configuredPort();

        /** The port this session serves on (0: a free one). */
        int port = configuredPort();

        /** Switches remote control on or off, saying so on the status line; false when
            switching on failed (the switch stays off). */
        bool set (bool on);
        /** set, and a port already taken said as a warning. */
        void flip (bool on);
        /** Serves while the switch is on and the host does not hold the session off (a run
            that ends first raises its switch-off flag); false only when it should serve and
            could not listen. The tunnel is started on the port served. */
        bool start();
        /** The session came to the front: serves again while the switch is on; a port taken
            meanwhile by another program is said on the status line (the switch stays on, and
            the next foreground change tries again). False only when it could not listen. */
        bool resume();
        /** Stops serving; the calls still waiting give up at once. */
        void stop (bool alsoTunnel);
        /** Revokes every chat application's access, saying so. */
        void revoke();

        /** Whether the server serves now. */
        bool serving() const;
        /** "http://127.0.0.1:port/mcp" while the server serves; else empty. */
        juce::String localUrl() const;
        /** "https://…/mcp" while the server serves and the tunnel is online; else empty. */
        juce::String publicUrl() const;
        /** What the tunnel's state asks of the user; empty when off or online. */
        static juce::String tunnelNote();
        /** The note for a tunnel state and its failure text. */
        static juce::String tunnelNoteFor (int state, const juce::String& failure);
        /** The public address + "/mcp" while the server serves and the tunnel is online; else empty. */
        static juce::String publicUrlFor (bool serving, int tunnelState, const juce::String& address);

        /** A connecting application's question: the prompt's title and message. */
        static juce::String askTitle (const mcpauth::Ask& question);
        static juce::String askMessage (const mcpauth::Ask& question);
        /** The user's answer to the question: 1 allows, 2 denies, 3 denies and switches remote
            control off, 0 (the question lapsed or was answered elsewhere) leaves it as it is. */
        static void answer (const juce::String& questionId, int result);
        /** Whether the question still waits for its answer. */
        static bool stillAsks (const juce::String& questionId);

        /** The server while it serves, and its run's switch-off flag (raised, never lowered,
            when the run ends). */
        std::unique_ptr<mcpbridge::Server> server;
        std::shared_ptr<std::atomic<bool>> off;

    private:
        void asked (const mcpauth::Ask& question);

        Session& session;

        JUCE_DECLARE_NON_COPYABLE (RemoteMcp)
    };
}
