/*
 * Shows a track's drum kit as a four by four bank of pads, with a map of all 128 notes on the left
 * and a strip for the selected pad on the right. The view works from pads, a copy of the kit that
 * refreshNow reads; timerTick renews it when editChanged is set and closes the view once the kit
 * is gone. User actions leave through the owner's callbacks. The exception is a drag in the value
 * well: liveGains writes to the kit at once, and commitGains restores the press values before
 * sending the result, so pressValues must be filled first.
 */
#include "DrumRackView.h"
#include "daw/look/DragImage.h"

#include "DrumPadLiveSet.h"

#include "daw/instruments/editkit/EditKit.h"
#include "daw/instruments/sampleredit/NoteNames.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawRackDrumPads.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/transport/TransportPainters.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace te = tracktion::engine;

namespace drumrackview
{
    const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");

    juce::String tip (const char* utf8)   { return juce::String::fromUTF8 (utf8); }

    juce::Font plain (float size)   { return juce::Font (size); }

    /** The kit plug-in's on state: the drum rack's, else the instrument's, else on. */
    bool kitOn (te::AudioTrack& track)
    {
        if (auto* rack = dawsession::drumRackInstance (track))
            return rack->isEnabled();
        if (auto* instrument = dawsession::trackInstrument (track))
            return instrument->isEnabled();
        return true;
    }

    // An instrument other than the sampler does not count here, though kitOn reads its on state.
    // timerTick closes the view when this turns false.
    bool hasKit (te::AudioTrack& track)
    {
        return dawsession::drumRackInstance (track) != nullptr
            || dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (track)) != nullptr;
    }

    /** The strip's control rectangles top to bottom: well, chip, the button row and EDIT. */
    struct StripLayout
    {
        juce::Rectangle<int> well, chip, play, load, clear, edit;
    };

    // Places the controls in a strip of at most 232 px at the right edge. Each take hands out the
    // next piece of height and shrinks it to what is left, so in a short view the lower controls
    // end up with zero height instead of overlapping. At full height the well spans y 82..174, the
    // chip 180..202, the button row 212..236 and EDIT 242..266, which needs h of 282 or more.
    StripLayout stripLayout (int w, int h)
    {
        const int s = juce::jmin (w, 232);
        const int cx = w - s + 16, cw = juce::jmax (s - 32, 0);
        int left = juce::jmax (h - 58, 0), y = 42;
        auto take = [&left, &y] (int most)
        {
            const int got = juce::jmin (left, most);
            left -= got;
            const int at = y;
            y += got;
            return std::pair<int, int> { at, got };
        };

        StripLayout l;
        take (40);
        auto [wy, wh] = take (92);
        l.well = { cx, wy, cw, wh };
        take (6);
        auto [chy, chh] = take (22);
        l.chip = { cx, chy, juce::jmin (cw, 92), chh };
        take (10);
        auto [ry, rh] = take (24);
        int rowLeft = cw, rx = cx;
        // Does for the row's width what take does for the height. At the full 200 px PLAY takes
        // 64, LOAD 72 and two gaps 12, which leaves 52 for CLEAR. ry and rh are copied by name
        // because C++17 does not let a lambda capture structured bindings directly.
        auto rowItem = [&rowLeft, &rx, ry = ry, rh = rh] (int most)
        {
            const int got = juce::jmin (rowLeft, most);
            juce::Rectangle<int> r { rx, ry, got, rh };
            rowLeft -= got;
            rx += got;
            return r;
        };
        l.play = rowItem (64);
        rowItem (6);
        l.load = rowItem (72);
        rowItem (6);
        l.clear = rowItem (64);
        take (6);
        auto [ey, eh] = take (24);
        l.edit = { cx, ey, juce::jmin (cw, 212), eh };
        return l;
    }
}

//==============================================================================
DrumRackView::PadWell::PadWell (DrumRackView& v) : owner (v)
{
    // The index of a cell is its meaning throughout: 0 gain, 1 pan, 2 tune, 3 choke. textFor,
    // syncStrip, liveGains and commitGains rely on this order.
    cells = { { "GAIN", -24.0, 12.0, 0.0, 0.0 }, { "PAN", -1.0, 1.0, 0.0, 0.0 },
              { "TUNE", -48.0, 48.0, 0.0, 0.0 }, { "CHOKE", 0.0, 16.0, 0.0, 0.0 } };
    setTooltip (drumrackview::tip ("Pad gain, pan, tune and choke\nDrag a cell vertically to edit (hold Shift for fine steps); "
                                   "double-click resets. TUNE is semitones; CHOKE pads in the same group cut each other (closed hat chokes open hat)."));
}

// Cells count left to right, then down; in a well of 200 by 92 the point (150, 60) is column 1,
// row 1, so cell 3. Returns -1 outside the well or when it has no size.
int DrumRackView::PadWell::cellAt (juce::Point<float> p) const
{
    const float hw = (float) getWidth() / 2.0f, hh = (float) getHeight() / 2.0f;
    if (p.x < 0.0f || p.y < 0.0f || p.x >= (float) getWidth() || p.y >= (float) getHeight() || hw <= 0.0f || hh <= 0.0f)
        return -1;
    const int column = p.x < hw ? 0 : 1, row = p.y < hh ? 0 : 1;
    return row * 2 + column;
}

juce::String DrumRackView::PadWell::textFor (int cell, double value)
{
    // Rounding to a whole number goes to the even one on halves.
    auto evenRound = [] (double v) { return (int) std::nearbyint (v); };
    switch (cell)
    {
        case 0: return (value >= 0.0 ? "+" : "") + juce::String (value, 1) + " dB";
        case 1:
            if (std::abs (value) < 0.005)
                return "C";
            // A pan of -0.25 gives "L25"; 0.125 is 12.5 percent and gives "R12".
            return juce::String (value < 0.0 ? "L" : "R") + juce::String (evenRound (std::abs (value) * 100.0));
        case 2: return (value >= 0.0 ? "+" : "") + juce::String (value, 1) + " st";
        case 3: return value < 0.5 ? juce::String ("OFF") : "G" + juce::String (evenRound (value));
        default: return {};
    }
}

void DrumRackView::PadWell::mouseDown (const juce::MouseEvent& e)
{
    grabbed = cellAt (e.position);
    moved = false;
    pressValues.clear();
    if (grabbed < 0)
        return;

    grabValue = cells[(size_t) grabbed].value;
    grabY = e.position.y;
    // All four values are kept, not just the grabbed one, because drumPadLiveSet writes the four
    // together when commitGains puts them back.
    for (auto& c : cells)
        pressValues.push_back (c.value);
}

void DrumRackView::PadWell::mouseDrag (const juce::MouseEvent& e)
{
    if (grabbed < 0)
        return;

    // Once the pointer has moved the release commits, even when the value ends where it began.
    if (e.position.y != grabY || e.getDistanceFromDragStart() > 0)
        moved = true;

    auto& c = cells[(size_t) grabbed];
    // A travel of 180 px covers the whole range: 18 px up on GAIN is 36 * 18 / 180 = 3.6 dB, or
    // 0.36 dB with Shift. The change is measured from the press, not from the last event, so
    // clamping and rounding do not add up over a drag.
    auto change = (c.maximum - c.minimum) * (double) (grabY - e.position.y) / 180.0;
    if (e.mods.isShiftDown())
        change *= 0.1;
    auto v = juce::jlimit (c.minimum, c.maximum, grabValue + change);
    // CHOKE is a group number, so it moves in whole steps; the test below then writes only when
    // the number changes.
    if (grabbed == 3)
        v = std::round (v);

    if (v != c.value)
    {
        c.value = v;
        owner.liveGains();
        repaint();
    }
}

void DrumRackView::PadWell::mouseUp (const juce::MouseEvent&)
{
    // A press without movement sends no command. grabbed is cleared after the commit, because
    // syncStrip leaves the cells alone while it is set.
    if (grabbed >= 0 && moved)
        owner.commitGains();
    grabbed = -1;
    moved = false;
}

void DrumRackView::PadWell::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = cellAt (e.position);
    if (i < 0)
        return;

    // Taken again here because a commit clears them; they are the values before the reset, which
    // commitGains puts back so that the command covers the whole change.
    pressValues.clear();
    for (auto& c : cells)
        pressValues.push_back (c.value);
    cells[(size_t) i].value = cells[(size_t) i].defaultValue;
    owner.liveGains();
    owner.commitGains();
    repaint();
}

void DrumRackView::PadWell::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    transportbar::drawWell (g, getLocalBounds());
    g.setColour (PelPalette::border.withAlpha (0.55f));
    g.fillRect (w / 2, 7, 1, juce::jmax (0, h - 14));
    g.fillRect (6, h / 2, juce::jmax (0, w - 12), 1);

    for (int i = 0; i < (int) cells.size(); ++i)
    {
        const int column = i % 2, row = i / 2;
        const juce::Rectangle<int> area { column * w / 2 + 11, row * h / 2 + 5, juce::jmax (w / 2 - 22, 0), juce::jmax (h / 2 - 10, 0) };
        const auto colour = i == grabbed ? PelPalette::accent.brighter (0.25f) : PelPalette::accent;
        transportbar::drawCell (g, area, textFor (i, cells[(size_t) i].value), cells[(size_t) i].label, 13.0f, colour, 11, 8.5f);
    }
}

void DrumRackView::Chip::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour::fromRGB (30, 33, 36));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (lit ? PelPalette::accent : PelPalette::border);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (lit ? PelPalette::accent : PelPalette::textFaint);
    g.setFont (editkit::boldFont (9.5f, 0.06f));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
DrumRackView::DrumRackView (te::Edit& edit, te::AudioTrack& track) : trackRef (&track), editState (edit.state)
{
    // A ValueTree listener is attached to the tree object it was added to, so the view keeps
    // editState as a member and not a temporary; the destructor removes itself from the same one.
    editState.addListener (this);
    setWantsKeyboardFocus (false);

    hw::closeGlyph (closeButton, drumrackview::tip ("Close\nGives the mixer band back."));
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    hw::powerGlyph (powerButton, drumrackview::tip ("Drum kit on / off\nOff = bypass: the kit makes no sound, its pads stay. Ctrl+Z undoes."));
    // The button does not toggle itself: a click asks the owner for the opposite of the state
    // shown, and refreshPower sets the picture from the kit's real state.
    powerButton.setClickingTogglesState (false);
    powerButton.setToggleState (true, juce::dontSendNotification);
    powerButton.onClick = [this] { if (onKitPower) onKitPower (! powerButton.getToggleState()); };
    addAndMakeVisible (powerButton);

    // The strip's switch and buttons.
    oneShotChip.setTooltip (juce::String::fromUTF8 ("One-shot\nLit: the pad always plays its whole sample (a note-off never cuts it) "
                                                    "\xe2\x80\x94 the drum default. Unlit: the pad stops on note-off."));
    oneShotChip.onClick = [this]
    {
        if (onSetPad && padExists (selectedNote))
        {
            auto* o = new juce::DynamicObject();
            // Sends the opposite of what is shown; the chip changes only when syncStrip reads the
            // pad again.
            o->setProperty ("open_ended", ! oneShotChip.lit);
            onSetPad (selectedNote, juce::var (o));
        }
    };
    playButton.setTooltip ("Play\nAuditions the selected pad (a guide note through the track).");
    playButton.onClick = [this]
    {
        if (onAudition && padExists (selectedNote))
        {
            flashPad (selectedNote);
            onAudition (selectedNote);
        }
    };
    loadButton.setTooltip ("Load sample\nPuts a sample on the selected pad (swaps it when filled).");
    loadButton.onClick = [this] { launchLoadChooser (selectedNote); };
    clearButton.setTooltip ("Clear pad\nRemoves the selected pad's sound.");
    clearButton.onClick = [this] { if (onClearPad && padExists (selectedNote)) onClearPad (selectedNote); };
    editButton.setTooltip ("Edit pad\nOpens the selected pad's own Simpler in the band: envelopes, filter, LFO, start/end, velocity layers. "
                           "The kit becomes per-pad Simplers on first use. (Double-click a pad does the same.)");
    editButton.onClick = [this] { if (onEditPad && padExists (selectedNote)) onEditPad (selectedNote); };

    // Added hidden; syncStrip shows them once the selected note has a pad. LOAD is made visible
    // for good, as an empty pad needs it.
    addChildComponent (well);
    addChildComponent (oneShotChip);
    for (auto* b : { &playButton, &loadButton, &clearButton, &editButton })
        addChildComponent (*b);
    loadButton.setVisible (true);

    syncStrip();
    refreshNow();
    startTimerHz (30);
}

DrumRackView::~DrumRackView()
{
    stopTimer();
    editState.removeListener (this);
    chooser.reset();
}

te::AudioTrack* DrumRackView::getTrack() const
{
    // Null once the track is gone; callers test for it on each use and do not keep the pointer.
    return dynamic_cast<te::AudioTrack*> (trackRef.get());
}

// Returns a void var when no row carries the note, which callers take as an empty pad.
juce::var DrumRackView::padFor (int note) const
{
    for (auto& row : pads)
        if (tracktion::engine::checked::toInt (row.getProperty ("note", -1)) == note)
            return row;
    return {};
}

// The 308 px are the 64 px map column, the 232 px strip and 12 px of margin. In a view 908 px wide
// a column is 600 / 4 = 150 px, so pads are 144 px wide and start at x 73, 223, 373 and 523. The 6
// px gap belongs to no pad.
juce::Rectangle<int> DrumRackView::padBounds (int row, int column) const
{
    const int aw = juce::jmax (getWidth() - 308, 0), ah = juce::jmax (getHeight() - 38, 0);
    const int cw = aw / 4, ch = ah / 4;
    return { 73 + column * cw, 35 + row * ch, juce::jmax (cw - 6, 0), juce::jmax (ch - 6, 0) };
}

int DrumRackView::noteAtPoint (juce::Point<int> p) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (padBounds (r, c).contains (p))
                return noteOf (r, c);
    return -1;
}

juce::Rectangle<int> DrumRackView::miniMapBounds() const
{
    return { 6, 32, juce::jmax (juce::jmin (getWidth(), 64) - 12, 0), juce::jmax (getHeight() - 38, 0) };
}

juce::Rectangle<int> DrumRackView::stripScreen() const
{
    const int s = juce::jmin (getWidth(), 232);
    return { getWidth() - s + 6, 32, juce::jmax (s - 12, 0), juce::jmax (getHeight() - 38, 0) };
}

juce::String DrumRackView::padLabel (int note) const
{
    const auto name = padFor (note).getProperty ("name", {}).toString();
    return name.isNotEmpty() ? name : notenames::name (note);
}

juce::String DrumRackView::caption() const
{
    auto* track = getTrack();
    return "DRUM RACK " + drumrackview::dot + " " + (track != nullptr ? track->getName().toUpperCase() : juce::String ("track"));
}

juce::String DrumRackView::stripHead() const
{
    return "PAD " + drumrackview::dot + " " + notenames::name (selectedNote) + "  (" + juce::String (selectedNote) + ")";
}

int DrumRackView::padFxTop() const
{
    // Clear of the last button: 8 px under EDIT PAD (SIMPLER), which ends at y + 266 at full height.
    return drumrackview::stripLayout (getWidth(), getHeight()).edit.getBottom() + 8;
}

// Judged by the extension alone, in any letter case. The list matches the patterns in
// launchLoadChooser; a format added to one belongs in the other too.
bool DrumRackView::isAudioPath (const juce::String& path)
{
    const auto ext = juce::File (path).getFileExtension().toLowerCase();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".mp3" || ext == ".flac" || ext == ".ogg";
}

juce::File DrumRackView::draggedFile (const juce::DragAndDropTarget::SourceDetails& details)
{
    // Two sources are understood: a description with the browser's prefix followed by a path, and
    // a file tree with a selection, of which the first file counts. An empty File means the drag
    // is not for this view.
    const auto text = details.description.toString();
    if (text.startsWith ("pelbrowser:file:"))
    {
        const auto path = text.fromFirstOccurrenceOf ("pelbrowser:file:", false, false);
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()))
        if (tree->getNumSelectedFiles() > 0)
            return tree->getSelectedFile (0);

    return {};
}

//==============================================================================
void DrumRackView::refreshNow()
{
    // Cleared before the read, so a change flagged during it is kept for the next tick.
    editChanged = false;
    auto* track = getTrack();
    pads = track != nullptr ? dawsession::drumPads (*track) : juce::Array<juce::var>();

    // The pad list is replaced each time, but the strip and the picture are redone only when the
    // signature differs.
    const auto sig = dawsession::drumPadsSignature (juce::var (pads));
    if (sig != signature)
    {
        signature = sig;
        syncStrip();
        repaint();
    }

    refreshPower();
}

void DrumRackView::refreshPower()
{
    auto* track = getTrack();
    const bool on = track != nullptr ? drumrackview::kitOn (*track) : true;
    if (on != powerButton.getToggleState())
    {
        powerButton.setToggleState (on, juce::dontSendNotification);
        repaint();
    }
}

void DrumRackView::refreshIfChanged()
{
    // Reading a large kit costs most of a tick; an edit that did not change holds the same kit.
    if (editChanged)
    {
        editChanged = false;
        refreshNow();
    }
    else
    {
        refreshPower();
    }
    // Run on each call, not just after a change, because values held back while a cell was dragged
    // have to be fetched after the release.
    syncStrip();
}

void DrumRackView::syncStrip()
{
    const auto pad = padFor (selectedNote);
    const bool exists = ! pad.isVoid();
    for (juce::Component* c : { (juce::Component*) &well, (juce::Component*) &oneShotChip, (juce::Component*) &playButton,
                                (juce::Component*) &clearButton, (juce::Component*) &editButton })
        if (c->isVisible() != exists)
            c->setVisible (exists);

    // While a cell is held the dragged value is ahead of the copy in pads, and writing that copy
    // back would make the cell jump under the pointer.
    if (! exists || well.grabbed >= 0)
        return;

    const double values[4] { (double) pad.getProperty ("gain_db", 0.0), (double) pad.getProperty ("pan", 0.0),
                             (double) pad.getProperty ("tune", 0.0), (double) tracktion::engine::checked::toInt (pad.getProperty ("choke", 0)) };
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        if (well.cells[(size_t) i].value != values[i])
        {
            well.cells[(size_t) i].value = values[i];
            changed = true;
        }
    if (changed)
        well.repaint();

    const bool lit = (bool) pad.getProperty ("open_ended", true);
    if (lit != oneShotChip.lit)
    {
        oneShotChip.lit = lit;
        oneShotChip.repaint();
    }
}

void DrumRackView::timerTick()
{
    auto* track = getTrack();
    // A track removed from the edit can still exist as an object, so its state must also still
    // hang under the edit's tree. A track whose kit was taken out closes the view as well.
    if (track == nullptr || ! track->state.isAChildOf (track->edit.state) || ! drumrackview::hasKit (*track))
    {
        if (onClose)
            onClose();
        return;
    }

    // A hidden view skips the work; editChanged stays set meanwhile, so the first tick after it
    // shows again catches up.
    if (isShowing())
        refreshIfChanged();
}

void DrumRackView::flashPad (int note)
{
    flashNote = note;
    repaint();
    juce::WeakReference<DrumRackView> weak (this);
    // The note is compared so that an earlier timer does not end the flash of another pad hit in
    // the meantime. The weak reference covers a view closed within the 450 ms.
    juce::Timer::callAfterDelay (450, [weak, note]
    {
        if (auto* v = weak.get(); v != nullptr && v->flashNote == note)
        {
            v->flashNote = -1;
            v->repaint();
        }
    });
}

juce::PopupMenu DrumRackView::padMenu (int note) const
{
    // The item ids 1, 2 and 3 are what padMenuChosen tests; 0 is what JUCE reports for a dismissed
    // menu, so it is not used.
    juce::PopupMenu m;
    const bool exists = padExists (note);
    m.addSectionHeader (padLabel (note) + "  (note " + juce::String (note) + ")");
    if (exists)
        m.addItem (1, "Play");
    m.addItem (2, exists ? "Swap sample..." : "Load sample...");
    if (exists)
        m.addItem (3, "Clear pad");
    return m;
}

void DrumRackView::padMenuChosen (int note, int id)
{
    if (id == 1 && onAudition)
        onAudition (note);
    else if (id == 2)
        launchLoadChooser (note);
    else if (id == 3 && onClearPad)
        onClearPad (note);
}

void DrumRackView::showPadMenu (int note)
{
    // The menu is asynchronous and may be answered after the view has gone. The note is captured,
    // so the choice applies to the clicked pad even if the selection has moved.
    juce::WeakReference<DrumRackView> weak (this);
    padMenu (note).showMenuAsync (menus::atMouse(), [weak, note] (int id)
    {
        if (auto* v = weak.get(); v != nullptr && id > 0)
            v->padMenuChosen (note, id);
    });
}

void DrumRackView::launchLoadChooser (int note)
{
    const auto title = "Load a sample onto " + notenames::name (note);
    const juce::String patterns ("*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
    juce::WeakReference<DrumRackView> weak (this);
    // Shared by the dialog and chooserSeam. A cancelled dialog yields a File that does not exist,
    // so existsAsFile also covers that case.
    auto done = [weak, note] (const juce::File& file)
    {
        if (auto* v = weak.get(); v != nullptr && file.existsAsFile() && v->onLoadFile)
            v->onLoadFile (note, file.getFullPathName());
    };

    if (chooserSeam)
    {
        chooserSeam (title, patterns, std::move (done));
        return;
    }

    // Kept in a member because a FileChooser must outlive its asynchronous dialog.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [done] (const juce::FileChooser& c) { done (c.getResult()); });
}

void DrumRackView::liveGains()
{
    auto* track = getTrack();
    // A detached or frozen track is left alone; the cells still show the dragged value.
    if (track == nullptr || ! track->state.isAChildOf (track->edit.state) || dawsession::freezeOwner (*track) != nullptr)
        return;

    const auto& c = well.cells;
    dawsession::drumPadLiveSet (*track, selectedNote, c[0].value, c[1].value, c[2].value, (int) c[3].value);
}

void DrumRackView::commitGains()
{
    if (! onSetPad)
        return;

    // The live writes left the undo history alone: the values from the press go back first,
    // so that the command records the whole change as its own step.
    if (well.pressValues.size() == 4)
        if (auto* track = getTrack(); track != nullptr && track->state.isAChildOf (track->edit.state)
                                      && dawsession::freezeOwner (*track) == nullptr)
        {
            // Example: gain pressed at 0 dB and dragged to 6. The kit holds 6, is set back to 0
            // here, and the command then takes it from 0 to 6, so undo returns to 0. The cells
            // keep the 6 throughout, which is why the new values are read from them below.
            const auto& p = well.pressValues;
            dawsession::drumPadLiveSet (*track, selectedNote, p[0], p[1], p[2], (int) p[3]);
        }
    well.pressValues.clear();

    const auto& c = well.cells;
    auto* o = new juce::DynamicObject();
    o->setProperty ("gain_db", c[0].value);
    o->setProperty ("pan", c[1].value);
    o->setProperty ("tune", c[2].value);
    o->setProperty ("choke", (int) c[3].value);
    onSetPad (selectedNote, juce::var (o));
}

//==============================================================================
void DrumRackView::mouseMove (const juce::MouseEvent& e)
{
    const int n = noteAtPoint (e.getPosition());
    if (n != hoverNote)
    {
        hoverNote = n;
        repaint();
    }
}

void DrumRackView::mouseExit (const juce::MouseEvent&)
{
    if (hoverNote != -1)
    {
        hoverNote = -1;
        repaint();
    }
}

void DrumRackView::scrollMapTo (int mouseY)
{
    const int mapH = getHeight() - 26 <= 12 ? 0 : miniMapBounds().getHeight();
    int row = -2;
    // The map has 32 rows of four notes, the lowest at the bottom. Away from the ends, the
    // pointer's row lands second from the bottom of the bank: with a map 320 px high, y 192 is row
    // 16 from the top and 15 from the bottom (counting from 0), so the bank starts at row 14.
    if (mapH > 0)
        row = 30 - juce::jlimit (0, 31, (32 * (mouseY - 32)) / mapH);
    // 28 is the highest start that still leaves four rows in the map; a map without height gives
    // -2, which becomes 0.
    row = juce::jlimit (0, 28, row);
    if (row != bankRow)
    {
        bankRow = row;
        repaint();
    }
}

void DrumRackView::mouseDown (const juce::MouseEvent& e)
{
    const auto map = miniMapBounds();
    const auto p = e.getPosition();
    if (p.x >= map.getX() && p.x <= map.getRight() && p.y >= map.getY() && p.y <= map.getBottom())
    {
        // From here until the release mouseDrag scrolls the bank, even with the pointer off the
        // map.
        draggingMap = true;
        scrollMapTo (p.y);
        return;
    }

    const int note = noteAtPoint (p);
    if (note < 0)
        return;

    // Selected before the menu or the sound, so the strip already shows the pad that either one
    // acts on.
    selectedNote = note;
    syncStrip();
    repaint();

    if (e.mods.isPopupMenu())
    {
        showPadMenu (note);
        return;
    }

    flashPad (note);
    if (onAudition && padExists (note))
        onAudition (note);
}

void DrumRackView::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingMap)
        scrollMapTo (e.getPosition().y);
}

void DrumRackView::mouseUp (const juce::MouseEvent&)
{
    draggingMap = false;
}

void DrumRackView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (miniMapBounds().contains (e.getPosition()))
        return;

    const int note = noteAtPoint (e.getPosition());
    if (note >= 0 && padExists (note) && onEditPad)
        onEditPad (note);
}

void DrumRackView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaY) < 0.01f)
        return;

    const int row = juce::jlimit (0, 28, bankRow + (wheel.deltaY > 0.0f ? 1 : -1));
    if (row != bankRow)
    {
        bankRow = row;
        repaint();
    }
    // The bank has moved under a still pointer, so the hovered note is worked out again.
    mouseMove (e);
}

void DrumRackView::resized()
{
    const int w = getWidth(), h = getHeight(), th = juce::jmin (h, 26);
    const int leftSlot = juce::jmin (w, 24), rightSlot = juce::jmax (0, juce::jmin (w - 24, 22));
    powerButton.setBounds (juce::Rectangle<int> (0, 0, leftSlot, th).withSizeKeepingCentre (18, 18));
    closeButton.setBounds (juce::Rectangle<int> (w - rightSlot, 0, rightSlot, th).withSizeKeepingCentre (16, 16));

    const auto l = drumrackview::stripLayout (w, h);
    well.setBounds (l.well);
    oneShotChip.setBounds (l.chip);
    playButton.setBounds (l.play);
    loadButton.setBounds (l.load);
    clearButton.setBounds (l.clear);
    editButton.setBounds (l.edit);
}

//==============================================================================
void DrumRackView::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);

    hw::titleBar (g, { 0, 0, getWidth(), juce::jmin (getHeight(), 26) }, caption(), powerButton.getToggleState(), 28, 30);

    paintMiniMap (g);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            paintPad (g, r, c);
    paintStrip (g);
}

void DrumRackView::paintMiniMap (juce::Graphics& g)
{
    const auto map = miniMapBounds();
    hw::screenBg (g, map.toFloat());
    hw::screenEdges (g, map.toFloat());
    if (map.isEmpty())
        return;

    const float rowH = (float) map.getHeight() / 32.0f, bottom = (float) map.getBottom();
    const float cellW = (float) (map.getWidth() - 8) / 4.0f, cellH = juce::jmax (rowH - 2.0f, 1.0f);
    const auto filled = PelPalette::accent.withAlpha (0.75f), empty = PelPalette::border.withAlpha (0.35f);

    // Marked in one pass so the 128 cells need no search each. A note outside 0..127 is dropped
    // before it can index the array.
    bool present[128] {};
    for (auto& row : pads)
        if (const int n = tracktion::engine::checked::toInt (row.getProperty ("note", -1)); juce::isPositiveAndBelow (n, 128))
            present[n] = true;

    for (int k = 0; k < 32; ++k)
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (present[4 * k + i] ? filled : empty);
            g.fillRect ((float) map.getX() + 4.0f + (float) i * cellW, bottom - (float) (k + 1) * rowH + 1.0f,
                        juce::jmax (cellW - 1.0f, 0.0f), cellH);
        }

    // The frame covers the four rows shown as pads; with bankRow 9 it encloses rows 9..12, notes
    // 36..51.
    g.setColour (PelPalette::accent);
    g.drawRoundedRectangle ((float) map.getX() + 1.5f, bottom - (float) (bankRow + 4) * rowH, (float) map.getWidth() - 3.0f,
                            4.0f * rowH, 2.5f, 1.4f);
}

void DrumRackView::paintPad (juce::Graphics& g, int row, int column)
{
    const auto b = padBounds (row, column);
    const auto r = b.toFloat();
    const int note = noteOf (row, column);
    const auto pad = padFor (note);
    const bool filled = ! pad.isVoid(), hover = note == hoverNote;

    g.setColour (juce::Colours::white.withAlpha ((filled ? 0.065f : 0.025f) + (hover ? 0.045f : 0.0f)));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (filled ? 0.1f : 0.06f));
    g.drawLine (r.getX() + 4.0f, r.getY() + 0.8f, r.getRight() - 4.0f, r.getY() + 0.8f, 1.0f);

    if (note == flashNote)
    {
        g.setColour (PelPalette::accent.withAlpha (0.22f));
        g.fillRoundedRectangle (r, 4.0f);
    }

    // A single outline is drawn: the drop mark wins over the selection, and the flash fill lies
    // beneath either.
    if (note == dropNote)
    {
        g.setColour (PelPalette::accent.withAlpha (0.95f));
        g.drawRoundedRectangle (r.reduced (1.5f), 4.0f, 1.2f);
    }
    else if (note == selectedNote)
    {
        g.setColour (PelPalette::accent);
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.5f);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (filled ? 0.085f : 0.055f));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
    }

    if (! filled)
    {
        g.setColour (PelPalette::textFaint.withAlpha (hover ? 0.95f : 0.6f));
        g.setFont (editkit::boldFont (11.0f));
        g.drawText (notenames::name (note), b, juce::Justification::centred, false);
        if (hover)
        {
            g.setFont (drumrackview::plain (8.0f));
            g.drawText ("DROP SAMPLE", b.reduced (4), juce::Justification::centredBottom, false);
        }
    }
    else
    {
        g.setColour (hover ? PelPalette::accent : PelPalette::text);
        g.setFont (editkit::boldFont (10.5f));
        g.drawText (pad.getProperty ("name", {}).toString().toUpperCase(),
                    juce::Rectangle<int> (b.getX() + 6, b.getY() + 6, juce::jmax (0, b.getWidth() - 12), juce::jmin (14, juce::jmax (0, b.getHeight() - 12))),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (PelPalette::textFaint);
    g.setFont (drumrackview::plain (8.5f));
    g.drawText (juce::String (note), b.reduced (5), juce::Justification::bottomRight, false);
}

void DrumRackView::paintStrip (juce::Graphics& g)
{
    const auto screen = stripScreen();
    hw::screenBg (g, screen.toFloat());
    hw::screenEdges (g, screen.toFloat());

    const int s = juce::jmin (getWidth(), 232);
    const int cx = getWidth() - s + 16, cw = juce::jmax (s - 32, 0), bottom = screen.getBottom();
    // Cuts a text line at the bottom of the screen area: with bottom 100, a 16 px line at y 94
    // gets 6 px, and one below the edge gets none.
    auto line = [bottom, cx, cw] (int y, int most) { return juce::Rectangle<int> (cx, y, cw, juce::jlimit (0, most, bottom - y)); };

    const auto pad = padFor (selectedNote);
    g.setColour (PelPalette::textFaint);
    g.setFont (editkit::boldFont (9.0f, 0.08f));
    g.drawText (stripHead(), line (42, 14), juce::Justification::centredLeft, false);

    g.setColour (PelPalette::text);
    g.setFont (editkit::boldFont (14.0f));
    const auto name = pad.isVoid() ? juce::String ("(empty)") : pad.getProperty ("name", {}).toString();
    g.drawText (name, line (56, 22), juce::Justification::centredLeft, true);

    // The hint takes the room of the well, which syncStrip hides for an empty pad.
    if (pad.isVoid())
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (drumrackview::plain (10.0f));
        g.drawText ("Drop a sample here or on the pad,", line (78, 16), juce::Justification::centredLeft, false);
        g.drawText ("or use Load below.", line (94, 16), juce::Justification::centredLeft, false);
        return;
    }

    const auto* devices = pad.getProperty ("devices", {}).getArray();
    if (devices == nullptr || devices->isEmpty())
        return;

    int y = padFxTop();
    if (bottom - y <= 14)
        return;
    g.setColour (PelPalette::textFaint);
    g.setFont (editkit::boldFont (9.0f, 0.08f));
    g.drawText ("PAD FX", line (y, 14), juce::Justification::centredLeft, false);
    y += 15;

    g.setColour (PelPalette::text);
    g.setFont (drumrackview::plain (10.0f));
    // Only whole 15 px lines are drawn. In a view 400 px high the screen ends at 394 and the
    // heading starts at 274, so names run from 289 in steps of 15 and seven fit.
    for (auto& device : *devices)
    {
        if (bottom - y <= 14)
            break;
        g.drawText (drumrackview::dot + " " + device.toString(), line (y, 15), juce::Justification::centredLeft, true);
        y += 15;
    }
}

//==============================================================================
void DrumRackView::setDropNote (int note)
{
    if (note != dropNote)
    {
        dropNote = note;
        repaint();
    }
}

bool DrumRackView::isInterestedInDragSource (const SourceDetails& details)
{
    const auto f = draggedFile (details);
    return f != juce::File() && isAudioPath (f.getFullPathName());
}

void DrumRackView::itemDragMove (const SourceDetails& details)   { setDropNote (noteAtPoint (details.localPosition)); }
void DrumRackView::itemDragExit (const SourceDetails&)           { setDropNote (-1); }

void DrumRackView::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    // The drop mark is cleared first, so it does not stay when the drop is refused.
    setDropNote (-1);
    const int note = noteAtPoint (details.localPosition);
    const auto f = draggedFile (details);
    if (note >= 0 && f.existsAsFile() && onLoadFile)
        onLoadFile (note, f.getFullPathName());
}

bool DrumRackView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A pad takes one sample, so a drag of several files is turned down.
    return files.size() == 1 && isAudioPath (files[0]);
}

void DrumRackView::fileDragMove (const juce::StringArray&, int x, int y)   { setDropNote (noteAtPoint ({ x, y })); }
void DrumRackView::fileDragExit (const juce::StringArray&)                 { setDropNote (-1); }

void DrumRackView::filesDropped (const juce::StringArray& files, int x, int y)
{
    setDropNote (-1);
    const int note = noteAtPoint ({ x, y });
    // The absolute path test comes before any juce::File is built from the text, which relies on
    // && stopping at the first false.
    if (note >= 0 && files.size() == 1 && juce::File::isAbsolutePath (files[0]) && juce::File (files[0]).existsAsFile() && onLoadFile)
        onLoadFile (note, files[0]);
}
