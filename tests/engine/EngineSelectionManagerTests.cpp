/*
 * Drives a selection manager through selecting, adding and deselecting, and checks both what is
 * selected and whether listeners hear of it. The fixture owns an engine, a manager and a counter
 * registered as the manager's listener; the tests change the selection, then read it back as
 * joined names or by type. Change messages arrive through the message loop, so the loop has to run
 * before the counter means anything.
 */
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/SelectionManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace selection_tests
{
    struct Item : public te::Selectable
    {
        explicit Item (juce::String n) : name (std::move (n)) {}
        juce::String getSelectableDescription() override { return name; }
        juce::String name;
    };

    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // Joins the descriptions in the order the manager holds them, so a comparison checks order as
    // well as membership; an empty selection gives "".
    inline juce::String names (const te::SelectionManager& sm)
    {
        juce::StringArray s;
        for (auto* o : sm.getSelectedObjects())
            s.add (o->getSelectableDescription());
        return s.joinIntoString (",");
    }
}

class EngineSelectionManager : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelSelectionTests");
        sm = std::make_unique<te::SelectionManager> (*engine);
        sm->addChangeListener (&counter);
    }

    // Undoes the set-up in reverse: the counter is unhooked while the manager still exists, and
    // the manager goes before the engine it was built on.
    void TearDown() override
    {
        sm->removeChangeListener (&counter);
        sm.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** Lets the pending change message arrive; answers how many arrived since last time. */
    int broadcastsSinceLastLook()
    {
        // The messages are asynchronous, and JUCE may merge several changes into one callback, so
        // callers test for more than zero and not for an exact number.
        qtest::pumpFor (30);
        auto n = counter.count;
        counter.count = 0;
        return n;
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::SelectionManager> sm;
    selection_tests::ChangeCounter counter;
};

TEST_F (EngineSelectionManager, SelectOnlyAddDeselectAndDeselectAllBroadcastOnlyRealChanges)
{
    selection_tests::Item a ("a"), b ("b"), c ("c");

    struct Step { const char* what; std::function<void()> run; const char* selection; bool broadcasts; };
    // The steps build on each other, so their order matters: "add c" gives "a,b,c" only because a
    // and b are still selected. Calling select without its second argument replaces the selection,
    // which takes "a,c" to "c".
    const Step steps[] = {
        { "select a alone", [&] { sm->selectOnly (&a); }, "a", true },
        { "select a alone again", [&] { sm->selectOnly (&a); }, "a", false },
        { "add b", [&] { sm->addToSelection (&b); }, "a,b", true },
        { "add b again", [&] { sm->select (&b, true); }, "a,b", false },
        { "add c", [&] { sm->select (&c, true); }, "a,b,c", true },
        { "deselect b", [&] { sm->deselect (&b); }, "a,c", true },
        { "deselect b again", [&] { sm->deselect (&b); }, "a,c", false },
        { "select c alone", [&] { sm->select (&c); }, "c", true },
        { "deselect all", [&] { sm->deselectAll(); }, "", true },
        { "deselect all when empty", [&] { sm->deselectAll(); }, "", false },
        { "select null", [&] { sm->selectOnly (nullptr); }, "", false },
    };

    for (auto& s : steps)
    {
        s.run();
        EXPECT_EQ (selection_tests::names (*sm), s.selection) << s.what;
        EXPECT_EQ (broadcastsSinceLastLook() > 0, s.broadcasts) << s.what;
    }
}

TEST_F (EngineSelectionManager, DeletedObjectsLeaveTheSelectionAndTypesAreFound)
{
    auto edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (3, 1), te::Edit::EditRole::forEditing, nullptr,
                                        te::Edit::defaultNumUndoLevels, {}, {}, 2 });
    auto tracks = te::getAudioTracks (*edit);
    auto item = std::make_unique<selection_tests::Item> ("loose");

    sm->selectOnly (tracks[0]);
    sm->addToSelection (item.get());
    sm->addToSelection (tracks[1]->pluginList[0]);
    EXPECT_EQ (sm->getNumObjectsSelected(), 3);
    EXPECT_EQ (sm->getItemsOfType<te::Track>().size(), 1);
    // The track and the loose item come earlier in the selection, so the lookup has to pass over
    // both to reach the plug-in.
    EXPECT_EQ (sm->getFirstItemOfType<te::Plugin>(), tracks[1]->pluginList[0]);
    EXPECT_TRUE (sm->isSelected (tracks[0]));

    // Destroyed while still selected, with no deselect call first; the count must fall from 3 to
    // 2.
    item.reset();
    EXPECT_EQ (sm->getNumObjectsSelected(), 2) << "a deleted object is no longer selected";
    EXPECT_EQ (selection_tests::names (*sm), tracks[0]->getName() + "," + tracks[1]->pluginList[0]->getName());

    edit.reset();
    EXPECT_EQ (sm->getNumObjectsSelected(), 0) << "the edit's tracks and plug-ins went with it";
    EXPECT_EQ (sm->getFirstItemOfType<te::Track>(), nullptr);
}
