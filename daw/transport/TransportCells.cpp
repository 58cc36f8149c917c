/*
 * Implements the editable cells of the readout and the automation lamp. None of them touches the
 * edit; results leave through callbacks. TempoCell takes a drag, the wheel or typed text: the
 * first two report through onLive on the way and through onCommit at the end, while typing reports
 * only the final value. KeyCell and SigCell open an asynchronous menu and pass the chosen id to
 * takeResult. Menu callbacks hold a SafePointer, since a cell may be deleted while its menu is
 * open.
 */
#include "daw/transport/TransportCells.h"

#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/transport/TransportPainters.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace transportcells_detail
{
    constexpr float valueSize = 14.5f, labelSize = 8.0f;
    constexpr int labelHeight = 12;
    // These limits clamp dragging and the wheel, but typed values outside them are rejected
    // instead.
    constexpr double minBpm = 20.0, maxBpm = 300.0;

    juce::String u8 (const char* text)   { return juce::String::fromUTF8 (text); }
}

//==============================================================================
TempoCell::TempoCell()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTooltip (transportcells_detail::u8 ("Song tempo (BPM) \xe2\x80\x94 drag/scroll to nudge, double-click to type, right-click for a tempo change at the playhead"));
}

TempoCell::~TempoCell()
{
    // The handlers capture this, so both the open editor and the last closed one are cut off
    // before the cell's members are destroyed.
    for (auto* e : { editor.get(), closedEditor.get() })
        if (e != nullptr)
            e->onReturnKey = e->onEscapeKey = e->onFocusLost = nullptr;
}

void TempoCell::paint (juce::Graphics& g)
{
    // The editor covers the value, and drawing the old number would show it around the editor's
    // edges.
    if (editor != nullptr)
        return;

    auto colour = PelPalette::accent;

    if (! isEnabled())
        colour = PelPalette::textFaint;
    else if (dragging || isMouseOver())
        colour = PelPalette::accent.brighter (0.25f);

    using namespace transportcells_detail;
    transportbar::drawCell (g, getLocalBounds(), juce::String (bpm, 1), "BPM", valueSize, colour, labelHeight, labelSize);
}

void TempoCell::resized()
{
    if (editor != nullptr)
        editor->setBounds (0, 4, getWidth(), std::max (0, getHeight() - 8));
}

void TempoCell::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || editor != nullptr)
        return;

    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }

    dragging = true;
    // The drag is measured from the value at the press, not added up event by event, so returning
    // to the start point restores the tempo.
    dragStartBpm = bpm;
}

void TempoCell::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const double step = e.mods.isShiftDown() ? 0.025 : 0.25;
    // Upward distance is negative, hence the minus: from 120 BPM, 20 px up gives 120 + 20 * 0.25 =
    // 125, or 120.5 with Shift held.
    const double v = juce::jlimit (transportcells_detail::minBpm, transportcells_detail::maxBpm,
                                   dragStartBpm - (double) e.getDistanceFromDragStartY() * step);

    // A drag pinned at a limit, or one that has not changed the value, sends no further onLive.
    if (std::abs (v - bpm) < 0.005)
        return;

    bpm = v;
    repaint();

    if (onLive != nullptr)
        onLive (bpm);
}

void TempoCell::mouseUp (const juce::MouseEvent& e)
{
    // A popup click never sets dragging and openEditor clears it, so neither ends in a commit
    // here.
    if (! dragging)
        return;

    dragging = false;
    repaint();

    // A plain click without movement commits nothing.
    if (e.mouseWasDraggedSinceMouseDown() && onCommit != nullptr)
        onCommit (bpm);
}

void TempoCell::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        openEditor();
}

void TempoCell::showMenu()
{
    const auto here = hereText != nullptr ? hereText() : juce::String();
    juce::PopupMenu menu;
    menu.addItem (1, transportcells_detail::u8 ("Set Song Tempo\xe2\x80\xa6"));
    // An empty answer from hereText leaves the position out of the label and also disables the
    // item.
    menu.addItem (2, transportcells_detail::u8 ("Change Tempo Here") + (here.isNotEmpty() ? " (" + here + ")" : juce::String())
                         + transportcells_detail::u8 ("\xe2\x80\xa6"),
                  here.isNotEmpty() && onChangeHere != nullptr);

    juce::Component::SafePointer<TempoCell> safe (this);
    menu.showMenuAsync (menus::base().withTargetComponent (this), [safe] (int id)
    {
        // Dismissing the menu gives id 0, which opens nothing.
        if (safe != nullptr && (id == 1 || id == 2))
            safe->openEditor (id == 2);
    });
}

void TempoCell::openEditor (bool here)
{
    // A drag still in progress is dropped without a commit.
    dragging = false;
    // closeEditor moves an open editor into closedEditor, and the reset then frees it. The order
    // matters: resetting first would leave the replaced editor alive.
    closeEditor();
    closedEditor.reset();
    editingHere = here;

    editor = std::make_unique<juce::TextEditor>();
    auto& ed = *editor;
    ed.setJustification (juce::Justification::centredLeft);
    ed.setInputRestrictions (7, "0123456789.");
    ed.setColour (juce::TextEditor::backgroundColourId, PelPalette::bg.darker (0.5f));
    ed.setColour (juce::TextEditor::textColourId, PelPalette::accent);
    ed.setColour (juce::TextEditor::outlineColourId, PelPalette::accent);
    ed.setColour (juce::TextEditor::focusedOutlineColourId, PelPalette::accent);
    ed.setText (juce::String (bpm, 1), false);
    // A closed editor's late callbacks find another editor (or none) current and do nothing.
    ed.onReturnKey = [this, opened = &ed] { if (editor.get() == opened) commitEdit(); };
    ed.onFocusLost = [this, opened = &ed] { if (editor.get() == opened) commitEdit(); };
    ed.onEscapeKey = [this, opened = &ed] { if (editor.get() == opened) { editingHere = false; closeEditor(); repaint(); } };
    addAndMakeVisible (ed);
    // The cell's own size has not changed, so no resize would follow by itself; the call gives the
    // new editor its bounds.
    resized();

    // Keyboard focus can only be taken by a component that is on screen.
    if (isShowing())
        ed.grabKeyboardFocus();

    ed.selectAll();
    repaint();
}

void TempoCell::closeEditor()
{
    if (editor == nullptr)
        return;

    editor->setVisible (false);
    removeChildComponent (editor.get());
    // The editor is kept, not deleted, because this can run inside one of its own callbacks. It is
    // freed when the next editor opens or with the cell. Moving it also leaves editor null, which
    // is how the other methods see that editing is over.
    closedEditor = std::move (editor);
}

void TempoCell::commitEdit()
{
    if (editor == nullptr)
        return;

    // Text and target are read before closeEditor, which leaves no current editor to ask.
    const auto typed = editor->getText().retainCharacters ("0123456789.").getDoubleValue();
    const bool here = std::exchange (editingHere, false);
    closeEditor();

    // An entry outside 20 to 300 is dropped, not clamped: typing 350, or nothing (which reads as
    // 0), leaves the tempo as it was.
    if (typed >= transportcells_detail::minBpm && typed <= transportcells_detail::maxBpm)
    {
        if (here)
        {
            // bpm is left alone on this path; only a song tempo is taken over into the cell at
            // once.
            if (onChangeHere != nullptr)
                onChangeHere (typed);
        }
        else
        {
            bpm = typed;

            if (onCommit != nullptr)
                onCommit (bpm);
        }
    }

    repaint();
}

void TempoCell::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || editor != nullptr || wheel.deltaY == 0.0f)
        return;

    const double step = e.mods.isShiftDown() ? 0.1 : 1.0;
    // Only the wheel's direction counts, not its distance: each event moves 120 to 121 or 119, or
    // by 0.1 with Shift held.
    bpm = juce::jlimit (transportcells_detail::minBpm, transportcells_detail::maxBpm, bpm + (wheel.deltaY > 0.0f ? step : -step));
    repaint();

    if (onLive != nullptr)
        onLive (bpm);

    // Each wheel event pushes the deadline back, so a run of them ends in a single onCommit once
    // the wheel has rested for wheelCommitMs. The 10 ms timer only checks whether that time has
    // come.
    wheelDueMs = juce::Time::getMillisecondCounterHiRes() + wheelCommitMs;
    startTimer (10);
}

void TempoCell::timerCallback()
{
    if (juce::Time::getMillisecondCounterHiRes() < wheelDueMs)
        return;

    // Stopped before the callback so that one deadline commits once.
    stopTimer();

    if (onCommit != nullptr)
        onCommit (bpm);
}

//==============================================================================
KeyCell::KeyCell()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (transportcells_detail::u8 ("Song key \xe2\x80\x94 click to transpose the whole song to a target key"));
}

void KeyCell::paint (juce::Graphics& g)
{
    const bool has = text.isNotEmpty();
    juce::Colour colour;

    if (! isEnabled())
        colour = PelPalette::textFaint;
    else if (isMouseOver())
        colour = PelPalette::accent.brighter (0.25f).withAlpha (has ? 1.0f : 0.8f);
    else
        colour = has ? PelPalette::accent : PelPalette::textFaint;

    using namespace transportcells_detail;
    transportbar::drawCell (g, getLocalBounds(), has ? text : u8 ("\xe2\x80\x94"), "KEY", valueSize, colour, labelHeight, labelSize);
}

// Ids 1 to 12 are the major keys and 13 to 24 the minor ones, in the order of kTonics. The submenu
// repeats them above transposeItemBase: the fourth tonic in minor is 16 here and transposeItemBase
// + 16 there. onPick gets the raw id, so its receiver depends on this numbering.
juce::PopupMenu KeyCell::buildMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Major");

    for (int i = 0; i < 12; ++i)
        menu.addItem (i + 1, juce::String (transportbar::kTonics[i]) + " major");

    menu.addSectionHeader ("Minor");

    for (int i = 0; i < 12; ++i)
        menu.addItem (i + 13, juce::String (transportbar::kTonics[i]) + " minor");

    // Moving the audio itself is a choice of its own, never a side effect of naming the key.
    juce::PopupMenu transpose;

    for (int i = 0; i < 24; ++i)
        transpose.addItem (transposeItemBase + i + 1, juce::String (transportbar::kTonics[i % 12]) + (i < 12 ? " major" : " minor"));

    menu.addSeparator();
    menu.addSubMenu ("Transpose the Audio To", transpose);
    return menu;
}

void KeyCell::takeResult (int result)
{
    // Zero means the menu was dismissed.
    if (result > 0 && onPick != nullptr)
        onPick (result);
}

void KeyCell::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    buildMenu().showMenuAsync (menus::base().withTargetComponent (this),
                               [safe = juce::Component::SafePointer<KeyCell> (this)] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->takeResult (result);
                               });
}

//==============================================================================
SigCell::SigCell()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (transportcells_detail::u8 ("Time signature \xe2\x80\x94 click to change"));
}

const juce::StringArray& SigCell::signatures()
{
    // The position in this list plus one is the menu id, and takeResult maps it back, so both
    // follow any change of order or length.
    static const juce::StringArray all { "2/4", "3/4", "4/4", "5/4", "6/8", "7/8", "9/8", "12/8" };
    return all;
}

void SigCell::paint (juce::Graphics& g)
{
    auto colour = PelPalette::accent;

    if (! isEnabled())
        colour = PelPalette::textFaint;
    else if (isMouseOver())
        colour = PelPalette::accent.brighter (0.25f);

    using namespace transportcells_detail;
    // An empty text, as before the bar's first tick, is shown as 4/4.
    transportbar::drawCell (g, getLocalBounds(), text.isNotEmpty() ? text : juce::String ("4/4"), "SIG", valueSize, colour, labelHeight, labelSize);
}

juce::PopupMenu SigCell::buildMenu() const
{
    juce::PopupMenu menu;

    for (int i = 0; i < signatures().size(); ++i)
        menu.addItem (i + 1, signatures()[i], true, signatures()[i] == text);

    return menu;
}

void SigCell::takeResult (int result)
{
    if (result < 1 || result > signatures().size() || onPick == nullptr)
        return;

    const auto& chosen = signatures()[result - 1];
    // Splits the entry at the slash: id 5 is entry 4, "6/8", and calls onPick (6, 8).
    onPick (chosen.upToFirstOccurrenceOf ("/", false, false).getIntValue(), chosen.fromFirstOccurrenceOf ("/", false, false).getIntValue());
}

void SigCell::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    buildMenu().showMenuAsync (menus::base().withTargetComponent (this),
                               [safe = juce::Component::SafePointer<SigCell> (this)] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->takeResult (result);
                               });
}

//==============================================================================
AutoLamp::AutoLamp()
{
    refreshHint();
}

// Cursor and tooltip are chosen from lit at this moment, so this has to run again whenever lit
// changes.
void AutoLamp::refreshHint()
{
    using transportcells_detail::u8;
    setMouseCursor (lit ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setTooltip (lit ? u8 ("Automation overridden \xe2\x80\x94 click to re-enable every lane")
                    : u8 ("Automation \xe2\x80\x94 lights when a manual move overrides a lane"));
}

void AutoLamp::mouseDown (const juce::MouseEvent&)
{
    // A dark lamp has nothing to re-enable and ignores the click.
    if (lit && onClick != nullptr)
        onClick();
}

void AutoLamp::paint (juce::Graphics& g)
{
    auto font = juce::Font (9.5f, juce::Font::bold).withExtraKerningFactor (0.12f);
    g.setFont (font);
    const auto area = getLocalBounds();

    if (lit)
    {
        // Two faint copies one pixel to either side give the lit word its glow and go down first
        // so that the full-strength text lies on top.
        g.setColour (PelPalette::lcdText.withAlpha (0.25f));
        g.drawText ("AUTO", area.translated (-1, 0), juce::Justification::centred, false);
        g.drawText ("AUTO", area.translated (1, 0), juce::Justification::centred, false);
    }

    g.setColour (PelPalette::lcdText.withAlpha (lit ? 1.0f : 0.42f));
    g.drawText ("AUTO", area, juce::Justification::centred, false);
}
