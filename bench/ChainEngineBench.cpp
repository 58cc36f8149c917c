// The chain engine's hand-over: how long a chain application takes, how long it holds the state
// lock against one bytewise copy of the state, whether a fader drag makes the audio side miss the
// lock, and what an engine costs in memory. Figures are printed as "name value" lines.
#include "Compare.h"

#include "daw/devices/DeviceChain.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace
{
    // Builds the JSON chain the benches apply: 32 filters, five return and send entries, 20
    // devices and a closing gain, 58 entries in all. Two calls differ only in `gainDb`, so a run
    // of applications with a moving gain stands for a fader drag on an otherwise unchanged chain.
    juce::var benchChain (double gainDb)
    {
        juce::String json ("{\"entries\": [");
        int n = 0;
        // `n` counts the entries written so far: the first goes in bare and each later one brings
        // its comma, so callers can append in any order and the list stays valid JSON.
        auto add = [&json, &n] (const juce::String& entry) { json << (n++ > 0 ? "," : "") << entry; };

        // The cutoffs climb from 100 Hz to 9400 Hz (100 + 300 * 31), so no two filters are alike
        // and all lie below half the 48 kHz rate.
        for (int i = 0; i < 32; ++i)
            add ("{\"type\": \"eq\", \"shape\": \"lpf\", \"slope_db_oct\": 96, \"freq_hz\": " + juce::String (100 + 300 * i) + "}");

        add (R"({"type": "return_reverb", "decay_s": 2.5})");
        add (R"({"type": "return_reverb", "decay_s": 1.2})");
        add (R"({"type": "return_convolution", "ir": "plate"})");
        add (R"({"type": "send_return", "send_db": -6, "return_entries": [{"type": "return_reverb"}]})");
        add (R"({"type": "send_return", "send_db": -9, "return_entries": [{"type": "return_delay", "delay_ms": 375}]})");

        const char* devices[] = { "comp", "gate", "limiter", "saturation", "overdrive", "chorus", "flanger", "auto_filter",
                                  "transient", "duck", "utility", "width", "imager", "clip", "ott", "mb_comp", "deess",
                                  "dynamic_eq", "band_width", "comp" };
        // The count must match the length of `devices`. The uid runs from 1 to 20 and is the same
        // on every call; it also tells the two "comp" entries apart (1 and 20).
        for (int i = 0; i < 20; ++i)
            add ("{\"type\": \"" + juce::String (devices[i]) + "\", \"uid\": " + juce::String (i + 1) + "}");

        add ("{\"type\": \"gain\", \"gain_db\": " + juce::String (gainDb) + "}");
        return juce::JSON::parse (json + "]}");
    }

    // Nearest-rank percentile with `p` from 0 to 1, without interpolation. Takes its own copy, so
    // sorting leaves the caller's samples in order. Needs at least one sample, because `size() -
    // 1` is unsigned and wraps on an empty vector.
    double percentile (std::vector<double> v, double p)
    {
        std::sort (v.begin(), v.end());
        // Adding 0.5 before the cast rounds to the nearest index: with 200 samples, p = 0.5 gives
        // 100 and p = 0.99 gives 197 (197.51 truncated).
        return v[std::min (v.size() - 1, (size_t) (p * (double) (v.size() - 1) + 0.5))];
    }

    void figure (const char* name, const char* key, double value)
    {
        std::printf ("%s.%s %.4f\n", name, key, value);
        // Flushed line by line, so figures already printed are not lost if a later step throws or
        // the process ends early.
        std::fflush (stdout);
    }

    // An engine prepared for stereo at 48 kHz in 64-sample blocks, with no chain applied yet. The
    // caller owns it.
    std::unique_ptr<DeviceChain> benchEngine()
    {
        auto e = std::make_unique<DeviceChain>();
        e->prepare (48000.0, 2, 64, false);
        e->setProcessed (true);
        return e;
    }

    //==============================================================================
    std::unique_ptr<DeviceChain> applyEngine;

    const bool applyRegistered = benchcmp::add ({ "chain_apply",
        []
        {
            applyEngine = benchEngine();
            std::vector<double> ms;

            for (int i = 0; i < 200; ++i)
            {
                // The chain is built and parsed before the clock starts, so the sample covers the
                // application alone. The gain moves from 0 down to -9.95 dB, which makes each
                // chain differ from the one before.
                const auto chain = benchChain (-0.05 * i);
                const auto t0 = juce::Time::getHighResolutionTicks();
                applyEngine->applyDeviceChain (chain, false);
                ms.push_back (1000.0 * juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0));
            }

            figure ("chain_apply", "median_ms", percentile (ms, 0.5));
            figure ("chain_apply", "p99_ms", percentile (ms, 0.99));
        },
        [] { applyEngine->applyDeviceChain (benchChain (-3.0), false); },
        [] { auto s = std::make_unique<DeviceChain::ChainState>(); applyEngine->parseChain (benchChain (-3.0), *s); },
        20, {}, {},
        "its figures are the application's median and 99th percentile; the timed sides, a whole application against its parse alone, make no result to compare" });

    //==============================================================================
    std::unique_ptr<DeviceChain> handEngine;
    // Allocated in the set-up and kept at namespace scope, because the timed parse side writes
    // into it after the set-up has returned.
    std::unique_ptr<monitorchain::ChainStatePlain> copyTarget;

    const bool handOverRegistered = benchcmp::add ({ "chain_handover_vs_state_copy",
        []
        {
            auto& check = benchcmp::setUpCheck ("chain_handover_vs_state_copy", "the copied state against the state handed over");
            // Reset first and marked passed only after all 200 rounds, so a mismatch that throws
            // on the way leaves the check without a pass.
            check.reset();
            handEngine = benchEngine();
            copyTarget = std::make_unique<monitorchain::ChainStatePlain>();
            std::vector<double> holds, copies;

            for (int i = 0; i < 200; ++i)
            {
                handEngine->applyDeviceChain (benchChain (-0.05 * i), false);
                holds.push_back (handEngine->lastHandOverHoldSeconds() * 1e6);

                // Spins until the lock is taken, since the live state may be read only while it is
                // held. No other thread is started here, so the loop has no audio side to compete
                // with.
                while (! handEngine->tryEnterStateLockForBlock()) {}

                const auto t0 = std::chrono::steady_clock::now();
                // The cast picks the plain base part of the live state, and the size is that
                // part's own, so the members `ChainState` adds are not copied bytewise.
                std::memcpy (copyTarget.get(), static_cast<const monitorchain::ChainStatePlain*> (&handEngine->live()),
                             sizeof (monitorchain::ChainStatePlain));
                copies.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
                // Compared after the clock has stopped, so it adds nothing to the copy's time, and
                // under the same lock, so the live state cannot be replaced between copy and
                // comparison.
                const bool same = std::memcmp (copyTarget.get(), static_cast<const monitorchain::ChainStatePlain*> (&handEngine->live()),
                                               sizeof (monitorchain::ChainStatePlain)) == 0;
                // Released before the throw below, so a mismatch does not leave the lock held.
                handEngine->exitStateLock();

                if (! same)
                    throw std::runtime_error ("the copied state differs from the state handed over");
            }

            check.passed();
            const double hold = percentile (holds, 0.5), copy = percentile (copies, 0.5);
            figure ("chain_handover_vs_state_copy", "state_bytes", (double) sizeof (monitorchain::ChainStatePlain));
            figure ("chain_handover_vs_state_copy", "state_with_pointers_bytes", (double) sizeof (DeviceChain::ChainState));
            figure ("chain_handover_vs_state_copy", "dyn_eq_cache_bytes", (double) (monitorchain::kMaxDynEq * sizeof (monitorchain::DynEqCache)));
            figure ("chain_handover_vs_state_copy", "hold_median_us", hold);
            figure ("chain_handover_vs_state_copy", "hold_p99_us", percentile (holds, 0.99));
            figure ("chain_handover_vs_state_copy", "copy_median_us", copy);
            // Both medians are in microseconds, so this is a plain ratio: a hold of 2 against a
            // copy of 4 prints 0.5, and above 1 the hand-over holds the lock longer than one copy
            // takes.
            figure ("chain_handover_vs_state_copy", "hold_over_copy", hold / copy);
        },
        [] { handEngine->applyDeviceChain (benchChain (-1.0), false); },
        [] { auto s = std::make_unique<DeviceChain::ChainState>(); handEngine->parseChain (benchChain (-1.0), *s); *copyTarget = *s; },
        20, {}, benchcmp::setUpCheck ("chain_handover_vs_state_copy", "the copied state against the state handed over").result() });

    //==============================================================================
    int dragMisses = 0;
    std::unique_ptr<DeviceChain> dragEngine;

    const bool dragRegistered = benchcmp::add ({ "chain_drag_lock_misses",
        []
        {
            dragEngine = benchEngine();
            auto& engine = dragEngine;
            std::atomic<bool> stop { false };
            std::atomic<int> blocks { 0 }, misses { 0 };
            const double blockSeconds = 64.0 / 48000.0;

            // Plays the audio side: once per block period (64 / 48000 s, about 1.33 ms) it tries
            // the lock a single time and never waits, so each refusal counts as one missed block.
            std::thread audio ([&]
            {
                auto next = std::chrono::steady_clock::now();

                while (! stop.load())
                {
                    if (engine->tryEnterStateLockForBlock())
                    {
                        // Must run between taking and leaving the lock, as it works on the state
                        // the hand-over replaces.
                        engine->reseatState();
                        engine->exitStateLock();
                    }
                    else
                    {
                        ++misses;
                    }

                    ++blocks;
                    // The deadline advances by a fixed step instead of being taken from the
                    // current time, so late wake-ups do not add up; after a delay the loop runs
                    // without sleeping until it has caught up.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (blockSeconds));
                    std::this_thread::sleep_until (next);
                }
            });

            auto next = std::chrono::steady_clock::now();

            for (int i = 0; i < 1200; ++i)   // 120 applications a second for 10 s
            {
                // The gain rises from -60 to -0.05 dB in steps of 0.05. Building the chain falls
                // within the 8.33 ms period as well.
                engine->applyDeviceChain (benchChain (-60.0 + 0.05 * i), false);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (1.0 / 120.0));
                std::this_thread::sleep_until (next);
            }

            stop = true;
            // The thread uses this scope's atomics by reference, so it has to end before they go;
            // after the join the counts are final.
            audio.join();
            dragMisses = misses.load();
            figure ("chain_drag_lock_misses", "blocks", blocks.load());
            figure ("chain_drag_lock_misses", "count", dragMisses);
        },
        // Timed sides: one application of the dragged chain against one 64-sample block's lock and re-seat.
        [] { dragEngine->applyDeviceChain (benchChain (-12.0), false); },
        [] { if (dragEngine->tryEnterStateLockForBlock()) { dragEngine->reseatState(); dragEngine->exitStateLock(); } },
        20, {}, {}, "its figure is a count of missed locks during a scripted drag; the timed sides make no result to compare" });

    //==============================================================================
    long residentBytes()
    {
        // The first two fields are the total and resident sizes in pages, hence the page-size
        // factor. If the file cannot be read, `resident` stays 0 and so does the result.
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * sysconf (_SC_PAGESIZE);
    }

    const bool memoryRegistered = benchcmp::add ({ "chain_engine_memory",
        []
        {
            // Parsed before the first reading, so the JSON's own memory is not charged to the
            // engines.
            const auto everyPooled = juce::JSON::parse (R"({"entries": [
                {"type": "gate"}, {"type": "transient"}, {"type": "duck"}, {"type": "limiter"}, {"type": "mb_comp"},
                {"type": "ott"}, {"type": "clip"}, {"type": "width"}, {"type": "imager"}, {"type": "utility"},
                {"type": "saturation"}, {"type": "overdrive"}, {"type": "chorus"}, {"type": "flanger"}, {"type": "auto_filter"}]})");

            // The engines stay alive while they are measured, so that freed memory is not reused.
            std::vector<std::unique_ptr<DeviceChain>> engines;
            const long before = residentBytes();

            for (int i = 0; i < 200; ++i)
                engines.push_back (benchEngine());

            const long prepared = residentBytes();

            for (auto& e : engines)
                e->applyDeviceChain (everyPooled, false);

            const long withChain = residentBytes();
            figure ("chain_engine_memory", "engines", 200.0);
            figure ("chain_engine_memory", "prepared_empty_pools_kb_each", (double) (prepared - before) / 200.0 / 1024.0);
            // Measured from `before` too, so it includes the prepared engine; subtract the
            // previous figure for the chain's own share. Growth of 400 MB over 200 engines would
            // print 2048.
            figure ("chain_engine_memory", "one_of_each_pooled_kb_each", (double) (withChain - before) / 200.0 / 1024.0);
        },
        // Timed sides: building a prepared engine with that chain, and without it.
        [] { auto e = benchEngine(); e->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "limiter"}, {"type": "saturation"}]})"), false); },
        [] { auto e = benchEngine(); },
        3, {}, {}, "its figures are resident memory per engine; the timed sides make no result to compare" });
}
