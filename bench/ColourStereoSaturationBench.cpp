// The chain's saturation, one band and three, against Calf Saturator: 60 s of stereo at 48 kHz in
// blocks of 512 on one core. The peer's time is the one lv2bench reports for its run loop at its
// default controls; the device runs on pink noise at 4x oversampling with the curve that does the
// most work (the tube: asymmetry, knee and tone filter) and a dry blend. Each line has an
// "_on_signal" twin whose peer runs in this process on the device's own pink noise.
#include "Compare.h"
#include "DeviceBenchSupport.h"
#include "Lv2InProcess.h"

#include <cstdio>

namespace
{
    constexpr int kSatBlock = 512;
    constexpr const char* kSaturatorUri = "http://calf.sourceforge.net/plugins/Saturator";

    struct SatCase { const char* name; const char* settings; };

    const SatCase kSatCases[] = {
        { "device_saturation_vs_calf_saturator",
          R"({"entries": [{"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4}]})" },
        { "device_saturation_bands_vs_calf_saturator",
          R"({"entries": [{"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4,
                           "low": {"curve": "warm"}, "mid": {}, "high": {"curve": "hard", "mix": 0.5}}]})" },
    };

    bool registerSaturation (const SatCase& sat, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();
        auto inProcess = std::make_shared<std::unique_ptr<devicebench::Lv2InProcess>>();
        const std::string name = std::string (sat.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, inProcess, sat, name, onSignal]
        {
            std::printf ("%s.settings %s on pink noise\n", name.c_str(), juce::JSON::toString (juce::JSON::parse (sat.settings), true).toRawUTF8());
            *engine = std::make_unique<MonitorChain>();
            (*engine)->prepare (devicebench::kDeviceBenchRate, 2, kSatBlock, false);
            (*engine)->setProcessed (true);
            (*engine)->applyMonitorChain (juce::JSON::parse (sat.settings), true);

            if (onSignal)
            {
                *inProcess = std::make_unique<devicebench::Lv2InProcess> (kSaturatorUri, std::vector<devicebench::Lv2Setting> {},
                                                                          devicebench::kDeviceBenchRate, kSatBlock);
                std::printf ("%s.peer_settings defaults (in process on the device's signal)\n", name.c_str());
            }
            else
            {
                std::printf ("%s.peer_settings defaults (lv2bench, on the silence it feeds)\n", name.c_str());
            }
        };
        c.quorvel = [engine] { devicebench::runChain (**engine, kSatBlock, devicebench::devicePinkNoise()); };
        c.repeats = 5;

        if (onSignal)
        {
            c.peer = [inProcess] { (*inProcess)->run (devicebench::kDeviceBenchSamples, kSatBlock, devicebench::devicePinkNoise()); };
            c.skipReason = [] { return devicebench::lv2InProcessSkipReason (kSaturatorUri, {}); };
            c.budgetOnly = "the peer is an LV2 saturator of another design whose output differs from the device's by design; "
                           "the device's sound is checked against its curves in the tests";
        }
        else
        {
            c.peerReportedMs = [] { return devicebench::lv2benchMs (kSaturatorUri, kSatBlock); };
            c.skipReason = [] { return devicebench::lv2SkipReason (kSaturatorUri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's sound is checked against its curves in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool saturationRegistered = []
    {
        for (const auto& sat : kSatCases)
            registerSaturation (sat, false);

        for (const auto& sat : kSatCases)
            registerSaturation (sat, true);

        return true;
    }();
}
