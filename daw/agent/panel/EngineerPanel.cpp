// The engineer panel's frame: its children, the layout of the feed and the composer, the
// painting around the feed, hover, clicks and tooltips of the composer, file drops, the
// editor's keys and the 30 Hz animation timer.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/EngineerPanelTexts.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace
{
    const juce::Colour engineerOrange { 0xffe8913a };

    const char* modeTooltip = "Mode: Agent mixes (auto-applied, undoable); Ask only advises";
}

// The children are members, so the viewport and the panel only refer to them. The callbacks such
// as onVoice and onReference are still empty here; the click handlers test them at click time, and
// the layout decides from them which buttons show.
EngineerPanel::EngineerPanel() : feed (*this)
{
    feedViewport.setViewedComponent (&feed, false);
    feedViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (feedViewport);

    editor.getProperties().set ("noBorder", true);
    editor.setMultiLine (true, true);
    // Return is left free for the handlers installed below instead of breaking the line.
    editor.setReturnKeyStartsNewLine (false);
    editor.setFont (juce::Font (13.5f, juce::Font::bold));
    editor.addKeyListener (this);
    addAndMakeVisible (editor);
    installEditorHandlers();

    // The popup must not take the focus, or typing in the editor would stop while it is open.
    mentionPopup.setMouseClickGrabsKeyboardFocus (false);
    mentionPopup.setWantsKeyboardFocus (false);
    addChildComponent (mentionPopup);
    // Added hidden: resized shows the rail once there is a session callback and at least one row.
    addChildComponent (rail);
    rail.rebuild();

    sendButton.getProperties().set ("glass", true);
    sendButton.setTitle ("Send");
    addAndMakeVisible (sendButton);
    autoMixButton.setTooltip (juce::String::fromUTF8 ("Auto Mix \xe2\x80\x94 bootstrap chain + master to a loudness target"));
    addAndMakeVisible (autoMixButton);
    referenceButton.setTooltip ("Reference track: load one + match its tone and loudness");
    addAndMakeVisible (referenceButton);
    voiceButton.setTooltip (engineertexts::voiceTooltip());
    addChildComponent (voiceButton);
    addAndMakeVisible (modelButton);
    addAndMakeVisible (effortButton);
    askButton.setTooltip (modeTooltip);
    addAndMakeVisible (askButton);
    agentButton.setTooltip (modeTooltip);
    addAndMakeVisible (agentButton);

    for (auto* b : { &sendButton, &autoMixButton, &referenceButton, &voiceButton, &modelButton, &effortButton, &askButton,
                     &agentButton })
    {
        // A click on a button leaves the caret in the editor, so the user can go on typing.
        b->setMouseClickGrabsKeyboardFocus (false);
        b->setWantsKeyboardFocus (false);

        if (b != &sendButton)
        {
            b->getProperties().set ("noBorder", true);
            b->getProperties().set ("caps", true);
        }
    }

    sendButton.onClick = [this]
    {
        // During a run the same button has two jobs: with a blank editor it cancels the run, with
        // text in the editor it sends. Text of spaces alone counts as blank.
        if (working && editor.getText().trim().isEmpty())
        {
            if (onCancelRun)
                onCancelRun();
        }
        else
        {
            send();
        }
    };
    referenceButton.onClick = [this] { if (onReference) onReference(); };
    voiceButton.onClick = [this] { if (onVoice) onVoice(); };
    autoMixButton.onClick = [this] { showAutoMixMenu(); };
    modelButton.setTooltip (juce::String::fromUTF8 ("Model\nWhich Claude model the engineer runs on \xe2\x80\x94 billed to your own Anthropic key "
                                                    "at that model's price. Applies from the next message."));
    modelButton.onClick = [this] { showModelMenu(); };
    effortButton.setTooltip ("Reasoning effort\nHow hard the engineer thinks before it acts. Applies from the next message; "
                             "each level in the menu says what it is for.");
    effortButton.onClick = [this] { showEffortMenu(); };
    askButton.onClick = [this] { chooseMode (false); };
    agentButton.onClick = [this] { chooseMode (true); };

    refreshModelLabel();
    refreshEffortLabel();
    applyColours();
}

// The timer, the key listener and the viewed feed are detached while the members still exist, so
// none of them is reached half destroyed.
EngineerPanel::~EngineerPanel()
{
    stopTimer();
    editor.removeKeyListener (this);
    feedViewport.setViewedComponent (nullptr, false);
}

// Runs at construction and on a mode change, and can be called again after a palette change, since
// it reads the palette afresh and ends by repainting both the panel and the feed.
void EngineerPanel::applyColours()
{
    editor.setColour (juce::TextEditor::textColourId, PelPalette::text);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::CaretComponent::caretColourId, PelPalette::accent);
    // Setting the text colour affects only text typed later; this recolours what is already in the
    // editor.
    editor.applyColourToAllText (PelPalette::text, true);
    editor.setTextToShowWhenEmpty (placeholderText(), PelPalette::textFaint);

    for (auto* b : { &sendButton, &autoMixButton, &referenceButton, &modelButton, &effortButton, &askButton, &agentButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    }

    for (auto* b : { &autoMixButton, &referenceButton, &voiceButton })
        for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            b->setColour (id, PelPalette::textFaint);

    for (auto* b : { &modelButton, &effortButton })
        for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            b->setColour (id, PelPalette::lcdText);

    // The active mode gets the bright caption and the other one the faint caption, whatever the
    // toggle state of the buttons.
    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
    {
        askButton.setColour (id, agentMode ? PelPalette::textFaint : PelPalette::lcdText);
        agentButton.setColour (id, agentMode ? PelPalette::lcdText : PelPalette::textFaint);
    }

    refreshSendButton();
    repaint();
    feed.repaint();
}

// The new mode is stored and shown before the callback runs, so a listener that reads the panel
// sees it. Clicking the mode already chosen calls the listener too.
void EngineerPanel::chooseMode (bool agent)
{
    agentMode = agent;
    applyColours();

    if (onModeChanged)
        onModeChanged (agent);
}

// Measures the caption as the toolbar needs it: in upper case and with 7 % extra kerning. The
// result is rounded up, so that a fraction of a pixel does not cut the last letter.
int EngineerPanel::captionWidth (const juce::String& caption)
{
    const auto font = juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.07f);
    return (int) std::ceil (font.getStringWidthFloat (caption.toUpperCase()));
}

// ---- layout

void EngineerPanel::resized()
{
    // x and W describe the room still free; the rail takes its share first and the rest of the
    // layout works from what remains.
    int x = 0, y = 0, W = getWidth(), H = getHeight();

    // 1. The session rail along the left edge.
    if (onNewSession && ! sessionRows.empty())
    {
        const int railWidth = juce::jmin (W, railOpen ? 150 : 22);
        railBounds = { x, y, railWidth, H };
        rail.setBounds (railBounds);
        // Called by hand because setBounds triggers it only when the size changes, while the rows
        // may have changed at the same size.
        rail.resized();
        rail.setVisible (true);
        x += railWidth;
        W -= railWidth;
    }
    else
    {
        railBounds = {};
        rail.setVisible (false);
    }

    // 2.-6. The feed above, the composer below, 4 px round both and between them.
    const int inner = juce::jmax (0, W - 8);
    // An empty editor gets 30 px. Otherwise the well is the text height plus 12 px of padding,
    // capped at 84: a text of 50 px gives 62, one of 100 px gives 84 and scrolls.
    int e = editor.getText().isEmpty() ? 30 : juce::jmax (editor.getTextHeight(), 18) + 12;
    e = juce::jmin (e, 84);
    // The token height is needed before the composer's, which grows by it.
    const int tokensHeight = layoutTokens (inner - 16);
    const int h = juce::jmax (0, H - 8);
    // The 40 px are 8 above the well, 8 between well and toolbar, 22 for the toolbar and 2 below
    // it. With H = 600, an empty editor and no tokens, the composer is 70 px high from y + 526 to
    // y + 596, and the feed area ends 4 px above it at y + 522. In a very low panel the composer
    // takes all the height and the feed gets none.
    const int composerHeight = juce::jmin (h, e + tokensHeight + 40);
    const int feedHeight = h - composerHeight;
    composerArea = { x + 4, y + feedHeight + 4, inner, composerHeight };
    feedArea = { x + 4, y + 4, inner, feedHeight - juce::jmin (feedHeight, 4) };

    // 7. The toolbar row, 2 px above the composer's bottom edge.
    const int m = juce::jmax (0, inner - 16);
    // The composer's height less 8 px above and 2 px below. In the example above this is 60: the
    // toolbar takes 22, and 38 are left for the well and its gap.
    const int g = composerHeight < 11 ? 0 : composerHeight - 10;
    const int rowHeight = juce::jmin (g, 22);
    const int rest = g - rowHeight;
    const int rowY = composerArea.getY() + 8 + rest;
    toolbarRow = { x + 12, rowY, m, rowHeight };

    // 8. The status light at its left end.
    const int r = juce::jmin (m, 7);
    // The 6 px light is centred in a 7 px slot; the larger of row height and 2 keeps the offset
    // sensible when the row has collapsed.
    statusLight = { x + 12 + (r - 6) / 2, rowY + (juce::jmax (rowHeight, 2) - 8) / 2 + 2, 6, 6 };

    // 9. The send button, flush with the row's right end.
    int t = m - r;
    const int gap = juce::jmin (8, t);
    t -= gap;
    // The slot shrinks in a narrow row but the button keeps its 24 px and is centred on the slot:
    // with 10 px left it hangs over by 7 px on either side.
    const int sendWidth = juce::jmin (24, t);
    sendButton.setBounds (x + 12 + m - sendWidth - (24 - sendWidth) / 2, rowY + (juce::jmax (rowHeight, 2) - 20) / 2 + 2, 24, 18);

    // 10. The other buttons from both ends of the room between them.
    placeToolbar (x + 12 + r + gap, t - sendWidth - juce::jmin (t - sendWidth, 6), rowY + 2, juce::jmax (rowHeight, 2) - 2);

    // 11. The editor's well, 8 px above the toolbar row.
    const int p = rest - juce::jmin (rest, 8);
    // When height is short the well is served first, and the tokens get what is left above it.
    const int q = juce::jmin (p, e);
    const int wellY = composerArea.getY() + 8 + p - q;
    editorArea = { x + 12, wellY, m, q };
    const int u = juce::jmax (0, inner - 28);
    const int pm = juce::jmin (14, u);
    promptMarkArea = { x + 18, wellY + 8, pm, 18 };
    // The 12 px of padding come off again, 4 above and 8 below, so a well of 30 px holds an editor
    // of 18 px. The prompt mark's width is taken from the left.
    editor.setBounds (x + 18 + pm, wellY + 4, u - pm, juce::jmax (0, q - 12));

    // 12. The token row directly above the well.
    if (tokensHeight >= 1)
    {
        const int k = juce::jmin (p - q, tokensHeight);
        // The last 4 px are the gap to the well. A row squeezed below 5 px becomes empty instead
        // of negative.
        tokensArea = { x + 12, wellY - k, m, k < 5 ? 0 : k - 4 };
    }
    else
    {
        tokensArea = {};
    }

    placeTokens();

    // 13. The feed's viewport, and the notice line under it while sending is blocked.
    int v = juce::jmax (0, feedArea.getHeight() - 10);
    const int vw = juce::jmax (0, feedArea.getWidth() - 16);
    noticeArea = {};

    // The notice needs both a text and a blocked panel; it takes up to 20 px from the bottom of
    // the feed and 4 px more as a gap.
    if (notice.isNotEmpty() && blocked)
    {
        const int nh = juce::jmin (v, 20);
        v -= nh;
        noticeArea = { feedArea.getX() + 8, feedArea.getY() + 6 + v, vw, nh };
        v -= juce::jmin (v, 4);
    }

    feedViewport.setBounds (feedArea.getX() + 8, feedArea.getY() + 6, vw, v);

    // 14. The feed measures again at a new width (relayout only re-lays text when it changed).
    feed.relayout();
}

// Shares out one row from both ends. The order of the calls is the order of priority: the mode
// buttons, effort and model from the right, then auto mix, voice and reference from the left.
// Since both ends draw on the same remaining width, buttons shrink, down to nothing, rather than
// overlap.
void EngineerPanel::placeToolbar (int left, int room, int y, int h)
{
    int remaining = room, right = left + room;
    // Hands out at most what is left, so the remaining width never falls below zero.
    const auto take = [&remaining] (int wanted) { const int w = juce::jmin (remaining, wanted); remaining -= w; return w; };
    const auto fromRight = [&] (juce::Button& b, int wanted)
    {
        const int w = take (wanted);
        right -= w;
        b.setBounds (right, y, w, h);
    };
    const auto gapRight = [&] (int wanted) { right -= take (wanted); };

    askButton.setVisible (showModeToggle);
    agentButton.setVisible (showModeToggle);

    if (showModeToggle)
    {
        fromRight (agentButton, captionWidth (agentButton.getButtonText()) + 8);
        gapRight (4);
        fromRight (askButton, captionWidth (askButton.getButtonText()) + 8);
        gapRight (8);
    }

    fromRight (effortButton, captionWidth (effortButton.getButtonText()) + 8);
    gapRight (4);

    const int modelCaption = captionWidth (modelButton.getButtonText());
    const int autoMixCaption = captionWidth (autoMixButton.getButtonText());
    // The 20 px are 8 of padding for the model button, a gap of 4 and 8 of padding for auto mix.
    // Captions of 60 and 50 px therefore need 130 px; with less, the model button is hidden so
    // that auto mix stays readable.
    const bool modelFits = remaining >= modelCaption + autoMixCaption + 20;
    modelButton.setVisible (modelFits);

    if (modelFits)
    {
        fromRight (modelButton, modelCaption + 8);
        gapRight (4);
    }

    int cursor = left;
    const auto fromLeft = [&] (juce::Button& b, int wanted)
    {
        const int w = take (wanted);
        b.setBounds (cursor, y, w, h);
        cursor += w;
    };
    const auto gapLeft = [&] (int wanted) { cursor += take (wanted); };

    fromLeft (autoMixButton, autoMixCaption + 8);
    // Without a voice callback the button is hidden and takes no width.
    voiceButton.setVisible (onVoice != nullptr);

    if (onVoice)
    {
        gapLeft (4);
        fromLeft (voiceButton, captionWidth (voiceButton.getButtonText()) + 8);
        gapLeft (4);
    }
    else
    {
        gapLeft (4);
    }

    const int referenceCaption = captionWidth (referenceButton.getButtonText());
    // Tested before the button takes its width, which would change the answer. With an attach
    // callback the button needs its caption plus 16 px to show; without one it shows even when
    // squeezed.
    const bool referenceShown = onReference && (remaining >= referenceCaption + 16 || onAttach == nullptr);
    fromLeft (referenceButton, referenceCaption + 8);
    referenceButton.setVisible (referenceShown);
}

// ---- painting

void EngineerPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    if (! composerArea.isEmpty())
        hw::glassPane (g, composerArea.toFloat(), 3.0f);

    paintTokens (g);

    if (! editorArea.isEmpty())
    {
        const bool focused = editor.hasKeyboardFocus (true);
        const auto well = editorArea.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.24f));
        g.fillRoundedRectangle (well, 3.0f);
        // With focus the white outline turns fully transparent and the accent outline below takes
        // its place. A file dragged over the panel gets the accent outline as well.
        g.setColour (juce::Colours::white.withAlpha (focused ? 0.0f : 0.09f));
        g.drawRoundedRectangle (well.reduced (0.5f), 3.0f, 1.0f);

        if (focused || dragHover)
        {
            g.setColour (PelPalette::accent.withAlpha (0.55f));
            g.drawRoundedRectangle (well.reduced (0.5f), 3.0f, 1.0f);
        }

        FeedView::promptMark (g, promptMarkArea, PelPalette::accent.withAlpha (focused ? 1.0f : 0.6f));
    }

    // A faint line marks the full range and the bright bar over it the level: at a level of 0.5 on
    // a button 48 px wide the bar is 0.5 * 40 = 20 px long.
    if (dictating && voiceButton.isVisible())
    {
        const auto b = voiceButton.getBounds();
        g.setColour (PelPalette::accent.withAlpha (0.35f));
        g.fillRect (b.getX() + 4, b.getBottom() - 1, b.getWidth() - 8, 1);
        g.setColour (PelPalette::accent);
        g.fillRect (b.getX() + 4, b.getBottom() - 2, juce::roundToInt (dictationLevel * (float) (b.getWidth() - 8)), 2);
    }

    if (! toolbarRow.isEmpty())
    {
        if (toolbarRow.getWidth() > 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (toolbarRow.getX() + 1, toolbarRow.getY() - 2, toolbarRow.getWidth() - 2, 1);
            g.setColour (juce::Colours::white.withAlpha (0.045f));
            g.fillRect (toolbarRow.getX() + 1, toolbarRow.getY() - 1, toolbarRow.getWidth() - 2, 1);
        }

        if (showModeToggle)
        {
            // The underline follows agentMode, so it moves with the caption colours set in
            // applyColours.
            const auto b = (agentMode ? agentButton : askButton).getBounds();
            g.setColour (PelPalette::accent);
            g.fillRect (b.getX() + 3, b.getBottom() - 3, b.getWidth() - 6, 2);
        }
    }

    if (! noticeArea.isEmpty())
    {
        // A flash lasts 900 ms from noticeFlashMs, where zero means none. Nothing here asks for
        // the repaint that ends it.
        const bool flashing = noticeFlashMs != 0 && feedclock::now() - noticeFlashMs < 900u;
        g.setFont (juce::Font (11.5f));
        g.setColour (flashing ? PelPalette::lcdText : engineerOrange);
        g.drawFittedText (notice, noticeArea, juce::Justification::centredLeft, 1, 1.0f);
    }

    if (! statusLight.isEmpty())
    {
        const auto light = statusLight.toFloat();

        if (working)
        {
            // One pulse takes 1.6 s. At 400 ms the sine is 1 and p is 1, giving the halo an alpha
            // of 0.28 and the light 1.0; at 1200 ms p is 0, giving 0.10 and 0.45.
            const auto phase = (float) (feedclock::now() % 1600u) / 1600.0f;
            const float p = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * phase);
            g.setColour (engineerOrange.withAlpha (0.10f + 0.18f * p));
            g.fillEllipse (light.expanded (3.0f));
            g.setColour (engineerOrange.withAlpha (0.45f + 0.55f * p));
            g.fillEllipse (light);
        }
        else
        {
            g.setColour (PelPalette::accent.withAlpha (0.85f));
            g.fillEllipse (light);
        }
    }
}

// ---- hover, clicks and tooltips of the composer

void EngineerPanel::updateComposerHover (juce::Point<int> p)
{
    const bool overReference = referenceChip.contains (p);
    const bool overAttach = attachChip.contains (p);
    int close = -1;

    // Stops at the first token hit; -1 means that no close box is under the pointer.
    for (int i = 0; i < tokens.size() && close < 0; ++i)
        if (tokens.getReference (i).closeBounds.contains (p))
            close = i;

    setMouseCursor (close >= 0 || overReference || overAttach ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);

    // Mouse moves come often, so the token row is repainted only when the hover state really
    // changed.
    if (overReference != referenceHover || overAttach != attachHover || close != hoveredClose)
    {
        referenceHover = overReference;
        attachHover = overAttach;
        hoveredClose = close;
        repaint (tokensArea.expanded (2));
    }
}

void EngineerPanel::mouseMove (const juce::MouseEvent& e)
{
    updateComposerHover (e.getPosition());
}

void EngineerPanel::mouseExit (const juce::MouseEvent&)
{
    // A point far outside the panel lies in none of the boxes, so this clears the hover and
    // restores the normal cursor.
    updateComposerHover ({ -10000, -10000 });
}

// The reference and attach chips are tested first and swallow the click even when their callback
// is empty.
void EngineerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (referenceChip.contains (p))
    {
        if (onReference)
            onReference();

        return;
    }

    if (attachChip.contains (p))
    {
        if (onAttach)
            onAttach();

        return;
    }

    for (int i = 0; i < tokens.size(); ++i)
        if (tokens.getReference (i).closeBounds.contains (p))
        {
            // Removing a token shifts the indices after it, so the loop must end here. The layout
            // runs next because the composer may shrink, and the hover is worked out again because
            // another chip may now lie under the pointer.
            removeToken (i);
            resized();
            updateComposerHover (p);
            repaint();
            return;
        }
}

juce::String EngineerPanel::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// Every text is a title line followed by an explanation. The close boxes of all tokens are tested
// before the chips, so a close box lying on its chip gives its own text. Away from the chips and
// the light the result is empty.
juce::String EngineerPanel::tooltipAt (juce::Point<int> p) const
{
    for (const auto& t : tokens)
        if (t.closeBounds.contains (p))
            return "Remove this context token\nThe message stops carrying " + t.label + ".";

    for (const auto& t : tokens)
        if (t.chipBounds.contains (p))
            return "Context riding with your message\n" + t.label
                   + (t.kind == "track" ? juce::String::fromUTF8 (" \xe2\x80\x94 the engineer reads the request as being about this track.")
                                        : juce::String ("."));

    if (referenceChip.contains (p))
        return "Reference\n" + referenceName + " rides with your message. Click to open the Reference card.";

    if (contextChip.contains (p))
        return "Selected track\n" + contextTrack + juce::String::fromUTF8 (" rides with your message \xe2\x80\x94 \"this\" means this track.");

    if (attachChip.contains (p))
        return "+ attach\nAdd context to the message: a Track, a Device on the selected track, the Selection, or the Reference.";

    if (statusLight.contains (p))
        return working ? juce::String ("Engineer\nWorking. The feed's STOP cancels at the next safe boundary.")
                       : juce::String::fromUTF8 ("Engineer\nIdle \xe2\x80\x94 ready for a question, a one-off move, or a full brief.");

    return {};
}

// ---- file drops

bool EngineerPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Both callbacks are needed: one judges the files, the other takes them.
    if (! acceptsPictureFile || ! onPictureFiles)
        return false;

    // One acceptable file is enough to welcome the drag; filesDropped leaves the others out.
    for (const auto& f : files)
        if (acceptsPictureFile (juce::File (f)))
            return true;

    return false;
}

void EngineerPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    // The test avoids a repaint when the state is already set. The area is widened by 3 px to
    // cover the edge of the outline.
    if (! dragHover)
    {
        dragHover = true;
        repaint (editorArea.expanded (3));
    }
}

void EngineerPanel::fileDragExit (const juce::StringArray&)
{
    if (dragHover)
    {
        dragHover = false;
        repaint (editorArea.expanded (3));
    }
}

void EngineerPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The drag outline is cleared first, so it also goes when none of the files is accepted.
    fileDragExit (files);
    juce::ignoreUnused (x, y);

    if (! acceptsPictureFile)
        return;

    juce::StringArray accepted;

    for (const auto& f : files)
        if (const juce::File file (f); acceptsPictureFile (file))
            accepted.add (file.getFullPathName());

    // The callback gets the accepted files in one call, as full paths, and is not called for an
    // empty list.
    if (! accepted.isEmpty() && onPictureFiles)
        onPictureFiles (accepted);
}

// ---- the editor's keys

bool EngineerPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The paste key is consumed only when pictures were really pasted; otherwise it goes on to the
    // editor, which pastes text.
    if (key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0) && onPastePictures && onPastePictures())
        return true;

    // Typing ends a dictation, but Return does not. The key is still passed on, so the first typed
    // letter is not lost.
    if (dictating && key.getKeyCode() != juce::KeyPress::returnKey && onStopDictation)
        onStopDictation();

    return false;
}

// ---- the animation timer

void EngineerPanel::startAnimation()
{
    // A running timer is left alone: starting it again on frequent calls would keep putting off
    // the next tick.
    if (! isTimerRunning())
        startTimerHz (30);
}

void EngineerPanel::timerCallback()
{
    // Comes before the idle test below, which looks at the text still pending.
    flushStream();

    // Widened by 4 px because the halo reaches 3 px beyond the light.
    if (working && ! statusLight.isEmpty())
        repaint (statusLight.expanded (4));

    if (soundPlaying)
    {
        // Cleared and then earned again: the flag stays set only if a sound file of some block is
        // still playing. Without the isSoundPlaying callback it drops at once.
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

        // Also runs on the tick where the sound has just ended, so the feed does not keep showing
        // it as playing.
        feed.repaint();

        // Returning here keeps the timer alive while a sound plays, even if the feed is otherwise
        // idle.
        if (soundPlaying)
            return;
    }

    // The timer runs while a run is live, text streams, the feed still animates or a
    // turn is working (the status light pulses).
    if (! isLive() && ! feed.animating() && streamBlock < 0 && streamPending.isEmpty())
    {
        // A working turn with a still feed keeps the timer for the light alone and skips the
        // feed's repaint.
        if (! working)
            stopTimer();

        return;
    }

    feed.repaint();
}

// ---- the feed as a whole

void EngineerPanel::putStarter (const juce::String& prompt)
{
    // The text is set without a change notification, so the send button and the layout, whose
    // height depends on the text, are brought up to date by hand.
    editor.setText (prompt, false);
    editor.moveCaretToEnd();
    refreshSendButton();
    resized();
    repaint();

    // Focus can be taken only by a component that is on screen.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void EngineerPanel::clearFeed()
{
    // Done before the blocks are cleared, while the live block still exists.
    if (isLive())
        feed.removeLive();

    feed.blocks.clear();
    // These indices and the click zones refer to blocks that are gone; left as they were, they
    // would point past the end of the empty list.
    feed.liveIndex = -1;
    feed.hoverBlock = feed.hoverAction = feed.hoverStarter = feed.hoverObservation = -1;
    feed.zones.clear();
    resetStream();
    liveMoves = 0;
    runCostUsd = -1.0;
    historyDirty = false;
    // The saved head belongs to the old feed, so its counts and its brief are reset along with it.
    savedHead.reset();
    savedHeadEntries = savedHeadUserEntries = 0;
    savedHeadBrief.clear();
    feed.relayout();
    feed.repaint();
}

// Gives one entry per block, in feed order, with the text put together from the block's fields by
// kind. The list is a copy and does not follow later changes of the feed.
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
            // The running text is held by the panel, not by the block.
            case Kind::live:     text = runText; break;
            case Kind::verbs:
            {
                juce::StringArray words;

                // Undo and jump need moves as well as their target. A block with moves, an undo id
                // and a retry offer reads "undo run  retry"; one that offers nothing gives an
                // empty text but keeps its entry.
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
