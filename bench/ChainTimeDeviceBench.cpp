// The chain's time-based devices against Debian's LV2 plug-ins doing the same work (60 s of
// stereo at 48 kHz in blocks of 512 on one core: lv2bench timing the peer's run loop on the
// silence it feeds, against the device on silence, and both sides on pink noise in process),
// the convolution return against a bare JUCE convolution on the same responses, and the build
// and load of the longest generated response against the time it lasts.
#include "DeviceBenchSupport.h"
#include "Compare.h"
#include "Lv2InProcess.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
    constexpr int kTimeBlock = 512;

    struct LvPeer { const char* name; const char* uri; const char* settings; bool keyed; };

    /** Each device at settings doing at least the work of the peer at its defaults. */
    const LvPeer kTimePeers[] = {
        { "device_delay_vs_calf_vintage_delay", "http://calf.sourceforge.net/plugins/VintageDelay",
          R"({"entries": [{"type": "return_delay", "delay_ms": 375, "feedback": 0.5, "ping_pong": 1, "mix": 0.5}]})", false },
        { "device_reverb_vs_calf_reverb", "http://calf.sourceforge.net/plugins/Reverb",
          R"({"entries": [{"type": "return_reverb", "decay_s": 1.5, "mix": 0.25}]})", false },
        { "device_chorus_vs_calf_multichorus", "http://calf.sourceforge.net/plugins/MultiChorus",
          R"({"entries": [{"type": "chorus", "mode": 2, "mix": 0.5}]})", false },
        { "device_flanger_vs_calf_flanger", "http://calf.sourceforge.net/plugins/Flanger",
          R"({"entries": [{"type": "flanger", "feedback": 0.5, "stereo_deg": 90}]})", false },
        { "device_auto_filter_vs_calf_filter", "http://calf.sourceforge.net/plugins/Filter",
          R"({"entries": [{"type": "auto_filter", "cutoff_hz": 2000, "resonance": 0.5, "slope_db_oct": 24}]})", false },
        { "device_auto_filter_keyed_vs_calf_envelope_filter", "http://calf.sourceforge.net/plugins/EnvelopeFilter",
          R"({"entries": [{"type": "auto_filter", "cutoff_hz": 500, "env_amount_oct": 4, "slope_db_oct": 24, "key_stem_id": "key"}]})", true },
    };

    std::unique_ptr<DeviceChain> makeTimeEngine (const char* settings, int block)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (devicebench::kDeviceBenchRate, 2, block, false);
        engine->setProcessed (true);
        engine->applyDeviceChain (juce::JSON::parse (settings), true);
        return engine;
    }

    /** Registers the comparison; `onSignal` registers its twin "<name>_on_signal", whose peer at
        its default controls runs in this process on the device's own pink noise and key
        (lv2bench feeds its plug-in silence). */
    bool registerTimePeer (const LvPeer& peer, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<DeviceChain>>();
        auto inProcess = std::make_shared<std::unique_ptr<devicebench::Lv2InProcess>>();
        const std::string uri = peer.uri, name = std::string (peer.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, inProcess, peer, name, onSignal, uri]
        {
            std::printf ("%s.settings %s%s\n", name.c_str(), juce::JSON::toString (juce::JSON::parse (peer.settings), true).toRawUTF8(),
                         onSignal ? " on pink noise" : " on silence, as lv2bench runs its plug-in");
            *engine = makeTimeEngine (peer.settings, kTimeBlock);

            // On silence the chain would fall asleep after two seconds and time nothing: kept
            // awake, as in an offline render, the device does its whole work on every block.
            if (! onSignal)
                (*engine)->rendering = true;

            if (onSignal)
            {
                *inProcess = std::make_unique<devicebench::Lv2InProcess> (uri, std::vector<devicebench::Lv2Setting> {},
                                                                          devicebench::kDeviceBenchRate, kTimeBlock);
                std::printf ("%s.peer_settings defaults (in process on the device's signal)\n", name.c_str());
            }
        };
        // Against lv2bench's figure the device runs on the silence lv2bench feeds its plug-in.
        c.quorvel = [engine, peer, onSignal]
        {
            const auto& source = onSignal ? devicebench::devicePinkNoise() : devicebench::deviceSilence();
            const auto& key = onSignal ? devicebench::deviceKeyNoise() : devicebench::deviceSilence();
            devicebench::runChain (**engine, kTimeBlock, source, peer.keyed ? &key : nullptr);
        };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [inProcess, peer]
            {
                (*inProcess)->run (devicebench::kDeviceBenchSamples, kTimeBlock, devicebench::devicePinkNoise(),
                                   peer.keyed ? &devicebench::deviceKeyNoise() : nullptr);
            };
            c.skipReason = [uri] { return devicebench::lv2InProcessSkipReason (uri, {}); };
            c.budgetOnly = "the peer is an LV2 plug-in of another design whose output differs from the device's by design; "
                           "the device's sound is checked against its design in the tests";
        }
        else
        {
            c.peerReportedMs = [uri] { return devicebench::lv2benchMs (uri, kTimeBlock); };
            c.skipReason = [uri] { return devicebench::lv2SkipReason (uri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's sound is checked against its design in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool timePeersRegistered = []
    {
        for (const auto& peer : kTimePeers)
            registerTimePeer (peer, false);

        for (const auto& peer : kTimePeers)
            registerTimePeer (peer, true);

        return true;
    }();

    //==============================================================================
    // The convolution return against a bare engine on the same response.
    struct ConvSides
    {
        std::unique_ptr<DeviceChain> chain;
        std::unique_ptr<juce::dsp::Convolution> bare;
        juce::AudioBuffer<float> chainOut, bareOut;
    };

    /** The response a convolution return with this decay builds, and the return itself. */
    juce::String convSettings (double decay)
    {
        return juce::String (R"({"entries": [{"type": "return_convolution", "ir": "hall", "pre_delay_ms": 0, "decay_s": )")
               + juce::String (decay) + "}]}";
    }

    void prepareConvSides (ConvSides& s, double decay)
    {
        s.chain = makeTimeEngine (convSettings (decay).toRawUTF8(), kTimeBlock);
        s.bare = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency { 0 });
        s.bare->loadImpulseResponse (DeviceChain::proceduralIr ("hall", decay, 0.5, 0.0, devicebench::kDeviceBenchRate), devicebench::kDeviceBenchRate,
                                     juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::no);
        s.bare->prepare ({ devicebench::kDeviceBenchRate, (juce::uint32) kTimeBlock, 2 });
    }

    /** The noise from sample `from` up to `to` through one side, in blocks, on the calling
        thread; the output kept when asked. The noise is cycled in whole blocks, so that a
        stretch continues exactly where the one before it ended. */
    void runConvBlocks (ConvSides& s, bool chainSide, std::int64_t from, std::int64_t to, juce::AudioBuffer<float>* keep)
    {
        const auto& noise = devicebench::devicePinkNoise();
        const std::int64_t cycle = (std::int64_t) (noise.getNumSamples() / kTimeBlock) * kTimeBlock;
        juce::AudioBuffer<float> b (2, kTimeBlock);

        for (std::int64_t done = from; done < to; done += kTimeBlock)
        {
            const int at = (int) (done % cycle);

            for (int c = 0; c < 2; ++c)
                b.copyFrom (c, 0, noise, c, at, kTimeBlock);

            if (chainSide)
            {
                s.chain->chunkCount = 1;
                s.chain->chunkIndex = 0;
                s.chain->process (b, nullptr, done, true, 0);
            }
            else
            {
                juce::dsp::AudioBlock<float> block (b);
                s.bare->process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            if (keep != nullptr && done + kTimeBlock <= keep->getNumSamples())
                for (int c = 0; c < 2; ++c)
                    keep->copyFrom (c, (int) done, b, c, 0, kTimeBlock);
        }
    }

    /** `samples` of the noise through one side on one core; the output kept when asked. */
    void runConvSide (ConvSides& s, bool chainSide, std::int64_t samples, juce::AudioBuffer<float>* keep)
    {
        const devicebench::OneCore pinned;
        runConvBlocks (s, chainSide, 0, samples, keep);
    }

    /** Each side's whole run (the same noise from the start, as runConvSide plays it), the two
        taking turns about every second of sound; answers each side's summed milliseconds. An
        8 s response keeps some 25 MB of partitions per side, near the whole of the machine's
        shared 32 MB cache, so a side's speed follows what other programs do to that cache
        from second to second: in turns of a whole run each, the same engine against itself
        differs by up to a quarter. */
    std::pair<double, double> runConvInSlices (ConvSides& s)
    {
        constexpr std::int64_t slice = 96 * kTimeBlock;
        const devicebench::OneCore pinned;
        double ms[2] {};

        for (std::int64_t from = 0; from < devicebench::kDeviceBenchSamples; from += slice)
        {
            const auto to = std::min (from + slice, devicebench::kDeviceBenchSamples);

            for (int side = 0; side < 2; ++side)
            {
                const auto t0 = std::chrono::steady_clock::now();
                runConvBlocks (s, side == 0, from, to, nullptr);
                ms[side] += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
            }
        }

        return { ms[0], ms[1] };
    }

    bool registerConvolution (const std::string& name, double decay)
    {
        auto sides = std::make_shared<ConvSides>();
        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [sides, decay, name]
        {
            std::printf ("%s.settings %s\n", name.c_str(), convSettings (decay).toRawUTF8());
            prepareConvSides (*sides, decay);
        };
        c.quorvel = [sides] { runConvSide (*sides, true, devicebench::kDeviceBenchSamples, nullptr); };
        c.peer = [sides] { runConvSide (*sides, false, devicebench::kDeviceBenchSamples, nullptr); };
        c.turnsInSlices = [sides] { return runConvInSlices (*sides); };
        c.repeats = 3;
        c.sameResult = [sides, decay]
        {
            // Fresh sides, the same 4 s through each, compared sample by sample.
            ConvSides fresh;
            prepareConvSides (fresh, decay);
            const int length = 4 * (int) devicebench::kDeviceBenchRate;
            fresh.chainOut.setSize (2, length);
            fresh.bareOut.setSize (2, length);
            runConvSide (fresh, true, length, &fresh.chainOut);
            runConvSide (fresh, false, length, &fresh.bareOut);

            double worst = 0.0, peak = 0.0;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    worst = std::max (worst, (double) std::abs (fresh.chainOut.getSample (ch, i) - fresh.bareOut.getSample (ch, i)));
                    peak = std::max (peak, (double) std::abs (fresh.bareOut.getSample (ch, i)));
                }

            auto r = benchcmp::SameResult::agree().figure ("max_diff", worst).figure ("peak", peak);

            if (! (worst <= 1.0e-5 * std::max (peak, 1.0e-3)))
                r.differ ("the return's output differs from the bare convolution's");

            return r;
        };
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool conv2 = registerConvolution ("device_convolution_vs_juce_convolution_2s", 2.0);
    [[maybe_unused]] const bool conv8 = registerConvolution ("device_convolution_vs_juce_convolution_8s", 8.0);

    //==============================================================================
    // The longest response (8 s at 192 kHz): built, loaded and ready, against the 8 s it lasts.
    void buildAndLoadLongest()
    {
        constexpr double rate = 192000.0;
        auto ir = DeviceChain::proceduralIr ("hall", 8.0, 0.5, 0.0, rate);
        const int length = ir.getNumSamples();
        juce::dsp::Convolution engine { juce::dsp::Convolution::Latency { 0 } };
        engine.loadImpulseResponse (std::move (ir), rate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                    juce::dsp::Convolution::Normalise::no);
        engine.prepare ({ rate, 512, 2 });

        while (engine.getCurrentIRSize() != length)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            engine.prepare ({ rate, 512, 2 });
        }
    }

    [[maybe_unused]] const bool longestRegistered = []
    {
        benchcmp::Comparison c;
        c.name = "procedural_ir_8s_192k_and_load_vs_8s";
        c.quorvel = [] { buildAndLoadLongest(); };
        c.peerReportedMs = [] { return 8000.0; };
        c.repeats = 3;
        c.budgetOnly = "against the 8 s the response lasts: a decay drag re-applies the chain on every step";
        return benchcmp::add (c);
    }();
}
