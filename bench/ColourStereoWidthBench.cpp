// The chain's utility and width against Debian's LV2 stereo tools: 60 s of stereo at 48 kHz in
// blocks of 512 on one core. The peer's time is the one lv2bench reports for the plug-in's run
// loop at its default controls, on the silence lv2bench feeds it, against the device on the same
// silence; each line has an "_on_signal" twin with both sides on pink noise, the peer in this
// process at its defaults. The chain is kept from falling asleep on silence (it runs as in an
// offline render), so the device does its whole work on every block.
#include "Compare.h"

#include "DeviceBenchSupport.h"
#include "Lv2InProcess.h"

#include <cstdio>

namespace
{
    using namespace devicebench;

    constexpr int kStereoBlock = 512;

    struct StereoCase { const char* name; const char* uri; const char* entry; };

    /** Each device at settings doing at least the work of its peer at the peer's defaults. */
    const StereoCase kStereoCases[] = {
        // Calf Stereo Tools: balance, level, mid/side and stereo base per sample with meters; the
        // utility with every part of its path on: gain, width, balance, the eighth-order bass-mono
        // split and the DC filter.
        { "device_utility_vs_calf_stereo_tools", "http://calf.sourceforge.net/plugins/StereoTools",
          R"({"type": "utility", "gain_db": -3, "width": 1.2, "balance": 0.1, "bass_mono": true, "bass_mono_hz": 120, "dc_filter": true})" },
        // Calf Haas Enhancer and MultiSpread: delay- and filter-based widening; the width with its
        // stereoize taps (6 ms: twelve taps) at width 1.5.
        { "device_width_vs_calf_haas_enhancer", "http://calf.sourceforge.net/plugins/HaasEnhancer",
          R"({"type": "width", "width": 1.5, "stereoize": true, "stereoize_ms": 6})" },
        { "device_width_vs_calf_multispread", "http://calf.sourceforge.net/plugins/MultiSpread",
          R"({"type": "width", "width": 1.5, "stereoize": true, "stereoize_ms": 6})" },
    };

    bool registerStereoCase (const StereoCase& d, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();
        auto peer = std::make_shared<std::unique_ptr<Lv2InProcess>>();
        const std::string uri = d.uri, name = std::string (d.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, peer, d, onSignal, name, uri]
        {
            std::printf ("%s.settings %s%s\n", name.c_str(), d.entry,
                         onSignal ? " on pink noise" : " on silence, as lv2bench runs its plug-in");
            *engine = std::make_unique<MonitorChain>();
            (*engine)->prepare (kDeviceBenchRate, 2, kStereoBlock, false);
            (*engine)->applyMonitorChain (juce::JSON::parse (juce::String ("{\"entries\": [") + d.entry + "]}"), true);
            (*engine)->setProcessed (true);
            (*engine)->rendering = true;   // no sleep on silence: the device runs every block

            if (onSignal)
            {
                *peer = std::make_unique<Lv2InProcess> (uri, std::vector<Lv2Setting> {}, kDeviceBenchRate, kStereoBlock);
                std::printf ("%s.peer_settings defaults (in process on the device's signal)\n", name.c_str());
            }
        };
        c.quorvel = [engine, onSignal] { runChain (**engine, kStereoBlock, onSignal ? devicePinkNoise() : deviceSilence()); };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [peer] { (*peer)->run (kDeviceBenchSamples, kStereoBlock, devicePinkNoise()); };
            c.skipReason = [uri] { return lv2InProcessSkipReason (uri, {}); };
            c.budgetOnly = "the peer is an LV2 plug-in of another design whose output differs from the device's by design; "
                           "the device's output is checked against its law in the tests";
        }
        else
        {
            c.peerReportedMs = [uri] { return lv2benchMs (uri, kStereoBlock); };
            c.skipReason = [uri] { return lv2SkipReason (uri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's output is checked against its law in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool stereoCasesRegistered = []
    {
        for (const bool onSignal : { false, true })
            for (const auto& d : kStereoCases)
                registerStereoCase (d, onSignal);

        return true;
    }();
}
