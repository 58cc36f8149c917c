#pragma once

// The key and tempo label the Engineer's panel shows from the last readout, shared by the
// session's label (tests/core/CoreBrainErrandStartTests.cpp) and the panel that mirrors it
// (tests/app/AppTopBarValuesTests.cpp): whether a readout was taken, its key and tempo, and the
// label (UTF-8).
#include <array>

namespace qtest::keylabel
{
    struct Case
    {
        bool seen;
        const char* key;
        double bpm;
        const char* label;
    };

    inline constexpr std::array<Case, 6> cases {{
        { false, "A min", 120.0, "" },
        { true, "", 120.5, "121 BPM" },
        { true, "", 119.4, "119 BPM" },
        { true, "A min", 0.0, "A min" },
        { true, "A min", 92.0, "A min \xc2\xb7 92 BPM" },
        { true, "", 0.0, "" },
    }};
}
