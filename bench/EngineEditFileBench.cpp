// Loading and saving a large edit through the engine, against the cost of the file
// format itself (parsing the XML into a tree, writing a tree as XML).
#include "bench/BenchEditTrees.h"
#include "bench/Compare.h"
#include "bench/TreeCompare.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "tests/support/TempHome.h"

namespace edit_file_bench
{
    // Together they give 400 x 100 = 40,000 clips. The comparison names below spell out 400x100 as
    // plain text, so a change here has to be made there too.
    constexpr int numTracks = 400, clipsPerTrack = 100;

    // The folder is made on the first call and the same one is returned afterwards, so a file
    // written by one step is found by the next.
    juce::File folder()
    {
        static auto f = qtest::makeTempFolder ("quorvel-edit-bench");
        return f;
    }

    // Built on first use rather than at program start. Both places that fill loadedEdit() call
    // this first, so at exit the held edit is destroyed before its engine.
    tracktion::engine::Engine& engine()
    {
        static tracktion::engine::Engine e ("QuorvelEditBench");
        return e;
    }

    juce::File editFile()   { return folder().getChildFile ("session.tracktionedit"); }

    /** 400 audio tracks, each with its fader and meter and 100 MIDI clips of 8 notes. */
    juce::ValueTree makeBigEdit()
    {
        namespace IDs = tracktion::engine::IDs;
        auto state = tracktion::engine::Edit::createEmptyEditState ({ 1, 1 });
        // One counter numbers tracks, clips and plugins, so no two of them share an ID. Each track
        // uses 1 + 100 + 2 = 103: the first takes 1000, its clips 1001 to 1100 and its plugins
        // 1101 and 1102, and the second track starts at 1103.
        juce::int64 nextID = 1000;

        for (int t = 0; t < numTracks; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);
            track.setProperty ("qorTrackKind", "audio", nullptr);

            for (int c = 0; c < clipsPerTrack; ++c)
                track.appendChild (benchtrees::midiClipState (nextID++, c), nullptr);

            for (auto* type : { "volume", "level" })
            {
                juce::ValueTree plugin (IDs::PLUGIN);
                plugin.setProperty (IDs::type, type, nullptr);
                plugin.setProperty (IDs::id, nextID++, nullptr);
                track.appendChild (plugin, nullptr);
            }
            state.appendChild (track, nullptr);
        }
        return state;
    }

    void setUp()
    {
        // The tree passes through an engine edit before it is written, so the file holds the state
        // as the engine keeps it, not the bare tree from makeBigEdit().
        auto edit = tracktion::engine::Edit::createEdit ({ engine(), makeBigEdit(), { 1, 1 } });
        tracktion::engine::EditFileOperations::writeValueTreeToFile (edit->state, editFile());
    }

    // Holds the last loaded edit for the result checks and for saving. Assigning a new one
    // destroys the old one only after the load has finished, so from the second load on, that
    // destruction falls inside the timed work.
    std::unique_ptr<tracktion::engine::Edit>& loadedEdit()
    {
        static std::unique_ptr<tracktion::engine::Edit> e;
        return e;
    }

    juce::ValueTree& parsedTree()
    {
        static juce::ValueTree t;
        return t;
    }

    // Loading: the engine's edit holds every property and child the file holds (the engine
    // may add state of its own). Saving: both files read back as the same tree.
    benchcmp::Comparison loadComparison()
    {
        benchcmp::Comparison c { "engine_edit_load_400x100_vs_parse_xml",
                                 setUp,
                                 [] { loadedEdit() = tracktion::engine::loadEditFromFile (engine(), editFile()); },
                                 [] { auto xml = juce::parseXML (editFile()); parsedTree() = juce::ValueTree::fromXml (*xml); },
                                 5 };
        c.sameResult = [] { return benchcmp::holdsTree (parsedTree(), loadedEdit()->state); };
        return c;
    }

    benchcmp::Comparison saveComparison()
    {
        // The set-up reads the file that setUp() writes for the load comparison, so that must have
        // run before. Both sides then write the state of the same loaded edit.
        benchcmp::Comparison c { "engine_edit_save_400x100_vs_write_xml",
                                 [] { loadedEdit() = tracktion::engine::loadEditFromFile (engine(), editFile()); },
                                 [] { tracktion::engine::EditFileOperations (*loadedEdit()).saveAs (folder().getChildFile ("saved.tracktionedit"), true); },
                                 [] { folder().getChildFile ("plain.tracktionedit").replaceWithText (loadedEdit()->state.toXmlString()); },
                                 5 };
        // Comparing parsed trees keeps differences in XML layout from counting.
        c.sameResult = [] { return benchcmp::sameTree (benchcmp::readTree (folder().getChildFile ("plain.tracktionedit")),
                                                       benchcmp::readTree (folder().getChildFile ("saved.tracktionedit"))); };
        return c;
    }

    // This runs during static initialisation. Filling in a Comparison only stores callables, so it
    // creates neither the engine nor the folder.
    const bool loadRegistered = benchcmp::add (loadComparison());
    const bool saveRegistered = benchcmp::add (saveComparison());
}
