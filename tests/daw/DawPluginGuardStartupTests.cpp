// The start-up crash check: the pedal the last run left, the newest crash log of its end,
// and what is quarantined or reported from it.
#include "daw/plugins/PluginStartupCheck.h"
#include "tests/support/GtestFixtures.h"

namespace
{
    class DawPluginGuardStartup : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            paths = { home().getChildFile ("guard"), home().getChildFile ("logs") };
            paths.guardDir.createDirectory();
            paths.logDir.createDirectory();
            dawguard::g_programFileName = "Quorvel";
        }

        void TearDown() override
        {
            dawguard::g_programFileName = {};
            TempHomeTest::TearDown();
        }

        /** A pedal naming the plug-ins, stamped at a fixed time. */
        void leavePedal (const juce::StringArray& names)
        {
            dawguard::writePedal (paths, names);
            ASSERT_TRUE (pedal().setLastModificationTime (pedalTime));
        }

        /** A crash log of the given header lines and frame lines, modified the given
            seconds after the pedal (negative: before). */
        void leaveLog (const juce::String& name, const juce::StringArray& header, const juce::StringArray& frames,
                       int secondsAfterPedal, bool withMarker = true)
        {
            juce::StringArray lines { "Quorvel crash report", "signal/code: 11" };
            lines.addArray (header);
            if (withMarker)
                lines.add ("stack backtrace:");
            lines.addArray (frames);
            const auto f = paths.logDir.getChildFile (name);
            ASSERT_TRUE (f.replaceWithText (lines.joinIntoString ("\n") + "\n"));
            ASSERT_TRUE (f.setLastModificationTime (pedalTime + juce::RelativeTime::seconds (secondsAfterPedal)));
        }

        juce::File pedal() const   { return dawguard::pedalFile (paths); }

        dawguard::GuardPaths paths;
        const juce::Time pedalTime = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    };

    const juce::String fooBarFrame { "/home/u/.vst3/FooBar.vst3/Contents/x86_64-linux/FooBar.so(_ZN4juce9Component6repaintEv+0x10) [0x7f0000001234]" };
}

TEST_F (DawPluginGuardStartup, TheCrashStackDecidesWhoIsQuarantined)
{
    struct Case
    {
        const char* what;
        juce::StringArray pedal;
        juce::StringArray frames;
        int secondsAfterPedal;
        juce::StringArray quarantined;
    };

    const Case cases[] = {
        { "a squeezed name in the bundle", { "Foo Bar", "Other" }, { fooBarFrame }, 5, { "Foo Bar" } },
        { "two letters and a space, squeezed", { "A b" }, { "/x/Ab.vst3/Contents/x86_64-linux/Ab.so(+0x10) [0x1]" }, 5, {} },
        { "two letters and a space, as written", { "A b" }, { "/x/A b.vst3/Contents/x86_64-linux/A b.so(+0x10) [0x1]" }, 5, { "A b" } },
        { "a log 59 s before the pedal", { "Foo Bar" }, { fooBarFrame }, -59, { "Foo Bar" } },
        { "a log 61 s before the pedal", { "Foo Bar" }, { fooBarFrame }, -61, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dawguard::saveQuarantine (paths, {});
        leavePedal (c.pedal);
        leaveLog ("crash-1-1.log", { "active plugins: " + c.pedal.joinIntoString (", ") }, c.frames, c.secondsAfterPedal);

        const auto report = dawguard::startupCheck (paths);
        EXPECT_TRUE (report.pedalFound);
        EXPECT_EQ (report.suspects, c.pedal);
        EXPECT_EQ (report.quarantined, c.quarantined);
        EXPECT_EQ (dawguard::loadQuarantine (paths), c.quarantined);
        EXPECT_TRUE (report.lostFiles.isEmpty());
        EXPECT_FALSE (pedal().exists());
        paths.logDir.getChildFile ("crash-1-1.log").deleteFile();
    }
}

TEST_F (DawPluginGuardStartup, OnlyTheNewestOfTheLogsIsRead)
{
    for (bool newerNamesIt : { true, false })
    {
        SCOPED_TRACE (newerNamesIt ? "the newer names it" : "the older names it");
        dawguard::saveQuarantine (paths, {});
        leavePedal ({ "Foo Bar" });
        leaveLog ("crash-2-1.log", {}, { newerNamesIt ? fooBarFrame : "/x/y(+0x1) [0x1]" }, 30);
        leaveLog ("crash-1-1.log", {}, { newerNamesIt ? "/x/y(+0x1) [0x1]" : fooBarFrame }, 10);

        EXPECT_EQ (dawguard::startupCheck (paths).quarantined.size(), newerNamesIt ? 1 : 0);
        EXPECT_FALSE (pedal().exists());
    }
}

TEST_F (DawPluginGuardStartup, ProgramAndSystemFramesAndWordInsidesNameNobody)
{
    struct Case
    {
        const char* suspect;
        juce::String text;
        bool withMarker;
        bool quarantined;
    };

    const Case cases[] = {
        { "Engine", "/opt/quorvel/Quorvel(_ZN9tracktion6engine14ExternalPlugin13applyToBufferERKNS0_19PluginRenderContextE+0x2a) [0x55d0c0ffee00]", true, false },
        { "Start", "/lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x85) [0x7f0000a0b0c0]", true, false },
        { "Comp", fooBarFrame, true, false },
        { "Foo Bar", fooBarFrame, true, true },
        { "Dragonfly", "/usr/lib/lv2/dragonfly.lv2/dragonfly.so(+0x4d2) [0x7f0000112233]", true, true },
        { "Engine", "/opt/quorvel/Quorvel(+0x2a) [0x55d0c0ffee00] tracktion engine", true, true },
        { "Shaky", "active plugins: Shaky, Other", false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.suspect) + " in " + c.text);
        dawguard::saveQuarantine (paths, {});
        leavePedal ({ c.suspect });
        leaveLog ("crash-1-1.log", {}, { c.text }, 1, c.withMarker);

        EXPECT_EQ (dawguard::startupCheck (paths).quarantined, c.quarantined ? juce::StringArray (c.suspect) : juce::StringArray());
        EXPECT_FALSE (pedal().exists());
    }
}

TEST_F (DawPluginGuardStartup, LostFilesShortlyBeforeTheCrashBlameNobody)
{
    struct Case
    {
        const char* what;
        juce::StringArray header;
        juce::StringArray lostFiles;
        juce::String savedWorkIn;
        bool quarantined;
    };

    const Case cases[] = {
        { "20 s before", { "lost file map: /media/u/S/kick.wav | plug-in: Foo Bar | track: Drums | code: - | 20 s before" },
          { "Foo Bar on Drums lost kick.wav" }, {}, false },
        { "21 s before", { "lost file map: /media/u/S/kick.wav | plug-in: Foo Bar | track: Drums | code: - | 21 s before" },
          {}, {}, true },
        { "the code only, and a rescue", { "lost file map: /media/u/S/kick.wav | plug-in: - | track: - | code: /x/Bar.vst3/Contents/x86_64-linux/Bar.so | 3 s before",
                                           "unsaved work: saved 2 s before | /home/u/Song/Song.tracktionedit" },
          { "a plug-in of Bar.so lost kick.wav" }, "Song.tracktionedit", false },
        { "nothing known, twice, a rescue without a name", { "lost file map: - | plug-in: - | track: - | code: - | 1 s before",
                                                             "lost file map: - | plug-in: - | track: - | code: - | 1 s before",
                                                             "unsaved work: saved 2 s before | " },
          { "a hosted plug-in lost a file" }, "the project", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dawguard::saveQuarantine (paths, {});
        leavePedal ({ "Foo Bar" });
        leaveLog ("crash-1-1.log", c.header, { fooBarFrame }, 1);

        const auto report = dawguard::startupCheck (paths);
        EXPECT_EQ (report.lostFiles, c.lostFiles);
        EXPECT_EQ (report.savedWorkIn, c.savedWorkIn);
        EXPECT_EQ (report.quarantined.size(), c.quarantined ? 1 : 0);
        EXPECT_FALSE (pedal().exists());
    }
}

TEST_F (DawPluginGuardStartup, TheLogReadersFollowTheHeaderLines)
{
    const juce::String log = "lost file map: /a/kick.wav | plug-in: Foo | track: Drums | code: - | 4 s before\n"
                             "lost file map: /a/kick.wav | plug-in: Foo | track: Drums | code: - | 4 s before\n"
                             "lost file map: /a/snare.wav | plug-in: Foo | track: - | code: - | soon\n"
                             "lost file map: /a/hat.wav | plug-in: Foo | track: Drums | code: -\n"
                             "lost file maps: 3 read(s) of a hosted plug-in's own file map answered with zeros\n"
                             "stack backtrace:\n"
                             "lost file map: /a/late.wav | plug-in: Foo | track: Drums | code: - | 1 s before\n"
                             "unsaved work: saved 1 s before | /x/Late.tracktionedit\n";

    EXPECT_EQ (dawguard::lostFilesBeforeCrash (log, 20), juce::StringArray ("Foo on Drums lost kick.wav", "Foo lost snare.wav"));
    EXPECT_TRUE (dawguard::lostFilesBeforeCrash (log, 3).contains ("Foo lost snare.wav")) << "no number reads as 0";
    EXPECT_EQ (dawguard::savedBeforeCrash (log), "") << "only the header is read";
    EXPECT_EQ (dawguard::savedBeforeCrash ("unsaved work: saved 1 s before | /x/Song.tracktionedit\n"), "Song.tracktionedit");
}

TEST_F (DawPluginGuardStartup, AStrayPedalNamingNobodyIsDeletedAndNoLogMeansNoQuarantine)
{
    pedal().replaceWithText ("{\"dirty\": true, \"plugins\": []}");
    auto report = dawguard::startupCheck (paths);
    EXPECT_FALSE (report.pedalFound);
    EXPECT_TRUE (report.suspects.isEmpty());
    EXPECT_FALSE (pedal().exists());
    EXPECT_TRUE (dawguard::startupAlertText (report).isEmpty());

    leavePedal ({ "Foo Bar" });
    paths.logDir.deleteRecursively();
    report = dawguard::startupCheck (paths);
    EXPECT_TRUE (report.pedalFound);
    EXPECT_TRUE (report.quarantined.isEmpty());
    EXPECT_FALSE (pedal().exists());
    EXPECT_EQ (dawguard::startupAlertText (report),
               "The app closed unexpectedly while these plug-ins were active: Foo Bar (not disabled).");
}
