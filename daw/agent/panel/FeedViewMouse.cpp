// The feed's mouse: hover over the zones of the last paint, the click on each kind of zone,
// the press and hold of "a/b", the tooltips, and the panel operations the clicks carry out
// through the panel's callbacks; the two services of the session search.
#include "daw/agent/panel/EngineerPanel.h"

namespace feed_mouse_detail
{
    // Has to be tested before the sound and option codes: those tests have only a lower bound (200
    // and 100) and would otherwise see a picture code first.
    bool isPictureCode (int code)  { return code >= 300 && code <= 315; }

    juce::String tip (const char* title, const char* body)
    {
        return juce::String::fromUTF8 (title) + "\n" + juce::String::fromUTF8 (body);
    }
}

using namespace feed_mouse_detail;
using Block = EngineerPanel::FeedView::Block;

// Puts the block's text first, then the fields its kind shows, joined by blanks. Empty fields are
// left out, so they add no extra blanks. A new kind with text outside the text field needs a case
// here to be found.
juce::String Block::searchText() const
{
    juce::StringArray parts;
    const auto add = [&parts] (std::initializer_list<juce::String> texts)
    {
        for (const auto& t : texts)
            if (t.isNotEmpty())
                parts.add (t);
    };

    add ({ text });

    switch (kind)
    {
        case FeedView::delta:    add ({ was, now }); break;
        case FeedView::move:     add ({ moveType, dev, stem, track, value, why }); break;
        case FeedView::verbs:    add ({ jumpStem, jumpType }); break;
        case FeedView::tool:     add ({ toolVerb, target, toolWas, toolNow, toolKey, detail.joinIntoString (" ") }); break;
        case FeedView::question: add ({ options.joinIntoString (" ") }); break;
        case FeedView::plan:     add ({ steps.joinIntoString (" ") }); break;
        default: break;
    }

    return parts.joinIntoString (" ");
}

void EngineerPanel::FeedView::mouseMove (const juce::MouseEvent& e)
{
    int block = -1, code = -1, starter = -1, observation = -1;
    const auto p = e.getPosition();

    // Mirrors the choice in paint: without blocks the console's zones count, otherwise the zones
    // of the blocks.
    if (blocks.empty())
    {
        for (int i = 0; i < starterZones.size(); ++i)
            if (starterZones.getReference (i).contains (p))
                starter = i;

        for (int i = 0; i < observationZones.size(); ++i)
            if (observationZones.getReference (i).contains (p))
                observation = i;
    }
    else
    {
        // There is no break, so where zones overlap the one painted last wins.
        for (const auto& z : zones)
            if (z.area.contains (p))
            {
                block = z.block;
                code = z.code;
            }
    }

    const bool overZone = block >= 0 || starter >= 0 || observation >= 0;
    setMouseCursor (overZone ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // The mouse moves far more often than the hovered zone changes; repainting only on a change
    // keeps the feed from redrawing for every pixel.
    if (block != hoverBlock || code != hoverAction || starter != hoverStarter || observation != hoverObservation)
    {
        hoverBlock = block;
        hoverAction = code;
        hoverStarter = starter;
        hoverObservation = observation;
        repaint();
    }
}

void EngineerPanel::FeedView::mouseExit (const juce::MouseEvent&)
{
    // Code -1 is also the code of a move row, so hoverAction alone cannot tell that nothing is
    // hovered; hoverBlock decides that.
    if (hoverBlock != -1 || hoverAction != -1 || hoverStarter != -1 || hoverObservation != -1)
    {
        hoverBlock = hoverAction = hoverStarter = hoverObservation = -1;
        repaint();
    }
}

// Finds the zones under the press and carries out the first one that can act. On the console that
// is a starter prompt or a card, in the feed the code of the zone picks the action.
void EngineerPanel::FeedView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    auto& owner = panel;

    if (blocks.empty())
    {
        for (int i = 0; i < starterZones.size(); ++i)
            if (starterZones.getReference (i).contains (p))
            {
                owner.putStarter (starterPrompts()[i]);
                return;
            }

        // The zones date from the last paint and the cards may have been replaced since, hence the
        // check against the present number of cards.
        for (int i = 0; i < observationZones.size(); ++i)
            if (observationZones.getReference (i).contains (p) && i < observations.size())
            {
                owner.runObservation (i);
                return;
            }

        return;
    }

    // The actions may change the block list; walk a copy of the zones.
    const auto hit = zones;

    for (const auto& z : hit)
    {
        // A zone can name a block that has gone since it was painted, so the index is checked
        // before blocks is read.
        if (! z.area.contains (p) || z.block < 0 || z.block >= (int) blocks.size())
            continue;

        auto& b = blocks[(size_t) z.block];
        const auto index = (size_t) z.block;
        const int code = z.code;

        // A branch that acts returns at once, because its callback may have changed the blocks and
        // b may no longer be valid. A break only leaves the switch: when a callback is not set,
        // the next zone under the pointer gets its turn.
        switch (code)
        {
            case 0: if (owner.onUndoMove) { owner.onUndoMove (b.undoId); return; } break;
            case 1:
                if (owner.onCompare)
                {
                    // Remembered so that mouseUp can switch the comparison off again.
                    compareHeld = true;
                    owner.onCompare (true);
                    repaint();
                    return;
                }
                break;
            case 2: if (owner.onJump) { owner.onJump (b.jumpStem, b.jumpType); return; } break;
            case 3: if (owner.onApplyPlan) { owner.pressDoIt (index); return; } break;
            case 4: if (owner.onRetry) { owner.pressRetry (index); return; } break;
            case 5: if (owner.onSkip) { owner.onSkip(); return; } break;
            case 6: if (owner.onCancelRun) { owner.onCancelRun(); return; } break;
            case 7: if (owner.onPrintMidi) { owner.pressPrintMidi (index); return; } break;
            case -1: if (b.kind == move && owner.onJump) { owner.onJump (b.stem, b.moveType); return; } break;
            case -2:
                if (b.kind == user)
                {
                    if (b.folded)
                        b.folded = false;
                    else
                    {
                        // Unfolding is always possible, but the exchange that is still running
                        // cannot be folded. With this line at 2 and the live row at 5, a fold is
                        // refused unless another user line stands at 3 or 4, which makes the run
                        // part of a later exchange.
                        bool liveExchange = liveIndex >= 0 && z.block < liveIndex;

                        for (int j = z.block + 1; liveExchange && j < liveIndex; ++j)
                            if (blocks[(size_t) j].kind == user)
                                liveExchange = false;

                        if (liveExchange)
                            return;

                        b.folded = true;
                    }

                    // Folding changes the heights, so the feed has to be measured again before the
                    // next paint.
                    relayout();
                    return;
                }
                break;
            default:
                // The offset carries the item: 304 is picture 4, 203 sound 3 and 101 option 1, all
                // counted from 0.
                if (isPictureCode (code))
                {
                    owner.pressPicture (index, code - 300);
                    return;
                }

                if (code >= 200 && b.kind == tool)
                {
                    owner.pressSound (index, code - 200);
                    return;
                }

                if (code >= 100 && b.kind == question)
                {
                    owner.answerQuestion (index, code - 100);
                    return;
                }

                break;
        }
    }
}

// The release reaches the component that took the press, even with the pointer elsewhere, so the
// comparison ends wherever the button is let go. Releases without a held comparison do nothing.
void EngineerPanel::FeedView::mouseUp (const juce::MouseEvent&)
{
    if (! compareHeld)
        return;

    compareHeld = false;

    if (panel.onCompare)
        panel.onCompare (false);

    repaint();
}

juce::String EngineerPanel::FeedView::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// Answers from the zones of the last paint; the first zone that contains the point decides. The
// options of a question have no tip.
juce::String EngineerPanel::FeedView::tooltipAt (juce::Point<int> p) const
{
    if (blocks.empty())
    {
        for (const auto& r : starterZones)
            if (r.contains (p))
                return tip ("Try this", "Sends the prompt as written.");

        for (const auto& r : observationZones)
            if (r.contains (p))
                return tip ("Observation", "The verb IS the action: runs this finding as a pre-scoped brief.");

        return {};
    }

    for (const auto& z : zones)
    {
        if (! z.area.contains (p))
            continue;

        switch (z.code)
        {
            case 0: return tip ("Undo run", "Reverts every move of this exchange \xe2\x80\x94 one click, one gesture.");
            case 1: return tip ("A/B", "Press and hold to hear the mix as it was before this run; release to come back.");
            case 2: return tip ("Jump", "Selects the track and opens its device pane.");
            case 3: return tip ("Do it", "Applies exactly the steps previewed above \xe2\x80\x94 what you approved is what runs.");
            case 4: return tip ("Retry", "Sends this line's message again, through the mode it used the first time. Once: it goes dim when pressed.");
            case 5: return tip ("Skip", "Rejects this proposal; nothing is applied.");
            case 6: return tip ("Stop", "Cancels the run at the next safe boundary. Whatever had landed stays, one Undo away.");
            case 7: return tip ("Print to audio + auto mix", "Prints each MIDI part to a new audio track, mutes its MIDI track, then runs Auto Mix on the prints. One undo takes all of it back.");
            case -2: return tip ("Exchange", "Click to fold or unfold this exchange.");
            default: break;
        }

        if (isPictureCode (z.code))
            return tip ("Picture", "The picture this line was sent with. Click to open it.");

        if (z.code >= 200)
            return tip ("Play", "Plays this rendered sound on the preview output. Click again to stop it.");

        // Of the codes handled above none is left but -1 and the options, so the block's kind
        // settles whether this is a move row.
        if (z.block >= 0 && z.block < (int) blocks.size() && blocks[(size_t) z.block].kind == move)
            return tip ("Move", "Click to jump to this track's device.");

        return {};
    }

    return {};
}

// Adds up block heights the way paint does, with the same start at 6 and the same skipping of
// folded exchanges; if the two walks differ, the feed scrolls to the wrong place.
void EngineerPanel::FeedView::scrollBlockIntoView (int index)
{
    auto* port = viewport();

    if (port == nullptr)
        return;

    int y = 6;
    bool hiding = false;

    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        auto& b = blocks[(size_t) i];

        if (b.kind == user)
            hiding = b.folded;
        else if (hiding)
            continue;

        if (i == index)
            break;

        y += blockHeight (b);
    }

    // Leaves 60 px of context above the block: one at 200 scrolls to 140, one at 60 or less to the
    // top.
    port->setViewPosition (0, y <= 60 ? 0 : y - 60);
}

// ---- the panel's side of the feed's actions

bool EngineerPanel::pressDoIt (size_t index)
{
    auto& blocks = feed.blocks;

    if (! onApplyPlan || index >= blocks.size() || blocks[index].kind != FeedView::verbs || ! blocks[index].offerDoIt)
        return false;

    // Taken out before the call, which may change the block list. The offer is withdrawn first as
    // well, so a second press during the call is turned down by the check above.
    const auto plan = blocks[index].proposal;
    const auto text = blocks[index].proposalText;
    blocks[index].offerDoIt = blocks[index].offerSkip = false;
    const bool ok = onApplyPlan (plan, text);

    // A refused plan can be tried again. The index and kind are checked anew because the callback
    // may have altered the list.
    if (! ok && index < blocks.size() && blocks[index].kind == FeedView::verbs)
        blocks[index].offerDoIt = true;

    feed.repaint();
    return ok;
}

// Works like pressDoIt, with the user's line echoed first. The echo is skipped while a run is
// busy; with no isIdle callback the engineer counts as idle.
bool EngineerPanel::pressRetry (size_t index)
{
    auto& blocks = feed.blocks;

    if (! onRetry || index >= blocks.size() || blocks[index].kind != FeedView::verbs || ! blocks[index].offerRetry)
        return false;

    // Everything the send needs is copied here, since echoUser below may add to the blocks before
    // onRetry runs.
    const auto text = blocks[index].retryText;
    const auto input = blocks[index].retryInput;
    const bool ask = blocks[index].retryAsk;
    const bool idle = isIdle ? isIdle() : true;
    blocks[index].offerRetry = false;

    if (idle && echoUserLines && input.isNotEmpty())
        echoUser (input);

    const bool ok = onRetry (text, ask);

    if (! ok && index < blocks.size() && blocks[index].kind == FeedView::verbs)
        blocks[index].offerRetry = true;

    feed.repaint();
    return ok;
}

// The same pattern as pressDoIt: copy the brief, withdraw the offer, call, and restore the offer
// if the call is refused.
bool EngineerPanel::pressPrintMidi (size_t index)
{
    auto& blocks = feed.blocks;

    if (! onPrintMidi || index >= blocks.size() || blocks[index].kind != FeedView::verbs || ! blocks[index].offerPrint)
        return false;

    const auto brief = blocks[index].printBrief;
    blocks[index].offerPrint = false;
    const bool ok = onPrintMidi (brief);

    if (! ok && index < blocks.size() && blocks[index].kind == FeedView::verbs)
        blocks[index].offerPrint = true;

    feed.repaint();
    return ok;
}

void EngineerPanel::pressPicture (size_t index, int picture)
{
    if (index >= feed.blocks.size() || picture < 0 || picture >= feed.blocks[index].pictureFiles.size())
        return;

    // Resolved at the click, so a picture deleted since the last paint ends in a status line and
    // not in an attempt to open it.
    const auto file = pictureFile (feed.blocks[index].pictureFiles[picture]);

    if (file != juce::File() && file.exists())
    {
        if (onOpenPicture)
            onOpenPicture (file);
    }
    else
        midTurnStatus ("that picture is not there any more");
}

void EngineerPanel::pressSound (size_t index, int sound)
{
    if (index >= feed.blocks.size() || sound < 0 || sound >= feed.blocks[index].soundFiles.size())
        return;

    if (onPlaySound)
        onPlaySound (feed.blocks[index].soundFiles[sound]);

    // The row's word changes between "play" and "stop" while a sound runs, which takes further
    // frames after this click.
    soundPlaying = true;
    startAnimation();
    feed.repaint();
}

// Accepts one answer per question: answered is -1 while it is open and holds the option's index
// afterwards. While the engineer is busy the card stays open and only a status line appears.
void EngineerPanel::answerQuestion (size_t index, int option)
{
    if (index >= feed.blocks.size())
        return;

    auto& b = feed.blocks[index];

    if (b.kind != FeedView::question || option < 0 || option >= b.options.size() || b.answered != -1)
        return;

    if (isIdle && ! isIdle())
    {
        statusLine (juce::String::fromUTF8 ("answer that once the engineer has finished \xe2\x80\x94 the card stays live until then"));
        return;
    }

    b.answered = option;
    // Copied out because the line added below may move the blocks, after which b must not be used.
    const auto answer = b.options[option];
    historyDirty = true;
    feed.relayout();

    if (isLive())
        midRunLine (answer, true);
    else
        userLine (answer);

    if (onSend)
        onSend (answer, agentMode);
}

// Sends the card's prompt, which is a separate field from the text and action on screen. The index
// is checked since it comes from a painted zone.
void EngineerPanel::runObservation (int index)
{
    if (index < 0 || index >= feed.observations.size())
        return;

    if (isIdle && ! isIdle())
    {
        statusLine (juce::String::fromUTF8 ("the engineer is busy \xe2\x80\x94 try that when it has finished"));
        return;
    }

    const auto m = feed.observations.getReference (index).prompt;

    if (isLive())
        midRunLine (m, true);
    else
        userLine (m);

    if (onSend)
        onSend (m, agentMode);
}
