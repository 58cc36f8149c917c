#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mcptunnel
{
    /** The public tunnel of the remote MCP server: a child process that gives the local
        server a public address. One per process, shared by all windows. */
    class Tunnel
    {
    public:
        /** The process-wide tunnel, made on first use. */
        static Tunnel& shared();

        bool isRunning() const;

        /** Stops the tunnel process when one runs. */
        void stop();

    private:
        Tunnel() = default;
        std::unique_ptr<juce::ChildProcess> process;
    };
}
