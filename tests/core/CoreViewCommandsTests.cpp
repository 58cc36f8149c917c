// The view commands on a session with no window: the host runs them, after the checks every
// command passes; a host that shows nothing refuses them.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ReplyChecks.h"

#include <cstring>

namespace core_view_commands_detail
{
    /** A host that shows views: it answers each view command it is handed with its id and
        keeps the calls. */
    struct ViewingHost : qtest::KeepingHost
    {
        // The reply carries the id under "shown" so a test can compare it with the id of the key
        // it sent, which proves that key and id belong together on the whole way to the host.
        juce::var viewCommand (int commandId, const juce::var& args) override
        {
            // The arguments are written on one line, so a call made without any is kept as the key
            // followed by " {}", and a call can be compared as one string.
            calls.add (dawcmd::keyForId (commandId) + " " + juce::JSON::toString (args, true));
            auto* reply = new juce::DynamicObject();
            reply->setProperty ("ok", true);
            reply->setProperty ("shown", commandId);
            return juce::var (reply);
        }

        juce::StringArray calls;
    };

    /** A host that keeps the transport's news: the playhead gone home, the loop changed, and
        loops its "selected clips" over 2..3 s when told it has some. */
    struct LoopHost : qtest::KeepingHost
    {
        void playheadReturned() override { ++returns; }
        void loopChanged() override      { ++loopChanges; }

        // Says whether a loop was set. It needs both the flag and the edit; with either missing it
        // returns false and leaves the transport alone, which the command turns into its "nothing
        // to loop" refusal.
        bool loopSelectedClips() override
        {
            if (! clipsSelected || edit == nullptr)
                return false;

            // The range 2..3 s differs from the other ranges the transport test loops (1..3 and
            // 4..5.5), so a reply with these numbers can only have come from here.
            edit->getTransport().setLoopRange ({ tracktion::engine::TimePosition::fromSeconds (2.0),
                                                 tracktion::engine::TimePosition::fromSeconds (3.0) });
            edit->getTransport().looping = true;
            return true;
        }

        // Counters rather than flags, so a test can also show that a refused command sent no news
        // and that a successful one sent it once.
        int returns = 0, loopChanges = 0;
        bool clipsSelected = false;
        // Not owned. It stays null until the test points it at its session's edit, and
        // loopSelectedClips() answers false until then.
        tracktion::engine::Edit* edit = nullptr;
    };

    // The three fixtures differ in the host behind the session: the plain one shows nothing,
    // LoopHost follows the transport, and ViewingHost accepts view commands.
    class CoreViewCommands : public qtest::SessionTest {};
    class CoreViewCommandsTransport : public qtest::SessionTestWith<LoopHost> {};
    class CoreViewCommandsHosted : public qtest::SessionTestWith<ViewingHost> {};

    /** The keys of the catalogue's view commands, in catalogue order. */
    juce::StringArray viewKeys()
    {
        juce::StringArray keys;

        // Rows are picked by id, not by category, so keys filed under another category count too.
        // The order of the table is kept because a test compares the first key with the first call
        // the host received.
        for (auto& row : dawcmd::specs())
            if (dawcmd::isViewCommand (row.id))
                keys.add (row.key);

        return keys;
    }
}

using namespace core_view_commands_detail;

TEST_F (CoreViewCommands, EveryViewRowIsRefusedWithoutAWindow)
{
    // Counted so that the loop cannot pass by matching nothing, for instance after the category is
    // renamed.
    int viewRows = 0;

    for (auto& row : dawcmd::specs())
    {
        // The category is compared by its text; == on C strings would compare addresses.
        if (std::strcmp (row.category, "View") != 0)
            continue;

        ++viewRows;
        EXPECT_TRUE (dawcmd::isViewCommand (row.id)) << row.key;
        const juce::String key (row.key);
        const auto reply = run (key);
        // The default is true, so a reply without an "ok" property fails here instead of passing
        // as a refusal.
        EXPECT_FALSE ((bool) reply.getProperty ("ok", true)) << row.key;
        EXPECT_EQ (reply.getProperty ("error", {}).toString(),
                   key + " needs the session window: it is not one of the commands a session runs on its own");
    }

    EXPECT_GE (viewRows, 40);

    // The arrangement's view keys too; they leave the edit as it was.
    for (auto key : { "arrange.zoom_in", "arrange.playhead_left", "nav.down", "grid.toggle_snap", "arrange.draw_mode" })
        EXPECT_EQ (refused (key), juce::String (key) + " needs the session window: it is not one of the commands a session runs on its own");

    // None of the refused keys moved the playhead, although one of them is a playhead command.
    EXPECT_DOUBLE_EQ (edit().getTransport().getPosition().inSeconds(), 0.0);
}

TEST_F (CoreViewCommandsHosted, TheHostRunsEachViewCommandAfterTheChecks)
{
    const auto keys = viewKeys();
    // Fatal, because keys[0] is read further down. The bound is higher than the 40 rows of the
    // "View" category since these keys are chosen by id.
    ASSERT_GE (keys.size(), 60);

    // Each key is sent without arguments, so this also requires that the common checks let every
    // view command through bare.
    for (auto& key : keys)
        EXPECT_EQ ((int) ok (key)["shown"], dawcmd::idForKey (key)) << key;

    // Equal counts mean that no command was dropped or handed over twice.
    EXPECT_EQ (host.calls.size(), keys.size());
    EXPECT_EQ (host.calls[0], keys[0] + " {}");

    // The host gets the arguments as given; a refusal of the common checks never reaches it.
    ok ("view.mixer_width", R"({"mode": "wide"})");
    EXPECT_EQ (host.calls.strings.getLast(), R"(view.mixer_width {"mode": "wide"})");

    // Emptied so that the checks below speak only of the calls that follow.
    host.calls.clear();
    // An array where a note belongs and a relative path are both turned down with a message,
    // before the host is asked.
    EXPECT_FALSE (refused ("view.sampler_editor", R"({"note": [1, 2]})").isEmpty());
    EXPECT_FALSE (refused ("view.snapshot", R"({"path": "relative/place"})").isEmpty());
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString ("\n");

    // Model commands never reach it.
    run ("transport.stop");
    // The replies of these two are not looked at; what matters is that neither leaves a call in
    // the host's list.
    run ("marker.add", R"({"time_s": 1.0, "name": "A"})");
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString ("\n");
}

TEST_F (CoreViewCommandsTransport, ThePlayheadsEndsAndTheLoopRunWithoutAWindow)
{
    // The clip gives the edit a length, without which its end and its start would be the same
    // place and the two playhead commands could not be told apart.
    ok ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");
    ok ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 6})");
    auto& transport = edit().getTransport();
    const double length = edit().getLength().inSeconds();
    ASSERT_GT (length, 5.9);

    // The playhead to the end and back home; the host shows the return.
    EXPECT_DOUBLE_EQ ((double) ok ("arrange.playhead_end")["position_s"], length);
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), length);
    // Going to the end is not reported as a return; the count rises only with playhead_home below.
    EXPECT_EQ (host.returns, 0);
    EXPECT_DOUBLE_EQ ((double) ok ("arrange.playhead_home")["position_s"], 0.0);
    EXPECT_DOUBLE_EQ (transport.getPosition().inSeconds(), 0.0);
    EXPECT_EQ (host.returns, 1);

    // The loop by numbers, switched by `on`, and its refusals.
    auto reply = ok ("arrange.loop_selection", R"({"start_s": 1, "end_s": 3})");
    EXPECT_TRUE ((bool) reply["loop_on"]);
    EXPECT_DOUBLE_EQ ((double) reply["loop_start_s"], 1.0);
    EXPECT_DOUBLE_EQ ((double) reply["loop_end_s"], 3.0);
    EXPECT_TRUE (transport.looping.get());
    EXPECT_FALSE ((bool) ok ("arrange.loop_selection", R"({"on": false})")["loop_on"]);
    EXPECT_FALSE (transport.looping.get());
    // One change for setting the range 1..3 and one for switching looping off.
    EXPECT_EQ (host.loopChanges, 2);

    // Just the start of the message is compared here; the next test checks the full wording for
    // either missing end.
    EXPECT_TRUE (refused ("arrange.loop_selection", R"({"start_s": 1})").startsWith ("the loop needs both start_s and end_s"));
    EXPECT_EQ (refused ("arrange.loop_selection", R"({"start_s": 2, "end_s": 2})"), "end_s must be after start_s - that range is empty");
    EXPECT_FALSE (transport.looping.get());

    // No arguments: the session's time selection, else the host's selected clips.
    session->arrangeSelection().time = { true, 4.0, 5.5, 0, 0 };
    // Looping was left off above, so loop_on in this reply shows that looping a selection also
    // switches looping on.
    reply = ok ("arrange.loop_selection");
    EXPECT_DOUBLE_EQ ((double) reply["loop_start_s"], 4.0);
    EXPECT_DOUBLE_EQ ((double) reply["loop_end_s"], 5.5);
    EXPECT_TRUE ((bool) reply["loop_on"]);
    // "looped" appears when the host's clips supplied the range, as below, and is left out when
    // the time selection did.
    EXPECT_FALSE (reply.hasProperty ("looped"));

    session->arrangeSelection().time = {};
    // The time selection is cleared and the host has no clips yet, so both sources fail in turn.
    EXPECT_EQ (refused ("arrange.loop_selection"), "nothing to loop - drag across the arrangement or select a clip first");
    host.edit = &edit();
    host.clipsSelected = true;
    reply = ok ("arrange.loop_selection");
    EXPECT_EQ (reply["looped"].toString(), "selected_clip");
    EXPECT_DOUBLE_EQ ((double) reply["loop_start_s"], 2.0);
    EXPECT_DOUBLE_EQ ((double) reply["loop_end_s"], 3.0);
    // The two from before, plus one for the time selection and one for the selected clips. The
    // refusals in between added none.
    EXPECT_EQ (host.loopChanges, 4);
}

TEST_F (CoreViewCommandsTransport, TheLoopsArgumentsAreCheckedAndItsRangeIsSetWithoutSwitchingLooping)
{
    EXPECT_EQ (refused ("arrange.loop_selection", R"({"start_s": 4})"),
               "the loop needs both start_s and end_s - got only start_s (`on` alone switches looping; no arguments loops the time selection)");
    EXPECT_EQ (refused ("arrange.loop_selection", R"({"end_s": 4})"),
               "the loop needs both start_s and end_s - got only end_s (`on` alone switches looping; no arguments loops the time selection)");
    // The end does lie after the start, but by 5 ms, and a range that short is treated as empty
    // too.
    EXPECT_EQ (refused ("arrange.loop_selection", R"({"start_s": 4, "end_s": 4.005})"), "end_s must be after start_s - that range is empty");

    auto& transport = edit().getTransport();
    transport.looping = false;
    // A range together with "on": false stores the range and leaves looping off, so the two can be
    // set independently in one call.
    auto reply = ok ("arrange.loop_selection", R"({"start_s": 4, "end_s": 8, "on": false})");
    EXPECT_DOUBLE_EQ (transport.getLoopRange().getStart().inSeconds(), 4.0);
    EXPECT_DOUBLE_EQ (transport.getLoopRange().getEnd().inSeconds(), 8.0);
    EXPECT_FALSE (transport.looping.get());
    // Compares names and order, so a property added to this reply has to be added here as well.
    EXPECT_EQ (qtest::replies::keysOf (reply).joinIntoString (","), "ok,loop_on,loop_start_s,loop_end_s");
    EXPECT_FALSE ((bool) reply["loop_on"]);
    EXPECT_DOUBLE_EQ ((double) reply["loop_end_s"], 8.0);

    ok ("arrange.loop_selection", R"({"on": true})");
    EXPECT_TRUE (transport.looping.get());
    ok ("arrange.loop_selection", R"({"on": false})");
    EXPECT_FALSE (transport.looping.get());

    // An empty range takes away what "on" would switch, and the command then refuses rather than
    // loop over nothing.
    transport.setLoopRange ({});
    EXPECT_EQ (refused ("arrange.loop_selection", R"({"on": true})"), "there is no loop range to switch on yet - give start_s and end_s");

    // Nothing selected and no range: the assistant is told every way to give one.
    session->turns().active() = true;
    // The text is kept and checked after the flag is put back, so the refusal below runs as the
    // user's again and must give the shorter wording.
    const auto asAgent = refused ("arrange.loop_selection");
    session->turns().active() = false;
    EXPECT_EQ (asAgent, "nothing to loop - no time selection and no clip selected: drag one across the arrangement, select a clip, or give start_s and end_s");
    EXPECT_EQ (refused ("arrange.loop_selection"), "nothing to loop - drag across the arrangement or select a clip first");
}
