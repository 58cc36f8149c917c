// The zoom panel in the built program, asked for by the stand-in brain: Vox's compressor
// opened large with view.device_zoom; the snapshot names the zoomed device and the window is
// saved as a picture for a person to look at.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <csignal>

namespace device_zoom_outside_test
{
    /** The "result" of the stand-in's request `id`; void before its reply came. */
    juce::var zoomReplyTo (const juce::File& record, int id)
    {
        // The record is read again on each call, so the test can poll this while the program is
        // still writing. A void result means no reply yet, whereas a refused request gives a
        // non-void result whose "ok" is false.
        const auto lines = qtest::standInReceived (record);
        const int line = qtest::standInReplyLine (lines, id);
        return line < 0 ? juce::var() : lines[line]["result"];
    }

    /** The "device_zoom" of the last snapshot the brain received. */
    juce::String lastReportedZoom (const juce::File& record)
    {
        const auto lines = qtest::standInReceived (record);

        // The walk goes backwards, so the first match is the newest snapshot. With three lines i
        // takes 2, 1 and 0; with none the condition fails at once.
        for (int i = lines.size(); --i >= 0;)
            if (lines[i]["method"] == juce::var ("edit_state"))
                return lines[i]["params"]["device_zoom"].toString();

        // No snapshot yet gives the same empty text as a snapshot without a zoomed device, so this
        // suits waiting for a name but can't show that the zoom is closed.
        return {};
    }

    class AppDeviceZoomOutside : public qtest::DisplayHomeTest {};
}

using namespace device_zoom_outside_test;

TEST_F (AppDeviceZoomOutside, TheBrainOpensVoxsCompressorLargeInTheProgram)
{
    const auto folder = folderInHome ("Zoom");

    {
        // The inner block destroys this window before the program opens the same folder. Only what
        // saveSession() wrote reaches the other process.
        auto w = session_window_test::openWithTracks (folder, { "Vox", "Bass" });
        auto* vox = w->nodeForTrack ("Vox");
        ASSERT_NE (vox, nullptr);
        vox->setChainStep (juce::JSON::parse (R"({"entries": [{"type": "gain"}, {"type": "eq", "freq_hz": 300.0},
            {"type": "comp", "threshold_db": -24, "ratio": 4}, {"type": "width", "width": 1.2}]})"));
        const auto made = w->invokeCommand (dawcmd::idForKey ("rack.create"), juce::JSON::parse (R"({"track": "Bass", "name": "Bus Rack"})"));
        ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        ASSERT_TRUE (w->saveSession());
    }

    const auto script = home().getChildFile ("script.json");
    // The requests are answered as ids 1 and 2. The track is selected first because the zoom
    // request names no channel and so falls to the focused one.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"track.select","args":{"track":"Vox"}},
        {"daw_request":"view.device_zoom","args":{"type":"comp"}}]}}})"));
    const auto record = home().getChildFile ("received.jsonl");

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // Waiting for any reply, even a failed one, lets the two checks below print the program's own
    // error instead of running out the minute.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! zoomReplyTo (record, 2).isVoid(); }, 60000)) << app.outputSoFar();
    EXPECT_TRUE ((bool) zoomReplyTo (record, 1)["ok"]) << juce::JSON::toString (zoomReplyTo (record, 1));
    EXPECT_TRUE ((bool) zoomReplyTo (record, 2)["ok"]) << juce::JSON::toString (zoomReplyTo (record, 2));
    // The snapshot comes apart from the reply, so it is waited for separately. The name is plain
    // "comp" because the request gave no occurrence; occurrence 1 would read "comp#1".
    EXPECT_TRUE (qtest::sleepUntil ([&] { return lastReportedZoom (record) == "comp"; }, 30000))
        << "the snapshot names the zoomed device: " << lastReportedZoom (record);

    // The lower band holds the panel: more than one colour where the compressor's face is.
    qtest::sleepUntil ([&]
    {
        // Only the bottom third is looked at: in a window 900 pixels high, 900 * 2 / 3 = 600 rows
        // are trimmed and rows 600 to 899 remain. A capture that failed counts as not painted yet.
        const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, shot.getBounds().withTrimmedTop (shot.getHeight() * 2 / 3));
    }, 10000);
    const auto file = qtest::buildDir().getChildFile ("screenshots").getChildFile ("device-zoom-vox-comp.png");
    EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, file, display->getName()));
    EXPECT_TRUE (file.existsAsFile());

    app.signal (SIGTERM);
    // The check is that the program ends within 30 seconds of the signal; its exit code is not
    // looked at.
    EXPECT_FALSE (app.wait (30000).timedOut);
}
