// A control surface's keys on a headless session: each runs its catalogue command or shows its
// notice, the loop marks and marker steps read the playhead, the playhead keys are guarded and
// otherwise left to the engine, and parameter controls and key lights follow the session's
// rules (daw/core/SurfaceKeys.cpp). The faders and strips are CoreSurfaceStripsTests.cpp.
#include "tests/support/CoreSurfaceFixture.h"

#include "daw/core/export/ExportRun.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Track.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace core_surface_keys_tests
{
    namespace te = tracktion::engine;
    using Key = te::SurfaceKey;

    /** Counts the ticks of a timer at the engine's wind step: how long a wind that still ran
        would have needed to move the playhead. */
    struct WindSteps : private juce::Timer
    {
        // Counting starts when the object is made, so make it at the moment the wait should begin.
        // JUCE delivers timer callbacks on the message thread, so the count moves only while the
        // test pumps messages, and a plain int is enough.
        WindSteps()           { startTimer (te::constants::surfaceWindStepMs); }
        ~WindSteps() override { stopTimer(); }
        void timerCallback() override { ++count; }
        int count = 0;
    };

    // One press and its outcome. In each row one of the two texts is set and the other is empty:
    // the test branches on the command, and a row with a command expects no notice at all.
    struct KeyRow
    {
        // The raw number, cast to Key when pressed. The rows therefore pin the numeric values of
        // the enum: renumbering it would make a row press a different key.
        int key;
        float value;
        const char* command;    // the command run, or empty
        const char* notice;     // the notice shown, or empty
    };

    // Keys whose outcome depends on the playhead, the selected track, the arming or a reply are
    // left to tests of their own below. The order of the rows does not matter, because the test
    // calls forget() before each press.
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

    // Adds nothing to the shared surface fixture beyond a suite name. The tests rely on what that
    // fixture sets up: the tracks Vox, Gtr and Keys, the bus "bus:Drums", the return "return:A",
    // the track "sink:null", a send from Vox to A, and the markers.
    class CoreSurfaceKeys : public qtest::SurfaceSessionTest {};
}

using namespace core_surface_keys_tests;

TEST_F (CoreSurfaceKeys, EachKeyRunsItsCommandOrShowsItsNotice)
{
    answerAll = true;

    for (const auto& row : keyRows)
    {
        SCOPED_TRACE ("key " + std::to_string (row.key));
        forget();
        // True means the key is claimed, so the engine does nothing of its own with it. That holds
        // for a key that only shows a notice as well as for one that runs a command.
        EXPECT_TRUE (surfaces().pressedKey ((Key) row.key, row.value));

        // Tests the first character: an empty command string begins with its terminator, so key
        // 16, for example, takes the notice branch.
        if (*row.command != 0)
        {
            // An ASSERT here, not an EXPECT, because the next line indexes seen[0]; a failed
            // ASSERT leaves the test before that.
            ASSERT_EQ (seen.size(), 1u);
            EXPECT_EQ (seen[0].key, row.command);
            EXPECT_TRUE (host.notice.isEmpty());
        }
        else
        {
            EXPECT_TRUE (seen.empty());
            EXPECT_EQ (host.notice, row.notice);
        }
    }

    // Go to marker: the value truncated is the index.
    forget();
    // 2.7 tells truncation from rounding: truncated it gives index 2, rounded it would give 3.
    surfaces().pressedKey (Key::goToMarker, 2.7f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "transport.go_to_marker");
    EXPECT_EQ ((int) seen[0].args["index"], 2);
}

TEST_F (CoreSurfaceKeys, TheMackieKeysReachTheDispatchThroughTheSurfaceInput)
{
    answerAll = true;
    // The numbers are the Mackie protocol's notes, not Key values. Stop appears here though it has
    // no row in keyRows.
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
        // The press enters as a note from the device instead of through pressedKey, so this also
        // covers the translation from note to key, which the table test bypasses.
        pressNote (note);
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].key, command);
    }
}

TEST_F (CoreSurfaceKeys, KeysAreClaimedSilentlyWithoutAnEditInTheBackgroundAndPastTheTable)
{
    answerAll = true;
    forget();
    // 72 is one more than the highest key in keyRows. An unknown key is still claimed, with
    // neither a command nor a notice.
    EXPECT_TRUE (surfaces().pressedKey ((Key) 72, 0.0f));
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (host.notice.isEmpty());

    // The three presses below stand for the three outcomes a key can otherwise have: play runs a
    // command, saveAs shows a notice and fastForward is handed to the engine. Held off, all three
    // are claimed and nothing happens.
    host.heldOff = true;
    EXPECT_TRUE (surfaces().pressedKey (Key::play, 0.0f));
    EXPECT_TRUE (surfaces().pressedKey (Key::saveAs, 0.0f));
    EXPECT_TRUE (surfaces().pressedKey (Key::fastForward, 1.0f)) << "the background claims the wind too";
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (host.notice.isEmpty());
    // 0 means no wind is running; a forward wind reads 1.
    EXPECT_EQ (manager->getWindDirection(), 0);
}

TEST_F (CoreSurfaceKeys, AFailedCommandShowsItsErrorOrThatItDidNotApply)
{
    // One failing reply with an error text and one without: the first text is shown as it is, the
    // second falls back to a general sentence.
    answers["transport.stop"] = juce::JSON::parse (R"({"ok": false, "error": "nothing to stop"})");
    answers["transport.record"] = juce::JSON::parse (R"({"ok": false})");
    forget();
    surfaces().pressedKey (Key::stop, 0.0f);
    EXPECT_EQ (host.notice, "nothing to stop");
    forget();
    surfaces().pressedKey (Key::record, 0.0f);
    EXPECT_EQ (host.notice, "that didn't apply");
}

TEST_F (CoreSurfaceKeys, TheSameNoticeWithin2500MsIsShownOnce)
{
    forget();
    surfaces().say ("first");
    EXPECT_EQ (host.notice, "first");
    // The time comes from the host's clock, host.now, so the test can move it forward without
    // waiting.
    EXPECT_EQ (surfaces().noticeAt, host.now);

    // Clears only what the host shows, so that a new call can be seen. The surfaces keep their own
    // record of the last text and its time, which is why the repeat below is still suppressed.
    host.notice = {};
    // Exactly 2500 ms still counts as a repeat: the limit is inclusive.
    host.now += 2500;
    surfaces().say ("first");
    EXPECT_TRUE (host.notice.isEmpty()) << "a repeat within 2500 ms";

    // The interval runs from the last notice shown, not from the last attempt. Had the suppressed
    // repeat restarted it, only 1 ms would have passed here and the text would stay hidden.
    host.now += 1;
    surfaces().say ("first");
    EXPECT_EQ (host.notice, "first") << "2501 ms after";

    // The clock has not moved since the last notice, so the suppression applies to a repeated text
    // and not to notices in general.
    surfaces().say ("second");
    EXPECT_EQ (host.notice, "second") << "another text is shown at once";
}

TEST_F (CoreSurfaceKeys, LoopMarksAndMarkerStepsReadThePlayhead)
{
    answerAll = true;
    auto& transport = edit().getTransport();

    // The playhead (at), the loop before the press and the time signature's numerator go in; start
    // and end are what the command must carry, in seconds.
    struct LoopRow
    {
        Key key;
        double at, loopStart, loopEnd;
        int numerator;
        double start, end;
    };

    // The expected values take a bar as 2 s in 4/4 and 0.5 s in 1/4, which is 120 beats a minute.
    // In the first row the old end is 0.04 s after the mark, so the end becomes 10 + 2 = 12. In
    // the fourth the old start, 4, lies after the mark at 1, so the start would be 1 - 2 = -1 and
    // is held at 0.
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
        // Must be set before the press, since the key works out the length of a bar from the
        // signature in force at that moment.
        edit().tempoSequence.getTimeSig (0)->setStringTimeSig (juce::String (row.numerator) + "/4");
        transport.setLoopRange ({ te::TimePosition::fromSeconds (row.loopStart), te::TimePosition::fromSeconds (row.loopEnd) });
        transport.setPosition (te::TimePosition::fromSeconds (row.at));
        forget();
        surfaces().pressedKey (row.key, 0.0f);
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].key, "arrange.loop_selection");
        EXPECT_NEAR ((double) seen[0].args["start_s"], row.start, 1.0e-6);
        EXPECT_NEAR ((double) seen[0].args["end_s"], row.end, 1.0e-6);
        // Marking passes on the current looping state, so moving a loop edge neither switches the
        // loop on nor off.
        EXPECT_EQ ((bool) seen[0].args["on"], transport.looping.get());
    }

    // An index of -1 means that no command may run and the notice is expected instead.
    struct MarkerRow
    {
        Key key;
        double at;
        int index;
        const char* notice;
    };

    // The second row stands 0.5 ms past 4.0 and finds no marker before it, while the first finds
    // marker 1 as the next from 4.0. A marker that close behind the playhead counts as the one it
    // stands on, so a step back does not land on it again.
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
        surfaces().pressedKey (row.key, 0.0f);

        // Compared with 0 inclusive, because 0 is a valid marker index.
        if (row.index >= 0)
        {
            ASSERT_EQ (seen.size(), 1u);
            EXPECT_EQ (seen[0].key, "transport.go_to_marker");
            EXPECT_EQ ((int) seen[0].args["index"], row.index);
        }
        else
        {
            EXPECT_TRUE (seen.empty());
            EXPECT_EQ (host.notice, row.notice);
        }
    }
}

TEST_F (CoreSurfaceKeys, ThePlayheadKeysAreGuardedAndOtherwiseWindAndScrub)
{
    auto& transport = edit().getTransport();
    auto* surface = mcu->getControlSurface();

    // A render holds the project.
    session->exportRun().running = true;
    forget();
    EXPECT_TRUE (surfaces().pressedKey (Key::rewind, 1.0f));
    EXPECT_EQ (host.notice, "a render has this project: the playhead moves when it has finished");
    // The guard stops presses only. If a release were claimed too, the engine would never see it,
    // and a wind begun before the render would have nothing to end it.
    EXPECT_FALSE (surfaces().pressedKey (Key::rewind, 0.0f)) << "a release is the engine's";
    // No render really runs; the flag alone raises the guard. It has to be cleared here or the
    // fast-forward below would be refused as well.
    session->exportRun().running = false;

    // Otherwise the engine winds while the key is held, and the release stops it.
    transport.setPosition (te::TimePosition::fromSeconds (2.0));
    forget();
    // Sent through the manager, not straight to surfaces(): the surfaces decline the key and the
    // manager then starts the wind, so the whole path is exercised.
    manager->userPressedKey (*surface, Key::fastForward, 1.0f);
    EXPECT_TRUE (host.notice.isEmpty());
    EXPECT_EQ (manager->getWindDirection(), 1);
    // The result is not checked here because the next line checks the position itself and prints
    // it on failure. 5000 ms is only the upper limit of the wait.
    qtest::pumpUntil ([&] { return transport.getPosition().inSeconds() > 2.5; }, 5000);
    EXPECT_GT (transport.getPosition().inSeconds(), 2.5);

    manager->userPressedKey (*surface, Key::fastForward, 0.0f);
    EXPECT_EQ (manager->getWindDirection(), 0);
    const double stopped = transport.getPosition().inSeconds();
    // Made after the release, so that it measures only time in which the wind should already be
    // over.
    WindSteps steps;
    // Without this wait the comparison below would hold even if the wind were still running, since
    // the playhead would have had no time to move.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return steps.count >= 4; }, 5000)) << "four wind steps' time passes";
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), stopped);

    // Four jog ticks move the playhead by four of the engine's steps.
    transport.setPosition (te::TimePosition::fromSeconds (3.0));
    // For the jog wheel the value is a signed number of ticks, not a pressed or released state.
    manager->userPressedKey (*surface, Key::jogWheel, 4.0f);
    EXPECT_NEAR (transport.getPosition().inSeconds(), 3.0 + 4 * te::constants::surfaceJogSecondsPerTick, 1.0e-6);
    // To reach the start, 100 ticks must cover the 3 s and the four ticks just added, so a tick
    // has to be at least 3/96 s, about 0.031 s. A smaller engine constant would need a larger
    // number here.
    manager->userPressedKey (*surface, Key::jogWheel, -100.0f);
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), 0.0) << "never before the start";
}

TEST_F (CoreSurfaceKeys, AutomationArmAllFreezeAndClearSolos)
{
    // Re-enable: the notice reads the reply's count.
    const std::pair<int, const char*> reenable[] = {
        { 0, "automation always plays here: nothing was overridden" },
        { 1, "automation re-enabled on 1 control" },
        { 3, "automation re-enabled on 3 controls" },
    };

    for (auto [count, notice] : reenable)
    {
        answers["automation.reenable"] = juce::JSON::parse ("{\"ok\": true, \"reenabled\": " + juce::String (count) + "}");
        forget();
        surfaces().pressedKey (Key::automationReading, 0.0f);
        EXPECT_EQ (host.notice, notice);
    }

    forget();
    answerAll = true;
    // Drops the canned automation.reenable replies set in the loop above.
    answers.clear();
    surfaces().pressedKey (Key::automationWriting, 0.0f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "automation.record");
    EXPECT_TRUE ((bool) seen[0].args["armed"]);

    // Arm all: none armed, one of three replies failing.
    int replies = 0;
    // The hook sees each command first, and nullopt passes it on to the usual answers. It holds a
    // reference to the local counter, so it must not outlive this test's scope; it is replaced
    // twice further down.
    session->onCommandAnswer = [&] (const juce::String& key, const juce::var&) -> std::optional<juce::var>
    {
        if (key != "record.arm")
            return std::nullopt;

        // The second arm request is the one for Gtr. It fails while those for Vox and Keys
        // succeed, which gives the count of 2 and the error in the notice below.
        return juce::JSON::parse (++replies == 2 ? R"({"ok": false, "error": "Gtr has no input"})" : R"({"ok": true})");
    };
    forget();
    surfaces().pressedKey (Key::armAll, 0.0f);
    // All three commands are sent although the second fails: a failing track does not end the
    // round.
    ASSERT_EQ (commandKeys(), "record.arm,record.arm,record.arm");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    EXPECT_TRUE ((bool) seen[0].args["on"]);
    // The text holds a character outside ASCII, so it is built with fromUTF8; juce::String's plain
    // char constructor is meant for ASCII.
    EXPECT_EQ (host.notice, juce::String::fromUTF8 ("armed 2 tracks \xe2\x80\x94 Gtr has no input"));

    // All failing: the first error alone.
    session->onCommandAnswer = [&] (const juce::String&, const juce::var&) -> std::optional<juce::var>
    {
        return juce::JSON::parse (R"({"ok": false, "error": "no inputs"})");
    };
    forget();
    surfaces().pressedKey (Key::armAll, 0.0f);
    // When nothing was armed the notice leaves the count out, and the three identical errors are
    // shown once.
    EXPECT_EQ (host.notice, "no inputs");

    // Freeze: without a selected track a notice; with Vox the command runs after the key.
    answerAll = true;
    // Replaces the hook that made every command fail; otherwise the freeze below would be answered
    // with "no inputs".
    session->onCommandAnswer = [this] (const juce::String&, const juce::var&) -> std::optional<juce::var>
    {
        return juce::JSON::parse (R"({"ok": true})");
    };
    host.focus = {};
    forget();
    surfaces().pressedKey (Key::freeze, 0.0f);
    EXPECT_EQ (host.notice, "select a track to freeze it");

    host.focus = "Vox";
    forget();
    EXPECT_TRUE (surfaces().pressedKey (Key::freeze, 0.0f));
    EXPECT_TRUE (seen.empty()) << "the freeze runs after the key answered";
    // The key handler only posts the freeze to the message queue, so messages have to be pumped
    // before the command appears.
    qtest::pumpUntil ([&] { return ! seen.empty(); }, 2000);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "track.freeze");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    EXPECT_TRUE ((bool) seen[0].args["on"]);

    // Clear solos: every soloed track, bus and return, never the sink.
    for (const auto* name : { "Gtr", "bus:Drums", "return:A", "sink:null" })
        track (name)->setSolo (true);

    // The solos above were set directly on the tracks, so from here on the recorded commands come
    // from the key alone.
    forget();
    surfaces().pressedKey (Key::clearAllSolo, 0.0f);
    juce::StringArray cleared;

    for (auto& c : seen)
    {
        EXPECT_EQ (c.key, "track.solo");
        EXPECT_FALSE ((bool) c.args["on"]);
        cleared.add (c.args["track"].toString());
    }

    // The order is part of the check and is not the order in which the tracks were soloed.
    // "sink:null" was soloed too and must be missing.
    EXPECT_EQ (cleared.joinIntoString (","), "Gtr,return:A,bus:Drums");
}

TEST_F (CoreSurfaceKeys, ArmAllWithoutChannelsAndDisarmingWhenOneIsArmed)
{
    answerAll = true;
    auto& inputs = edit().getEditInputDevices();
    auto& devices = engine->getDeviceManager();
    auto& keysIn = devices.createVirtualMidiDevice ("QSurf Keys");

    // Keys (a MIDI track) asks the MIDI arming; an input armed for it counts.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return inputs.getInstanceForDevice (keysIn) != nullptr; }, 5000));
    // The edit makes an instance for a new device only after messages have run, hence the wait
    // above before the pointer is taken.
    auto* instance = inputs.getInstanceForDevice (keysIn);
    ASSERT_TRUE (instance->setTarget (track ("Keys")->itemID, false, nullptr).wasOk());
    // Arming is kept per target track, so the track must first be a target of this input.
    instance->setRecordingEnabled (track ("Keys")->itemID, true);
    edit().getTransport().ensureContextAllocated();
    // For a MIDI track the answer is that of the MIDI arming query, so the two are compared with
    // each other instead of with a fixed value.
    EXPECT_EQ (dawcore::trackArmedToRecord (edit(), *track ("Keys")), dawsession::isTrackMidiArmed (edit(), *track ("Keys")));
    EXPECT_FALSE (dawcore::trackArmedToRecord (edit(), *track ("Vox"))) << "no input feeds Vox";

    // An audio track asks its input instance: the MIDI input feeding Vox is armed for it.
    ASSERT_TRUE (instance->setTarget (track ("Vox")->itemID, false, nullptr).wasOk());
    instance->setRecordingEnabled (track ("Vox")->itemID, true);
    EXPECT_TRUE (dawcore::trackArmedToRecord (edit(), *track ("Vox")));

    forget();
    surfaces().pressedKey (Key::armAll, 0.0f);
    ASSERT_EQ (commandKeys(), "record.arm,record.arm,record.arm");
    // One armed track is enough to turn the key into "disarm all": every channel is sent on =
    // false, including Gtr, which was never armed.
    EXPECT_FALSE ((bool) seen[0].args["on"]);
    // The count is of commands that succeeded, not of tracks whose state changed, so Gtr is
    // counted too.
    EXPECT_EQ (host.notice, "disarmed 3 tracks");

    // The name's prefix decides what kind of channel a track is. Renamed to "bus:...", the three
    // no longer count as tracks that can be armed.
    for (const auto* name : { "Vox", "Gtr", "Keys" })
        track (name)->setName (juce::String ("bus:") + name);

    forget();
    surfaces().pressedKey (Key::armAll, 0.0f);
    EXPECT_TRUE (seen.empty());
    // The input is still armed for two of the renamed tracks, but buses are not asked, so the key
    // takes the arming direction and reports 0. With no commands there is no error to show in
    // place of the count.
    EXPECT_EQ (host.notice, "armed 0 tracks");
}

TEST_F (CoreSurfaceKeys, ParameterControlsFollowTheSessionsRules)
{
    answerAll = true;
    auto* volume = track ("Vox")->getVolumePlugin();
    ASSERT_NE (volume, nullptr);

    forget();
    // The control's range of 0 to 1 becomes a pan of -1 to 1: 0.75 * 2 - 1 = 0.5.
    manager->userMovedParameter (*volume->panParam, 0.75f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "track.set_pan");
    EXPECT_EQ (seen[0].args["track"].toString(), "Vox");
    EXPECT_NEAR ((double) seen[0].args["pan"], 0.5, 1.0e-6);

    // Read before the move, so that the refused change can be shown to leave the volume where it
    // was.
    const float level = volume->getSliderPos();
    forget();
    manager->userMovedParameter (*volume->volParam, 0.1f);
    EXPECT_TRUE (seen.empty());
    EXPECT_EQ (host.notice, "That level stays at 0 dB here: use the track's fader");
    EXPECT_FLOAT_EQ (volume->getSliderPos(), level);
    forget();
    // Pressing the pan control gives the same notice as moving the volume, although moving the pan
    // is allowed.
    manager->userPressedParameter (*volume->panParam);
    EXPECT_EQ (host.notice, "That level stays at 0 dB here: use the track's fader");

    forget();
    manager->userMovedParameter (*voxSend->gainParam, 0.5f);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].key, "send.set");
    // The command names the return without its prefix: the track "return:A" is sent as "A".
    EXPECT_EQ (seen[0].args["return"].toString(), "A");
    forget();
    manager->userPressedParameter (*voxSend->gainParam);
    EXPECT_EQ (host.notice, "A send has no switch: turn it all the way down to take it out");

    // In the background every parameter is claimed and ignored.
    host.heldOff = true;
    forget();
    // In the foreground this would send a pan of 0.25 * 2 - 1 = -0.5.
    manager->userMovedParameter (*volume->panParam, 0.25f);
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (host.notice.isEmpty());
}

TEST_F (CoreSurfaceKeys, TheLightHookShowsAutomationArmingAndSnapAndFollowAsTheHostShowsThem)
{
    // A known start: the light is on as soon as one track is in a writing mode, so every audio
    // track is set to read first.
    for (auto* t : te::getAudioTracks (edit()))
        t->setAutomationMode (te::AutomationMode::read);

    // Stops the test if the hook is not set, since calling an empty std::function throws.
    ASSERT_TRUE (manager->keyLightOverride != nullptr);
    // An optional holding false is an answer, "light off"; an empty optional leaves the light to
    // the engine. The two must not be confused.
    EXPECT_EQ (manager->keyLightOverride (Key::automationWriting), std::optional<bool> (false));
    // The second argument is the state the engine would show. The hook's answer wins in both
    // directions: off over true here, on over false below.
    EXPECT_FALSE (manager->getKeyLightToShow (Key::automationWriting, true));

    track ("Vox")->setAutomationMode (te::AutomationMode::touch);
    EXPECT_TRUE (manager->getKeyLightToShow (Key::automationWriting, false));

    // Nothing shows the arrangement: snap and follow are left to the engine.
    EXPECT_FALSE (manager->keyLightOverride (Key::snap).has_value());
    EXPECT_FALSE (manager->keyLightOverride (Key::scroll).has_value());

    // A host that shows them lights what it shows.
    for (bool on : { true, false })
    {
        host.snap = on;
        // Follow is the opposite of snap in both rounds, so a mix-up of the two lights would show.
        host.follow = ! on;
        EXPECT_EQ (manager->keyLightOverride (Key::snap), std::optional<bool> (on));
        EXPECT_EQ (manager->keyLightOverride (Key::scroll), std::optional<bool> (! on));
    }

    // The play light stays the engine's even with a host that shows the arrangement.
    EXPECT_FALSE (manager->keyLightOverride (Key::play).has_value());
}

TEST_F (CoreSurfaceKeys, MixerParametersExplainThemselvesAndOtherEditsAreIgnored)
{
    answerAll = true;
    auto& e = edit();
    auto vca = e.getPluginCache().createNewPlugin (te::VCAPlugin::xmlTypeName, {});
    ASSERT_NE (vca, nullptr);
    track ("Gtr")->pluginList.insertPlugin (vca, 0);
    ASSERT_GT (vca->getNumAutomatableParameters(), 0);

    forget();
    // Claimed, so the engine does not move the parameter either; the user gets only the
    // explanation.
    EXPECT_TRUE (surfaces().movedParameter (*vca->getAutomatableParameter (0), 0.5f, false));
    EXPECT_EQ (host.notice, "That control is the mixer's, not a control surface's");
    EXPECT_TRUE (seen.empty());

    // Any other plug-in's parameter is left to the engine, which moves it.
    auto filter = e.getPluginCache().createNewPlugin ("lowpass", {});
    ASSERT_NE (filter, nullptr);
    track ("Gtr")->pluginList.insertPlugin (filter, 0);
    ASSERT_GT (filter->getNumAutomatableParameters(), 0);
    // False hands the move back to the engine. The surfaces do not change the parameter
    // themselves.
    EXPECT_FALSE (surfaces().movedParameter (*filter->getAutomatableParameter (0), 0.5f, false));
    EXPECT_FALSE (surfaces().movedParameter (*filter->getAutomatableParameter (0), 0.0f, true));

    // A parameter of another edit is claimed and ignored.
    auto other = te::createEmptyEdit (*engine, {});
    auto* otherVolume = te::getAudioTracks (*other).getFirst()->getVolumePlugin();
    ASSERT_NE (otherVolume, nullptr);
    const float pan = otherVolume->getPan();
    forget();
    // Calls the manager's hook directly, so the engine's own handling of the move is not involved.
    // The returned true is what tells the manager to leave the parameter alone.
    EXPECT_TRUE (manager->onParameterMoved (*otherVolume->panParam, 1.0f));
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (host.notice.isEmpty());
    EXPECT_FLOAT_EQ (otherVolume->getPan(), pan);
}

TEST_F (CoreSurfaceKeys, AFreezeAfterTheSessionWentAwayRunsNothing)
{
    answerAll = true;
    host.focus = "Vox";
    forget();
    EXPECT_TRUE (surfaces().pressedKey (Key::freeze, 0.0f));
    EXPECT_TRUE (seen.empty()) << "the freeze runs after the key answered";
    engine->getExternalControllerManager().onMidiOutput = nullptr;
    // The engine's controller manager outlives the session, so the surfaces are detached from it
    // before the session is destroyed.
    session->surfaces().unwire();
    session.reset();

    // The posted call finds no session and does nothing.
    bool ran = false;
    // The message queue runs in order, so this call comes after the freeze posted earlier. Once it
    // has run, the freeze has had its turn, and an empty list means that it did nothing.
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ran; }, 10000));
    EXPECT_TRUE (seen.empty());
}

TEST_F (CoreSurfaceKeys, WhileRecordingThePlayheadKeysExplainAndTheReleaseIsTheEngines)
{
    auto& transport = edit().getTransport();

    // A wind under way stops when the take starts.
    manager->userPressedKey (*mcu->getControlSurface(), Key::fastForward, 1.0f);
    // A precondition: if no wind were running, the wait for direction 0 below would succeed at
    // once and show nothing.
    ASSERT_EQ (manager->getWindDirection(), 1);
    // The second argument lets the take start with no input armed; this test arms none.
    ASSERT_TRUE (transport.record (false, true));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return manager->getWindDirection() == 0; }, 10000));
    ASSERT_TRUE (transport.isRecording());

    forget();
    EXPECT_FALSE (surfaces().pressedKey (Key::rewind, 0.0f));
    EXPECT_TRUE (host.notice.isEmpty()) << "a release shows nothing";

    for (auto key : { Key::rewind, Key::fastForward, Key::jogWheel })
    {
        forget();
        // The wheel's value is a number of ticks, while for the two wind keys any press is 1. The
        // value must not be 0, which for those keys is a release and is not claimed.
        EXPECT_TRUE (surfaces().pressedKey (key, key == Key::jogWheel ? 2.0f : 1.0f));
        EXPECT_EQ (host.notice, juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
    }

    // The refused presses of rewind and fast-forward must not have started a new wind.
    EXPECT_EQ (manager->getWindDirection(), 0);
    // The first argument discards the take, so the test leaves no recording behind.
    transport.stop (true, false);
}
