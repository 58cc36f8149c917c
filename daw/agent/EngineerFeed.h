#pragma once

#include "daw/agent/FeedMove.h"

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
        enum class Kind { append, statusLine, runEnd, undoOffer, chatReply, liveMove, askPreview, printOffer, deltaLine,
                          userLine, runBegin };

        Kind kind = Kind::append;
        /** The line's text; for a run's end, its headline. */
        juce::String text;
        /** A run's end: its footer, the loudness "from" and "to" texts, its gesture, the
            number of moves and whether the A/B comparison is offered. A status line: live. */
        juce::String footer, fromText, toText, gesture;
        int moves = 0;
        bool comparable = false, live = false;
        /** A run's end: its moves as the feed shows them, in order; a live move: the one
            move; a preview: its rows (each a preview). */
        std::vector<FeedMove> rows;
        /** A preview: the plan it carries (void for advice) and the message it answered.
            A print offer: the Auto Mix brief in `message`. */
        juce::var plan;
        juce::String message;
        /** An error-look status line. */
        bool error = false;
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
        /** A run-summary entry offering to take the run back: earlier entries lose their
            offer. Nothing for an empty gesture. */
        void offerUndoRun (const juce::String& gesture)
        {
            if (gesture.isEmpty())
                return;

            for (auto& e : feed)
                if (e.kind == FeedEntry::Kind::undoOffer)
                    e.gesture.clear();

            FeedEntry e { FeedEntry::Kind::undoOffer };
            e.gesture = gesture;
            push (std::move (e));
        }
        /** The run was taken back (or refused): every run-summary entry offering it loses
            its offer. */
        void withdrawUndoOffer (const juce::String& gesture)
        {
            if (gesture.isNotEmpty())
                for (auto& e : feed)
                    if ((e.kind == FeedEntry::Kind::undoOffer || e.kind == FeedEntry::Kind::runEnd) && e.gesture == gesture)
                        e.gesture.clear();
        }
        /** The number of run-summary entries still offering to take a run back. */
        int undoOffers() const
        {
            int n = 0;

            for (const auto& e : feed)
                n += (e.kind == FeedEntry::Kind::undoOffer || e.kind == FeedEntry::Kind::runEnd) && e.gesture.isNotEmpty() ? 1 : 0;

            return n;
        }
        void chatReply (const juce::String& text)            { push ({ FeedEntry::Kind::chatReply, text }); }
        void liveMove (FeedMove move)
        {
            FeedEntry e { FeedEntry::Kind::liveMove, move.value };
            e.rows.push_back (std::move (move));
            push (std::move (e));
        }
        /** Rows to approve (each marked a preview), then the reply, with the plan and the
            message the approval carries. */
        void askPreview (std::vector<FeedMove> rows, const juce::String& reply, const juce::var& plan, const juce::String& message)
        {
            for (auto& row : rows)
                row.preview = true;

            FeedEntry e { FeedEntry::Kind::askPreview, reply };
            e.rows = std::move (rows);
            e.plan = plan;
            e.message = message;
            push (std::move (e));
        }
        /** Offers to print the MIDI parts to audio and run Auto Mix on the prints. */
        void offerPrintMidi (const juce::String& brief)
        {
            FeedEntry e { FeedEntry::Kind::printOffer, "print to audio + auto mix" };
            e.message = brief;
            push (std::move (e));
        }
        /** What the turn changed, was and now; nothing when now is empty. */
        void deltaLine (const juce::String& was, const juce::String& now)
        {
            if (now.isEmpty())
                return;

            FeedEntry e { FeedEntry::Kind::deltaLine, now };
            e.fromText = was;
            e.toText = now;
            push (std::move (e));
        }
        /** What the user asked, as the feed shows the user's own lines. */
        void userLine (const juce::String& text)             { push ({ FeedEntry::Kind::userLine, text }); }
        /** A run starts: its working text until its end replaces it. */
        void beginRun (const juce::String& working)          { push ({ FeedEntry::Kind::runBegin, working }); }
        void errorLine (const juce::String& text)
        {
            FeedEntry e { FeedEntry::Kind::statusLine, text };
            e.error = true;
            push (std::move (e));
        }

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
