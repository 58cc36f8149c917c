// Focus and selection of the session window by node id: the selection kept or replaced,
// the engine's selection following plain tracks only, the dock pointed at the node's chain,
// the MIDI track that follows the focus, and what the window does on the edit watcher's
// reports. Which ids name a track or a channel is the track index's
// (tests/core/CoreTrackIndexTests.cpp); the watcher alone is tests/daw/DawEditWatcherTests.cpp.
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppWindowFocus : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void TearDown() override
        {
            w.reset();
            TempHomeTest::TearDown();
        }

        void open (const juce::StringArray& names)
        {
            w = session_window_test::openWithTracks (folderInHome ("Song"), names);
        }

        te::AudioTrack* named (const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (*w->getEdit()))
                if (t->getName() == name)
                    return t;

            return nullptr;
        }

        juce::Array<te::Selectable*> engineSelection() const
        {
            return w->selectionManager.getSelectedObjects();
        }

        /** The engine selects exactly this track. */
        bool engineSelectsOnly (const juce::String& name)
        {
            const auto selected = engineSelection();
            return selected.size() == 1 && selected.getFirst() == static_cast<te::Selectable*> (named (name));
        }
    };
}

TEST_F (AppWindowFocus, FocusKeepsALargerSelectionAndPointsTheEngineAndTheDock)
{
    open ({ "Vox", "Bass", "Keys", "bus:2" });

    // A plain track is the engine's only selection, and the dock edits its chain.
    w->focusNode ("Vox");
    EXPECT_EQ (w->focusedNode, "Vox");
    EXPECT_TRUE (engineSelectsOnly ("Vox"));
    EXPECT_EQ (w->dockHost.getNode(), w->trackedNodes["Vox"]);
    EXPECT_EQ (w->dockHost.stem, "Vox");

    // Focusing one of three selected nodes keeps all three; another node stands alone.
    w->selectedTrackNames = { "Vox", "Bass", "Keys" };
    w->focusNode ("Bass");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Vox", "Bass", "Keys"));
    EXPECT_EQ (w->focusedNode, "Bass");
    w->focusNode ("master");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("master"));
    EXPECT_EQ (w->selectionAnchor, "master");

    // A bus is no track of the engine's selection: everything is deselected, and the dock
    // edits the bus's chain.
    w->focusNode ("Keys");
    ASSERT_EQ (engineSelection().size(), 1);
    w->focusNode ("bus:2");
    EXPECT_TRUE (engineSelection().isEmpty());
    EXPECT_EQ (w->dockHost.getNode(), w->trackedNodes["bus:2"]);

    // A node without a chain leaves the dock bound to nothing.
    w->focusNode ("vca:Drums");
    EXPECT_EQ (w->dockHost.getNode(), nullptr);
    EXPECT_EQ (w->dockHost.stem, "vca:Drums");

    // The same focus again changes nothing of the engine's selection.
    w->focusNode ("Vox");
    w->selectionManager.selectOnly (named ("Keys"));
    w->focusNode ("Vox");
    EXPECT_TRUE (engineSelectsOnly ("Keys"));

    // selectNode always stands alone.
    w->selectedTrackNames = { "Vox", "Bass" };
    w->selectNode ("Vox");
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Vox"));
}

TEST_F (AppWindowFocus, TheArrangementShowsTheWholeSelectionWithTheFocusedLane)
{
    open ({ "Vox", "Bass", "Keys" });
    w->buildArrangeView();
    ASSERT_NE (w->arrangeView, nullptr);
    auto& view = *w->arrangeView;
    ASSERT_GE (view.laneNames.indexOf ("Keys"), 0);

    w->selectedTrackNames = { "Vox", "Bass", "Keys" };
    w->focusNode ("Keys");
    EXPECT_EQ (view.selectedTracks, juce::StringArray ("Vox", "Bass", "Keys"));
    EXPECT_EQ (view.selectedLane, view.laneNames.indexOf ("Keys"));

    // A node without a lane selects it alone and no lane.
    w->focusNode ("master");
    EXPECT_EQ (view.selectedTracks, juce::StringArray ("master"));
    EXPECT_EQ (view.selectedLane, -1);
}

TEST_F (AppWindowFocus, AMidiTrackWithoutInputsWaitsToBeArmed)
{
    open ({ "Keys", "Vox" });
    named ("Keys")->state.setProperty (storedids::trackKind, "midi", nullptr);
    named ("Vox")->state.setProperty (storedids::trackKind, "audio", nullptr);

    w->focusNode ("Vox");
    EXPECT_TRUE (w->midiFollowPending.isEmpty()) << "an audio track is not followed";

    // No MIDI input exists here: the track waits for the input watch.
    w->focusNode ("Keys");
    EXPECT_EQ (w->midiFollowPending, "Keys");
    EXPECT_TRUE (w->implicitArmTrackName.isEmpty());
    EXPECT_FALSE (w->midiFollowOwed);
}

TEST_F (AppWindowFocus, TheEditWatcherReportsPropertiesOnlyAndClosesEditorsOfPluginsThatWent)
{
    open ({ "Vox", "Bass" });
    auto& edit = *w->getEdit();
    w->freshSnapshotOwed = false;
    w->snapshotStampMs = 0;

    // Children added or removed report nothing by themselves.
    edit.state.appendChild (juce::ValueTree ("NOTE_TO_SELF"), nullptr);
    edit.state.removeChild (edit.state.getChildWithName ("NOTE_TO_SELF"), nullptr);
    EXPECT_FALSE (w->freshSnapshotOwed.load());

    // A property marks the snapshot owed and restarts its quiet time.
    edit.state.setProperty ("watchProbe", 1, nullptr);
    EXPECT_TRUE (w->freshSnapshotOwed.load());
    EXPECT_GT (w->snapshotStampMs, 0u);

    // The editor of a plug-in that left stays open until a plug-in's "process" changes.
    auto* bass = w->trackedNodes["Bass"];
    auto record = std::make_unique<DawComponent::EditorWindow>();
    record->plugin = bass;
    record->hosted = true;
    record->window = std::make_unique<FxWindow> ("editor");
    w->editorWindows.push_back (std::move (record));
    bass->removeFromParent();
    EXPECT_EQ (w->editorWindows.size(), 1u);

    w->trackedNodes["Vox"]->state.setProperty ("process", false, nullptr);
    EXPECT_TRUE (w->editorWindows.empty()) << "closed at once";
}
