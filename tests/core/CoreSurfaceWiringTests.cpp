// A headless session answers a control surface as the window does: a Mackie unit bound to
// virtual MIDI ports moves a track's fader, says what a key it does not connect is for, and
// gets the tracks' levels pushed back to its motor faders, with a hand's hold keeping a
// fader still for a moment.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/SurfaceMidi.h"

#include "daw/core/SurfaceWiring.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/model/surfaces/MackieProtocol.h"

#include <map>

namespace core_surface_wiring_tests
{
    namespace te = tracktion::engine;

    /** The host's clock and the notices the surfaces were shown. */
    struct SurfaceHost : qtest::KeepingHost
    {
        juce::uint32 now = 7000000;
        juce::StringArray surfaceNotices;

        juce::uint32 millisecondCounter() const override           { return now; }
        void surfaceNotice (const juce::String& text) override      { surfaceNotices.add (text); }
    };

    float positionOf (double db)
    {
        return (float) te::decibelsToVolumeFaderPosition (db);
    }

    /** "Vox" and "Gtr" with their device chains, and a Mackie unit on "QCore In"/"QCore Out"
        following the session's edit, with the session's hooks wired. */
    class CoreSurfaceWiring : public qtest::SessionTest
    {
    protected:
        SurfaceHost surfaceHost;
        te::ExternalControllerManager* manager = nullptr;
        te::ExternalController* mcu = nullptr;
        te::MidiInputDevice* surfIn = nullptr;
        te::MidiOutputDevice* surfOut = nullptr;

        dawcore::SessionHost& hostForSession() override { return surfaceHost; }

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            setTrackCount (0);

            for (auto* name : { "Vox", "Gtr" })
                ASSERT_NE (dawsession::addBlankAudioTrack (edit(), name, nullptr), nullptr);

            auto& devices = engine->getDeviceManager();
            surfIn = &devices.createVirtualMidiDevice ("QCore In");
            surfOut = &devices.createVirtualMidiOutputDevice ("QCore Out");
            surfOut->setEnabled (true);

            manager = &engine->getExternalControllerManager();
            mcu = manager->findController ("QCore MCU");

            if (mcu == nullptr)
                mcu = &manager->addController ("QCore MCU", te::SurfaceKind::mackieMCU);

            ASSERT_TRUE (dawsession::setControlSurface (*engine, "QCore MCU", true, juce::String ("QCore In"), juce::String ("QCore Out")));
            session->attachSurfaces (false);
            session->surfaces().wire();
            session->surfaces().present = true;
            surfOut->takeSentMessages();
        }

        void TearDown() override
        {
            if (session != nullptr)
                session->surfaces().unwire();

            qtest::SessionTest::TearDown();
        }

        te::DeviceChainPlugin* chainOf (const juce::String& name)
        {
            auto* track = trackNamed (name);
            return track != nullptr ? track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() : nullptr;
        }

        /** Plays a message into "QCore In" and lets the surface handle it. */
        void feed (const juce::MidiMessage& m)
        {
            surfIn->handleIncomingMidiMessage (m);
            mcu->dispatchPendingMessages();
        }

        /** Fader positions that reached "QCore Out", by 1-based MIDI channel. */
        std::map<int, float> fadersOut()     { return qtest::surfaceFadersOut (*surfOut); }
    };
}

using namespace core_surface_wiring_tests;

TEST_F (CoreSurfaceWiring, AFaderMovedOnTheSurfaceSetsTheTracksLevelAndIsHeldThenTheLevelGoesBackToIt)
{
    ASSERT_NE (chainOf ("Vox"), nullptr);
    ASSERT_NE (chainOf ("Gtr"), nullptr);

    // The unit's first fader through its MIDI input: Vox to -12 dB, rounded to 0.1 dB.
    feed (juce::MidiMessage::pitchWheel (1, juce::roundToInt (positionOf (-12.04) * 16383.0f)));
    EXPECT_NEAR (chainOf ("Vox")->getStemGainDb(), -12.0, 0.051);
    auto& surfaces = session->surfaces();
    ASSERT_EQ (surfaces.touchHolds.count ("Vox"), 1u);
    EXPECT_EQ (surfaces.touchHolds["Vox"], surfaceHost.now + dawcore::SurfaceWiring::holdMs);
    EXPECT_TRUE (edit().getUndoManager().canUndo()) << "the move is an undo step of the session's";

    // A command moves Vox while the hand still holds the fader: nothing is pushed to it. Once
    // the hold has passed, the fader is sent the level the command set.
    ok ("track.set_gain", R"({"track": "Vox", "gain_db": -6})");
    fadersOut();
    surfaces.syncFaders();
    EXPECT_EQ (fadersOut().count (1), 0u) << "a held fader is not pushed back";

    surfaceHost.now += dawcore::SurfaceWiring::holdMs;
    surfaces.syncFaders();
    const auto out = fadersOut();
    ASSERT_EQ (out.count (1), 1u);
    EXPECT_NEAR (out.at (1), positionOf (-6.0), 1.0e-3f);
    EXPECT_EQ (surfaces.touchHolds.count ("Vox"), 0u);

    // The second strip is Gtr; its level was not touched.
    EXPECT_NEAR (chainOf ("Gtr")->getStemGainDb(), 0.0, 1.0e-4);
}

TEST_F (CoreSurfaceWiring, AKeyTheSessionDoesNotConnectIsSaidOnceWithinItsQuietTimeAndARefusalIsSaid)
{
    auto& surfaces = session->surfaces();
    EXPECT_TRUE (surfaces.pressedKey (te::SurfaceKey::saveAs, 0.0f));
    EXPECT_TRUE (surfaces.pressedKey (te::SurfaceKey::saveAs, 0.0f));
    EXPECT_EQ (surfaceHost.surfaceNotices, juce::StringArray { "Save As is in the File menu" });

    surfaceHost.now += dawcore::SurfaceWiring::noticeQuietMs + 1;
    surfaces.pressedKey (te::SurfaceKey::saveAs, 0.0f);
    EXPECT_EQ (surfaceHost.surfaceNotices.size(), 2);

    // A command the session refuses is said with its refusal, and its fader sent back.
    EXPECT_FALSE (surfaces.invoke ("track.set_gain", juce::JSON::parse (R"({"track": "Nobody", "gain_db": -3})")));
    EXPECT_NE (surfaceHost.surfaceNotices[surfaceHost.surfaceNotices.size() - 1], "Save As is in the File menu");
    EXPECT_TRUE (surfaceHost.surfaceNotices[surfaceHost.surfaceNotices.size() - 1].isNotEmpty());
}
