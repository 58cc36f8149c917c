// What follows a headless session's switch to another edit of its project, as it follows the
// window's switch and the opening: the control surfaces that followed the edit left follow the
// new one, the chains mapped by node are the new edit's alone, the new edit's master carries
// its metronome, and a controller mapped to a chain's fader moves it again once the session
// comes back to its edit; none of it a change of the user's or a step to undo.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/MidiLearn.h"
#include "daw/core/brain/MixApply.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/MidiLearnRouter.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/model/PluginList.h"

namespace core_project_switch_follow_tests
{
    namespace te = tracktion::engine;

    class CoreProjectSwitchFollow : public qtest::SessionTest
    {
    protected:
        te::ProjectItem::Ptr newEdit (const juce::String& name)
        {
            const auto made = ok ("edit.new", "{\"name\": " + juce::JSON::toString (name) + "}");
            auto* lib = session->libraryForCommands();
            return lib != nullptr ? lib->getProjectItemForID (te::ProjectItemID (made["id"].toString())) : nullptr;
        }

        te::ProjectItem::Ptr mainEdit()
        {
            return session->libraryForCommands()->getProjectItemForFile (session->editFile());
        }

        /** Moves a controller on the input, until the engine handled it on the message thread. */
        void moveController (te::MidiInputDevice& input, int channel, int number, int value)
        {
            auto& router = engine->getMidiLearnRouter();
            const auto before = router.getNumMovementsHandled();
            input.handleIncomingMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
            EXPECT_TRUE (qtest::pumpUntil ([&] { return router.getNumMovementsHandled() > before; }, 2000));
        }
    };
}

using namespace core_project_switch_follow_tests;

TEST_F (CoreProjectSwitchFollow, TheSurfacesTheChainsTheClickAndTheMappedControllersFollowTheEditOpened)
{
    // Vox, whose chain fader a controller of a virtual input moves.
    auto& input = engine->getDeviceManager().createVirtualMidiDevice ("QIn 1");
    setTrackCount (0);
    dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
    ok ("midi_learn.map", R"({"track":"Vox","param":"volume","cc":7,"channel":1})");
    edit().getUndoManager().clearUndoHistory();
    auto b = newEdit ("B");
    ASSERT_NE (b, nullptr);
    auto main = mainEdit();
    ASSERT_NE (main, nullptr);

    auto& surfaces = engine->getExternalControllerManager();
    session->attachSurfaces (false);
    ASSERT_EQ (surfaces.getCurrentEdit(), session->edit());
    ASSERT_EQ (dawcore::mixapply::chainNodes (*session).count ("Vox"), 1u) << "the main edit's chains are mapped by node";

    ASSERT_TRUE ((bool) session->openEditItem (b)["ok"]);
    EXPECT_EQ (surfaces.getCurrentEdit(), session->edit()) << "the surfaces follow the edit opened";
    EXPECT_EQ (session->mixResults().chainNodes.count ("Vox"), 0u) << "no chain of the edit left stays mapped";
    EXPECT_NE (edit().getMasterPluginList().findFirstPluginOfType<te::ClickPlugin>(), nullptr);
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // Back to the main edit: the controller mapped to Vox's chain fader moves it again.
    ASSERT_TRUE ((bool) session->openEditItem (main)["ok"]);
    EXPECT_EQ (surfaces.getCurrentEdit(), session->edit());
    ASSERT_EQ (edit().getParameterControlMappings().getNumMappings(), 1);
    auto fader = dawcore::midiLearnParam (*session, "Vox", "volume");
    ASSERT_NE (fader, nullptr);
    EXPECT_TRUE (edit().getParameterControlMappings().isParameterMapped (*fader)) << "mapped again in the edit opened";
    moveController (input, 1, 7, 0);
    EXPECT_FLOAT_EQ (fader->getCurrentNormalisedValue(), 0.0f);
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}
