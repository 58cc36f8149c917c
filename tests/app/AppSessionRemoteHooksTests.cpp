// The window's control-surface hooks, its selection mirror and what its OSC remote says when
// it opens. The OSC bridge itself is tested on a headless session (tests/core/CoreOscBridgeTests.cpp).
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/plugins/AuxSendPlugin.h"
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
            qtest::pumpFor (20);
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

TEST_F (AppSessionRemoteHooks, SurfaceEventsChangeOnlyAFrontWindowsEdit)
{
    auto w = openWith ({ "Vox", "bus:drums" });
    auto& manager = w->getEngine().getExternalControllerManager();
    auto& vox = track (*w, 0);
    auto& bus = track (*w, 1);

    w->backgrounded = true;
    EXPECT_TRUE (manager.onMutePressed (vox, false));
    qtest::pumpFor (20);
    EXPECT_FALSE (vox.isMuted (false)) << "a window in the background ignores the surfaces";
    EXPECT_EQ (w->statusText, "idle");

    w->backgrounded = false;
    EXPECT_TRUE (manager.onMutePressed (vox, false));
    qtest::pumpFor (20);
    // The press reaches the interpreter: the track mutes, or its reply is said.
    EXPECT_TRUE (vox.isMuted (false) || w->statusText.startsWith ("track.mute_toggle")) << w->statusText;

    EXPECT_FALSE (manager.faderPositionOverride (bus).has_value()) << "surfaces do not show a bus";
    EXPECT_FALSE (manager.channelTrackFilter (bus));
    EXPECT_TRUE (manager.channelTrackFilter (vox));

    auto* send = dynamic_cast<te::AuxSendPlugin*> (
        vox.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::AuxSendPlugin::xmlTypeName, nullptr), -1).get());
    ASSERT_NE (send, nullptr);

    struct Case { std::function<bool()> press; const char* said; };
    const Case cases[] = {
        { [&] { return manager.onSoloPressed (vox, true); },       "Solo-safe is not set from a control surface (FX returns are solo-safe already)" },
        { [&] { return manager.onRecEnablePressed (vox, true); },  "Input monitoring is set on the track's header, not from a control surface" },
        { [&] { return manager.onAuxPressed (vox, *send); },       "A send has no switch: turn it all the way down to take it out" },
    };

    for (const auto& c : cases)
    {
        const auto undoBefore = w->getEdit()->getUndoManager().getNumActionsInCurrentTransaction();
        EXPECT_TRUE (c.press());
        EXPECT_EQ (w->noticeText, juce::String (c.said)) << "a surface's refusal shows as the top bar's notice";
        EXPECT_FALSE (vox.isSolo (false));
        EXPECT_EQ (w->getEdit()->getUndoManager().getNumActionsInCurrentTransaction(), undoBefore);
    }
}

TEST_F (AppSessionRemoteHooks, SelectingATrackFocusesItAndDropsAnotherEditsTrack)
{
    auto w = openWith ({ "Vox", "Bass" });
    auto other = openWith ({ "Elsewhere" }, "Other");

    w->selectionManager.selectOnly (&track (*w, 1));
    qtest::pumpFor (20);
    EXPECT_EQ (w->focusedNode, "Bass");

    w->selectionManager.selectOnly (&track (*other, 0));
    qtest::pumpFor (20);
    EXPECT_FALSE (w->selectionManager.isSelected (&track (*other, 0)));
    EXPECT_EQ (w->focusedNode, "Bass");
}
