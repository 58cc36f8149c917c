// The window's hosted plug-in editors closed once their plug-in left the edit (the chain-node
// map's lookups, co-edit hooks and duck sidechains are tests/core/CoreChainNodesTests.cpp).
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/app/SessionWindowTestSupport.h"

namespace te = tracktion::engine;

namespace
{
    class AppSessionChainNodes : public qtest::TempHomeTest
    {
    protected:
        /** A window whose edit holds tracks of these names, each with its chain mapped. */
        std::unique_ptr<DawComponent> openWith (const juce::StringArray& names)
        {
            return session_window_test::openWithTracks (folderInHome ("Song"), names);
        }

        static te::AudioTrack* trackNamed (DawComponent& w, const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (*w.getEdit()))
                if (t->getName() == name)
                    return t;

            return nullptr;
        }
    };
}

TEST_F (AppSessionChainNodes, OrphanedHostedEditorWindowsClose)
{
    auto w = openWith ({ "Vox", "Bass" });
    auto* vox = w->trackedNodes["Vox"];
    auto* bass = w->trackedNodes["Bass"];
    juce::AudioProcessorGraph stale;

    auto record = [] (te::Plugin* plugin, bool hosted, juce::AudioProcessor* processor, int id)
    {
        auto r = std::make_unique<DawComponent::EditorWindow>();
        r->id = id;
        r->plugin = plugin;
        r->hosted = hosted;
        r->processor = processor;
        r->window = std::make_unique<FxWindow> ("editor");
        return r;
    };

    w->editorWindows.push_back (record (vox, true, nullptr, 1));     // stays: plug-in alive
    w->editorWindows.push_back (record (bass, true, nullptr, 2));    // goes: plug-in deleted
    w->editorWindows.push_back (record (vox, true, &stale, 3));      // goes: not its instance
    w->editorWindows.push_back (record (bass, false, nullptr, 4));   // stays: a built-in editor

    EXPECT_EQ (w->findEditorWindow (vox)->id, 1);
    EXPECT_EQ (w->findEditorWindow (nullptr), nullptr);

    w->getEdit()->deleteTrack (trackNamed (*w, "Bass"));
    w->wireDuckSidechains();

    std::vector<int> left;
    for (auto& r : w->editorWindows)
        left.push_back (r->id);

    EXPECT_EQ (left, (std::vector<int> { 1, 4 }));
}
