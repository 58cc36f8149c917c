// The session timer's push to the control surfaces: motor faders follow the tracks unless a
// hand holds them, small moves are not sent, and the lights go out once per change.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppSessionTimerClock.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace surface_sync_tests
{
    namespace te = tracktion::engine;
}

using namespace surface_sync_tests;

/** A window with the tracks "Vox" and "Bass", a Mackie surface whose back channel the test
    hears, and the window's millisecond clock in the test's hand. */
class AppSurfaceSync : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    te::DeviceChainPlugin* vox = nullptr;
    te::DeviceChainPlugin* bass = nullptr;
    juce::Array<juce::MidiMessage> sent;
    AppSessionTimerClock clock;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        qtest::pumpFor (20);
        w->stopSessionTimer();      // the test calls the watchers itself

        auto& e = *w->getEdit();
        while (! te::getAudioTracks (e).isEmpty())
            e.deleteTrack (te::getAudioTracks (e).getFirst());
        w->pruneChainNodes();

        dawsession::addBlankAudioTrack (e, "Vox", &vox);
        dawsession::addBlankAudioTrack (e, "Bass", &bass);
        ASSERT_NE (vox, nullptr);
        ASSERT_NE (bass, nullptr);
        w->trackedNodes["Vox"] = vox;
        w->trackedNodes["Bass"] = bass;

        auto& manager = w->getEngine().getExternalControllerManager();
        manager.addController ("Desk", te::SurfaceKind::mackieMCU);
        ASSERT_TRUE (dawsession::setControlSurface (w->getEngine(), "Desk", true, juce::String ("Keys"), juce::String ("Back")));
        manager.setCurrentEdit (&e, &w->selectionManager);
        manager.onMidiOutput = [this] (const juce::String&, const juce::MidiMessage& m) { sent.add (m); };
        w->surfacePresent = true;
    }

    void TearDown() override
    {
        w->getEngine().getExternalControllerManager().onMidiOutput = nullptr;
        w.reset();
        TempHomeTest::TearDown();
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

    float posOf (te::DeviceChainPlugin* chain)   { return *w->surfaceFaderPosOf (chain); }
};

TEST_F (AppSurfaceSync, FadersFollowTheTracksAndSmallMovesAreNotSent)
{
    vox->setStemGainDb (-6.0f);
    sent.clear();
    w->syncSurfaceFaders();
    // Every channel and the master are sent once (the surface itself skips a motor move to
    // where its fader already stands, so only the moved Vox fader reaches the wire).
    const auto first = fadersSent();
    EXPECT_EQ (first.size(), 1u);
    EXPECT_EQ (w->lastSurfaceFader.size(), 3u);
    EXPECT_NEAR (w->lastSurfaceFader["Vox"], posOf (vox), 1.0e-6f);
    EXPECT_NEAR (w->lastSurfaceFader["Bass"], posOf (bass), 1.0e-6f);
    EXPECT_EQ (w->lastSurfaceFader.count ("master"), 1u);

    w->syncSurfaceFaders();
    EXPECT_TRUE (fadersSent().empty()) << "nothing moved";

    // A move of 0.0001 or less is not sent; a larger one is.
    const float shown = w->lastSurfaceFader["Vox"];
    w->lastSurfaceFader["Vox"] = shown + 0.00009f;
    w->syncSurfaceFaders();
    EXPECT_TRUE (fadersSent().empty());

    vox->setStemGainDb (-12.0f);
    w->syncSurfaceFaders();
    EXPECT_EQ (fadersSent().size(), 1u);
    EXPECT_NEAR (w->lastSurfaceFader["Vox"], posOf (vox), 1.0e-6f);
}

TEST_F (AppSurfaceSync, AFaderAHandMovedIsLeftAloneUntilItsHoldExpires)
{
    w->syncSurfaceFaders();
    sent.clear();

    // The surface moves the Vox fader: the track follows, the fader is held.
    const float moved = (float) te::decibelsToVolumeFaderPosition (-3.0);
    w->surfaceMovedFader ("Vox", vox, moved, false);
    EXPECT_NEAR (vox->getStemGainDb(), -3.0f, 0.05f);
    EXPECT_EQ (w->touchHolds.count ("Vox"), 1u);
    EXPECT_TRUE (w->ridingTracks.contains ("Vox"));

    // Something else moves the track meanwhile: the held fader is not pushed back.
    vox->setStemGainDb (-20.0f);
    clock.advance (DawComponent::surfaceHoldMs - 1);
    w->syncSurfaceFaders();
    EXPECT_TRUE (fadersSent().empty());

    // The hold expires: the ride ends and the same tick pushes the track's position.
    clock.advance (1);
    w->syncSurfaceFaders();
    EXPECT_EQ (w->touchHolds.count ("Vox"), 0u);
    EXPECT_FALSE (w->ridingTracks.contains ("Vox"));
    EXPECT_EQ (fadersSent().size(), 1u);
    EXPECT_NEAR (w->lastSurfaceFader["Vox"], posOf (vox), 1.0e-6f);
}

TEST_F (AppSurfaceSync, ABackgroundWindowOrNoSurfaceSendsNothing)
{
    vox->setStemGainDb (-9.0f);

    w->backgrounded = true;
    w->syncSurfaceFaders();
    w->syncSurfaceLights();
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (w->surfaceLightBits, -1);
    w->backgrounded = false;

    w->surfacePresent = false;
    w->syncSurfaceFaders();
    w->syncSurfaceLights();
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_TRUE (w->lastSurfaceFader.empty());
}

TEST_F (AppSurfaceSync, LightsAreSentOncePerChange)
{
    ASSERT_NE (w->arrangeView, nullptr);
    w->arrangeView->snapOn = false;
    w->arrangeView->followPlayhead = false;

    w->syncSurfaceLights();
    EXPECT_EQ (w->surfaceLightBits, 0) << "a surface coming into use gets every light";

    sent.clear();
    w->syncSurfaceLights();
    EXPECT_TRUE (sent.isEmpty()) << "unchanged";

    // Arming a track for automation writing sends the lights once.
    te::getAudioTracks (*w->getEdit())[0]->setAutomationMode (te::AutomationMode::write);
    w->syncSurfaceLights();
    EXPECT_EQ (w->surfaceLightBits, 1);
    EXPECT_FALSE (sent.isEmpty());

    sent.clear();
    w->syncSurfaceLights();
    EXPECT_TRUE (sent.isEmpty());

    w->arrangeView->snapOn = true;
    w->arrangeView->followPlayhead = true;
    w->syncSurfaceLights();
    EXPECT_EQ (w->surfaceLightBits, 1 | 2 | 4);
}
