// The edit snapshot of a large project: 100 tracks of 50 MIDI clips each (one clip per track
// holding 512 notes, the most a clip record lists, the others 8 notes), every track and the
// master with its chain. The snapshot's own build against writing the finished object as
// JSON text; the ratio is the build's cost over the cost of its JSON, and quorvel_ms the
// absolute time of one build (goal: well under one 33 ms timer tick). The JSON side is a
// budget, the cost of the text the snapshot becomes, not a peer that builds a snapshot: there
// is no peer result to check.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "daw/snapshot/EditSnapshot.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/TempHome.h"

namespace snapshot_build_bench
{
    namespace te = tracktion::engine;

    struct Project
    {
        te::Engine engine { "QuorvelSnapshotBench" };
        std::unique_ptr<te::Edit> edit;
        dawsession::TrackedNodes chains;
        juce::var built;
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
                std::vector<te::MonitorChainPlugin::Lane> lanes;
                for (int l = 0; l < 24; ++l)
                {
                    te::MonitorChainPlugin::Lane lane { "eq.band" + juce::String (l) + "_gain_db", {} };
                    for (int i = 0; i < 100; ++i)
                        lane.points.push_back ({ i * 0.5, (float) (i % 12) - 6.0f, 0.0f });
                    lanes.push_back (std::move (lane));
                }
                node->setLanes (std::move (lanes));
            }
        }
        dawsession::ensureMetronome (*p.edit);
        p.edit->getUndoManager().clearUndoHistory();
    }

    void build()
    {
        auto& p = project();
        p.built = editsnapshot::snapshot (*p.edit, nullptr, &p.chains, nullptr, false, false, false, false, {}, {},
                                          false, false, false, false, false, false, false, false, false, false,
                                          0, 0, 1, false, false);
    }

    void writeJson()
    {
        auto text = juce::JSON::toString (project().built, true);
        juce::ignoreUnused (text);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "snapshot_build_100x50_vs_json", [] { setUp(); build(); }, build, writeJson, 7 };
        c.budgetOnly = "against the cost of writing the snapshot as JSON";
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
