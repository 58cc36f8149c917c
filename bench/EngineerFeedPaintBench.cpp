// Painting the engineer feed: a panel of 418 × 880 holding 1240 blocks of mixed kinds (a
// third of them prose of 400 to 1200 characters). Printed against the 60 Hz frame, beside
// filling the same image with the background alone: (a) one paint of the visible part, (b)
// the relayout after a width change (every cached layout rebuilt), (c) one timer tick of a
// live run with two blocks revealing (the tick's repaint of the visible part).
#include "Compare.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"

#include <cstdio>

namespace engineer_feed_paint_bench
{
    using Block = EngineerPanel::FeedView::Block;
    using Kind = EngineerPanel::FeedView::Kind;

    constexpr double frameMs = 1000.0 / 60.0;
    // Each timed run makes paintsPerRun paints, so the totals must be divided by 20 to get one
    // paint.
    constexpr int panelW = 418, panelH = 880, feedBlocks = 1240, paintsPerRun = 20;

    // Shared by the lambdas through state(). It is first needed in setUp, so registration alone
    // allocates neither image.
    struct State
    {
        std::unique_ptr<EngineerPanel> panel;
        juce::Image image { juce::Image::ARGB, panelW, panelH, true };
        juce::Image fill { juce::Image::ARGB, panelW, panelH, true };
        // The time in milliseconds that the feed's clock returns. It moves only when the tick loop
        // in setUp adds to it, so it stands still during the timed paints.
        juce::uint32 now = 1000000;
        double relayoutMs = 0.0, tickMs = 0.0;
        int zones = 0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // Gives each block its own repeatable length between 400 and 1200: i = 1 gives 400 + 97 = 497,
    // and i = 10 gives 400 + 970 % 801 = 569.
    juce::String proseOf (int i)
    {
        juce::String text;
        const int length = 400 + (i * 97) % 801;

        while (text.length() < length)
            text << "The **vocal** sat `1.5 dB` under the guitars, so the presence band opened a little. ";

        return text.substring (0, length);
    }

    // Cycles through six slots, two of them prose. 1240 is 206 full rounds and four more blocks,
    // which makes 413 prose blocks and leaves a tool block last.
    void fillFeed (EngineerPanel& panel)
    {
        for (int i = 0; i < feedBlocks; ++i)
        {
            Block b;

            switch (i % 6)
            {
                case 0: b.kind = Kind::user; b.text = "make the mix " + juce::String (i) + " sit better"; break;
                case 1: case 4: b.kind = Kind::prose; b.text = proseOf (i); break;
                case 2:
                {
                    EngineerPanel::Move m;
                    m.type = "gain"; m.dev = "GAIN"; m.stem = m.track = "Drums"; m.value = "+1.0 dB"; m.why = "the kick hid";
                    // Replaces the whole block, so anything set on b before this line would be
                    // lost.
                    b = Block::move (m, 0);
                    break;
                }
                case 3: b.kind = Kind::tool; b.toolVerb = "set"; b.target = "Bass"; b.toolWas = "-3 dB"; b.toolNow = "-1 dB"; break;
                default: b.kind = Kind::status; b.text = "saved " + juce::String (i); break;
            }

            panel.feed.blocks.push_back (std::move (b));
        }
    }

    // Paints the bottom panelH rows of the feed, as when scrolled to the end. It takes the feed's
    // current height, so a relayout must have come first.
    void paintVisible (juce::Image& image)
    {
        auto& s = state();
        auto& feed = s.panel->feed;
        const int top = feed.getHeight() - panelH;
        juce::Graphics g (image);
        g.fillAll (PelPalette::bg);
        // Moves feed row top to image row 0: for a feed 10000 high, top is 9120. The background is
        // filled before this, while the coordinates are still the image's own.
        g.setOrigin (0, -top);
        // The clip is given in feed coordinates and so has to follow the shift. It tells the feed
        // which rows are visible.
        g.reduceClipRegion (0, top, panelW, panelH);
        feed.paint (g);
    }

    // Builds the feed and also takes the relayout and live tick times, which are therefore
    // measured here and not in the repeated paint runs.
    void setUp()
    {
        auto& s = state();
        // Reads the state on each call, so changing now moves the feed's time without waiting. The
        // clock is replaced before the panel is made.
        feedclock::set ([] { return state().now; });
        s.panel = std::make_unique<EngineerPanel>();
        s.panel->setSize (panelW, panelH);
        fillFeed (*s.panel);
        s.panel->feed.relayout();
        // Reveal times are on the replaced clock: on the first set-up this is 1000000 - 100 =
        // 999900.
        s.panel->feed.blocks.back().revealAt = s.now - 100;
        s.panel->beginRun ("balancing");
        s.panel->feed.blocks.back().revealAt = 0;
        s.panel->feed.blocks[s.panel->feed.blocks.size() - 3].revealAt = s.now - 50;

        // (b) the relayout after a width change.
        const auto start = juce::Time::getHighResolutionTicks();
        // A width of 388 instead of 418 changes the wrapping width, so the timed relayout cannot
        // reuse the old layouts.
        s.panel->feed.setLaidOutWidth (panelW - 30);
        s.panel->feed.relayout();
        s.relayoutMs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
        // Back to the panel's own width, outside the timing, so the ticks and paints below run on
        // the layout for 418.
        s.panel->feed.setLaidOutWidth (panelW);
        s.panel->feed.relayout();

        // (c) one tick of the live run: the timer's work, then the repaint it asks for.
        const auto tickStart = juce::Time::getHighResolutionTicks();

        for (int i = 0; i < paintsPerRun; ++i)
        {
            // About one step of a 30 Hz timer. The 20 ticks cover 660 ms of feed time.
            s.now += 33;
            s.panel->flushStream();
            (void) s.panel->feed.animating();
            paintVisible (s.image);
        }

        // The mean of a tick, painting included; the figures must not divide it again.
        s.tickMs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - tickStart) * 1000.0
                   / paintsPerRun;
    }

    void paintRun()
    {
        for (int i = 0; i < paintsPerRun; ++i)
            paintVisible (state().image);

        // Kept as a number after the last paint, so the check needs only the count and not the
        // feed.
        state().zones = (int) state().panel->feed.zones.size();
    }

    // Opens a new Graphics for each fill, as paintVisible does for each paint, so both sides carry
    // that cost.
    void fillRun()
    {
        for (int i = 0; i < paintsPerRun; ++i)
        {
            juce::Graphics g (state().fill);
            g.fillAll (PelPalette::bg);
        }
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "engineer_feed_paint_418x880_1240_blocks_vs_bg_fill", setUp, paintRun, fillRun, 5 };
        c.budgetOnly = "a paint is measured against the 60 Hz frame; filling the image with the background is the reference";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("zones", state().zones);

            if (state().zones <= 0)
                r.differ ("the painted feed registered no zones");

            // The two images are not meant to match. Only the top right pixel is compared, a spot
            // where the feed should leave the background showing.
            if (state().image.getPixelAt (panelW - 1, 0) != state().fill.getPixelAt (panelW - 1, 0))
                r.differ ("the painted feed's corner is not the background");

            return r;
        };
        c.figures = [] (double paintMs, double fillMs)
        {
            const auto& s = state();
            // Only these two are totals over 20 paints. The relayout was timed once and the tick
            // is already a mean.
            const double a = paintMs / paintsPerRun, fill = fillMs / paintsPerRun;
            std::printf ("engineer_feed_paint.visible_paint_ms %.4f\n", a);
            std::printf ("engineer_feed_paint.visible_paint_frames %.4f\n", a / frameMs);
            std::printf ("engineer_feed_paint.bg_fill_ms %.4f\n", fill);
            std::printf ("engineer_feed_paint.bg_fill_frames %.4f\n", fill / frameMs);
            std::printf ("engineer_feed_paint.relayout_ms %.4f\n", s.relayoutMs);
            std::printf ("engineer_feed_paint.relayout_frames %.4f\n", s.relayoutMs / frameMs);
            std::printf ("engineer_feed_paint.live_tick_ms %.4f\n", s.tickMs);
            std::printf ("engineer_feed_paint.live_tick_frames %.4f\n", s.tickMs / frameMs);
        };
        // Drops the panel while the replaced clock is still installed, then takes that clock away,
        // since it reads this bench's state.
        c.tearDown = []
        {
            state().panel.reset();
            feedclock::set ({});
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
