// The plug-in scan from outside: the built program, with the stand-in brain asking for
// "plugin.scan" three times (each confirmed with the question's Return key): refused with
// nothing to scan, started in the scan window, refused while it runs; the scan cancelled on
// the window's own button while a plug-in hangs its scanner; the snapshot then says what
// the scan found.
#include "tests/app/AppPluginCommandsReplies.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "daw/app/Prefs.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <csignal>

namespace scan_outside_tests
{
    /** The last snapshot in the record that holds "plugin_scan" with "scanning" false and a
        summary (the window stays open, idle and without one, after the refused first scan). */
    juce::var finishedScanSnapshot (const juce::File& record)
    {
        juce::var found;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"] == juce::var ("edit_state") && line["params"]["plugin_scan"].isObject()
                && ! (bool) line["params"]["plugin_scan"]["scanning"]
                && line["params"]["plugin_scan"].hasProperty ("summary"))
                found = line["params"];
        return found;
    }
}

using scan_outside_tests::finishedScanSnapshot;

class AppPluginScanOutside : public qtest::DisplayHomeTest {};

TEST_F (AppPluginScanOutside, TheBrainsScanRunsInTheScanWindowAndTheSnapshotSaysWhatItFound)
{
    const auto project = folderInHome ("Song");
    const auto plugs = home().getChildFile ("Plugs");
    const auto hanging = home().getChildFile ("Hanging");
    const auto ready = home().getChildFile ("ready");

    // Both system sources off; the extra folders exist only once the first scan was refused.
    // The directory scanner takes the files from the last one found: the hanging folder
    // comes first, so that QTestGain is found before the scan hangs.
    auto prefs = dawprefs::live();
    prefs.scanAudioUnits = false;
    prefs.scanVst3System = false;
    prefs.vst3ExtraFolders = hanging.getFullPathName() + "\n" + plugs.getFullPathName();
    dawprefs::save (dawprefs::defaultPrefsFile(), prefs);

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"plugin.scan","args":{},"turn":1},
        {"wait_file":")" + ready.getFullPathName() + R"("},
        {"daw_request":"plugin.scan","args":{},"turn":1},
        {"daw_request":"plugin.scan","args":{},"turn":1}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    env["QTEST_CRASH_ON_LOAD"] = "hang";

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();

    auto confirmAndWait = [&] (int request)
    {
        const auto alert = qtest::x11::waitForWindow ("^Confirm$");
        EXPECT_NE (alert, 0) << "no question for request " << request << "\n" << app.outputSoFar();
        // A yes is Tab to "Do it" on purpose and then Return; Return or Space alone does nothing.
        qtest::x11::keyInWindow (alert, "Return");
        qtest::x11::key ("space");
        qtest::x11::key ("Tab");
        qtest::x11::key ("Return");
        qtest::sleepUntil ([&] { return ! plugin_command_replies::replyLine (record, request).isVoid(); }, 30000);
        return plugin_command_replies::replyLine (record, request);
    };

    EXPECT_EQ (confirmAndWait (1)["error"].toString(), "nothing to scan: AudioUnits and VST3 are both off in Preferences > Plug-ins");

    ASSERT_TRUE (hosted_test::testPluginFile ("QTestGain").copyDirectoryTo (plugs.getChildFile ("QTestGain.vst3")));
    ASSERT_TRUE (hosted_test::testPluginFile ("QTestCrash").copyDirectoryTo (hanging.getChildFile ("QTestCrash.vst3")));
    ASSERT_TRUE (ready.replaceWithText ("go"));

    const auto started = confirmAndWait (2);
    EXPECT_TRUE ((bool) started["ok"]) << juce::JSON::toString (started, true);
    EXPECT_TRUE ((bool) started["started"]);
    EXPECT_EQ (started["note"].toString(),
               "the scan runs in the scanner window; available_plugins holds what it found once plugin_scan.scanning is false");
    const auto scanWindow = qtest::x11::waitForWindow (juce::String::fromUTF8 ("^Plug-ins \xe2\x80\x94 scan & manage$"));
    ASSERT_NE (scanWindow, 0);

    EXPECT_EQ (confirmAndWait (3)["error"].toString(), "a plug-in scan is already running - plugin_scan.scanning says when it ends");

    // Once the hanging plug-in is in hand (the scan's pedal names it), "Cancel" ends its wait.
    const auto pedal = home().getChildFile (".cache/Quorvel/pelvaron_pluginscan.txt");
    const auto hangFile = hanging.getChildFile ("QTestCrash.vst3").getFullPathName();
    ASSERT_TRUE (qtest::sleepUntil ([&] { return pedal.loadFileAsString().contains (hangFile); }, 60000)) << pedal.loadFileAsString();
    const auto bounds = qtest::x11::windowBounds (scanWindow);
    qtest::x11::click (bounds.getX() + 648 + 54, bounds.getY() + 38 + 15);

    ASSERT_TRUE (qtest::sleepUntil ([&] { return finishedScanSnapshot (record).isObject(); }, 30000)) << app.outputSoFar();
    const auto snapshot = finishedScanSnapshot (record);
    EXPECT_EQ (snapshot["plugin_scan"]["summary"].toString(), juce::String::fromUTF8 ("Scan cancelled \xe2\x80\x94 1 plug-ins, 1 new"));
    EXPECT_TRUE (juce::JSON::toString (snapshot["available_plugins"]).contains ("QTestGain"))
        << juce::JSON::toString (snapshot["available_plugins"]);

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
