#pragma once

// The assistant's moves as the brain sends them, with the value text the Engineer feed shows
// for each and the verb it reads from that text: one table for the texts' test
// (tests/core/CoreAgentTurnMovesTests.cpp) and the verbs' (tests/app/AppFeedMovesTests.cpp).
namespace qtest
{
    struct FeedMoveCase { const char* type; const char* params; const char* value; const char* verb; };

    inline constexpr FeedMoveCase feedMoveCases[] = {
        { "gain", R"({"delta_db": 0})", "+0.0 dB", "raised" },
        { "gain", R"({"delta_db": -2.4})", "-2.4 dB", "lowered" },
        { "gain", R"({"gain_db": -3})", "GAIN -3.0", "trimmed" },
        { "eq", R"({"band": {"gain_db": 2, "freq_hz": 2500}})", "+2.0 dB @ 2.5 kHz", "opened" },
        { "eq", R"({"band": {"gain_db": -1, "freq_hz": 999.6}})", "-1.0 dB @ 1000 Hz", "cut" },
        { "comp", R"({"threshold_db": -18, "ratio": 4})", "THR -18.0 \xc2\xb7 4.0:1", "tightened" },
        { "deess", R"({"freq_hz": 6000, "range_db": 6})", "@ 6.0 kHz -6.0 dB", "de-essed" },
        { "transpose", R"({"semitones": 3})", "+3 st", "tuned" },
        { "transpose", R"({"semitones": -12})", "-12 st", "tuned" },
        { "mystery", R"({"a_db": 1, "b_c": 2, "d": 3})", "A 1.0 \xc2\xb7 B C 2.0", "set" },
        { "width", R"({"width": 1.2, "time_range_s": [65.3, 130]})", "W 1.20  \xc2\xb7  1:05.3\xe2\x80\x93" "2:10.0", "placed" },
        { "pan", R"({"time_range_s": [-4, 10]})", "0:00.0\xe2\x80\x93" "0:10.0", "panned" },
        { "tilt", R"({"tilt_db": 1.5, "time_range_s": [1]})", "TILT +1.5 dB", "shaped" },
        { "tilt", R"({"tilt_db": 1.5, "time_range_s": [1, 2, 3]})", "TILT +1.5 dB", "shaped" },
    };
}
