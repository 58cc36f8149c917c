#pragma once

// The OSC remote's settings and ports for the tests that drive it.
#include "daw/session/DawSessionDevices.h"

#include <juce_core/juce_core.h>

namespace qtest
{
    /** A UDP port free on 127.0.0.1 right now. */
    inline int freeUdpPort()
    {
        juce::DatagramSocket probe;
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    /** Stores the OSC remote's settings on the engine, as the preferences store them. */
    inline void setOsc (tracktion::engine::Engine& engine, bool enabled, int port)
    {
        dawsession::setOscConfig (engine, { enabled, port });
    }
}
