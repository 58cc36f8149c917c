// The imager and the band width against Calf XOver3Band, whose three-band split is the nearest
// peer in Debian's LV2 sets (60 s of stereo at 48 kHz in blocks of 512 on one core): lv2bench's
// time for the peer on the silence it feeds, against the device on the same silence, and an
// "_on_signal" twin with both sides on pink noise in this process.
#include "DeviceBenchSupport.h"
#include "Compare.h"
#include "Lv2InProcess.h"

#include <cstdio>

namespace
{
    constexpr int kSplitBlock = 512;
    constexpr const char* kXover3 = "http://calf.sourceforge.net/plugins/XOver3Band";

    struct SplitCase { const char* name; const char* entry; };

    /** Each device splits into three bands and moves the side of each (the imager) or of one
        (the band width): at least the work of the peer's split at its defaults. */
    const SplitCase kSplitCases[] = {
        { "device_imager_vs_calf_xover3band",
          R"({"type": "imager", "width_low": 0.5, "width_mid": 1.2, "width_high": 1.6, "crossover_lo_hz": 150, "crossover_hi_hz": 2000})" },
        { "device_band_width_vs_calf_xover3band", R"({"type": "band_width", "band": "mid", "width": 1.5})" },
    };

    bool registerSplitCase (const SplitCase& d, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();
        auto peer = std::make_shared<std::unique_ptr<devicebench::Lv2InProcess>>();
        const std::string name = std::string (d.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, peer, d, name, onSignal]
        {
            std::printf ("%s.settings %s%s\n", name.c_str(), d.entry,
                         onSignal ? " on pink noise" : " on silence, as lv2bench runs its plug-in (the chain sleeps after 2 s of it)");
            *engine = std::make_unique<MonitorChain>();
            (*engine)->prepare (devicebench::kDeviceBenchRate, 2, kSplitBlock, false);
            (*engine)->applyMonitorChain (juce::JSON::parse (juce::String ("{\"entries\": [") + d.entry + "]}"), true);
            (*engine)->setProcessed (true);

            if (onSignal)
            {
                *peer = std::make_unique<devicebench::Lv2InProcess> (kXover3, std::vector<devicebench::Lv2Setting> {},
                                                                     devicebench::kDeviceBenchRate, kSplitBlock);
                std::printf ("%s.peer_settings defaults (in process on the device's signal)\n", name.c_str());
            }
        };
        c.quorvel = [engine, onSignal]
        {
            devicebench::runChain (**engine, kSplitBlock, onSignal ? devicebench::devicePinkNoise() : devicebench::deviceSilence());
        };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [peer] { (*peer)->run (devicebench::kDeviceBenchSamples, kSplitBlock, devicebench::devicePinkNoise()); };
            c.skipReason = [] { return devicebench::lv2InProcessSkipReason (kXover3, {}); };
            c.budgetOnly = "the peer splits into three outputs of its own design and leaves the side alone; "
                           "the device's sound is checked against its design in the tests";
        }
        else
        {
            c.peerReportedMs = [] { return devicebench::lv2benchMs (kXover3, kSplitBlock); };
            c.skipReason = [] { return devicebench::lv2SkipReason (kXover3); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's sound is checked against its design in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool splitCasesRegistered = []
    {
        for (const auto& d : kSplitCases)
            registerSplitCase (d, false);

        for (const auto& d : kSplitCases)
            registerSplitCase (d, true);

        return true;
    }();
}
