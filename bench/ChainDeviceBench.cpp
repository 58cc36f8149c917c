// The chain engine's devices against Debian's LV2 plug-ins doing the same work: 60 s of stereo
// pink noise at 48 kHz through one device, in blocks of 512 (and 64 and 1024), on one core. The
// peer's time is the one lv2bench reports for the plug-in's run loop.
#include "Compare.h"

#include "DeviceBenchSupport.h"

#include "daw/devices/DeviceChain.h"

#include <cstdio>

namespace
{
    using namespace devicebench;

    /** The EQ bank doing at least what x42 fil4 does at its defaults: high- and low-pass, two
        shelves and four peaking bands, stereo. */
    const char* const kEqBankSettings =
        R"({"entries": [{"type": "eq", "shape": "hpf2", "freq_hz": 20, "q": 0.7},
                        {"type": "eq", "shape": "low_shelf", "freq_hz": 80, "gain_db": 2},
                        {"type": "eq", "freq_hz": 160, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 397, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 1250, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 2500, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "shape": "high_shelf", "freq_hz": 8000, "gain_db": 2},
                        {"type": "eq", "shape": "lpf2", "freq_hz": 20000, "q": 0.7}]})";

    std::unique_ptr<DeviceChain> makeEqBankEngine (int block)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (kDeviceBenchRate, 2, block, false);
        engine->applyDeviceChain (juce::JSON::parse (kEqBankSettings), true);
        engine->setProcessed (true);
        return engine;
    }

    bool registerEqBank (const std::string& name, int block)
    {
        static const std::string uri = "http://gareus.org/oss/lv2/fil4#stereo";
        auto engine = std::make_shared<std::unique_ptr<DeviceChain>>();

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, block]
        {
            std::printf ("device_eq_bank.settings %s\n", juce::JSON::toString (juce::JSON::parse (kEqBankSettings), true).toRawUTF8());
            *engine = makeEqBankEngine (block);
        };
        c.quorvel = [engine, block] { runChain (**engine, block, devicePinkNoise()); };
        c.repeats = 3;
        c.peerReportedMs = [block] { return lv2benchMs (uri, block); };
        c.skipReason = [] { return lv2SkipReason (uri); };
        c.budgetOnly = "lv2bench runs the LV2 EQ in its own process and reports only its time, so there is no peer "
                       "output to compare; the chain's EQ response is checked against its design in the tests";
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool eqBank512 = registerEqBank ("device_eq_bank_vs_x42_fil4", 512);
    [[maybe_unused]] const bool eqBank64 = registerEqBank ("device_eq_bank_vs_x42_fil4_64", 64);
    [[maybe_unused]] const bool eqBank1024 = registerEqBank ("device_eq_bank_vs_x42_fil4_1024", 1024);
}
