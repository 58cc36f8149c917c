#pragma once

// The OSC remote's settings and ports for the tests that drive it.
#include "daw/session/DawSessionDevices.h"
#include "tests/support/FreePorts.h"

#include <juce_core/juce_core.h>

namespace qtest
{
    /** Stores the OSC remote's settings on the engine, as the preferences store them. */
    inline void setOsc (tracktion::engine::Engine& engine, bool enabled, int port)
    {
        dawsession::setOscConfig (engine, { enabled, port });
    }
}
