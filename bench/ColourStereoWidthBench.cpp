// The chain's utility and width against Debian's LV2 stereo tools.
#include "DevicePeerCases.h"

namespace
{
    /** Each device at settings doing at least the work of its peer at the peer's defaults. */
    const devicebench::PeerCase kStereoCases[] = {
        // Calf Stereo Tools: balance, level, mid/side and stereo base per sample with meters; the
        // utility with every part of its path on: gain, width, balance, the eighth-order bass-mono
        // split and the DC filter.
        { "device_utility_vs_calf_stereo_tools", "http://calf.sourceforge.net/plugins/StereoTools",
          R"({"type": "utility", "gain_db": -3, "width": 1.2, "balance": 0.1, "bass_mono": true, "bass_mono_hz": 120, "dc_filter": true})",
          nullptr },
        // Calf Haas Enhancer and MultiSpread: delay- and filter-based widening; the width with its
        // stereoize taps (6 ms: twelve taps) at width 1.5.
        { "device_width_vs_calf_haas_enhancer", "http://calf.sourceforge.net/plugins/HaasEnhancer",
          R"({"type": "width", "width": 1.5, "stereoize": true, "stereoize_ms": 6})", nullptr },
        { "device_width_vs_calf_multispread", "http://calf.sourceforge.net/plugins/MultiSpread",
          R"({"type": "width", "width": 1.5, "stereoize": true, "stereoize_ms": 6})", nullptr },
    };

    [[maybe_unused]] const bool stereoCasesRegistered = devicebench::registerPeerCases (kStereoCases);
}
