// The sample-pack commands through the session window: making a pack adds the root to the
// browser's places once. (The commands' refusals, listing, reading and removing, and the
// user's yes pack.remove waits for, are the core's tests.)
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

#include <gtest/gtest.h>

namespace pack_commands_tests
{
    // CommandRuns sets the turn flag and parses the JSON arguments, then calls runCommand, which
    // this class points at a real window.
    class AppPackCommands : public packtest::CommandRuns<qtest::TempHomeTest>
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            // The window is built after the base set-up, so it opens inside the test's temporary
            // home.
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
        }

        void TearDown() override
        {
            // The flag is shared by the whole process, so it is cleared here for whichever test
            // runs next.
            dawsession::agentTurnActiveFlag() = false;
            // The order matters: the window goes while its home folder is still in place, then the
            // base class tears the home down, and the packs are refreshed last, against what is
            // left.
            w.reset();
            TempHomeTest::TearDown();
            samplepacks::refresh();
        }

        juce::var runCommand (const char* key, const juce::var& args) override
        {
            return w->invokeCommand (dawcmd::idForKey (key), args);
        }

        std::unique_ptr<DawComponent> w;
    };

    TEST_F (AppPackCommands, MakingAPackAddsTheRootToTheBrowserOnceAndSaysSo)
    {
        qtest::StatusLines lines (*w);
        // The final false runs the command outside an agent turn, as the user's own action, which
        // is why a status line is expected below.
        const auto made = runOk ("pack.create", R"({"name": "Drum Hits", "description": "  tight one-shots "})", false);
        const auto root = samplepacks::userRoot();

        // The joined keys pin the order of the reply's properties too.
        EXPECT_EQ (packtest::keysOf (made).joinIntoString (","), "ok,pack,folder,kinds,browser_place_added");
        EXPECT_EQ (made["pack"].toString(), "Drum Hits");
        EXPECT_EQ (made["folder"].toString(), root.getChildFile ("Drum Hits").getFullPathName());
        EXPECT_EQ (made["kinds"].toString(), samplepacks::kindList());
        EXPECT_TRUE ((bool) made["browser_place_added"]);
        EXPECT_TRUE (w->browser->places.contains (root));
        EXPECT_TRUE (lines.settled().contains ("made the sample pack \"Drum Hits\""));

        // The name differs from the existing pack in case alone, so this shows that names are
        // compared without regard to case and that the refusal quotes the name as it was first
        // written.
        EXPECT_EQ (errorOf ("pack.create", R"({"name": "drum hits"})"),
                   "pack.create: 'Drum Hits' is already in the Sample Packs folder - pick another name (pack.list says what is there)");

        const auto second = runOk ("pack.create", R"({"name": "Bass"})");
        // The root is already among the places after the first pack, and the property is then left
        // out altogether, not sent as false.
        EXPECT_FALSE (second.hasProperty ("browser_place_added"));
        EXPECT_FALSE (lines.settled().joinIntoString (" | ").contains ("\"Bass\"")) << "no status line in the assistant's turn";
    }
}
