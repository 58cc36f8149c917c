// Listing the user's synth presets against only reading the same files' bytes.
#include "bench/Compare.h"
#include "daw/instruments/SynthPresets.h"
#include "engine/model/EngineConstants.h"
#include "tests/support/TempHome.h"

#include <cstdio>

namespace
{
    namespace cst = tracktion::engine::constants;

    // The folder is made on the first call and later calls give the same path, so writing,
    // scanning, reading and deleting all meet in one place.
    juce::File presetBenchRoot()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-bench-presets");
        return folder;
    }

    /** A preset file the size of a saved one: every knob, the switches and ten routes. */
    juce::String presetText (int i)
    {
        // The bare objects made in this function are reference counted: each is owned once a var
        // wraps it further down, so none is deleted by hand.
        auto* knobs = new juce::DynamicObject();
        // Shifts each default by 0.0001 per preset, so no two files hold the same knob values:
        // preset 0 has the defaults, preset 999 has each value 0.0999 higher.
        for (int k = 0; k < cst::fourOscNumKnobs; ++k)
            knobs->setProperty (cst::fourOscKnobs[k].id, cst::fourOscKnobs[k].defaultValue + 0.0001 * i);

        auto* set = new juce::DynamicObject();
        for (int o = 1; o <= 4; ++o)
        {
            set->setProperty ("osc" + juce::String (o) + ".wave", o == 1 ? "saw" : "off");
            set->setProperty ("osc" + juce::String (o) + ".unison", 1);
        }
        set->setProperty ("filter.type", "lp");

        juce::Array<juce::var> routes;
        for (int r = 0; r < 10; ++r)
        {
            auto* route = new juce::DynamicObject();
            route->setProperty ("source", "lfo1");
            // r % 4 + 1 cycles through 1, 2, 3, 4, so of the ten routes targets 1 and 2 get three
            // each and targets 3 and 4 get two.
            route->setProperty ("target", "fineTune" + juce::String (r % 4 + 1));
            route->setProperty ("depth", 0.15);
            routes.add (juce::var (route));
        }

        auto* patch = new juce::DynamicObject();
        patch->setProperty ("set", juce::var (set));
        patch->setProperty ("knobs", juce::var (knobs));
        patch->setProperty ("routes", routes);

        auto* file = new juce::DynamicObject();
        file->setProperty ("quorvel", "vessom-preset");
        file->setProperty ("format", 1);
        file->setProperty ("author", "bench");
        file->setProperty ("description", "preset " + juce::String (i));
        file->setProperty ("tags", juce::Array<juce::var> { "bass", "warm" });
        file->setProperty ("patch", juce::var (patch));
        return juce::JSON::toString (juce::var (file), false, 15) + "\n";
    }

    constexpr int presetCount = 1000;
    // Left by the latest run of each timed side for sameResult, which judges the two sides by
    // these counts alone.
    size_t scannedCount = 0, readCount = 0;

    void writePresets()
    {
        auto root = presetBenchRoot();
        const char* const folders[] = { "", "BASS", "KEYS", "LEAD", "PAD" };
        for (int i = 0; i < presetCount; ++i)
        {
            // i % 5 spreads the files evenly, 200 to a folder: preset 7 goes to KEYS, and preset
            // 10 to the root itself, whose entry is the empty name.
            auto folder = juce::String (folders[i % 5]).isEmpty() ? root : root.getChildFile (folders[i % 5]);
            folder.createDirectory();
            folder.getChildFile ("Preset " + juce::String (i) + ".vessom").replaceWithText (presetText (i));
        }
    }

    void readPlain()
    {
        size_t files = 0;
        juce::MemoryBlock bytes;
        for (const auto& e : juce::RangedDirectoryIterator (presetBenchRoot(), true, "*.vessom", juce::File::findFiles))
        {
            // loadFileAsData appends to a block that already holds data. Without the reset the
            // block would grow with every file, and an empty file would pass the size test below.
            bytes.reset();
            if (e.getFile().loadFileAsData (bytes) && bytes.getSize() > 0)
                ++files;
        }
        readCount = files;
    }

    // Both sides go over the same 1000 files: the scan must list every one of them, and
    // the plain loop must have read as many.
    benchcmp::Comparison scanComparison()
    {
        benchcmp::Comparison c { "synth_preset_scan_vs_plain_read", writePresets,
                                 []
                                 {
                                     auto listing = vessompresets::scan (presetBenchRoot());
                                     scannedCount = (size_t) (listing.refs.size() + listing.unreadable.size());
                                     // One unreadable file voids the whole count: 999 listed and 1
                                     // unreadable would otherwise add up to 1000 and pass.
                                     if (! listing.unreadable.isEmpty())
                                         scannedCount = 0;
                                 },
                                 readPlain, 5, [] { presetBenchRoot().deleteRecursively(); } };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("presets_listed", (double) scannedCount).figure ("files_read", (double) readCount);
            // Each count is held against 1000 and not just against the other, since two sides that
            // found nothing would also agree.
            if (scannedCount != (size_t) presetCount || readCount != (size_t) presetCount)
                r.differ ("the scan listed " + std::to_string (scannedCount) + " presets and the plain loop read "
                          + std::to_string (readCount) + " files of " + std::to_string (presetCount));
            return r;
        };
        c.figures = [] (double quorvelMs, double peerMs)
        {
            std::printf ("synth_preset_scan_vs_plain_read.scan_ms %.3f\nsynth_preset_scan_vs_plain_read.read_ms %.3f\n"
                         "synth_preset_scan_vs_plain_read.goal_ratio_below 3\n", quorvelMs, peerMs);
        };
        return c;
    }

    // Runs while the program's static objects are initialised. It only hands over the functions;
    // no preset is written until writePresets is called.
    const bool registered = benchcmp::add (scanComparison());
}
