// The session's own greeting of the brain, as the session window greeted it: the folder the
// brain works in for the edit open, the first-greeting marks ("stems_from_folder" for tracks
// made from the folder's audio, "unwritten" for a scratch folder) on the project's main edit
// only, and the stems' mark dropped once a greeting that named it was answered.
#include "daw/core/brain/BrainLink.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_brain_greeting_tests
{
    /** A host showing another edit of the project, whose brain works in `shown` (none: the
        project's main edit). */
    struct EditHost : qtest::KeepingHost
    {
        juce::File brainFolder() const override { return shown; }

        juce::File shown;
    };

    class CoreBrainGreeting : public qtest::SessionTestWith<EditHost>
    {
    protected:
        /** Opens the session afresh on `name`, a folder holding a loose file (a scratch folder)
            or a fresh one (its project written at once); the tracks are the folder's either way. */
        void openOn (const juce::String& name, bool scratch)
        {
            session.reset();
            folder = folderInHome (name);

            if (scratch)
                ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("kept as it is"));

            session = dawcore::Session::open (*engine, folder, host);
            ASSERT_NE (session, nullptr);
        }
    };
}

using namespace core_brain_greeting_tests;

TEST_F (CoreBrainGreeting, TheMarksOfAFirstGreetingGoWithTheMainEditOnlyAndTheStemsMarkOnceHeard)
{
    // (the folder is a scratch folder, the greeting names the stems, it says "unwritten")
    const struct { const char* name; bool scratch; bool stems; bool unwritten; } cases[] {
        { "Loose", true, true, true },
        { "Fresh", false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.shown = juce::File();
        openOn (c.name, c.scratch);
        ASSERT_EQ (session->isScratch(), c.scratch);
        auto& link = session->brain();

        // Another edit of the project: its own brain folder, neither mark.
        host.shown = folder.getChildFile ("edits").getChildFile ("B");
        auto other = link.helloParams();
        EXPECT_EQ (other["role"].toString(), "daw");
        EXPECT_EQ (other["project"].toString(), host.shown.getFullPathName());
        EXPECT_FALSE (other.hasProperty ("stems_from_folder"));
        EXPECT_FALSE (other.hasProperty ("unwritten"));

        // The main edit: the project's folder and the marks it owes.
        host.shown = juce::File();
        const auto main = link.helloParams();
        EXPECT_EQ (main["project"].toString(), folder.getFullPathName());
        EXPECT_EQ (main.hasProperty ("stems_from_folder"), c.stems);
        EXPECT_EQ (main.hasProperty ("unwritten"), c.unwritten);

        // A greeting without the stems' mark leaves it owed; one with it, answered, does not.
        link.helloHeard (other);
        EXPECT_EQ (link.helloParams().hasProperty ("stems_from_folder"), c.stems);
        link.helloHeard (main);
        EXPECT_FALSE (link.helloParams().hasProperty ("stems_from_folder"));
        EXPECT_EQ (link.helloParams().hasProperty ("unwritten"), c.unwritten) << "a scratch folder stays unwritten";
    }
}
