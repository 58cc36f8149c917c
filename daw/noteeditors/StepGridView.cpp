// The step grid: a step clip's first pattern as channels by steps, edited through
// `step.set_cell` (handed to the owner) and, for the step count, directly.
#include "daw/noteeditors/StepGridView.h"

#include "daw/instruments/StockDrumKit.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace stepgrid_view_detail
{
    // The header strip takes the top 26 pixels and the row labels the left 96. Drawing and hit
    // testing both measure from these two, so a click lands on the cell that was painted there.
    constexpr int headerH = 26, labelW = 96;
    constexpr juce::uint32 playheadColour = 0xffe8913a;
}

// The clip and the edit are held by plain reference and must outlive the view, while the track is
// held weakly and is checked before use. The timer started here is what notices that the track or
// the clip has gone and asks the owner to close the view.
StepGridView::StepGridView (te::Edit& e, te::AudioTrack& t, te::StepClip& c)
    : edit (e), track (&t), clip (c)
{
    hw::closeGlyph (closeButton, "Close\nCloses the step grid; the clip keeps playing.");
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    addChannelButton.onClick = [this] { promptAddChannel(); };
    addAndMakeVisible (addChannelButton);

    for (auto [button, n] : { std::pair { &steps8Button, 8 }, { &steps16Button, 16 }, { &steps32Button, 32 } })
    {
        // The init capture copies the count into the lambda, because a structured binding can't be
        // captured by its bare name in C++17.
        button->onClick = [this, n = n] { setNumSteps (n); };
        addAndMakeVisible (*button);
    }

    applyColours();
    setWantsKeyboardFocus (false);
    refreshStepsToggle();
    startTimerHz (30);
}

StepGridView::~StepGridView()
{
    stopTimer();

    if (addChannelPrompt != nullptr)
        delete addChannelPrompt.getComponent();
}

//==============================================================================
int StepGridView::numSteps() const
{
    // The cast is there because getPattern isn't const on the clip; nothing is written through it.
    return const_cast<te::StepClip&> (clip).getPattern (0).getNumNotes();
}

int StepGridView::numChannels() const
{
    return clip.getNumChannels();
}

// The columns share the width right of the labels as fractions, so they fill it without a
// leftover: 896 pixels and 16 steps give 800 / 16 = 50 each. Both clamps matter, the first for a
// view narrower than the labels and the second against dividing by zero steps.
float StepGridView::stepWidth() const
{
    return (float) std::max (0, getWidth() - stepgrid_view_detail::labelW) / (float) std::max (1, numSteps());
}

// Rows share the height below the header but stay between 18 and 40 pixels. At 326 pixels high, 10
// channels get 300 / 10 = 30 each; 30 channels would get 10, are held at 18, and then need 540
// pixels, which is where scrolling begins.
int StepGridView::rowHeight() const
{
    return juce::jlimit (18, 40, std::max (0, getHeight() - stepgrid_view_detail::headerH) / std::max (1, numChannels()));
}

// Scrolling moves rows up, so the result can lie under the header or above the view. Painting
// clips for this and rowAt adds the scroll back.
float StepGridView::rowTop (int row) const
{
    return (float) (stepgrid_view_detail::headerH + row * rowHeight() - scrollY);
}

juce::Rectangle<float> StepGridView::cellRect (int row, int step) const
{
    // A one pixel inset on every side leaves gaps between cells. With 50 pixel steps, step 3
    // starts at 96 + 150 + 1 = 247 and is 48 wide. The minimum of 2 keeps a cell visible when
    // there are very many steps.
    const float w = stepWidth();
    return { stepgrid_view_detail::labelW + step * w + 1.0f, rowTop (row) + 1.0f, std::max (w - 2.0f, 2.0f),
             (float) rowHeight() - 2.0f };
}

int StepGridView::colAt (float x) const
{
    // This has to come before the division, since truncation towards zero would turn a point just
    // left of the grid into column 0.
    if (x < stepgrid_view_detail::labelW)
        return -1;

    const int col = (int) ((x - stepgrid_view_detail::labelW) / stepWidth());
    return col < std::max (1, numSteps()) ? col : -1;
}

int StepGridView::rowAt (float y) const
{
    // Scrolled rows continue beneath the header, so without this test a click on the title bar
    // could hit one of them.
    if (y < stepgrid_view_detail::headerH)
        return -1;

    // The reverse of rowTop: with a scroll of 60 and rows of 18, y = 40 gives (40 - 26 + 60) / 18
    // = 4.1, so row 4, whose top is at 38.
    const int row = (int) ((y - stepgrid_view_detail::headerH + scrollY) / rowHeight());
    return row < numChannels() ? row : -1;
}

int StepGridView::maxScroll() const
{
    return std::max (0, numChannels() * rowHeight() - std::max (0, getHeight() - stepgrid_view_detail::headerH));
}

int StepGridView::rowNote (int row) const
{
    // The channels are read at each call, so a row remembered from an earlier event gives -1 once
    // its channel no longer exists.
    const auto channels = clip.getChannels();
    return row >= 0 && row < (int) channels.size() ? channels[(size_t) row].getNoteNumber() : -1;
}

// A track that has gone and a track with a transparent colour both fall back to the palette's
// accent.
juce::Colour StepGridView::trackColour() const
{
    if (auto* t = dynamic_cast<te::AudioTrack*> (track.get()))
        if (! t->getColour().isTransparent())
            return t->getColour();

    return PelPalette::accent;
}

juce::String StepGridView::rowLabel (int row) const
{
    const auto channels = clip.getChannels();

    if (row < 0 || row >= (int) channels.size())
        return {};

    const int note = channels[(size_t) row].getNoteNumber();

    if (note < 0)
        return {};

    // The drum kit's name for the note comes first, then the channel's own name, then the note
    // name counted with middle C as C3, so an otherwise unnamed note 61 reads "C#3".
    for (auto& piece : dawsession::drumKitPieces())
        if (piece.note == note)
            return piece.name;

    if (const auto name = channels[(size_t) row].getName(); name.isNotEmpty())
        return name;

    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

void StepGridView::applyColours()
{
    for (auto* button : { &steps8Button, &steps16Button, &steps32Button })
        button->setColour (juce::TextButton::buttonOnColourId, PelPalette::accent.withAlpha (0.35f));
}

//==============================================================================
void StepGridView::refreshStepsToggle()
{
    const int n = numSteps();
    // No notification is sent, because a notified toggle counts as a click and would run
    // setNumSteps again, opening another undo step.
    steps8Button.setToggleState (n == 8, juce::dontSendNotification);
    steps16Button.setToggleState (n == 16, juce::dontSendNotification);
    steps32Button.setToggleState (n == 32, juce::dontSendNotification);
}

void StepGridView::setNumSteps (int n)
{
    // The undo step is opened before the first write, so that the new count and the clip's new
    // length are undone together.
    dawsession::openUserEditStep (edit.getUndoManager(), "set step count");
    clip.getPattern (0).setNumNotes (juce::jlimit (2, 512, n));
    // The clip's length follows from its patterns, so this has to come after the new count is
    // stored.
    clip.resizeClipForPatternInstances();
    refreshStepsToggle();
    repaint();
}

void StepGridView::sendCell (int note, int step, bool on, int velocity, double gate, float probability, bool sameGesture)
{
    auto* audio = dynamic_cast<te::AudioTrack*> (track.get());

    if (audio == nullptr)
        return;

    // A clip that left this track (removed, or moved to another) is no clip of it: without its
    // index the command would edit the track's first step clip, or make one.
    const int index = audio->getClips().indexOf (&clip);

    if (index < 0)
        return;

    auto* obj = new juce::DynamicObject();
    // The command finds its target by the track's name and by the clip's position among all clips
    // of the track, not just the step clips.
    obj->setProperty ("track", audio->getName());
    obj->setProperty ("clip", index);
    obj->setProperty ("note", note);
    obj->setProperty ("step", step);
    obj->setProperty ("on", on);

    // A negative velocity, a gate of 0 or less and a negative probability are left out of the
    // object altogether, rather than sent as values.
    if (velocity >= 0)
        obj->setProperty ("velocity", velocity);

    if (gate > 0.0)
        obj->setProperty ("gate", gate);

    if (probability >= 0.0f)
        obj->setProperty ("probability", probability);

    // The first message of a drag goes out without this flag and the later ones carry it, which
    // tells the start of a gesture from its continuation. mouseDown clears gestureSent, and single
    // edits neither set nor carry it.
    if (sameGesture && gestureSent)
        obj->setProperty ("same_gesture", true);

    if (sameGesture)
        gestureSent = true;

    // The var takes over the reference counted object, so it is released even when no callback is
    // set. The early returns above come before the allocation for the same reason.
    const juce::var args (obj);

    if (onSetCell)
        onSetCell (args);
}

void StepGridView::chooseProbability (int note, int step, int itemId)
{
    constexpr float values[] { 1.0f, 0.75f, 0.5f, 0.25f };

    // Item ids start at 1 and the table at 0, so item 2 picks values[1], 75%. A dismissed menu
    // reports 0 and stops here.
    if (itemId < 1 || itemId > 4)
        return;

    sendCell (note, step, true, -1, -1.0, values[itemId - 1], false);
    repaint();
}

void StepGridView::showProbabilityMenu (int row, int step)
{
    // The menu answers later, when rows may have shifted or the view may be gone. It therefore
    // remembers the note instead of the row, and reaches the view through a weak reference.
    const int note = rowNote (row);

    if (note < 0)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "100%");
    menu.addItem (2, "75%");
    menu.addItem (3, "50%");
    menu.addItem (4, "25%");
    menu.showMenuAsync (menus::atMouse(), [weak = juce::WeakReference<StepGridView> (this), note, step] (int id)
                        {
                            if (auto* view = weak.get())
                                view->chooseProbability (note, step, id);
                        });
}

void StepGridView::promptAddChannel()
{
    auto* window = new juce::AlertWindow ("Add channel", "MIDI note (0-127; GM drums: 36 kick, 38 snare, 42 hat, 39 clap)",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("note", "36");
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    addChannelPrompt = window;
    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                 [weak = juce::WeakReference<StepGridView> (this), window] (int result)
                                 {
                                     const auto text = window->getTextEditorContents ("note");

                                     if (auto* view = weak.get(); view != nullptr && result == 1)
                                         view->addChannelFromText (text);
                                 }),
                             true);
}

// A channel is requested as a cell edit: step 0 of the given note, on, at velocity 100. Numbers
// outside the MIDI range are pulled in, so "200" becomes 127 and "-5" becomes 0.
void StepGridView::addChannelFromText (const juce::String& text)
{
    // An empty or non-numeric note reads as 0.
    sendCell (juce::jlimit (0, 127, text.trim().getIntValue()), 0, true, 100, -1.0, -1.0f, false);
    repaint();
}

//==============================================================================
void StepGridView::updateHover (juce::Point<float> p)
{
    // The column is looked up only inside a row, so the header gives -1 for both, while a label
    // gives a row without a step. Repainting waits until the cell under the pointer changes, as
    // moves arrive far more often than that.
    const int row = rowAt (p.y), step = row >= 0 ? colAt (p.x) : -1;
    setMouseCursor (row >= 0 && step >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (row != hoverRow || step != hoverStep)
    {
        hoverRow = row;
        hoverStep = step;
        repaint();
    }
}

void StepGridView::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void StepGridView::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow >= 0 || hoverStep >= 0)
    {
        hoverRow = hoverStep = -1;
        repaint();
    }
}

void StepGridView::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.position.y), step = colAt (e.position.x);

    if (row < 0 || step < 0)
        return;

    // Nothing is sent on the press itself. The cell's state is noted here, and either mouseDrag
    // edits the cell or mouseUp toggles it.
    const bool on = clip.getPattern (0).getNote (row, step);

    // This returns before the press fields are set, so the matching mouseUp finds no pressed cell
    // and doesn't toggle it. The menu opens just for cells that are on.
    if (e.mods.isPopupMenu())
    {
        if (on)
            showProbabilityMenu (row, step);

        return;
    }

    pressRow = row;
    pressStep = step;
    downPos = e.position;
    dragging = false;
    gestureSent = false;
    cellWasOn = on;
    // Alt is read at the press and fixes what the whole drag changes: gate when held, velocity
    // otherwise. Releasing the key midway makes no difference.
    gateDrag = e.mods.isAltDown();
    repaint();
}

void StepGridView::mouseDrag (const juce::MouseEvent& e)
{
    updateHover (e.position);

    if (pressRow < 0 || pressStep < 0)
        return;

    // Up to 4 pixels of wobble still count as a click. Once past that, dragging stays set, so
    // coming back to the start doesn't turn the gesture into a toggle.
    if (! dragging && e.position.getDistanceFrom (downPos) <= 4.0f)
        return;

    dragging = true;
    const int note = rowNote (pressRow);

    if (note < 0)
        return;

    // Dragging from an empty cell first turns it on at velocity 100, which a gate drag needs
    // because its own messages leave the velocity alone. Setting cellWasOn makes this happen once
    // per drag.
    if (! cellWasOn)
    {
        sendCell (note, pressStep, true, 100, -1.0, -1.0f, true);
        cellWasOn = true;
    }

    const auto cell = cellRect (pressRow, pressStep);

    if (gateDrag)
    {
        // The pointer's place across the pressed cell maps to a gate of 0.1 to 1.5, so the middle
        // gives 0.1 + 1.4 * 0.5 = 0.8. Positions beyond the cell are clamped to its ends.
        const float fraction = juce::jlimit (0.0f, 1.0f, (e.position.x - cell.getX()) / std::max (cell.getWidth(), 1.0f));
        sendCell (note, pressStep, true, -1, 0.1 + 1.4 * fraction, -1.0f, true);
    }
    else
    {
        // Height within the row sets the velocity: in a 30 pixel row, 10 pixels above the bottom
        // gives 127 / 3, rounded to 42. The lower limit is 1 because MIDI treats a note-on with
        // velocity 0 as a note-off.
        const float bottom = rowTop (pressRow) + (float) rowHeight();
        const float fraction = juce::jlimit (0.0f, 1.0f, (bottom - e.position.y) / (float) rowHeight());
        sendCell (note, pressStep, true, juce::jlimit (1, 127, juce::roundToInt (127.0f * fraction)), -1.0, -1.0f, true);
    }

    repaint();
}

void StepGridView::mouseUp (const juce::MouseEvent&)
{
    // A plain click toggles the cell, with velocity 100 when turning it on. After a drag the edits
    // have already been sent, and an Alt-click that didn't move changes nothing.
    if (pressRow >= 0 && pressStep >= 0 && ! dragging && ! gateDrag)
        if (const int note = rowNote (pressRow); note >= 0)
            sendCell (note, pressStep, ! cellWasOn, cellWasOn ? -1 : 100, -1.0, -1.0f, false);

    pressRow = pressStep = -1;
    repaint();
}

void StepGridView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // When every row fits there is nothing to scroll, and the base class passes the wheel on to
    // the parent.
    if (std::max (0, getHeight() - stepgrid_view_detail::headerH) >= numChannels() * rowHeight())
        return juce::Component::mouseWheelMove (e, wheel);

    const int before = scrollY;
    scrollY = juce::jlimit (0, maxScroll(), scrollY - juce::roundToInt (wheel.deltaY * 96.0f));

    if (scrollY != before)
    {
        // The rows have moved under a resting pointer, so the remembered cell is out of date; the
        // next mouse move finds the right one.
        hoverRow = hoverStep = -1;
        repaint();
    }
}

//==============================================================================
void StepGridView::resized()
{
    const int w = getWidth();
    const int box = std::min (w, 22);
    // The 16 pixel glyph is centred in a 22 pixel box at the right edge: at a width of 896 it
    // starts at 874 + 3 = 877. The other buttons sit at fixed distances from the same edge.
    closeButton.setBounds (w - box + (box - 16) / 2, (26 - 16) / 2, 16, 16);
    addChannelButton.setBounds (w - 110, 3, 80, 18);
    steps8Button.setBounds (w - 203, 3, 26, 18);
    steps16Button.setBounds (w - 173, 3, 26, 18);
    steps32Button.setBounds (w - 143, 3, 26, 18);
}

void StepGridView::paint (juce::Graphics& g)
{
    using namespace stepgrid_view_detail;
    const int W = getWidth(), H = getHeight();
    g.fillAll (PelPalette::bg);

    hw::titleBar (g, { 0, 0, W, headerH }, clip.getName() + juce::String::fromUTF8 ("  \xc2\xb7  STEP"), true, 24, 0);
    const auto colour = trackColour();
    g.setColour (colour);
    g.fillRoundedRectangle (7.0f, 7.5f, 11.0f, 11.0f, 2.5f);

    const int channels = numChannels();

    if (channels == 0)
    {
        g.setColour (PelPalette::textDim);
        g.drawText (juce::String::fromUTF8 ("No channels \xe2\x80\x94 click + Channel to add one"), getLocalBounds(),
                    juce::Justification::centred, true);
        return;
    }

    juce::Graphics::ScopedSaveState save (g);
    // Partly scrolled rows reach up into the header, so everything below is clipped to keep the
    // title bar intact.
    g.reduceClipRegion (0, headerH, W, std::max (0, H - headerH));
    const int rowH = rowHeight();
    const auto names = clip.getChannels();
    auto pattern = clip.getPattern (0);
    const int steps = std::max (1, pattern.getNumNotes());
    const float sw = stepWidth();

    for (int r = 0; r < channels; ++r)
    {
        const float top = rowTop (r);

        // Rows wholly above the header or below the view are skipped; partly visible ones are
        // still drawn.
        if (top < headerH - rowH || top >= H)
            continue;

        g.setColour (r % 2 == 0 ? PelPalette::panel : PelPalette::panel.darker (0.15f));
        g.fillRect (juce::Rectangle<float> ((float) labelW, top, (float) std::max (0, W - labelW), rowH + 0.5f));
        g.setColour (PelPalette::panel.darker (0.3f));
        g.fillRect (juce::Rectangle<float> (0.0f, top, (float) labelW, (float) rowH - 1.0f));
        g.setColour (PelPalette::text);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (rowLabel (r), juce::Rectangle<float> (6.0f, top, 86.0f, (float) rowH), juce::Justification::centredLeft, true);
        g.setColour (PelPalette::border.withAlpha (0.4f));
        g.drawHorizontalLine ((int) top, 0.0f, (float) W);
    }

    g.setColour (PelPalette::border);
    g.drawVerticalLine (labelW, (float) headerH, (float) H);

    for (int j = 0; j < steps; ++j)
    {
        const float x = labelW + j * sw;

        // Bit 2 of the index is set for steps 4 to 7, 12 to 15 and so on, which shades every
        // second group of four.
        if ((j & 4) != 0)
        {
            g.setColour (juce::Colours::black.withAlpha (0.08f));
            g.fillRect (juce::Rectangle<float> (x, (float) headerH, sw, (float) (H - headerH)));
        }

        if (j % 4 == 0)
        {
            g.setColour (juce::Colours::black.withAlpha (j % 16 == 0 ? 0.5f : 0.28f));
            g.drawVerticalLine ((int) x, (float) headerH, (float) H);
        }
    }

    const int visibleSteps = pattern.getNumNotes();

    // Cells get their own pass over the rows so that they lie on top of the shading and the lines
    // drawn above.
    for (int r = 0; r < channels; ++r)
    {
        const float top = rowTop (r);

        if (top < headerH - rowH || top >= H)
            continue;

        for (int j = 0; j < visibleSteps; ++j)
        {
            const auto cell = cellRect (r, j);
            const bool hover = r == hoverRow && j == hoverStep;

            if (hover)
            {
                g.setColour (juce::Colours::white.withAlpha (0.1f));
                g.fillRoundedRectangle (cell, 2.0f);
            }

            g.setColour (juce::Colours::white.withAlpha (hover ? 0.3f : 0.075f));
            g.drawRoundedRectangle (cell, 2.0f, 1.0f);

            if (! pattern.getNote (r, j))
                continue;

            const float velocity = (float) pattern.getVelocity (r, j);
            const auto fill = r == pressRow && j == pressStep ? colour.brighter (0.25f) : colour;
            // Velocity shows as opacity, from 0.35 up to 0.95; a velocity of 100 gives about 0.82.
            // The fill's width shows the gate, and gates above 1 look the same as 1.
            g.setColour (fill.withAlpha (0.35f + 0.6f * std::min (velocity / 127.0f, 1.0f)));
            const float gate = std::max (0.0f, juce::jlimit (0.1f, 1.0f, (float) pattern.getGate (r, j)));
            g.fillRoundedRectangle (cell.withWidth (cell.getWidth() * gate), 2.0f);
            g.setColour (colour.darker (0.5f));
            g.drawRoundedRectangle (cell, 2.0f, 1.0f);

            // A diagonal stroke marks a step that may not play. The limit just under 1 allows for
            // float rounding.
            if (const float p = pattern.getProbability (r, j); p < 0.0f || p < 0.999f)
            {
                g.setColour (PelPalette::bg.withAlpha (0.55f));
                g.drawLine (cell.getX(), cell.getBottom(), cell.getRight(), cell.getY(), 1.2f);
            }
        }
    }

    const double stepBeats = pattern.getNoteLength().inBeats();

    if (stepBeats > 1e-6)
    {
        auto& tempo = edit.tempoSequence;
        // The playhead in steps: with the clip starting at beat 8, the transport at beat 9 and
        // steps of a quarter beat, s is 4. It is drawn just while this lies within the first
        // pattern, so later repeats show none.
        const double s = (tempo.toBeats (edit.getTransport().getPosition()).inBeats() - clip.getStartBeat().inBeats())
                         / stepBeats;

        if (s >= 0.0 && s <= std::max (1, visibleSteps))
        {
            g.setColour (juce::Colour (playheadColour));
            g.fillRect (juce::Rectangle<float> (std::floor ((float) (labelW + s * sw)), (float) headerH, 1.0f, (float) (H - headerH)));
        }
    }
}

void StepGridView::timerCallback()
{
    auto* audio = dynamic_cast<te::AudioTrack*> (track.get());

    if (audio == nullptr || clip.getTrack() == nullptr)
    {
        if (onClose)
            onClose();

        // The owner may have destroyed the view inside onClose, so no member can be touched after
        // that call.
        return;
    }

    if (const double at = edit.getTransport().getPosition().inSeconds(); at != lastPlayPos)
    {
        lastPlayPos = at;
        repaint();
    }

    const int steps = std::max (1, numSteps()), channels = numChannels();

    // Changes made elsewhere, such as an undo, are picked up here. Fewer channels lower the scroll
    // limit, so the scroll is clamped again, or the grid could stay scrolled past its last row.
    if (steps != shownSteps || channels != shownChannels)
    {
        shownSteps = steps;
        shownChannels = channels;
        refreshStepsToggle();
        scrollY = juce::jlimit (0, maxScroll(), scrollY);
        repaint();
    }
}
