// A control surface's keys: each runs its catalogue command or shows its notice, the loop
// marks and marker steps read the playhead, the playhead keys are guarded and otherwise
// left to the engine, and parameter controls and key lights follow the window's rules.
#include "tests/app/AppSurfaceWindowFixture.h"

#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/plugins/VCAPlugin.h"

#include "engine/model/Track.h"

namespace app_surface_keys_tests
{
    using namespace app_surface_window;
    using Key = te::SurfaceKey;

    // Presses control surface keys and moves surface parameters against a session window, then
    // reads the result from two places: `seen`, the commands the window ran, and noticeText, what
    // it told the user. Replies come from the fixture's answers or from onCommandAnswer, so a test
    // decides whether a command succeeds. The return value matters as much: true means that the
    // window has claimed the key or parameter, false that it is left to the engine. Calls on `w`
    // ask the window alone, while calls on `manager` take the whole route, engine included. Each
    // step begins with forget(), so that earlier commands and notices do not count.
    struct KeyRow
    {
        // The number of a te::SurfaceKey, cast when the row is used.
        int key;
        // What the surface sends along with the key, such as the 120 of the tempo row.
        float value;
        const char* command;    // the command run, or empty
        const char* notice;     // the notice shown, or empty
    };

    // Each row fills in exactly one of command and notice, and the test picks its branch by which
    // one is empty. A key moved from a notice to a command needs both columns changed.
    const KeyRow keyRows[] = {
        { 0, 0.0f, "transport.play_pause", "" },
        { 4, 0.0f, "arrange.playhead_end", "" },
        { 20, 0.0f, "arrange.fit_width", "" },
        { 29, 0.0f, "edit.undo", "" },
        { 49, 0.0f, "view.toggle_browser", "" },
        { 56, 0.0f, "metronome.set", "" },
        { 63, 0.0f, "nav.down", "" },
        { 64, 0.0f, "nav.up", "" },
        { 66, 0.0f, "arrange.playhead_right", "" },
        { 16, 0.0f, "", "Save As is in the File menu" },
        { 31, 0.0f, "", "That key is not connected: stop, then undo the take" },
        { 32, 0.0f, "", "That key is not connected: stop, then undo the take" },
        { 36, 0.0f, "", "Paste Time and Delete Time are in the Edit menu, not on a control surface" },
        { 38, 0.0f, "", "Paste Time and Delete Time are in the Edit menu, not on a control surface" },
        { 41, 0.0f, "", "Tempo, time-signature and key changes are made on screen, not from a surface" },
        { 42, 0.0f, "", "Tempo, time-signature and key changes are made on screen, not from a surface" },
        { 43, 0.0f, "", "Tempo, time-signature and key changes are made on screen, not from a surface" },
        { 44, 120.0f, "", "The controller's own tempo is not the project's: set the tempo in the top bar" },
        { 45, 0.0f, "", "That key is not connected to anything in Quorvel" },
        { 46, 1.0f, "", "That key is not connected to anything in Quorvel" },
        { 47, 1.0f, "", "That key is not connected to anything in Quorvel" },
        { 48, 0.0f, "", "That key is not connected to anything in Quorvel" },
        { 50, 0.0f, "", "That key is not connected to anything in Quorvel" },
        { 51, 3.0f, "", "That key is not connected to anything in Quorvel" },
        { 58, 0.0f, "", "That key (follow incoming MIDI timecode) is not connected" },
        { 59, 0.0f, "", "Input monitoring is set on the track's header, not from a control surface" },
        { 61, 0.0f, "", "Nudge is not connected: the cursor keys move the playhead" },
        { 62, 0.0f, "", "Nudge is not connected: the cursor keys move the playhead" },
        { 67, 0.0f, "", "A plug-in's power switch is in the dock, not on a control surface" },
        { 68, 0.0f, "", "Solo a track with its strip's SOLO key" },
        { 69, 0.0f, "", "That key is not connected: it would switch every plug-in on the track off" },
        { 70, 0.0f, "", "That key is not connected: it would switch every plug-in on the master off" },
        { 71, 1.0f, "", "A plug-in's presets are picked in its window, not from a control surface" },
    };
}

using namespace app_surface_keys_tests;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AppSurfaceKeys : public SurfaceWindow {};

TEST_F (AppSurfaceKeys, EachKeyRunsItsCommandOrShowsItsNotice)
{
    // Lets commands without a prepared answer succeed, so a failure notice cannot get in the way
    // of the checks.
    answerAll = true;

    for (const auto& row : keyRows)
    {
        SCOPED_TRACE ("key " + std::to_string (row.key));
        forget();
        // Both kinds of key are claimed: a key that just explains itself must not reach the engine
        // either.
        EXPECT_TRUE (w->surfacePressedKey ((Key) row.key, row.value));

        // Looks at the first character, so an empty string means that the row expects a notice.
        if (*row.command != 0)
        {
            ASSERT_EQ (seen.size(), 1u);
            EXPECT_EQ (seen[0].key, row.command);
            // A command that succeeds is silent.
            EXPECT_TRUE (w->noticeText.isEmpty());
        }
        else
        {
            EXPECT_TRUE (seen.empty());
            EXPECT_EQ (w->noticeText, row.notice);
        }
    }

    // Go to marker: the value truncated is the index.
    forget();
    w->surfacePressedKey (Key::goToMarker, 2.7f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "transport.go_to_marker");
    EXPECT_EQ ((int) seen[0].args["index"], 2);
}

TEST_F (AppSurfaceKeys, TheMackieKeysReachTheDispatchThroughTheSurfaceInput)
{
    answerAll = true;
    // Notes as a Mackie surface sends them. The test covers the step from note to key, which the
    // table above skips by calling the window directly.
    const std::pair<int, const char*> rows[] = {
        { te::mackie::play, "transport.play_pause" },
        { te::mackie::stop, "transport.stop" },
        { te::mackie::undo, "edit.undo" },
        { te::mackie::click, "metronome.set" },
    };

    for (auto [note, command] : rows)
    {
        SCOPED_TRACE (command);
        forget();
        // Comes in as a note from the surface, so the engine's own decoding and its call into the
        // window both take part.
        pressNote (note);
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].key, command);
    }
}

TEST_F (AppSurfaceKeys, KeysAreClaimedSilentlyWithoutAnEditInTheBackgroundAndPastTheTable)
{
    answerAll = true;
    forget();
    // 72 is one past the last key in the table. It is claimed without a command or a notice, so an
    // unknown key does nothing at all.
    EXPECT_TRUE (w->surfacePressedKey ((Key) 72, 0.0f));
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (w->noticeText.isEmpty());

    // From here on the keys are ones that would otherwise run a command, show a notice or be left
    // to the engine, one of each.
    w->backgrounded = true;
    EXPECT_TRUE (w->surfacePressedKey (Key::play, 0.0f));
    EXPECT_TRUE (w->surfacePressedKey (Key::saveAs, 0.0f));
    EXPECT_TRUE (w->surfacePressedKey (Key::fastForward, 1.0f)) << "the background claims the wind too";
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (w->noticeText.isEmpty());
    // Asks the engine itself, since a wind would show neither as a command nor as a notice.
    EXPECT_EQ (manager->getWindDirection(), 0);
}

TEST_F (AppSurfaceKeys, AFailedCommandShowsItsErrorOrThatItDidNotApply)
{
    // One failure with a reason and one without. The reason is shown as it stands; without one the
    // window falls back on a general text.
    answers["transport.stop"] = juce::JSON::parse (R"({"ok": false, "error": "nothing to stop"})");
    answers["transport.record"] = juce::JSON::parse (R"({"ok": false})");
    forget();
    w->surfacePressedKey (Key::stop, 0.0f);
    EXPECT_EQ (w->noticeText, "nothing to stop");
    forget();
    w->surfacePressedKey (Key::record, 0.0f);
    EXPECT_EQ (w->noticeText, "that didn't apply");
}

TEST_F (AppSurfaceKeys, TheSameNoticeWithin2500MsIsShownOnce)
{
    forget();
    w->surfaceSay ("first");
    EXPECT_EQ (w->noticeText, "first");
    // The time comes from the test's clock, so the 2500 ms below pass without waiting.
    EXPECT_EQ (w->noticeAt, clock->nowMs());

    // Cleared by hand, so that a repeat held back leaves it empty and a repeat shown fills it
    // again.
    w->noticeText = {};
    clock->advance (2500);
    w->surfaceSay ("first");
    EXPECT_TRUE (w->noticeText.isEmpty()) << "a repeat within 2500 ms";

    // The text held back a moment ago did not restart the wait: the 2501 ms are counted from the
    // time it was last shown.
    clock->advance (1);
    w->surfaceSay ("first");
    EXPECT_EQ (w->noticeText, "first") << "2501 ms after";

    // The clock has not moved since the last notice, so it is the different text alone that lets
    // this one through.
    w->surfaceSay ("second");
    EXPECT_EQ (w->noticeText, "second") << "another text is shown at once";
}

TEST_F (AppSurfaceKeys, LoopMarksAndMarkerStepsReadThePlayhead)
{
    answerAll = true;
    auto& transport = w->getEdit()->getTransport();

    // One press of a loop mark: the playhead and loop before it, and the range that the command
    // should ask for.
    struct LoopRow
    {
        Key key;
        double at, loopStart, loopEnd;
        // Beats in a bar, always over 4. It sets the length of the bar used when the other end of
        // the loop cannot stay.
        int numerator;
        double start, end;
    };

    // A 4/4 bar lasts 2 s at this tempo and a 1/4 bar 0.5 s. In the first row the old end is 0.04
    // s after the new start, so it becomes 10 + 2 = 12. In the fourth the old start, 4, lies after
    // the new end, 1, and 1 - 2 is raised to 0.
    const LoopRow rows[] = {
        { Key::markIn, 10.0, 2.0, 10.04, 4, 10.0, 12.0 },       // the end too close: one bar on
        { Key::markIn, 10.0, 2.0, 10.04, 1, 10.0, 10.5 },       // in 1/4 a bar is one beat
        { Key::markIn, 10.0, 2.0, 20.0, 4, 10.0, 20.0 },        // the end is kept
        { Key::markOut, 1.0, 4.0, 20.0, 4, 0.0, 1.0 },          // one bar back, not below 0
        { Key::markOut, 10.0, 2.0, 20.0, 4, 2.0, 10.0 },        // the start is kept
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.at);
        // Changes the first time signature of the edit in place, so the next row has to set its
        // own again.
        w->getEdit()->tempoSequence.getTimeSig (0)->setStringTimeSig (juce::String (row.numerator) + "/4");
        transport.setLoopRange ({ te::TimePosition::fromSeconds (row.loopStart), te::TimePosition::fromSeconds (row.loopEnd) });
        transport.setPosition (te::TimePosition::fromSeconds (row.at));
        forget();
        w->surfacePressedKey (row.key, 0.0f);
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].key, "arrange.loop_selection");
        EXPECT_NEAR ((double) seen[0].args["start_s"], row.start, 1.0e-6);
        EXPECT_NEAR ((double) seen[0].args["end_s"], row.end, 1.0e-6);
        // The mark moves the range and passes the looping state on unchanged; it does not switch
        // looping on.
        EXPECT_EQ ((bool) seen[0].args["on"], transport.looping.get());
    }

    // One marker step: an index of 0 or more expects the jump to that marker, -1 expects the
    // notice and no command.
    struct MarkerRow
    {
        Key key;
        double at;
        int index;
        const char* notice;
    };

    // From 4.0 the next marker is index 1, and from 9.0 the previous one is index 1 too. At 4.0005
    // there is nothing to step back to, and after 9.0 nothing to step on to.
    const MarkerRow markerRows[] = {
        { Key::nextMarker, 4.0, 1, "" },
        { Key::previousMarker, 4.0005, -1, "no marker before the playhead" },
        { Key::nextMarker, 9.0, -1, "no marker after the playhead" },
        { Key::previousMarker, 9.0, 1, "" },
    };

    for (const auto& row : markerRows)
    {
        SCOPED_TRACE (row.at);
        transport.setPosition (te::TimePosition::fromSeconds (row.at));
        forget();
        w->surfacePressedKey (row.key, 0.0f);

        if (row.index >= 0)
        {
            ASSERT_EQ (seen.size(), 1u);
            EXPECT_EQ (seen[0].key, "transport.go_to_marker");
            EXPECT_EQ ((int) seen[0].args["index"], row.index);
        }
        else
        {
            EXPECT_TRUE (seen.empty());
            EXPECT_EQ (w->noticeText, row.notice);
        }
    }
}

TEST_F (AppSurfaceKeys, ThePlayheadKeysAreGuardedAndOtherwiseWindAndScrub)
{
    auto& transport = w->getEdit()->getTransport();
    auto* surface = mcu->getControlSurface();

    // A render holds the project.
    w->exportRunning = true;
    forget();
    EXPECT_TRUE (w->surfacePressedKey (Key::rewind, 1.0f));
    EXPECT_EQ (w->noticeText, "a render has this project: the playhead moves when it has finished");
    // Even under the guard a release has to get through, or a wind that began before the render
    // would never be told to stop.
    EXPECT_FALSE (w->surfacePressedKey (Key::rewind, 0.0f)) << "a release is the engine's";
    w->exportRunning = false;

    // Otherwise the engine winds while the key is held, and the release stops it.
    transport.setPosition (te::TimePosition::fromSeconds (2.0));
    forget();
    // Sent through the manager: the window declines the key, and the engine then starts the wind.
    manager->userPressedKey (*surface, Key::fastForward, 1.0f);
    EXPECT_TRUE (w->noticeText.isEmpty());
    EXPECT_EQ (manager->getWindDirection(), 1);
    // The wind moves the playhead while messages run, so the test waits for half a second of
    // travel, from 2.0 to past 2.5.
    qtest::pumpUntil ([&] { return transport.getPosition().inSeconds() > 2.5; }, 5000);
    EXPECT_GT (transport.getPosition().inSeconds(), 2.5);

    manager->userPressedKey (*surface, Key::fastForward, 0.0f);
    EXPECT_EQ (manager->getWindDirection(), 0);
    const double stopped = transport.getPosition().inSeconds();
    // Gives a wind that had not really stopped 200 ms in which to show itself.
    qtest::pumpFor (200);
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), stopped);

    // Four jog ticks move the playhead by four of the engine's steps.
    transport.setPosition (te::TimePosition::fromSeconds (3.0));
    manager->userPressedKey (*surface, Key::jogWheel, 4.0f);
    EXPECT_NEAR (transport.getPosition().inSeconds(), 3.0 + 4 * te::constants::surfaceJogSecondsPerTick, 1.0e-6);
    // A hundred ticks back is further than the playhead has to go, so it is held at 0.
    manager->userPressedKey (*surface, Key::jogWheel, -100.0f);
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), 0.0) << "never before the start";
}

TEST_F (AppSurfaceKeys, AutomationArmAllFreezeAndClearSolos)
{
    // Re-enable: the notice reads the reply's count.
    const std::pair<int, const char*> reenable[] = {
        { 0, "automation always plays here: nothing was overridden" },
        { 1, "automation re-enabled on 1 control" },
        { 3, "automation re-enabled on 3 controls" },
    };

    for (auto [count, notice] : reenable)
    {
        // The count is placed in the reply, because the notice is made from what the command
        // answered and not from the edit.
        answers["automation.reenable"] = juce::JSON::parse ("{\"ok\": true, \"reenabled\": " + juce::String (count) + "}");
        forget();
        w->surfacePressedKey (Key::automationReading, 0.0f);
        EXPECT_EQ (w->noticeText, notice);
    }

    forget();
    answerAll = true;
    // Drops the prepared reply, so that later commands get the general success.
    answers.clear();
    w->surfacePressedKey (Key::automationWriting, 0.0f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "automation.record");
    EXPECT_TRUE ((bool) seen[0].args["armed"]);

    // Arm all: none armed, one of three replies failing.
    int replies = 0;
    w->onCommandAnswer = [&] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
    {
        if (key != "record.arm")
            return std::nullopt;

        return juce::JSON::parse (++replies == 2 ? R"({"ok": false, "error": "Gtr has no input"})" : R"({"ok": true})");
    };
    forget();
    w->surfacePressedKey (Key::armAll, 0.0f);
    // One command for each channel. A failure in the middle does not stop the rest, so there are
    // three.
    ASSERT_EQ (commandKeys(), "record.arm,record.arm,record.arm");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    EXPECT_TRUE ((bool) seen[0].args["on"]);
    // Both halves are reported: how many were armed, and why one was not. fromUTF8 is needed for
    // the dash, as a plain char pointer is read as ASCII.
    EXPECT_EQ (w->noticeText, juce::String::fromUTF8 ("armed 2 tracks \xe2\x80\x94 Gtr has no input"));

    // All failing: the first error alone.
    w->onCommandAnswer = [&] (const juce::String&, const juce::var&) -> std::optional<juce::var>
    {
        return juce::JSON::parse (R"({"ok": false, "error": "no inputs"})");
    };
    forget();
    w->surfacePressedKey (Key::armAll, 0.0f);
    // With nothing armed the count is left out, and the error is not repeated for each track.
    EXPECT_EQ (w->noticeText, "no inputs");

    // Freeze: without a selected track a notice; with Vox the command runs after the key.
    answerAll = true;
    // Takes the place of the handlers above and refers to none of the test's local variables, so
    // it can stay set when the test ends.
    w->onCommandAnswer = [this] (const juce::String&, const juce::var&) -> std::optional<juce::var>
    {
        return juce::JSON::parse (R"({"ok": true})");
    };
    // Freeze works on the selected track, so without a selection there is nothing to send.
    w->focusedNode = {};
    forget();
    w->surfacePressedKey (Key::freeze, 0.0f);
    EXPECT_EQ (w->noticeText, "select a track to freeze it");

    w->focusedNode = "Vox";
    forget();
    EXPECT_TRUE (w->surfacePressedKey (Key::freeze, 0.0f));
    EXPECT_TRUE (seen.empty()) << "the freeze runs after the key answered";
    // The key has posted the freeze as a message, so it runs once messages are pumped.
    qtest::pumpUntil ([&] { return ! seen.empty(); }, 2000);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "track.freeze");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    EXPECT_TRUE ((bool) seen[0].args["on"]);

    // Clear solos: every soloed track, bus and return, never the sink.
    for (const auto* name : { "Gtr", "bus:Drums", "return:A", "sink:null" })
        track (name)->setSolo (true);

    forget();
    w->surfacePressedKey (Key::clearAllSolo, 0.0f);
    juce::StringArray cleared;

    for (auto& c : seen)
    {
        EXPECT_EQ (c.key, "track.solo");
        EXPECT_FALSE ((bool) c.args["on"]);
        cleared.add (c.args["track"].toString());
    }

    // The order is the window's, not that of the loop above. Vox and Keys are missing because they
    // were not soloed.
    EXPECT_EQ (cleared.joinIntoString (","), "Gtr,return:A,bus:Drums");
}

TEST_F (AppSurfaceKeys, ArmAllWithoutChannelsAndDisarmingWhenOneIsArmed)
{
    answerAll = true;
    auto& inputs = w->getEdit()->getEditInputDevices();
    auto& devices = w->getEngine().getDeviceManager();
    // A virtual device gives the test an input to arm without any MIDI hardware.
    auto& keysIn = devices.createVirtualMidiDevice ("QSurf Keys");
    // Lets the messages that follow a new device run before its input instance is asked for.
    qtest::pumpFor (20);

    // Keys (a MIDI track) asks the MIDI arming; an input armed for it counts.
    auto* instance = inputs.getInstanceForDevice (keysIn);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setTarget (track ("Keys")->itemID, false, nullptr).wasOk());
    // Arming is set for one input and one track together, so feeding a track is not enough to arm
    // it.
    instance->setRecordingEnabled (track ("Keys")->itemID, true);
    w->getEdit()->getTransport().ensureContextAllocated();
    // Compared with the session's own MIDI arming check and not with a fixed value, so the surface
    // and the rest of the program must give the same answer.
    EXPECT_EQ (w->surfaceTrackArmed (*track ("Keys")), dawsession::isTrackMidiArmed (*w->getEdit(), *track ("Keys")));
    EXPECT_FALSE (w->surfaceTrackArmed (*track ("Vox"))) << "no input feeds Vox";

    // An audio track asks its input instance: the MIDI input feeding Vox is armed for it.
    ASSERT_TRUE (instance->setTarget (track ("Vox")->itemID, false, nullptr).wasOk());
    instance->setRecordingEnabled (track ("Vox")->itemID, true);
    EXPECT_TRUE (w->surfaceTrackArmed (*track ("Vox")));

    forget();
    w->surfacePressedKey (Key::armAll, 0.0f);
    // One armed channel is enough to turn the key round: all three get a command with "on" false,
    // those not armed included.
    ASSERT_EQ (commandKeys(), "record.arm,record.arm,record.arm");
    EXPECT_FALSE ((bool) seen[0].args["on"]);
    EXPECT_EQ (w->noticeText, "disarmed 3 tracks");

    // A name that begins with "bus:" makes a track a bus to the window, so after the renaming no
    // channel is left.
    for (const auto* name : { "Vox", "Gtr", "Keys" })
        track (name)->setName (juce::String ("bus:") + name);

    forget();
    w->surfacePressedKey (Key::armAll, 0.0f);
    EXPECT_TRUE (seen.empty());
    // Without channels none counts as armed, so the key takes the arming side and reports 0 rather
    // than staying silent.
    EXPECT_EQ (w->noticeText, "armed 0 tracks");
}

TEST_F (AppSurfaceKeys, ParameterControlsFollowTheWindowsRules)
{
    answerAll = true;
    auto* volume = track ("Vox")->getVolumePlugin();
    ASSERT_NE (volume, nullptr);

    forget();
    manager->userMovedParameter (*volume->panParam, 0.75f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "track.set_pan");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    // The parameter runs from 0 to 1 and the command's pan from -1 to 1: 0.75 * 2 - 1 = 0.5.
    EXPECT_NEAR ((double) seen[0].args["pan"], 0.5, 1.0e-6);

    // Read before the move, to show afterwards that the engine did not apply it either.
    const float level = volume->getSliderPos();
    forget();
    // The window claims this move with a notice in place of a command, so the level stays where it
    // was.
    manager->userMovedParameter (*volume->volParam, 0.1f);
    EXPECT_TRUE (seen.empty());
    EXPECT_EQ (w->noticeText, "That level stays at 0 dB here: use the track's fader");
    EXPECT_FLOAT_EQ (volume->getSliderPos(), level);
    forget();
    // A press is handled apart from a move: the pan that ran a command when turned gives the
    // notice when pressed.
    manager->userPressedParameter (*volume->panParam);
    EXPECT_EQ (w->noticeText, "That level stays at 0 dB here: use the track's fader");

    forget();
    // The send is addressed by the name of its return, here A, and not by the plug-in that holds
    // the parameter.
    manager->userMovedParameter (*voxSend->gainParam, 0.5f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "send.set");
    EXPECT_EQ (seen[0].args["return"].toString(), "A");
    forget();
    manager->userPressedParameter (*voxSend->gainParam);
    EXPECT_EQ (w->noticeText, "A send has no switch: turn it all the way down to take it out");

    // In the background every parameter is claimed and ignored.
    w->backgrounded = true;
    forget();
    manager->userMovedParameter (*volume->panParam, 0.25f);
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (w->noticeText.isEmpty());
}

TEST_F (AppSurfaceKeys, TheLightHookShowsAutomationArmingAndLeavesSnapWithoutAView)
{
    // Puts all tracks in read mode, so the light starts from a known state whatever mode they had.
    for (auto* t : te::getAudioTracks (*w->getEdit()))
        t->setAutomationMode (te::AutomationMode::read);

    ASSERT_TRUE (manager->keyLightOverride != nullptr);
    // An override that holds false differs from one without a value: false forces the light off,
    // no value leaves it to the engine.
    EXPECT_EQ (manager->keyLightOverride (Key::automationWriting), std::optional<bool> (false));
    // The second argument is the state the engine would show. The override wins over it, here by
    // turning true into off.
    EXPECT_FALSE (manager->getKeyLightToShow (Key::automationWriting, true));

    // One track in touch mode is enough to light the key.
    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    EXPECT_TRUE (manager->getKeyLightToShow (Key::automationWriting, false));

    // The arrange view may or may not exist in this window, so both cases are handled. Without it
    // there is no snap state to show, and the engine's light stands.
    if (w->arrangeView == nullptr)
    {
        EXPECT_FALSE (manager->keyLightOverride (Key::snap).has_value());
        EXPECT_FALSE (manager->keyLightOverride (Key::scroll).has_value());
    }
    else
    {
        EXPECT_EQ (manager->keyLightOverride (Key::snap), std::optional<bool> (w->arrangeView->snapOn));
    }

    // The play light is the engine's own, so the hook must give no value for it.
    EXPECT_FALSE (manager->keyLightOverride (Key::play).has_value());
}

TEST_F (AppSurfaceKeys, MixerParametersExplainThemselvesAndOtherEditsAreIgnored)
{
    answerAll = true;
    auto& edit = *w->getEdit();
    auto vca = edit.getPluginCache().createNewPlugin (te::VCAPlugin::xmlTypeName, {});
    ASSERT_NE (vca, nullptr);
    track ("Gtr")->pluginList.insertPlugin (vca, 0);
    // Makes sure that there is a parameter 0 before it is used below.
    ASSERT_GT (vca->getNumAutomatableParameters(), 0);

    forget();
    // A VCA's level belongs to the mixer, so the window claims the move and explains it instead of
    // passing it on.
    EXPECT_TRUE (w->surfaceMovedParameter (*vca->getAutomatableParameter (0), 0.5f, false));
    EXPECT_EQ (w->noticeText, "That control is the mixer's, not a control surface's");
    EXPECT_TRUE (seen.empty());

    // Any other plug-in's parameter is left to the engine, which moves it.
    auto filter = edit.getPluginCache().createNewPlugin ("lowpass", {});
    ASSERT_NE (filter, nullptr);
    track ("Gtr")->pluginList.insertPlugin (filter, 0);
    ASSERT_GT (filter->getNumAutomatableParameters(), 0);
    // False hands the parameter to the engine. Both forms of the call are checked, as claiming
    // either would cut the plug-in off from the surface.
    EXPECT_FALSE (w->surfaceMovedParameter (*filter->getAutomatableParameter (0), 0.5f, false));
    EXPECT_FALSE (w->surfaceMovedParameter (*filter->getAutomatableParameter (0), 0.0f, true));

    // A parameter of another edit is claimed and ignored.
    auto other = te::createEmptyEdit (w->getEngine(), {});
    auto* otherVolume = te::getAudioTracks (*other).getFirst()->getVolumePlugin();
    ASSERT_NE (otherVolume, nullptr);
    const float pan = otherVolume->getPan();
    forget();
    // Calls the hook itself, to read its answer: true keeps the engine from moving the parameter.
    EXPECT_TRUE (manager->onParameterMoved (*otherVolume->panParam, 1.0f));
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (w->noticeText.isEmpty());
    EXPECT_FLOAT_EQ (otherVolume->getPan(), pan);
}

TEST_F (AppSurfaceKeys, AFreezeAfterTheWindowWentAwayRunsNothing)
{
    answerAll = true;
    w->focusedNode = "Vox";
    forget();
    // Answers at once and leaves the freeze waiting as a message, which has not run when the
    // window goes.
    EXPECT_TRUE (w->surfacePressedKey (Key::freeze, 0.0f));
    w->onCommandSeen = nullptr;
    // The manager belongs to the engine and not to the window, so its callback is taken off here,
    // while the window can still be asked for the engine.
    w->getEngine().getExternalControllerManager().onMidiOutput = nullptr;
    w.reset();

    // The posted call finds no window and does nothing.
    bool ran = false;
    // Messages run in the order they were posted, so once this one has run the freeze posted
    // before it has had its turn.
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ran; }, 10000));
    EXPECT_TRUE (seen.empty());
}

TEST_F (AppSurfaceKeys, WhileRecordingThePlayheadKeysExplainAndTheReleaseIsTheEngines)
{
    auto& transport = w->getEdit()->getTransport();

    // A wind under way stops when the take starts.
    manager->userPressedKey (*mcu->getControlSurface(), Key::fastForward, 1.0f);
    ASSERT_EQ (manager->getWindDirection(), 1);
    // The second argument lets the take start although no input is armed.
    ASSERT_TRUE (transport.record (false, true));
    // The wind is not stopped within record() itself, so the test waits for it.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return manager->getWindDirection() == 0; }, 10000));
    ASSERT_TRUE (transport.isRecording());

    forget();
    // The key held down before the take comes up during it. That release goes to the engine and
    // must not bring up the notice.
    EXPECT_FALSE (w->surfacePressedKey (Key::rewind, 0.0f));
    EXPECT_TRUE (w->noticeText.isEmpty()) << "a release shows nothing";

    for (auto key : { Key::rewind, Key::fastForward, Key::jogWheel })
    {
        forget();
        // The jog wheel sends a number of ticks and the other two send 1 for a press; all are
        // non-zero, so none is taken for a release.
        EXPECT_TRUE (w->surfacePressedKey (key, key == Key::jogWheel ? 2.0f : 1.0f));
        EXPECT_EQ (w->noticeText, juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
    }

    // None of the claimed presses started a wind behind the notice.
    EXPECT_EQ (manager->getWindDirection(), 0);
    // Ends the take and throws the recording away, so the window is closed with the transport at
    // rest.
    transport.stop (true, false);
}
