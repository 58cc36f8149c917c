// Opening and saving a project of 400 tracks x 100 clips through the session lifecycle
// (scratch test, renames, load with freeze bookkeeping, chains, metronome; freeze renders,
// save, checkpoint and renames), against the engine's bare load and save of the same edit.
// The lifecycle's edit must hold what the engine's bare load holds, and both saves must
// write the same edit tree.
#include "bench/BenchProjectEdit.h"
#include "bench/Compare.h"
#include "bench/TreeCompare.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/TempHome.h"

namespace lifecycle_bench
{
    namespace te = tracktion::engine;

    juce::File folder()
    {
        static auto f = qtest::makeTempFolder ("quorvel-lifecycle-bench");
        return f;
    }

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelLifecycleBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    juce::File editFile()   { return folder().getChildFile ("session.tracktionedit"); }

    std::unique_ptr<te::Edit>& openEdit()
    {
        static std::unique_ptr<te::Edit> e;
        return e;
    }

    // The engine's bare load, kept apart from the lifecycle's edit for the check.
    std::unique_ptr<te::Edit>& bareEdit()
    {
        static std::unique_ptr<te::Edit> e;
        return e;
    }

    /** 400 audio tracks of 100 MIDI clips each, every track and the master with its chain. */
    void setUp()
    {
        folder().getChildFile ("session.json").replaceWithText ("{\"turns\":[]}");
        benchprojects::saveProjectEdit (engine(), editFile(), 400, 100);
    }

    void lifecycleOpen()
    {
        juce::ignoreUnused (dawsession::folderIsNotAProject (folder()));
        juce::ignoreUnused (dawsession::takePendingRenames (folder()));
        std::vector<dawsession::FreezeSaid> lost;
        openEdit() = dawsession::loadEditForProject (engine(), editFile(), folder(), &lost);

        dawsession::TrackedNodes nodes;
        for (auto* track : te::getAudioTracks (*openEdit()))
            if (auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
                nodes[track->getName()] = chain;

        dawsession::ensureMetronome (*openEdit());
    }

    void lifecycleSave()
    {
        auto& edit = *openEdit();
        dawsession::keepFreezeFiles (edit, folder());
        edit.flushState();
        te::EditFileOperations (edit).save (false, true, false);
        dawsession::markSessionSaved (folder(), dawsession::coeditEntries ({ "/api/a?x=1" }, {}));
        dawsession::parkPendingRenames (folder(), { "a\nb" });
    }

    void bareSave()
    {
        te::EditFileOperations (*openEdit()).save (false, true, false);
    }

    /** Both saves of the open edit, each file read back as a tree. */
    benchcmp::SameResult sameSavedTree()
    {
        lifecycleSave();
        auto fromLifecycle = benchcmp::readTree (editFile());
        bareSave();
        return benchcmp::sameTree (benchcmp::readTree (editFile()), fromLifecycle);
    }

    benchcmp::Comparison openComparison()
    {
        benchcmp::Comparison c { "lifecycle_open_400x100_vs_engine_load", setUp, lifecycleOpen,
                                 [] { bareEdit() = te::loadEditFromFile (engine(), editFile()); }, 5 };
        c.sameResult = [] { return benchcmp::holdsTree (bareEdit()->state, openEdit()->state); };
        c.tearDown = [] { bareEdit().reset(); };
        return c;
    }

    benchcmp::Comparison saveComparison()
    {
        benchcmp::Comparison c { "lifecycle_save_400x100_vs_engine_save", [] { setUp(); lifecycleOpen(); },
                                 lifecycleSave, bareSave, 5 };
        c.sameResult = sameSavedTree;
        return c;
    }

    const bool openRegistered = benchcmp::add (openComparison());
    const bool saveRegistered = benchcmp::add (saveComparison());
}
