#pragma once

// One comparison of a chain device against an LV2 peer from Debian's plug-in sets, in the two
// forms every device benchmark prints: the named line against the time lv2bench reports for the
// peer's run loop at its default controls, and its "_on_signal" twin with the peer run in this
// process on the device's own signal. The device runs one core on 60 s of stereo pink noise at
// 48 kHz, at settings doing at least the peer's work, with the chain kept awake (as in an
// offline render) so that it does its whole work on every block.
#include "Compare.h"
#include "DeviceBenchSupport.h"
#include "Lv2InProcess.h"

#include <cstdio>
#include <memory>
#include <string>

namespace devicebench
{
    /** Calf Saturator, the peer of the chain's saturation and clipper. */
    inline constexpr const char* calfSaturatorUri = "http://calf.sourceforge.net/plugins/Saturator";

    struct PeerCase
    {
        const char* name;       // the comparison's name
        const char* uri;        // the peer's LV2 URI
        const char* entry;      // the device's chain entry (JSON object)
        const char* peerNote;   // printed after the settings: why this peer, when it is not obvious
    };

    inline constexpr int kPeerBlock = 512;

    inline bool registerPeerCase (const PeerCase& d, bool onSignal)
    {
        auto engine = std::make_shared<std::unique_ptr<DeviceChain>>();
        auto peer = std::make_shared<std::unique_ptr<Lv2InProcess>>();
        const std::string uri = d.uri, name = std::string (d.name) + (onSignal ? "_on_signal" : "");

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, peer, d, onSignal, name, uri]
        {
            std::printf ("%s.settings %s on pink noise%s%s%s\n", name.c_str(), d.entry,
                         onSignal ? "; the peer at its defaults in this process on the same noise"
                                  : "; the peer at its defaults timed by lv2bench (on the silence it feeds)",
                         d.peerNote != nullptr ? "; " : "", d.peerNote != nullptr ? d.peerNote : "");
            *engine = std::make_unique<DeviceChain>();
            (*engine)->prepare (kDeviceBenchRate, 2, kPeerBlock, false);
            (*engine)->applyDeviceChain (juce::JSON::parse (juce::String ("{\"entries\": [") + d.entry + "]}"), true);
            (*engine)->setProcessed (true);
            (*engine)->rendering = true;   // no sleep: the device runs every block

            if (onSignal)
                *peer = std::make_unique<Lv2InProcess> (uri, std::vector<Lv2Setting> {}, kDeviceBenchRate, kPeerBlock);
        };
        c.quorvel = [engine] { runChain (**engine, kPeerBlock, devicePinkNoise()); };
        c.repeats = 5;   // the machine may be shared: the median of five turns each

        if (onSignal)
        {
            c.peer = [peer] { (*peer)->run (kDeviceBenchSamples, kPeerBlock, devicePinkNoise()); };
            c.skipReason = [uri] { return lv2InProcessSkipReason (uri, {}); };
            c.budgetOnly = "the peer is an LV2 plug-in of another design whose output differs from the device's by design; "
                           "the device's output is checked against its design in the tests";
        }
        else
        {
            c.peerReportedMs = [uri] { return lv2benchMs (uri, kPeerBlock); };
            c.skipReason = [uri] { return lv2SkipReason (uri); };
            c.budgetOnly = "lv2bench runs the LV2 plug-in in its own process and reports only its time, so there is no peer "
                           "output to compare; the device's output is checked against its design in the tests";
        }

        return benchcmp::add (c);
    }

    /** Registers every case's named line, then every twin. */
    template <size_t N>
    bool registerPeerCases (const PeerCase (&cases)[N])
    {
        for (const bool onSignal : { false, true })
            for (const auto& d : cases)
                registerPeerCase (d, onSignal);

        return true;
    }
}
