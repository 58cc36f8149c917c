// The chain's clipper against Calf Saturator: Debian's LV2 sets have no clipper, and the
// saturator is the nearest static shaper among them. 60 s of stereo at 48 kHz in blocks of 512
// on one core: lv2bench timing the peer's run loop at its defaults, against the clipper on pink
// noise (on silence the chain would fall asleep after two seconds and time nothing), and the
// "_on_signal" twin with the peer too on the pink noise, in this process. The clipper drives by
// 6 dB into a soft knee (its whole law at work on every sample), at the base rate and at twice it.
#include "Compare.h"
#include "DeviceBenchSupport.h"
#include "Lv2InProcess.h"

#include <cstdio>

namespace
{
    constexpr int kClipBlock = 512;
    constexpr const char* kSaturatorUri = "http://calf.sourceforge.net/plugins/Saturator";

    struct ClipCase { const char* name; const char* entry; };

    const ClipCase kClipCases[] = {
        { "device_clip_vs_calf_saturator", R"({"type": "clip", "gain_db": 6, "clip_pct": 70, "softness": 0.5})" },
        { "device_clip_os2_vs_calf_saturator", R"({"type": "clip", "gain_db": 6, "clip_pct": 70, "softness": 0.5, "oversample": 2})" },
    };

    bool registerClipCase (const ClipCase& clip, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();
        auto peer = std::make_shared<std::unique_ptr<devicebench::Lv2InProcess>>();
        const std::string name = std::string (clip.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, peer, clip, name, onSignal]
        {
            std::printf ("%s.settings %s%s; the peer is Calf Saturator at its defaults, the nearest static shaper "
                         "in Debian's LV2 sets (none has a clipper)\n",
                         name.c_str(), clip.entry, onSignal ? " on pink noise, the peer too" : " on pink noise, the peer timed by lv2bench");
            *engine = std::make_unique<MonitorChain>();
            (*engine)->prepare (devicebench::kDeviceBenchRate, 2, kClipBlock, false);
            (*engine)->applyMonitorChain (juce::JSON::parse (juce::String ("{\"entries\": [") + clip.entry + "]}"), true);
            (*engine)->setProcessed (true);

            if (onSignal)
                *peer = std::make_unique<devicebench::Lv2InProcess> (kSaturatorUri, std::vector<devicebench::Lv2Setting> {},
                                                                     devicebench::kDeviceBenchRate, kClipBlock);
        };
        c.quorvel = [engine] { devicebench::runChain (**engine, kClipBlock, devicebench::devicePinkNoise()); };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [peer] { (*peer)->run (devicebench::kDeviceBenchSamples, kClipBlock, devicebench::devicePinkNoise()); };
            c.skipReason = [] { return devicebench::lv2InProcessSkipReason (kSaturatorUri, {}); };
            c.budgetOnly = "the peer is a saturator, not a clipper: its output differs from the clipper's by design; "
                           "the clipper's output is checked against its law in the tests";
        }
        else
        {
            c.peerReportedMs = [] { return devicebench::lv2benchMs (kSaturatorUri, kClipBlock); };
            c.skipReason = [] { return devicebench::lv2SkipReason (kSaturatorUri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the clipper's output is checked against its law in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool clipCasesRegistered = []
    {
        for (const auto& clip : kClipCases)
            registerClipCase (clip, false);

        for (const auto& clip : kClipCases)
            registerClipCase (clip, true);

        return true;
    }();
}
