// The chain's overdrive against Calf Tape Simulator (a drive stage with filters around it, the
// nearest overdrive in Debian's LV2 sets), its shaper 8x oversampled, once with the classic
// curve and once with the "crunchy" amp.
#include "DevicePeerCases.h"

namespace
{
    constexpr const char* kTapeSimulator = "http://calf.sourceforge.net/plugins/TapeSimulator";

    const devicebench::PeerCase kOdCases[] = {
        { "device_overdrive_vs_calf_tape_simulator", kTapeSimulator,
          R"({"type": "overdrive", "character": "classic", "drive_db": 18, "tone": 0.6, "oversample": 8})", nullptr },
        { "device_overdrive_crunchy_vs_calf_tape_simulator", kTapeSimulator,
          R"({"type": "overdrive", "character": "crunchy", "drive_db": 18, "tone": 0.6, "oversample": 8})", nullptr },
    };

    [[maybe_unused]] const bool overdriveRegistered = devicebench::registerPeerCases (kOdCases);
}
