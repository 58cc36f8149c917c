// The chain's dynamics devices against Debian's LV2 dynamics plug-ins: 60 s of stereo at 48 kHz
// in blocks of 512 on one core, at settings that make the device do its full work. The peer's
// time is the one lv2bench reports for the plug-in's run loop at its default controls, on the
// silence lv2bench feeds it, against the device on the same silence; each such line has an
// "_on_signal" twin with both sides on pink noise (a drum-like signal for the limiter, the
// compressor and the duck). Where the peer's defaults leave it without the device's work, the
// peer runs in this process on the device's signal with the controls named in its case set.
#include "Compare.h"

#include "DeviceBenchSupport.h"
#include "Lv2InProcess.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainDynEq.h"

#include <chrono>
#include <cstdio>

namespace
{
    using namespace devicebench;

    /** A drum-like stereo signal: a kick, a snare and hats on a 120 bpm grid, ten seconds. */
    const juce::AudioBuffer<float>& dynamicsDrums()
    {
        static const juce::AudioBuffer<float> drums = []
        {
            juce::AudioBuffer<float> b (2, 480000);
            std::mt19937 rng (7);
            std::uniform_real_distribution<float> white (-1.0f, 1.0f);
            const double pi = juce::MathConstants<double>::pi;

            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const int inBeat = i % 24000, inEighth = i % 12000;
                const double t = inBeat / kDeviceBenchRate;
                const double kick = std::exp (-t * 18.0) * std::sin (2.0 * pi * (50.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0));
                const bool snareBeat = (i / 24000) % 2 == 1;
                const float noise = white (rng);
                const double snare = snareBeat ? std::exp (-t * 25.0) * (0.6 * noise + 0.4 * std::sin (2.0 * pi * 190.0 * t)) : 0.0;
                const double hat = std::exp (-(inEighth / kDeviceBenchRate) * 120.0) * 0.25 * white (rng);

                b.setSample (0, i, (float) (0.9 * kick + 0.5 * snare + hat));
                b.setSample (1, i, (float) (0.9 * kick + 0.45 * snare - hat));
            }

            return b;
        }();

        return drums;
    }

    struct DynamicsCase
    {
        const char* name;
        const char* peerUri;
        const char* entry;
        bool drums = false, keyed = false, transport = false;
        /** When not empty, the peer runs in this process with these controls set. */
        std::vector<Lv2Setting> peerSettings {};
        /** Instances of the peer run side by side: two for a mono plug-in, one for each channel. */
        int peerInstances = 1;
    };

    /** x42 dpl limiting true peaks, as the device does: its "truepeak" control on (it is off by
        default, when the plug-in limits sample peaks only). */
    const std::vector<Lv2Setting> kDplTruePeak { { "truepeak", 1.0f } };

    /** Each device at settings that keep its whole law working on the signal. */
    const DynamicsCase kDynamicsCases[] = {
        // The device always limits the true peak (three interpolated points a sample, 32 taps
        // each, per channel): the peer runs with its "truepeak" control on (see kDplTruePeak).
        { "device_limiter_vs_x42_dpl", "http://gareus.org/oss/lv2/dpl#stereo",
          R"({"type": "limiter", "ceiling_dbtp": -1, "gain_db": 6})", false, false, false, kDplTruePeak },
        { "device_comp_vs_x42_darc", "http://gareus.org/oss/lv2/darc#stereo",
          R"({"type": "comp", "style": 3, "threshold_db": -24, "ratio": 4, "knee_db": 6, "attack_ms": 10, "release_ms": 120})" },
        { "device_comp_ms_vs_lsp_compressor_ms", "http://lsp-plug.in/plugins/lv2/compressor_ms",
          R"({"type": "comp", "channel": "mid", "style": 1, "threshold_db": -24, "ratio": 4, "side": {"ratio": 2, "threshold_db": -30}})" },
        { "device_mb_comp_vs_lsp_mb_compressor", "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo",
          R"({"type": "mb_comp", "low": {"threshold_db": -24, "ratio": 3}, "mid": {"threshold_db": -24, "ratio": 3}, "high": {"threshold_db": -24, "ratio": 3}})" },
        { "device_ott_vs_calf_multiband", "http://calf.sourceforge.net/plugins/MultibandCompressor",
          R"({"type": "ott", "upward_pct": 100, "depth": 1})" },
        { "device_gate_vs_lsp_gate", "http://lsp-plug.in/plugins/lv2/gate_stereo",
          R"({"type": "gate", "threshold_db": -20, "hold_ms": 10})" },
        { "device_deess_vs_calf_deesser", "http://calf.sourceforge.net/plugins/Deesser",
          R"({"type": "deess", "threshold_db": -30, "freq_hz": 5500})" },
        { "device_transient_vs_calf_transient_designer", "http://calf.sourceforge.net/plugins/TransientDesigner",
          R"({"type": "transient", "attack_db": 4, "sustain_db": -3})" },
        // ZamDynamicEQ needs the options feature, which lv2bench does not offer, and its filters
        // are off at its defaults: it runs in this process as one mono instance per channel with
        // its peaking band on at the band's frequency, cutting up to 9 dB above -30 dB (a ratio
        // of 4, the device's own slope there), detecting on its own input.
        { "device_dynamic_eq_vs_zam_dynamic_eq", "urn:zamaudio:ZamDynamicEQ",
          R"({"type": "dynamic_eq", "freq_hz": 3000, "q": 2, "gain_db": -9, "threshold_db": -30})", false, false, false,
          { { "togglepeak", 1.0f }, { "detectfreq", 3000.0f }, { "targetfreq", 3000.0f }, { "thr", -30.0f }, { "rat", 4.0f },
            { "max", 9.0f }, { "boostcut", 0.0f }, { "sidech", 0.0f } }, 2 },
        { "device_duck_keyed_vs_lsp_sc_compressor", "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo",
          R"({"type": "duck", "trigger": "track", "curve": 1, "band": true})", false, true },
        { "device_duck_sync_vs_calf_pulsator", "http://calf.sourceforge.net/plugins/Pulsator",
          R"({"type": "duck", "curve": 15, "length": "1/8"})", false, false, true },
        { "device_limiter_drums_vs_x42_dpl", "http://gareus.org/oss/lv2/dpl#stereo",
          R"({"type": "limiter", "ceiling_dbtp": -1, "gain_db": 6})", true, false, false, kDplTruePeak },
        { "device_comp_drums_vs_x42_darc", "http://gareus.org/oss/lv2/darc#stereo",
          R"({"type": "comp", "style": 3, "threshold_db": -24, "ratio": 4, "knee_db": 6, "attack_ms": 10, "release_ms": 120})", true },
        { "device_duck_drums_vs_lsp_sc_compressor", "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo",
          R"({"type": "duck", "trigger": "track", "curve": 1})", false, true },
    };

    /** Registers the case; `onSignal` registers its twin "<name>_on_signal", whose peer at its
        default controls runs in this process on the device's own signal (lv2bench feeds its
        plug-in silence, on which a dynamics processor has less to do). */
    bool registerDynamicsCase (const DynamicsCase& d, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<DeviceChain>>();
        auto peers = std::make_shared<std::vector<std::unique_ptr<Lv2InProcess>>>();
        const std::string uri = d.peerUri, name = std::string (d.name) + (onSignal ? "_on_signal" : "");
        const bool inProcess = onSignal || ! d.peerSettings.empty();

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, peers, d, inProcess, name]
        {
            // lv2bench feeds its plug-in silence: against its figure the device runs on the same
            // silence (the "_on_signal" twin runs both sides on the signal).
            std::printf ("%s.settings %s%s\n", name.c_str(), d.entry,
                         ! inProcess ? (d.keyed ? " on silence keyed by silence, as lv2bench runs its plug-in" : " on silence, as lv2bench runs its plug-in")
                                     : d.drums ? " on drums" : d.keyed ? " keyed by drums" : "");
            *engine = std::make_unique<DeviceChain>();
            (*engine)->prepare (kDeviceBenchRate, 2, 512, false);
            (*engine)->applyDeviceChain (juce::JSON::parse (juce::String ("{\"entries\": [") + d.entry + "]}"), true);
            (*engine)->setProcessed (true);

            // On silence the chain would fall asleep after two seconds and time nothing: kept
            // awake, as in an offline render, the device does its whole work on every block.
            if (! inProcess)
                (*engine)->rendering = true;

            peers->clear();

            if (inProcess)
            {
                for (int k = 0; k < d.peerInstances; ++k)
                    peers->push_back (std::make_unique<Lv2InProcess> (d.peerUri, d.peerSettings, kDeviceBenchRate, 512));

                const auto set = peers->front()->describeSettings();
                std::printf ("%s.peer_settings %s (in process on the device's signal, %d instance%s)\n", name.c_str(),
                             set.empty() ? "defaults" : set.c_str(), d.peerInstances, d.peerInstances > 1 ? "s, one per channel" : "");
            }
        };
        c.quorvel = [engine, d, inProcess]
        {
            if (! inProcess)
                runChain (**engine, 512, deviceSilence(), d.keyed ? &deviceSilence() : nullptr, d.transport);
            else
                runChain (**engine, 512, d.drums ? dynamicsDrums() : devicePinkNoise(), d.keyed ? &dynamicsDrums() : nullptr, d.transport);
        };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (inProcess)
            c.peer = [peers, d]
            {
                for (size_t k = 0; k < peers->size(); ++k)
                    (*peers)[k]->run (kDeviceBenchSamples, 512, d.drums ? dynamicsDrums() : devicePinkNoise(),
                                      d.keyed ? &dynamicsDrums() : nullptr, (int) k);
            };
        else
            c.peerReportedMs = [uri] { return lv2benchMs (uri, 512); };

        c.skipReason = [uri, d, inProcess] { return inProcess ? lv2InProcessSkipReason (uri, d.peerSettings) : lv2SkipReason (uri); };
        c.budgetOnly = inProcess ? "the peer is an LV2 plug-in of another design whose output differs from the device's by design; "
                                   "each device's output is checked against its law in the tests"
                                 : "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no "
                                   "peer output to compare; each device's output is checked against its law in the tests";
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool dynamicsRegistered = []
    {
        for (const auto& d : kDynamicsCases)
            registerDynamicsCase (d, false);

        for (const auto& d : kDynamicsCases)
            if (d.peerSettings.empty())
                registerDynamicsCase (d, true);

        return true;
    }();

    /** The dynamic EQ's worst block: six fresh bands driven from 0 to 30 dB of change within one
        64-sample block, each designing its bell steps on the audio thread. The peer's figure is
        the block's duration, so the ratio is the share of the block the work takes; the design
        of all 301 steps of six bands is printed the same way. */
    struct DynEqWorst
    {
        std::vector<std::unique_ptr<DeviceChain>> engines;
        size_t next = 0;
        juce::AudioBuffer<float> block { 2, 64 };
    };

    [[maybe_unused]] const bool dynEqWorst = benchcmp::add ([]
    {
        auto state = std::make_shared<DynEqWorst>();
        constexpr double blockMs = 64.0 / kDeviceBenchRate * 1000.0;

        benchcmp::Comparison c;
        c.name = "device_dynamic_eq_worst_block";
        c.repeats = 15;
        c.setUp = [state]
        {
            juce::String entries;

            for (int b = 0; b < 6; ++b)
                entries << (b > 0 ? ", " : "") << "{\"type\": \"dynamic_eq\", \"freq_hz\": " << (200 * (b + 1))
                        << ", \"gain_db\": 30, \"threshold_db\": -120, \"attack_ms\": 0.000001}";

            for (int k = 0; k < 16; ++k)
            {
                auto engine = std::make_unique<DeviceChain>();
                engine->prepare (kDeviceBenchRate, 2, 64, false);
                engine->applyDeviceChain (juce::JSON::parse ("{\"entries\": [" + entries + "]}"), true);
                engine->setProcessed (true);
                state->engines.push_back (std::move (engine));
            }

            for (int ch = 0; ch < 2; ++ch)
                state->block.copyFrom (ch, 0, devicePinkNoise(), ch, 0, 64);
        };
        c.quorvel = [state]
        {
            auto copy = state->block;
            state->engines[state->next++ % state->engines.size()]->process (copy, nullptr, 0, true, 0);
        };
        c.peerReportedMs = [] { return blockMs; };
        c.figures = [] (double, double)
        {
            const auto t0 = std::chrono::steady_clock::now();
            double sum = 0.0;

            for (int band = 0; band < 6; ++band)
                for (int p = 0; p <= 300; ++p)
                    sum += monitorchain::dynEqBell (200.0 * (band + 1), 1.0, p, 1, kDeviceBenchRate).b0;

            const auto t1 = std::chrono::steady_clock::now();
            std::printf ("device_dynamic_eq_worst_block.all_steps_load %.4f\n",
                         std::chrono::duration<double, std::milli> (t1 - t0).count() / blockMs + (sum > 0.0 ? 0.0 : 0.0));
        };
        c.budgetOnly = "the peer figure is the 64-sample block's duration: the ratio is the share of it the worst block takes";
        return c;
    }());
}
