// The panel and editor view commands in the built program, asked for by the stand-in brain:
// the mixer band, the synth's window and the tempo lane reach the snapshots the brain
// receives, a picture taken inside the brain's turn comes back as a file of its size, and
// the window is saved as pictures for a person to look at.
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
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

namespace panel_view_outside_test
{
    /** The "result" of the stand-in's request `id`; void before its reply came. */
    juce::var panelReplyTo (const juce::File& record, int id)
    {
        // A negative line means the reply is not in the record yet. It becomes a void var, and
        // indexing a void var gives another void one, so callers may read "ok" or "open" from it,
        // or poll with isVoid(), without a check first.
        const auto lines = qtest::standInReceived (record);
        const int line = qtest::standInReplyLine (lines, id);
        return line < 0 ? juce::var() : lines[line]["result"];
    }

    /** The snapshot the reply to request `id` names by its "snapshot_seq"; void before it came. */
    juce::var snapshotAfterRequest (const juce::File& record, int id)
    {
        // The record is read again on every call, so a caller that polls sees the lines written
        // since its last look.
        const auto lines = qtest::standInReceived (record);
        const int line = qtest::standInReplyLine (lines, id);

        if (line < 0)
            return {};

        // The reply carries only a number. The state itself is in a separate "edit_state" message
        // with the same "seq", so a reply may already be there while this function still returns
        // void because that message has not arrived.
        const auto seq = lines[line]["result"]["snapshot_seq"];

        for (auto& l : lines)
            if (l["method"] == juce::var ("edit_state") && l["params"].isObject() && l["params"]["seq"] == seq)
                return l["params"];

        return {};
    }

    class AppPanelViewCommandsOutside : public qtest::DisplayHomeTest {};
}

using namespace panel_view_outside_test;

// The session is built and saved in this process, then opened by the built program as a child. The
// script's requests are answered with ids counted from 1 in the order listed, and the "wait_file"
// entry takes no id: the tempo lane is request 4 and the first synth request after the wait is 5.
TEST_F (AppPanelViewCommandsOutside, TheBrainSwitchesTheMixerTheSynthWindowAndTheTempoLaneAndTakesAPicture)
{
    const auto folder = folderInHome ("Panels");

    {
        // The window lives only inside this block, so it is gone before the child process opens
        // the same folder.
        auto w = session_window_test::openWithTracks (folder, { "Bass", "Keys", "Pad" });
        auto& e = *w->getEdit();
        for (auto* t : tracktion::engine::getAudioTracks (e))
            if (t->getName() != "Bass")
                t->state.setProperty (storedids::trackKind, "midi", nullptr);

        const auto wav = home().getChildFile ("riff.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0, 2), 48000.0, 24));
        // Index 0 is Bass because it is the first name given to openWithTracks.
        auto* bass = tracktion::engine::getAudioTracks (e)[0];
        bass->insertWaveClip ("Riff", wav, { { tracktion::engine::TimePosition(), tracktion::engine::TimePosition::fromSeconds (2.0) }, {} },
                              tracktion::engine::DeleteExistingClips::no);

        // Pad must have its sampler before instrument.load_sample below can put the wav into it.
        for (auto* args : { R"({"track":"Keys","instrument":"synth"})", R"({"track":"Pad","instrument":"sampler"})" })
        {
            const auto made = w->invokeCommand (dawcmd::idForKey ("track.set_instrument"), juce::JSON::parse (args));
            ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        }

        const auto loaded = w->invokeCommand (dawcmd::idForKey ("instrument.load_sample"),
                                              juce::JSON::parse (R"({"track":"Pad","path":")" + wav.getFullPathName() + "\"}"));
        ASSERT_TRUE ((bool) loaded["ok"]) << juce::JSON::toString (loaded);
        // The child knows the session only from disk, so whatever was set up above has to be saved
        // here.
        ASSERT_TRUE (w->saveSession());
    }

    // The test creates this marker file once the first picture is saved. Until then the script
    // stops at its "wait_file" entry, so the window keeps the mixer, keyboard and tempo lane in
    // view.
    const auto firstShotTaken = home().getChildFile ("first-shot-taken");
    const auto script = home().getChildFile ("script.json");
    // The mixer is switched off and then on with explicit values, so the two snapshots must differ
    // whatever state the session opened in.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"view.toggle_mixer","args":{"on":false}},
        {"daw_request":"view.toggle_mixer","args":{"on":true}},
        {"daw_request":"view.computer_keyboard","args":{"on":true}},
        {"daw_request":"view.tempo_lane","args":{}},
        {"wait_file":")" + firstShotTaken.getFullPathName() + R"("},
        {"daw_request":"view.synth_editor","args":{"track":"Keys"}},
        {"daw_request":"view.synth_editor","args":{"track":"Keys","on":false}},
        {"daw_request":"view.sampler_editor","args":{"track":"Pad"}},
        {"daw_request":"view.snapshot","args":{"area":"window"},"turn":1}]}}})"));
    const auto record = home().getChildFile ("received.jsonl");

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    // The window is found by the session folder's name in its title.
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // Request 4 is the last before the script's wait, so its snapshot shows that the first group
    // has been worked through.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return snapshotAfterRequest (record, 4).isObject(); }, 60000)) << app.outputSoFar();
    for (int id = 1; id <= 4; ++id)
        EXPECT_TRUE ((bool) panelReplyTo (record, id)["ok"]) << id << ": " << juce::JSON::toString (panelReplyTo (record, id));

    // Each snapshot is looked up by its own sequence number, so the state after request 1 can
    // still be checked although request 2 has changed the mixer since.
    EXPECT_FALSE ((bool) snapshotAfterRequest (record, 1)["mixer_open"]);
    EXPECT_TRUE ((bool) snapshotAfterRequest (record, 2)["mixer_open"]);
    EXPECT_TRUE ((bool) snapshotAfterRequest (record, 4)["tempo_lane_open"]);

    // The first picture: the mixer band, the computer keyboard and the tempo lane.
    const auto shots = qtest::buildDir().getChildFile ("screenshots");
    const auto first = shots.getChildFile ("panel-views-mixer-keyboard-tempo.png");
    // A window of a single colour has not painted yet. The result of the wait is not checked:
    // after 10 seconds the picture is saved as it is.
    qtest::sleepUntil ([&]
    {
        const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, shot.getBounds());
    }, 10000);
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, first, display->getName()));
    EXPECT_TRUE (first.existsAsFile());
    // This releases the script, so it has to come after the first picture is saved; earlier, the
    // synth window and sampler editor could get into that picture.
    ASSERT_TRUE (firstShotTaken.create());

    // Then the synth's window, opened and closed again, the sampler editor in the lower band,
    // and a picture taken inside the turn.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! panelReplyTo (record, 8).isVoid(); }, 60000))
        << record.loadFileAsString().getLastCharacters (3000) << "\n" << app.outputSoFar();
    EXPECT_TRUE ((bool) panelReplyTo (record, 5)["open"]) << juce::JSON::toString (panelReplyTo (record, 5));
    // The second argument writes the JSON on one line, which lets the array be compared with a
    // plain string.
    EXPECT_EQ (juce::JSON::toString (snapshotAfterRequest (record, 5)["synth_editors_open"], true), R"(["Keys"])");
    // This wait matters because hasProperty on a void var is false: without it the next check
    // would pass with no snapshot at all.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return snapshotAfterRequest (record, 6).isObject(); }, 30000));
    // With no synth window open the property is left out, not sent as an empty array.
    EXPECT_FALSE (snapshotAfterRequest (record, 6).hasProperty ("synth_editors_open"));
    EXPECT_FALSE ((bool) panelReplyTo (record, 6)["open"]) << juce::JSON::toString (panelReplyTo (record, 6));
    EXPECT_TRUE ((bool) panelReplyTo (record, 7)["open"]) << juce::JSON::toString (panelReplyTo (record, 7));
    const auto picture = panelReplyTo (record, 8);
    EXPECT_TRUE ((bool) picture["ok"]) << juce::JSON::toString (picture);
    const juce::File file (picture["file"].toString());
    ASSERT_TRUE (file.existsAsFile()) << juce::JSON::toString (picture);
    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_TRUE (image.isValid());
    // The size in the reply must be that of the decoded file, so the brain can rely on "w" and "h"
    // without opening the picture.
    EXPECT_EQ (image.getWidth(), (int) picture["w"]);
    EXPECT_EQ (image.getHeight(), (int) picture["h"]);

    const auto second = shots.getChildFile ("panel-views-sampler-editor.png");
    // Only the lowest third is looked at, where the sampler editor sits. For a picture 900 pixels
    // high, 600 rows are trimmed from the top and the last 300 must hold more than one colour.
    qtest::sleepUntil ([&]
    {
        const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, shot.getBounds().withTrimmedTop (shot.getHeight() * 2 / 3));
    }, 10000);
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, second, display->getName()));
    EXPECT_TRUE (second.existsAsFile());

    // Only an end within 30 seconds is asked for here; the exit code is not looked at.
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
