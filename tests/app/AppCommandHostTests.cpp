// A command shows what it did through the host its call names: the window when the window
// runs it, another host when a call is given one; the window's own host path rebuilds the
// track views and writes its status line.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/SessionHost.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StatusLines.h"

namespace app_command_host_tests
{
/** Writes down what reaches it, in order. */
struct RecordingHost : dawcore::SessionHost
{
    void status (const juce::String& text) override      { calls.add ("status: " + text); }
    void statusNow (const juce::String& text) override   { calls.add ("now: " + text); }
    void tracksChanged() override                        { calls.add ("tracks changed"); }
    juce::StringArray calls;
};

class AppCommandHost : public qtest::TempHomeTest {};

TEST_F (AppCommandHost, ACommandsRebuildAndStatusLineGoToItsCallsHost)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::StatusLines shown (*w);
    const auto id = dawcmd::idForKey ("track.add_midi");
    ASSERT_GT (id, 0);

    RecordingHost host;
    const auto args = juce::JSON::parse (R"({"name":"Lead","instrument":"none"})");
    dawcmd::Call call (w->getSession(), host, id, args, dawcmd::specForId (id), false);
    const auto reply = dawcmd::sessionCaseFor (id) (call);

    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    ASSERT_EQ (host.calls.size(), 2) << host.calls.joinIntoString (" | ");
    EXPECT_EQ (host.calls[0], "tracks changed");
    EXPECT_TRUE (host.calls[1].startsWith ("now: added MIDI track \"Lead\"")) << host.calls[1];

    // The window heard of neither: it built no strip for the new track and showed no line.
    EXPECT_EQ (w->stripFor ("Lead"), nullptr);
    for (auto& line : shown.settled())
        EXPECT_FALSE (line.contains ("Lead")) << line;

    // The window as host: the rebuild makes the strip.
    w->tracksChanged();
    EXPECT_NE (w->stripFor ("Lead"), nullptr);

    // Run by the window, the command's line is the window's status line and its rebuild the
    // window's: the new track has its strip at once.
    const auto second = w->invokeCommand (id, juce::JSON::parse (R"({"name":"Pad","instrument":"none"})"));
    ASSERT_TRUE ((bool) second["ok"]) << juce::JSON::toString (second);
    EXPECT_NE (w->stripFor ("Pad"), nullptr);
    EXPECT_TRUE (shown.waitFor ([] (const juce::String& line) { return line.startsWith ("added MIDI track \"Pad\""); }))
        << shown.all();
}

TEST_F (AppCommandHost, TheWindowsStatusPathsStayApartAndItsViewChoicesAreTheSnapshots)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::StatusLines shown (*w);
    dawcore::SessionHost& host = *w;

    // At once: the line is shown before the call returns.
    host.statusNow ("said at once");
    EXPECT_EQ (w->shownStatusText(), "said at once");

    // Posted: it shows once the message thread has run what was posted.
    host.status ("posted later");
    EXPECT_EQ (w->shownStatusText(), "said at once");
    EXPECT_TRUE (shown.waitFor ("posted later")) << shown.all();

    // The window has no question of its own yet: no.
    int answers = 0;
    host.ask ("Go on?", [&] (bool yes) { answers += yes ? 10 : 1; });
    EXPECT_EQ (answers, 1);

    // The view choices are the view state the snapshot carries.
    const auto choices = host.viewChoices();
    ASSERT_TRUE (choices.isObject());
    const auto snapshot = w->buildFreshEditSnapshot();

    for (const auto& property : choices.getDynamicObject()->getProperties())
        EXPECT_EQ (juce::JSON::toString (snapshot[property.name]), juce::JSON::toString (property.value)) << property.name.toString();

    for (const auto* key : { "engineer_open", "mixer_open", "dock_open", "tooltips" })
        EXPECT_TRUE (choices.getDynamicObject()->hasProperty (key)) << key;
}
}
