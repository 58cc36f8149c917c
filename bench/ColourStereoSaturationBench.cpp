// The chain's saturation, one band and three, against Calf Saturator, at 4x oversampling with
// the curve that does the most work (the tube: asymmetry, knee and tone filter) and a dry blend.
#include "DevicePeerCases.h"

namespace
{
    constexpr const char* kSaturatorUri = "http://calf.sourceforge.net/plugins/Saturator";

    const devicebench::PeerCase kSatCases[] = {
        { "device_saturation_vs_calf_saturator", kSaturatorUri,
          R"({"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4})", nullptr },
        { "device_saturation_bands_vs_calf_saturator", kSaturatorUri,
          R"({"type": "saturation", "curve": "tube", "drive_db": 9, "mix": 0.8, "oversample": 4, "low": {"curve": "warm"}, "mid": {}, "high": {"curve": "hard", "mix": 0.5}})", nullptr },
    };

    [[maybe_unused]] const bool saturationRegistered = devicebench::registerPeerCases (kSatCases);
}
