// The streamed reply: deltas are buffered and shown at the panel timer's rate in a prose
// block before the live row; at the turn's end the stream is sealed and only the
// paragraphs of the final reply that never streamed are added.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"

using Block = EngineerPanel::FeedView::Block;
using FeedView = EngineerPanel::FeedView;

void EngineerPanel::resetStream()
{
    // -1 means no prose block is open. streamTurn is left alone, so streamDelta still recognises
    // further text of the same turn.
    streamBlock = -1;
    streamShown.clear();
    streamPending.clear();
    streamAll.clear();
    streamActive = false;
}

void EngineerPanel::streamDelta (const juce::String& turnId, const juce::String& delta)
{
    if (delta.isEmpty())
        return;

    // Text still pending from the former turn is dropped; its blocks stay in the feed.
    if (turnId != streamTurn)
    {
        streamTurn = turnId;
        resetStream();
    }

    // Only buffers, so many small deltas cost a single layout when flushStream runs.
    streamPending << delta;
    streamActive = true;
    startAnimation();
}

void EngineerPanel::flushStream()
{
    if (streamPending.isEmpty())
        return;

    // streamShown holds the text of the open block, streamAll that of the whole turn across tool
    // lines and questions.
    streamShown << streamPending;
    streamAll << streamPending;
    streamPending.clear();

    if (streamBlock == -1)
    {
        Block b;
        b.kind = FeedView::prose;
        b.text = streamShown.trimStart();
        b.streaming = true;
        streamBlock = insertLive (std::move (b));
    }
    else if (streamBlock >= 0 && streamBlock < (int) feed.blocks.size())
    {
        feed.blocks[(size_t) streamBlock].text = streamShown.trimStart();
        historyDirty = true;
        feed.relayout();
    }
}

// Ends streaming and returns true if text had streamed, which tells endRun and askPreview not to
// add the reply again.
bool EngineerPanel::streamSeal (const juce::String& finalText)
{
    flushStream();

    if (! streamActive)
    {
        resetStream();
        return false;
    }

    // A turn can leave several streamed blocks, one for each stretch between other rows. Going
    // backwards keeps the indices valid when an empty one is erased.
    for (int i = (int) feed.blocks.size() - 1; i >= 0; --i)
    {
        auto& b = feed.blocks[(size_t) i];

        if (! b.streaming)
            continue;

        b.streaming = false;
        b.revealAt = 0;

        if (b.text.trim().isEmpty())
        {
            feed.blocks.erase (feed.blocks.begin() + i);

            if (feed.liveIndex > i)
                --feed.liveIndex;
        }
    }

    // Must be read before resetStream clears streamAll.
    const auto tail = unstreamedTail (finalText);
    resetStream();
    historyDirty = true;

    if (tail.isNotEmpty())
    {
        Block b;
        b.kind = FeedView::prose;
        b.text = tail.trim();
        b.revealAt = feedclock::now();
        feed.add (std::move (b));
    }

    feed.relayout();
    return true;
}

// Takes paragraphs from the end until one is found in the streamed text. If A of "A, B, C" was
// streamed, B and C are returned in their order.
juce::String EngineerPanel::unstreamedTail (const juce::String& finalText) const
{
    // Whitespace is flattened on both sides, so different line breaks do not make a streamed
    // paragraph look new.
    const auto streamed = flattenWords (streamAll);
    juce::String result, rest = finalText;

    while (rest.trim().isNotEmpty())
    {
        const int at = rest.lastIndexOf ("\n\n");
        const auto paragraph = at < 0 ? rest : rest.substring (at + 2);

        if (const auto words = flattenWords (paragraph); words.isNotEmpty())
        {
            if (streamed.contains (words))
                return result;

            result = paragraph.trim() + (result.isNotEmpty() ? "\n\n" + result : juce::String());
        }

        if (at < 0)
            return result;

        rest = rest.substring (0, at);
    }

    return result;
}

juce::String EngineerPanel::flattenWords (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, " \t\r\n", "");
    pieces.removeEmptyStrings();
    return pieces.joinIntoString (" ");
}

int EngineerPanel::countWords (const juce::String& text)
{
    juce::StringArray pieces;
    // Splits at spaces only; the count serves the reveal times.
    pieces.addTokens (text, " ", "");
    pieces.removeEmptyStrings();
    return pieces.size();
}
