// The lines the assistant's turns show: a run's working line and a landed Auto Mix's summary.
#include "daw/core/TurnLines.h"

#include <gtest/gtest.h>

namespace core_turn_lines_detail
{
    // The expected texts spell the ellipsis, middle dot and warning sign as UTF-8 bytes.
    // juce::String's plain const char* constructor is meant for ASCII, so those bytes have to be
    // decoded here to compare equal.
    juce::String u8t (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace core_turn_lines_detail;

TEST (CoreTurnLines, WorkingAndSummaryLines)
{
    // The brief is looked at before the agent: "ARRANGE" in capitals and "structure" both give the
    // arranging line, whichever agent runs. Only the mixing line depends on the agent, with
    // "claude" named and "rule" not.
    const struct { const char* brief; const char* agent; const char* text; } working[] = {
        { "ARRANGE the chorus", "claude", "agent arranging\xe2\x80\xa6" },
        { "please structure the song", "rule", "agent arranging\xe2\x80\xa6" },
        { "more air", "claude", "agent (Claude) mixing\xe2\x80\xa6" },
        { "more air", "rule", "agent mixing\xe2\x80\xa6" },
    };

    for (const auto& c : working)
        EXPECT_EQ (dawcore::turnlines::runWorking (c.brief, c.agent), u8t (c.text)) << c.brief;

    // One printed part reads "1 MIDI part", two read "2 MIDI parts". Two refusals are counted but
    // only the first reason is quoted, so "x" does not appear. Print problems come before
    // refusals. Empty or absent fields add no segment, which leaves the bare "Auto Mix applied".
    const struct { const char* end; const char* summary; } mixes[] = {
        { R"({"printed": ["Keys"], "refused": ["no limiter on drums", "x"], "left_out": "the bass stayed put"})",
          "Auto Mix applied \xc2\xb7 1 MIDI part printed to audio (the MIDI tracks are muted)"
          " \xc2\xb7 \xe2\x9a\xa0 2 steps were refused by the guardrails: no limiter on drums \xc2\xb7 the bass stayed put" },
        { R"({"printed": ["a", "b"], "print_problems": ["b clipped"], "refused": ["one"]})",
          "Auto Mix applied \xc2\xb7 2 MIDI parts printed to audio (the MIDI tracks are muted)"
          " \xc2\xb7 \xe2\x9a\xa0 b clipped \xc2\xb7 \xe2\x9a\xa0 1 step was refused by the guardrails: one" },
        { R"({"printed": [], "left_out": ""})", "Auto Mix applied" },
    };

    for (const auto& c : mixes)
        EXPECT_EQ (dawcore::turnlines::autoMixSummary (juce::JSON::parse (c.end)), u8t (c.summary)) << c.end;
}

TEST (CoreTurnLines, TheWorkingLinePrefersTheDetailThenAFreshStatus)
{
    // Large enough that taking off the greatest age, 10000, cannot wrap the unsigned time below
    // zero.
    const juce::uint32 now = 100000;
    // With no phase the status shows at any of these ages, even over a detail. With a phase, a
    // detail wins; then a status counts as fresh at 4999 ms and stale at 5000. The 9000 ms old
    // "Mixing the drums" still shows, as its text carries the phase.
    const struct { const char* phase; const char* detail; const char* status; int ageMs; const char* expected; } cases[] = {
        { "", "detail", "the status", 10000, "the status" },
        { "Mixing", "bus 2 of 4", "the status", 100, "bus 2 of 4" },
        { "Mixing", "", "the status", 4999, "the status" },
        { "Mixing", "", "the status", 5000, "Mixing" },
        { "Mixing", "", "Mixing the drums", 9000, "Mixing the drums" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::turnlines::workingLine (c.phase, c.detail, c.status, now - (juce::uint32) c.ageMs, now), juce::String (c.expected))
            << c.phase << "/" << c.detail << "/" << c.ageMs;

    EXPECT_EQ (dawcore::turnlines::workingLine ("Mixing", {}, "older", 0, now), "Mixing") << "a status without a time is not fresh";
}
