// The window's chain-node map: lookups, co-edit hooks and duck sidechains.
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

        static juce::var chainWith (juce::Array<juce::var> entries)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("entries", entries);
            return juce::var (o);
        }

        static juce::var entry (std::initializer_list<std::pair<const char*, juce::var>> pairs)
        {
            auto* o = new juce::DynamicObject();

            for (auto& [k, v] : pairs)
                o->setProperty (k, v);

            return juce::var (o);
        }
    };
}

TEST_F (AppSessionChainNodes, LookupIsExactAndWiresOnce)
{
    auto w = openWith ({ "Vox", "Bass" });

    struct Case { const char* id; bool found; };
    const Case cases[] = { { "Vox", true }, { "vox", false }, { "VOX", false }, { "master", true }, { "Drums", false }, { "", false } };

    for (const auto& c : cases)
        EXPECT_EQ (w->nodeForTrack (c.id) != nullptr, c.found) << c.id;

    auto* vox = w->nodeForTrack ("Vox");
    ASSERT_NE (vox, nullptr);
    EXPECT_TRUE (vox->isWired());
    EXPECT_NE (vox->onLevelChange, nullptr);
    EXPECT_NE (vox->onChainStructure, nullptr);

    // A second lookup keeps the hooks it found.
    bool ownHookRan = false;
    vox->onParameterChange = [&ownHookRan] (const juce::String&, int, const juce::String&, double) { ownHookRan = true; };
    EXPECT_EQ (w->nodeForTrack ("Vox"), vox);
    vox->onParameterChange ("comp", 0, "ratio", 2.0);
    EXPECT_TRUE (ownHookRan);

    // A rack's chain is answered but never wired.
    auto* bass = w->trackedNodes["Bass"];
    w->trackedNodes.erase ("Bass");
    w->trackedNodes["rack:1/0"] = bass;
    EXPECT_EQ (w->nodeForTrack ("rack:1/0"), bass);
    EXPECT_FALSE (bass->isWired());
}

TEST_F (AppSessionChainNodes, WiredChainsReportTheirChangesAsCoedits)
{
    auto w = openWith ({ "Vox" });
    w->brainStemNames.add ("Vox"); // the brain holds the stem, so its co-edits are sent
    auto* vox = w->nodeForTrack ("Vox");
    ASSERT_NE (vox, nullptr);
    const auto before = w->queuedCoedits().size();

    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", 0.0 } }),
                                entry ({ { "type", "comp" }, { "enabled", true }, { "ratio", 2.0 } }) }));
    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", -3.0 } }),
                                entry ({ { "type", "comp" }, { "enabled", false }, { "ratio", 4.0 } }) }));
    vox->setChain (chainWith ({ entry ({ { "type", "gain" }, { "gain_db", -3.0 } }) }));

    auto coedits = w->queuedCoedits();
    coedits.removeRange (0, before);
    EXPECT_EQ (coedits, juce::StringArray ({ "/api/add_device?device_type=comp&stem=Vox",
                                             "/api/device_param?device_type=comp&occurrence=0&param=ratio&value=2.0000&stem=Vox",
                                             "/api/device_order?order=comp#0&after=-&stem=Vox",
                                             "/api/set_stem?stem=Vox&gain_db=-3.00",
                                             "/api/device_param?stem=Vox&device_type=comp&occurrence=0&param=ratio&value=4.0000",
                                             "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Vox",
                                             "/api/remove_device?device_type=comp&occurrence=0&stem=Vox" }))
        << coedits.joinIntoString ("\n");
}

TEST_F (AppSessionChainNodes, DuckingChainsGetTheirTriggerTrackAsSidechain)
{
    auto w = openWith ({ "Vox", "Bass", "Pad" });
    auto duckOn = [] (const juce::String& stem)
    {
        return chainWith ({ entry ({ { "type", "duck" }, { "key_stem_id", stem } }) });
    };

    w->trackedNodes["Bass"]->setChain (duckOn ("Vox"));
    w->trackedNodes["Pad"]->setChain (duckOn ("Pad"));       // keyed by itself
    w->trackedNodes["master"]->setChain (duckOn ("Vox"));    // the master never ducks

    w->wireDuckSidechains();

    EXPECT_EQ (w->trackedNodes["Bass"]->getSidechainSourceID(), trackNamed (*w, "Vox")->itemID);
    EXPECT_FALSE (w->trackedNodes["Pad"]->hasSidechainSource());
    EXPECT_FALSE (w->trackedNodes["master"]->hasSidechainSource());

    // The trigger's track goes: the map loses it and the source is cleared.
    w->getEdit()->deleteTrack (trackNamed (*w, "Vox"));
    w->wireDuckSidechains();

    EXPECT_EQ (w->trackedNodes.count ("Vox"), 0u);
    EXPECT_EQ (w->nodeForTrack ("Vox"), nullptr);
    EXPECT_FALSE (w->trackedNodes["Bass"]->hasSidechainSource());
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
