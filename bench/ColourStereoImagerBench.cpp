// The imager and the band width against Calf XOver3Band, whose three-band split is the nearest
// peer in Debian's LV2 sets. Each device splits into three bands and moves the side of each (the
// imager) or of one (the band width): at least the work of the peer's split at its defaults.
#include "DevicePeerCases.h"

namespace
{
    constexpr const char* kXover3 = "http://calf.sourceforge.net/plugins/XOver3Band";

    const devicebench::PeerCase kSplitCases[] = {
        { "device_imager_vs_calf_xover3band", kXover3,
          R"({"type": "imager", "width_low": 0.5, "width_mid": 1.2, "width_high": 1.6, "crossover_lo_hz": 150, "crossover_hi_hz": 2000})",
          nullptr },
        { "device_band_width_vs_calf_xover3band", kXover3, R"({"type": "band_width", "band": "mid", "width": 1.5})", nullptr },
    };

    [[maybe_unused]] const bool splitCasesRegistered = devicebench::registerPeerCases (kSplitCases);
}
