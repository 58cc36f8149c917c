#pragma once

// Ports free on 127.0.0.1 right now, as the system hands them out, for the servers a test
// starts: no test listens on a fixed port, so tests run side by side and beside a running
// Quorvel.
#include <juce_core/juce_core.h>

namespace qtest
{
    /** A TCP port free on 127.0.0.1 right now (a listener bound to port 0, read back and closed). */
    inline int freeTcpPort()
    {
        juce::StreamingSocket probe;
        return probe.createListener (0, "127.0.0.1") ? probe.getBoundPort() : -1;
    }

    /** A UDP port free on 127.0.0.1 right now. */
    inline int freeUdpPort()
    {
        juce::DatagramSocket probe (false);
        return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : -1;
    }
}
