// The preferences on a headless session: the live record is stored clamped, the session takes
// its undo depth and its recording settings (which wait while a take runs), the folder for new
// projects is stored and said, and the audio page's round trip is read from the device.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/Prefs.h"
#include "daw/core/PrefsOps.h"

#include "engine/devices/DeviceManager.h"

namespace core_prefs_tests
{
    // Swaps the process-wide live preferences for defaults and points the preferences file into
    // the test's home, so a test that stores settings writes only there. Tests change the live
    // record first, then call prefsops to store it or hand it to the session, and read the result
    // from the record, the file, the edit's history or the host's lines.
    class CorePrefs : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            saved = dawprefs::live();
            // The base set-up has already run under the earlier record, so the session follows a
            // value set in a test only once applyToSession is called.
            dawprefs::live() = {};
            prefsFile = home().getChildFile ("settings/prefs.json");
            prefsEnv = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PREFS_FILE", prefsFile.getFullPathName());
        }

        void TearDown() override
        {
            // The round-trip test leaves its fake device open; it is closed here while the engine
            // can still be reached.
            engine->getDeviceManager().deviceManager.closeAudioDevice();
            dawprefs::live() = saved;
            prefsEnv.reset();
            qtest::SessionTest::TearDown();
        }

        /** How many steps the edit's history can take back. */
        int undoableSteps()
        {
            auto& undo = edit().getUndoManager();
            int steps = 0;

            // Counting undoes the steps, so the edit is left rolled back. The cap of 100 ends the
            // loop if the history never runs out.
            while (undo.canUndo() && steps < 100)
            {
                undo.undo();
                ++steps;
            }

            return steps;
        }

        dawprefs::Prefs saved;
        juce::File prefsFile;
        std::unique_ptr<qtest::ScopedEnv> prefsEnv;
    };
}

using namespace core_prefs_tests;

TEST_F (CorePrefs, TheLiveRecordIsStoredClamped)
{
    dawprefs::live().undoTransactions = 20000;
    dawcore::prefsops::storeLive();
    EXPECT_EQ (dawprefs::live().undoTransactions, 10000) << "the live record is repaired too";
    ASSERT_TRUE (prefsFile.existsAsFile());
    EXPECT_EQ (dawprefs::load (prefsFile).undoTransactions, 10000);
}

TEST_F (CorePrefs, TheSessionKeepsTheNewestStepsTheUndoDepthSaysAndAllWithNone)
{
    // Depth 2 keeps the newest 2 of 4 tempo changes; depth 0 sets no limit, so all 5 stay.
    struct Case { int depth, tempos, undoable; };

    for (const auto& c : { Case { 2, 4, 2 }, Case { 0, 5, 5 } })
    {
        SCOPED_TRACE (c.depth);
        edit().getUndoManager().clearUndoHistory();
        dawprefs::live().undoTransactions = c.depth;
        EXPECT_TRUE (dawcore::prefsops::applyToSession (*session));

        for (int i = 0; i < c.tempos; ++i)
        {
            // Each tempo differs from the one before, so each call is a real change: the first
            // case is undone back to 101, and the second starts at 100.
            ok ("tempo.set", R"({"bpm": )" + juce::String (100 + i) + "}");
            // Closes the step, so the next change cannot join it and lower the count.
            edit().getUndoManager().beginNewTransaction();
        }

        EXPECT_EQ (undoableSteps(), c.undoable);
    }

    // While a take runs, the recording settings wait; the undo depth is taken at once.
    host.taking = true;
    dawprefs::live().undoTransactions = 1;
    // False says that something still waits, yet the depth of 1 already holds: of the two tempo
    // changes below, one can be undone.
    EXPECT_FALSE (dawcore::prefsops::applyToSession (*session));
    edit().getUndoManager().clearUndoHistory();
    ok ("tempo.set", R"({"bpm": 90})");
    edit().getUndoManager().beginNewTransaction();
    ok ("tempo.set", R"({"bpm": 91})");
    edit().getUndoManager().beginNewTransaction();
    EXPECT_EQ (undoableSteps(), 1);
}

TEST_F (CorePrefs, NewProjectsGoToTheChosenFolderAndItIsSaid)
{
    const auto chosen = home().getChildFile ("Projects Here");
    ASSERT_TRUE (chosen.createDirectory());
    dawcore::prefsops::newProjectsIn (*session, chosen);

    EXPECT_EQ (dawprefs::live().projectFolder, chosen.getFullPathName());
    EXPECT_EQ (dawprefs::projectRoot (dawprefs::live()), chosen);
    EXPECT_EQ (dawprefs::load (prefsFile).projectFolder, chosen.getFullPathName());
    EXPECT_EQ (host.lines[host.lines.size() - 1], "new projects will be created in " + chosen.getFullPathName());
}

TEST_F (CorePrefs, TheRoundTripIsReadFromTheRunningDevice)
{
    EXPECT_EQ (dawcore::prefsops::roundTripSummary (*engine), "") << "no device";

    qtest::FakeAudioDeviceOptions o;
    // At 48000 Hz, 480 samples are 10 ms and 1200 are 25 ms, which add up to the 35 ms round trip.
    o.sampleRate = 48000.0;
    o.inputLatencySamples = 480;
    o.outputLatencySamples = 1200;
    ASSERT_NE (qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o), nullptr);
    EXPECT_EQ (dawcore::prefsops::roundTripSummary (*engine), "latency in 10.0 ms / out 25.0 ms (round-trip 35.0 ms)");
}
