// The library and edit commands, run through the interpreter on a session window: what the
// edit picker and the browser's lists show of the library and its edits. What the commands do,
// and the rule that puts off work while an errand runs, are the core's tests
// (tests/core/CoreLibraryTests.cpp, CoreLibraryWaitsTests.cpp, CoreProjectImportTests.cpp,
// CoreProjectReachTests.cpp).
#include "daw/commands/interpreter/Call.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/projects/Project.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace library_commands_tests
{
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::var (o);
    }

    /** The names the edit picker offers, and the edits the browser's library view lists. */
    juce::StringArray pickerEdits (DawComponent& w)
    {
        juce::StringArray names;
        for (int i = 0; i < w.editPicker.getNumItems(); ++i)
            if (w.editPicker.getItemId (i) <= w.editPickerIds.size())
                names.add (w.editPicker.getItemText (i));
        return names;
    }

    juce::StringArray browserEdits (DawComponent& w)
    {
        juce::StringArray names;
        for (const auto& e : w.browser->getLibraryEdits())
            names.add (e.name);
        return names;
    }

    juce::StringArray browserItems (DawComponent& w)
    {
        juce::StringArray names;
        for (const auto& item : w.browser->libraryItems)
            names.add (item.name);
        return names;
    }
}

class AppLibraryCommands : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    juce::var run (const char* key, const juce::var& args)
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return w->invokeCommand (id, args);
    }

    static void expectOk (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }

    te::Project& library()
    {
        EXPECT_NE (w->library, nullptr);
        return *w->library;
    }
};

TEST_F (AppLibraryCommands, TheEditPickerAndTheBrowserFollowTheLibraryAndItsEdits)
{
    using namespace library_commands_tests;
    ASSERT_NE (w->browser, nullptr);

    // Items: the browser's library list follows an add, a rename by a second add and a removal.
    const auto file = home().getChildFile ("Song").getChildFile ("loop.txt");
    file.replaceWithText ("not audio");
    const auto item = run ("library.add", object ({ { "path", file.getFullPathName() }, { "name", "Loop" } }));
    expectOk (item);
    EXPECT_EQ (browserItems (*w), juce::StringArray ("Loop"));
    expectOk (run ("library.add", object ({ { "path", file.getFullPathName() }, { "name", "Groove" } })));
    EXPECT_EQ (browserItems (*w), juce::StringArray ("Groove"));
    expectOk (run ("library.remove", object ({ { "id", item["id"] } })));
    EXPECT_TRUE (browserItems (*w).isEmpty());

    // Edits: the edit picker and the browser list a new, a renamed and a duplicated edit, and
    // lose a deleted one.
    const auto made = run ("edit.new", object ({ { "name", "B" } }));
    expectOk (made);
    const auto id = made["id"].toString();
    EXPECT_TRUE (pickerEdits (*w).contains ("B")) << pickerEdits (*w).joinIntoString (", ");
    EXPECT_TRUE (browserEdits (*w).contains ("B"));

    expectOk (run ("edit.rename", object ({ { "id", id }, { "name", "Bridge" } })));
    EXPECT_TRUE (pickerEdits (*w).contains ("Bridge"));
    EXPECT_FALSE (pickerEdits (*w).contains ("B"));
    EXPECT_TRUE (browserEdits (*w).contains ("Bridge"));

    auto bridge = library().getProjectItemForID (te::ProjectItemID (id));
    bridge->getSourceFile().replaceWithText ("<EDIT projectID=\"" + id + "\"/>");
    expectOk (run ("edit.duplicate", object ({ { "id", id }, { "name", "../x" } })));
    EXPECT_TRUE (pickerEdits (*w).contains ("../x"));
    EXPECT_TRUE (browserEdits (*w).contains ("../x"));

    expectOk (run ("edit.delete", object ({ { "id", id } })));
    EXPECT_FALSE (pickerEdits (*w).contains ("Bridge"));
    EXPECT_FALSE (browserEdits (*w).contains ("Bridge"));
}
