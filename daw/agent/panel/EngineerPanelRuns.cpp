// The calls of an agent run: its live row, the moves, tool lines, deltas, questions and
// plans it shows while it works, and its end with the reveal schedule of what it did.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"

using Block = EngineerPanel::FeedView::Block;
using FeedView = EngineerPanel::FeedView;

namespace
{
    /** Only the newest action row offers an undo and a comparison: the older rows lose theirs. */
    void retireOffers (FeedView& feed)
    {
        // Clears the undo id and the comparison on earlier action rows. Print, do-it and skip
        // offers on those rows stay as they are. Callers run this before adding their own row,
        // which would otherwise lose its offers too.
        for (auto& b : feed.blocks)
            if (b.kind == FeedView::verbs)
            {
                b.undoId.clear();
                b.offerCompare = false;
            }
    }
}

void EngineerPanel::beginRun (const juce::String& workingText)
{
    // Any live row left from before goes first, so the feed never holds two, and the stream is
    // reset before beginLive so that no text of the previous run lands in the new one.
    feed.removeLive();
    runText = workingText;
    runCostUsd = -1.0;
    liveMoves = 0;
    resetStream();
    feed.beginLive();
    startAnimation();
}

void EngineerPanel::endRun (const juce::Array<Move>& moves, const juce::String& reply, const juce::String& deltaWas,
                            const juce::String& deltaNow, const juce::String& metaExtra, bool offerCompare,
                            const juce::String& undoId)
{
    juce::String metaText;

    // The difference is taken on the raw clock values and then read as a signed 32-bit number, so
    // 12340 ms gives "12.3 s". A start of 0 means no time is shown, and the line may then hold
    // metaExtra alone or be left out.
    if (feed.liveStartMs != 0)
        metaText = juce::String ((double) (juce::int32) (feedclock::now() - feed.liveStartMs) / 1000.0, 1) + " s";

    if (metaExtra.isNotEmpty())
        metaText << (metaText.isNotEmpty() ? juce::String::fromUTF8 (" \xc2\xb7 ") : juce::String()) << metaExtra;

    // Sealing comes first because it may still drop empty streamed blocks or add the last
    // paragraphs, moving the live index that the loop below starts from. The result says whether
    // the reply is already on screen.
    const bool sealed = streamSeal (reply);
    // Taken before the loop below counts liveMoves down to zero. The jmin covers a run that
    // reports fewer moves at its end than it showed on the way.
    const int shownLive = juce::jmin (moves.size(), (int) liveMoves);

    // The moves shown live are taken out: the run's end shows every move once, in order.
    if (feed.liveIndex >= 1 && liveMoves >= 1)
    {
        // Walks up from the live row, so a removal shifts only rows already visited. It stops when
        // the counted moves are gone or at the message that opened the turn, so moves of earlier
        // turns are never touched. A message sent in mid-run does not stop it.
        for (int i = feed.liveIndex - 1; i >= 0 && liveMoves > 0; --i)
        {
            const auto& b = feed.blocks[(size_t) i];

            if (b.kind == FeedView::user && ! b.midRun)
                break;

            if (b.kind == FeedView::move)
            {
                // The reference b is invalid after this call and must not be read again in this
                // pass.
                feed.removeAt (i);
                --liveMoves;
            }
        }
    }

    liveMoves = 0;
    feed.removeLive();

    const auto t = feedclock::now();
    // Counts only moves the user has not seen yet, as the increment sits in the second branch of
    // the conditional. With five moves, three of them shown live, the first three get 0 and the
    // others t + 200 and t + 290.
    int notShown = 0;

    for (int i = 0; i < moves.size(); ++i)
        feed.add (Block::move (moves[i], i < shownLive ? 0u : t + 200u + 90u * (juce::uint32) notShown++));

    // The rest of the schedule hangs on the number of new moves: two of them put base at t + 180
    // and an unstreamed reply at t + 630.
    const auto base = t + 90u * (juce::uint32) notShown;
    // The time for whatever follows the reply. This value stands only when there is no reply and
    // nothing was streamed.
    juce::uint32 x = base + 450u;

    if (reply.isNotEmpty() && ! sealed)
    {
        Block b;
        b.kind = FeedView::prose;
        b.text = reply.trim();
        b.revealAt = base + 450u;
        feed.add (std::move (b));
        // A longer reply pushes the following rows back by 55 ms a word: ten words put them at
        // base + 1110.
        x = base + 560u + 55u * (juce::uint32) countWords (reply);
    }
    else if (sealed)
    {
        // The streamed text is already visible, so there is no reading time to wait for.
        x = base + 200u;
    }

    if (deltaNow.isNotEmpty())
    {
        Block b;
        b.kind = FeedView::delta;
        b.was = deltaWas;
        b.now = deltaNow;
        b.revealAt = x;
        feed.add (std::move (b));
    }

    // Must run before the new row is added, or the row would lose the undo and the comparison it
    // is about to offer.
    retireOffers (feed);

    Block row;
    row.kind = FeedView::verbs;
    row.hasMoves = ! moves.isEmpty();
    row.offerCompare = offerCompare;
    // The jump goes to the first move of the run. The empty check is needed because getReference
    // does not tolerate an index outside the array.
    row.jumpStem = moves.isEmpty() ? juce::String() : moves.getReference (0).stem;
    row.jumpType = moves.isEmpty() ? juce::String() : moves.getReference (0).type;
    row.undoId = undoId;
    row.revealAt = x + 120u;
    feed.add (std::move (row));

    if (metaText.isNotEmpty())
    {
        Block b;
        b.kind = FeedView::meta;
        b.text = metaText;
        b.revealAt = x + 240u;
        feed.add (std::move (b));
    }

    startAnimation();
}

// Shows proposed moves with an action row to accept them. The array is taken by value so that
// marking its entries as previews leaves the caller's moves alone. Unlike endRun it does not
// retire older offers, so an undo on an earlier row stays available while the proposal is open.
void EngineerPanel::askPreview (juce::Array<Move> moves, const juce::String& reply, bool offerSkip, const juce::var& proposal,
                                const juce::String& proposalText)
{
    const bool sealed = streamSeal (reply);
    feed.removeLive();

    const auto t = feedclock::now();

    for (int i = 0; i < moves.size(); ++i)
    {
        // Set before the block is built, because the block is made from the move as it is at that
        // moment.
        moves.getReference (i).preview = true;
        feed.add (Block::move (moves[i], t + 200u + 90u * (juce::uint32) i));
    }

    const auto base = t + 90u * (juce::uint32) moves.size();

    if (reply.isNotEmpty() && ! sealed)
    {
        Block b;
        b.kind = FeedView::prose;
        b.text = reply.trim();
        b.revealAt = base + 450u;
        feed.add (std::move (b));
    }

    // With neither moves nor a skip to offer, only the reply is shown and no action row follows.
    if (offerSkip || ! moves.isEmpty())
    {
        Block row;
        row.kind = FeedView::verbs;
        row.offerDoIt = true;
        row.proposal = proposal;
        row.proposalText = proposalText;
        row.offerSkip = offerSkip;
        // Two moves and an unstreamed reply of eight words give t + 180 + 560 + 440, so the row
        // appears at t + 1180. An empty reply counts zero words and leaves base + 560.
        row.revealAt = sealed ? base + 200u : base + 560u + 55u * (juce::uint32) countWords (reply);
        feed.add (std::move (row));
    }

    startAnimation();
}

void EngineerPanel::offerUndoRun (const juce::String& undoId)
{
    // Returning before retireOffers keeps the existing undo in place when there is no new one to
    // replace it.
    if (undoId.isEmpty())
        return;

    retireOffers (feed);

    Block row;
    row.kind = FeedView::verbs;
    row.hasMoves = true;
    row.undoId = undoId;
    row.revealAt = feedclock::now();
    feed.add (std::move (row));
    startAnimation();
}

void EngineerPanel::offerPrintMidi (const juce::String& brief)
{
    // Adds a separate row and retires nothing, so the undo of the run before it stays usable.
    Block row;
    row.kind = FeedView::verbs;
    row.offerPrint = true;
    row.printBrief = brief;
    row.revealAt = feedclock::now();
    feed.add (std::move (row));
    startAnimation();
}

void EngineerPanel::recoveredMoves (const juce::Array<Move>& moves, const juce::String& status)
{
    // The status goes in ahead of the moves so that it reads as their heading. The moves get
    // reveal time 0, as endRun gives those already seen, so they are not staggered.
    statusLine (status, false);

    for (const auto& m : moves)
        feed.add (Block::move (m, 0));

    historyDirty = true;
    feed.relayout();
    repaint();
}

void EngineerPanel::liveMove (const Move& move)
{
    // The insert position below is the live row's index, which has a meaning only while a run is
    // live.
    if (! isLive())
        return;

    // The move takes the live row's place and pushes it down by one: with liveIndex 7 the move
    // lands at 7 and the live row moves to 8. Both stored indices must follow, or later text and
    // rows would go to the wrong block.
    feed.blocks.insert (feed.blocks.begin() + feed.liveIndex, Block::move (move, feedclock::now()));

    if (streamBlock >= feed.liveIndex)
        ++streamBlock;

    ++feed.liveIndex;
    // endRun relies on this count to know how many rows to take out again.
    ++liveMoves;
    historyDirty = true;
    feed.relayout();
    startAnimation();
}

// Closes the current prose block so that a row can follow it. Pending text is flushed first and so
// stays above that row; with the index at -1, the next flush opens a new block below it. streamAll
// is kept, since streamSeal compares the whole turn's text with the final reply.
void EngineerPanel::endStreamBlock()
{
    flushStream();
    streamBlock = -1;
    streamShown.clear();
}

void EngineerPanel::deltaLine (const juce::String& was, const juce::String& now)
{
    if (now.isEmpty())
        return;

    endStreamBlock();
    Block b;
    b.kind = FeedView::delta;
    b.was = was;
    b.now = now;
    b.revealAt = feedclock::now();
    insertLive (std::move (b));
    repaint();
    startAnimation();
}

// Adds the row of a call that has started and returns its number. The caller hands that number to
// toolSounds, toolPicture and then toolDone or settleTool.
int EngineerPanel::toolCall (const juce::String& key, const juce::String& verb, const juce::String& target,
                             const juce::String& was, const juce::String& now, const juce::StringArray& detail,
                             const ToolFold& fold)
{
    endStreamBlock();
    Block b;
    b.kind = FeedView::tool;
    b.toolKey = key;
    b.toolVerb = verb;
    b.target = target;
    b.toolWas = was;
    b.toolNow = now;
    b.detail = detail;
    b.fold = fold;
    b.revealAt = feedclock::now();
    // A number above zero marks the row as still running; toolDone and settleTool set it back to
    // 0.
    b.pendingCall = ++toolSeq;
    // Read out before the block is moved into the feed.
    const int call = b.pendingCall;
    insertLive (std::move (b));
    startAnimation();
    return call;
}

// The pointer goes into the feed's vector, so inserting or removing a block invalidates it.
// Settled rows carry 0, which is why numbers of zero or less are turned away first.
Block* EngineerPanel::pendingTool (int callNumber)
{
    if (callNumber <= 0)
        return nullptr;

    for (auto& b : feed.blocks)
        if (b.kind == FeedView::tool && b.pendingCall == callNumber)
            return &b;

    return nullptr;
}

void EngineerPanel::toolDone (int callNumber, bool ok, const juce::String& was, const juce::String& now, const juce::String& error)
{
    // A number that is unknown or already settled finds nothing, so a second report for the same
    // call changes nothing.
    auto* b = pendingTool (callNumber);

    if (b == nullptr)
        return;

    // Must come before foldIntoRun, which refuses rows that are still pending. An empty was or now
    // keeps the value given at the start of the call.
    b->pendingCall = 0;
    b->failed = ! ok;

    if (was.isNotEmpty())
        b->toolWas = was;

    if (now.isNotEmpty())
        b->toolNow = now;

    // Equal values mean nothing changed, so only the current one is kept.
    if (b->toolWas == b->toolNow)
        b->toolWas.clear();

    if (! ok && error.isNotEmpty())
        b->detail.add (error);

    // The index is worked out from the pointer before the call; folding may remove the block, so b
    // must not be used afterwards.
    foldIntoRun ((size_t) (b - feed.blocks.data()));
    historyDirty = true;
    feed.relayout();
    repaint();
}

void EngineerPanel::toolSounds (int callNumber, const juce::StringArray& names, const juce::StringArray& notes,
                                const juce::StringArray& files)
{
    // Attachments are accepted only while the call is pending, so they have to arrive before
    // toolDone.
    if (auto* b = pendingTool (callNumber))
    {
        b->soundNames = names;
        b->soundNotes = notes;
        b->soundFiles = files;
        historyDirty = true;
        feed.relayout();
        repaint();
    }
}

void EngineerPanel::toolPicture (int callNumber, const juce::String& storedPath, int width, int height)
{
    if (storedPath.isEmpty())
        return;

    if (auto* b = pendingTool (callNumber))
    {
        b->pictureFiles = juce::StringArray (storedPath);
        b->pictureSizes = { { width, height } };
        historyDirty = true;
        feed.relayout();
        repaint();
    }
}

void EngineerPanel::settleTool (int callNumber, const juce::String& reason)
{
    if (auto* b = pendingTool (callNumber))
    {
        b->pendingCall = 0;
        // Keeps the row out of folding, now and when a later call looks at it as its neighbour.
        b->noResult = true;
        b->toolWas.clear();
        b->toolNow = reason;
        historyDirty = true;
    }
}

// Merges a finished tool row into the row directly above when both share a fold key and neither
// failed, lacks a result or is pending. Anything between them, such as prose, keeps them apart,
// and so does a lower row that finishes before the upper one.
void EngineerPanel::foldIntoRun (size_t index)
{
    if (index < 1 || index >= feed.blocks.size())
        return;

    auto& b = feed.blocks[index];
    auto& p = feed.blocks[index - 1];
    const auto settled = [] (const Block& line) { return ! line.failed && ! line.noResult && line.pendingCall == 0; };

    if (b.fold.key.isEmpty() || ! settled (b) || p.kind != FeedView::tool || p.fold.key != b.fold.key || ! settled (p))
        return;

    const auto shortText = [] (const Block& line)
    {
        // Item "Kick" with the result "-3 dB" gives "Kick -3 dB"; with "done" it is just "Kick".
        return (line.fold.item + " " + (line.toolNow == "done" ? juce::String() : line.toolNow)).trim();
    };

    const auto detailLine = [] (const Block& line)
    {
        const auto change = line.toolWas.isNotEmpty() ? line.toolWas + juce::String::fromUTF8 (" \xe2\x86\x92 ") + line.toolNow
                                                      : line.toolNow;

        if (line.fold.item.isNotEmpty())
            return line.fold.item + ": " + change;

        return line.detail.isEmpty() ? change : line.detail.joinIntoString (", ");
    };

    // The row above is still an ordinary single call, so its own item and detail are saved first.
    // The lines below overwrite the target and values they are made from.
    if (p.foldCount == 1)
    {
        p.foldItems.clear();

        if (const auto own = shortText (p); own.isNotEmpty())
            p.foldItems.add (own);

        p.detail = juce::StringArray (detailLine (p));
    }

    if (const auto item = shortText (b); item.isNotEmpty())
        p.foldItems.add (item);

    p.detail.add (detailLine (b));
    ++p.foldCount;

    // Three calls with head "Gain" and unit "tracks" read "Gain  3 tracks"; without a unit the
    // count follows a multiplication sign.
    p.target = b.fold.head + "  "
               + (b.fold.unit.isNotEmpty() ? juce::String (p.foldCount) + " " + b.fold.unit
                                           : juce::String::fromUTF8 ("\xc3\x97") + juce::String (p.foldCount));
    p.toolWas.clear();

    juce::StringArray firstThree;

    for (int i = 0; i < juce::jmin (3, p.foldItems.size()); ++i)
        firstThree.add (p.foldItems[i]);

    // Five items show the first three and "+2". With no items the text is "done", which toolResult
    // turns into an empty result.
    p.toolNow = p.foldItems.isEmpty() ? juce::String ("done") : firstThree.joinIntoString ("  ");

    if (p.foldItems.size() > 3)
        p.toolNow << "  +" << juce::String (p.foldItems.size() - 3);

    // Comes last because b and p refer into the vector. The row above keeps its fold key, so the
    // next call can join it too.
    feed.removeAt ((int) index);
}

juce::String EngineerPanel::FeedView::toolResult (const Block& b)
{
    // A plain "done" adds nothing to the row. Other rows show the new value or, when both values
    // are empty, the first detail, which for a failed call started without details is its error.
    if (! b.failed && b.toolWas.isEmpty() && b.toolNow == "done")
        return {};

    if (b.toolNow.isNotEmpty() || b.toolWas.isNotEmpty())
        return b.toolNow;

    return b.detail.isEmpty() ? juce::String() : b.detail[0];
}

void EngineerPanel::question (const juce::String& turn, const juce::String& text, const juce::StringArray& options)
{
    endStreamBlock();
    Block b;
    b.kind = FeedView::question;
    b.turn = turn;
    b.text = text;
    b.options = options;
    b.answered = -1;
    b.revealAt = feedclock::now();
    insertLive (std::move (b));
    historyDirty = true;
    startAnimation();
}

void EngineerPanel::plan (const juce::String& turn, const juce::StringArray& steps, int current, const juce::Array<int>& done)
{
    Block* found = nullptr;

    // Looks back for the newest plan, but not past the message that opened the turn.
    for (int i = (int) feed.blocks.size() - 1; i >= 0; --i)
    {
        auto& b = feed.blocks[(size_t) i];

        if (b.kind == FeedView::plan)
        {
            found = &b;
            break;
        }

        if (b.kind == FeedView::user && ! b.midRun)
            break;
    }

    // An update of the same turn changes the steps in place, so the plan keeps its position and
    // the open prose block goes on growing. A plan of another turn gets a new block.
    if (found != nullptr && found->turn == turn)
    {
        found->steps = steps;
        found->current = current;
        found->doneSteps = done;
        historyDirty = true;
        feed.relayout();
        repaint();
        return;
    }

    endStreamBlock();
    insertLive (Block::plan (turn, steps, current, done, feedclock::now()));
    historyDirty = true;
    startAnimation();
}
