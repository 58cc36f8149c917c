// The chain's overdrive against Calf Tape Simulator (a drive stage with filters around it, the
// nearest overdrive in Debian's LV2 sets): 60 s of stereo at 48 kHz in blocks of 512 on one core.
// lv2bench times the peer's run loop at its default controls; the device runs on pink noise (on
// silence the chain would go to sleep after two seconds and time nothing). The "_on_signal" twin
// runs the peer in this process on the same pink noise. The device runs its shaper 8x
// oversampled, once with the classic curve and once with the "crunchy" amp.
#include "DeviceBenchSupport.h"
#include "Compare.h"
#include "Lv2InProcess.h"

#include <cstdio>

namespace
{
    constexpr int kOdBlock = 512;
    constexpr const char* kTapeSimulator = "http://calf.sourceforge.net/plugins/TapeSimulator";

    struct OdCase { const char* name; const char* settings; };

    const OdCase kOdCases[] = {
        { "device_overdrive_vs_calf_tape_simulator",
          R"({"entries": [{"type": "overdrive", "character": "classic", "drive_db": 18, "tone": 0.6, "oversample": 8}]})" },
        { "device_overdrive_crunchy_vs_calf_tape_simulator",
          R"({"entries": [{"type": "overdrive", "character": "crunchy", "drive_db": 18, "tone": 0.6, "oversample": 8}]})" },
    };

    bool registerOverdrive (const OdCase& od, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();
        auto inProcess = std::make_shared<std::unique_ptr<devicebench::Lv2InProcess>>();
        const std::string uri = kTapeSimulator, name = std::string (od.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, inProcess, od, name, onSignal, uri]
        {
            std::printf ("%s.settings %s%s\n", name.c_str(), juce::JSON::toString (juce::JSON::parse (od.settings), true).toRawUTF8(),
                         onSignal ? " on pink noise, the peer in process" : " on pink noise (lv2bench runs its plug-in on silence)");
            *engine = std::make_unique<MonitorChain>();
            (*engine)->prepare (devicebench::kDeviceBenchRate, 2, kOdBlock, false);
            (*engine)->setProcessed (true);
            (*engine)->applyMonitorChain (juce::JSON::parse (od.settings), true);

            if (onSignal)
            {
                *inProcess = std::make_unique<devicebench::Lv2InProcess> (uri, std::vector<devicebench::Lv2Setting> {},
                                                                          devicebench::kDeviceBenchRate, kOdBlock);
                std::printf ("%s.peer_settings defaults (in process on the device's signal)\n", name.c_str());
            }
        };
        c.quorvel = [engine] { devicebench::runChain (**engine, kOdBlock, devicebench::devicePinkNoise()); };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [inProcess]
            {
                (*inProcess)->run (devicebench::kDeviceBenchSamples, kOdBlock, devicebench::devicePinkNoise(), nullptr);
            };
            c.skipReason = [uri] { return devicebench::lv2InProcessSkipReason (uri, {}); };
            c.budgetOnly = "the peer is an LV2 plug-in of another design whose output differs from the device's by design; "
                           "the device's sound is checked against its design in the tests";
        }
        else
        {
            c.peerReportedMs = [uri] { return devicebench::lv2benchMs (uri, kOdBlock); };
            c.skipReason = [uri] { return devicebench::lv2SkipReason (uri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's sound is checked against its design in the tests";
        }

        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool overdriveRegistered = []
    {
        for (bool onSignal : { false, true })
            for (const auto& od : kOdCases)
                registerOverdrive (od, onSignal);

        return true;
    }();
}
