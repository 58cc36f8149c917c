// The engineer panel's tokens of a renamed track: resolved again under the new name (its label,
// hint and colour the resolver's), and a token whose track is gone dropped with a line in the
// feed. (A rename carrying the window's views' state along is tests/app/AppTrackVerbsTests.cpp.)
#include "daw/agent/panel/EngineerPanel.h"
#include "tests/support/FeedListing.h"

#include <gtest/gtest.h>

TEST (DawEngineerPanelTokens, ATokenOfARenamedTrackIsResolvedAgainAndAGoneOneDropped)
{
    EngineerPanel panel;
    panel.addToken ("track", "Kick", "Kick", {}, "also work on the track \"Kick\"");
    panel.addToken ("track", "Kick", "Kick again", {}, {});
    panel.addToken ("track", "Gone", "Gone", {}, {});
    panel.addToken ("selection", "sel", "sel", {}, {});
    ASSERT_EQ (panel.getTokens().size(), 3) << "one token per kind and target";

    panel.resolveToken = [] (const juce::String& kind, const juce::String& target)
    {
        EngineerPanel::TokenResolution answer;
        answer.ok = kind == "track" && target != "Gone";
        answer.label = target;
        answer.hint = "also work on the track \"" + target + "\"";
        answer.colour = juce::Colour (0xff12ab9f);
        return answer;
    };
    panel.retargetTokens ("Kick", "Kick In");

    ASSERT_EQ (panel.getTokens().size(), 2);
    EXPECT_EQ (panel.getTokens()[0].label, "Kick In");
    EXPECT_EQ (panel.getTokens()[0].hint, "also work on the track \"Kick In\"");
    EXPECT_EQ (panel.getTokens()[0].colour, juce::Colour (0xff12ab9f));
    EXPECT_EQ (panel.getTokens()[1].kind, "selection");
    EXPECT_EQ (qtest::feedTexts (panel).joinIntoString ("|"), juce::String::fromUTF8 ("the attached track Gone is gone \xe2\x80\x94 token removed"));
}
