// The engineer feed on screen: the click zones each block kind registers when painted, the
// reveal of new blocks, folded exchanges, the painter's texts, and the start screen of an
// empty feed.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/agent/panel/FeedDraw.h"
#include "daw/look/PelPalette.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
    using Block = EngineerPanel::FeedView::Block;
    using Kind = EngineerPanel::FeedView::Kind;
    using FeedView = EngineerPanel::FeedView;

    // Paints the feed into an image in memory and checks both things painting leaves behind:
    // pixels, and the zones that clicks, hovers and tooltips are resolved against. A zone ties a
    // rectangle to a block index and an action code. Zones describe the last paint, so a test that
    // changes the feed has to paint again before it reads them. The first fixture supplies a
    // panel, a settable clock and sample blocks; the second adds mouse events aimed at the centres
    // of zones and follows them to the panel's callbacks.
    juce::String paintText (const char* text)  { return juce::String::fromUTF8 (text); }

    // Compares each channel on its own and ignores alpha. With a tolerance of 6, a red of 232
    // matches 238 but not 239.
    bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
    {
        int n = 0;
        // Clipping keeps every pixel read inside the image; an area wholly outside counts 0.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += nearColour (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

        return n;
    }

    juce::Array<EngineerPanel::Obs> oneCard (const char* text, const char* action, const char* prompt)
    {
        juce::Array<EngineerPanel::Obs> cards;
        cards.add (EngineerPanel::Obs { text, action, prompt });
        return cards;
    }

    // Needs an exact colour match in each pixel. An area outside the image is empty after clipping
    // and passes as 0 == 0, so callers must pass one that lies within it.
    bool allBackground (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Clipped here too, because the expected count is taken from the clipped size.
        area = area.getIntersection (image.getBounds());
        return countNear (image, area, PelPalette::bg, 0) == area.getWidth() * area.getHeight();
    }

    /** A panel of 418 × 880 on its own, with a clock the test sets. */
    class DawEngineerPanelFeed : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The lambda reads the member each time, so adding to now ages all blocks at once.
            feedclock::set ([this] { return now; });
            panel.setSize (418, 880);
            // Picture names without a path of their own are looked up in this folder. It does not
            // exist until a test creates it.
            panel.chatsFolder = [this] { return folder.getFile(); };
        }

        // Drops the lambda before the fixture it captured is destroyed.
        void TearDown() override  { feedclock::set ({}); }

        // Starts far above 0, so a block with a reveal time of 0 has long been due and is past its
        // fade.
        juce::uint32 now = 100000;
        juce::TemporaryFile folder { "chats" };
        EngineerPanel panel;

        FeedView& feed()  { return panel.feed; }

        /** Paints the whole feed over the background, as the panel shows it. */
        juce::Image paintFeed()
        {
            // The layout sets the feed's size, and the image takes its dimensions from that size,
            // so this has to come first.
            feed().relayout();
            juce::Image image (juce::Image::ARGB, juce::jmax (1, feed().getWidth()), juce::jmax (1, feed().getHeight()), true);
            juce::Graphics g (image);
            // The opaque fill gives unpainted areas one exact colour, which allBackground()
            // depends on.
            g.fillAll (PelPalette::bg);
            feed().paint (g);
            return image;
        }

        // Keeps the order in which the zones were registered, so comparisons with this list check
        // the order as well as the set.
        std::vector<int> codesOf (int block) const
        {
            std::vector<int> codes;

            for (const auto& z : panel.feed.zones)
                if (z.block == block)
                    codes.push_back (z.code);

            return codes;
        }

        // The pointer leads into the feed's own list and is good until the next paint rebuilds it;
        // copy the area out before painting again.
        const FeedView::Zone* zoneOf (int block, int code) const
        {
            for (const auto& z : panel.feed.zones)
                if (z.block == block && z.code == code)
                    return &z;

            return nullptr;
        }

        /** The top of a shown block, as the paint places it. */
        int blockTop (int index)
        {
            // Blocks start 6 px below the top edge of the feed.
            int y = 6;
            bool hiding = false;

            for (int i = 0; i < index; ++i)
            {
                auto& b = feed().blocks[(size_t) i];

                // A user line opens an exchange, and its fold hides what follows up to the next
                // user line. The folded line itself keeps a height. For a folded user line, a move
                // and a second user line, the third block's top is 6 plus the height of the first.
                if (b.kind == Kind::user)
                    hiding = b.folded;
                else if (hiding)
                    continue;

                y += feed().blockHeight (b);
            }

            return y;
        }

        // Hands back an index, not a reference, because later additions may move the blocks in
        // memory.
        int add (Block b)
        {
            feed().add (std::move (b));
            return (int) feed().blocks.size() - 1;
        }

        // Switches on everything the row can offer, which gives the seven zone codes expected of
        // it below.
        static Block verbsRow()
        {
            Block b;
            b.kind = Kind::verbs;
            b.hasMoves = true;
            b.undoId = "u1";
            b.offerCompare = true;
            b.jumpStem = "Drums";
            b.offerDoIt = b.offerSkip = b.offerRetry = b.offerPrint = true;
            return b;
        }

        static EngineerPanel::Move move (const juce::String& track, bool preview = false)
        {
            EngineerPanel::Move m;
            m.type = "gain";
            m.dev = "GAIN";
            // Stem and track share one name, so a jump from this move reports that name together
            // with the type "gain", not the label "GAIN".
            m.stem = m.track = track;
            m.value = "+1.0 dB";
            m.colour = 0xff3399ff;
            m.preview = preview;
            return m;
        }

        /** One block of each kind: a user line with three pictures, a status line, a move,
            a tool line with two sounds, prose, a delta, the verbs row, meta, an open and an
            answered question, a plan and the live row. */
        void fillEveryKind()
        {
            folder.getFile().createDirectory();
            juce::Image picture (juce::Image::RGB, 40, 30, true);
            // The temporary Graphics ends with this statement, so the drawing is complete before
            // the image is encoded.
            juce::Graphics (picture).fillAll (juce::Colours::orange);
            juce::FileOutputStream out (folder.getFile().getChildFile ("one.png"));
            juce::PNGImageFormat().writeImageToStream (picture, out);
            // The stream stays open until the function returns, so the bytes must be pushed out
            // before the feed looks for the file.
            out.flush();

            panel.userLine ("make the drums punchier and sit the vocal");
            // Only the first of these files is written. The other two names still get a tile each,
            // hence codes 300 to 302.
            feed().blocks.back().pictureFiles = { "one.png", "gone.png", "~/also-gone.png" };
            panel.statusLine ("saved");
            add (Block::move (move ("Drums"), 0));

            Block tool;
            tool.kind = Kind::tool;
            tool.toolVerb = "render";
            tool.target = "Drums";
            tool.toolNow = "2 sounds";
            // The three lists run in parallel: entry n of names and notes belongs to sound n,
            // whose zone code is 200 + n.
            tool.soundFiles = { "/tmp/a.wav", "/tmp/b.wav" };
            tool.soundNames = { "before", "after" };
            tool.soundNotes = { "dry", "wet" };
            add (std::move (tool));

            panel.chatReply ("The kick now **cuts** through; the vocal sits a touch forward.");
            feed().blocks.back().revealAt = 0;
            panel.deltaLine ("-14 LUFS", "-11 LUFS");
            add (verbsRow());

            Block meta;
            meta.kind = Kind::meta;
            meta.text = "4.2 s";
            add (std::move (meta));

            Block open;
            open.kind = Kind::question;
            open.text = "Which vocal?";
            open.options = { "lead", "double" };
            add (std::move (open));

            Block answered;
            answered.kind = Kind::question;
            answered.text = "Keep the reverb?";
            answered.options = { "yes", "no" };
            answered.answered = 1;
            add (std::move (answered));

            add (Block::plan ("t1", { "level the drums", "seat the vocal" }, 1, { 0 }, 0));
            panel.beginRun ("balancing");

            // Makes all blocks due at once, so a single paint registers their zones.
            for (auto& b : feed().blocks)
                b.revealAt = 0;
        }
    };
}

TEST_F (DawEngineerPanelFeed, EveryKindRegistersItsZones)
{
    fillEveryKind();
    paintFeed();

    const auto indexOf = [this] (int kind, int nth = 0)
    {
        for (int i = 0; i < (int) feed().blocks.size(); ++i)
            if (feed().blocks[(size_t) i].kind == kind && nth-- == 0)
                return i;

        return -1;
    };

    struct Case { int kind, nth; std::vector<int> codes; };
    // Codes seen in these tests: -2 folds, -1 jumps, 0 undoes a run, 1 compares, 3 applies a plan,
    // 4 retries and 6 stops. Lists count up from a base, 100 for answers, 200 for sounds and 300
    // for pictures, so 101 is the second answer.
    const Case cases[] = {
        { Kind::user, 0, { -2, 300, 301, 302 } },
        { Kind::status, 0, {} },
        { Kind::move, 0, { -1 } },
        { Kind::tool, 0, { 200, 201 } },
        { Kind::prose, 0, {} },
        { Kind::delta, 0, {} },
        { Kind::verbs, 0, { 0, 1, 2, 3, 5, 4, 7 } },
        { Kind::meta, 0, {} },
        { Kind::question, 0, { 100, 101 } },
        { Kind::question, 1, {} },
        { Kind::plan, 0, {} },
        { Kind::live, 0, { 6 } },
    };

    for (const auto& c : cases)
    {
        const int i = indexOf (c.kind, c.nth);
        ASSERT_GE (i, 0) << c.kind;
        EXPECT_EQ (codesOf (i), c.codes) << "kind " << c.kind << " #" << c.nth;
    }

    const int m = indexOf (Kind::move);
    ASSERT_NE (zoneOf (m, -1), nullptr);
    // blockTop() adds the heights up independently, so this also ties the painted position to
    // blockHeight().
    EXPECT_EQ (zoneOf (m, -1)->area, juce::Rectangle<int> (0, blockTop (m), feed().laidOutWidth, 20))
        << "a move's zone is its whole first row";
    EXPECT_EQ (feed().laidOutWidth, feed().findParentComponentOfClass<juce::Viewport>()->getMaximumVisibleWidth());
}

TEST_F (DawEngineerPanelFeed, RevealFoldAndMissingPictures)
{
    panel.userLine ("first");
    // Reveal time lies one second ahead of the test's clock.
    const int mv = add (Block::move (move ("Bass"), now + 1000));
    panel.userLine ("second");
    feed().blocks.back().pictureFiles = { "not-there.png" };
    const int second = (int) feed().blocks.size() - 1;
    auto image = paintFeed();

    EXPECT_TRUE (codesOf (mv).empty()) << "a block due later is not zoned";
    const auto moveArea = juce::Rectangle<int> (0, blockTop (mv), feed().laidOutWidth, 20);
    EXPECT_TRUE (allBackground (image, moveArea)) << "nor painted";
    EXPECT_EQ (codesOf (second), (std::vector<int> { -2, 300 })) << "a missing picture keeps its tile";

    // The first 1000 ms reach the reveal time and the other 400 give the fade time to leave
    // visible ink.
    now += 1000 + 400;
    image = paintFeed();
    EXPECT_EQ (codesOf (mv), std::vector<int> { -1 });
    EXPECT_FALSE (allBackground (image, moveArea));

    // All three heights are taken while the exchange is open, because folding changes them.
    const int before = feed().contentHeight();
    const int moveHeight = feed().blockHeight (feed().blocks[(size_t) mv]);
    const int openHeight = feed().blockHeight (feed().blocks[0]);
    feed().blocks[0].folded = true;
    // Zones change with a paint, not with the flag, so the feed is painted before they are read.
    paintFeed();
    EXPECT_TRUE (codesOf (mv).empty()) << "a folded exchange hides its blocks";
    EXPECT_EQ (codesOf (0), std::vector<int> { -2 });
    EXPECT_EQ (codesOf (second), (std::vector<int> { -2, 300 }));
    // The open user line gives way to a folded one of 26 px and the move drops out. With a total
    // of 200, an open line of 40 and a move of 20, that leaves 200 - 40 + 26 - 20 = 166.
    EXPECT_EQ (feed().contentHeight(), before - openHeight + 26 - moveHeight) << "the hidden move takes no height";
}

TEST_F (DawEngineerPanelFeed, RetryAloneHasNoDotAndLiveLabelIsOrange)
{
    Block b;
    b.kind = Kind::verbs;
    b.offerRetry = true;
    const int v = add (std::move (b));
    panel.beginRun ("");
    auto image = paintFeed();

    ASSERT_EQ (codesOf (v), std::vector<int> { 4 });
    // Copies the rectangle, so it doesn't depend on the zone list afterwards.
    const auto word = zoneOf (v, 4)->area;
    const int top = blockTop (v);
    // Covers the rest of the row right of the word. A separator dot would leave at least one pixel
    // that is not background.
    EXPECT_TRUE (allBackground (image, { word.getRight(), top, feed().laidOutWidth - word.getRight(), 24 }))
        << "nothing after the only word";
    // Antialiased edges blend the accent with the background, so the tolerance is wide.
    EXPECT_GT (countNear (image, word, PelPalette::accent, 40), 0) << "the word is drawn in the accent";

    const int live = feed().liveIndex;
    // Takes the label from the same function as the painter tests below; the negative cost leaves
    // the price out of the text.
    const auto label = FeedView::liveText (panel.runText, 0, -1.0, false).label;
    // Measures the label in bold at its letter spacing, so the counted area ends just behind it
    // and takes in little of the clock text.
    const int w = feeddraw::textWidth (juce::Font (11.0f, juce::Font::bold).withExtraKerningFactor (0.07f), label) + 2;
    EXPECT_GT (countNear (image, { 2, blockTop (live) + 2, w, 22 }, juce::Colour (0xffe8913a), 12), 10);
}

TEST_F (DawEngineerPanelFeed, AWidthChangeLaysOutAndPaintsAsAFreshLayout)
{
    const auto text = paintText ("The **vocal** sat `1.5 dB` under the guitars, so the presence band opened.\n\n"
                                 "- a list item that wraps over the narrow width\n```\ncode line that is long enough to wrap\n```");
    // moved goes through two widths while fresh knows only the second, so anything left over from
    // the first width shows as a difference.
    feedtext::Layout moved, fresh;
    moved.build (text, 380, 16);

    const auto paintOf = [] (const feedtext::Layout& layout)
    {
        // At 400 px the image is wider than both layouts, so words that kept their old places
        // would be visible instead of cut off.
        juce::Image image (juce::Image::ARGB, 400, juce::jmax (1, layout.height + 4), true);
        juce::Graphics g (image);
        layout.paint (g, { 0.0f, 0.0f }, PelPalette::text, -1.0, 55.0, 260.0);
        return image;
    };
    paintOf (moved); // its glyphs are placed for 380 px

    moved.build (text, 190, 16);
    fresh.build (text, 190, 16);
    // Stops on a mismatch, because the loop indexes both word lists.
    ASSERT_EQ (moved.words.size(), fresh.words.size());
    for (size_t i = 0; i < moved.words.size(); ++i)
    {
        EXPECT_EQ (moved.words[i].text, fresh.words[i].text) << i;
        EXPECT_EQ (moved.words[i].x, fresh.words[i].x) << i;
        EXPECT_EQ (moved.words[i].y, fresh.words[i].y) << i;
        EXPECT_EQ (moved.words[i].w, fresh.words[i].w) << i;
    }
    EXPECT_EQ (moved.height, fresh.height);

    const auto a = paintOf (moved), b = paintOf (fresh);
    int differing = 0, inked = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            inked += a.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_EQ (differing, 0) << "the glyphs follow the new width";
    // Two blank images would be equal too; this makes sure that text was drawn.
    EXPECT_GT (inked, 200);
    // The strip runs from x = 190 to the image's edge at 190 + 210 = 400.
    EXPECT_EQ (countNear (a, { 190, 0, 210, a.getHeight() }, PelPalette::text, 60), 0) << "nothing past the narrow width";
}

TEST_F (DawEngineerPanelFeed, PainterTexts)
{
    const auto dot = paintText (" \xc2\xb7 ");

    struct Live { const char* runText; juce::uint32 ms; double cost; bool estimate; const char* label; juce::String clock; };
    // The part of the run text behind the dot moves from the label to the clock, and 75000 ms read
    // as 1:15. A negative or zero cost is left out. Of the amounts here, 0.05 shows three decimals
    // and 1.5 shows two, and an estimate is marked as such.
    const Live lives[] = {
        { "", 5000, -1.0, false, "WORKING", "0:05" },
        { "mixing \xc2\xb7 pass 2", 75000, 0.0, false, "MIXING", "pass 2" + dot + "1:15" },
        { "mixing", 5000, 0.05, false, "MIXING", "0:05" + dot + "$0.050" },
        { "mixing", 5000, 1.5, false, "MIXING", "0:05" + dot + "$1.50" },
        { "mixing", 5000, 1.5, true, "MIXING", "0:05" + dot + paintText ("\xe2\x89\x88 API $1.50") },
    };

    for (const auto& c : lives)
    {
        const auto t = FeedView::liveText (paintText (c.runText), c.ms, c.cost, c.estimate);
        EXPECT_EQ (t.label, c.label) << c.runText;
        EXPECT_EQ (t.clock, c.clock) << c.runText;
    }

    const auto toolLine = [] (const char* verb, int foldCount, bool failed)
    {
        Block b;
        b.kind = Kind::tool;
        b.toolVerb = verb;
        b.foldCount = foldCount;
        b.failed = failed;
        return b;
    };

    struct Fold { std::function<void (EngineerPanel&)> fill; juce::String summary; };
    // Shows what a summary counts. The preview move is left out, so A and B give "1 move", and the
    // failed line is listed as failed instead. A tool line that stands for four set calls counts
    // as 4 moves, reading and measuring count for nothing, and a delta contributes its new value.
    const Fold folds[] = {
        { [&] (EngineerPanel& p)
          {
              p.feed.add (Block::move (move ("A"), 0));
              p.feed.add (Block::move (move ("B", true), 0));
              p.feed.add (toolLine ("set", 1, true));
          }, "1 move" + dot + "1 failed" },
        { [] (EngineerPanel& p) { p.chatReply ("done here"); }, "reply" },
        { [&] (EngineerPanel& p) { p.feed.add (toolLine ("set", 4, false)); }, "4 moves" },
        { [&] (EngineerPanel& p) { p.feed.add (toolLine ("read", 1, false)); p.feed.add (toolLine ("Measure", 1, false)); }, "" },
        { [&] (EngineerPanel& p) { p.feed.add (Block::move (move ("A"), 0)); p.deltaLine ("-14", "-11 LUFS"); },
          "1 move" + dot + paintText ("\xe2\x86\x92 -11 LUFS") },
    };

    for (const auto& c : folds)
    {
        panel.clearFeed();
        panel.userLine ("question");
        c.fill (panel);
        panel.userLine ("next");
        // Belongs to the next exchange. If the summary of block 0 ran past the second user line,
        // this move would raise its count.
        panel.feed.add (Block::move (move ("C"), 0));
        EXPECT_EQ (feed().foldSummary (0), c.summary);
    }
}

TEST_F (DawEngineerPanelFeed, StartScreenTracksStartersAndTyping)
{
    struct Count { int drawn, known; const char* text; };
    // Tracks known but not drawn lead the text: 5 known less 2 drawn gives +3. When all are drawn,
    // only the total remains, in the singular for one.
    const Count counts[] = {
        { 3, 3, "\xc2\xb7 3 tracks" },
        { 1, 1, "\xc2\xb7 1 track" },
        { 2, 5, "+3 \xc2\xb7 5 tracks" },
    };

    for (const auto& c : counts)
        EXPECT_EQ (FeedView::trackCountText (c.drawn, c.known), paintText (c.text));

    EXPECT_EQ (FeedView::starterPrompts(), (juce::StringArray { "balance the mix", "vocals sit better", "punchier drums" }));

    const auto font = juce::Font (11.5f);
    const auto& prompts = FeedView::starterPrompts();
    const int a0 = feeddraw::textWidth (font, prompts[0]), a1 = feeddraw::textWidth (font, prompts[1]);
    const int a2 = feeddraw::textWidth (font, prompts[2]);
    // One pixel less than the three prompts need with their gaps. With widths of 80, 90 and 70 the
    // sum is 28 + 80 + 10 + 90 + 10 + 70 + 2 = 290, so the feed gets 289.
    const int narrow = 28 + a0 + 10 + a1 + 10 + a2 + 2 - 1;

    juce::Image image (juce::Image::ARGB, narrow, 300, true);
    {
        // Sized by hand and painted directly, because paintFeed() would lay the feed out at the
        // viewport's width again.
        feed().setSize (narrow, 300);
        juce::Graphics g (image);
        g.fillAll (PelPalette::bg);
        feed().paint (g);
    }
    ASSERT_EQ (feed().starterZones.size(), 2) << "the third does not fit";
    // Looks 2 px right of the second prompt in the bottom row, y 274 to 292. The dot is drawn
    // there although the prompt it leads to is missing.
    EXPECT_FALSE (allBackground (image, { 28 + a0 + 10 + a1 + 2, 300 - 26, 8, 18 })) << "the dot after the second";

    panel.setObservations (oneCard ("the mix peaks at -0.1 dBFS", "pull it down", "lower the master"));
    const auto shown = feed().observationsShownAt;
    EXPECT_EQ (shown, now);
    panel.setObservations (oneCard ("the mix peaks at -0.1 dBFS", "other", "other prompt"));
    EXPECT_EQ (feed().observations[0].prompt, "lower the master") << "the same texts keep the old cards";

    const auto bodyFont = FeedView::proseFont();
    // Word widths in the prose font locate the first two words, so each can be checked separately.
    const int first = feeddraw::textWidth (bodyFont, "the");
    const int gap = feeddraw::textWidth (bodyFont, " ");
    // 30 ms falls between the start of the first word at 0 and that of the second at 55.
    now = shown + 30;
    {
        feed().setSize (418, 600);
        juce::Image typed (juce::Image::ARGB, 418, 600, true);
        juce::Graphics g (typed);
        g.fillAll (PelPalette::bg);
        feed().paint (g);
        EXPECT_FALSE (allBackground (typed, { 2, 14, first + 1, 19 })) << "the first word fades in";
        EXPECT_TRUE (allBackground (typed, { 2 + first + gap, 14, 40, 19 })) << "the second is due 55 ms later";
        EXPECT_EQ (feed().observationZones.size(), 1);
    }

    // The card's text has 26 characters, and 26 / 5 is 5 in whole numbers. That gives (6 + 5 + 4)
    // * 55 + 2500 = 3325 ms: at 3324 the screen still animates, at 3325 it rests.
    const juce::uint32 length = (6 + (juce::uint32) juce::String ("the mix peaks at -0.1 dBFS").length() / 5 + 4) * 55 + 2500;
    now = shown + length - 1;
    EXPECT_TRUE (feed().animating());
    now = shown + length;
    EXPECT_FALSE (feed().animating());

    panel.setObservations ({});
    // Without a card its share of the sum falls away: 6 * 55 + 2500 = 2830 ms, counted from the
    // call that cleared the cards.
    now += 2829;
    EXPECT_TRUE (feed().animating()) << "2830 ms without observations";
    now += 1;
    EXPECT_FALSE (feed().animating());
}

TEST_F (DawEngineerPanelFeed, Screenshot)
{
    fillEveryKind();
    panel.question ("t2", "Louder chorus?", { "yes", "no" });
    feed().blocks.back().revealAt = 0;
    // Lets a second pass, so that blocks are not caught in the middle of their fade.
    now += 1000;
    feed().relayout();
    feed().scrollToBottom();
    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (shot.getWidth(), 418);

    const auto file = qtest::buildDir()
                          .getChildFile ("screenshots/engineer-panel-1-feed.png");
    file.getParentDirectory().createDirectory();
    // A FileOutputStream appends to a file that exists, so the picture of an earlier run has to go
    // first.
    file.deleteFile();
    {
        // The inner scope closes the stream, so the file is complete before its path is printed.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    EXPECT_TRUE (file.existsAsFile());
}

namespace
{
    /** The feed painted, then pressed and hovered by synthetic mouse events at zone centres. */
    class DawEngineerPanelFeedClicks : public DawEngineerPanelFeed
    {
    protected:
        juce::MouseEvent event (juce::Point<int> at)
        {
            // The feed is both the event's component and its originator, so positions are in the
            // feed's coordinates, the same ones the zones use.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &feed(), &feed(), juce::Time(), at.toFloat(), juce::Time(), 1, false);
        }

        juce::Point<int> centreOf (int block, int code)
        {
            // Paints first so that the zones match the feed as it stands now.
            paintFeed();
            const auto* z = zoneOf (block, code);
            EXPECT_NE (z, nullptr) << "no zone " << code << " on block " << block;
            // A missing zone has already failed the test. The point far outside then keeps the
            // click that follows from hitting some other zone.
            return z != nullptr ? z->area.getCentre() : juce::Point<int> (-100, -100);
        }

        void press (int block, int code)
        {
            // Found once and used for both events, because the press itself may change the feed
            // and its zones.
            const auto at = centreOf (block, code);
            feed().mouseDown (event (at));
            feed().mouseUp (event (at));
        }

        juce::StringArray lastTexts (int n) const
        {
            juce::StringArray texts;
            const auto listed = panel.listBlocks();

            for (size_t i = listed.size() > (size_t) n ? listed.size() - (size_t) n : 0; i < listed.size(); ++i)
                texts.add (listed[i].text);

            return texts;
        }
    };
}

TEST_F (DawEngineerPanelFeedClicks, DoItRetryAndCompare)
{
    // Captured by reference, so each round of the loop decides whether the panel is told that the
    // plan was applied.
    bool applyOk = false;
    int applied = 0;
    panel.onApplyPlan = [&] (const juce::var&, const juce::String& text) { ++applied; EXPECT_EQ (text, "plan text"); return applyOk; };

    for (const bool ok : { true, false })
    {
        panel.clearFeed();
        Block b;
        b.kind = Kind::verbs;
        b.offerDoIt = b.offerSkip = true;
        b.proposalText = "plan text";
        const int v = add (std::move (b));
        applyOk = ok;
        press (v, 3);
        paintFeed();
        // An applied plan leaves the row without zones. A refused one keeps code 3, so the plan
        // can be applied again.
        EXPECT_EQ (codesOf (v), ok ? std::vector<int> {} : std::vector<int> { 3 }) << "ok " << ok;
    }
    EXPECT_EQ (applied, 2);

    bool idle = false;
    int sizeAtRetry = -1;
    panel.isIdle = [&] { return idle; };
    panel.onRetry = [&] (const juce::String& text, bool ask)
    {
        EXPECT_EQ (text, "again");
        EXPECT_TRUE (ask);
        // Notes the feed's length at the moment of the call, which reveals whether the echoed user
        // line was already there.
        sizeAtRetry = (int) feed().blocks.size();
        return true;
    };

    for (const bool isIdleNow : { false, true })
    {
        panel.clearFeed();
        Block b;
        b.kind = Kind::verbs;
        b.offerRetry = true;
        b.retryText = "again";
        b.retryInput = "typed again";
        b.retryAsk = true;
        const int v = add (std::move (b));
        idle = isIdleNow;
        // -1 would mean that onRetry was not called. The expected 1 while busy is the verbs row
        // alone, so the callback runs then too; while idle the echo makes it 2.
        sizeAtRetry = -1;
        press (v, 4);
        EXPECT_EQ (sizeAtRetry, isIdleNow ? 2 : 1) << "the echo comes first, and only while idle";
        EXPECT_EQ ((int) feed().blocks.back().kind, isIdleNow ? (int) Kind::user : (int) Kind::verbs);
    }

    std::vector<bool> compares;
    panel.onCompare = [&] (bool before) { compares.push_back (before); };
    panel.clearFeed();
    Block ab;
    ab.kind = Kind::verbs;
    ab.offerCompare = true;
    const int v = add (std::move (ab));
    // The two halves of the click are sent separately, because comparing lasts as long as the
    // button is held.
    const auto at = centreOf (v, 1);
    feed().mouseDown (event (at));
    EXPECT_TRUE (feed().compareHeld);
    // The pointer leaves the word before the release. Letting go anywhere must still end the
    // comparison, or it would stay switched on.
    feed().mouseMove (event ({ 5, 400 }));
    feed().mouseUp (event ({ 5, 400 }));
    EXPECT_EQ (compares, (std::vector<bool> { true, false }));
    EXPECT_FALSE (feed().compareHeld);
}

TEST_F (DawEngineerPanelFeedClicks, FoldJumpPicturesSoundsAndAnswers)
{
    panel.userLine ("balance it");
    // Puts a live row into the exchange that block 0 opened, which is what keeps it from folding.
    panel.beginRun ("mixing");
    feed().blocks.back().revealAt = 0;
    press (0, -2);
    EXPECT_FALSE (feed().blocks[0].folded) << "the live run's exchange stays open";
    // With the live row gone the same click folds the exchange.
    feed().removeLive();
    press (0, -2);
    EXPECT_TRUE (feed().blocks[0].folded);
    press (0, -2);
    EXPECT_FALSE (feed().blocks[0].folded) << "a folded exchange always unfolds";

    juce::String jumped;
    panel.onJump = [&] (const juce::String& target, const juce::String& device) { jumped = target + "|" + device; };
    const int mv = add (Block::move (move ("Bass"), 0));
    press (mv, -1);
    EXPECT_EQ (jumped, "Bass|gain");

    folder.getFile().createDirectory();
    const auto present = folder.getFile().getChildFile ("here.png");
    // One letter of text instead of an image: opening a picture needs the file to be there, not to
    // be readable as one.
    present.replaceWithText ("x");
    juce::File opened;
    panel.onOpenPicture = [&] (const juce::File& f) { opened = f; };
    panel.userLine ("with pictures");
    feed().blocks.back().pictureFiles = { "gone.png", "here.png" };
    // The index is kept because the refusal below appends a line, after which the picture line is
    // no longer the last block.
    const int pics = (int) feed().blocks.size() - 1;
    // Code 300 is the first name in the list, the file that does not exist.
    press (pics, 300);
    EXPECT_EQ (feed().blocks.back().text, "that picture is not there any more");
    EXPECT_TRUE (feed().blocks.back().ephemeral);
    press (pics, 301);
    EXPECT_EQ (opened, present);

    struct Name { const char* name; juce::File expected; bool withFolder; };
    // Relative names resolve below the chats folder, "~/" below the home folder, and absolute
    // paths stand as they are. A relative name without a chats folder and an empty name both give
    // an empty File.
    const Name names[] = {
        { "a/b.png", folder.getFile().getChildFile ("a/b.png"), true },
        { "~/p.png", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("p.png"), true },
        { "/abs/p.png", juce::File ("/abs/p.png"), true },
        { "a/b.png", juce::File(), false },
        { "", juce::File(), true },
    };

    for (const auto& c : names)
    {
        // A null function stands for a panel that was given no chats folder.
        panel.chatsFolder = c.withFolder ? std::function<juce::File()> ([this] { return folder.getFile(); }) : nullptr;
        EXPECT_EQ (panel.pictureFile (c.name), c.expected) << c.name;
    }

    panel.chatsFolder = nullptr;
    // The same file opened a moment ago. Without the folder its bare name can't be resolved, so
    // the click ends in the refusal line.
    press (pics, 301);
    EXPECT_TRUE (feed().blocks.back().text.startsWith ("that picture is not there any more")) << "no chats folder, no picture";

    juce::String played;
    panel.onPlaySound = [&] (const juce::String& path) { played = path; };
    Block tool;
    tool.kind = Kind::tool;
    tool.target = "Drums";
    tool.soundFiles = { "/tmp/one.wav", "/tmp/two.wav" };
    tool.soundNames = { "one", "two" };
    tool.soundNotes = { "", "" };
    const int t = add (std::move (tool));
    press (t, 201);
    EXPECT_EQ (played, "/tmp/two.wav");
    EXPECT_TRUE (panel.soundPlaying);
    EXPECT_TRUE (panel.animationRunning());

    bool idle = false;
    std::vector<std::pair<juce::String, bool>> sent;
    panel.isIdle = [&] { return idle; };
    panel.onSend = [&] (const juce::String& m, bool agent) { sent.push_back ({ m, agent }); };
    panel.agentMode = false;
    panel.question ("t1", "Which one?", { "lead", "double" });
    const int q = (int) feed().blocks.size() - 1;
    feed().blocks.back().revealAt = 0;
    // The engineer is busy, so the answer is turned down with a line and the question stays open
    // at -1.
    press (q, 101);
    EXPECT_EQ (feed().blocks[(size_t) q].answered, -1);
    EXPECT_EQ (feed().blocks.back().text,
               paintText ("answer that once the engineer has finished \xe2\x80\x94 the card stays live until then"));
    idle = true;
    // Once idle, the same click is taken: code 101 is option 1, so "double" becomes a user line
    // and the message sent.
    press (q, 101);
    EXPECT_EQ (feed().blocks[(size_t) q].answered, 1);
    EXPECT_EQ ((int) feed().blocks.back().kind, (int) Kind::user);
    EXPECT_EQ (feed().blocks.back().text, "double");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0], std::make_pair (juce::String ("double"), false));
    paintFeed();
    EXPECT_TRUE (codesOf (q).empty()) << "answered: no zones";

    // centreOf() paints again, which gives the move a current zone to hover over after the
    // answered question.
    feed().mouseMove (event (centreOf (mv, -1)));
    EXPECT_TRUE (feed().getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (feed().hoverBlock, mv);
    // Leaving the feed resets both hover fields to -1, whatever the pointer was over.
    feed().mouseExit (event ({ 0, 0 }));
    EXPECT_EQ (feed().hoverBlock, -1);
    EXPECT_EQ (feed().hoverAction, -1);
}

TEST_F (DawEngineerPanelFeedClicks, TooltipsSearchAndScroll)
{
    fillEveryKind();
    paintFeed();

    const auto tipOf = [this] (int kind, int code)
    {
        for (const auto& z : feed().zones)
            if (z.code == code && feed().blocks[(size_t) z.block].kind == kind)
                return feed().tooltipAt (z.area.getCentre());

        // A marker instead of an empty string, because an empty tooltip is the expected result for
        // the answers of a question.
        return juce::String ("<no zone>");
    };

    struct Case { int kind, code; const char* text; };
    // A tooltip is a title, a line break and an explanation.
    const Case cases[] = {
        { Kind::verbs, 0, "Undo run\nReverts every move of this exchange \xe2\x80\x94 one click, one gesture." },
        { Kind::live, 6, "Stop\nCancels the run at the next safe boundary. Whatever had landed stays, one Undo away." },
        { Kind::user, -2, "Exchange\nClick to fold or unfold this exchange." },
        { Kind::user, 300, "Picture\nThe picture this line was sent with. Click to open it." },
        { Kind::move, -1, "Move\nClick to jump to this track's device." },
        { Kind::question, 100, "" },
        { Kind::tool, 200, "Play\nPlays this rendered sound on the preview output. Click again to stop it." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tipOf (c.kind, c.code), paintText (c.text)) << c.code;

    // This block is not added to the feed: its search text comes from its own fields, joined by
    // single spaces.
    Block tool;
    tool.kind = Kind::tool;
    tool.toolVerb = "set";
    tool.target = "Drums";
    tool.detail = { "first line", "second line" };
    EXPECT_EQ (tool.searchText(), "set Drums first line second line");

    // Makes the feed much taller than its viewport, so that there is room to scroll to the target.
    for (int i = 0; i < 80; ++i)
        panel.statusLine ("line " + juce::String (i));

    // Lays the feed out with the new lines, so the scroll works from their final heights.
    paintFeed();
    const int target = 30;
    feed().scrollBlockIntoView (target);
    auto* port = feed().findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (port, nullptr);
    // The target is placed 60 px below the top of the view, which leaves some of what precedes it
    // visible.
    EXPECT_EQ (port->getViewPositionY(), blockTop (target) - 60);
    feed().scrollBlockIntoView (0);
    // For the first block the sum would be 6 - 60 = -54, and the view stops at 0 instead.
    EXPECT_EQ (port->getViewPositionY(), 0);
}

TEST_F (DawEngineerPanelFeedClicks, StartScreenClicks)
{
    std::vector<std::pair<juce::String, bool>> sent;
    bool idle = false;
    panel.onSend = [&] (const juce::String& m, bool agent) { sent.push_back ({ m, agent }); };
    panel.isIdle = [&] { return idle; };
    panel.setObservations (oneCard ("the vocal is buried", "lift it", "lift the vocal 2 dB"));
    // The clock stands at 100000, so the card's typing is long over and its zone is complete.
    feed().observationsShownAt = 0;
    // Unfinished text in the editor, which a starter is expected to replace as a whole.
    panel.editor.setText ("half typ");
    paintFeed();

    ASSERT_EQ (feed().starterZones.size(), 3);
    ASSERT_EQ (feed().observationZones.size(), 1);
    const auto starter = feed().starterZones[1].getCentre();
    EXPECT_EQ (feed().tooltipAt (starter), "Try this\nSends the prompt as written.");
    EXPECT_EQ (feed().tooltipAt (feed().observationZones[0].getCentre()),
               "Observation\nThe verb IS the action: runs this finding as a pre-scoped brief.");
    feed().mouseMove (event (starter));
    EXPECT_EQ (feed().hoverStarter, 1);
    // The start screen acts on the press, so no release follows here.
    feed().mouseDown (event (starter));
    EXPECT_EQ (panel.editor.getText(), "vocals sit better");
    // The caret ends up behind the prompt, ready for the user to go on typing.
    EXPECT_EQ (panel.editor.getCaretPosition(), panel.editor.getText().length());
    EXPECT_TRUE (sent.empty()) << "a starter is never sent";

    // The panel is not idle, so the card's prompt is not sent, and the refusal line makes the feed
    // non-empty.
    feed().mouseDown (event (feed().observationZones[0].getCentre()));
    ASSERT_EQ (feed().blocks.size(), 1u) << "the busy line replaces the screen";
    EXPECT_EQ (feed().blocks[0].text, paintText ("the engineer is busy \xe2\x80\x94 try that when it has finished"));
    EXPECT_TRUE (sent.empty());

    // Clearing removes the blocks but keeps the observations, so the start screen returns with its
    // card.
    panel.clearFeed();
    idle = true;
    panel.agentMode = true;
    feed().setSize (418, 880);
    {
        juce::Image screen (juce::Image::ARGB, 418, 880, true);
        juce::Graphics g (screen);
        // Painting gives the start screen its zones, so the click below needs this even though the
        // pixels aren't examined.
        feed().paint (g);
    }
    ASSERT_EQ (feed().observationZones.size(), 1) << "the screen again once the feed is cleared";
    // While idle the card's prompt is what goes out, not its text or its action word. It appears
    // as a user line, and agentMode supplies the true that accompanies it.
    feed().mouseDown (event (feed().observationZones[0].getCentre()));
    ASSERT_EQ (feed().blocks.size(), 1u) << feed().observationZones[0].toString() << " starters " << feed().starterZones.size() << " h " << feed().getHeight() << " sent " << sent.size() << " obs " << feed().observations.size();
    EXPECT_EQ ((int) feed().blocks[0].kind, (int) Kind::user);
    EXPECT_EQ (feed().blocks[0].text, "lift the vocal 2 dB");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0], std::make_pair (juce::String ("lift the vocal 2 dB"), true));
}
