// The texts of the assistant's moves as the Engineer feed shows them: device tags, value
// texts and time ranges (the verbs the feed reads from them: tests/app/AppFeedMovesTests.cpp).
#include "daw/core/brain/MoveTexts.h"
#include "tests/support/FeedMoveCases.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST (CoreAgentTurnMoves, ValueTextsAndDeviceTags)
{
    for (const auto& c : qtest::feedMoveCases)
        EXPECT_EQ (dawcore::movetexts::valueText (c.type, juce::JSON::parse (c.params)), juce::String::fromUTF8 (c.value))
            << c.type << " " << c.params;

    for (const auto& [type, label] : std::vector<std::pair<const char*, const char*>> {
             { "dynamic_eq", "DYN EQ" }, { "multiband_comp", "MB COMP" }, { "deess", "DE-ESS" },
             { "spectral_denoise", "DENOISE" }, { "transpose", "TRANSP" }, { "send_return", "SEND" },
             { "room_tone", "ROOM TONE" } })
        EXPECT_EQ (dawcore::movetexts::deviceLabel (type), label);
}

TEST (CoreAgentTurnMoves, MoveLevelsReadWithTheirSign)
{
    const struct { double db; const char* text; } cases[] = {
        { 0.0, "+0.0 dB" }, { 1.26, "+1.3 dB" }, { 12.0, "+12.0 dB" }, { -6.04, "-6.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::movetexts::db (c.db, 1), c.text) << c.db;
}
