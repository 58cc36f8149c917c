#pragma once

// Session windows hosting the test plug-ins, for the plug-in crash guard's tests (the edits'
// side and the lost-map ring: tests/support/PluginGuardRing.h).
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PluginGuardRing.h"

namespace plugin_guard_tests
{
    namespace te = tracktion::engine;

    inline std::unique_ptr<DawComponent> openWindow (const juce::File& folder)
    {
        auto w = std::make_unique<DawComponent> (folder);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
        return w;
    }
}
