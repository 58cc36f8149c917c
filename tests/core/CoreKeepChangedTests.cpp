// The keep-changed mark of a session with no window: a command's change right after the edit's
// opening and a co-edit of the user keep the edit marked as changed until it is saved, and the
// session's clock keeps the edit changed while the mark is up and lets it go after the second.
#include "daw/core/Recovery.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/project/KeepChanged.h"

#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_keep_changed_tests
{
    class CoreKeepChanged : public qtest::SessionTest
    {
    protected:
        dawcore::KeepChanged& mark() { return session->keepChanged(); }
    };
}

using namespace core_keep_changed_tests;

TEST_F (CoreKeepChanged, ACommandsChangeRightAfterTheOpeningKeepsTheEditChangedUntilTheSecondIsOver)
{
    const auto now = juce::Time::getMillisecondCounter();
    dawcore::keepchanged::opened (*session, now);
    EXPECT_FALSE (mark().marked);
    EXPECT_EQ (mark().openedAt, now);

    ok ("track.add_blank", R"({"name": "Drums"})");
    ASSERT_TRUE (mark().marked) << "a change within a second of the opening";
    EXPECT_EQ (mark().ticks, 0);

    // The opening's settle reset the changed flag: the clock marks the edit changed again, and
    // keeps the mark while the second lasts.
    edit().resetChangedStatus();
    dawcore::keepchanged::tick (*session, now + 500, 1);
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_TRUE (mark().marked);
    EXPECT_EQ (mark().ticks, 0) << "nothing is counted within the second";

    // Past the second: the first look counts, the second lets the mark go.
    dawcore::keepchanged::tick (*session, now + 1001, 1);
    EXPECT_TRUE (mark().marked);
    EXPECT_EQ (mark().ticks, 1);
    dawcore::keepchanged::tick (*session, now + 1034, 1);
    EXPECT_FALSE (mark().marked);
    EXPECT_EQ (mark().ticks, 0);

    // Down, the clock leaves a clean edit clean.
    edit().resetChangedStatus();
    dawcore::keepchanged::tick (*session, now + 1100, 1);
    EXPECT_FALSE (edit().hasChangedSinceSaved());
}

TEST_F (CoreKeepChanged, ACommandThatChangedNothingOrOnlyLooksOrCameLateLeavesTheMarkAsItIs)
{
    ok ("track.add_blank", R"({"name": "Drums"})");

    const struct { const char* name; juce::uint32 openedAgoMs; const char* key; const char* args; bool changes; } cases[] {
        { "refused just after the opening",   0,    "clip.move",       R"({"track": "Nowhere", "path": "relative"})", false },
        { "refused arguments",                0,    "time.cut",        R"({"track": ["x"]})",                         false },
        { "a looks-only undo",                0,    "edit.undo",       "{}",                                          true },
        { "a change long after the opening",  5000, "track.add_blank", R"({"name": "Keys"})",                         true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dawcore::keepchanged::opened (*session, juce::Time::getMillisecondCounter() - c.openedAgoMs);
        mark().ticks = 7;
        const auto before = dawcore::recovery::editVersion (*session);
        run (c.key, c.args);

        EXPECT_EQ (dawcore::recovery::editVersion (*session) != before, c.changes);
        EXPECT_FALSE (mark().marked);
        EXPECT_EQ (mark().ticks, 7);
    }
}

TEST_F (CoreKeepChanged, AUsersCoeditSetsTheMarkASaveAndASwitchPutItDown)
{
    // A session opened on its folder took up no edit by a switch: its opening time is unknown.
    EXPECT_EQ (mark().openedAt, 0u);

    dawcore::coedits::user (*session, "/track/Audio 1/mute?on=1");
    EXPECT_TRUE (mark().marked) << "the user's change";
    EXPECT_FALSE (host.coedits.isEmpty()) << "the host still hears of the co-edit";

    ASSERT_TRUE (session->save());
    EXPECT_FALSE (mark().marked) << "the save clears the mark";

    // A carried co-edit is not the user's.
    dawcore::coedits::carried (*session, "/track/Audio 1/mute?on=0");
    EXPECT_FALSE (mark().marked);

    // An edit switch takes the new edit up with the mark down and its opening time noted.
    dawcore::coedits::user (*session, "/track/Audio 1/mute?on=1");
    ASSERT_TRUE (mark().marked);
    const auto made = ok ("edit.new", R"({"name": "B"})");
    auto* library = session->libraryForCommands();
    ASSERT_NE (library, nullptr);
    const auto item = library->getProjectItemForID (tracktion::engine::ProjectItemID (made["id"].toString()));
    ASSERT_NE (item, nullptr);
    const auto before = juce::Time::getMillisecondCounter();
    ASSERT_TRUE ((bool) session->openEditItem (item)["ok"]);
    EXPECT_FALSE (mark().marked);
    EXPECT_GE (mark().openedAt, before);

    // The headless clock keeps a change right after the switch as the window's timer does.
    ok ("track.add_blank", R"({"name": "Bass"})");
    EXPECT_TRUE (mark().marked);
}
