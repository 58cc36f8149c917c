// The deck's commands from outside: the built program opens a project whose "Bass" and
// "Keys" hold pads in scene 0, the stand-in brain asks for a scene launch, a loop length, a
// deck snapshot and a save while the program waits for its observations, and the saved edit
// file and the edit snapshots the brain received show what they did; with the deck playing
// through a JACK server of the test's own, stopping its clips traces the transport's stop.
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/JackServer.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/StoredIds.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/SceneList.h"

#include <csignal>

namespace te = tracktion::engine;

namespace launcher_outside_tests
{
    class AppLauncherOutside : public qtest::DisplayHomeTest
    {
    protected:
        /** A saved project whose "Bass" and "Keys" hold a looping pad each in scene 0. */
        juce::File makeDeckProject()
        {
            const auto project = folderInHome ("Song");
            auto w = plugin_guard_tests::openWindow (project);
            auto& edit = *w->getEdit();
            edit.getSceneList().ensureNumberOfScenes (2);

            for (int t = 0; t < 2; ++t)
            {
                auto& track = plugin_guard_tests::trackOf (edit, t, t == 0 ? "Bass" : "Keys");
                track.getClipSlotList().ensureNumberOfSlots (2);
                auto clip = track.insertMIDIClip ("pad", edit.tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
                EXPECT_TRUE (track.getClipSlotList().getSlot (0)->setClip (clip.get()));
                // A looping pad, as slot.set_clip loads one.
                track.getClipSlotList().getSlot (0)->getClip()->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (4.0) });
            }

            EXPECT_TRUE (w->saveSession());
            qtest::pumpUntil ([&w] { return ! w->runThread.isThreadRunning(); }, 20000);
            return project;
        }

        /** The built program on the project with the stand-in brain running the requests
            while the program waits for its observations. */
        void startWithRequests (qtest::ChildRun& app, const juce::File& project, const juce::String& requests,
                                qtest::ChildRun::Environment extra = {})
        {
            const auto script = home().getChildFile ("script.json");
            ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":)" + requests + "}}}"));

            auto env = environment();
            for (auto& [k, v] : extra)
                env[k] = v;
            env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
            env["PELVARON_STANDIN_RECORD"] = record().getFullPathName().toStdString();
            env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

            ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
            ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();
        }

        juce::File record() const    { return home().getChildFile ("received.jsonl"); }
    };

    /** The result the window sent back for the brain's request of that id (void when none). */
    juce::var launcherReply (const juce::File& record, int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line["result"];

        return {};
    }

    /** The last edit snapshot the brain received that lists a deck snapshot. */
    juce::var lastStateWithSnapshots (const juce::File& record)
    {
        juce::var found;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "edit_state" && line["params"]["launcher_snapshots"].size() > 0)
                found = line["params"];

        return found;
    }
}

using namespace launcher_outside_tests;

TEST_F (AppLauncherOutside, TheBrainLaunchesASceneSetsTheLoopLengthAndSavesADeckSnapshot)
{
    const auto project = makeDeckProject();
    const auto record = this->record();
    qtest::ChildRun app;
    startWithRequests (app, project, R"([
        {"daw_request":"scene.launch","args":{"scene":0}},
        {"daw_request":"launcher.set_loop_length","args":{"bars":0.5}},
        {"daw_request":"launcher.snapshot_save","args":{}},
        {"daw_request":"session.save","args":{}}])");

    for (int waited = 0; waited < 60000 && launcherReply (record, 4).isVoid(); waited += 100)
        juce::Thread::sleep (100);

    const auto launched = launcherReply (record, 1);
    EXPECT_EQ ((int) launched["launched"], 2) << juce::JSON::toString (launched, true);
    EXPECT_TRUE ((bool) launcherReply (record, 2)["ok"]) << juce::JSON::toString (launcherReply (record, 2), true);
    EXPECT_EQ (launcherReply (record, 3)["name"].toString(), "SNAP A") << juce::JSON::toString (launcherReply (record, 3), true);
    EXPECT_TRUE ((bool) launcherReply (record, 4)["ok"]) << juce::JSON::toString (launcherReply (record, 4), true);

    // The edit snapshot the brain reads after the save.
    juce::var state;
    for (int waited = 0; waited < 30000 && ! (state = lastStateWithSnapshots (record)).isObject(); waited += 100)
        juce::Thread::sleep (100);

    ASSERT_TRUE (state.isObject()) << "no edit snapshot listed the deck snapshot";
    EXPECT_DOUBLE_EQ ((double) state["launcher_loop_bars"], 0.5);
    EXPECT_EQ (state["launcher_snapshots"][0]["name"].toString(), "SNAP A");

    bool followsGrid = false;
    for (int t = 0; t < state["tracks"].size(); ++t)
        for (int s = 0; s < state["tracks"][t]["clip_slots"].size(); ++s)
            if (state["tracks"][t]["clip_slots"][s].hasProperty ("clip"))
                followsGrid = followsGrid || (bool) state["tracks"][t]["clip_slots"][s]["loop_follows_grid"];
    EXPECT_TRUE (followsGrid) << "a pad without an override follows the grid: " << juce::JSON::toString (state["tracks"]);

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);

    // The saved file: the loop length, and the snapshots as one line of JSON.
    auto saved = juce::parseXML (project.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute (storedids::launcherLoopBars), "0.5");
    const auto snaps = saved->getStringAttribute (storedids::launcherSnaps);
    EXPECT_TRUE (snaps.startsWith (R"([{"name": "SNAP A", "on": [{"track": ")")) << snaps;
    EXPECT_FALSE (snaps.containsAnyOf ("\r\n")) << "one line";
    EXPECT_EQ (juce::JSON::parse (snaps)[0]["on"].size(), 2);
}

TEST_F (AppLauncherOutside, StoppingTheDecksClipsWhileItPlaysTracesTheTransportStop)
{
    qtest::JackServer jack;
    if (! jack.isInstalled())
        GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE (jack.start()) << jack.getError();

    const auto project = makeDeckProject();
    qtest::ChildRun app;
    startWithRequests (app, project, R"([
        {"daw_request":"scene.launch","args":{"scene":0}},
        {"sleep_ms":1500},
        {"daw_request":"transport.stop_clips","args":{}}])",
        { { "DAW_TRACE_STOP", "1" }, { "JACK_DEFAULT_SERVER", jack.getName().toStdString() } });

    for (int waited = 0; waited < 60000 && launcherReply (record(), 2).isVoid(); waited += 100)
        juce::Thread::sleep (100);

    EXPECT_EQ ((int) launcherReply (record(), 1)["launched"], 2);
    EXPECT_TRUE ((bool) launcherReply (record(), 2)["ok"]) << juce::JSON::toString (launcherReply (record(), 2), true);

    const juce::String heading ("[STOP-TRACE] TransportControl::stop discard=0");
    juce::String output;
    for (int waited = 0; waited < 20000 && ! (output = app.outputSoFar()).contains (heading); waited += 100)
        juce::Thread::sleep (100);

    ASSERT_TRUE (output.contains (heading)) << output;
    // A backtrace follows the heading: frames of the program.
    const auto after = output.fromFirstOccurrenceOf (heading, false, false);
    juce::StringArray lines;
    lines.addLines (after);
    lines.removeEmptyStrings();
    ASSERT_GE (lines.size(), 3) << after;
    EXPECT_TRUE (lines[0].contains ("(") && lines[0].contains ("[0x")) << lines[0];

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
