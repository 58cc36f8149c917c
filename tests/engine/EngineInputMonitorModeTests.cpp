/*
 * Checks how a destination's stored monitor mode and the device's own mode together decide whether
 * a track plays live input through. A table of cases is built into destinations and compared with
 * the direct query, the list of live tracks and a note actually played. Further tests cover when
 * the device's mode is read, how the stored mode behaves under undo, and which property changes
 * restart playback. Stored modes are plain integers: 0 is off, 1 automatic, 2 on, and -1 or no
 * value follows the device.
 */
#include "EngineInputSupport.h"

#include "engine/playback/TransportControl.h"

namespace engine_input_test
{
    using Mode = te::InputDevice::MonitorMode;

    class EngineInputMonitorMode : public InputEditTest {};

    // One destination to be built for a case. The mode is a juce::var and not a Mode, so that a
    // case can hold a missing value or a number outside the valid range.
    struct StoredDestination
    {
        juce::var storedMode;   // void: no "quorvelMonitorMode" at all
        bool armed;
    };

    // One row of the table. The order of the destinations matters, because the first with a usable
    // mode decides. With the device off and modes 3 then 2, the 3 is passed over and the 2 gives
    // true, although neither is armed.
    struct PlayThroughCase
    {
        const char* what;
        Mode deviceMode;
        std::vector<StoredDestination> destinations;   // all for track 0, in order
        bool expected;
    };

    // Expected values worked out by hand from the rule: skip stored values outside -1 … 2;
    // the first remaining destination of the track decides with its own mode, or the
    // device's for -1; automatic needs an armed destination of the track (any of them).
    const PlayThroughCase playThroughCases[] = {
        { "own mode off beats a device that is on",           Mode::on,        { { 0, true } },                        false },
        { "absent mode follows an automatic device, armed",   Mode::automatic, { { {}, true } },                       true  },
        { "absent mode follows an automatic device, unarmed", Mode::automatic, { { {}, false } },                      false },
        { "-1 follows an automatic device, armed",            Mode::automatic, { { -1, true } },                       true  },
        { "-1 follows an automatic device, unarmed",          Mode::automatic, { { -1, false } },                      false },
        { "-1 follows a device that is on",                   Mode::on,        { { -1, false } },                      true  },
        { "-1 follows a device that is off",                  Mode::off,       { { -1, true } },                       false },
        { "own mode on beats a device that is off",           Mode::off,       { { 2, false } },                       true  },
        { "own automatic, unarmed",                           Mode::on,        { { 1, false } },                       false },
        { "own automatic, another destination armed",         Mode::off,       { { 1, false }, { 2, true } },          true  },
        { "the first usable destination decides",             Mode::on,        { { 0, false }, { 2, true } },          false },
        { "3 is skipped, the next decides",                   Mode::off,       { { 3, false }, { 2, false } },         true  },
        { "-2 is skipped, the next decides",                  Mode::on,        { { -2, true }, { 0, true } },          false },
        { "only unusable values: nothing decides",            Mode::on,        { { 7, true }, { -5, true } },          false },
        { "unusable then absent follows the device",          Mode::on,        { { 42, false }, { {}, false } },       true  },
    };

    TEST_F (EngineInputMonitorMode, PlayThroughFollowsTheFirstUsableDestination)
    {
        for (const auto& c : playThroughCases)
        {
            SCOPED_TRACE (c.what);
            keys->setMonitorMode (c.deviceMode);
            // Destinations left from the previous case would stand ahead of the new ones and could
            // decide in their place.
            input().removeAllTargets (nullptr);

            // Another track's destination comes first and would play through: the walk must
            // pass it over.
            addDestination (track (1), 2, true);
            // Arming is looked at across the whole track, not just on the deciding destination:
            // modes 1 unarmed then 2 armed give true, because the automatic first one finds the
            // second armed.
            for (auto& d : c.destinations)
                addDestination (track (0), d.storedMode, d.armed);

            EXPECT_EQ (input().isLivePlayEnabled (track (0)), c.expected);
            // What the MIDI thread uses agrees, and so does a note played into the device.
            EXPECT_EQ (input().getLivePlayTracks().contains (&track (0)), c.expected);
            auto heard = playNote (60);
            EXPECT_EQ (heard.first, c.expected ? 1 : 0);
            // Track 1 has its own mode 2, so it hears the note whatever the device mode or track
            // 0's result.
            EXPECT_EQ (heard.second, 1);
        }
    }

    TEST_F (EngineInputMonitorMode, ATrackThatIsNotAnAudioTrackNeverPlaysThrough)
    {
        auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
        ASSERT_NE (folder, nullptr);

        keys->setMonitorMode (Mode::on);
        // The destination is put together by hand because setTarget refuses a folder, as the end
        // of the test checks. Both the device and the stored mode say on, so the kind of track is
        // what makes the answer false.
        juce::ValueTree d (te::IDs::INPUTDEVICEDESTINATION);
        folder->itemID.setProperty (d, te::IDs::targetID, nullptr);
        d.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), 2, nullptr);
        input().state.appendChild (d, nullptr);

        EXPECT_FALSE (input().isLivePlayEnabled (*folder));
        EXPECT_FALSE (input().setTarget (folder->itemID, false, nullptr).wasOk());
    }

    TEST_F (EngineInputMonitorMode, TheDevicesModeIsReadWhenAMessageArrives)
    {
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());

        // Nothing in the edit changes here: only the device's own mode.
        const std::pair<Mode, int> steps[] = { { Mode::off, 0 }, { Mode::on, 1 }, { Mode::automatic, 0 }, { Mode::on, 1 } };
        for (auto [mode, expected] : steps)
        {
            keys->setMonitorMode (mode);
            EXPECT_EQ (playNote (64).first, expected) << "device mode " << (int) mode;
        }

        // Arming is what turns automatic from 0 in the steps above to 1 here.
        input().setRecordingEnabled (track (0).itemID, true);
        keys->setMonitorMode (Mode::automatic);
        EXPECT_EQ (playNote (64).first, 1) << "automatic once armed";
    }

    TEST_F (EngineInputMonitorMode, TheDestinationKeepsItsModeInACachedMemberDefaultingToFollow)
    {
        const auto& id = te::InputDeviceInstance::quorvelMonitorModeID();
        // The literal fixes the name under which modes are stored; after a rename, values already
        // saved under the old name would no longer be found.
        EXPECT_EQ (id.toString(), juce::String ("quorvelMonitorMode"));
        EXPECT_EQ (&id, &te::InputDeviceInstance::quorvelMonitorModeID()) << "made once";

        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        auto* dest = input().getDestination (track (0).itemID);
        ASSERT_NE (dest, nullptr);
        EXPECT_FALSE (dest->state.hasProperty (id)) << "a new destination stores no mode";
        EXPECT_EQ (dest->quorvelMonitorMode.get(), -1);

        // This change goes through the undo manager, while setTarget above was given none. The
        // undo therefore takes back the mode and leaves the destination, so the pointer can still
        // be read.
        dest->state.setProperty (id, 2, &edit->getUndoManager());
        EXPECT_EQ (dest->quorvelMonitorMode.get(), 2);
        edit->undo();
        EXPECT_EQ (dest->quorvelMonitorMode.get(), -1) << "the mode is part of the edit's undo";
    }

    //==============================================================================
    TEST_F (EngineInputMonitorMode, AChangeRestartsPlaybackUnlessRecording)
    {
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        // A copied ValueTree refers to the same data, so changes made through it reach the
        // listeners of the destination's own state.
        auto dest = input().getDestination (track (0).itemID)->state;
        const auto& id = te::InputDeviceInstance::quorvelMonitorModeID();

        // Stopped: every change of the value rebuilds; other properties, the same value
        // again, or the property on the instance's own tree do not.
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (id, 0, nullptr); }), 1);
        // A ValueTree sends no change message when a property is set to the value it already has.
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (id, 0, nullptr); }), 0);
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (id, 2, nullptr); }), 1);
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty ("qorSomethingElse", 1, nullptr); }), 0);
        EXPECT_EQ (restartsAfter ([&] { input().state.setProperty (id, 1, nullptr); }), 0);
        // Removal counts as a change as well: the mode goes from 2 back to following the device.
        EXPECT_EQ (restartsAfter ([&] { dest.removeProperty (id, nullptr); }), 1);

        // Recording: the change is kept and decides play-through, without a rebuild.
        input().setRecordingEnabled (track (0).itemID, true);
        // Arming comes before record, so that the transport has an input to record from.
        auto& transport = edit->getTransport();
        ASSERT_TRUE (transport.record (false, true));
        ASSERT_TRUE (transport.isRecording());

        keys->setMonitorMode (Mode::on);
        // The mode was removed above, so until now the track followed the device, which is on.
        // Storing 0 silences it at once, armed or not, which shows that the new value takes effect
        // without a restart.
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (id, 0, nullptr); }), 0);
        EXPECT_FALSE (input().isLivePlayEnabled (track (0)));
        EXPECT_EQ (playNote (67).first, 0);

        transport.stop (false, false);
        ASSERT_FALSE (transport.isRecording());
        // The value goes from 0 to 2, a real change, so the single restart shows that the hold
        // ended with the recording.
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (id, 2, nullptr); }), 1);
    }

    TEST_F (EngineInputMonitorMode, AChangeWhilePlayingRestartsPlayback)
    {
        ASSERT_TRUE (input().setTarget (track (0).itemID, false, nullptr).wasOk());
        auto dest = input().getDestination (track (0).itemID)->state;

        auto& transport = edit->getTransport();
        transport.play (false);
        ASSERT_TRUE (transport.isPlaying());

        // Going from no stored mode to 1 is a change of value, and a running transport gives one
        // restart just as a stopped one does; recording is what holds it back.
        EXPECT_EQ (restartsAfter ([&] { dest.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), 1, nullptr); }), 1);
        transport.stop (false, false);
    }
}
