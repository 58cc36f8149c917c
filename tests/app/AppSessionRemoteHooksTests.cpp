// What the window's OSC remote says when it opens. The OSC bridge itself, the surfaces' hooks
// and the focus following the surfaces' selection are tested on a headless session
// (tests/core/CoreOscBridgeTests.cpp, CoreSessionRemoteHooksTests.cpp, CoreSurfaceFocusTests.cpp).
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PropertyStorage.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/OscRemote.h"
#include "tests/support/StatusLines.h"

namespace te = tracktion::engine;

namespace
{
    class AppSessionRemoteHooks : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> openWith (const juce::StringArray& names, const juce::String& folder = "Song")
        {
            auto w = std::make_unique<DawComponent> (folderInHome (folder));
            qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000);   // the opening's posted settle has run
            w->getEdit()->ensureNumberOfAudioTracks (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (*w->getEdit())[i]->setName (names[i]);

            return w;
        }

        static te::AudioTrack& track (DawComponent& w, int index) { return *te::getAudioTracks (*w.getEdit())[index]; }

        static void setOsc (DawComponent& w, bool enabled, int port)   { qtest::setOsc (w.getEngine(), enabled, port); }
    };
}

TEST_F (AppSessionRemoteHooks, AStartOnATakenPortIsSaidInTheStatusLine)
{
    const int port = qtest::freeUdpPort();
    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (port, "127.0.0.1"));

    auto first = openWith ({}, "A");
    setOsc (*first, true, port);
    EXPECT_FALSE (first->applyOscConfig());

    // The stored settings are shared: a window opened now starts with OSC on.
    auto second = openWith ({}, "B");
    EXPECT_EQ (second->statusText, "OSC remote: could not listen on port " + juce::String (port) + " (in use) - it is off for this window");
    setOsc (*second, false, 9000);
}
