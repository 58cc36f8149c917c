// The chain's saturation, one band and three, against Calf Saturator, at 4x oversampling with
// the curve that does the most work (the tube: asymmetry, knee and tone filter) and a dry blend;
// and the three-band form against the same work done by the peers: Calf's three-band crossover
// followed by a Calf Saturator on each band, their times added.
#include "DevicePeerCases.h"

namespace
{
    constexpr const char* kXover3Uri = "http://calf.sourceforge.net/plugins/XOver3Band";
    constexpr const char* kBandsEntry
        = R"({"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4, "low": {"curve": "warm"}, "mid": {}, "high": {"curve": "hard", "mix": 0.5}})";

    const devicebench::PeerCase kSatCases[] = {
        { "device_saturation_vs_calf_saturator", devicebench::calfSaturatorUri,
          R"({"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4})", nullptr },
        { "device_saturation_bands_vs_calf_saturator", devicebench::calfSaturatorUri, kBandsEntry, nullptr },
    };

    [[maybe_unused]] const bool saturationRegistered = devicebench::registerPeerCases (kSatCases);

    bool registerBandsAgainstThePeersSum()
    {
        using namespace devicebench;
        auto engine = std::make_shared<std::unique_ptr<DeviceChain>>();
        static constexpr const char* name = "device_saturation_bands_vs_calf_xover3band_plus_three_saturators";

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine]
        {
            std::printf ("%s.settings %s on pink noise; the peers at their defaults timed by lv2bench: one XOver3Band "
                         "and three Saturators, their times added\n", name, kBandsEntry);
            *engine = std::make_unique<DeviceChain>();
            (*engine)->prepare (kDeviceBenchRate, 2, kPeerBlock, false);
            (*engine)->applyDeviceChain (juce::JSON::parse (juce::String ("{\"entries\": [") + kBandsEntry + "]}"), true);
            (*engine)->setProcessed (true);
            (*engine)->rendering = true;
        };
        c.quorvel = [engine] { runChain (**engine, kPeerBlock, devicePinkNoise()); };
        c.peerReportedMs = [] { return lv2benchMs (kXover3Uri, kPeerBlock) + 3.0 * lv2benchMs (devicebench::calfSaturatorUri, kPeerBlock); };
        c.skipReason = []
        {
            auto reason = lv2SkipReason (kXover3Uri);
            return reason.empty() ? lv2SkipReason (devicebench::calfSaturatorUri) : reason;
        };
        c.repeats = 5;
        c.budgetOnly = "lv2bench runs each LV2 plug-in in its own process and reports only its time, so there is no peer "
                       "output to compare; the device's output is checked against its design in the tests";
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool bandsSumRegistered = registerBandsAgainstThePeersSum();
}
