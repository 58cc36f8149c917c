// The composer: the message box with its send or stop button, sending with the context
// prefix, the pictures of a message, the selected-track context and the placeholder.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"

#include <utility>

namespace
{
    const juce::Colour composerOrange { 0xffe8913a };
    // The refusal text in addPicture spells this number out itself, so the two have to change
    // together.
    constexpr int picturesPerMessage = 5;

    int pictureTokens (const juce::Array<EngineerPanel::Token>& tokens)
    {
        int n = 0;

        for (const auto& t : tokens)
            n += t.kind == "picture" ? 1 : 0;

        return n;
    }
}

void EngineerPanel::installEditorHandlers()
{
    // While the mention popup is open, Return takes its first entry instead of sending, so a
    // half-typed mention does not go out.
    editor.onReturnKey = [this]
    {
        if (mentionPopup.isVisible())
            acceptMention (0);
        else
            send();
    };

    const auto dismiss = [this]
    {
        if (mentionPopup.isVisible())
            mentionPopup.setVisible (false);

        repaint();
    };
    // Escape and loss of focus close the popup the same way and leave the typed text as it is.
    editor.onEscapeKey = dismiss;
    editor.onFocusLost = dismiss;

    editor.onTextChange = [this]
    {
        scanMentions();
        updateMentionPopup();
        refreshSendButton();
        resized();
        repaint();
    };
}

juce::String EngineerPanel::placeholderText() const
{
    return contextTrack.isEmpty() ? juce::String::fromUTF8 ("Ask the engineer anything\xe2\x80\xa6")
                                  : "Ask about " + contextTrack + juce::String::fromUTF8 ("\xe2\x80\xa6");
}

void EngineerPanel::refreshSendButton()
{
    const bool typed = editor.getText().trim().isNotEmpty();
    // One button does both jobs. During a run it stops as long as the box is blank; the first
    // character that is not whitespace turns it back into send, so a line can be sent to the
    // running engineer.
    const bool stop = working && ! typed;
    sendButton.setButtonText (juce::String::fromUTF8 (stop ? "\xe2\x96\xa0" : "\xe2\x86\x91"));
    sendButton.setTitle (stop ? "Stop the run" : "Send");

    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        sendButton.setColour (id, stop ? composerOrange : PelPalette::accent);

    sendButton.setTooltip (stop      ? "Stop the run (at the next pass boundary)"
                           : working ? "Send to the engineer while it works (Return)"
                                     : "Send (Return)");
}

// Joins the hints of the tokens, for example "[Context: a; b] ". The closing blank is part of the
// result because send puts the message straight behind it. Without hints the prefix is empty, not
// an empty pair of brackets.
juce::String EngineerPanel::contextPrefix() const
{
    juce::StringArray hints;

    for (const auto& t : tokens)
        if (t.hint.isNotEmpty())
            hints.add (t.hint);

    return hints.isEmpty() ? juce::String() : "[Context: " + hints.joinIntoString ("; ") + "] ";
}

// Returns true only if the picture was attached. A missing file and a picture already attached are
// refused silently; only the limit is explained to the user. The duplicate test comes first, so
// adding the same picture again to a full message shows no notice.
bool EngineerPanel::addPicture (const Picture& picture)
{
    if (! picture.file.existsAsFile())
        return false;

    for (const auto& t : tokens)
        if (t.kind == "picture" && t.file == picture.file)
            return false;

    if (pictureTokens (tokens) >= picturesPerMessage)
    {
        midTurnStatus (juce::String::fromUTF8 ("a message takes at most 5 pictures \xe2\x80\x94 ") + picture.name + " was not attached");
        return false;
    }

    Token t;
    t.kind = "picture";
    t.target = picture.file.getFullPathName();
    t.label = picture.name;
    t.colour = juce::Colours::transparentBlack;
    t.file = picture.file;
    t.size = picture.size;
    tokens.add (t);
    refreshSendButton();
    resized();
    repaint();
    return true;
}

// Checks everything that can hold a message back before it changes the composer: nothing to send,
// pictures during a run, then the blocked state. Each of these returns with the text and the
// pictures still in place, so the user can send them again later.
void EngineerPanel::send()
{
    if (mentionPopup.isVisible())
        mentionPopup.setVisible (false);

    refreshTokens();

    const auto text = editor.getText().trim();
    const int pictures = pictureTokens (tokens);

    // Pictures alone make a message; blank text stops the send only when there are none.
    if (text.isEmpty() && pictures == 0)
        return;

    // Without an isIdle callback the panel cannot ask, and the pictures go through.
    if (pictures > 0 && isIdle && ! isIdle())
    {
        midTurnStatus (juce::String::fromUTF8 ("pictures go with a new turn \xe2\x80\x94 send this once the engineer has finished"));
        return;
    }

    if (blocked)
    {
        noticeFlashMs = feedclock::now();
        feed.repaint();

        if (! noticeArea.isEmpty())
        {
            repaint (noticeArea);
            juce::Component::SafePointer<EngineerPanel> self (this);
            // The notice is repainted now and again 950 ms later, when noticeFlashMs has aged, so
            // it does not stay drawn as it was at the moment of the flash. The SafePointer covers
            // a panel deleted in between.
            juce::Timer::callAfterDelay (950, [self]
            {
                if (self != nullptr)
                    self->repaint (self->noticeArea);
            });
        }

        return;
    }

    bool passedOver = false;

    // Sending a message instead of picking an option passes over the questions still open: -1 is
    // unanswered, -2 is passed over. Questions already answered keep their answer.
    for (auto& b : feed.blocks)
        if (b.kind == FeedView::question && b.answered == -1)
        {
            b.answered = -2;
            passedOver = true;
        }

    if (passedOver)
    {
        historyDirty = true;
        feed.repaint();
    }

    // The user's line enters the feed before onSend runs, so whatever the callback adds comes
    // after it. During a run it goes above the live block instead of at the end.
    if (echoUserLines)
    {
        if (isLive())
            midRunLine (text, true);
        else
            userLine (text);
    }

    // Kept without the context prefix, for restoreLastInput and for the retry row that errorLine
    // builds.
    lastInput = text;
    lastPictures.clear();
    bool took = false;

    // Runs backwards so that removing a token does not shift those still to be visited, and
    // inserts at the front so that the order survives: with A and B attached, B is stored first
    // and A is then put before it. Tokens of other kinds stay attached.
    for (int i = tokens.size(); --i >= 0;)
    {
        const auto& t = tokens.getReference (i);

        if (t.kind != "picture")
            continue;

        lastPictures.insert (lastPictures.begin(), Picture { t.file, t.size, t.label });
        tokens.remove (i);
        took = true;
    }

    if (took)
        resized();

    // Has to come before onSend: restoreLastInput leaves a box with text in it alone, so a
    // callback that fails at once and restores the message needs to find the box empty.
    editor.clear();
    resized();
    refreshSendButton();

    // The prefix is added only here, so the feed and lastInput show what the user typed. It is
    // built from the tokens left after the pictures were taken out.
    if (onSend)
        onSend (contextPrefix() + text, agentMode);
}

void EngineerPanel::restoreLastInput()
{
    if (lastInput.isEmpty() && lastPictures.empty())
        return;

    // The user has typed since: what they typed stays.
    if (editor.getText().isNotEmpty())
        return;

    // The exchange empties lastPictures before the loop, so a second call does not attach them
    // again. Each picture passes addPicture's checks once more, and one whose file has gone is
    // dropped.
    for (const auto& picture : std::exchange (lastPictures, {}))
        addPicture (picture);

    // The false suppresses the change notification, so onTextChange does not run and the layout
    // and the send button are refreshed by hand.
    editor.setText (lastInput, false);
    resized();
    refreshSendButton();
    editor.moveCaretToEnd();

    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void EngineerPanel::setContext (const juce::String& track, juce::Colour colour, const juce::String& reference)
{
    // Repeated calls with the same values cost no layout or repaint.
    if (track == contextTrack && colour == contextColour && reference == referenceName)
        return;

    contextTrack = track;
    contextColour = colour;
    referenceName = reference;
    // Reads contextTrack, so it must follow the assignments above.
    editor.setTextToShowWhenEmpty (placeholderText(), PelPalette::textFaint);
    resized();
    repaint();
}
