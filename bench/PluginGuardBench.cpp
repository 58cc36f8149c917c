// The plug-in crash guard's costs on the message thread: refreshing the pedal of an edit
// hosting 200 plug-ins when nothing changed, against the walk for their names alone; finding
// who lost a file by searching 200 saved states of 64 KB, against a plain byte search of the
// same encodings; and the session timer's lost-file step with nothing lost, against one
// atomic load.
#include "tests/support/TestPaths.h"
#include "bench/Compare.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/DawHealing.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace plugin_guard_bench
{
    namespace te = tracktion::engine;

    // With 20 tracks in use, 200 plug-ins make 10 a track.
    constexpr int hostedCount = 200;
    constexpr int tracksUsed = 20;
    // A run repeats its call this often, and the figures divide by the same constants to get the
    // cost of one call.
    constexpr int refreshesPerRun = 50;
    constexpr int searchesPerRun = 5;
    constexpr int ticksPerRun = 1000000;
    // One tick of a 30 Hz timer, about 33.3 ms, the scale for the refresh's share.
    constexpr double timerTickMs = 1000.0 / 30.0;

    // Finds a test plug-in's description by scanning its VST3 file. A missing format and a file
    // without plug-ins both leave the list empty and end in the exception. The result is returned
    // as a copy because the list deletes its entries.
    juce::PluginDescription describe (te::Engine& engine, const char* name)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (auto* f = engine.getPluginManager().findFormat ("VST3"))
            f->findAllTypesForFile (found, qtest::testPluginsDir().getChildFile (juce::String (name) + ".vst3").getFullPathName());
        if (found.isEmpty())
            throw std::runtime_error (std::string ("cannot find ") + name);
        return *found.getFirst();
    }

    /** A session window in a temporary home. */
    struct Window
    {
        Window()
        {
            home = std::make_unique<qtest::ScopedTempHome>();
            auto folder = home->home().getChildFile ("Song");
            folder.createDirectory();
            window = std::make_unique<DawComponent> (folder);
        }

        te::Edit& edit()   { return *window->getEdit(); }

        // Declared before the window so that it is destroyed after it: the window's project folder
        // lies in this home.
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
    };

    //==============================================================================
    std::unique_ptr<Window> refreshRig;
    // What the last run of each side found, kept for the result check.
    juce::StringArray lastRefreshNames, lastWalkNames;
    juce::Time pedalTimeBefore;

    // Sets up the unchanged case: 200 hosted plug-ins and a pedal already refreshed for them.
    void hostTwoHundred()
    {
        refreshRig = std::make_unique<Window>();
        auto& edit = refreshRig->edit();
        const juce::PluginDescription kinds[] = { describe (edit.engine, "QTestGain"), describe (edit.engine, "QTestCrash") };
        edit.ensureNumberOfAudioTracks (tracksUsed);
        const auto tracks = te::getAudioTracks (edit);

        // Kinds alternate and tracks go round. As 20 is even, a track gets ten of one kind:
        // plug-in 43 is a QTestCrash on the track at index 3, put in front of those already there.
        for (int i = 0; i < hostedCount; ++i)
        {
            auto p = edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, kinds[i % 2]);
            tracks[i % tracksUsed]->pluginList.insertPlugin (p, 0);
        }

        // This refresh comes before the timing so that the timed ones meet an unchanged set of
        // plug-ins. The file time is read after it; read earlier, it could predate a write made
        // here.
        refreshRig->window->refreshPluginPedal();
        pedalTimeBefore = dawguard::pedalFile (dawguard::defaultPaths()).getLastModificationTime();
    }

    benchcmp::Comparison refreshComparison()
    {
        benchcmp::Comparison c { "guard_refresh_pedal_200_vs_hosted_names",
                                 hostTwoHundred,
                                 []
                                 {
                                     for (int i = 0; i < refreshesPerRun; ++i)
                                         refreshRig->window->refreshPluginPedal();
                                     // Read once after the loop, so its cost is spread over 50
                                     // refreshes.
                                     lastRefreshNames = dawguard::g_livePluginRegistry.namesOf (refreshRig->window->pedalKey);
                                 },
                                 []
                                 {
                                     for (int i = 0; i < refreshesPerRun; ++i)
                                         lastWalkNames = dawsession::hostedExternalPluginNames (refreshRig->edit());
                                 },
                                 7,
                                 [] { refreshRig.reset(); } };

        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("names", lastRefreshNames.size());
            // Two empty lists would be equal, so an empty one counts as a difference too. The
            // comparison includes the order of the names.
            if (lastRefreshNames != lastWalkNames || lastRefreshNames.isEmpty())
                r.differ ("the refresh registered other names than the walk found");
            if (dawguard::pedalFile (dawguard::defaultPaths()).getLastModificationTime() != pedalTimeBefore)
                r.differ ("an unchanged refresh wrote the pedal");
            return r;
        };

        c.figures = [] (double refreshMs, double walkMs)
        {
            // The times passed in are for a whole run: 5 ms for 50 refreshes is 0.1 ms each,
            // printed as 100 us and a share of 0.003 of a tick.
            const auto perRefresh = refreshMs / refreshesPerRun, perWalk = walkMs / refreshesPerRun;
            std::printf ("guard_refresh_pedal_200_vs_hosted_names.refresh_us_per_call %.2f\n", perRefresh * 1000.0);
            std::printf ("guard_refresh_pedal_200_vs_hosted_names.walk_us_per_call %.2f\n", perWalk * 1000.0);
            std::printf ("guard_refresh_pedal_200_vs_hosted_names.share_of_timer_tick %.5f\n", perRefresh / timerTickMs);
            std::printf ("guard_refresh_pedal_200_vs_hosted_names.pedal_untouched %d\n",
                         dawguard::pedalFile (dawguard::defaultPaths()).getLastModificationTime() == pedalTimeBefore ? 1 : 0);
        };
        return c;
    }

    //==============================================================================
    std::unique_ptr<Window> stateRig;
    // The raw bytes of the stored states, so the plain search has no Base64 to decode.
    std::vector<juce::MemoryBlock> decodedStates;
    dawsession::LostMapReadSeen lostRead;
    // Both start at 1 while the check expects 0, so a side that did not run cannot pass for one
    // that found nothing.
    size_t lastWhoFound = 1, lastPlainFound = 1;

    /** The four encodings whoLostFiles searches for, as plain byte strings. */
    std::vector<juce::MemoryBlock> encodingsOf (const juce::String& path)
    {
        std::vector<juce::MemoryBlock> out;
        // The byte count leaves out the terminating zero; with it, a path followed by other bytes
        // would not match.
        out.emplace_back (path.toRawUTF8(), path.getNumBytesAsUTF8());
        // Replaces spaces and nothing else, so a path without spaces gives the same bytes as the
        // first encoding.
        const auto percent = path.replace (" ", "%20");
        out.emplace_back (percent.toRawUTF8(), percent.getNumBytesAsUTF8());
        for (bool big : { false, true })
        {
            juce::MemoryBlock wide;
            auto w = path.toUTF16();
            auto* units = reinterpret_cast<const uint16_t*> (w.getAddress());
            // sizeInBytes counts the terminating unit, and the i + 1 leaves it out.
            for (size_t i = 0; i + 1 < w.sizeInBytes() / 2; ++i)
            {
                // The shifts set the byte order whatever the machine's own is: the letter k, 0x6B,
                // becomes 6B 00 in the first pass and 00 6B in the second.
                const uint8_t b[2] = { (uint8_t) (big ? units[i] >> 8 : units[i]), (uint8_t) (big ? units[i] : units[i] >> 8) };
                wide.append (b, 2);
            }
            out.push_back (wide);
        }
        return out;
    }

    // Hosts 200 plug-ins whose saved states are random bytes, kept both as Base64 in the edit and
    // raw in decodedStates. It appends to decodedStates, so the tear-down has to empty that list
    // before another set-up.
    void storeTwoHundredStates()
    {
        stateRig = std::make_unique<Window>();
        auto& edit = stateRig->edit();
        auto d = describe (edit.engine, "QTestGain");
        // The rest of the description comes from QTestGain, but the file it names is a made-up
        // path.
        d.fileOrIdentifier = "/nowhere/Sampler.vst3";
        d.uniqueId = d.deprecatedUid = 0x5eed;
        edit.ensureNumberOfAudioTracks (tracksUsed);
        const auto tracks = te::getAudioTracks (edit);
        // A fixed seed gives the same states at each set-up.
        juce::Random random (45);

        for (int i = 0; i < hostedCount; ++i)
        {
            d.name = "Sampler " + juce::String (i);
            auto p = edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, d);
            tracks[i % tracksUsed]->pluginList.insertPlugin (p, 0);

            juce::MemoryBlock state (64 * 1024);
            random.fillBitsRandomly (state.getData(), state.getSize());
            // 65536 bytes become 87384 Base64 characters, which whoLostFiles has to get through
            // for each plug-in.
            p->state.setProperty (te::IDs::pluginState, juce::Base64::toBase64 (state.getData(), state.getSize()), nullptr);
            decodedStates.push_back (state);
        }

        // The space makes the percent form differ from the plain one: 28 bytes against 30, and 56
        // for each UTF-16 form.
        lostRead.path = "/media/u/My Samples/kick.wav";
        lostRead.fileName = "kick.wav";
    }

    benchcmp::Comparison stateComparison()
    {
        benchcmp::Comparison c { "guard_who_by_state_200x64k_vs_byte_search",
                                 storeTwoHundredStates,
                                 []
                                 {
                                     for (int i = 0; i < searchesPerRun; ++i)
                                         lastWhoFound = dawsession::whoLostFiles (stateRig->edit(), lostRead).plugins.size();
                                 },
                                 []
                                 {
                                     // Built once a run, outside the repeated search.
                                     const auto encodings = encodingsOf (lostRead.path);
                                     for (int i = 0; i < searchesPerRun; ++i)
                                     {
                                         // Reset for each search, so the count stands for one
                                         // search and not for the sum of five.
                                         lastPlainFound = 0;
                                         for (auto& state : decodedStates)
                                             for (auto& e : encodings)
                                             {
                                                 auto* s = static_cast<const char*> (state.getData());
                                                 auto* n = static_cast<const char*> (e.getData());
                                                 // std::search returns the end of the range when
                                                 // there is no match. As the path is in none of the
                                                 // states, all four encodings are tried over the full
                                                 // 64 KB.
                                                 if (std::search (s, s + state.getSize(), n, n + e.getSize()) != s + state.getSize())
                                                 {
                                                     ++lastPlainFound;
                                                     // A state counts once, however many encodings it
                                                     // holds.
                                                     break;
                                                 }
                                             }
                                     }
                                 },
                                 5,
                                 [] { stateRig.reset(); decodedStates.clear(); } };

        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("found", (double) lastWhoFound);
            // Both counts must be 0; two equal counts above that would still be wrong, since the
            // states are random bytes.
            if (lastWhoFound != 0 || lastPlainFound != 0)
                r.differ ("a state that holds no path was taken for one that does");
            return r;
        };

        c.figures = [] (double whoMs, double plainMs)
        {
            std::printf ("guard_who_by_state_200x64k_vs_byte_search.ms_per_record %.3f\n", whoMs / searchesPerRun);
            std::printf ("guard_who_by_state_200x64k_vs_byte_search.plain_ms_per_record %.3f\n", plainMs / searchesPerRun);
            std::printf ("guard_who_by_state_200x64k_vs_byte_search.note the record's side decodes each state's Base64 afresh, as the search is specified\n");
        };
        return c;
    }

    //==============================================================================
    std::unique_ptr<Window> tickRig;
    // The counter's value at set-up, which the reference side compares its loads with.
    unsigned int seenCount = 0;
    int movedTicks = 0;

    benchcmp::Comparison tickComparison()
    {
        benchcmp::Comparison c { "guard_timer_step_idle_vs_atomic_load",
                                 []
                                 {
                                     tickRig = std::make_unique<Window>();
                                     // One step is taken before the timing, so that work done on a
                                     // first call stays out of the figures. The counter is read
                                     // after it.
                                     tickRig->window->watchLostAudio();
                                     seenCount = dawguard::g_foreignLostMapReads.load();
                                 },
                                 []
                                 {
                                     for (int i = 0; i < ticksPerRun; ++i)
                                         tickRig->window->watchLostAudio();
                                 },
                                 []
                                 {
                                     int moved = 0;
                                     for (int i = 0; i < ticksPerRun; ++i)
                                         moved += dawguard::g_foreignLostMapReads.load (std::memory_order_relaxed) != seenCount ? 1 : 0;
                                     // The sum is kept in a local during the loop and stored once,
                                     // so the reference loop times the loads and not writes to a
                                     // global, and its result is still used.
                                     movedTicks = moved;
                                 },
                                 7,
                                 [] { tickRig.reset(); } };

        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            // Checks both sides: the counter must not have moved, and the window must show no
            // notice. It reads tickRig, so it has to run before the tear-down.
            if (movedTicks != 0 || tickRig->window->noticeText.isNotEmpty())
                r.differ ("a lost read was seen where there was none");
            return r;
        };

        c.figures = [] (double stepMs, double loadMs)
        {
            // Milliseconds a run to nanoseconds a tick: 3 ms for a million ticks is 3 ns.
            std::printf ("guard_timer_step_idle_vs_atomic_load.step_ns_per_tick %.2f\n", stepMs * 1.0e6 / ticksPerRun);
            std::printf ("guard_timer_step_idle_vs_atomic_load.load_ns_per_tick %.2f\n", loadMs * 1.0e6 / ticksPerRun);
        };
        return c;
    }

    // Registers in this order during static initialisation; an add that returned false would keep
    // the ones after it from being registered. The windows are made later, by the set-up
    // callbacks.
    const bool registered = benchcmp::add (refreshComparison()) && benchcmp::add (stateComparison()) && benchcmp::add (tickComparison());
}
