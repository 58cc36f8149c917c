// The scripted self-runs: which switches arm what, and the runs themselves in the built
// program, run from outside in its build tree (its path holds "_artefacts/") with HOME and
// the QUORVEL_* paths in a temporary folder, on a virtual display of the test's own. Each
// run takes its script's own time (up to about 30 s); waits are generous for a loaded
// machine.
#include "daw/app/SelfRuns.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/StandInRecord.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <csignal>
#include <regex>
#include <sys/stat.h>

TEST (AppSelfRuns, SwitchesCountOnlyInABuildTreeAndOnlyWithTheirValues)
{
    // Kept in a local because the table stores raw pointers into its text.
    const juce::String buildTree ("/src/build/Quorvel_artefacts/Release/Quorvel");

    // The strings are the values of the five variables. armed holds the names expected back, in
    // the order in which they are reported, and secondLeg the loop deck's second file as it should
    // be read.
    struct Case
    {
        const char *path, *launcher, *loopDeck, *loopDeck2, *slotRecord, *capture;
        juce::StringArray armed;
        const char* secondLeg;
    };

    // Launcher, slot record and capture need exactly "1": "true", "yes", "0" and " 1" don't arm
    // them. The loop deck takes a value that isn't empty, even "1", since it is a path. Its second
    // file alone arms nothing and reads as empty.
    const Case cases[] = {
        { buildTree.toRawUTF8(), "1", "", "", "1", "1", { "DAW_SMOKE_LAUNCHER", "DAW_SMOKE_SLOTREC", "DAW_SMOKE_CAPTURE" }, "" },
        { buildTree.toRawUTF8(), "true", "/x.wav", "/y.wav", "yes", "0", { "DAW_SMOKE_LOOPDECK" }, "/y.wav" },
        { buildTree.toRawUTF8(), " 1", "1", "", "", "", { "DAW_SMOKE_LOOPDECK" }, "" },
        { buildTree.toRawUTF8(), "", "", "/y.wav", "", "", {}, "" },
        // A folder merely named so, or no build tree at all, arms nothing.
        { "/opt/Quorvel_artefacts", "1", "/x.wav", "/y.wav", "1", "1", {}, "" },
        { "/usr/local/bin/Quorvel", "1", "/x.wav", "/y.wav", "1", "1", {}, "" },
    };

    for (const auto& c : cases)
    {
        // Set afresh for each case and put back at the end of the pass, so a case can't inherit
        // the one before it.
        const qtest::ScopedEnv launcher ("DAW_SMOKE_LAUNCHER", c.launcher), loopDeck ("DAW_SMOKE_LOOPDECK", c.loopDeck),
                               loopDeck2 ("DAW_SMOKE_LOOPDECK2", c.loopDeck2), slotRecord ("DAW_SMOKE_SLOTREC", c.slotRecord),
                               capture ("DAW_SMOKE_CAPTURE", c.capture);
        const auto switches = selfruns::readSwitches (c.path);
        EXPECT_EQ (switches.armedNames(), c.armed) << c.path << " " << c.launcher;
        EXPECT_EQ (switches.loopDeck2, juce::String (c.secondLeg)) << c.path;
        // The loop deck's path is handed over only when the run is armed. For the two paths
        // outside a build tree it must read as empty although the variable holds "/x.wav".
        EXPECT_EQ (switches.loopDeck, juce::String (c.armed.contains ("DAW_SMOKE_LOOPDECK") ? c.loopDeck : "")) << c.path;
    }
}

TEST (AppSelfRuns, RepliesAreOneLineOfJson)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", false);
    reply->setProperty ("error", "slot.launch is not available yet");
    // Has more digits than a double holds, so the round trip below depends on how many decimals
    // are written.
    reply->setProperty ("gain", 0.1234567890123456789);
    reply->setProperty ("list", juce::Array<juce::var> { 1, "two" });
    // The var takes shared ownership of the raw object, which is freed with its last reference.
    const auto text = selfruns::replyText (juce::var (reply));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // Parsing the text and printing it again on one line with 15 decimals must give the same text,
    // so the reply is valid JSON and loses nothing on the way.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (text), true, 15), text);
    // Properties keep the order in which they were set, so "ok" comes first in the line.
    EXPECT_TRUE (text.startsWith ("{\"ok\": false, \"error\": \"slot.launch is not available yet\""));
}

//==============================================================================
class AppSelfRunsOutside : public qtest::DisplayHomeTest
{
protected:
    /** A project folder holding one WAV, which opens as one track named "Loop". */
    juce::File folderWithOneWav()
    {
        auto folder = folderInHome ("Jam");
        EXPECT_TRUE (qtest::audio::write (folder.getChildFile ("Loop.wav"), qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0, 16));
        return folder;
    }

    // Starts the program on the folder with only the given switches set. The brain and update
    // paths lead to files that don't exist in the temporary home, so a run doesn't depend on what
    // the machine has. A failed start leaves this helper only, and the caller's next wait then
    // fails.
    void start (qtest::ChildRun& app, const juce::File& folder, const qtest::ChildRun::Environment& switches,
                const std::string& program = qtest::appPath())
    {
        auto env = environment();
        env["PELVARON_DAW_NO_AUTOBRAIN"] = "1";
        env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();
        env["QUORVEL_UPDATE_URL"] = "file://" + home().getChildFile ("missing-appcast.json").getFullPathName().toStdString();

        // An empty optional takes the variable out of the child's environment. Without this, a
        // switch set in the shell that runs the tests would arm a run. It has to come before the
        // caller's switches are copied in.
        for (const auto* name : { "DAW_SMOKE_LAUNCHER", "DAW_SMOKE_LOOPDECK", "DAW_SMOKE_LOOPDECK2", "DAW_SMOKE_SLOTREC", "DAW_SMOKE_CAPTURE" })
            env[name] = std::nullopt;

        for (auto& [k, v] : switches)
            env[k] = v;

        ASSERT_TRUE (app.start (program, { folder.getFullPathName().toStdString() }, env));
    }

    // Waits until the program handles SIGTERM before sending it. Sent earlier, the signal's
    // default action would kill the process, and the callers' check for exit code 0 would fail.
    qtest::ChildResult terminate (qtest::ChildRun& app)
    {
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 30000));
        app.signal (SIGTERM);
        return app.wait (30000);
    }

    /** The program's lines that carry the tag, without it, in order. */
    static juce::StringArray tagged (qtest::ChildRun& app, const juce::String& tag)
    {
        // The output is taken as it stands, so the last line may be incomplete while the program
        // runs; callers first wait for the text they need. The tag is cut off by its length and so
        // has to include its trailing space.
        juce::StringArray lines, found;
        lines.addLines (juce::String::fromUTF8 (app.outputSoFar().c_str()));

        for (const auto& line : lines)
            if (line.startsWith (tag))
                found.add (line.substring (tag.length()));

        return found;
    }

    /** The line that starts with the text (the tag taken away), or empty. */
    static juce::String lineStarting (const juce::StringArray& lines, const juce::String& start)
    {
        // The empty result for a missing line matches neither the patterns nor the reply check, so
        // a step that never reported fails there.
        for (const auto& line : lines)
            if (line.startsWith (start))
                return line;

        return {};
    }

    /** True when the text after the prefix is one JSON object (a command's reply). */
    static bool isReplyAfter (const juce::String& line, const juce::String& prefix)
    {
        if (! line.startsWith (prefix))
            return false;

        const auto reply = juce::JSON::parse (line.substring (prefix.length()));
        // Asks only that "ok" is present, not that it is true. A command that was refused still
        // counts as answered, so the tests check that each step reports and not that the machine
        // could carry it out.
        return reply.isObject() && reply.hasProperty ("ok");
    }

    // Leaves room for start-up on a loaded machine on top of the scripts' own times, the latest
    // step being at 25 s.
    static constexpr int longWaitMs = 90000;
};

TEST_F (AppSelfRunsOutside, TheLoopDeckRunReportsAMissingChannelAndQuits)
{
    qtest::ChildRun app;
    start (app, folderInHome ("Empty"), { { "DAW_SMOKE_LOOPDECK", "/x.wav" } });

    // The line end is part of the text, so the wait ends only when the whole line has come.
    const std::string noChannel = "[LOOPDECK-SMOKE] FAIL no channel\n";
    ASSERT_TRUE (app.waitForOutput (noChannel, longWaitMs)) << app.outputSoFar();
    const auto noChannelAt = juce::Time::getMillisecondCounter();

    const std::string legOne = "[LOOPDECK-SMOKE] leg1 registered wav=n session stem=n  FAIL - the loop is brain-invisible\n";
    ASSERT_TRUE (app.waitForOutput (legOne, longWaitMs)) << app.outputSoFar();
    // The two steps are 21 s apart by the script. Half of that is enough to show that the check
    // waited, and allows for the first line being seen late. The unsigned subtraction stays right
    // if the counter wraps.
    EXPECT_GT (juce::Time::getMillisecondCounter() - noChannelAt, 10000u) << "the check of leg one comes at 25 s, the leg at 4 s";

    // Then the program asks itself to quit, and quits in order.
    const auto ended = app.wait (longWaitMs);
    // No signal was sent, so an end in time with signal 0 and exit code 0 means that the program
    // quit by itself.
    EXPECT_FALSE (ended.timedOut) << ended.out;
    EXPECT_EQ (ended.termSignal, 0);
    EXPECT_EQ (ended.exitCode, 0) << ended.out << ended.err;
    EXPECT_EQ (tagged (app, "[LOOPDECK-SMOKE] ").size(), 2) << ended.out;
}

TEST_F (AppSelfRunsOutside, NothingIsArmedOutsideTheBuildTreeOrBySwitchesNotSetToOne)
{
    // A copy of the program outside the build tree, with every switch set ...
    auto outside = home().getChildFile ("outside/bin/Quorvel");
    outside.getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File (qtest::appPath()).copyFileTo (outside));
    ::chmod (outside.getFullPathName().toRawUTF8(), 0755);
    qtest::ChildRun copy;
    // Every switch here would arm a run in the build tree, so silence can only come from the
    // program's path. The second program has the right path and the wrong values.
    start (copy, folderWithOneWav(), { { "DAW_SMOKE_LOOPDECK", "/x.wav" }, { "DAW_SMOKE_LAUNCHER", "1" },
                                       { "DAW_SMOKE_SLOTREC", "1" }, { "DAW_SMOKE_CAPTURE", "1" } },
           outside.getFullPathName().toStdString());

    // ... and the build tree's program with switches that are not "1".
    qtest::ChildRun built;
    start (built, folderInHome ("Other"), { { "DAW_SMOKE_LAUNCHER", "true" }, { "DAW_SMOKE_SLOTREC", "yes" },
                                            { "DAW_SMOKE_CAPTURE", "0" }, { "DAW_SMOKE_LOOPDECK", "" } });

    // Past the last step any of them would take (the loop deck quits at 25 s), reading
    // what they print all along.
    ASSERT_TRUE (copy.waitUntilCatching (SIGTERM, longWaitMs)) << copy.outputSoFar();
    // Both programs must have come far enough to handle the signal before the 30 s are counted;
    // otherwise a slow start would use up the time in which a step could show.
    ASSERT_TRUE (built.waitUntilCatching (SIGTERM, longWaitMs)) << built.outputSoFar();

    for (const auto end = juce::Time::getMillisecondCounter() + 30000; juce::Time::getMillisecondCounter() < end;)
    {
        copy.outputSoFar();
        built.outputSoFar();
        juce::Thread::sleep (100);
    }

    for (auto* app : { &copy, &built })
    {
        EXPECT_TRUE (app->isRunning()) << "it stays open";
        // The end shared by the tags of the four runs, so one search covers them.
        EXPECT_EQ (app->outputSoFar().find ("-SMOKE] "), std::string::npos) << app->outputSoFar();
        EXPECT_EQ (terminate (*app).exitCode, 0);
    }
}

TEST_F (AppSelfRunsOutside, TheLauncherRunReportsEachStep)
{
    qtest::ChildRun app;
    start (app, folderWithOneWav(), { { "DAW_SMOKE_LAUNCHER", "1" } });
    ASSERT_TRUE (app.waitForOutput ("[LAUNCH-SMOKE] t+16s: ", longWaitMs)) << app.outputSoFar();
    // This is the end of the same t+16s line. Output can arrive in pieces, so the line's start
    // doesn't mean that its values are there, and the short sleep lets the rest of the output
    // follow.
    ASSERT_TRUE (app.waitForOutput ("first_track_peak_db=", 5000));
    juce::Thread::sleep (200);

    const auto lines = tagged (app, "[LAUNCH-SMOKE] ");
    const auto all = lines.joinIntoString ("\n");

    EXPECT_TRUE (isReplyAfter (lineStarting (lines, "set_clip -> "), "set_clip -> ")) << all;
    EXPECT_TRUE (isReplyAfter (lineStarting (lines, "launch -> "), "launch -> ")) << all;
    // The device part has two forms: NONE when there is no audio device, or a name with its open,
    // playing and sample rate fields. The test therefore also passes on a machine without sound.
    EXPECT_TRUE (std::regex_match (lineStarting (lines, "t+3s: ").toStdString(),
                                   std::regex (R"(t\+3s: isPlaying=[yn] pos_s=[0-9]+\.[0-9]{2} device=(NONE|.* open=[yn] playing=[yn] sr=[0-9]+))")))
        << all;
    EXPECT_TRUE (std::regex_match (lineStarting (lines, "after 6s playing: ").toStdString(),
                                   std::regex (R"(after 6s playing: slot_mode_tracks=[0-9]+)"))) << all;
    EXPECT_TRUE (isReplyAfter (lineStarting (lines, "back_to_arrangement -> "), "back_to_arrangement -> ")) << all;
    EXPECT_TRUE (std::regex_match (lineStarting (lines, "after return: ").toStdString(),
                                   std::regex (R"(after return: slot_mode_tracks=[0-9]+)"))) << all;
    EXPECT_TRUE (lines.contains ("t+12s: pressed play on the arrangement")) << all;
    EXPECT_TRUE (std::regex_match (lineStarting (lines, "t+16s: ").toStdString(),
                                   std::regex (R"(t\+16s: isPlaying=[yn] pos_s=[0-9]+\.[0-9]{2} first_track_peak_db=-?[0-9]+\.[0-9])")))
        << all;

    // The playback context's state, read from it: no restart waits once the graph plays.
    if (const auto state = lineStarting (lines, "t+3s state: "); state.isNotEmpty())
    {
        EXPECT_TRUE (std::regex_match (state.toStdString(),
                                       std::regex (R"(t\+3s state: graph_allocated=[yn] restart_pending=[yn] node_playhead_null=[yn])")))
            << all;

        // contains is case-sensitive, so "playing=y" finds the device's field and not
        // "isPlaying=y". A transport that plays with a stopped or missing device therefore doesn't
        // bring in this check.
        if (state.contains ("graph_allocated=y") && lineStarting (lines, "t+3s: ").contains ("playing=y"))
            EXPECT_TRUE (state.endsWith ("restart_pending=n node_playhead_null=n")) << all;
    }

    // The track's meters were read through its device-chain node.
    EXPECT_TRUE (std::regex_match (lineStarting (lines, "track 'Loop'").toStdString(),
                                   std::regex (R"(track 'Loop' peak dB L/R = -?[0-9]+\.[0-9] / -?[0-9]+\.[0-9]  playhead_s=[0-9]+\.[0-9]{2})")))
        << all;

    // The steps come in their order.
    EXPECT_LT (lines.indexOf (lineStarting (lines, "launch -> ")), lines.indexOf (lineStarting (lines, "t+3s: ")));
    // indexOf gives -1 for a missing line, which would pass as the smaller side. The pattern
    // checks above have already made sure that these lines are there.
    EXPECT_LT (lines.indexOf (lineStarting (lines, "after return: ")), lines.indexOf ("t+12s: pressed play on the arrangement"));
    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppSelfRunsOutside, TheCaptureRunCountsTheArrangementClips)
{
    qtest::ChildRun app;
    start (app, folderWithOneWav(), { { "DAW_SMOKE_CAPTURE", "1" } });
    ASSERT_TRUE (app.waitForOutput ("[CAPTURE-SMOKE] arrangement clips at arm ", longWaitMs)) << app.outputSoFar();
    // The line ends in one of two ways, "NOTHING LANDED)" or "(jam landed)", and either will do.
    // The second wait is tried when the first has run out, by which time its text has normally
    // arrived.
    ASSERT_TRUE (app.waitForOutput ("LANDED)\n", 5000) || app.waitForOutput ("(jam landed)\n", 1000)) << app.outputSoFar();

    const auto lines = tagged (app, "[CAPTURE-SMOKE] ");
    const auto all = lines.joinIntoString ("\n");

    for (const auto* prefix : { "set_clip -> ", "loop length -> ", "capture on -> ", "launch -> ", "capture off -> " })
        EXPECT_TRUE (isReplyAfter (lineStarting (lines, prefix), prefix)) << prefix << "\n" << all;

    // Kept as a named string because the match results point into it.
    const auto counts = lineStarting (lines, "arrangement clips at arm ").toStdString();
    std::smatch m;
    ASSERT_TRUE (std::regex_match (counts, m, std::regex (R"(arrangement clips at arm (-?[0-9]+) -> now (-?[0-9]+)  \((jam landed|NOTHING LANDED)\))")))
        << all;
    EXPECT_EQ (std::stoi (m[1]), 1) << "the WAV's one clip on the stem track";
    // The verdict must agree with the counts, whichever it is: 1 -> 2 has to say "jam landed" and
    // 1 -> 1 "NOTHING LANDED".
    EXPECT_EQ (std::stoi (m[2]) > std::stoi (m[1]), m[3] == "jam landed") << all;
    EXPECT_LT (lines.indexOf (lineStarting (lines, "capture off -> ")), lines.indexOf (juce::String (counts)));
    EXPECT_EQ (terminate (app).exitCode, 0);
}

TEST_F (AppSelfRunsOutside, TheSlotRecordRunReportsEachStep)
{
    qtest::ChildRun app;
    start (app, folderWithOneWav(), { { "DAW_SMOKE_SLOTREC", "1" } });
    ASSERT_TRUE (app.waitForOutput ("[SLOTREC-SMOKE] after stop: ", longWaitMs)) << app.outputSoFar();
    ASSERT_TRUE (app.waitForOutput (" recorded_clip=", 5000));
    juce::Thread::sleep (200);

    const auto lines = tagged (app, "[SLOTREC-SMOKE] ");
    const auto all = lines.joinIntoString ("\n");

    // The run's port is one of the system's MIDI: this process can make one exactly when the
    // program can (ALSA's sequencer is there), and then the run goes on with it.
    const bool systemMidi = juce::MidiOutput::createNewDevice ("selfruns-test-probe") != nullptr;

    // The probe port was closed again at the end of its statement, and it was made after the run's
    // last step, so it can't be among the inputs that the program counted.
    if (systemMidi)
    {
        // Reading a StringArray past its end gives an empty string, so a missing line fails the
        // comparison instead of crashing the test.
        EXPECT_EQ (lines[0], "virtual midi created; letting the device rescan settle") << all;
        EXPECT_FALSE (all.contains ("FAIL no virtual midi")) << all;
    }
    else
    {
        EXPECT_EQ (lines[0], "FAIL no virtual midi: no ALSA sequencer on this system (/dev/snd/seq is missing)") << all;
    }

    // The later steps run at their times either way.
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), std::regex (R"(midi inputs enabled: [0-9]+)"))) << all;
    // Index of the next line to check. Both branches below use up one line, so the two steps after
    // them are at 3 and 4, and the final count must be 5.
    int next = 2;

    if (systemMidi)
    {
        // Takes the number after the last space, so "midi inputs enabled: 2" gives 2.
        EXPECT_GE (lines[1].fromLastOccurrenceOf (" ", false, false).getIntValue(), 1) << "the virtual input at least";
        EXPECT_TRUE (isReplyAfter (lines[next++], "slot.record -> ")) << all;
    }
    else
    {
        // Without the virtual port the script gets no instrument track to record on, and this line
        // stands where the slot.record reply would be.
        EXPECT_EQ (lines[next++], "FAIL no instrument track") << all;
    }

    EXPECT_TRUE (std::regex_match (lines[next++].toStdString(), std::regex (R"(mid-record: slot_targeted=[yn] transport_recording=[yn])"))) << all;
    EXPECT_TRUE (std::regex_match (lines[next++].toStdString(), std::regex (R"(after stop: slot_target_restored=[yn] recorded_clip=[yn])"))) << all;
    // An exact count, so an extra failure line or a repeated step is noticed too.
    EXPECT_EQ (lines.size(), next) << all;
    EXPECT_EQ (terminate (app).exitCode, 0);
}
