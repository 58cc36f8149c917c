// What a session with no window leaves behind as it closes, as the session window leaves it:
// the co-edits and renames the brain has not heard parked in the brain folder for the next
// opening (or, after the user's "Don't Save", the unsaved chat declined instead), nothing
// written into a scratch folder, the temporary version gone unless another live copy held
// the project, and the session's worker threads stopped within their limits.
#include "daw/core/Autosave.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/Closing.h"
#include "daw/core/project/QuitReview.h"

#include "engine/model/EditFileOperations.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_project_closing_tests
{
    namespace te = tracktion::engine;

    class CoreProjectClosing : public qtest::projectfolders::EngineHomeTest
    {
    protected:
        std::unique_ptr<dawcore::Session> open (const juce::File& f) { return dawcore::Session::open (*engine, f, host); }

        /** Leaves the session's brain something it has not heard: a co-edit and a rename. */
        static void leaveUnheard (dawcore::Session& s)
        {
            s.brain().enqueue ("/api/mute?track=Vox");
            const juce::ScopedLock sl (s.errandQueues().renameLock);
            s.errandQueues().pendingRenames.add ("Vox\nLead");
        }

        qtest::KeepingHost host;
    };
}

using namespace core_project_closing_tests;

TEST_F (CoreProjectClosing, WhatTheBrainHasNotHeardWaitsInTheBrainFolderUnlessTheUserDeclinedToSave)
{
    struct Case { const char* name; bool declined; bool scratch; };
    const Case cases[] = {
        { "Kept", false, false },
        { "Declined", true, false },
        { "Scratch", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = folder (c.name);

        if (c.scratch)
            qtest::projectfolders::writeSineWav (f.getChildFile ("idea.wav"));

        auto s = open (f);
        ASSERT_NE (s, nullptr);
        ASSERT_EQ (s->isScratch(), c.scratch);
        // The brain's chat and its saved checkpoint.
        f.getChildFile ("session.json").replaceWithText ("{\"s\":2}");
        f.getChildFile ("session.saved.json").replaceWithText ("{\"s\":1}");
        leaveUnheard (*s);

        if (c.declined)
            dawcore::quitreview::decline (*s);

        s.reset();

        const auto owed = f.getChildFile ("session.owed.coedits.json");
        const auto renames = f.getChildFile ("pending-renames.json");
        const bool parked = ! c.declined && ! c.scratch;
        EXPECT_EQ (owed.existsAsFile(), parked);
        EXPECT_EQ (renames.existsAsFile(), parked);

        if (parked)
        {
            EXPECT_EQ (owed.loadFileAsString(), R"(["/api/mute?track=Vox"])");
            EXPECT_EQ (renames.loadFileAsString(), R"([["Vox", "Lead"]])");

            // Opened again, the session takes the renames up for the brain, out of the folder.
            auto again = open (f);
            ASSERT_NE (again, nullptr);
            {
                const juce::ScopedLock sl (again->errandQueues().renameLock);
                EXPECT_EQ (again->errandQueues().pendingRenames, juce::StringArray ("Vox\nLead"));
            }
            EXPECT_FALSE (renames.existsAsFile());
        }

        EXPECT_EQ (f.getChildFile ("session.discard").existsAsFile(), c.declined) << "the brain's unsaved chat is declined";
    }
}

TEST_F (CoreProjectClosing, TheTemporaryVersionGoesUnlessAnotherCopyHeldTheProject)
{
    for (const bool heldElsewhere : { false, true })
    {
        SCOPED_TRACE (heldElsewhere ? "held elsewhere" : "alone");
        auto f = folder (heldElsewhere ? "Shared" : "Alone");
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        ASSERT_TRUE ((bool) s->run ("track.add_blank", juce::JSON::parse (R"({"name": "Unsaved"})"))["ok"]);

        const auto temp = te::EditFileOperations::getTempVersionOfEditFile (s->editFile());
        dawcore::autosave::writeTempVersion (*s, s->editFile());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return temp.existsAsFile() && temp.getSize() > 0 && dawcore::autosave::settle (*s, 0, false); },
                                       10000));

        if (heldElsewhere)
            s->opening().lockHolderAtOpen = 1;

        s.reset();
        EXPECT_EQ (temp.existsAsFile(), heldElsewhere);
    }
}

TEST_F (CoreProjectClosing, ASaveOwedToAnExportTheCloseStoppedIsWrittenAsTheSessionCloses)
{
    // The export had borrowed the edit's mutes and routing, or, cancelled before, nothing.
    for (const bool borrowed : { true, false })
    {
        SCOPED_TRACE (borrowed ? "borrowed" : "nothing borrowed");
        auto f = folder (borrowed ? "Borrowed" : "Refused");
        auto s = open (f);
        ASSERT_NE (s, nullptr);
        ASSERT_TRUE (s->save());
        const auto editFile = f.getChildFile ("session.tracktionedit");
        ASSERT_TRUE (editFile.existsAsFile());

        // An export runs: a save asked for now is owed to its put-back. Its worker then ends
        // with the close, its own put-back never run.
        ASSERT_EQ (s->addBlankTrack ("Keys", false), "Keys");
        s->exportRun().running = true;
        s->exportRun().borrow.held = borrowed;
        ASSERT_TRUE (s->save());
        ASSERT_TRUE (s->saveOwedAfterExport());
        EXPECT_FALSE (editFile.loadFileAsString().contains ("name=\"Keys\"")) << "nothing is written while the export runs";
        s->exportRun().running = false;
        s.reset();

        EXPECT_TRUE (editFile.loadFileAsString().contains ("name=\"Keys\"")) << "the save the user was told of is written as the session closes";

        // Reopened, the project holds the track.
        auto again = open (f);
        ASSERT_NE (again, nullptr);
        EXPECT_NE (again->tracks().trackByExactName ("Keys"), nullptr);
    }
}

TEST_F (CoreProjectClosing, AnExportThatBorrowedNothingStillWritesTheSaveOwedToIt)
{
    auto f = folder ("Cancelled");
    auto s = open (f);
    ASSERT_NE (s, nullptr);
    ASSERT_EQ (s->addBlankTrack ("Bass", false), "Bass");

    // A run refused the lock it borrows under gives back nothing; the save owed meanwhile is
    // written by its put-back all the same.
    s->exportRun().running = true;
    ASSERT_TRUE (s->save());
    ASSERT_TRUE (s->saveOwedAfterExport());
    s->exportRun().putBack();

    EXPECT_FALSE (s->saveOwedAfterExport());
    EXPECT_TRUE (f.getChildFile ("session.tracktionedit").loadFileAsString().contains ("name=\"Bass\""));
    EXPECT_TRUE (s->exportRun().running.load()) << "the run still counts as running until it ends";
    s->exportRun().running = false;
}

TEST_F (CoreProjectClosing, TheWorkersStopWithinTheirLimitsAndOneThatDoesNotHearTheStopIsReported)
{
    auto session = open (folder ("Workers"));
    ASSERT_NE (session, nullptr);
    struct Case { const char* errand; bool stops; };
    const Case cases[] = { { nullptr, true }, { "console_park", true }, { "console_park_deaf", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand != nullptr ? c.errand : "nothing running");
        auto& errands = session->errands();
        session->errandQueues().parkMs = 3000;

        if (c.errand != nullptr)
            ASSERT_TRUE (session->startErrand (c.errand));

        EXPECT_EQ (dawcore::closing::stopWorkers (*session, c.stops ? 4000 : 200, -1), c.stops);
        EXPECT_EQ (errands.isRunning(), ! c.stops);
        EXPECT_TRUE (session->exportRun().cancel.load()) << "the export is told to give up";
        EXPECT_TRUE (session->brain().client().stopping.load()) << "the brain's waits give up";

        // The deaf one ends once its time is up; the next case starts afresh.
        ASSERT_TRUE (qtest::pumpUntil ([&errands] { return ! errands.isRunning(); }, 10000));
        session->brain().client().stopping.store (false);
        session->exportRun().cancel.store (false);
    }
}
