// The engineer feed under a streamed reply: one tick of the panel's 30 Hz timer flushes the
// text that arrived since the last tick into the growing prose block and lays the whole feed
// out again. Printed as p50 and p99 of a tick against the 60 Hz frame, beside one layout of
// the whole reply as the yardstick; and one transcript write with a large saved head.
#include "Compare.h"

#include "daw/agent/panel/EngineerPanel.h"

#include <algorithm>
#include <iostream>

namespace engineer_feed_bench
{
    // Tick and layout times are divided by this 16.67 ms, so a printed 1.0 means a whole 60 Hz
    // frame was used up.
    constexpr double frameMs = 1000.0 / 60.0;
    // The reply is fed in pieces of deltaChars, so its 20000 characters make 20000 / 50 = 400
    // ticks per run.
    constexpr int feedWidth = 400, feedBlocks = 1200, deltaChars = 50;
    const char* const kStreamName = "engineer_feed_stream_tick_1200_blocks";
    const char* const kWriteName = "engineer_feed_write_1200_blocks_5mb_head";

    // Repeats a numbered pass of heading, styled paragraph, lists and fenced code until the text
    // reaches 20000 characters, so the layout meets many kinds of markdown and not just plain
    // words.
    juce::String markdownReply()
    {
        juce::String text;
        int n = 0;

        while (text.length() < 20000)
        {
            ++n;
            text << "## Pass " << n << "\n"
                 << "The **vocal** sat `1.5 dB` under the guitars, so I opened the presence band and tightened the comp.\n\n"
                 << "- bass: cut 200 Hz by 2 dB\n- drums: widened the room mics\n1. check the chorus\n"
                 << "```\nlimiter ceiling -1.0 dBTP\n```\n\n";
        }

        // The last pass overshoots the target and is cut wherever 20000 falls, possibly in the
        // middle of a line or a fence.
        return text.substring (0, 20000);
    }

    // Carries results from the timed run to the checks and figures, whose lambdas capture nothing
    // and reach it through run(). The panel stays alive after a run because the check still reads
    // its streamed block.
    struct Run
    {
        std::unique_ptr<EngineerPanel> panel;
        juce::String reply;
        // Emptied at the start of each run, so the percentiles describe the last run alone.
        std::vector<double> tickMs;
        int blocksAfter = 0;
        juce::String streamed;
    };

    Run& run()
    {
        static Run r;
        return r;
    }

    // Builds a feed by pushing blocks straight into the view, without going through a run. The
    // width is set first because the panel gets no size here, and a single relayout at the end
    // covers all the blocks.
    std::unique_ptr<EngineerPanel> feedOf (int blocks)
    {
        auto panel = std::make_unique<EngineerPanel>();
        panel->feed.setLaidOutWidth (feedWidth);

        for (int i = 0; i < blocks; ++i)
        {
            EngineerPanel::FeedView::Block b;
            // Kinds rotate with i: 0 is user, 1 prose, 2 status, 3 user again. With 1200 blocks
            // that gives 400 of each.
            b.kind = i % 3 == 0 ? EngineerPanel::FeedView::user : (i % 3 == 1 ? EngineerPanel::FeedView::prose : EngineerPanel::FeedView::status);
            b.text = "block " + juce::String (i) + " with a few words of **text** in it, long enough to wrap once at 400 px";
            panel->feed.blocks.push_back (std::move (b));
        }

        panel->feed.relayout();
        return panel;
    }

    // Starts from a newly built feed each time, so the streamed block grows from nothing behind
    // the same 1200 blocks. Building that feed falls inside the whole run but outside the per-tick
    // times.
    void streamOnce()
    {
        auto& r = run();
        r.panel = feedOf (feedBlocks);
        r.panel->beginRun ("working");
        r.tickMs.clear();

        for (int at = 0; at < r.reply.length(); at += deltaChars)
        {
            // Handing over the delta stays outside the timed span; only the flush is counted. The
            // id is the same each time because the check expects one block to collect the whole
            // reply.
            r.panel->streamDelta ("turn", r.reply.substring (at, at + deltaChars));
            const auto start = juce::Time::getHighResolutionTicks();
            r.panel->flushStream();
            r.tickMs.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
        }

        r.blocksAfter = (int) r.panel->feed.blocks.size();
        // streamBlock is an index into blocks, so it may be used only once the stream has opened
        // its block. The text is copied for the later comparison.
        r.streamed = r.panel->feed.blocks[(size_t) r.panel->streamBlock].text;
    }

    feedtext::Layout yardstick;

    // Takes the values by copy, so sorting leaves the caller's tick order alone. The index is p
    // times the count, rounded down and held to the last element: with 400 ticks p50 reads index
    // 200 and p99 index 396. An empty list gives 0.
    double percentile (std::vector<double> values, double p)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[(size_t) std::min ((double) values.size() - 1, p * (double) values.size())];
    }

    benchcmp::Comparison streamComparison()
    {
        benchcmp::Comparison c { kStreamName, [] { run().reply = markdownReply(); }, streamOnce,
                                 [] { yardstick = {}; yardstick.build (run().reply, feedWidth, 0); }, 3 };
        c.budgetOnly = "a tick is measured against the 60 Hz frame; one layout of the whole reply is printed beside it";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("blocks", run().blocksAfter);

            // The reply begins with "##", so trimStart removes nothing from this text; it would
            // matter only for a reply with leading white space.
            if (run().streamed != run().reply.trimStart())
                r.differ ("the streamed block does not hold the whole reply");

            feedtext::Layout whole;
            whole.build (run().reply, feedWidth, 0);
            auto& block = run().panel->feed.blocks[(size_t) run().panel->streamBlock];
            r.figure ("height", block.layout.height);

            // A block grown over 400 flushes must end at exactly the height of one build of the
            // same text at the same width. This catches a flush that leaves stale lines behind.
            if (block.layout.height != whole.height)
                r.differ ("the streamed block lays out otherwise than the whole reply");

            return r;
        };
        // The first time is ignored because it includes building the feed; the tick figures come
        // from tickMs instead.
        c.figures = [] (double, double layoutMs)
        {
            const auto& ticks = run().tickMs;
            std::cout << kStreamName << ".ticks " << ticks.size() << "\n"
                      << kStreamName << ".p50_frames " << percentile (ticks, 0.5) / frameMs << "\n"
                      << kStreamName << ".p99_frames " << percentile (ticks, 0.99) / frameMs << "\n"
                      << kStreamName << ".whole_layout_frames " << layoutMs / frameMs << std::endl;
        };
        return c;
    }

    std::unique_ptr<EngineerPanel> writing;
    juce::int64 writtenBytes = 0;

    void setUpWrite()
    {
        writing = feedOf (feedBlocks);
        const auto entry = juce::JSON::parse (R"({"k": "prose", "t": ")" + juce::String::repeatedString ("x", 1000) + "\"}");

        // The head grows by entries of 1000 characters of text until it holds at least 5242880
        // bytes.
        while (writing->savedHead.getDataSize() < 5 * 1024 * 1024)
            writing->addToSavedHead (entry);
    }

    benchcmp::Comparison writeComparison()
    {
        benchcmp::Comparison c { kWriteName, setUpWrite,
                                 [] { juce::MemoryOutputStream out; writing->writeHistoryJson (out); writtenBytes = (juce::int64) out.getDataSize(); },
                                 [] { juce::MemoryOutputStream out; writing->savedHead.writeTo (out); },
                                 5, [] { writing.reset(); } };
        c.budgetOnly = "the write is measured against the 60 Hz frame; copying the saved head alone is printed beside it";
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("bytes", (double) writtenBytes);

            // Equal sizes fail too: the transcript has to hold the saved head and the feed's own
            // blocks after it.
            if (writtenBytes <= (juce::int64) writing->savedHead.getDataSize())
                r.differ ("the transcript is not longer than its head");

            return r;
        };
        c.figures = [] (double writeMs, double)
        {
            std::cout << kWriteName << ".frames " << writeMs / frameMs << std::endl;
        };
        return c;
    }

    // Initialising these constants is what registers the comparisons, before main starts. Only the
    // lambdas are built then; no panel exists until a comparison runs.
    const bool registeredStream = benchcmp::add (streamComparison());
    const bool registeredWrite = benchcmp::add (writeComparison());
}
