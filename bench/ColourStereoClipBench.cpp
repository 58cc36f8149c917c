// The chain's clipper against Calf Saturator: Debian's LV2 sets have no clipper, and the
// saturator is the nearest static shaper among them. The clipper drives by 6 dB into a soft knee
// (its whole law at work on every sample), at the base rate and at twice it.
#include "DevicePeerCases.h"

namespace
{
    constexpr const char* kNoClipper = "the peer is Calf Saturator, the nearest static shaper in Debian's LV2 sets (none has a clipper)";

    const devicebench::PeerCase kClipCases[] = {
        { "device_clip_vs_calf_saturator", devicebench::calfSaturatorUri, R"({"type": "clip", "gain_db": 6, "clip_pct": 70, "softness": 0.5})", kNoClipper },
        { "device_clip_os2_vs_calf_saturator", devicebench::calfSaturatorUri,
          R"({"type": "clip", "gain_db": 6, "clip_pct": 70, "softness": 0.5, "oversample": 2})", kNoClipper },
    };

    [[maybe_unused]] const bool clipCasesRegistered = devicebench::registerPeerCases (kClipCases);
}
