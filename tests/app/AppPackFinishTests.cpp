// Finishing a sample pack in the session window: the archive is written off the message
// thread with its progress on the status line, and answered under its ticket. (The checks,
// the stamp, README.txt and the archive's contents are the core's tests.)
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/PackAudioFiles.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace pack_finish_tests
{
    using packtest::makePack;
    using packtest::runTool;
    using packtest::setLists;
    using packtest::writeSine;
    using packtest::zipEntries;

    // The archive limits and the turn flag belong to the process, not to the window, so tear-down
    // resets them even when a test stops early at a failed assertion.
    class PackFinishFixture : public qtest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            samplepacks::setArchiveLimitsForTesting (0, 0);
            dawsession::agentTurnActiveFlag() = false;
            // The window is destroyed before the base class takes away the home folder it works
            // in.
            w.reset();
            TempHomeTest::TearDown();
            samplepacks::refresh();
        }

        std::unique_ptr<DawComponent> w;
    };

    class AppPackArchive : public PackFinishFixture {};

    TEST_F (AppPackArchive, TheArchiveIsWrittenOffTheMessageThreadWithItsProgressAndIsComplete)
    {
        constexpr int count = 12;
        juce::String sounds = "[";

        // Rows after the first begin with a comma, which keeps the list valid JSON. For i = 1 the
        // row names the file "One Shots/Perc/Hit_1.wav".
        for (int i = 0; i < count; ++i)
            sounds << (i > 0 ? "," : "") << R"({"name": "Hit )" << i << R"(", "kind": "perc", "file": "One Shots/Perc/Hit_)" << i
                   << R"(.wav", "loop": false, "length_s": 0.5, "channels": 2})";

        const auto folder = makePack (sounds + "]", "[]");

        // The files have to agree with their manifest rows: 22050 samples at 44100 a second are
        // the 0.5 seconds stated there, in 2 channels.
        for (int i = 0; i < count; ++i)
            writeSine (folder.getChildFile ("One Shots/Perc/Hit_" + juce::String (i) + ".wav"), 24, 44100, 2, 22050);

        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        juce::StringArray statuses;
        w->statusShownForTest = [&statuses] (const juce::String& text) { statuses.add (text); };

        // The writer is held halfway through the pack until the message thread's timer has
        // fired three more times: the window keeps running while the archive is written.
        struct Ticks : juce::Timer
        {
            // Atomic because the timer counts on the message thread while the gate reads the count
            // on the writer's thread.
            std::atomic<int> count { 0 };
            void timerCallback() override { ++count; }
        } ticks;

        juce::WaitableEvent release;
        std::atomic<int> ticksWhenHeld { -1 };
        std::atomic<bool> held { false };
        // The gate runs on the writer's thread, so blocking in it stops the archive and leaves the
        // message thread free. With 12 sounds it holds when begun is 6 and lets other calls
        // through.
        samplepacks::setArchiveGateForTesting ([&] (int begun)
        {
            if (begun != count / 2)
                return;

            // The count is stored before held is set, so whoever sees held as true also sees the
            // right starting count.
            ticksWhenHeld = ticks.count.load();
            held = true;
            // The wait has a limit of 30 seconds, so a test that fails before the signal does not
            // block the writer for ever.
            release.wait (30000);
        });

        ticks.startTimer (5);
        // The flag is up just for this call, which makes it the agent's finish: its outcome is
        // awaited under a ticket, unlike the user's finish at the end of the test.
        dawsession::agentTurnActiveFlag() = true;
        const auto first = w->invokeCommand (dawcmd::idForKey ("pack.finish"), juce::JSON::parse (R"({"pack": "P", "zip": true})"));
        dawsession::agentTurnActiveFlag() = false;
        ASSERT_EQ (first["deferred"], juce::var ("sound")) << juce::JSON::toString (first);
        EXPECT_TRUE ((bool) first["archiving"]);
        EXPECT_TRUE (folder.getChildFile ("README.txt").existsAsFile()) << "the pack is stamped before its archive";

        // Both values are shared with the callback, so an answer that arrives after the test has
        // left early still writes to live memory.
        auto answered = std::make_shared<juce::var>();
        auto done = std::make_shared<bool> (false);
        // The writer stops at the gate before it can finish, so there is time to register this
        // waiter before the answer is due.
        w->soundWaiters[(int) first["ticket"]] = [answered, done] (const juce::var& reply) { *answered = reply; *done = true; };

        // Pumping is what lets the timer fire. If the writer was held at tick 4, the wait ends at
        // tick 7; a command that wrote the archive on this thread would never get here with the
        // writer held.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return held && ticks.count >= ticksWhenHeld + 3; }, 30000))
            << "the timer fires while the writer is held";
        EXPECT_FALSE (*done) << "the archive is not done while its writer is held";
        release.signal();
        ASSERT_TRUE (qtest::pumpUntil ([done] { return *done; }, 60000));
        // The gate refers to locals of this test and would also stop the second finish below at
        // its sixth file, with nobody to signal it, so it is removed first.
        samplepacks::setArchiveGateForTesting ({});

        const auto zip = folder.getSiblingFile ("P.zip");
        ASSERT_TRUE ((bool) (*answered)["ok"]) << juce::JSON::toString (*answered);
        EXPECT_EQ ((*answered)["zip"].toString(), zip.getFullPathName());
        EXPECT_EQ ((int) (*answered)["one_shots"], count);

        // Complete: every file of the pack, each whole.
        juce::StringArray expected { "P/README.txt", "P/pack.json" };
        for (int i = 0; i < count; ++i)
            expected.add ("P/One Shots/Perc/Hit_" + juce::String (i) + ".wav");
        // The sort heeds case, so "P/README.txt" comes before "P/pack.json", and "Hit_10.wav"
        // before "Hit_2.wav". The joined texts match only if both lists follow this same order.
        expected.sort (false);
        EXPECT_EQ (zipEntries (zip).joinIntoString ("|"), expected.joinIntoString ("|"));
        // unzip's test mode unpacks each entry in memory and compares its checksum, so the
        // contents are checked by a tool other than the program's own code.
        EXPECT_TRUE (runTool ({ "unzip", "-tq", zip.getFullPathName() }).joinIntoString (" ").contains ("No errors"));

        // The progress went up file by file to the end.
        juce::StringArray progress;
        // The prefix ends at the first ": ", so what is kept is of the form "3 of 14 files".
        for (const auto& s : statuses)
            if (s.startsWith ("writing the archive of the sample pack P: "))
                progress.add (s.fromFirstOccurrenceOf (": ", false, false));
        ASSERT_FALSE (progress.isEmpty()) << statuses.joinIntoString (" / ");
        const int files = count + 2;     // and README.txt and pack.json
        // 12 sounds and 2 more files make 14, so the last line has to read "14 of 14 files".
        EXPECT_EQ (progress[progress.size() - 1], juce::String (files) + " of " + juce::String (files) + " files");
        // getIntValue reads the number at the start of the text, 3 for "3 of 14 files". The
        // numbers must rise strictly, but steps may be skipped.
        for (int i = 1; i < progress.size(); ++i)
            EXPECT_GT (progress[i].getIntValue(), progress[i - 1].getIntValue()) << progress.joinIntoString (", ");

        // The user's own finish: the status line says where the archive is.
        statuses.clear();
        // The flag is down now and no waiter is registered for the ticket, so the status line is
        // where the outcome is looked for. P.zip already exists from the first run.
        const auto own = w->invokeCommand (dawcmd::idForKey ("pack.finish"), juce::JSON::parse (R"({"pack": "P", "zip": true})"));
        ASSERT_EQ (own["deferred"], juce::var ("sound"));
        EXPECT_TRUE (qtest::pumpUntil ([&] { return statuses.contains ("finished the sample pack P: P.zip is beside it"); }, 60000))
            << statuses.joinIntoString (" / ");
    }
}
