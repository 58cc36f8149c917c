#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"

EngineerPanel::EngineerPanel() : feed (*this)
{
    feedViewport.setViewedComponent (&feed, false);
    feedViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (feedViewport);
    editor.getProperties().set ("noBorder", true);
    addAndMakeVisible (editor);
}

EngineerPanel::~EngineerPanel()
{
    stopTimer();
    feedViewport.setViewedComponent (nullptr, false);
}

void EngineerPanel::resized()
{
    feedViewport.setBounds (getLocalBounds());
    feed.relayout();
}

void EngineerPanel::startAnimation()
{
    if (! isTimerRunning())
        startTimerHz (30);
}

void EngineerPanel::timerCallback()
{
    flushStream();

    if (soundPlaying)
    {
        soundPlaying = false;

        if (isSoundPlaying)
            for (const auto& b : feed.blocks)
            {
                for (const auto& file : b.soundFiles)
                    if (isSoundPlaying (file))
                    {
                        soundPlaying = true;
                        break;
                    }

                if (soundPlaying)
                    break;
            }

        feed.repaint();

        if (soundPlaying)
            return;
    }

    // The timer runs while a run is live, text streams, the feed still animates or a
    // turn is working.
    if (! isLive() && ! feed.animating() && streamBlock < 0 && streamPending.isEmpty())
    {
        if (! busy)
            stopTimer();

        return;
    }

    feed.repaint();
}

void EngineerPanel::putStarter (const juce::String& prompt)
{
    editor.setText (prompt, false);
    editor.moveCaretToEnd();

    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void EngineerPanel::clearFeed()
{
    feed.blocks.clear();
    feed.liveIndex = -1;
    feed.hoverBlock = feed.hoverAction = feed.hoverStarter = -1;
    resetStream();
    liveMoves = 0;
    savedHead.reset();
    savedHeadEntries = savedHeadUserEntries = 0;
    savedHeadBrief.clear();
    feed.relayout();
}

std::vector<EngineerPanel::Listed> EngineerPanel::listBlocks() const
{
    using Kind = FeedView::Kind;
    std::vector<Listed> listed;
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

    for (const auto& b : feed.blocks)
    {
        juce::String text;

        switch (b.kind)
        {
            case Kind::move:     text = b.dev + "  " + b.track + "  " + b.value; break;
            case Kind::tool:     text = b.toolVerb + " " + b.target + ": " + FeedView::toolResult (b); break;
            case Kind::delta:    text = b.was + arrow + b.now; break;
            case Kind::plan:     text = b.steps.joinIntoString ("\n"); break;
            case Kind::live:     text = runText; break;
            case Kind::verbs:
            {
                juce::StringArray words;

                if (b.hasMoves && b.undoId.isNotEmpty()) words.add ("undo run");
                if (b.offerCompare) words.add ("a/b");
                if (b.hasMoves && b.jumpStem.isNotEmpty()) words.add ("jump");
                if (b.offerDoIt) words.add ("do it");
                if (b.offerSkip) words.add ("skip");
                if (b.offerRetry) words.add ("retry");
                if (b.offerPrint) words.add ("print to audio + auto mix");

                text = words.joinIntoString ("  ");
                break;
            }
            default:             text = b.text; break;
        }

        listed.push_back ({ b.kind, text });
    }

    return listed;
}

void EngineerPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::panel);
}
