// The crash guard end to end: a hosted plug-in crashes a child process that installed the
// crash reporter as start-up does, and the next start quarantines it; a hosted plug-in
// loses the file it was reading and the window names it; the built program's start-up
// check on what a crashed run left.
#include "AppPluginGuardSupport.h"

#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginStartupCheck.h"
#include "daw/session/DawCrashHooks.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace plugin_guard_tests;

namespace guard_crash_tests
{
    // Holds the probe's mode. It is unset in an ordinary run of the test program, and the probe
    // then skips itself.
    const char* const probeVariable = "QUORVEL_TEST_GUARD_PROBE";

    /** Runs this test program's probe of the given mode in a child process. */
    qtest::ChildResult runProbe (const std::string& mode, const juce::File& project)
    {
        qtest::ChildRun::Environment env { { probeVariable, mode }, { "QUORVEL_TEST_GUARD_PROJECT", project.getFullPathName().toStdString() } };
        // Starts this same executable with a filter that leaves only the probe, so a crash ends
        // the child while the calling test lives on to inspect what it left. The limit is two
        // minutes.
        return qtest::ChildRun::run (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                     { "--gtest_filter=AppPluginGuardProbe.*" }, env, 120000);
    }

    /** The value of a "[guard] key=value" line the probe printed. */
    juce::String probeValue (const std::string& out, const juce::String& key)
    {
        // Cuts at the first "=" only, so a value may contain further ones: "[guard] notice=a=b"
        // gives "a=b". A key that was never printed gives "<missing key>", which keeps it apart
        // from an empty value.
        for (auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (out.c_str())))
            if (line.startsWith ("[guard] " + key + "="))
                return line.fromFirstOccurrenceOf ("=", false, false);
        return "<missing " + key + ">";
    }

    void say (const juce::String& key, const juce::String& value)
    {
        std::printf ("[guard] %s=%s\n", key.toRawUTF8(), value.toRawUTF8());
        // Output to a pipe is buffered, and a process killed by a signal does not flush it.
        // Without this, lines said just before the crash would be lost.
        std::fflush (stdout);
    }

    juce::Array<juce::File> crashLogs()
    {
        return crashreport::reportDir().findChildFiles (juce::File::findFiles, false, "crash-*.log");
    }
}

using namespace guard_crash_tests;

/** Runs only as a child of the tests below: "crash" renders a block through QTestCrash set
    to crash; "map" renders QTestCrash reading a file the probe truncates between blocks. */
TEST (AppPluginGuardProbe, HostsAndRenders)
{
    const auto mode = juce::SystemStats::getEnvironmentVariable (probeVariable, {});
    if (mode.isEmpty())
        GTEST_SKIP() << "only run as a child of AppPluginGuardCrash";

    // Hooks and reporter are in place before the window opens, and so before a plug-in is hosted.
    dawsession::wireCrashHooks();
    crashreport::install ("9.9.9", {});

    auto w = openWindow (juce::File (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_GUARD_PROJECT", {})));
    auto& edit = *w->getEdit();

    if (mode == "crash")
    {
        // A well-behaved neighbour: it is live at the crash as well, so the parent can check that
        // being active alone does not get a plug-in quarantined.
        ASSERT_NE (hostTestPlugin (edit, trackOf (edit, 0, "Gain"), "QTestGain"), nullptr);
        auto* crash = hostTestPlugin (edit, trackOf (edit, 1, "Crash"), "QTestCrash");
        ASSERT_NE (crash, nullptr);
        // Brings the pedal file up to date with both plug-ins while the process still can; what it
        // says is printed before the fault is switched on.
        w->refreshPluginPedal();
        say ("pedal", dawguard::pedalFile (dawguard::defaultPaths()).loadFileAsString());
        setFault (*crash, 1);
        edit.getTransport().freePlaybackContext();    // only this render runs the plug-in
        render_graph_test::render (edit, 512, 512);
        // Reached only if the render returned. The parent expects this key to be missing.
        say ("survived", "yes");
        return;
    }

    auto* crash = hostTestPlugin (edit, trackOf (edit, 0, "Keys"), "QTestCrash");
    ASSERT_NE (crash, nullptr);
    const auto kick = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("kick.wav");
    // 65536 zero bytes, a plain block of data despite the .wav name.
    juce::MemoryBlock bytes (1 << 16, true);
    ASSERT_TRUE (kick.replaceWithData (bytes.getData(), bytes.getSize()));
    setMapFile (*crash, kick);
    crash->flushPluginStateToValueTree();
    setFault (*crash, 3);
    w->refreshPluginPedal();

    // Block by block, with no device graph running the plug-in besides: the file is cut
    // short between the first and the second block.
    edit.getTransport().freePlaybackContext();
    te::EditRenderGraph::Options o;
    o.sampleRate = hosted_test::rate;
    o.maxBlockSize = 512;
    o.isRendering = true;
    auto graph = te::EditRenderGraph::build (edit, o);
    // Room for three blocks of 512 samples: 0 to 511 with the file whole, then 512 to 1023 and
    // 1024 to 1535 after it was cut.
    juce::AudioBuffer<float> out (2, 512 * 3);
    out.clear();
    graph->process (0, 512, out, 0);

    const int fd = ::open (kick.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE (fd, 0);
    // Shortens the same file in place. Pages of a mapping that lie past the new end raise SIGBUS
    // when read, whereas deleting the file would leave its mapped data readable.
    ASSERT_EQ (::ftruncate (fd, 0), 0);
    ::close (fd);

    graph->process (512, 512, out, 512);
    graph->process (1024, 512, out, 1024);
    // An exact comparison over all three blocks: a single non-zero sample in either channel
    // reports "sound".
    say ("rendered", out.getMagnitude (0, 512 * 3) == 0.0f ? "silence" : "sound");

    // The session timer's slow block (every half second) looks at the lost reads.
    qtest::pumpUntil ([&] { return w->noticeText.isNotEmpty(); }, 3000);
    // Gives messages still queued behind the notice a chance to run before the values are read.
    qtest::pumpFor (50);
    say ("notice", w->noticeText);
    say ("records", juce::String ((int) dawguard::g_pluginFilesLost.size()));

    // With no record the keys below are not printed, and the parent sees them as missing instead
    // of the probe reading the front of an empty list.
    if (! dawguard::g_pluginFilesLost.empty())
    {
        const auto& r = dawguard::g_pluginFilesLost.front();
        say ("owner", r.owner == &w->getSession() ? "session" : "other");
        say ("plugin", r.plugin == crash ? "QTestCrash" : "other");
        // Null is ruled out first; otherwise two null pointers would compare equal and be reported
        // as "live".
        say ("instance", r.instance != nullptr && r.instance == crash->getAudioPluginInstance() ? "live" : "other");
        say ("lost", r.lost.joinIntoString ("|"));
        say ("shared", r.sharedCode ? "on" : "off");
    }

    // The graph is let go before the fault is reset, and well before the window that owns its edit
    // is destroyed at the end of the scope.
    graph.reset();
    setFault (*crash, 0);
}

class AppPluginGuardCrash : public qtest::TempHomeTest {};

// The child plays the crashed session and this process the next start: both work on the same home,
// so startupCheck() here finds the pedal file and the crash log the child left.
TEST_F (AppPluginGuardCrash, APluginThatCrashesIsQuarantinedAtTheNextStart)
{
    const auto r = runProbe ("crash", folderInHome ("Crashing"));
    ASSERT_TRUE (r.started);
    EXPECT_FALSE (r.timedOut);
    // The child has to die by a signal; an ordinary exit after the report was written would leave
    // this at 0.
    EXPECT_NE (r.termSignal, 0) << r.out << r.err;
    EXPECT_EQ (probeValue (r.out, "pedal"), "{\"dirty\": true, \"plugins\": [\"QTestGain\", \"QTestCrash\"]}");
    EXPECT_EQ (probeValue (r.out, "survived"), "<missing survived>");

    const auto logs = crashLogs();
    ASSERT_EQ (logs.size(), 1) << r.err;
    const auto lines = juce::StringArray::fromLines (logs[0].loadFileAsString());
    EXPECT_TRUE (lines.contains ("signal/code: " + juce::String (SIGSEGV)));
    EXPECT_TRUE (lines.contains ("active plugins: QTestGain, QTestCrash"));

    // Only lines after the marker count, because the "active plugins" line also names QTestCrash.
    // The pattern ends in ".vst3/" so that it matches a path inside the bundle.
    const auto marker = lines.indexOf ("stack backtrace:");
    ASSERT_GE (marker, 0);
    bool frameInside = false;
    for (int i = marker + 1; i < lines.size(); ++i)
        frameInside = frameInside || lines[i].contains ("QTestCrash.vst3/");
    EXPECT_TRUE (frameInside) << lines.joinIntoString ("\n");

    const auto report = dawguard::startupCheck (dawguard::defaultPaths());
    EXPECT_TRUE (report.pedalFound);
    // Both live plug-ins are suspects, but only the one whose bundle shows up in the backtrace is
    // quarantined.
    EXPECT_EQ (report.suspects, juce::StringArray ("QTestGain", "QTestCrash"));
    EXPECT_EQ (report.quarantined, juce::StringArray ("QTestCrash"));
    EXPECT_EQ (dawguard::loadQuarantine (dawguard::defaultPaths()), juce::StringArray ("QTestCrash"));
    // The check uses up the pedal file, so the same crash is not reported again at a later start.
    EXPECT_FALSE (dawguard::pedalFile (dawguard::defaultPaths()).exists());
    EXPECT_EQ (dawguard::startupAlertText (report),
               juce::String::fromUTF8 ("QTestCrash crashed the last session and was quarantined \xe2\x80\x94 "
                                       "right-click its device box (or plugin.trust) to re-enable.\r\n\r\n"
                                       "The app closed unexpectedly while these plug-ins were active: QTestGain (not disabled)."));
}

TEST_F (AppPluginGuardCrash, APluginThatLosesItsFileIsNamedAndPlaysOn)
{
    const auto r = runProbe ("map", folderInHome ("Mapping"));
    ASSERT_TRUE (r.started);
    EXPECT_FALSE (r.timedOut);
    // Zero also says that the probe's own assertions held, since a failed one makes the test
    // program return non-zero.
    EXPECT_EQ (r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE (crashLogs().isEmpty()) << "the read was answered with zeros";

    EXPECT_EQ (probeValue (r.out, "rendered"), "silence");
    EXPECT_EQ (probeValue (r.out, "notice"), juce::String::fromUTF8 (
        "\xe2\x9a\xa0 QTestCrash on Keys lost a file it was reading (kick.wav) \xe2\x80\x94 a drive unplugged, or its samples moved. "
        "It plays silence in its place; reload the plug-in once the file is back"));
    EXPECT_EQ (probeValue (r.out, "records"), "1");
    EXPECT_EQ (probeValue (r.out, "owner"), "session") << "the window's session holds the record";
    EXPECT_EQ (probeValue (r.out, "plugin"), "QTestCrash");
    EXPECT_EQ (probeValue (r.out, "instance"), "live");
    EXPECT_EQ (probeValue (r.out, "lost"), "kick.wav");
    EXPECT_EQ (probeValue (r.out, "shared"), "off");
}

//==============================================================================
class AppPluginGuardOutside : public qtest::DisplayHomeTest {};

TEST_F (AppPluginGuardOutside, TheProgramQuarantinesWhatTheLastCrashNamedAndSaysSo)
{
    const auto paths = dawguard::defaultPaths();
    // The leftovers of a crash are written by hand, with no plug-in involved. Both names are on
    // the pedal, while the log's one frame lies in ShakyVerb.so; the expected result needs "Shaky
    // Verb" to be matched to that path although it is spelt with a space.
    dawguard::writePedal (paths, { "Shaky Verb", "Calm Synth" });
    paths.logDir.createDirectory();
    const auto log = paths.logDir.getChildFile ("crash-100-7.log");
    log.replaceWithText ("Quorvel crash report\nactive plugins: Shaky Verb, Calm Synth\nstack backtrace:\n"
                         "/home/u/.vst3/ShakyVerb.vst3/Contents/x86_64-linux/ShakyVerb.so(+0x10) [0x7f0000001000]\n");

    const auto project = folderInHome ("AfterCrash");
    auto env = environment();
    // Names a file that does not exist, so no brain takes part in the run.
    env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    // The files are looked at only once the alert is up, because the start-up check runs in the
    // other process.
    EXPECT_NE (qtest::x11::waitForWindow ("Plug-in crash guard"), 0) << app.outputSoFar();

    EXPECT_EQ (dawguard::loadQuarantine (paths), juce::StringArray ("Shaky Verb"));
    EXPECT_FALSE (dawguard::pedalFile (paths).exists()) << "the window hosts nothing external";

    // Until the program has its handler in place, SIGTERM would kill it outright and none of its
    // shutdown code would run.
    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (20000).timedOut);
}

TEST_F (AppPluginGuardOutside, AnEndBySigtermIsNotTakenForACrashAtTheNextStart)
{
    // A project hosting a plug-in, played by the program and ended as a desktop's logout ends
    // it: the crash guard's record of what was live goes with it, and the next start neither
    // quarantines nor warns.
    const auto project = folderInHome ("Hosting");
    {
        // The inner scope closes this window before the program starts. It shares the home, so a
        // pedal file of its own could pass for the program's.
        auto w = openWindow (project);
        auto& edit = *w->getEdit();
        ASSERT_NE (hostTestPlugin (edit, trackOf (edit, 0, "Keys"), "QTestGain"), nullptr);
        ASSERT_TRUE (w->saveSession());
    }

    const auto paths = dawguard::defaultPaths();
    ASSERT_FALSE (dawguard::pedalFile (paths).exists()) << "the test's window is gone";
    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = home().getChildFile ("no-brain-here").getFullPathName().toStdString();

    {
        qtest::ChildRun app;
        ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
        // Seeing QTestGain in the pedal file first gives the later check its meaning: the file was
        // there during the run and is gone because the program ended properly.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return dawguard::pedalFile (paths).loadFileAsString().contains ("QTestGain"); }, 30000))
            << "the program hosts it: " << app.outputSoFar();
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        const auto ended = app.wait (20000);
        EXPECT_FALSE (ended.timedOut);
        // Exit code 0 means the program caught the signal and left by its normal way out.
        EXPECT_EQ (ended.exitCode, 0);
    }

    EXPECT_FALSE (dawguard::pedalFile (paths).exists()) << dawguard::pedalFile (paths).loadFileAsString();
    EXPECT_FALSE (dawguard::openEditorsFile (paths).exists());
    // Stands in for the next start: with no pedal file there is nothing to suspect, so the alert
    // text and the quarantine list stay empty.
    const auto report = dawguard::startupCheck (paths);
    EXPECT_FALSE (report.pedalFound);
    EXPECT_TRUE (dawguard::startupAlertText (report).isEmpty());
    EXPECT_TRUE (dawguard::loadQuarantine (paths).isEmpty());
}
