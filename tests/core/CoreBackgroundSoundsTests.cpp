// The sound commands' work that ends later, on a headless session whose host lets it run in
// the background as the session window does (dawcore::BackgroundSounds): a render answered
// under its ticket, to the request waiting for it or on the status line with the user's own
// sound played; a pack job's end with its manifest's error; a session closed before a render
// ended hearing nothing of it; and a pack's archive written off the message thread with its
// progress on the status line, answered under its ticket. (The checks, the stamp, README.txt
// and the archive's contents: tests/core/CorePackFinishTests.cpp.)
#include "daw/core/BackgroundSounds.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "tests/core/CoreSoundFactoryFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/PackAudioFiles.h"
#include "tests/support/PackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace core_background_sounds_tests
{
    /** A host that lets the session render the sound commands and write the packs' archives
        in the background, as the session window does, and keeps what it was asked to play. */
    struct BackgroundHost : qtest::KeepingHost
    {
        soundfactory::Factory* renderFactory (int& ticket) override { return owner->backgroundSounds().factoryFor (ticket); }
        void renderSounds (dawcore::SoundJob& job) override              { owner->backgroundSounds().render (job); }
        int archivePack (const juce::File& folder, const juce::var& reply) override
        {
            return owner->backgroundSounds().archive (folder, reply);
        }
        juce::String playRenderedSound (const juce::String& path) override
        {
            plays.add (path);
            return {};
        }

        dawcore::Session* owner = nullptr;
        juce::StringArray plays;
    };

    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
    juce::String text (const juce::var& v) { return juce::JSON::toString (v, true); }

    class CoreBackgroundSounds : public qtest::SessionTestWith<BackgroundHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<BackgroundHost>::SetUp();
            host.owner = session.get();
        }

        void TearDown() override
        {
            samplepacks::setArchiveLimitsForTesting (0, 0);
            samplepacks::setArchiveGateForTesting ({});
            dawsession::agentTurnActiveFlag() = false;
            qtest::SessionTestWith<BackgroundHost>::TearDown();
            samplepacks::refresh();
        }

        dawcore::BackgroundSounds& sounds() { return session->backgroundSounds(); }
        dawcore::SoundTickets& tickets()    { return session->soundTickets(); }
        juce::String lastLine() const       { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }
    };

    /** The song's tracks on a session whose host renders in the background. */
    class CoreBackgroundRender : public qtest::SongSoundFactoryTest
    {
    protected:
        dawcore::SessionHost& hostForSession() override { return background; }

        BackgroundHost background;
    };
}

using namespace core_background_sounds_tests;

TEST_F (CoreBackgroundSounds, ARenderEndsUnderItsTicketToItsRequestOrTheStatusLine)
{
    const auto rendered = home().getChildFile ("renders").getChildFile ("Bass C3.wav");
    ASSERT_TRUE (rendered.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (rendered, qtest::audio::sine (130.8, 0.5f, 1.5, 44100.0), 44100.0, 24));
    const auto one = juce::JSON::parse ("{\"ok\": true, \"rendered\": 1, \"sounds\": [{\"name\": \"Bass C3\", \"length_s\": 1.5, \"file\": "
                                        + juce::JSON::toString (rendered.getFullPathName()) + "}]}");

    // A user's own render: its ticket leaves the tables, the status says so, and it plays.
    tickets().jobs[4] = 11;
    tickets().requests[90] = 4;
    tickets().requests[91] = 5;
    sounds().completion (4, true) (one);
    EXPECT_EQ (tickets().jobs.count (4), 0u);
    EXPECT_EQ (tickets().requests.size(), 1u);
    EXPECT_EQ (lastLine(), "rendered Bass C3 (1.50 s)");
    EXPECT_EQ (host.plays, juce::StringArray (rendered.getFullPathName()));

    // An agent request waiting for the render gets the reply, and the status stays.
    juce::var answered;
    tickets().waiters[5] = [&answered] (const juce::var& reply) { answered = reply; };
    sounds().completion (5, false) (juce::JSON::parse (R"({"ok": true, "rendered": 2})"));
    EXPECT_EQ ((int) answered["rendered"], 2);
    EXPECT_TRUE (tickets().waiters.empty());
    EXPECT_TRUE (tickets().requests.empty());
    EXPECT_EQ (lastLine(), "rendered Bass C3 (1.50 s)");

    // With nothing rendered there is nothing to play; a failure is a warning.
    sounds().completion (6, true) (juce::JSON::parse (R"({"ok": true, "rendered": 2, "sounds": []})"));
    EXPECT_EQ (lastLine(), "rendered 2 sounds");
    EXPECT_EQ (host.plays.size(), 1);
    sounds().completion (7, false) (juce::JSON::parse (R"({"ok": false})"));
    EXPECT_EQ (lastLine(), u8 ("\xe2\x9a\xa0 the sound did not render"));

    // A session closed before the factory finished hears nothing of it.
    BackgroundHost otherHost;
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
    ASSERT_NE (other, nullptr);
    otherHost.owner = other.get();
    const auto late = other->backgroundSounds().completion (8, true);
    other.reset();
    const int linesBefore = host.lines.size();
    late (one);
    EXPECT_EQ (host.lines.size(), linesBefore);
    EXPECT_TRUE (otherHost.lines.isEmpty());
    EXPECT_TRUE (otherHost.plays.isEmpty());
}

TEST_F (CoreBackgroundSounds, APackJobEndsWithItsManifestsErrorAndOwesTheSnapshot)
{
    const struct
    {
        const char* reply;
        const char* mergeError;
        bool waiting;
        bool ok;
        const char* line;   // the status line when no request waits
    } cases[] = {
        { R"({"ok": true, "pack": "P"})", "", false, true, "added to the sample pack P" },
        { R"({"ok": true, "pack": "P"})", "the manifest could not be written", false, false,
          "\xe2\x9a\xa0 the manifest could not be written" },
        { R"({"ok": false})", "", false, false, "\xe2\x9a\xa0 the pack was not changed" },
        { R"({"ok": true, "pack": "P"})", "the manifest could not be written", true, false, "" },
    };

    int ticket = 20;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.reply) + " / " + c.mergeError);
        host.lines.clear();
        const int owedBefore = host.snapshotsOwed;
        juce::var answered;
        ++ticket;
        tickets().jobs[ticket] = 3;

        if (c.waiting)
            tickets().waiters[ticket] = [&answered] (const juce::var& reply) { answered = reply; };

        const auto reply = juce::JSON::parse (c.reply);
        sounds().packJobFinished (ticket, reply, c.mergeError);

        EXPECT_EQ (host.snapshotsOwed, owedBefore + 1);
        EXPECT_EQ (tickets().jobs.count (ticket), 0u);
        EXPECT_EQ ((bool) reply["ok"], c.ok) << text (reply);

        if (c.waiting)
        {
            EXPECT_EQ ((bool) answered["ok"], c.ok) << text (answered);
            EXPECT_EQ (answered["error"].toString(), juce::String (c.mergeError));
            EXPECT_TRUE (host.lines.isEmpty()) << host.statusText();
        }
        else
        {
            EXPECT_EQ (host.statusText(), u8 (c.line));
        }
    }
}

TEST_F (CoreBackgroundSounds, TheArchiveIsWrittenOffTheMessageThreadWithItsProgressAndIsComplete)
{
    using packtest::makePack;
    using packtest::writeSine;

    constexpr int count = 12;
    juce::String list = "[";

    for (int i = 0; i < count; ++i)
        list << (i > 0 ? "," : "") << R"({"name": "Hit )" << i << R"(", "kind": "perc", "file": "One Shots/Perc/Hit_)" << i
             << R"(.wav", "loop": false, "length_s": 0.5, "channels": 2})";

    const auto folder = makePack (list + "]", "[]");

    for (int i = 0; i < count; ++i)
        writeSine (folder.getChildFile ("One Shots/Perc/Hit_" + juce::String (i) + ".wav"), 24, 44100, 2, 22050);

    // The writer is held halfway through the pack until the message thread's timer has fired
    // three more times: the message loop keeps running while the archive is written.
    struct Ticks : juce::Timer
    {
        std::atomic<int> count { 0 };
        void timerCallback() override { ++count; }
    } ticks;

    juce::WaitableEvent release;
    std::atomic<int> ticksWhenHeld { -1 };
    std::atomic<bool> held { false };
    samplepacks::setArchiveGateForTesting ([&] (int begun)
    {
        if (begun != count / 2)
            return;

        ticksWhenHeld = ticks.count.load();
        held = true;
        release.wait (30000);
    });

    ticks.startTimer (5);
    dawsession::agentTurnActiveFlag() = true;
    const auto first = run ("pack.finish", R"({"pack": "P", "zip": true})");
    dawsession::agentTurnActiveFlag() = false;
    ASSERT_EQ (first["deferred"], juce::var ("sound")) << text (first);
    EXPECT_TRUE ((bool) first["archiving"]);
    EXPECT_TRUE (folder.getChildFile ("README.txt").existsAsFile()) << "the pack is stamped before its archive";
    EXPECT_EQ (sounds().archivesPending(), 1);

    auto answered = std::make_shared<juce::var>();
    auto done = std::make_shared<bool> (false);
    tickets().waiters[(int) first["ticket"]] = [answered, done] (const juce::var& reply) { *answered = reply; *done = true; };

    ASSERT_TRUE (qtest::pumpUntil ([&] { return held && ticks.count >= ticksWhenHeld + 3; }, 30000))
        << "the timer fires while the writer is held";
    EXPECT_FALSE (*done) << "the archive is not done while its writer is held";
    release.signal();
    ASSERT_TRUE (qtest::pumpUntil ([done] { return *done; }, 60000));
    samplepacks::setArchiveGateForTesting ({});

    const auto zip = folder.getSiblingFile ("P.zip");
    ASSERT_TRUE ((bool) (*answered)["ok"]) << text (*answered);
    EXPECT_EQ ((*answered)["zip"].toString(), zip.getFullPathName());
    EXPECT_EQ ((int) (*answered)["one_shots"], count);

    // Complete: every file of the pack, each whole.
    juce::StringArray expected { "P/README.txt", "P/pack.json" };
    for (int i = 0; i < count; ++i)
        expected.add ("P/One Shots/Perc/Hit_" + juce::String (i) + ".wav");
    expected.sort (false);
    EXPECT_EQ (packtest::zipEntries (zip).joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_TRUE (packtest::runTool ({ "unzip", "-tq", zip.getFullPathName() }).joinIntoString (" ").contains ("No errors"));

    // The progress went up file by file to the end.
    juce::StringArray progress;
    {
        const juce::ScopedLock sl (host.lock);

        for (const auto& s : host.lines)
            if (s.startsWith ("writing the archive of the sample pack P: "))
                progress.add (s.fromFirstOccurrenceOf (": ", false, false));
    }
    ASSERT_FALSE (progress.isEmpty()) << host.statusText();
    const int files = count + 2;     // and README.txt and pack.json
    EXPECT_EQ (progress[progress.size() - 1], juce::String (files) + " of " + juce::String (files) + " files");
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GT (progress[i].getIntValue(), progress[i - 1].getIntValue()) << progress.joinIntoString (", ");

    // The user's own finish: the status line says where the archive is.
    host.lines.clear();
    const auto own = run ("pack.finish", R"({"pack": "P", "zip": true})");
    ASSERT_EQ (own["deferred"], juce::var ("sound")) << text (own);
    EXPECT_TRUE (qtest::pumpUntil ([this] { return host.saw ("finished the sample pack P: P.zip is beside it"); }, 60000))
        << host.statusText();
    EXPECT_EQ (sounds().archivesPending(), 0);
}

TEST_F (CoreBackgroundRender, TheUsersOwnRenderIsDeferredThenSaidAndPlayed)
{
    background.owner = session.get();
    session->selection().focused = keys->getName();

    const auto reply = session->run ("sound.render", juce::JSON::parse ("{}"));
    ASSERT_TRUE ((bool) reply["ok"]) << text (reply);
    ASSERT_EQ (reply["deferred"], juce::var ("sound")) << text (reply);
    const int ticket = reply["ticket"];
    EXPECT_EQ (session->soundTickets().jobs.count (ticket), 1u) << "the job waits under its ticket";

    ASSERT_TRUE (qtest::pumpUntil ([this] { return background.saw ("rendered "); }, 60000)) << background.statusText();
    EXPECT_EQ (session->soundTickets().jobs.count (ticket), 0u);
    ASSERT_EQ (background.plays.size(), 1) << background.statusText();
    EXPECT_TRUE (juce::File (background.plays[0]).existsAsFile()) << background.plays[0];
}
