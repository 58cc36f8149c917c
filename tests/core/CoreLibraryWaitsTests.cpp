// The library, edit and project commands while the errand thread runs, on a session with no
// window: inside an agent turn the project commands wait for the turn's end (queued once),
// outside one they are refused as busy after their own checks; a put-off import runs on the
// third idle tick once the turn is over and the host opens its project; an edit open waits for
// the turn and for a running errand, a later open replacing the waiting one.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/project/SessionClock.h"
#include "tests/support/DawprojectFiles.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_library_waits_tests
{
    /** A host that keeps the projects it was asked to open. */
    struct ProjectOpeningHost : qtest::KeepingHost
    {
        juce::StringArray opened;

        bool openProject (const juce::File& folder, const juce::String&) override
        {
            opened.add (folder.getFullPathName());
            return true;
        }

        bool opensProjects() const override { return true; }
    };

    juce::String argsOf (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::JSON::toString (juce::var (o), true);
    }

    class CoreLibraryWaits : public qtest::SessionTestWith<ProjectOpeningHost>
    {
    protected:
        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            releaseErrand();
            SessionTestWith::TearDown();
        }

        /** Holds the errand thread running until released. */
        void holdErrand()
        {
            ASSERT_TRUE (session->startErrand ("console_park"));
        }

        void releaseErrand()
        {
            if (session == nullptr)
                return;
            session->errandQueues().parkEvent.signal();
            EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 10000));
        }

        std::deque<dawagent::AfterTurnJob>& jobs() { return session->errandQueues().afterTurnJobs; }
        void tickJobs()                             { dawcore::afterturn::tick (*session, dawcore::SessionClock::tickSpan); }
    };
}

using namespace core_library_waits_tests;

TEST_F (CoreLibraryWaits, ProjectCommandsWaitForTheTurnOrAreRefusedWhileAnErrandRuns)
{
    using app_dawproject_files::copyOfRealFile;
    const auto file = copyOfRealFile ("note-regions.dawproject", home());
    const auto other = home().getChildFile ("Other").getFullPathName();
    ASSERT_TRUE (juce::File (other).createDirectory());
    holdErrand();

    // Inside an agent turn: queued once, with the after-turn reply.
    dawsession::agentTurnActiveFlag() = true;
    const auto args = argsOf ({ { "path", file.getFullPathName() } });
    for (int i = 0; i < 2; ++i)
    {
        const auto reply = ok ("project.import_dawproject", args);
        EXPECT_TRUE ((bool) reply["queued"]);
        EXPECT_EQ (reply["note"].toString(), dawcmd::Call::afterTurnNote);
    }
    const auto waiting = juce::String::fromUTF8 ("project.import_dawproject \xe2\x80\x94 runs when this turn ends");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (waiting); }, 5000)) << host.statusText();
    ASSERT_EQ (jobs().size(), 1u);
    EXPECT_EQ (jobs().front().commandId, dawcmd::idForKey ("project.import_dawproject"));
    EXPECT_FALSE (jobs().front().userWords);
    EXPECT_FALSE (home().getChildFile ("note-regions").exists());

    // Without a turn: busy, after the command's own checks; nothing changes.
    dawsession::agentTurnActiveFlag() = false;
    jobs().clear();
    const auto busy = juce::String::fromUTF8 ("busy \xe2\x80\x94 try again in a moment");
    const std::pair<const char*, juce::String> cases[] = {
        { "project.peek", argsOf ({ { "dir", other } }) },
        { "project.import_track", argsOf ({ { "dir", other }, { "track", "Bass" } }) },
        { "project.switch", argsOf ({ { "dir", other } }) },
        { "project.import_chain", argsOf ({ { "dir", other }, { "track", "Bass" }, { "onto", "Keys" } }) },
        { "project.import_dawproject", args },
    };
    for (const auto& [key, a] : cases)
        EXPECT_EQ (refused (key, a), busy) << key;

    EXPECT_EQ (refused ("project.peek", argsOf ({ { "dir", home().getChildFile ("nowhere").getFullPathName() } })),
               "project.peek needs a project folder");
    EXPECT_EQ (refused ("project.import_chain", argsOf ({ { "dir", other } })), "project.import_chain needs { dir, track, onto }");
    EXPECT_TRUE (jobs().empty());
    EXPECT_TRUE (session->projectImports().peekDir.isEmpty());
    EXPECT_TRUE (session->projectImports().importDir.isEmpty());
    EXPECT_FALSE (home().getChildFile ("note-regions").exists());
    EXPECT_TRUE (host.opened.isEmpty());
}

TEST_F (CoreLibraryWaits, AnImportPutOffDuringATurnRunsOnceTheTurnEnds)
{
    using app_dawproject_files::copyOfRealFile;
    const auto file = copyOfRealFile ("automation.dawproject", home());
    const auto project = home().getChildFile ("automation");
    holdErrand();
    dawsession::agentTurnActiveFlag() = true;
    EXPECT_TRUE ((bool) run ("project.import_dawproject", argsOf ({ { "path", file.getFullPathName() } }))["queued"]);
    ASSERT_EQ (jobs().size(), 1u);

    // While the turn lasts the session's tick leaves the job where it is.
    for (int i = 0; i < 5; ++i)
        tickJobs();
    EXPECT_EQ (jobs().size(), 1u);
    EXPECT_FALSE (project.exists());

    // The turn over and the errand thread idle, the third idle tick runs it.
    dawsession::agentTurnActiveFlag() = false;
    releaseErrand();
    for (int i = 0; i < 3 && ! jobs().empty(); ++i)
        tickJobs();
    EXPECT_TRUE (jobs().empty());
    EXPECT_TRUE (project.getChildFile ("session.tracktionedit").existsAsFile());
    // Its automation (the mute's too) all arrives: nothing is left behind, and the host opens
    // the project as for any import.
    ASSERT_FALSE (host.lines.isEmpty());
    EXPECT_EQ (host.lines[host.lines.size() - 1], juce::String::fromUTF8 ("Imported automation.dawproject \xe2\x80\x94 2 tracks"))
        << host.statusText();
    EXPECT_EQ (host.opened, juce::StringArray (project.getFullPathName()));
}

TEST_F (CoreLibraryWaits, EditOpenWaitsForTheTurnAndForARunningErrand)
{
    const auto made = ok ("edit.new", argsOf ({ { "name", "B" } }));
    const auto id = made["id"].toString();
    const auto args = argsOf ({ { "id", id } });

    holdErrand();
    dawsession::agentTurnActiveFlag() = true;
    ok ("edit.open", args);
    ok ("edit.open", args);
    EXPECT_EQ (jobs().size(), 1u);

    // Outside a turn while another errand runs: queued with its words; a later open replaces it.
    dawsession::agentTurnActiveFlag() = false;
    const auto queued = run ("edit.open", args);
    EXPECT_TRUE ((bool) queued["queued"]);
    EXPECT_EQ (queued["note"].toString(),
               juce::String::fromUTF8 ("opens \xe2\x80\x9c" "B" "\xe2\x80\x9d in a moment: ") + dawcore::Errands::words ("console_park")
                   + juce::String::fromUTF8 (" \xe2\x80\x94 the edit on screen stays the current one until then"));
    ASSERT_EQ (jobs().size(), 1u);
    EXPECT_TRUE (jobs().front().userWords);

    const auto other = ok ("edit.new", argsOf ({ { "name", "C" } }))["id"].toString();
    run ("edit.open", argsOf ({ { "id", other } }));
    ASSERT_EQ (jobs().size(), 1u);
    EXPECT_EQ (jobs().front().args["id"].toString(), other);

    // The open edit itself answers at once.
    releaseErrand();
    const auto openId = edit().getProjectItemID().toString();
    ok ("edit.open", argsOf ({ { "id", openId } }));
    EXPECT_TRUE (jobs().empty());
}
