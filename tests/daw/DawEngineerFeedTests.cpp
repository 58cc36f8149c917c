// The engineer feed's model: the line calls, the block list's trimming, block heights, the
// calls of an agent run, tool lines that fold, plans and the streamed reply.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"

#include <gtest/gtest.h>

namespace
{
    using Block = EngineerPanel::FeedView::Block;
    using Kind = EngineerPanel::FeedView::Kind;

    // The literals below hold raw UTF-8 bytes, while juce::String's constructor from a plain char
    // pointer is meant for ASCII, so text with special characters has to come through here.
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    /** A panel made on its own with a clock the test sets. */
    class DawEngineerFeed : public ::testing::Test
    {
    protected:
        // `panel` is a member and so is already built when this runs; only what it does from here
        // on sees the test's clock.
        void SetUp() override     { feedclock::set ([this] { return now; }); }
        // The clock function holds `this`, so it must be taken out before the fixture is
        // destroyed.
        void TearDown() override  { feedclock::set ({}); }

        // Milliseconds. A test moves time on by adding to it, and nothing else does, so reveal
        // times can be compared exactly.
        juce::uint32 now = 100000;
        EngineerPanel panel;

        // The panel's own vector, not a copy, so tests can alter blocks in place. Adding a block
        // may move the elements, which is why the tests index afresh after each call.
        std::vector<Block>& blocks()  { return panel.feed.blocks; }

        // Moves made here differ only in stem, reason and preview flag. The same stem and reason
        // therefore make equal moves, as when a move shown live is handed over again at the end of
        // a run.
        static EngineerPanel::Move move (const juce::String& stem, const juce::String& why = {}, bool preview = false)
        {
            EngineerPanel::Move m;
            m.type = "gain";
            m.dev = "GAIN";
            m.stem = m.track = stem;
            m.value = "+1.0 dB";
            m.why = why;
            m.preview = preview;
            return m;
        }

        // Gives the feed's shape as numbers from top to bottom. As the tests use them, 0 is a user
        // line, 2 the live row, 3 a move, 4 a tool line, 5 prose, 6 a delta, 7 an action row, 8 a
        // meta line and 10 a plan. So "4,2" is one tool line above the live row.
        juce::String kinds() const
        {
            juce::StringArray k;

            for (const auto& b : panel.listBlocks())
                k.add (juce::String (b.kind));

            return k.joinIntoString (",");
        }
    };
}

TEST_F (DawEngineerFeed, StatusLinesAndAppendRouteAndCollapse)
{
    // The repeat marker includes its two leading spaces; the count follows it directly, as in
    // "saved" shown three times.
    const auto times = u8 ("  \xc3\x97");

    panel.statusLine ("saved");
    // A line is measured for a width, so the feed needs one, and a layout pass, before statusWidth
    // can be checked.
    panel.feed.setLaidOutWidth (300);
    panel.feed.relayout();
    ASSERT_EQ (blocks().back().statusWidth, 300) << "measured once";
    // An impossible height, planted so that a positive one afterwards can come only from measuring
    // again. A repeat changes the text by adding a count, so the old height can't be kept.
    blocks().back().statusHeight = -5;
    panel.statusLine ("saved");
    EXPECT_GT (blocks().back().statusHeight, 0) << "a repeat re-measures the line";
    panel.statusLine ("saved");
    ASSERT_EQ (blocks().size(), 1u);
    EXPECT_EQ (blocks()[0].text, "saved" + times + "3");

    panel.midTurnStatus ("saved");
    EXPECT_EQ (blocks().size(), 2u) << "an ephemeral and an ordinary status stay apart";
    EXPECT_TRUE (blocks()[1].ephemeral);

    panel.clearFeed();
    // The count is read back from the line's own text: a line that already ends in 2 goes to 3 on
    // the next repeat, though only two calls were made.
    panel.statusLine ("done" + times + "2");
    panel.statusLine ("done");
    EXPECT_EQ (blocks().back().text, "done" + times + "3") << "compared on the part before the marker";

    // What follows the leading mark matters. The first mark with a space gives a status without
    // the mark, and without the space the line is dropped. The user mark without a space still
    // adds a user block, but an empty one. The warning keeps its mark in the text and becomes
    // ephemeral.
    struct Case { const char* text; size_t added; int kind; const char* shown; bool ephemeral; };
    const Case cases[] = {
        { "\xc2\xb7 word", 1, Kind::status, "word", false },
        { "\xc2\xb7word", 0, 0, "", false },
        { "\xe2\x96\xb8word", 1, Kind::user, "", false },
        { "\xe2\x96\xb8 hello there", 1, Kind::user, "hello there", false },
        { "\xe2\x9a\xa0 careful", 1, Kind::status, "\xe2\x9a\xa0 careful", true },
        { "plain reply", 1, Kind::prose, "plain reply", false },
    };

    for (const auto& c : cases)
    {
        panel.clearFeed();
        panel.append (u8 (c.text));
        ASSERT_EQ (blocks().size(), c.added) << c.text;

        // A dropped line leaves the feed empty, so there is no first block to look at.
        if (c.added == 0)
            continue;

        EXPECT_EQ (blocks()[0].kind, c.kind) << c.text;
        EXPECT_EQ (blocks()[0].text, u8 (c.shown)) << c.text;
        EXPECT_EQ (blocks()[0].ephemeral, c.ephemeral) << c.text;
    }

    panel.clearFeed();
    panel.statusLine ("   ");
    EXPECT_TRUE (blocks().empty()) << "a blank status adds nothing";

    // The words are matched with regard to case: "it failed" is an error, "Failed to go" is not.
    for (const auto& [text, error] : std::vector<std::pair<juce::String, bool>> {
             { u8 ("\xe2\x9a\xa0 x"), true }, { "an error here", true }, { "it failed", true }, { "rejected", true },
             { "Failed to go", false }, { "fine", false } })
        EXPECT_EQ (EngineerPanel::isErrorStatus (text), error) << text;

    // The second argument is the number of decimals, so 1.5 with 2 becomes $1.50, and the last one
    // adds the prefix in front of the amount.
    EXPECT_EQ (EngineerPanel::spendText (1.5, 2, true), u8 ("\xe2\x89\x88 API $1.50"));
    EXPECT_EQ (EngineerPanel::spendText (0.012, 3, false), "$0.012");
}

// Up to 1240 blocks are left alone; an add that brings the feed to 1241 cuts it back towards 1200.
// The cut prefers to begin at a user line so that the feed does not open in the middle of a turn.
// The texts are numbered because equal status lines in a row would fold into one block and spoil
// the counts.
TEST_F (DawEngineerFeed, TrimmingKeepsTheLiveRowAndTheTranscript)
{
    // 1239 blocks with a user line at 50, then a live row with a streamed block before it.
    for (int i = 0; i < 1238; ++i)
        i == 50 ? panel.userLine ("turn " + juce::String (i)) : panel.statusLine ("line " + juce::String (i));

    // The live row is block 1238 at first. The streamed block is then put in before it, which
    // makes that one 1238 and the live row 1239.
    panel.beginRun ("working");
    panel.streamDelta ("t", "streamed words");
    panel.flushStream();
    ASSERT_EQ (blocks().size(), 1240u);
    ASSERT_EQ (panel.streamBlock, 1238);
    ASSERT_EQ (panel.feed.liveIndex, 1239);

    // 1241 blocks less the 1200 to keep gives an earliest cut at 41. The first user line from
    // there is number 50, so 50 blocks go and 1191 stay.
    panel.statusLine ("the one that trims");
    ASSERT_EQ (blocks().size(), 1241u - 50u);
    EXPECT_EQ (blocks()[0].text, "turn 50") << "the feed starts at the first user line at or after 41";
    EXPECT_EQ (blocks()[(size_t) panel.feed.liveIndex].kind, Kind::live);
    // Indices held outside the list must move by the same 50, or the next delta would be written
    // into the wrong block.
    EXPECT_EQ (panel.streamBlock, 1238 - 50);
    EXPECT_EQ (panel.savedHeadEntries, 50);

    juce::MemoryOutputStream out;
    // Trimming shortens only what is displayed. The 50 removed entries are written first, so entry
    // 50 of the transcript is the feed's present first block.
    panel.writeHistoryJson (out);
    const auto written = juce::JSON::parse (out.toString());
    ASSERT_TRUE (written.isArray());
    EXPECT_EQ (written[0]["t"].toString(), "line 0") << "the trimmed blocks lead the transcript";
    EXPECT_EQ (written[50]["t"].toString(), "turn 50");

    // Without a user line from the cut on, exactly 1200 stay; inserting before the live row
    // never trims, the next add does.
    panel.clearFeed();

    for (int i = 0; i < 1239; ++i)
        panel.statusLine ("s" + juce::String (i));

    // 1239 lines and the live row make 1240, and the two insertions 1242. The next add makes 1243,
    // and with no user line to begin at, exactly 43 are cut.
    panel.beginRun ("working");
    panel.midTurnStatus ("inserted");
    panel.midTurnStatus ("inserted again");
    EXPECT_EQ (blocks().size(), 1242u);
    panel.statusLine ("next add");
    EXPECT_EQ (blocks().size(), 1200u);
    EXPECT_EQ (blocks()[(size_t) panel.feed.liveIndex].kind, Kind::live);
}

TEST_F (DawEngineerFeed, BlockHeightsAtTheFeedWidth)
{
    const int W = 300;
    // Heights depend on the width, so it is set before anything is measured.
    panel.feed.setLaidOutWidth (W);

    const auto heightOf = [this] (Block b) { return panel.feed.blockHeight (b); };
    const auto make = [] (int kind) { Block b; b.kind = kind; return b; };

    auto folded = make (Kind::user);
    folded.folded = true;
    EXPECT_EQ (heightOf (std::move (folded)), 26);
    EXPECT_EQ (heightOf (make (Kind::live)), 26);
    EXPECT_EQ (heightOf (make (Kind::delta)), 24);
    EXPECT_EQ (heightOf (make (Kind::verbs)), 24);
    EXPECT_EQ (heightOf (make (Kind::meta)), 20);

    auto plan = make (Kind::plan);
    plan.steps = { "a", "b", "c" };
    EXPECT_EQ (heightOf (std::move (plan)), 64);

    // A plain "done" is not drawn as a result, so the line has the single height of 20. A real
    // result makes it 38, and the two sound files add 36.
    auto tool = make (Kind::tool);
    tool.toolNow = "done";
    EXPECT_EQ (heightOf (std::move (tool)), 20);
    auto toolWithResult = make (Kind::tool);
    toolWithResult.toolNow = "+3.0 dB";
    toolWithResult.soundFiles = { "a.wav", "b.wav" };
    EXPECT_EQ (heightOf (std::move (toolWithResult)), 38 + 36);

    // Pictures: max(1, (W - 10) / 78) per row, 78 a row plus 4.
    auto user = make (Kind::user);
    user.text = "hi";
    user.pictureFiles = { "1", "2", "3", "4" };
    // At width 300 this is 290 / 78, so 3 pictures to a row. Four pictures then need 2 rows, which
    // add 2 * 78 + 4 = 160 to the text height and its 24 of padding.
    const int perRow = juce::jmax (1, (W - 10) / 78);
    feedtext::Layout layout;
    layout.build ("hi", W, 16);
    EXPECT_EQ (heightOf (std::move (user)), layout.height + 24 + 78 * ((4 + perRow - 1) / perRow) + 4);

    // Moves that share a reason draw it once, under the last one.
    const auto shortWhy = juce::String ("tame it");
    const auto longWhy = juce::String::repeatedString ("a much longer reason ", 8);

    for (const auto& why : { shortWhy, longWhy })
    {
        panel.clearFeed();
        panel.feed.setLaidOutWidth (W);
        // With an empty note only the two moves are added, which is why the size is exactly 2.
        panel.recoveredMoves ({ move ("Bass", why), move ("Bass", why) }, {});
        ASSERT_EQ (blocks().size(), 2u);
        EXPECT_FALSE (blocks()[0].showWhy);
        EXPECT_EQ (panel.feed.blockHeight (blocks()[0]), 20);
        // Whether the reason wraps depends on the font's measurements, so it is worked out here
        // and not assumed. At width 300 there are 276 pixels for it; a wider reason takes a second
        // line and 16 more in height.
        const bool wide = (int) std::ceil (EngineerPanel::FeedView::whyFont().getStringWidthFloat (why)) > juce::jmax (W, 64) - 24;
        EXPECT_EQ (panel.feed.blockHeight (blocks()[1]), wide ? 55 : 39) << why;
    }

    // The last pass used the long reason. Without this check the loop would also pass if neither
    // reason were wide enough to wrap.
    EXPECT_EQ (panel.feed.blockHeight (blocks()[1]), 55) << "the long reason wraps";

    // A folded user line hides its turn from the content height.
    panel.clearFeed();
    panel.feed.setLaidOutWidth (W);
    panel.userLine ("first");
    panel.statusLine ("inside");
    panel.userLine ("second");
    const int open = panel.feed.contentHeight();
    blocks()[0].folded = true;
    panel.feed.relayout();
    const int statusHeight = blocks()[1].statusHeight;
    feedtext::Layout first;
    first.build ("first", W, 16);
    // Folding takes away the status line inside the turn and the full height of the user line,
    // then adds 26 for the folded row. "second" starts a new turn and keeps its height.
    EXPECT_EQ (panel.feed.contentHeight(), open - statusHeight - (first.height + 24) + 26);
}

TEST_F (DawEngineerFeed, RunEndRevealsItsBlocksInOrder)
{
    // Two of the three final moves are shown live first, so that endRun has to tell moves already
    // on screen from new ones.
    panel.beginRun (u8 ("working\xe2\x80\xa6"));
    panel.liveMove (move ("Bass"));
    panel.liveMove (move ("Drums"));
    now += 2500;
    const auto t = now;
    // Bass and Drums are not added again and keep a reveal time of 0. Only Vox is new and appears
    // 200 ms after the end; prose, action row and meta line follow in feed order at 540, 1045 and
    // 1165 ms. The 2500 ms added to the clock become the "2.5 s" in the meta line.
    panel.endRun ({ move ("Bass"), move ("Drums"), move ("Vox") }, "one two three four five", {}, {}, "2 passes", true, "g1");

    EXPECT_EQ (kinds(), "3,3,3,5,7,8");
    EXPECT_EQ (panel.feed.liveIndex, -1);
    EXPECT_EQ (blocks()[0].revealAt, 0u);
    EXPECT_EQ (blocks()[1].revealAt, 0u);
    EXPECT_EQ (blocks()[2].revealAt, t + 200);
    EXPECT_EQ (blocks()[2].stem, "Vox");
    EXPECT_EQ (blocks()[3].revealAt, t + 540);
    EXPECT_EQ (blocks()[4].revealAt, t + 1045);
    EXPECT_EQ (blocks()[5].revealAt, t + 1165);
    EXPECT_EQ (blocks()[5].text, u8 ("2.5 s \xc2\xb7 2 passes"));
    // The action row jumps to the stem of the run's first move.
    EXPECT_EQ (blocks()[4].jumpStem, "Bass");

    // The second run adds blocks 6 to 9, so its action row is block 8. Only the newest run can be
    // undone or compared, hence block 4 loses both offers.
    panel.endRun ({ move ("Keys") }, {}, "LUFS -14.0", "-12.0", {}, true, "g2");
    EXPECT_TRUE (blocks()[4].undoId.isEmpty()) << "the older action row loses undo run";
    EXPECT_FALSE (blocks()[4].offerCompare) << "and a/b";
    EXPECT_EQ (kinds(), "3,3,3,5,7,8,3,6,7,8") << "move, delta, action row and meta line";
    EXPECT_EQ (blocks()[8].undoId, "g2");
    EXPECT_TRUE (blocks()[8].offerCompare);

    panel.clearFeed();
    // No run is open and no start time is set, so there is nothing to say in a meta line and only
    // the action row appears.
    panel.feed.liveStartMs = 0;
    panel.endRun ({}, {}, {}, {}, {}, false, {});
    EXPECT_EQ (kinds(), "7") << "an empty end still has its action row";

    // beginRun while live replaces the live row and forgets what streamed unsealed.
    panel.beginRun ("one");
    panel.streamDelta ("t1", "half a thought");
    panel.beginRun ("two");
    EXPECT_EQ (std::count_if (blocks().begin(), blocks().end(), [] (const Block& b) { return b.kind == Kind::live; }), 1);
    EXPECT_FALSE (panel.streamActive);
    EXPECT_TRUE (panel.streamPending.isEmpty());
    EXPECT_EQ (panel.runText, "two");

    // A proposal marks its moves as previews and keeps older offers.
    panel.offerPrintMidi ("brief");
    // Adds four blocks: two moves, the prose and the action row. Counted from the end, the moves
    // are at -4 and -3, and the print offer made before them is at -5. Unlike the end of a run, a
    // proposal leaves that earlier offer alone.
    panel.askPreview ({ move ("Bass"), move ("Vox") }, "try this", true, juce::var ("plan"), "the ask");
    EXPECT_TRUE (blocks()[blocks().size() - 5].offerPrint) << "older rows keep their offers";
    EXPECT_TRUE (blocks()[blocks().size() - 4].preview);
    EXPECT_TRUE (blocks()[blocks().size() - 3].preview);
    EXPECT_EQ (blocks().back().kind, Kind::verbs);
    EXPECT_TRUE (blocks().back().offerDoIt);
    EXPECT_TRUE (blocks().back().offerSkip);
    EXPECT_EQ (blocks().back().proposalText, "the ask");

    const auto count = blocks().size();
    // An empty undo id and a delta without a new value are ignored; neither leaves an empty row.
    panel.offerUndoRun ("");
    panel.deltaLine ("was", "");
    EXPECT_EQ (blocks().size(), count);

    panel.clearFeed();
    // The note comes first and the moves after it. They have no reveal delay, since they are
    // recovered and not the end of a run being played out.
    panel.recoveredMoves ({ move ("Bass"), move ("Vox") }, "stopped mid-turn");
    EXPECT_EQ (kinds(), "1,3,3");
    EXPECT_EQ (blocks()[1].revealAt, 0u);
    EXPECT_EQ (blocks()[2].revealAt, 0u);
}

TEST_F (DawEngineerFeed, LikeToolCallsFoldIntoOneLine)
{
    // Calls fold together when they share the first field, the key. The label and the plural noun
    // build the heading, as in "Bass device  2 params", and the last field is the item, set anew
    // for each call.
    const EngineerPanel::ToolFold fold { "device.set|Bass", "Bass device", "params", "" };
    const auto call = [this, &fold] (const juce::String& item, bool ok = true)
    {
        auto f = fold;
        f.item = item;
        // toolCall returns a number that stands for this call. toolDone finds its line by that
        // number, even when the line has been folded into an earlier one.
        const int n = panel.toolCall ("device.set", "set", "Bass", {}, {}, {}, f);
        panel.toolDone (n, ok, {}, ok ? "+1.0 dB" : "failed", ok ? juce::String() : juce::String ("no such param"));
        return n;
    };

    panel.beginRun ("working");
    call ("eq gain");
    call ("comp thr");
    ASSERT_EQ (kinds(), "4,2");
    EXPECT_EQ (blocks()[0].target, "Bass device  2 params");
    call ("width");
    EXPECT_EQ (blocks()[0].target, "Bass device  3 params");
    call ("pan");
    call ("tilt");
    // Only the first three results are written out and the rest are counted, so five calls end in
    // "+2". The detail still has one entry for each call.
    EXPECT_EQ (blocks()[0].toolNow, "eq gain +1.0 dB  comp thr +1.0 dB  width +1.0 dB  +2");
    EXPECT_EQ (blocks()[0].detail.size(), 5);
    EXPECT_EQ (blocks()[0].foldCount, 5);

    panel.clearFeed();
    panel.beginRun ("working");
    call ("a");
    // The failed call stays on a line of its own so that its error can be seen. The next good call
    // neither joins it nor reaches back over it to "a".
    call ("b", false);
    call ("c");
    EXPECT_EQ (kinds(), "4,4,4,2") << "a failed call keeps its neighbours apart";
    EXPECT_EQ (blocks()[1].detail[blocks()[1].detail.size() - 1], "no such param");

    // A second toolDone of the same call, and call 0, change nothing.
    const int n = panel.toolCall ("track.set_gain", "set", "Vox", "-3.0 dB", {}, {}, {});
    // An empty fold keeps this call on its own line. The first result is final: a late second
    // answer does not overwrite -1.0 dB, and the number 0 stands for no call.
    panel.toolDone (n, true, {}, "-1.0 dB", {});
    panel.toolDone (n, true, {}, "-9.0 dB", {});
    panel.toolDone (0, true, {}, "x", {});
    EXPECT_EQ (blocks()[3].toolNow, "-1.0 dB");
    EXPECT_EQ (blocks()[3].toolWas, "-3.0 dB");

    const int waiting = panel.toolCall ("clip.split", "split", "Vox", {}, {}, {}, {});
    // A call that will get no answer is closed with a word in place of its result and marked
    // noResult.
    panel.settleTool (waiting, "interrupted");
    EXPECT_TRUE (blocks()[4].noResult);
    EXPECT_EQ (EngineerPanel::FeedView::toolResult (blocks()[4]), "interrupted");

    // A bare "done" says nothing the line doesn't already show, so it is hidden. With an earlier
    // value beside it there is something to compare, and it is drawn.
    Block done;
    done.kind = Kind::tool;
    done.toolNow = "done";
    EXPECT_TRUE (EngineerPanel::FeedView::toolResult (done).isEmpty());
    done.toolWas = "x";
    EXPECT_EQ (EngineerPanel::FeedView::toolResult (done), "done");
}

TEST_F (DawEngineerFeed, PlansUpdateInTheirTurnAndRunBlocksSplitTheStream)
{
    panel.userLine ("do it");
    panel.beginRun ("working");
    panel.plan ("t1", { "a", "b" }, 0, {});
    // The same id within the same turn updates the plan in place: the steps go from two to three,
    // but there is still one plan block above the live row.
    panel.plan ("t1", { "a", "b", "c" }, 1, { 0 });
    EXPECT_EQ (kinds(), "0,10,2");
    EXPECT_EQ (blocks()[1].steps.size(), 3);
    panel.endRun ({}, {}, {}, {}, {}, false, {});

    panel.userLine ("again");
    // The id is the same as before, but the plan above the new user line belongs to a finished
    // turn and must stay as it was.
    panel.plan ("t1", { "x" }, 0, {});
    EXPECT_EQ (std::count_if (blocks().begin(), blocks().end(), [] (const Block& b) { return b.kind == Kind::plan; }), 2)
        << "after a new user line a plan is a new block";

    using Between = std::function<void (EngineerPanel&)>;
    // Each entry puts another kind of block into the feed in the middle of a streamed reply.
    const std::vector<std::pair<const char*, Between>> betweens {
        { "question", [] (EngineerPanel& p) { p.question ("t", "which?", { "a", "b" }); } },
        { "plan", [] (EngineerPanel& p) { p.plan ("t9", { "s" }, 0, {}); } },
        { "delta", [] (EngineerPanel& p) { p.deltaLine ("a", "b"); } },
        { "tool", [] (EngineerPanel& p) { p.toolCall ("k", "v", "t", {}, {}, {}, {}); } },
    };

    for (const auto& [name, between] : betweens)
    {
        panel.clearFeed();
        panel.beginRun ("working");
        panel.streamDelta ("s", "first paragraph ");
        panel.flushStream();
        between (panel);
        // The stream id has not changed, yet the text must not go on in the first prose block,
        // since it would then stand above something that came before it. The four blocks are
        // prose, the block between, prose and the live row.
        panel.streamDelta ("s", "second paragraph");
        panel.flushStream();
        ASSERT_EQ (blocks().size(), 4u) << name;
        EXPECT_EQ (blocks()[0].kind, Kind::prose) << name;
        EXPECT_EQ (blocks()[0].text, "first paragraph ") << name;
        EXPECT_EQ (blocks()[2].kind, Kind::prose) << name;
        EXPECT_EQ (blocks()[2].text, "second paragraph") << name;
    }
}

TEST_F (DawEngineerFeed, StreamedRepliesAreSealedAgainstTheFinalText)
{
    // Leaves the run open with the text already shown, which is the state in which a final reply
    // arrives.
    const auto streamed = [this] (const juce::String& text)
    {
        panel.clearFeed();
        panel.beginRun ("working");
        panel.streamDelta ("turn", text);
        panel.flushStream();
    };

    streamed ("All of it.\n\nSecond part.");
    // The final text repeats what was streamed, so nothing is added; the shown block is only
    // closed and the live row goes away.
    panel.chatReply ("All of it.\n\nSecond part.");
    ASSERT_EQ (kinds(), "5");
    EXPECT_FALSE (blocks()[0].streaming);

    streamed ("All of it.");
    // Only the paragraph that was not streamed is added, as a block of its own.
    panel.chatReply ("All of it.\n\nA closing line.");
    ASSERT_EQ (kinds(), "5,5");
    EXPECT_EQ (blocks()[1].text, "A closing line.");

    panel.clearFeed();
    panel.chatReply ("  nothing streamed  \n");
    ASSERT_EQ (kinds(), "5");
    EXPECT_EQ (blocks()[0].text, "nothing streamed");

    streamed ("  \n ");
    panel.chatReply ("");
    EXPECT_EQ (kinds(), "") << "white space streams leave no empty prose block";

    // A new turn id drops what the old turn still buffered; its shown block stays streaming.
    streamed ("old turn ");
    // This delta is never flushed, so it is still in the buffer when the next turn id arrives and
    // is dropped with it.
    panel.streamDelta ("turn", "never shown");
    panel.streamDelta ("turn2", "new turn");
    EXPECT_EQ (panel.streamPending, "new turn");
    EXPECT_TRUE (blocks()[0].streaming);
    EXPECT_EQ (blocks()[0].text, "old turn ");
    // Sealing also closes the block of the older turn, which the change of id had left open.
    panel.streamSeal ({});
    EXPECT_FALSE (blocks()[0].streaming);

    // Fifty deltas between two ticks change the feed once.
    panel.clearFeed();
    panel.beginRun ("working");

    for (int i = 0; i < 50; ++i)
        panel.streamDelta ("t", "w" + juce::String (i) + " ");

    // Deltas only fill a buffer, so the one block here is the live row. The feed changes when
    // flushStream runs, however many deltas came before it.
    EXPECT_EQ (blocks().size(), 1u) << "nothing shows before the tick";
    panel.historyDirty = false;
    panel.flushStream();
    EXPECT_EQ (blocks().size(), 2u);
    EXPECT_TRUE (blocks()[0].text.startsWith ("w0 w1"));
    EXPECT_TRUE (blocks()[0].text.contains ("w49"));

    // The tail is what follows the streamed text in the final one. In the third row "zero" comes
    // before the match and is left out. White space is compared loosely, so "one\ntwo" matches
    // "one two", and a tail of blanks counts as none. With nothing streamed, the whole final text
    // is the tail.
    struct Tail { const char* streamedText; const char* final; const char* tail; };
    const Tail tails[] = {
        { "one two", "one two", "" },
        { "one two", "one two\n\nthree", "three" },
        { "one two", "zero\n\none two\n\nthree\n\nfour", "three\n\nfour" },
        { "one\ntwo", "one two\n\n  ", "" },
        { "", "a\n\nb", "a\n\nb" },
    };

    for (const auto& c : tails)
    {
        panel.clearFeed();
        // Setting the collected text directly spares each row a run and a flush.
        panel.streamAll = c.streamedText;
        EXPECT_EQ (panel.unstreamedTail (c.final), c.tail) << c.final;
    }
}
