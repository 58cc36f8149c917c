// The session's push to the control surfaces: motor faders follow the tracks unless a hand
// holds them, small moves are not sent, and the lights go out once per change.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/SurfaceWiring.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

#include <map>

namespace core_surface_sync_tests
{
    namespace te = tracktion::engine;

    /** The host's clock in the test's hand, the rides it was handed, whether it holds the
        remote off (a window behind another) and the snap and follow it shows. */
    struct SyncHost : qtest::KeepingHost
    {
        juce::uint32 now = 5000000;
        juce::StringArray riding;
        bool heldOff = false;
        std::optional<bool> snap, follow;

        juce::uint32 millisecondCounter() const override                 { return now; }
        void surfaceRide (const juce::String& channel, float) override   { riding.addIfNotAlreadyThere (channel); }
        void surfaceRideReleased (const juce::String& channel) override  { riding.removeString (channel); }
        bool remoteHeldOff() const override                              { return heldOff; }
        std::optional<bool> snapShown() const override                   { return snap; }
        std::optional<bool> followShown() const override                 { return follow; }
    };

    /** The tracks "Vox" and "Bass", and a Mackie surface whose back channel the test hears. */
    class CoreSurfaceSync : public qtest::SessionTestWith<SyncHost>
    {
    protected:
        te::DeviceChainPlugin* vox = nullptr;
        te::DeviceChainPlugin* bass = nullptr;
        juce::Array<juce::MidiMessage> sent;

        void SetUp() override
        {
            qtest::SessionTestWith<SyncHost>::SetUp();

            if (HasFatalFailure())
                return;

            // The hooks and the edit first, as a session has them from its start.
            session->surfaces().wire();
            session->attachSurfaces (false);

            setTrackCount (0);
            dawsession::addBlankAudioTrack (edit(), "Vox", &vox);
            dawsession::addBlankAudioTrack (edit(), "Bass", &bass);
            ASSERT_NE (vox, nullptr);
            ASSERT_NE (bass, nullptr);

            auto& manager = engine->getExternalControllerManager();
            manager.addController ("Desk", te::SurfaceKind::mackieMCU);
            ASSERT_TRUE (dawsession::setControlSurface (*engine, "Desk", true, juce::String ("Keys"), juce::String ("Back")));
            session->attachSurfaces (false);
            manager.onMidiOutput = [this] (const juce::String&, const juce::MidiMessage& m) { sent.add (m); };
            session->surfaces().present = true;
        }

        void TearDown() override
        {
            engine->getExternalControllerManager().onMidiOutput = nullptr;

            if (session != nullptr)
                session->surfaces().unwire();

            qtest::SessionTestWith<SyncHost>::TearDown();
        }

        /** Fader positions sent since the last call: pitch-wheel messages, by MIDI channel. */
        std::map<int, float> fadersSent()
        {
            std::map<int, float> faders;

            for (const auto& m : sent)
                if (m.isPitchWheel())
                    faders[m.getChannel()] = (float) m.getPitchWheelValue() / 16383.0f;

            sent.clear();
            return faders;
        }

        dawcore::SurfaceWiring& surfaces()          { return session->surfaces(); }
        float posOf (te::DeviceChainPlugin* chain)   { return *surfaces().faderPositionOf (chain); }
    };
}

using namespace core_surface_sync_tests;

TEST_F (CoreSurfaceSync, FadersFollowTheTracksAndSmallMovesAreNotSent)
{
    vox->setStemGainDb (-6.0f);
    sent.clear();
    surfaces().syncFaders();
    // Every channel and the master are sent once (the surface itself skips a motor move to
    // where its fader already stands, so only the moved Vox fader reaches the wire).
    const auto first = fadersSent();
    EXPECT_EQ (first.size(), 1u) << [&] { juce::String t; for (auto& [ch, pos] : first) t << ch << "=" << pos << " "; return t; }();
    auto& last = surfaces().lastFader;
    EXPECT_EQ (last.size(), 3u);
    EXPECT_NEAR (last["Vox"], posOf (vox), 1.0e-6f);
    EXPECT_NEAR (last["Bass"], posOf (bass), 1.0e-6f);
    EXPECT_EQ (last.count ("master"), 1u);

    surfaces().syncFaders();
    EXPECT_TRUE (fadersSent().empty()) << "nothing moved";

    // A move of 0.0001 or less is not sent; a larger one is.
    const float shown = last["Vox"];
    last["Vox"] = shown + 0.00009f;
    surfaces().syncFaders();
    EXPECT_TRUE (fadersSent().empty());

    vox->setStemGainDb (-12.0f);
    surfaces().syncFaders();
    EXPECT_EQ (fadersSent().size(), 1u);
    EXPECT_NEAR (last["Vox"], posOf (vox), 1.0e-6f);
}

TEST_F (CoreSurfaceSync, AFaderAHandMovedIsLeftAloneUntilItsHoldExpires)
{
    surfaces().syncFaders();
    sent.clear();

    // The surface moves the Vox fader: the track follows, the fader is held.
    const float moved = (float) te::decibelsToVolumeFaderPosition (-3.0);
    surfaces().movedFader ("Vox", vox, moved, false);
    EXPECT_NEAR (vox->getStemGainDb(), -3.0f, 0.05f);
    EXPECT_EQ (surfaces().touchHolds.count ("Vox"), 1u);
    EXPECT_TRUE (host.riding.contains ("Vox"));

    // Something else moves the track meanwhile: the held fader is not pushed back.
    vox->setStemGainDb (-20.0f);
    host.now += dawcore::SurfaceWiring::holdMs - 1;
    surfaces().syncFaders();
    EXPECT_TRUE (fadersSent().empty());

    // The hold expires: the ride ends and the same tick pushes the track's position.
    host.now += 1;
    surfaces().syncFaders();
    EXPECT_EQ (surfaces().touchHolds.count ("Vox"), 0u);
    EXPECT_FALSE (host.riding.contains ("Vox"));
    EXPECT_EQ (fadersSent().size(), 1u);
    EXPECT_NEAR (surfaces().lastFader["Vox"], posOf (vox), 1.0e-6f);
}

TEST_F (CoreSurfaceSync, ABackgroundWindowOrNoSurfaceSendsNothing)
{
    vox->setStemGainDb (-9.0f);

    host.heldOff = true;
    surfaces().syncFaders();
    surfaces().syncLights();
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (surfaces().lightBits, -1);
    host.heldOff = false;

    surfaces().present = false;
    surfaces().syncFaders();
    surfaces().syncLights();
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_TRUE (surfaces().lastFader.empty());
}

TEST_F (CoreSurfaceSync, LightsAreSentOncePerChange)
{
    host.snap = false;
    host.follow = false;

    surfaces().syncLights();
    EXPECT_EQ (surfaces().lightBits, 0) << "a surface coming into use gets every light";

    sent.clear();
    surfaces().syncLights();
    EXPECT_TRUE (sent.isEmpty()) << "unchanged";

    // Arming a track for automation writing sends the lights once.
    te::getAudioTracks (edit())[0]->setAutomationMode (te::AutomationMode::write);
    surfaces().syncLights();
    EXPECT_EQ (surfaces().lightBits, 1);
    EXPECT_FALSE (sent.isEmpty());

    sent.clear();
    surfaces().syncLights();
    EXPECT_TRUE (sent.isEmpty());

    host.snap = true;
    host.follow = true;
    surfaces().syncLights();
    EXPECT_EQ (surfaces().lightBits, 1 | 2 | 4);
}
