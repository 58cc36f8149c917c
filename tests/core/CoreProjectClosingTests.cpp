// What a session with no window leaves behind as it closes, as the session window leaves it:
// the co-edits and renames the brain has not heard parked in the brain folder for the next
// opening (or, after the user's "Don't Save", the unsaved chat declined instead), nothing
// written into a scratch folder, and the temporary version gone unless another live copy held
// the project.
#include "daw/core/Autosave.h"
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
