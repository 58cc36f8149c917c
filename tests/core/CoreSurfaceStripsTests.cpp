// A control surface's channel strips on a headless session: faders, pan pots, send pots and
// the strip keys act on the mixer through commands, the faders are shown the chain's level (or
// the lane playing it), a hand on a fader holds its feedback off, and its moves ride the gain
// lane by the track's automation mode.
#include "tests/support/CoreSurfaceFixture.h"

#include "engine/model/Track.h"
#include "engine/playback/TransportControl.h"

namespace core_surface_strips_tests
{
    namespace te = tracktion::engine;

    // Both input moves and expected feedback go through this conversion, so the tests state levels
    // in dB and leave the shape of the fader curve to the engine. The result is narrowed to float
    // because fader positions are passed as floats.
    float stripPositionOf (double db)
    {
        return (float) te::decibelsToVolumeFaderPosition (db);
    }

    class CoreSurfaceStrips : public qtest::SurfaceSessionTest {};
}

using namespace core_surface_strips_tests;

// Each row is an absolute move of channel 0, checked at three points: the arguments of the
// command, the level the chain ends up with, and the expiry time of the hold.
TEST_F (CoreSurfaceStrips, AFaderMoveSetsTheRoundedLevelAndHoldsTheFader)
{
    struct Row
    {
        float position;
        double gainDb;
    };

    // The bottom of the fader is a finite -60 dB, so the command carries a plain number there too.
    // -3.04 dB lies between two steps of 0.1 dB and must arrive as -3.0.
    const Row rows[] = {
        { 0.0f, -60.0 },                            // the bottom
        { 1.0f, 6.0 },                              // the top: +6 dB by the engine's law
        { stripPositionOf (-3.04), -3.0 },               // rounded to 0.1 dB
        { stripPositionOf (-12.0), -12.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.gainDb);
        seen.clear();
        manager->userMovedFader (0, row.position, false);
        // An ASSERT, since the lines below index the first entry and would read past the end of an
        // empty list.
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].key, "track.set_gain");
        EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
        EXPECT_NEAR ((double) seen[0].args["gain_db"], row.gainDb, 1.0e-4);
        EXPECT_NEAR (chainOf ("Vox")->getStemGainDb(), row.gainDb, 1.0e-4);
        // The map stores the time at which the hold ends, not the time of the move.
        EXPECT_EQ (surfaces().touchHolds["Vox"], host.now + dawcore::SurfaceWiring::holdMs);
    }

    // Position 0 is then shown as position 0.
    manager->userMovedFader (0, 0.0f, false);
    // The stored level is the -60 dB floor, so the way back must turn that floor into exactly 0,
    // or the motor would settle away from where the hand left it.
    EXPECT_FLOAT_EQ (surfaces().lastFader["Vox"], 0.0f);

    // The same move through the surface's MIDI input.
    seen.clear();
    // The strip number in the message counts from 0, so 1 is the second channel, Gtr.
    feed (faderMessage (1, 1.0f));
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].args["track"].toString(), "Gtr");
    EXPECT_NEAR ((double) seen[0].args["gain_db"], 6.0, 1.0e-4);
}

TEST_F (CoreSurfaceStrips, SmallMovesRunNothingButRenewTheHold)
{
    chainOf ("Vox")->setStemGainDb (-6.0f);
    seen.clear();
    // -5.98 dB rounds to -6.0, the level already stored, so there is no change to run.
    manager->userMovedFader (0, stripPositionOf (-5.98), false);
    EXPECT_TRUE (seen.empty()) << "0.02 dB is below the step";
    EXPECT_EQ (surfaces().touchHolds["Vox"], host.now + dawcore::SurfaceWiring::holdMs);

    // The clock moves on so that the renewed hold ends at a different time from the first one. Of
    // the next two moves, -4.0 runs a command and -3.98 rounds to the same -4.0, which leaves one
    // entry.
    host.now += 100;
    manager->userMovedFader (0, stripPositionOf (-4.0), false);
    manager->userMovedFader (0, stripPositionOf (-3.98), false);
    EXPECT_EQ (seen.size(), 1u);
    EXPECT_EQ (surfaces().touchHolds["Vox"], host.now + dawcore::SurfaceWiring::holdMs);
}

TEST_F (CoreSurfaceStrips, AFailedLevelShowsItsErrorAndSendsTheRealLevelBack)
{
    chainOf ("Vox")->setStemGainDb (-10.0f);
    answers["track.set_gain"] = juce::JSON::parse (R"({"ok": false, "error": "Vox is frozen"})");
    // Drains what was sent earlier, so that the faders read below are those this move caused.
    surfOut->takeSentMessages();
    manager->userMovedFader (0, stripPositionOf (0.0), false);
    EXPECT_EQ (host.notice, "Vox is frozen");
    // No hold may remain after a failure: it would keep the feedback off, and the fader would stay
    // where the hand put it.
    EXPECT_EQ (surfaces().touchHolds.count ("Vox"), 0u);
    const auto out = fadersOut();
    // Outgoing faders are keyed from 1, so Vox, channel 0 in the calls above, is 1 here.
    ASSERT_EQ (out.count (1), 1u);
    EXPECT_NEAR (out.at (1), stripPositionOf (-10.0), 1.0e-3f);
}

TEST_F (CoreSurfaceStrips, MasterDeltaPanAndSendMoves)
{
    answerAll = true;

    // The master fader.
    manager->userMovedMasterFader (stripPositionOf (-6.0), false);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].args["track"].toString(), "master");
    EXPECT_NEAR ((double) seen[0].args["gain_db"], -6.0, 1.0e-4);

    // With the delta flag the move adds to the current position.
    answerAll = false;
    chainOf ("Vox")->setStemGainDb (-12.0f);
    seen.clear();
    // The step is a difference of positions, not of decibels: -12 dB becomes a position, the step
    // is added, and the sum is turned back into -6 dB. The tolerance of 0.051 covers half a
    // rounding step of 0.1 dB.
    const float step = stripPositionOf (-6.0) - stripPositionOf (-12.0);
    manager->userMovedFader (0, step, true);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_NEAR ((double) seen[0].args["gain_db"], -6.0, 0.051);
    answerAll = true;

    // Pan: 0.996 snaps to 1; a move of 0.003 runs nothing.
    seen.clear();
    manager->userMovedPanPot (0, 0.996f, false);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "track.set_pan");
    EXPECT_DOUBLE_EQ ((double) seen[0].args["pan"], 1.0);
    seen.clear();
    manager->userMovedPanPot (0, 0.003f, true);
    EXPECT_TRUE (seen.empty());

    // A send pot turned fully up: 0 dB, never above.
    seen.clear();
    // Position 1 means +6 dB on a channel fader, so a send needs a ceiling of its own.
    manager->onAuxMoved (*track ("Vox"), *voxSend, 1.0f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "send.set");
    EXPECT_EQ (seen[0].args["source"].toString(), "Vox");
    EXPECT_EQ (seen[0].args["return"].toString(), "A");
    EXPECT_DOUBLE_EQ ((double) seen[0].args["gain_db"], 0.0);
}

TEST_F (CoreSurfaceStrips, TheStripKeysRunTheirCommandsOrNotices)
{
    answerAll = true;

    // In each row one of the two strings is empty: a press either runs its command without a
    // notice, or shows its notice and runs nothing.
    struct Row
    {
        std::function<void()> press;
        const char* command;
        const char* notice;
    };

    // The last two rows press keys through MIDI notes. The offset from the first note of a group
    // picks the strip, counted from 0.
    const Row rows[] = {
        { [&] { manager->userPressedMute (0, false); }, "track.mute_toggle", "" },
        { [&] { manager->userPressedSolo (0); }, "track.solo", "" },
        { [&] { manager->userPressedSoloIsolate (0); }, "", "Solo-safe is not set from a control surface (FX returns are solo-safe already)" },
        { [&] { manager->userPressedRecEnable (0, false); }, "record.arm", "" },
        { [&] { manager->userPressedRecEnable (0, true); }, "", "Input monitoring is set on the track's header, not from a control surface" },
        { [&] { manager->onAuxPressed (*track ("Vox"), *voxSend); }, "", "A send has no switch: turn it all the way down to take it out" },
        { [&] { pressNote (te::mackie::muteFirst + 1); }, "track.mute_toggle", "" },
        { [&] { pressNote (te::mackie::soloFirst + 2); }, "track.solo", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.command);
        // Without this reset, the notice left by the solo isolate row would fail the record arm
        // row after it.
        forget();
        row.press();

        if (*row.command != 0)
        {
            ASSERT_EQ (seen.size(), 1u);
            EXPECT_EQ (seen[0].key, row.command);
            EXPECT_TRUE (host.notice.isEmpty());

            if (seen[0].key == "track.solo")
                EXPECT_FALSE ((bool) seen[0].args["exclusive"]);
        }
        else
        {
            EXPECT_TRUE (seen.empty());
            EXPECT_EQ (host.notice, row.notice);
        }
    }
}

TEST_F (CoreSurfaceStrips, OnlyTheTracksAreChannelsAndAHeldOffSessionChangesNothing)
{
    juce::StringArray channels;

    for (int i = 0; i < manager->getNumChannelTracks(); ++i)
        channels.add (manager->getChannelTrack (i)->getName());

    // This order gives the channel numbers the other tests use: 0 is Vox, 1 is Gtr, 2 is Keys. The
    // return and the master are not among them.
    EXPECT_EQ (channels.joinIntoString (","), "Vox,Gtr,Keys");

    // The return is found through the send's bus number: bus 1 leads to A, and bus 5, which no
    // return listens to, gives an empty id. The bus is put back so that the send is whole again
    // for the calls below.
    EXPECT_EQ (dawsession::returnIdOfSend (edit(), *voxSend), "A");
    voxSend->setBusNumber (5);
    EXPECT_EQ (dawsession::returnIdOfSend (edit(), *voxSend), "");
    voxSend->setBusNumber (1);

    host.heldOff = true;
    const float level = chainOf ("Vox")->getStemGainDb();
    forget();
    // The handlers still answer true while held off, so the return value does not tell whether
    // anything changed. The empty command list and the unchanged level do.
    EXPECT_TRUE (manager->onFaderMoved (*track ("Vox"), 0.0f, false));
    EXPECT_TRUE (manager->onPanMoved (*track ("Vox"), 1.0f, false));
    EXPECT_TRUE (manager->onMutePressed (*track ("Vox"), false));
    EXPECT_TRUE (manager->onSoloPressed (*track ("Vox"), true));
    EXPECT_TRUE (manager->onAuxMoved (*track ("Vox"), *voxSend, 1.0f));
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (host.notice.isEmpty());
    EXPECT_FLOAT_EQ (chainOf ("Vox")->getStemGainDb(), level);
}

TEST_F (CoreSurfaceStrips, FadersShowTheLanePlayingOrTheStoredLevel)
{
    auto* vox = chainOf ("Vox");
    vox->setStemGainDb (-3.0f);
    EXPECT_NEAR (*surfaces().faderPositionOf (vox), stripPositionOf (-3.0), 1.0e-6f);

    // 0.04 dB above the floor already counts as the bottom and is shown as exactly 0.
    vox->setStemGainDb (-59.96f);
    EXPECT_FLOAT_EQ (*surfaces().faderPositionOf (vox), 0.0f);
    EXPECT_FALSE (surfaces().faderPositionOf (nullptr).has_value());

    // Two equal points hold the lane at -12 dB from 0 to 60 s, wherever the position is read. The
    // stored level was left near the floor, so a fader at -12 dB can only come from the lane.
    ASSERT_TRUE (vox->writeAutomation ("gain.gain_db", juce::JSON::parse (R"([{"t_s": 0, "value": -12}, {"t_s": 60, "value": -12}])"),
                                       te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    float played = 0.0f;
    ASSERT_TRUE (vox->playedLaneValue ("gain.gain_db", 1.0, played));
    // The first check compares the fader with the lane's own answer, the second makes sure that
    // this answer is the -12 dB that was written.
    EXPECT_NEAR (*surfaces().faderPositionOf (vox), stripPositionOf (played), 1.0e-6f);
    EXPECT_NEAR (*surfaces().faderPositionOf (vox), stripPositionOf (-12.0), 1.0e-3f);
}

TEST_F (CoreSurfaceStrips, TheWatcherPushesLevelsExceptWhileAHoldLasts)
{
    surfaces().syncFaders();
    surfOut->takeSentMessages();

    // A level changed by a command reaches the surface within one tick.
    session->onCommandAnswer = nullptr;
    session->run ("track.set_gain", juce::JSON::parse (R"({"track": "Gtr", "gain_db": -9})"));
    surfaces().syncFaders();
    auto out = fadersOut();
    ASSERT_EQ (out.count (2), 1u);
    EXPECT_NEAR (out.at (2), stripPositionOf (-9.0), 1.0e-3f);

    // A hold stored 10 ms ahead has not expired (the difference is read signed).
    surfaces().touchHolds["Gtr"] = host.now + 10;
    const int pushes = surfaces().pushCount;
    chainOf ("Gtr")->setStemGainDb (-20.0f);
    surfaces().syncFaders();
    EXPECT_EQ (surfaces().pushCount, pushes);
    EXPECT_EQ (surfaces().touchHolds.count ("Gtr"), 1u);

    // The difference is now 0, which already counts as expired. The tick that drops the hold also
    // pushes the level, hence exactly one more push.
    host.now += 10;
    surfaces().syncFaders();
    EXPECT_EQ (surfaces().touchHolds.count ("Gtr"), 0u);
    EXPECT_EQ (surfaces().pushCount, pushes + 1);

    // A hand on the motor fader: the surface sends nothing for that strip.
    feed (juce::MidiMessage::noteOn (1, te::mackie::faderTouchFirst + 1, (juce::uint8) 127));
    surfOut->takeSentMessages();
    chainOf ("Gtr")->setStemGainDb (-2.0f);
    surfaces().syncFaders();
    EXPECT_EQ (fadersOut().count (2), 0u);
}

TEST_F (CoreSurfaceStrips, MovesRideTheGainLaneByTheAutomationMode)
{
    auto* vox = chainOf ("Vox");
    ASSERT_NE (vox, nullptr);
    auto& transport = edit().getTransport();
    const juce::String lane ("gain.gain_db");

    // Mode off: the chain is told the hand moved its fader (a lane with points is overridden).
    ASSERT_TRUE (vox->writeAutomation (lane, juce::JSON::parse (R"([{"t_s": 0, "value": -12}, {"t_s": 60, "value": -12}])"),
                                       te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
    track ("Vox")->setAutomationMode (te::AutomationMode::read);
    EXPECT_FALSE (vox->overriddenTargets().contains (lane));
    manager->userMovedFader (0, stripPositionOf (-8.0), false);
    EXPECT_TRUE (vox->overriddenTargets().contains (lane));
    // The lane is emptied so that any point found after the next move would have been written by
    // that move.
    vox->clearAutomation (lane);

    // Stopped, touch: the level changes, no lane point.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    manager->userMovedFader (0, stripPositionOf (-7.0), false);
    EXPECT_NEAR (vox->getStemGainDb(), -7.0f, 1.0e-4f);
    EXPECT_FALSE (vox->isRiding (lane));
    EXPECT_FALSE (vox->laneHasPoints (lane));

    transport.ensureContextAllocated (true);
    transport.play (false);
    // Playback does not start within the call, and a ride needs a running transport, so the test
    // pumps messages for up to 5 seconds until it plays.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying(); }, 5000));

    // Latch, playing: the ride begins and outlives the hold.
    track ("Vox")->setAutomationMode (te::AutomationMode::latch);
    manager->userMovedFader (0, stripPositionOf (-4.0), false);
    EXPECT_TRUE (vox->isRiding (lane));
    host.now += dawcore::SurfaceWiring::holdMs + 1;
    surfaces().syncFaders();
    EXPECT_TRUE (vox->isRiding (lane));
    // The hold and the ride end separately: in latch mode the channel is no longer held, yet its
    // lane is still being ridden.
    EXPECT_FALSE (session->gainRides().held.contains ("Vox"));
    // Ends the latched ride by hand. Otherwise the ride seen in the touch part could be this one
    // and not a new one.
    vox->endRide (lane, transport.getPosition().inSeconds(), 0.0, false);

    // Touch, playing: the ride ends at the first tick after the hold of the last move.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    manager->userMovedFader (0, stripPositionOf (-2.0), false);
    EXPECT_TRUE (vox->isRiding (lane));
    // One millisecond short of the hold the ride must still run, and at exactly holdMs it must
    // end, which pins the boundary from both sides.
    host.now += dawcore::SurfaceWiring::holdMs - 1;
    surfaces().syncFaders();
    EXPECT_TRUE (vox->isRiding (lane));
    host.now += 1;
    surfaces().syncFaders();
    EXPECT_FALSE (vox->isRiding (lane));
    EXPECT_GT (vox->getLanes().size(), 0u);
    transport.stop (false, false);
}
