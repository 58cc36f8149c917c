// The strip in the session window: the dock shows the focused channel's chain, follows the
// focus and the freeze, and a drag on a box is one undo step of its own.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace
{
    class AppChainViewStripWindow : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void TearDown() override
        {
            // The window goes first, while the base fixture and its home folder still stand.
            w.reset();
            qtest::TempHomeTest::TearDown();
        }

        // Names the boxes from left to right by their selection keys. A box with a negative
        // occurrence gives its type alone, as the EQ bank does; others add the number, as in
        // "comp#0".
        juce::String order() const
        {
            juce::StringArray out;

            for (auto* c : w->deviceView->stripOrder)
            {
                DeviceChainView::SelKey key;
                w->deviceView->keyForBox (c, key);
                out.add (key.occ < 0 ? key.type : key.type + "#" + juce::String (key.occ));
            }

            return out.joinIntoString (" ");
        }

        /** Points the dock at a node and waits for the rebuild that follows. */
        void focus (const juce::String& id)
        {
            // Read before the node is selected, so a rebuild that runs at once is counted too. The
            // wait ends when the count passes this value.
            const int before = w->deviceView->rebuilds;
            const bool shown = w->deviceView->nodeId == id;
            w->selectNode (id);

            // Selecting the node already shown may bring no rebuild, and the wait would then run
            // out, so one is asked for.
            if (shown)
                w->deviceView->scheduleRebuild();   // the chain changed under the view, as a command's change does
            // A failed assertion here leaves only this helper; the calling test goes on.
            ASSERT_TRUE (qtest::pumpUntil ([&] { return w->deviceView->rebuilds > before; }, 5000)) << id;
        }

        // Index 3 is the compressor in the first test's chain, so this reads a threshold only with
        // that chain loaded.
        double masterThreshold()
        {
            return (double) w->dockHost.chainAsSet()["entries"][3]["threshold_db"];
        }

        /** A threshold drag of three moves on the compressor's knob, pressed through the touch watch. */
        void drag (juce::Slider& knob, std::initializer_list<double> values)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &knob, &knob, now, { 5.0f, 5.0f }, now, 1, false);
            // The press goes straight to the touch watch, and the knob never sees it. That is why
            // the moves are made with setValue and the end of the drag is called by hand. The
            // order matters: the press opens the edit that the moves belong to. Synchronous
            // notification delivers each value before the next one is set.
            w->deviceView->touchWatch.mouseDown (press);

            for (double v : values)
                knob.setValue (v, juce::sendNotificationSync);

            knob.onDragEnd();
        }
    };
}

TEST_F (AppChainViewStripWindow, TheDockShowsTheFocusedChainAndADragIsOneUndoStep)
{
    w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox" });
    auto* master = w->nodeForTrack ("master");
    ASSERT_NE (master, nullptr);
    // The two eq entries share one box and the gain gets none, so six entries show as four boxes.
    master->setChainStep (juce::JSON::parse (R"({"entries": [{"type":"gain"},{"type":"eq"},{"type":"eq"},
        {"type":"comp","threshold_db":-18},{"type":"limiter"},{"type":"deess"}]})"));
    focus ("master");
    EXPECT_EQ (order(), "eq comp#0 limiter#0 deess#0");
    ASSERT_FALSE (w->deviceView->gutterSlots.empty());
    EXPECT_NE (w->deviceView->gutterSlots[0], nullptr) << "a gutter meter in front of the first box";

    // A drag opens one user edit at its press and leaves one undo step.
    auto& undo = w->getEdit()->getUndoManager();
    // An undoable step just before the drags. If the first drag joined it, the undos below would
    // take the new name back as well.
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.rename"), juce::JSON::parse (R"({"track": "Vox", "name": "Lead"})"))["ok"]);
    // The EQ bank leads the strip but is not held in deviceBoxes, so the compressor is at index 0.
    auto* comp = w->deviceView->deviceBoxes[0];
    ASSERT_EQ (comp->type, "comp");
    // knobs runs parallel to baseKeys, so the key's index finds its knob.
    auto& threshold = *comp->knobs[comp->baseKeys.indexOf ("threshold_db")];
    drag (threshold, { -20.0, -22.5, -25.0 });
    EXPECT_EQ (masterThreshold(), -25.0);
    EXPECT_EQ (undo.getUndoDescription(), "edit Compressor");

    drag (threshold, { -28.0, -30.0, -32.0 });
    EXPECT_EQ (masterThreshold(), -32.0);

    // Undo goes from -32 to -25 and then to -18. The values in between, such as -30 or -22.5, must
    // never appear as steps of their own.
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("edit.undo"), juce::var (new juce::DynamicObject()))["ok"]);
    EXPECT_EQ (masterThreshold(), -25.0) << "the second drag alone";
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("edit.undo"), juce::var (new juce::DynamicObject()))["ok"]);
    EXPECT_EQ (masterThreshold(), -18.0);
    EXPECT_NE (te::getAudioTracks (*w->getEdit())[0]->getName(), "Vox") << "the rename before the drags stays";

    // A de-esser key held while everything is flushed never reaches the stored chain.
    focus ("master");
    // Fetched after the rebuild that focus waited for. The de-esser is the last box, and its entry
    // has index 5.
    auto* deess = w->deviceView->deviceBoxes.getLast();
    ASSERT_EQ (deess->type, "deess");
    // Sets the button's state directly, which stands in for a key held down without a release.
    deess->scButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (w->dockHost.chainAsSet()["entries"][5].hasProperty ("listen")) << "the sound hears it";
    EXPECT_FALSE (master->state.getProperty ("pelChain").toString().contains ("listen"));
    // A flush writes out waiting edits but must leave the held key out of the stored chain.
    // Afterwards the live chain has lost it as well.
    w->deviceView->flushPendingCoedits();
    EXPECT_FALSE (master->state.getProperty ("pelChain").toString().contains ("listen"));
    EXPECT_FALSE (w->dockHost.chainAsSet()["entries"][5].hasProperty ("listen"));
}

TEST_F (AppChainViewStripWindow, FocusingATrackShowsItsWidthLastAndAFreezeShowsTheVeil)
{
    w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox" });
    auto* vox = w->nodeForTrack ("Vox");
    ASSERT_NE (vox, nullptr);
    vox->setChainStep (juce::JSON::parse (R"({"entries": [{"type":"gain"},{"type":"comp"},{"type":"tilt"},{"type":"width"}]})"));
    focus ("Vox");
    EXPECT_EQ (order(), "comp#0 tilt#0 width#0");
    EXPECT_FALSE (w->deviceView->veil.isVisible());

    // The session was opened with one track, so index 0 is "Vox", the one in focus.
    auto* track = te::getAudioTracks (*w->getEdit())[0];
    track->setFrozen (true, te::FreezeType::individualFreeze);
    // Called directly, so the test needn't wait for the view to notice the freeze.
    w->deviceView->reflectLock();
    ASSERT_TRUE (w->deviceView->veil.isVisible());
    EXPECT_TRUE (w->deviceView->veil.getTooltip().contains ("a change to its devices")) << w->deviceView->veil.getTooltip();
}
