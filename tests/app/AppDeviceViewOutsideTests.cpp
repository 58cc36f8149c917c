// The device view commands from outside, through the stand-in brain's script on the built
// program: a fold of the master's compressor is saved with the project and still folded and
// reported after the program starts again on the folder; and, for a person to look at, the
// dock's faces moving over a generated loop, after the width scope and the spectrogram are
// switched, and after the compressor is folded; and the dynamic EQ, three-band compressor and
// transient faces as the program's dock paints them.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <csignal>

namespace te = tracktion::engine;

namespace device_view_outside_test
{
    /** The "result" of the stand-in's request `id` without the snapshot number the brain's
        replies carry; void before its reply came. */
    juce::var replyTo (const juce::File& record, int id)
    {
        // The record is read afresh on each call, so a test can poll this function until the reply
        // turns up.
        const auto lines = qtest::standInReceived (record);
        const int line = qtest::standInReplyLine (lines, id);

        // A negative index means no reply yet. The void returned here is what the waits test with
        // isVoid(), so a missing reply and a late one look the same until the timeout.
        if (line < 0)
            return {};

        // A juce::var holding an object shares it by reference, so the clone keeps the removal
        // below from changing the parsed record line. Without the snapshot number the rest can be
        // compared as one exact JSON string.
        auto result = lines[line]["result"].clone();

        // The pointer is null when the result is not an object; such a result is returned
        // unchanged.
        if (auto* o = result.getDynamicObject())
            o->removeProperty ("snapshot_seq");

        return result;
    }

    /** The "folded_devices" of the last snapshot the brain received that reports them. */
    juce::var lastReportedFolds (const juce::File& record)
    {
        const auto lines = qtest::standInReceived (record);

        // Walks from the newest line backwards, so the first match is the latest report. Snapshots
        // without the property are skipped rather than read as "nothing folded".
        for (int i = lines.size(); --i >= 0;)
            if (lines[i]["method"] == juce::var ("edit_state") && lines[i]["params"].hasProperty ("folded_devices"))
                return lines[i]["params"]["folded_devices"];

        return {};
    }

    /** A project on the folder whose master chain is `chain`, saved. */
    void makeProject (const juce::File& folder, const char* chain, const juce::File& loop = {})
    {
        auto w = session_window_test::openWithTracks (folder, { "Loop" });

        // The default juce::File names no file, so a project made without a loop gets an empty
        // track.
        if (loop.existsAsFile())
        {
            auto* track = te::getAudioTracks (*w->getEdit())[0];
            // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
            // The clip starts at zero and spans 60 seconds of the timeline.
            ASSERT_NE (track->insertWaveClip ("Loop", loop, { { te::TimePosition(), te::TimePosition::fromSeconds (60.0) }, {} },
                                              te::DeleteExistingClips::no), nullptr);
        }

        auto* master = w->nodeForTrack ("master");
        ASSERT_NE (master, nullptr);
        // The chain has to be set before the save, because the program started later knows the
        // project only from what is in the folder.
        master->setChainStep (juce::JSON::parse (chain));
        ASSERT_TRUE (w->saveSession());
    }

    /** A generated loop: a pulse of pink noise and a falling tone on every beat at 120 bpm. */
    juce::AudioBuffer<float> generatedLoop()
    {
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> loop (2, 0);
        std::vector<juce::AudioBuffer<float>> beats;

        // Each beat is 0.08 s of noise, 0.22 s of tone and 0.2 s of silence, together the 0.5 s of
        // a beat at 120 bpm. Within each four beats the tones are 60, 275, 330 and 385 Hz, so
        // neighbouring beats differ in the spectrum as well as in level.
        for (int beat = 0; beat < 16; ++beat)
            beats.push_back (qtest::audio::joined ({ qtest::audio::pink (0.35f, 0.08, rate, 2),
                                                     qtest::audio::sine (beat % 4 == 0 ? 60.0 : 220.0 + 55.0 * (beat % 4), 0.6f, 0.22, rate, 2),
                                                     qtest::audio::silence (0.2, rate) }));

        // The beats are equally long, so the first one's length serves both for the total, about 8
        // seconds for 16 beats, and for each beat's offset in the copy below.
        loop.setSize (2, (int) beats.size() * beats.front().getNumSamples());
        loop.clear();

        for (size_t i = 0; i < beats.size(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                loop.copyFrom (ch, (int) i * beats.front().getNumSamples(), beats[i], ch, 0, beats[i].getNumSamples());

        return loop;
    }

    // Drives the built program as a child process. A test steers it through files: the script
    // waits for a file the test creates, and the record shows the test what the brain received.
    class AppDeviceViewOutside : public qtest::DisplayHomeTest
    {
    protected:
        /** Starts the program on the folder with the stand-in brain following the script. */
        void startScripted (qtest::ChildRun& app, const juce::File& folder, const juce::File& script, const juce::File& record)
        {
            // The fixture's environment is extended, not replaced; the three added variables carry
            // the brain's path, the file it records to and the script it follows.
            auto env = environment();
            env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
            env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
            env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
            // The window is found by the folder's name in its title, so each test needs a folder
            // name that no other window on the display carries.
            ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
            ASSERT_NE (qtest::x11::waitForWindow (folder.getFileName()), 0) << app.outputSoFar();
        }

        /** Waits for the brain's first snapshot (the dock has been built by then), then lets
            the script go on past its wait for `go`. */
        static bool releaseAfterFirstSnapshot (const juce::File& record, const juce::File& go)
        {
            // Polls for up to 60 seconds. On a timeout the go file is not created, so the script
            // stays at its wait and the caller's assertion reports the failure.
            const bool seen = qtest::sleepUntil ([&]
            {
                for (const auto& line : qtest::standInReceived (record))
                    if (line["method"] == juce::var ("edit_state"))
                        return true;
                return false;
            }, 60000);

            return seen && go.create().wasOk();
        }
    };
}

using namespace device_view_outside_test;

TEST_F (AppDeviceViewOutside, AFoldFromTheBrainIsSavedAndStillFoldedAfterARestart)
{
    const auto folder = folderInHome ("Folds");
    makeProject (folder, R"({"entries": [{"type": "gain"}, {"type": "comp", "threshold_db": -24}, {"type": "gate"}]})");

    const auto go = home().getChildFile ("go");
    const auto script = home().getChildFile ("script.json");
    // Requests are numbered from 1 in script order and a wait takes no number: the fold is reply 1
    // and the save reply 2.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[{"wait_file":")" + go.getFullPathName() + R"("},
        {"daw_request":"view.device_fold","args":{"device":"comp"}},
        {"daw_request":"session.save","args":{}}]}}})"));
    const auto record = home().getChildFile ("first.jsonl");

    {
        qtest::ChildRun app;
        startScripted (app, folder, script, record);
        ASSERT_TRUE (releaseAfterFirstSnapshot (record, go)) << app.outputSoFar();
        // Reply 2 answers the save, so waiting for it ensures the project has been saved before
        // the program is told to quit.
        ASSERT_TRUE (qtest::sleepUntil ([&] { return ! replyTo (record, 2).isVoid(); }, 60000)) << app.outputSoFar();
        EXPECT_EQ (juce::JSON::toString (replyTo (record, 1), true), R"({"ok": true, "device": "comp", "folded": true})");
        EXPECT_TRUE ((bool) replyTo (record, 2)["ok"]) << juce::JSON::toString (replyTo (record, 2));
        app.signal (SIGTERM);
        EXPECT_FALSE (app.wait (30000).timedOut);
    }

    // Read only after the program has ended. The view state is a JSON string inside one attribute
    // of the root element, hence the second parse.
    const auto saved = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    const auto view = juce::JSON::parse (saved->getStringAttribute ("pelvaronView"));
    ASSERT_TRUE (view["folded_devices"].isArray()) << saved->getStringAttribute ("pelvaronView");
    // The saved key is "master|comp#0", while the snapshot after the restart reports the same fold
    // as "comp" under "master".
    EXPECT_TRUE (view["folded_devices"].getArray()->contains ("master|comp#0")) << juce::JSON::toString (view);

    // Started again: the snapshot still reports the fold, and switching the box now opens it
    // (it was folded).
    go.deleteFile();
    // A new record is needed because the numbering starts at 1 again; in the old file replyTo
    // could find the first run's reply. The go file is removed for a like reason: left in place,
    // it would end the script's wait at once.
    const auto again = home().getChildFile ("again.jsonl");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[{"wait_file":")" + go.getFullPathName() + R"("},
        {"daw_request":"view.device_fold","args":{"device":"comp"}}]}}})"));

    qtest::ChildRun app;
    startScripted (app, folder, script, again);
    ASSERT_TRUE (releaseAfterFirstSnapshot (again, go)) << app.outputSoFar();
    EXPECT_EQ (juce::JSON::toString (lastReportedFolds (again), true), R"({"master": ["comp"]})");
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! replyTo (again, 1).isVoid(); }, 60000)) << app.outputSoFar();
    // The request names no wanted state, it only switches. "folded": false can therefore come back
    // only if the box was folded when the program started.
    EXPECT_EQ (juce::JSON::toString (replyTo (again, 1), true), R"({"ok": true, "device": "comp", "folded": false})");
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}

TEST_F (AppDeviceViewOutside, ScreenshotsOfTheDockFacesAfterTheViewCommands)
{
    const auto folder = folderInHome ("Faces");
    const auto loop = home().getChildFile ("loop.wav");
    // The loop has to be on disk before makeProject runs, which inserts a clip only for a file
    // that exists.
    ASSERT_TRUE (qtest::audio::write (loop, generatedLoop(), 44100.0));
    makeProject (folder,
                 R"({"entries": [{"type": "gain"}, {"type": "comp", "threshold_db": -30, "ratio": 4}, {"type": "utility"},)"
                 R"( {"type": "width"}, {"type": "return_reverb"}, {"type": "spectrogram"}]})",
                 loop);

    const auto go = home().getChildFile ("go"), fold = home().getChildFile ("fold");
    const auto script = home().getChildFile ("script.json");
    // Two waits split the script into three stages so a picture can be taken between them. Playing
    // is request 1, the scope and the picture are 2 and 3 after the go file, and the fold is 4
    // after the fold file.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"transport.play_continue","args":{}},
        {"wait_file":")" + go.getFullPathName() + R"("},
        {"daw_request":"view.width_field","args":{"scope":"lissa"}},
        {"daw_request":"view.spectrogram_view","args":{"picture":"ridge"}},
        {"wait_file":")" + fold.getFullPathName() + R"("},
        {"daw_request":"view.device_fold","args":{"device":"comp"}}]}}})"));
    const auto record = home().getChildFile ("received.jsonl");

    qtest::ChildRun app;
    startScripted (app, folder, script, record);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0);
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! replyTo (record, 1).isVoid(); }, 60000)) << app.outputSoFar();
    EXPECT_TRUE ((bool) replyTo (record, 1)["ok"]) << juce::JSON::toString (replyTo (record, 1));

    // The faces move: wait until two captures of the dock's band differ.
    auto dockBand = [&]
    {
        // Keeps the lower half of the window: of a capture 800 pixels high, rows 400 to 799.
        const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return shot.isValid() ? shot.getClippedImage (shot.getBounds().withTrimmedTop (shot.getHeight() / 2)) : juce::Image();
    };
    auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        // A failed or resized capture counts as no difference, so it cannot end a wait by itself.
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        // Looks at every third pixel both ways, about a ninth of them, which keeps each poll
        // cheap.
        for (int y = 0; y < a.getHeight(); y += 3)
            for (int x = 0; x < a.getWidth(); x += 3)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };
    auto first = dockBand();
    EXPECT_TRUE (qtest::sleepUntil ([&] { return differs (first, dockBand()); }, 20000)) << "the dock never moved";

    const auto shots = qtest::buildDir().getChildFile ("screenshots");
    const auto moving = shots.getChildFile ("device-view-faces-moving.png");
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, moving, display->getName()));

    ASSERT_TRUE (go.create().wasOk());
    // The replies come in request order, so once reply 3 is there reply 2 can be read too.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! replyTo (record, 3).isVoid(); }, 60000)) << app.outputSoFar();
    EXPECT_EQ (juce::JSON::toString (replyTo (record, 2), true), R"({"ok": true, "scope": "lissa"})");
    EXPECT_EQ (juce::JSON::toString (replyTo (record, 3), true), R"({"ok": true})");
    // A new reference picture is taken after the switch. The wait's result is ignored on purpose:
    // it gives the dock up to 5 seconds to repaint, and the screenshot is saved either way.
    first = dockBand();
    qtest::sleepUntil ([&] { return differs (first, dockBand()); }, 5000);
    const auto switched = shots.getChildFile ("device-view-lissa-ridge.png");
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, switched, display->getName()));

    ASSERT_TRUE (fold.create().wasOk());
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! replyTo (record, 4).isVoid(); }, 60000)) << app.outputSoFar();
    EXPECT_EQ (juce::JSON::toString (replyTo (record, 4), true), R"({"ok": true, "device": "comp", "folded": true})");
    first = dockBand();
    qtest::sleepUntil ([&] { return differs (first, dockBand()); }, 5000);
    const auto folded = shots.getChildFile ("device-view-comp-folded.png");
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, folded, display->getName()));

    for (const auto& file : { moving, switched, folded })
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

    app.signal (SIGTERM);
    app.wait (20000);
}

TEST_F (AppDeviceViewOutside, TheProgramShowsTheDynamicsFacesInTheDock)
{
    const auto folder = folderInHome ("Dynamics");
    const auto loop = home().getChildFile ("loop.wav");
    ASSERT_TRUE (qtest::audio::write (loop, generatedLoop(), 44100.0));
    makeProject (folder,
                 R"({"entries": [{"type": "gain"}, {"type": "dynamic_eq", "freq_hz": 2500, "gain_db": -6, "threshold_db": -30},)"
                 R"( {"type": "ott", "depth": 0.8}, {"type": "transient", "attack_db": 6, "sustain_db": -3}]})",
                 loop);

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The dock's band is painted once it holds more than one colour.
    juce::Image band;
    // The lambda stores each capture in the outer image, so the last one stays available after the
    // wait. Here only the bottom quarter counts: of 800 rows, those from 600 down.
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        band = shot.isValid() ? shot.getClippedImage (shot.getBounds().withTrimmedTop (shot.getHeight() * 3 / 4)) : juce::Image();
        return band.isValid() && qtest::x11::holdsMoreThanOneColour (band, band.getBounds());
    }, 20000)) << "the dock's band is one colour";

    const auto file = qtest::buildDir().getChildFile ("screenshots/faces-172-dynamics-program.png");
    // Saves the whole window, not just the band that was checked.
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, file, display->getName()));
    EXPECT_TRUE (file.existsAsFile());

    app.signal (SIGTERM);
    app.wait (20000);
}
