#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the session window owes the engineer panel's feed, in order: each entry carries
    its kind, so the panel draws a plain line, a status line, a run's end (headline, the
    loudness change and the footer) or an undo offer as such. The entries stay readable
    after the panel took them; `drawn` counts those it already took. Message thread. */
namespace dawagent
{
    struct FeedEntry
    {
        enum class Kind { append, statusLine, runEnd, undoOffer };

        Kind kind = Kind::append;
        /** The line's text; for a run's end, its headline. */
        juce::String text;
        /** A run's end: its footer, the loudness "from" and "to" texts, its gesture, the
            number of moves and whether the A/B comparison is offered. A status line: live. */
        juce::String footer, fromText, toText, gesture;
        int moves = 0;
        bool comparable = false, live = false;
    };

    class EngineerFeed
    {
    public:
        /** A plain line. */
        void add (const juce::String& text)                  { push ({ FeedEntry::Kind::append, text }); }
        void statusLine (const juce::String& text, bool live)
        {
            FeedEntry e { FeedEntry::Kind::statusLine, text };
            e.live = live;
            push (std::move (e));
        }
        void runEnd (FeedEntry entry)                        { entry.kind = FeedEntry::Kind::runEnd; push (std::move (entry)); }
        void undoOffer (const juce::String& text)            { push ({ FeedEntry::Kind::undoOffer, text }); }

        const std::vector<FeedEntry>& entries() const noexcept { return feed; }
        const FeedEntry* last() const noexcept               { return feed.empty() ? nullptr : &feed.back(); }
        int size() const noexcept                            { return (int) feed.size(); }
        bool isEmpty() const noexcept                        { return feed.empty(); }
        void clear()                                         { feed.clear(); drawn = 0; }

        /** The texts of the entries of one kind, in order. */
        juce::StringArray textsOf (FeedEntry::Kind kind) const
        {
            juce::StringArray texts;

            for (const auto& e : feed)
                if (e.kind == kind)
                    texts.add (e.text);

            return texts;
        }

        /** The entries the panel has not taken yet; marks them taken. */
        std::vector<FeedEntry> takeUndrawn()
        {
            std::vector<FeedEntry> out (feed.begin() + juce::jmin (drawn, (int) feed.size()), feed.end());
            drawn = (int) feed.size();
            return out;
        }

        /** The feed keeps this many entries; the oldest go first. */
        static constexpr int mostKept = 1000;

    private:
        void push (FeedEntry e)
        {
            feed.push_back (std::move (e));

            if ((int) feed.size() > mostKept)
            {
                feed.erase (feed.begin());
                drawn = juce::jmax (0, drawn - 1);
            }
        }

        std::vector<FeedEntry> feed;
        int drawn = 0;
    };
}
