// The host a session reaches what shows it through: what a host that shows nothing answers,
// and what a host that overrides only some of it still gets.
#include "daw/core/SessionHost.h"

#include <gtest/gtest.h>

namespace core_session_host_tests
{
/** Keeps the status lines it is given; everything else as the defaults have it. */
struct StatusOnlyHost : dawcore::SessionHost
{
    void status (const juce::String& text) override { lines.add (text); }
    juce::StringArray lines;
};

TEST (CoreSessionHost, TheNullHostAnswersEveryQuestionNoAtOnceAndShowsNoViews)
{
    dawcore::NullHost host;
    int answers = 0;
    bool yes = true;

    host.ask ("Replace the drum kit?", [&] (bool answer) { ++answers; yes = answer; });

    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (yes);
    EXPECT_TRUE (host.viewChoices().isVoid());

    // A question nobody waits for is dropped, not called.
    EXPECT_NO_THROW (host.ask ("unanswered", nullptr));
}

TEST (CoreSessionHost, AStatusLineShownAtOnceReachesAHostThatOnlyTakesStatusLines)
{
    StatusOnlyHost host;
    dawcore::SessionHost& asHost = host;

    asHost.status ("posted");
    asHost.statusNow ("at once");
    asHost.feed (juce::var ("not a status line"));
    asHost.tracksChanged();

    EXPECT_EQ (host.lines, juce::StringArray ({ "posted", "at once" }));
}
}
