// A headless session switching to another edit of its project reads the edit it opens as its
// opening reads one: every track's clips listed in time order (the brain reads them by index)
// and every automated parameter at its curve's value at the play head (not the value stored
// under the curve), neither of them a change of the user's or a step to undo.
#include "tests/support/CoreClipFixture.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

class CoreProjectSwitchReading : public qtest::ClipSessionTest
{
protected:
    te::ProjectItem::Ptr itemOf (const juce::String& id)
    {
        auto* lib = session->libraryForCommands();
        EXPECT_NE (lib, nullptr);
        return lib != nullptr ? lib->getProjectItemForID (te::ProjectItemID (id)) : nullptr;
    }
};

TEST_F (CoreProjectSwitchReading, TheEditASwitchOpensListsItsClipsByStartAndHoldsItsAutomationAtThePlayHead)
{
    const auto made = ok ("edit.new", R"({"name": "B"})");
    auto b = itemOf (made["id"].toString());
    auto main = session->libraryForCommands()->getProjectItemForFile (session->editFile());
    ASSERT_NE (b, nullptr);
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);

    // B's clips placed straight on its tracks, as an import or an older file leaves them, and
    // a pan curve put under a stored pan that is not the curve's: what a command leaves
    // settled (Session::run settles after each) is left as it is here.
    edit().ensureNumberOfAudioTracks (2);
    addWave (0, 6.0, 8.0, 0.0, "Late");
    addWave (0, 0.0, 2.0, 0.0, "Early");
    addWave (0, 3.0, 4.0, 0.0, "Middle");
    addWave (1, 2.0, 3.0, 0.0, "Second");
    addWave (1, 0.5, 1.5, 0.0, "First");
    auto* volume = track (0).getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    volume->panParam->getCurve().addPoint (te::TimePosition(), -0.6f, 0.0f, nullptr);
    volume->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (4.0), 0.6f, 0.0f, nullptr);
    volume->setPan (0.3f);
    ASSERT_EQ (spans (0), "6.000-8.000 0.000-2.000 3.000-4.000");

    // Away to the main edit (B is saved as it stands) and back.
    ASSERT_TRUE ((bool) session->openEditItem (main)["ok"]);
    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    ASSERT_EQ (edit().getProjectItemID(), b->getID());

    EXPECT_EQ (spans (0), "0.000-2.000 3.000-4.000 6.000-8.000");
    EXPECT_EQ (spans (1), "0.500-1.500 2.000-3.000");
    EXPECT_EQ (dawcore::ClipOps::clipAtIndex (&track (0), 0)->getName(), "Early");
    EXPECT_EQ (dawcore::ClipOps::clipAtIndex (&track (1), 1)->getName(), "Second");

    ASSERT_NE (track (0).getVolumePlugin(), nullptr);
    ASSERT_TRUE (track (0).getVolumePlugin()->panParam->hasAutomationPoints());
    EXPECT_NEAR (track (0).getVolumePlugin()->getPan(), -0.6, 1.0e-3) << "the curve's value at the play head";

    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}
