// The feed's block list and the line calls: user lines, status lines with their repeat
// count, the final reply, error lines, lines said while a run is live, and the measuring
// of every block.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace engineer_feed_detail
{
    // Two limits, so that trimming comes in batches: the 1241st block triggers a cut of 41 or
    // more, and the feed can then grow again for a while before the next one.
    constexpr int mostBlocks = 1240, keptAfterTrim = 1200;

    // Gives a height in pixels, not a number of rows. At width 400 five pictures of 78 pixels fit
    // in a row, so seven need two rows: 2 * 78 + 4 = 160.
    int pictureRows (const EngineerPanel::FeedView::Block& block, int width)
    {
        const int p = block.pictureFiles.size();

        if (p <= 0)
            return 0;

        // At least one per row, which also avoids a division by zero while the feed has no width
        // yet.
        const int perRow = juce::jmax (1, (width - 10) / 78);
        return 78 * ((p + perRow - 1) / perRow) + 4;
    }

    // Written and searched for by collapseRepeatedStatus, which needs the same text both times to
    // find its own count again.
    const juce::String& countMarker()
    {
        static const auto marker = juce::String::fromUTF8 ("  \xc3\x97");
        return marker;
    }
}

using namespace engineer_feed_detail;
using Block = EngineerPanel::FeedView::Block;

EngineerPanel::FeedView::FeedView (EngineerPanel& owner) : panel (owner) {}

// Copies what the feed shows of a move. showWhy is not set here because it depends on the
// neighbouring block; relayout works it out.
Block Block::move (const Move& m, juce::uint32 revealAt)
{
    Block b;
    b.kind = FeedView::move;
    b.moveType = m.type;
    b.dev = m.dev;
    b.stem = m.stem;
    b.track = m.track;
    b.colour = m.colour;
    b.value = m.value;
    b.why = m.why;
    b.preview = m.preview;
    b.verb = m.verb;
    b.revealAt = revealAt;
    return b;
}

Block Block::plan (const juce::String& turn, const juce::StringArray& steps, int current, const juce::Array<int>& done,
                   juce::uint32 revealAt)
{
    Block b;
    b.kind = FeedView::plan;
    b.turn = turn;
    b.steps = steps;
    b.current = current;
    b.doneSteps = done;
    b.revealAt = revealAt;
    return b;
}

// Null while the feed sits in no viewport, so callers have to check.
juce::Viewport* EngineerPanel::FeedView::viewport() const
{
    return findParentComponentOfClass<juce::Viewport>();
}

// Appends a block and trims the oldest ones once there are too many. Trimmed blocks go to the
// panel's saved head first, so they leave the screen but not the history. Indices taken before the
// call may be out of date after it.
void EngineerPanel::FeedView::add (Block block)
{
    blocks.push_back (std::move (block));
    const int n = (int) blocks.size();

    if (n > mostBlocks)
    {
        int cut = n - keptAfterTrim;

        // Moves the cut forward to the next user line, so that the feed does not begin in the
        // middle of a turn. If there is none from that point on, the plain cut stands.
        for (int i = cut; i < n; ++i)
            if (blocks[(size_t) i].kind == user)
            {
                cut = i;
                break;
            }

        if (cut >= 1)
        {
            // Must run before the erase, and from the oldest block on to keep the order. Blocks
            // for which blockToVar gives a void value are not saved.
            for (int i = 0; i < cut; ++i)
                if (const auto entry = panel.blockToVar (blocks[(size_t) i]); ! entry.isVoid())
                    panel.addToSavedHead (entry);

            panel.savedHead.seal();

            blocks.erase (blocks.begin(), blocks.begin() + cut);

            // Keeps the two stored indices on their blocks: with a cut of 41, index 60 becomes 19,
            // while 20 was cut away and becomes -1. An index that was -1 stays so.
            const auto shift = [cut] (int& index) { index = index >= cut ? index - cut : -1; };
            shift (liveIndex);
            shift (panel.streamBlock);
            hoverBlock = hoverAction = hoverStarter = -1;
        }
    }

    panel.historyDirty = true;
    relayout();
}

// Puts the live block at the end and remembers its index, by which lines said during the run are
// inserted above it. It bypasses add, so it neither trims the feed nor marks the history as
// changed.
void EngineerPanel::FeedView::beginLive()
{
    Block b;
    b.kind = live;
    blocks.push_back (std::move (b));
    liveStartMs = feedclock::now();
    liveIndex = (int) blocks.size() - 1;
    relayout();
    scrollToBottom();
}

void EngineerPanel::FeedView::removeLive()
{
    if (liveIndex < 0)
        return;

    const int index = liveIndex;
    // Cleared first, so liveIndex no longer points at the block while removeAt works, and a call
    // made when nothing is live ends at the test above.
    liveIndex = -1;

    if (index < (int) blocks.size())
        removeAt (index);
    else
        relayout();
}

// Erases one block and corrects the indices that point behind it: removing 5 turns 8 into 7, and
// an index of 5 itself into -1. An index out of range is ignored.
void EngineerPanel::FeedView::removeAt (int index)
{
    if (index < 0 || index >= (int) blocks.size())
        return;

    blocks.erase (blocks.begin() + index);

    const auto follow = [index] (int& at)
    {
        if (at == index)
            at = -1;
        else if (at > index)
            --at;
    };

    follow (liveIndex);
    follow (panel.streamBlock);
    relayout();
}

// Heights are cached per width. Setting the cached widths to -1, which no real width equals, makes
// blockHeight measure the status lines again.
void EngineerPanel::FeedView::setLaidOutWidth (int width)
{
    laidOutWidth = width;

    for (auto& b : blocks)
    {
        b.statusWidth = -1;
        b.layout.width = -1;
    }
}

void EngineerPanel::FeedView::scrollToBottom()
{
    if (auto* port = viewport())
        port->setViewPosition (0, juce::jmax (0, getHeight() - port->getViewHeight()));
}

// Brings the layout up to date after a change to the blocks: first the width, then which moves
// show their reason, then the heights, and last the size and the scroll position. The order
// matters, as each step uses the one before it.
void EngineerPanel::FeedView::relayout()
{
    auto* port = viewport();

    if (port != nullptr && port->getMaximumVisibleWidth() > 0 && port->getMaximumVisibleWidth() != laidOutWidth)
        setLaidOutWidth (port->getMaximumVisibleWidth());

    for (size_t j = 0; j < blocks.size(); ++j)
    {
        auto& b = blocks[j];

        if (b.kind != move)
            continue;

        // Neighbouring moves with the same reason and the same preview state show it once, under
        // the last of them: of three such moves only the third does.
        const bool sharedWithNext = j + 1 < blocks.size() && blocks[j + 1].kind == move && blocks[j + 1].why == b.why
                                    && blocks[j + 1].preview == b.preview;
        b.showWhy = b.why.isNotEmpty() && ! sharedWithNext;
    }

    int height = 14;
    bool hiding = false;

    for (auto& b : blocks)
    {
        // A folded user line hides all that follows up to the next user line. The folded line
        // itself is still counted, so it can be seen and opened again.
        if (b.kind == user)
            hiding = b.folded;
        else if (hiding)
            continue;

        height += blockHeight (b);
    }

    content = height;
    // Must be read before setSize, while getHeight still gives the old height. Within 24 pixels of
    // the end counts as the bottom, so a reader there follows new lines and one who has scrolled
    // up is not pulled down.
    const bool atBottom = port == nullptr || port->getViewPositionY() + port->getViewHeight() >= getHeight() - 24;

    // The feed is at least as high as the viewport, so it fills it even with few lines; content
    // keeps the true height.
    if (port != nullptr)
        setSize (juce::jmax (laidOutWidth, 1), juce::jmax (height, port->getMaximumVisibleHeight()));
    else
        setSize (juce::jmax (laidOutWidth, 1), juce::jmax (height, 0));

    if (atBottom)
        scrollToBottom();

    repaint();
}

juce::TextLayout EngineerPanel::FeedView::statusLayout (const juce::String& text, int width)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (juce::Justification::topLeft);
    s.append (text, juce::Font (12.0f), PelPalette::textFaint);
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (width, 40));
    return layout;
}

juce::Font EngineerPanel::FeedView::whyFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}

// Gives a block's height at the laid-out width. It takes the block non-const because it stores the
// measured text layout in it.
int EngineerPanel::FeedView::blockHeight (Block& b)
{
    const int w = laidOutWidth;

    switch (b.kind)
    {
        case user:
            if (b.folded)
                return 26;

            b.layout.build (b.text, w, 16);
            return b.layout.height + 24 + pictureRows (b, w);

        case status:
            // Status text is measured again only when the width differs, so whoever changes the
            // text must also reset statusWidth, as collapseRepeatedStatus does.
            if (b.statusWidth != w)
            {
                const int h = (int) std::ceil (statusLayout (b.text, w - 4).getHeight());
                b.statusHeight = juce::jmax (h, 14) + 8;
                b.statusWidth = w;
            }

            return b.statusHeight;

        case live:
            return 26;

        case move:
            if (! b.showWhy)
                return 20;

            // A reason wider than the room for one line gets 16 pixels more. At width 300 that
            // room is 276; for very narrow feeds it is 40.
            return (int) std::ceil (whyFont().getStringWidthFloat (b.why)) > juce::jmax (w, 64) - 24 ? 55 : 39;

        case tool:
            // Two sound files and a result line without pictures take 36 + 38 = 74 pixels.
            return 18 * b.soundFiles.size() + (toolResult (b).isEmpty() ? 20 : 38) + pictureRows (b, w);

        case prose:
            b.layout.build (b.text, w, 0);
            return b.layout.height + 12;

        case delta:
        case verbs:
            return 24;

        case meta:
            return 20;

        case question:
            b.layout.build (b.text, w, 0);
            return b.layout.height + 20 * b.options.size() + 14;

        case plan:
            return 18 * b.steps.size() + 10;

        default:
            return 20;
    }
}

// ---- line calls

void EngineerPanel::append (const juce::String& text)
{
    // Drops the leading sign by taking what follows the first blank; a text without a blank gives
    // an empty string. The branch to midTurnStatus passes the text whole, so its sign stays and
    // isErrorStatus can find it.
    const auto afterBlank = [&text] { return text.containsChar (' ') ? text.fromFirstOccurrenceOf (" ", false, false) : juce::String(); };

    if (text.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0")))
        midTurnStatus (text);
    else if (text.startsWith (juce::String::fromUTF8 ("\xc2\xb7")))
        statusLine (afterBlank(), false);
    else if (text.startsWith (juce::String::fromUTF8 ("\xe2\x96\xb8")))
        userLine (afterBlank());
    else
        chatReply (text);
}

void EngineerPanel::userLine (const juce::String& text)
{
    Block b;
    b.kind = FeedView::user;
    b.text = text;
    feed.add (std::move (b));
    feed.scrollToBottom();
}

// Adds a status line that is not ephemeral. When it ends the turn, the stream is sealed and the
// live block removed first, so that the line lands at the end of the feed.
void EngineerPanel::statusLine (const juce::String& text, bool endsTurn)
{
    if (endsTurn)
    {
        streamSeal ({});
        feed.removeLive();
    }

    // Blank text adds no line, yet a call with endsTurn has still ended the turn by now.
    if (text.trim().isNotEmpty() && ! collapseRepeatedStatus (text, false))
    {
        Block b;
        b.kind = FeedView::status;
        b.text = text;
        feed.add (std::move (b));
    }

    startAnimation();
}

// Adds an ephemeral status line. During a run it goes above the live block and repeats are not
// counted, because the count looks at the last block of the feed only.
void EngineerPanel::midTurnStatus (const juce::String& text)
{
    Block b;
    b.kind = FeedView::status;
    b.text = text;
    b.ephemeral = true;

    if (isLive())
        insertLive (std::move (b));
    else if (! collapseRepeatedStatus (text, true))
        feed.add (std::move (b));

    startAnimation();
}

void EngineerPanel::chatReply (const juce::String& text)
{
    // A true result is taken to mean that the streamed block already holds the reply, so adding a
    // prose block would show it twice.
    const bool streamed = streamSeal (text);
    feed.removeLive();

    if (streamed)
        return;

    Block b;
    b.kind = FeedView::prose;
    b.text = text.trim();
    b.revealAt = feedclock::now();
    feed.add (std::move (b));
    startAnimation();
}

// Ends the turn with the message and, if asked, a row of verbs below it. That row then is the last
// block, so the same message coming again gets a line of its own instead of a count.
void EngineerPanel::errorLine (const juce::String& message, bool offerRetry, const juce::String& retryText, bool retryAsk)
{
    streamSeal ({});
    feed.removeLive();

    if (! collapseRepeatedStatus (message, true))
    {
        Block b;
        b.kind = FeedView::status;
        b.text = message;
        b.ephemeral = true;
        feed.add (std::move (b));
    }

    if (offerRetry)
    {
        Block b;
        b.kind = FeedView::verbs;
        b.offerRetry = true;
        b.retryText = retryText;
        b.retryAsk = retryAsk;
        // Taken now because the next send overwrites lastInput, while this row may still be used
        // later.
        b.retryInput = lastInput;
        feed.add (std::move (b));
    }

    startAnimation();
}

// Counts a repeat on the last line instead of adding another: the second time the marker and 2 are
// appended, the third time the 2 becomes 3. Returns true if the line was absorbed, so the caller
// adds nothing.
bool EngineerPanel::collapseRepeatedStatus (const juce::String& text, bool ephemeral)
{
    if (feed.blocks.empty())
        return false;

    auto& last = feed.blocks.back();

    // Only the last block is considered, and a lasting line never absorbs an ephemeral one or the
    // reverse.
    if (last.kind != FeedView::status || last.ephemeral != ephemeral)
        return false;

    const auto& marker = countMarker();
    const int i = last.text.lastIndexOf (marker);
    int count = 2;
    juce::String matching;

    // Splits the earlier count off, so that the bare texts are compared. The marker must have text
    // before it; otherwise the whole line is taken as the message.
    if (i >= 1)
    {
        matching = last.text.substring (0, i);
        count = last.text.substring (i + marker.length()).getIntValue() + 1;
    }
    else
    {
        matching = last.text;
    }

    if (matching != text)
        return false;

    last.text = matching + marker + juce::String (count);
    // The text has changed at the same width, so the cached height has to be dropped by hand.
    last.statusWidth = -1;
    last.layout.width = -1;
    historyDirty = true;
    feed.relayout();
    return true;
}

// Looks for plain words, case-sensitive: "failed" counts anywhere in the line, "Error" with a
// capital does not.
bool EngineerPanel::isErrorStatus (const juce::String& text)
{
    return text.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0")) || text.contains ("error") || text.contains ("failed")
           || text.contains ("rejected");
}

void EngineerPanel::echoUser (const juce::String& text)
{
    if (isLive())
        midRunLine (text, true);
    else
        userLine (text);
}

// Puts a line above the live block, or falls back to the ordinary calls when no run is live. A
// user's line is marked midRun, so lastReplyText does not take it for the start of a new turn.
void EngineerPanel::midRunLine (const juce::String& text, bool isUser)
{
    if (! isLive())
    {
        if (isUser)
            userLine (text);
        else
            chatReply (text);

        return;
    }

    Block b;
    b.kind = isUser ? FeedView::user : FeedView::prose;
    b.text = isUser ? text : text.trim();
    b.revealAt = isUser ? 0 : feedclock::now();
    b.midRun = isUser;
    feed.blocks.insert (feed.blocks.begin() + feed.liveIndex, std::move (b));
    // The new block took the live block's place and pushed it one down.
    ++feed.liveIndex;
    historyDirty = true;
    feed.relayout();
    startAnimation();
}

// Places a block above the live one, or at the end when nothing is live, and returns the index
// where it landed.
int EngineerPanel::insertLive (Block block)
{
    if (! isLive())
    {
        feed.add (std::move (block));
        // Read after add, which may have trimmed the feed and moved the block.
        return (int) feed.blocks.size() - 1;
    }

    const int at = feed.liveIndex;
    feed.blocks.insert (feed.blocks.begin() + at, std::move (block));
    ++feed.liveIndex;

    // A streamed block at or after the insertion point has moved down by one too; without this the
    // stream would write into the wrong block.
    if (streamBlock >= at)
        ++streamBlock;

    historyDirty = true;
    feed.relayout();
    return at;
}

// Gathers the prose of the latest turn, walking back to the user line that began it. Lines the
// user sent during the run do not stop the walk, so the parts of the reply before them are
// included.
juce::String EngineerPanel::lastReplyText() const
{
    juce::StringArray collected;

    for (int i = (int) feed.blocks.size() - 1; i >= 0; --i)
    {
        const auto& b = feed.blocks[(size_t) i];

        if (b.kind == FeedView::prose)
            collected.insert (0, b.text.trim());
        else if (b.kind == FeedView::user && ! b.midRun)
            break;
    }

    return collected.joinIntoString ("\n\n").trim();
}

// Picks the word shown for a move. A verb the move brings along wins; otherwise its type decides,
// and for some types the sign of the value too: gain with "-2 dB" gives "lower" as a preview and
// "lowered" once applied. An unknown type gives "set".
juce::String EngineerPanel::FeedView::moveVerb (const Move& m)
{
    if (m.verb.isNotEmpty())
        return m.verb;

    const auto v = m.value.trimStart();
    const bool plus = v.startsWith ("+");
    // The value may be written with a hyphen or with a real minus sign; both count. Without any
    // sign the neutral word is used.
    const bool minus = ! plus && (v.startsWith ("-") || v.startsWith (juce::String::fromUTF8 ("\xe2\x88\x92")));
    const auto pick = [&m] (const char* proposed, const char* applied) { return juce::String (m.preview ? proposed : applied); };
    const auto& t = m.type;

    if (t == "dynamic_eq")                              return pick ("duck", "ducked");
    if (t == "eq" || t == "tilt" || t == "match_eq")    return plus ? pick ("open", "opened") : minus ? pick ("cut", "cut") : pick ("shape", "shaped");
    if (t == "gain")                                    return plus ? pick ("raise", "raised") : minus ? pick ("lower", "lowered") : pick ("trim", "trimmed");
    if (t == "comp" || t == "multiband_comp")           return pick ("tighten", "tightened");
    if (t == "deess")                                   return pick ("de-ess", "de-essed");
    if (t == "limiter" || t == "clipper")               return pick ("limit", "limited");
    if (t == "saturation" || t == "overdrive")          return pick ("warm", "warmed");
    if (t == "transient")                               return pick ("shape", "shaped");
    if (t == "spectral_denoise")                        return pick ("clean", "cleaned");
    if (t == "width")                                   return plus ? pick ("widen", "widened") : minus ? pick ("narrow", "narrowed") : pick ("place", "placed");
    if (t == "pan")                                     return pick ("pan", "panned");
    if (t == "tune" || t == "transpose")                return pick ("tune", "tuned");
    if (t == "group" || t == "route" || t == "send_return") return pick ("route", "routed");
    return pick ("set", "set");
}
