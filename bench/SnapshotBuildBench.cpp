// The edit snapshot of a large project: 100 tracks of 50 MIDI clips each (one clip per track
// holding 512 notes, the most a clip record lists, the others 8 notes), every track and the
// master with its ten-device chain, 24 device lanes of 100 points on ten tracks, 20 hosted
// instruments of 1000 parameters, a rack of 8 chains, 250 known plug-in descriptions and a
// library of 350 items. The snapshot's own build against writing the finished object as
// JSON text; the ratio is the build's cost over the cost of its JSON, and quorvel_ms the
// absolute time of one build (goal: well under one 33 ms timer tick). The timed builds find
// the hosted plug-ins' program names and the MIDI note rows kept from the build before;
// first_build_ms is a build that had to ask the plug-ins, build_reading_all_notes_ms one that
// reads every note again. The JSON side is a budget, the cost of the text the snapshot becomes,
// not a peer that builds a snapshot: there is no peer result to check.
#include "tests/support/TestPaths.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawOpening.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotClips.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/TempHome.h"

#include <cstdlib>

namespace snapshot_build_bench
{
    namespace te = tracktion::engine;

    struct Project
    {
        qtest::ScopedTempHome home;
        te::Engine engine { "QuorvelSnapshotBench" };
        std::unique_ptr<te::Edit> edit;
        te::Project::Ptr library;
        dawsession::TrackedNodes chains;
        juce::Array<te::ExternalPlugin*> hosted;
        juce::var built;
        double firstBuildMs = 0.0;
        bool programsCached = false;
    };

    Project& project()
    {
        static Project p;
        return p;
    }

    void fillClip (te::MidiClip& clip, int notes)
    {
        auto& sequence = clip.getSequence();

        for (int n = 0; n < notes; ++n)
            sequence.addNote (36 + n % 48, te::BeatPosition::fromBeats (n * 0.0078125),
                              te::BeatDuration::fromBeats (0.0078125), 100, 0, nullptr);
    }

    void addHostedInstruments (Project&);
    void addRackOfEightChains (Project&);
    void addKnownPlugins (Project&);
    void addLibrary (Project&);

    void setUp()
    {
        auto& p = project();
        dawsession::registerNativeNodes (p.engine);
        const te::ProjectItemID id { 1, 1 };
        p.edit = te::Edit::createEdit ({ p.engine, te::Edit::createEmptyEditState (id), id });
        p.edit->ensureNumberOfAudioTracks (100);

        juce::StringArray names;

        for (auto* track : te::getAudioTracks (*p.edit))
        {
            names.add ("Track " + juce::String (names.size() + 1));
            track->setName (names[names.size() - 1]);

            for (int c = 0; c < 50; ++c)
                if (auto clip = track->insertMIDIClip ("Clip " + juce::String (c),
                                                       { te::TimePosition::fromSeconds (c * 2.0),
                                                         te::TimePosition::fromSeconds (c * 2.0 + 2.0) }))
                    fillClip (*clip, c == 0 ? 512 : 8);
        }

        p.chains = dawsession::insertTrackedNodes (*p.edit, names);

        // Every chain holds ten devices; ten tracks carry 24 device lanes of 100 points.
        const auto chain = juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": -2.0}, {"type": "eq"}, {"type": "comp"},
            {"type": "sat"}, {"type": "eq"}, {"type": "width", "width": 1.2}, {"type": "deess"}, {"type": "limiter"},
            {"type": "delay"}, {"type": "reverb"}, {"type": "utility"}]})");
        int laneTracks = 0;

        for (auto& [name, node] : p.chains)
        {
            if (node == nullptr)
                continue;

            node->setChain (chain);

            if (laneTracks++ < 10)
            {
                std::vector<te::DeviceChainPlugin::Lane> lanes;
                for (int l = 0; l < 24; ++l)
                {
                    te::DeviceChainPlugin::Lane lane { "eq.band" + juce::String (l) + "_gain_db", {} };
                    for (int i = 0; i < 100; ++i)
                        lane.points.push_back ({ i * 0.5, (float) (i % 12) - 6.0f, 0.0f });
                    lanes.push_back (std::move (lane));
                }
                node->setLanes (std::move (lanes));
            }
        }
        dawsession::ensureMetronome (*p.edit);
        addHostedInstruments (p);
        addRackOfEightChains (p);
        addKnownPlugins (p);
        addLibrary (p);
        p.edit->getUndoManager().clearUndoHistory();
    }

    /** The wide test synth (1000 parameters) first on each of the first 20 tracks. */
    void addHostedInstruments (Project& p)
    {
        ::setenv ("QTEST_SYNTH_WIDE", "1000", 1);
        juce::OwnedArray<juce::PluginDescription> found;

        if (auto* format = p.engine.getPluginManager().findFormat ("VST3"))
            format->findAllTypesForFile (found, qtest::testPluginsDir().getChildFile ("QTestSynth.vst3").getFullPathName());

        if (found.isEmpty())
            throw std::runtime_error ("the test synth is not built");

        auto tracks = te::getAudioTracks (*p.edit);

        for (int t = 0; t < 20; ++t)
        {
            auto plugin = p.edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *found.getFirst());
            tracks[t]->pluginList.insertPlugin (plugin, 0);

            auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin.get());
            if (hosted == nullptr || hosted->getNumAutomatableParameters() < 1000)
                throw std::runtime_error ("the test synth did not load with 1000 parameters");

            p.hosted.add (hosted);
        }

        ::unsetenv ("QTEST_SYNTH_WIDE");
    }

    /** A rack of eight parallel chains, each a chain plug-in of three devices, on track 21. */
    void addRackOfEightChains (Project& p)
    {
        auto rack = p.edit->getRackList().addNewRackType();
        rack->setName ("Wide");
        const auto devices = juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "gain", "gain_db": -1.5}]})");

        for (int c = 0; c < 8; ++c)
        {
            auto plugin = p.edit->getPluginCache().createNewPlugin (
                juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr));
            rack->addPlugin (plugin, { 0.5f, (float) c / 8.0f }, false);
            dynamic_cast<te::DeviceChainPlugin&> (*plugin).setChain (devices);

            for (int pin = 0; pin < 3; ++pin)
            {
                rack->addConnection ({}, pin, plugin->itemID, pin);
                rack->addConnection (plugin->itemID, pin, {}, pin);
            }
        }

        te::getAudioTracks (*p.edit)[20]->pluginList.insertPlugin (te::RackInstance::create (*rack), -1);
    }

    void addKnownPlugins (Project& p)
    {
        for (int i = 0; i < 250; ++i)
        {
            juce::PluginDescription d;
            d.name = "Plug " + juce::String (i);
            d.manufacturerName = "Maker " + juce::String (i % 17);
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = "/usr/lib/vst3/Plug" + juce::String (i) + ".vst3";
            d.uniqueId = d.deprecatedUid = 1000 + i;
            d.isInstrument = i % 5 == 0;
            p.engine.getPluginManager().knownPluginList.addType (d);
        }
    }

    void addLibrary (Project& p)
    {
        const auto folder = p.home.home().getChildFile ("Song");
        folder.createDirectory();
        p.library = dawsession::ensureLibraryProject (p.engine, folder);

        if (p.library == nullptr)
            throw std::runtime_error ("no library");

        for (int i = 0; i < 350; ++i)
            p.library->createNewItem (folder.getChildFile ("Take " + juce::String (i) + ".wav"), "wave", "Take " + juce::String (i), {},
                                      te::ProjectItem::Category::recorded, false);
    }

    void build()
    {
        auto& p = project();
        p.built = editsnapshot::snapshot (*p.edit, nullptr, &p.chains, p.library.get(), false, false, false, false, {}, {},
                                          false, false, false, false, false, false, false, false, false, false,
                                          0, 0, 1, false, false);
    }

    /** The first build asks the plug-ins for their program names; every later one finds
        them in the cache. */
    void setUpAndBuildOnce()
    {
        setUp();
        auto& p = project();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        build();
        p.firstBuildMs = juce::Time::getMillisecondCounterHiRes() - start;

        p.programsCached = true;
        for (auto* hosted : p.hosted)
        {
            juce::StringArray names;
            const auto key = p.edit->getProjectItemID().toString() + "/" + hosted->itemID.toString();
            p.programsCached = p.programsCached && dawsession::hostedProgramCache().find (key, hosted->getNumPrograms(), names);
        }
    }

    void writeJson()
    {
        auto text = juce::JSON::toString (project().built, true);
        juce::ignoreUnused (text);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "snapshot_build_100x50_vs_json", setUpAndBuildOnce, build, writeJson, 7 };
        c.budgetOnly = "against the cost of writing the snapshot as JSON";
        c.figures = [] (double quorvelMs, double)
        {
            const auto& p = project();
            std::printf ("snapshot_build_100x50_vs_json.first_build_ms %.3f\n", p.firstBuildMs);
            std::printf ("snapshot_build_100x50_vs_json.second_build_ms %.3f\n", quorvelMs);
            // The same build reading every MIDI note again, as before the note rows were kept.
            const auto unkept = benchcmp::medianMs ([] { editsnapshot::forgetNoteRows(); build(); }, 5);
            std::printf ("snapshot_build_100x50_vs_json.build_reading_all_notes_ms %.3f\n", unkept);
            std::printf ("snapshot_build_100x50_vs_json.programs_from_cache %d\n", p.programsCached ? 1 : 0);
            std::printf ("snapshot_build_100x50_vs_json.json_chars %d\n", juce::JSON::toString (p.built, true).length());
        };
        // The hosted plug-ins go while the framework is still up.
        c.tearDown = []
        {
            auto& p = project();
            p.built = juce::var();
            p.hosted.clear();
            p.chains.clear();
            p.edit.reset();
            p.library = nullptr;
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
