// The verbs the engineer feed reads from the assistant's moves (their value texts and device
// tags are the session's: tests/core/CoreAgentTurnMovesTests.cpp).
#include "daw/window/DawComponent.h"
#include "tests/support/FeedMoveCases.h"

#include <gtest/gtest.h>

TEST (AppFeedMoves, Verbs)
{
    for (const auto& c : qtest::feedMoveCases)
    {
        EngineerPanel::Move m;
        m.type = c.type;
        m.value = DawComponent::moveValueText (c.type, juce::JSON::parse (c.params));
        EXPECT_EQ (EngineerPanel::FeedView::moveVerb (m), c.verb) << c.type << " " << c.params;
    }

    EngineerPanel::Move spaced;
    spaced.type = "width";
    spaced.value = "   +0.2";
    EXPECT_EQ (EngineerPanel::FeedView::moveVerb (spaced), "widened") << "blanks before the plus";
    spaced.preview = true;
    EXPECT_EQ (EngineerPanel::FeedView::moveVerb (spaced), "widen");
    spaced.verb = "nudged";
    EXPECT_EQ (EngineerPanel::FeedView::moveVerb (spaced), "nudged") << "its own verb shows";
}
