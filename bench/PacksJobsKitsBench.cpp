// Planning a drum kit of 16 one-shots and a sampler instrument of 16 zones from a sample
// pack on the message thread, each against one 60 Hz frame: both open every file they
// name once (headers only) before a track is made.
#include "bench/Compare.h"
#include "daw/content/SamplePackKits.h"
#include "daw/content/SamplePacks.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <set>

namespace packs_jobs_kits_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int soundCount = 16;
    // Ten kinds for 16 sounds: writePack goes round the list, so the first six, kick to tom's
    // neighbour open_hat, come up twice.
    const char* const kitKinds[] = { "kick", "snare", "clap", "rim", "hat", "open_hat", "tom", "crash", "ride", "perc" };

    // Made on first use and then kept, so registering the comparisons creates no folder.
    juce::File benchRoot()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-bench-pack-kits");
        return folder;
    }

    juce::File pack()   { return benchRoot().getChildFile ("Kit Pack"); }

    // The manifest stays in memory beside its copy on disk. The planners are handed this one, so
    // loading and parsing it isn't part of the timed call. Being an object also marks the pack as
    // written.
    juce::var manifest;
    // Left by the timed lambdas for their sameResult checks; each run sets them anew.
    size_t kitPads = 0, kitNotes = 0, instrumentZones = 0;

    /** 16 drum one-shots of 0.5 s and an instrument of 16 zones of 4 s, stereo 24-bit
        44100 Hz files as pack.add and pack.multisample leave them, with their manifest. */
    void writePack()
    {
        // Nothing to do while the pack is there. cleanUp empties the manifest again, so the next
        // comparison's setUp writes a new pack.
        if (manifest.isObject())
            return;

        pack().createDirectory();
        juce::Array<juce::var> sounds, zones;

        for (int i = 0; i < soundCount; ++i)
        {
            // Sound 10 is a kick again and becomes "kick_10", beside "kick_0" in the same folder.
            // The number keeps the file names apart, and the plan has to find a separate note for
            // each of the two.
            const juce::String kind = kitKinds[i % 10];
            const auto path = "One Shots/" + kind + "/" + kind + "_" + juce::String (i) + ".wav";
            const auto file = pack().getChildFile (path);
            file.getParentDirectory().createDirectory();
            qtest::audio::write (file, qtest::audio::noise (0.5f, 0.5, 44100.0, 2, i + 1), 44100.0, 24);

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", kind + " " + juce::String (i));
            entry->setProperty ("kind", kind);
            entry->setProperty ("file", path);
            entry->setProperty ("loop", false);
            // Made-up levels from -10 down to -17.5 in steps of 0.5, so no two sounds have the
            // same one. They aren't measured from the files.
            entry->setProperty ("rms_dbfs", -10.0 - i * 0.5);
            sounds.add (juce::var (entry));
        }

        for (int i = 0; i < soundCount; ++i)
        {
            // The root notes run from 24 to 114, six apart.
            const auto root = 24 + i * 6;
            const auto path = "Instruments/Keys/Keys_" + juce::String (root) + ".wav";
            const auto file = pack().getChildFile (path);
            file.getParentDirectory().createDirectory();
            qtest::audio::write (file, qtest::audio::sine (110.0 * (1 + i), 0.5f, 4.0, 44100.0, 2), 44100.0, 24);

            auto* zone = new juce::DynamicObject();
            zone->setProperty ("file", path);
            zone->setProperty ("root_note", root);
            // Each inner zone spans six notes: root 30 covers 27 to 32 and root 36 goes on from 33
            // to 38. The first zone reaches down to 0 and the last up to 127, so the whole range
            // is covered with no gap or overlap.
            zone->setProperty ("lo_note", i == 0 ? 0 : root - 3);
            zone->setProperty ("hi_note", i == soundCount - 1 ? 127 : root + 2);
            zones.add (juce::var (zone));
        }

        auto* instrument = new juce::DynamicObject();
        instrument->setProperty ("name", "Keys");
        instrument->setProperty ("zones", zones);

        auto* object = new juce::DynamicObject();
        object->setProperty ("quorvel", "sample-pack");
        object->setProperty ("format", 1);
        object->setProperty ("name", "Kit Pack");
        object->setProperty ("sounds", sounds);
        object->setProperty ("instruments", juce::Array<juce::var> { juce::var (instrument) });
        manifest = juce::var (object);
        samplepacks::writeManifest (pack(), manifest);
    }

    void cleanUp()
    {
        // The pack goes first, since deleteFile takes away the root only when it is empty.
        // Resetting the manifest at the end is what lets writePack run again.
        pack().deleteRecursively();
        benchRoot().deleteFile();
        manifest = juce::var();
    }

    /** A comparison of planning against one frame: no peer, the pack written before and
        removed after, and its time printed as frames. */
    benchcmp::Comparison againstAFrame (const std::string& name, const std::string& whatIsPlanned)
    {
        // Fills in what both comparisons share. The caller must still set quorvel and sameResult.
        benchcmp::Comparison c;
        c.name = name;
        c.setUp = writePack;
        c.peer = [] {};
        c.peerReportedMs = [] { return frameMs; };
        c.repeats = 9;
        c.tearDown = cleanUp;
        c.budgetOnly = whatIsPlanned + " planning is measured against one 60 Hz frame (16.7 ms): there is no peer that plans "
                       + whatIsPlanned + "s";
        // The name is captured by value, because the lambda is called long after the reference
        // passed in has ended.
        c.figures = [name] (double quorvelMs, double)
        {
            // The goal of 1 means the whole plan should fit in a single frame: 4 ms would print
            // 0.240 frames.
            std::printf ("%s.plan_ms %.3f\n%s.frames %.3f\n%s.goal_frames_below 1\n", name.c_str(), quorvelMs, name.c_str(),
                         quorvelMs / frameMs, name.c_str());
        };
        return c;
    }

    benchcmp::Comparison kitComparison()
    {
        auto c = againstAFrame ("packs-jobs.d_plan_kit_16_one_shots_vs_frame", "kit");
        c.quorvel = []
        {
            // New lists on each run, so pads from an earlier plan can't add to the count.
            std::vector<samplepacks::KitPad> pads;
            juce::StringArray leftOut;
            samplepacks::planKit (pack(), manifest, {}, pads, leftOut);
            // Collects the notes of the pads whose file exists. A missing file or a note used
            // twice both make this smaller than the number of pads. This check is inside the timed
            // lambda and counts towards its time.
            std::set<int> notes;
            for (const auto& pad : pads)
                if (pad.file.existsAsFile())
                    notes.insert (pad.note);
            kitPads = pads.size();
            kitNotes = notes.size();
        };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("pads", (double) kitPads).figure ("distinct_notes", (double) kitNotes);
            // Both numbers must be 16: enough pads alone would not show that two sounds of one
            // kind had landed on the same note.
            if (kitPads != (size_t) soundCount || kitNotes != (size_t) soundCount)
                r.differ ("the plan has " + std::to_string (kitPads) + " pads on " + std::to_string (kitNotes) + " notes, not 16 on 16");
            return r;
        };
        return c;
    }

    benchcmp::Comparison instrumentComparison()
    {
        auto c = againstAFrame ("packs-jobs.d_plan_instrument_16_zones_vs_frame", "instrument");
        c.quorvel = []
        {
            std::vector<samplepacks::InstrumentZone> zones;
            // The manifest spells the name "Keys", so the lookup has to ignore case to find the
            // instrument.
            samplepacks::planInstrument (pack(), manifest, "keys", zones);
            // The counter is raised in the loop, so without this reset a second run would end at
            // 32.
            instrumentZones = 0;
            // Counts a zone only if its file exists and its root lies within its own range, as 27,
            // 30 and 32 do for the second zone.
            for (const auto& zone : zones)
                if (zone.file.existsAsFile() && zone.loNote <= zone.rootNote && zone.rootNote <= zone.hiNote)
                    ++instrumentZones;
        };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("zones", (double) instrumentZones);
            // A plan that leaves the list empty counts 0 zones and is caught here.
            if (instrumentZones != (size_t) soundCount)
                r.differ ("the plan has " + std::to_string (instrumentZones) + " zones, not 16");
            return r;
        };
        return c;
    }

    // The first comparison's cleanUp removes the pack and the second one's setUp writes it again,
    // so neither depends on the other having run.
    const bool registered = benchcmp::add (kitComparison()) && benchcmp::add (instrumentComparison());
}
