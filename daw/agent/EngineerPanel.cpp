/*
 * Keeps the feed as one growing list of lines and draws the newest that fit. Single lines go
 * through add, which repaints each time; errorLine and loadHistory push directly, since they may
 * merge or add several lines, and repaint once at the end.
 */
#include "EngineerPanel.h"

#include "daw/look/PelPalette.h"

void EngineerPanel::add (LineKind kind, const juce::String& text)
{
    feed.push_back ({ kind, text, false });
    repaint();
}

void EngineerPanel::append (const juce::String& text)
{
    add (LineKind::plain, text);
}

void EngineerPanel::errorLine (const juce::String& text, bool retry, const juce::String& lastMessage, bool lastWasAsk)
{
    liveTurn = false;

    // The same words just said as a status line become the error itself.
    if (! feed.empty() && feed.back().kind == LineKind::status && feed.back().text == text)
        feed.back().kind = LineKind::error;
    else
        feed.push_back ({ LineKind::error, text, false });

    // Here the text is the message to send again and the flag its mode, not words about the error.
    if (retry)
        feed.push_back ({ LineKind::retry, lastMessage, lastWasAsk });

    repaint();
}

void EngineerPanel::midTurnStatus (const juce::String& text)
{
    add (LineKind::midTurn, text);
}

void EngineerPanel::statusLine (const juce::String& text)
{
    add (LineKind::status, text);
}

juce::StringArray EngineerPanel::feedTexts() const
{
    juce::StringArray texts;

    for (const auto& line : feed)
        texts.add (line.text);

    return texts;
}

void EngineerPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::panel);
    g.setColour (PelPalette::text);
    g.setFont (13.0f);

    auto area = getLocalBounds().reduced (8);
    const int lineHeight = 18;
    // A panel 200 high leaves 184 after the margins, room for 10 lines; with 25 in the feed,
    // drawing starts at index 15.
    const int shown = juce::jmin ((int) feed.size(), juce::jmax (0, area.getHeight() / lineHeight));

    for (int i = (int) feed.size() - shown; i < (int) feed.size(); ++i)
        g.drawText (feed[(size_t) i].text, area.removeFromTop (lineHeight), juce::Justification::centredLeft, true);
}

void EngineerPanel::loadHistory (const juce::var& transcript)
{
    // Appends to the lines already there; a transcript that is not an array adds none.
    if (auto* entries = transcript.getArray())
        for (const auto& entry : *entries)
            if (const auto text = entry["t"].toString(); text.isNotEmpty())
                feed.push_back ({ LineKind::plain, text, false });

    repaint();
}
