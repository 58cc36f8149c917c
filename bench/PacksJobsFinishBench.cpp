// Finishing rendered sounds into a sample pack on the sound factory's thread, against the
// length of the audio they hold: (a) the finishing of a pack.add call of 16 stereo loops
// of 4 s each (64 s of audio), (b) the finishing of a 16-zone multisample instrument of
// stereo zones of 10 s each (160 s), with the peak memory it holds (every zone's buffer
// stays in memory until all are levelled together).
#include "bench/Compare.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace packs_jobs_finish_bench
{
    constexpr double rate = 44100.0;
    constexpr int soundCount = 16;
    // With 16 sounds each, these give the 64 s and 160 s of audio that the times are set against.
    constexpr double addSeconds = 4.0, zoneSeconds = 10.0;

    // Shared by both comparisons. The plans and results are made once by setUp and used again for
    // each run, while the counts and flags are what the latest run left for sameResult.
    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        juce::File pack;
        std::vector<soundfactory::Plan> addPlans, zonePlans;
        std::vector<soundfactory::Rendered> addResults, zoneResults;
        // Raised by both kinds of run and put into the file or instrument names, so no run meets a
        // name that an earlier one used.
        int run = 0;
        int added = 0, zones = 0, stereoZones = 0;
        bool addFilesRight = false, zoneFilesRight = false;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // The field is passed with its colon, as in "VmRSS:", because the number is parsed from right
    // behind it. A value of 102400 kB gives 100.0, and a field that isn't found gives -1.
    double residentMb (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stod (line.substr (std::strlen (field))) / 1024.0;
        return -1.0;
    }

    // Sets the kernel's peak figure back to the current resident size. Call it just before the
    // work to be measured.
    void resetPeakResident()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

    /** A stereo render: a tone with a slow wobble and a little noise, the sides apart. */
    juce::AudioBuffer<float> render (double seconds, double hz, int seed)
    {
        // The noise buffer is the base and already has two channels and the right length; the tone
        // is added on top of it.
        auto noise = qtest::audio::noise (0.02f, seconds, rate, 2, seed);
        const int n = noise.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // The wobble factor moves between 0.6 and 1.0, about once every 2.1 s, so the tone's
            // peak on the left side lies between 0.24 and 0.4.
            const double tone = 0.4 * std::sin (juce::MathConstants<double>::twoPi * hz * t) * (0.8 + 0.2 * std::sin (3.0 * t));
            noise.addSample (0, i, (float) tone);
            // The right side gets 70% of the tone, at most 0.28, so the channels differ in level
            // and not just in noise.
            noise.addSample (1, i, (float) (0.7 * tone));
        }
        return noise;
    }

    void setUp()
    {
        auto& s = state();
        // Both comparisons name this as setUp. The first one has no tearDown, so the second finds
        // the home still there and uses the same renders again.
        if (s.home != nullptr)
            return;

        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.pack = s.home->home().getChildFile ("Packs/Bench");
        s.pack.createDirectory();
        samplepacks::writeManifest (s.pack, juce::JSON::parse (R"({"quorvel": "sample-pack", "format": 1, "name": "Bench",
                                                                   "sounds": [], "instruments": []})"));
        const auto patch = juce::JSON::parse (R"({"set": {"osc1_wave": "saw"}, "knobs": {}, "routes": []})");
        // Kept outside the pack folder, so clearing the pack's folders between runs doesn't touch
        // the source files.
        const auto renders = s.home->home().getChildFile ("Renders");
        renders.createDirectory();

        for (int k = 0; k < soundCount; ++k)
        {
            // One plan object serves twice: push_back stores a copy, so changing the file
            // afterwards leaves the first list as it was.
            soundfactory::Plan plan;
            plan.file = renders.getChildFile ("add_" + juce::String (k) + ".wav");
            // The pitches climb from 55 Hz to 880 Hz. The seeds are 1 to 16 here and 101 to 116
            // for the zones, so no two renders are given the same one.
            qtest::audio::write (plan.file, render (addSeconds, 55.0 * (k + 1), k + 1), rate, 32);
            s.addPlans.push_back (plan);
            plan.file = renders.getChildFile ("zone_" + juce::String (k) + ".wav");
            // Each zone starts with 20 ms of silence. The pitch rises by a third of an octave, or
            // four semitones, from 65.4 Hz to about 2093 Hz, in line with the notes 36 to 96 in
            // steps of 4 that finishMultisampleOnce lays out.
            qtest::audio::write (plan.file, qtest::audio::joined ({ qtest::audio::silence (0.02, rate), render (zoneSeconds, 65.4 * std::pow (2.0, k / 3.0), k + 101) }),
                                 rate, 32);
            s.zonePlans.push_back (plan);

            // Stands in for a render that succeeded, so the finishing can be timed without running
            // the synth. Both lists get the same result, and all share one patch.
            soundfactory::Rendered result;
            result.ok = true;
            result.patch = patch;
            s.addResults.push_back (result);
            s.zoneResults.push_back (result);
        }
    }

    void tearDown()
    {
        state().home.reset();
    }

    /** 16 loops of 8 beats at 120 BPM (4 s), each filed under a stem of this run. */
    std::shared_ptr<samplepacks::AddJob> addJob()
    {
        auto& s = state();
        auto job = std::make_shared<samplepacks::AddJob>();
        job->packDir = s.pack;
        // Raised before the stems are built, so the first run files its first loop as
        // Synth_Loop_1_0_120bpm.
        ++s.run;

        for (int k = 0; k < soundCount; ++k)
        {
            samplepacks::SoundEntry e;
            e.name = "Loop " + juce::String (k);
            e.kind = "synth";
            e.loop = true;
            // 8 beats at 120 BPM are 4 s, the length of the renders in addSeconds.
            e.loopBeats = 8;
            e.bpm = 120.0;
            e.source = "patch";
            const auto stem = "Synth_Loop_" + juce::String (s.run) + "_" + juce::String (k) + "_120bpm";
            e.packPath = "Loops/Synths/" + stem + ".wav";
            // Two forms of the same place: packPath is relative to the pack and wavFile is the
            // full path, so both are built from one string.
            e.wavFile = s.pack.getChildFile (e.packPath);
            e.presetPath = "Presets/" + stem + ".vessom";
            e.presetFile = s.pack.getChildFile (e.presetPath);
            job->sounds.push_back (e);
        }

        return job;
    }

    void finishAddOnce()
    {
        auto& s = state();
        // Stays false for the whole call, so the job is never told to stop.
        const std::atomic<bool> cancel { false };
        // The pointer is kept here because the report of each sound is read from the job after
        // finishAdd has returned.
        const auto job = addJob();
        const auto reply = samplepacks::finishAdd (job, s.addPlans, s.addResults, 0, cancel);
        s.added = (int) reply["added"];
        s.addFilesRight = true;

        // One failure turns the flag off for good. The length must match to the sample: 4 s at
        // 44100 Hz are 176400 samples, so a finish that trimmed or padded a loop would fail.
        for (const auto& e : job->sounds)
            s.addFilesRight = s.addFilesRight && e.wavFile.existsAsFile() && e.report.samples == (juce::int64) (addSeconds * rate)
                              && e.report.channels == 2 && e.presetFile.existsAsFile();
    }

    void finishMultisampleOnce()
    {
        auto& s = state();
        const std::atomic<bool> cancel { false };
        auto job = std::make_shared<samplepacks::MultiJob>();
        // The notes 36 to 96 in steps of 4 make (96 - 36) / 4 + 1 = 16 zones, one for each plan.
        // The counter in the name gives each run a new instrument.
        samplepacks::layOutInstrument (*job, s.pack, "Keys " + juce::String (++s.run), 36, 96, 4);
        const auto reply = samplepacks::finishMultisample (job, s.zonePlans, s.zoneResults, 0, cancel);
        s.zones = reply["zones"].size();
        // The reply has one channel count for the whole instrument, so this is either the number
        // of zones or 0.
        s.stereoZones = (int) reply["channels"] == 2 ? s.zones : 0;
        s.zoneFilesRight = (bool) reply["ok"];

        // The tolerance of 0.05 s is wider than the 0.02 s of silence at the start, so a zone of
        // 10 s passes with or without it.
        for (const auto& zone : job->zones)
            s.zoneFilesRight = s.zoneFilesRight && zone.wavFile.existsAsFile()
                               && std::abs ((double) zone.report.samples / rate - zoneSeconds) < 0.05;
    }

    // Sets no tearDown on purpose of the shared state: the home and the renders have to last for
    // the multisample comparison.
    benchcmp::Comparison addComparison()
    {
        benchcmp::Comparison c;
        c.name = "packs-jobs.a_finish_add_16_stereo_4s_vs_audio";
        c.setUp = setUp;
        c.quorvel = finishAddOnce;
        c.peer = [] {};
        // Asked between the timed runs: the untimed moment to clear what the last run wrote.
        c.peerReportedMs = []
        {
            state().pack.getChildFile ("Loops").deleteRecursively();
            state().pack.getChildFile ("Presets").deleteRecursively();
            // 16 x 4 s x 1000 = 64000 ms.
            return soundCount * addSeconds * 1000.0;
        };
        c.repeats = 5;
        c.budgetOnly = "the finishing of a pack.add call is measured against the length of its audio (64 s): no peer finishes pack sounds";
        c.sameResult = []
        {
            const auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("sounds_added", s.added);
            if (s.added != soundCount || ! s.addFilesRight)
                r.differ ("the call added " + std::to_string (s.added) + " sounds, or a file, its length, its channels or its preset is wrong");
            return r;
        };
        c.figures = [] (double quorvelMs, double audioMs)
        {
            // A finish of 1600 ms prints 0.02500. The goal of 0.05 stands for 3.2 s.
            std::printf ("packs-jobs.a_finish_add_16_stereo_4s_vs_audio.ratio_to_audio %.5f\n"
                         "packs-jobs.a_finish_add_16_stereo_4s_vs_audio.goal_ratio_below 0.05\n",
                         quorvelMs / audioMs);
        };
        return c;
    }

    benchcmp::Comparison multisampleComparison()
    {
        benchcmp::Comparison c;
        c.name = "packs-jobs.b_finish_multisample_16_stereo_10s_vs_audio";
        c.setUp = setUp;
        c.quorvel = finishMultisampleOnce;
        c.peer = [] {};
        c.peerReportedMs = []
        {
            // Removes the instruments of earlier runs between the timed ones, then reports 16 x 10
            // s as 160000 ms.
            state().pack.getChildFile ("Instruments").deleteRecursively();
            return soundCount * zoneSeconds * 1000.0;
        };
        c.repeats = 3;
        // This comparison is registered last and is the one that drops the shared home.
        c.tearDown = tearDown;
        c.budgetOnly = "the finishing of a multisample instrument is measured against the length of its audio (160 s)";
        c.sameResult = []
        {
            const auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("zones", s.zones).figure ("stereo_zones", s.stereoZones);
            if (s.zones != soundCount || s.stereoZones != soundCount || ! s.zoneFilesRight)
                r.differ ("the instrument has " + std::to_string (s.zones) + " zones (" + std::to_string (s.stereoZones)
                          + " stereo), or a zone file or its length is wrong");
            return r;
        };
        c.figures = [] (double quorvelMs, double audioMs)
        {
            // One more run for the memory: the peak resident size above what the process
            // held before it.
            const double before = residentMb ("VmRSS:");
            // The resident size is read first, then the peak is reset, then the work runs. In
            // another order the peak could still hold an earlier run's maximum.
            resetPeakResident();
            finishMultisampleOnce();
            const double peak = residentMb ("VmHWM:");
            // The size of all zones held at once as floats: 16 x 2 channels x 10.02 s x 44100 x 4
            // bytes is about 53.9 MB. Printed beside the measured peak, it shows how much of that
            // the buffers explain.
            const double zoneBuffersMb = soundCount * 2.0 * (zoneSeconds + 0.02) * rate * sizeof (float) / (1024.0 * 1024.0);
            std::printf ("packs-jobs.b_finish_multisample_16_stereo_10s_vs_audio.ratio_to_audio %.5f\n"
                         "packs-jobs.b_finish_multisample_16_stereo_10s_vs_audio.peak_mb_above_resting %.1f\n"
                         "packs-jobs.b_finish_multisample_16_stereo_10s_vs_audio.zone_buffers_mb %.1f\n",
                         quorvelMs / audioMs, peak - before, zoneBuffersMb);
        };
        return c;
    }

    // The add comparison comes first, as the multisample one's tearDown removes what both share.
    const bool registered = benchcmp::add (addComparison()) && benchcmp::add (multisampleComparison());
}
