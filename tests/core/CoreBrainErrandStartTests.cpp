// How a headless session starts the brain's errands, as the session window starts them: the
// turn's flag set for every one of the assistant's turns (a remote tool's run among them), a
// scratch folder made a project unless the errand leaves it alone, one errand at a time; the
// project's reference loaded again once the project settled, or said to be gone; a cancel
// dropping the asides' answers still to come; and what the Engineer's panel mirrors of the
// session (the key label, the context's name).
#include "daw/core/brain/EngineerMirror.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/core/export/ExportRun.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/KeyLabelCases.h"
#include "tests/support/StandInRecord.h"

namespace core_brain_errand_start_tests
{
    namespace te = tracktion::engine;

    /** A host that runs the errands itself, each holding the errand thread until released,
        and keeps the errands asked of it and the reference shown loading. */
    struct HoldingHost : qtest::KeepingHost
    {
        bool runErrand (const juce::String& name) override
        {
            {
                const juce::ScopedLock sl (lock);
                ran.add (name);
            }

            release.wait (20000);
            return true;
        }

        std::optional<bool> startErrand (const juce::String& name) override
        {
            if (! recordStarts)
                return std::nullopt;

            asked.add (name);
            return true;
        }

        void referenceLoading() override { ++loadingShown; }
        void asidesDropped (const juce::String& note) override { dropNotes.add (note); }

        juce::WaitableEvent release;
        juce::StringArray ran, asked, dropNotes;
        bool recordStarts = false;
        int loadingShown = 0;
    };

    class CoreBrainErrandStart : public qtest::SessionTestWith<HoldingHost>
    {
    protected:
        void TearDown() override
        {
            host.release.signal();

            if (session != nullptr)
                session->errands().stop (-1);

            SessionTestWith<HoldingHost>::TearDown();
        }

        /** Starts the errand and waits until the host holds it on the errand thread. */
        bool startHeld (const juce::String& name)
        {
            host.release.reset();

            if (! session->startErrand (name))
                return false;

            return qtest::pumpUntil ([&]
            {
                const juce::ScopedLock sl (host.lock);
                return host.ran.contains (name);
            }, 10000);
        }

        void endHeld()
        {
            host.release.signal();
            ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 10000));
            session->turns().turnErrandRuns = false;
            const juce::ScopedLock sl (host.lock);
            host.ran.clear();
        }

        /** Opens the session afresh on a scratch folder (one holding a loose file). */
        void openScratch (const juce::String& name)
        {
            session.reset();
            folder = folderInHome (name);
            ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("kept as it is"));
            session = dawcore::Session::open (*engine, folder, host);
            ASSERT_NE (session, nullptr);
            ASSERT_TRUE (session->isScratch());
        }
    };
}

using namespace core_brain_errand_start_tests;

TEST_F (CoreBrainErrandStart, EveryAssistantsTurnARemoteToolsRunAmongThemRunsAsATurnAndOneErrandRunsAtATime)
{
    // (the errand, it runs as one of the assistant's turns)
    const struct { const char* errand; bool turn; } cases[] {
        { "chat", true }, { "run", true }, { "automix", true }, { "advise", true }, { "apply_plan", true }, { "mcp_tool", true },
        { "readout", false }, { "flush_coedits", false }, { "register", false }, { "separate", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand);
        ASSERT_TRUE (startHeld (c.errand));
        EXPECT_EQ (session->turns().turnErrandRuns.load(), c.turn);
        EXPECT_FALSE (session->startErrand ("readout")) << "one errand at a time";
        endHeld();
    }
}

TEST_F (CoreBrainErrandStart, AnErrandThatMayChangeTheProjectMakesAScratchFolderAProjectFirst)
{
    // (the errand, the folder is a project once it started)
    const struct { const char* errand; bool project; } cases[] {
        { "readout", false }, { "flush_coedits", false }, { "drain_chat", false }, { "chat", true }, { "separate", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand);
        openScratch (juce::String ("Loose ") + c.errand);
        ASSERT_TRUE (startHeld (c.errand));
        EXPECT_EQ (session->isScratch(), ! c.project);
        endHeld();
    }
}

TEST_F (CoreBrainErrandStart, TheProjectsReferenceLoadsOnceSettledOrIsSaidToBeGone)
{
    host.recordStarts = true;
    const auto here = home().getChildFile ("refs").getChildFile ("Reference.wav");
    ASSERT_TRUE (here.create());
    const auto gone = home().getChildFile ("old").getChildFile ("Gone.wav");
    const qtest::ScopedEnv autobrain ("PELVARON_DAW_NO_AUTOBRAIN", {});

    // (the reference, owed, the project settled, an export runs, it starts "reference", owed after)
    const struct { const char* what; juce::File file; bool owed, settled, exporting, starts, owedAfter; } cases[] {
        { "a file still there", here, true, true, false, true, false },
        { "nothing owed", here, false, true, false, false, false },
        { "not settled yet", here, true, false, false, false, true },
        { "an export runs", here, true, true, true, false, true },
        { "a file gone", gone, true, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.asked.clear();
        host.lines.clear();
        host.loadingShown = 0;
        session->turnInputs().referencePath = c.file.getFullPathName();
        session->exportRun().running = c.exporting;
        bool owed = c.owed;

        EXPECT_EQ (dawcore::referenceerrands::loadOwed (*session, owed, c.settled), c.starts);
        EXPECT_EQ (owed, c.owedAfter);
        EXPECT_EQ (host.asked, c.starts ? juce::StringArray ("reference") : juce::StringArray());
        EXPECT_EQ (host.loadingShown, c.starts ? 1 : 0);
        session->exportRun().running = false;
    }

    // The gone file is named with where it was, the home folder written "~".
    EXPECT_EQ (dawcore::referenceerrands::goneWords (gone),
               "the project's reference Gone.wav is not where it was (~/old/Gone.wav) - load it again with the reference window");
    EXPECT_TRUE (host.saw ("the project's reference Gone.wav is not where it was (~/old/Gone.wav)")) << host.statusText();

    // With the brain kept from starting by itself nothing loads, and it stays owed.
    const qtest::ScopedEnv noAutobrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    session->turnInputs().referencePath = here.getFullPathName();
    host.asked.clear();
    bool owed = true;
    EXPECT_FALSE (dawcore::referenceerrands::loadOwed (*session, owed, true));
    EXPECT_TRUE (owed);
    EXPECT_TRUE (host.asked.isEmpty());
}

TEST_F (CoreBrainErrandStart, TheKeyLabelComesFromTheLastReadoutAndTheContextNamesTheTrackOrTheBusAlone)
{
    auto& results = session->mixResults();

    for (const auto& c : qtest::keylabel::cases)
    {
        results.readoutSeen = c.seen;
        results.readoutKeyText = c.key;
        results.readoutTempoBpm = c.bpm;
        EXPECT_EQ (dawcore::engineermirror::keyLabel (*session), juce::String::fromUTF8 (c.label)) << c.label;
    }

    setTrackCount (1);
    te::getAudioTracks (edit())[0]->setName ("Bass");

    const struct { const char* node; const char* name; } names[] {
        { "Bass", "Bass" }, { "bus:Drums", "Drums" }, { "return:Verb", "Verb" }, { "master", "master" }, { "", "" },
    };

    for (const auto& n : names)
        EXPECT_EQ (dawcore::engineermirror::contextName (*session, n.node), n.name) << n.node;
}

TEST_F (CoreBrainErrandStart, ACancelDropsTheAsidesAnswersStillToComeAndSaysSoOnlyWhenSomeWaited)
{
    const auto note = juce::String::fromUTF8 ("stopped \xe2\x80\x94 that answer won't come");

    // (the asides waiting, the note said)
    for (const auto& [waiting, said] : { std::pair { 2, true }, { 0, false } })
    {
        SCOPED_TRACE (waiting);
        host.dropNotes.clear();
        auto& waits = session->chatWaits();
        {
            const juce::ScopedLock sl (waits.lock);

            for (int i = 1; i <= waiting; ++i)
                waits.pending[juce::String (i)] = juce::Time::getMillisecondCounter();
        }

        ok ("agent.cancel");
        EXPECT_FALSE (waits.any());
        EXPECT_EQ (host.dropNotes, said ? juce::StringArray (note) : juce::StringArray());
    }
}
