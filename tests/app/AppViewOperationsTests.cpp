// The view commands reach the window's own view operations: every one has an operation and
// no command case, and one view key of each group of operations does what it does through
// the window's frame and through its session's run alike; the arrangement keys that move the
// transport run as the session's cases in the window too.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/mixer/MeterLook.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "daw/window/viewcommands/ViewCall.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace view_operations_test
{
    // Opens a window on a new song with one "Bass" track for each test and runs commands in it by
    // either of two paths. The meter style is shared by the whole process, so it is saved when the
    // fixture is constructed and put back in TearDown.
    class AppViewOperations : public qtest::TempHomeTest
    {
    public:
        std::unique_ptr<DawComponent> w;
        meterlook::Style styleWas = meterlook::current();

        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Bass" });
            w->buildTrackUI();
        }

        void TearDown() override
        {
            // The window goes first, while the song's folder and the meter style it was using are
            // still in place.
            w.reset();
            meterlook::current() = styleWas;
            qtest::TempHomeTest::TearDown();
        }

        /** Runs the command by key, through the window's frame or through its session's run. */
        juce::var run (const char* key, const char* args, bool throughSession)
        {
            const auto given = juce::JSON::parse (args);
            // The two paths take the command differently, the session by its key and the frame by
            // the id looked up from that key. Both return the reply, so one set of checks serves
            // both.
            return throughSession ? w->getSession().run (key, given) : w->invokeCommand (dawcmd::idForKey (key), given);
        }

        static juce::String text (const juce::var& v)  { return juce::JSON::toString (v, true); }
    };
}

using namespace view_operations_test;

TEST_F (AppViewOperations, EveryViewCommandHasAViewOperationAndNoCommandCase)
{
    int views = 0;

    // Walks the whole catalogue, so a command added later is checked without a new line here. A
    // view command needs a view operation and must have no session case; for any other command
    // only the absence of a view operation is checked.
    for (auto& row : dawcmd::specs())
    {
        if (! dawcmd::isViewCommand (row.id))
        {
            EXPECT_EQ (dawwindow::viewOperationFor (row.id), nullptr) << row.key << " is no view command";
            continue;
        }

        ++views;
        EXPECT_NE (dawwindow::viewOperationFor (row.id), nullptr) << row.key;
        EXPECT_EQ (dawcmd::sessionCaseFor (row.id), nullptr) << row.key;
    }

    // The exact count catches a command that stops being a view command and loses its operation at
    // the same time, which the loop would accept. It has to change whenever a view command is
    // added or removed.
    EXPECT_EQ (views, 60);

    // The arrangement's keys that move the transport are the session's.
    for (auto* key : { "arrange.playhead_home", "arrange.playhead_end", "arrange.loop_selection" })
    {
        // These keys sound like view commands but belong to the session, so both halves are
        // checked: not a view command, and a session case exists.
        EXPECT_FALSE (dawcmd::isViewCommand (dawcmd::idForKey (key))) << key;
        EXPECT_NE (dawcmd::sessionCaseFor (dawcmd::idForKey (key)), nullptr) << key;
    }
}

TEST_F (AppViewOperations, EachGroupsViewKeyReachesItsOperationByEitherPath)
{
    struct Case
    {
        const char* key;
        const char* args;
        // Judges a case by the window's state, by the reply, or by both, right after the command
        // ran.
        std::function<bool (AppViewOperations&, const juce::var& reply)> done;
    };

    // The cases run in order and the list runs twice. Browser and meter style are each switched
    // away and back, so the second path starts with the browser shown and the style solid, and its
    // first switch has something to change. The synth editor case expects a refusal: the error
    // text alone shows that the operation was reached.
    const Case cases[] = {
        { "view.toggle_browser", R"({"on": false})",
          [] (AppViewOperations& t, const juce::var& reply) { return ! t.w->browserShown && (bool) reply["ok"]; } },
        { "view.toggle_browser", R"({"on": true})",
          [] (AppViewOperations& t, const juce::var&) { return t.w->browserShown; } },
        { "view.synth_editor", R"({"track": "Bass"})",
          [] (AppViewOperations&, const juce::var& reply)
          { return reply["error"].toString().startsWith ("track has no VESSOM synth"); } },
        { "grid.toggle_snap", R"({"on": false})",
          [] (AppViewOperations& t, const juce::var& reply) { return ! t.w->arrangeView->snapOn && ! (bool) reply["snap"]; } },
        { "arrange.zoom_in", "{}",
          [] (AppViewOperations& t, const juce::var& reply)
          { return ! t.w->arrangeView->zoomHistory.empty() && reply.hasProperty ("view_end_s"); } },
        { "view.meter_style", R"({"style": "dots"})",
          [] (AppViewOperations&, const juce::var&) { return meterlook::current() == meterlook::Style::dots; } },
        { "view.meter_style", R"({"style": "solid"})",
          [] (AppViewOperations&, const juce::var&) { return meterlook::current() == meterlook::Style::solid; } },
    };

    for (bool throughSession : { false, true })
    {
        // Undoes what the previous path left behind. With snap still off or an old zoom in the
        // history, those two cases would pass even if the command did nothing.
        w->arrangeView->snapOn = true;
        w->arrangeView->zoomHistory.clear();

        for (auto& c : cases)
        {
            const auto reply = run (c.key, c.args, throughSession);
            EXPECT_TRUE (c.done (*this, reply)) << c.key << " " << c.args << (throughSession ? " (session)" : " (frame)") << " -> "
                                                << text (reply);
        }
    }
}

TEST_F (AppViewOperations, ThePlayheadsEndsAndTheLoopAreTheSessionsInTheWindowToo)
{
    ASSERT_TRUE ((bool) run ("track.add_midi", R"({"name": "Keys", "instrument": "none"})", false)["ok"]);
    // The six-second clip gives the edit its length. In an edit of no length, the playhead's end
    // and home would be the same place and the checks below would prove nothing.
    ASSERT_TRUE ((bool) run ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 6})", false)["ok"]);
    auto& transport = w->getEdit()->getTransport();
    const double length = w->getEdit()->getLength().inSeconds();
    ASSERT_GT (length, 5.9);

    for (bool throughSession : { false, true })
    {
        // The end comes before home so that the playhead has somewhere to return from: in each
        // pass it goes to the full length and then back to 0. The reply and the transport are
        // checked separately, since a reply could name a position the transport never took.
        EXPECT_DOUBLE_EQ ((double) run ("arrange.playhead_end", "{}", throughSession)["position_s"], length);
        EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), length);

        // Set by hand, as if following had been suspended, so that the check after the move home
        // can see it cleared.
        w->arrangeView->followSuspended = true;
        EXPECT_DOUBLE_EQ ((double) run ("arrange.playhead_home", "{}", throughSession)["position_s"], 0.0);
        EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), 0.0);
        EXPECT_FALSE (w->arrangeView->followSuspended) << "the arrangement follows the playhead home again";

        // The range is given in the arguments, so the loop doesn't depend on anything selected in
        // the arrangement.
        const auto loop = run ("arrange.loop_selection", R"({"start_s": 1.5, "end_s": 2.5})", throughSession);
        EXPECT_TRUE ((bool) loop["loop_on"]) << text (loop);
        EXPECT_DOUBLE_EQ (transport.getLoopRange().getStart().inSeconds(), 1.5);
        EXPECT_DOUBLE_EQ (transport.getLoopRange().getEnd().inSeconds(), 2.5);
        // Turning the loop off also ends the pass with it off, so the second path's "loop_on" has
        // to come from its own call.
        EXPECT_FALSE ((bool) run ("arrange.loop_selection", R"({"on": false})", throughSession)["loop_on"]);
    }
}
