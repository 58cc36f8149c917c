/*
 * Draws and runs one chain of a rack as a column: a header with name, mute, solo and remove, a
 * stack of device rows, and a bottom strip with level and pan. The column and its rows are built
 * from a description of the chain and read their state from it; user actions do not write to it
 * but go to the owner as named commands carrying the chain's index. The layout pass stores the
 * rectangles that painting and drop positioning then use, so it has to run before them. A row
 * starts a drag with a short text naming its device, and the column that receives a drop passes
 * the text and an insert position to the owner.
 */
#include "RackSurface.h"

#include "daw/look/DragImage.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "engine/io/CheckedNumbers.h"

namespace
{
    // Rounds to whole steps so that commands carry tidy values: -6.04 with step 0.1 becomes
    // round(-60.4) = -60 steps, which is -6.0.
    double nearest (double v, double step)  { return std::round (v / step) * step; }

    juce::DynamicObject::Ptr chainArgs (int chain)
    {
        juce::DynamicObject::Ptr args = new juce::DynamicObject();
        args->setProperty ("chain", chain);
        return args;
    }

    // -0.37 reads "37L" and 0.5 reads "50R". Values under 0.005 would round to 0, so they read "C"
    // and never "0L"; the pan cell's neutral test uses the same limit.
    juce::String panText (double v)
    {
        if (std::abs (v) < 0.005)
            return "C";
        return juce::String (juce::roundToInt (std::abs (v) * 100.0)) + (v < 0.0 ? "L" : "R");
    }

    // Tells whether the user is working this control right now. A CellSlider reports its own drag,
    // which is asked first; other sliders are judged by the mouse button.
    bool held (const juce::Slider& s)
    {
        if (auto* cell = dynamic_cast<const CellSlider*> (&s); cell != nullptr && cell->isDragging())
            return true;
        return s.isMouseButtonDown();
    }
}

//==============================================================================
RackSurface::ChainColumn::ChainColumn (RackSurface* surface, int index, const juce::var& chain)
    : owner (surface), chainIndex (index), chainDesc (chain)
{
    nameLabel.setText (chain["name"].toString(), juce::dontSendNotification);
    // Editing starts on a double-click, not a single one, and the last false means that clicking
    // elsewhere keeps the typed text instead of discarding it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setFont (juce::Font (12.0f));
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.setTooltip ("Chain name\nDouble-click to rename");
    nameLabel.onTextChange = [this]
    {
        auto args = chainArgs (chainIndex);
        args->setProperty ("name", nameLabel.getText().trim());
        owner->command ("rack.chain_set", args);
    };
    addAndMakeVisible (nameLabel);

    muteButton.setTooltip ("Mute this chain (its fader drops to the floor; unmute restores it)");
    // The new value is the opposite of what the description says, not of a state in the button. A
    // missing flag counts as off, so the first click sends true.
    muteButton.onClick = [this] { toggle ("mute", ! (bool) chainDesc["mute"]); };
    soloButton.setTooltip ("Solo this chain (mutes the other chains)");
    soloButton.onClick = [this] { toggle ("solo", ! (bool) chainDesc["solo"]); };
    removeButton.setButtonText (juce::String::fromUTF8 ("\xc3\x97"));
    removeButton.setTooltip ("Remove this chain and its devices");
    removeButton.onClick = [this] { owner->command ("rack.chain_remove", chainArgs (chainIndex)); };

    for (auto* b : { &muteButton, &soloButton, &removeButton })
        addAndMakeVisible (b);

    const auto& devices = chain["devices"];

    for (int i = 0; i < (devices.isArray() ? devices.size() : 0); ++i)
    {
        const auto& device = devices[i];
        // The description's own slot takes precedence over the row's position, because the slot is
        // what the remove command and the drag text send back.
        const int slot = device.hasProperty ("slot") ? tracktion::engine::checked::toInt (device["slot"]) : i;
        addAndMakeVisible (rows.add (new DeviceRow (owner, chainIndex, slot, device)));
    }

    const double volume = (double) chain["volume_db"];

    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    fader.setRange (-60.0, 6.0, 0.1);
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // The slider clamps to its range, so a chain at -80 dB shows as -60. Setting it without
    // notification keeps that clamped value from being sent back as an edit just by building the
    // column.
    fader.setValue (volume, juce::dontSendNotification);
    fader.setTooltip ("Chain level\nDrag; double-click for 0 dB");
    // The fader and the dB cell mirror each other. The partner is set without notification,
    // otherwise each would trigger the other and send the level twice, and it is skipped while the
    // user holds it.
    fader.onValueChange = [this]
    {
        if (! held (volumeCell))
            volumeCell.setValue (fader.getValue(), juce::dontSendNotification);
        sendVolume (fader.getValue());
    };
    addAndMakeVisible (fader);

    volumeCell.setRange (-60.0, 6.0, 0.1);
    volumeCell.dragSensitivity = 0.25;
    volumeCell.setValue (volume, juce::dontSendNotification);
    volumeCell.setDoubleClickReturnValue (true, 0.0);
    // With steps of 0.1, a limit of 0.05 makes 0.0 the single neutral position.
    volumeCell.isNeutral = [] (double v) { return std::abs (v) < 0.05; };
    volumeCell.textFromValueFunction = [] (double v) { return juce::String (v, 1); };
    volumeCell.setTooltip ("Chain level, dB\nDrag up/down; double-click for 0.0");
    volumeCell.onValueChange = [this]
    {
        if (! held (fader))
            fader.setValue (volumeCell.getValue(), juce::dontSendNotification);
        sendVolume (volumeCell.getValue());
    };
    addAndMakeVisible (volumeCell);

    panCell.setRange (-1.0, 1.0, 0.01);
    panCell.dragSensitivity = 0.01;
    panCell.setValue ((double) chain["pan"], juce::dontSendNotification);
    panCell.setDoubleClickReturnValue (true, 0.0);
    panCell.isNeutral = [] (double v) { return std::abs (v) < 0.005; };
    panCell.textFromValueFunction = panText;
    panCell.setTooltip ("Chain pan\nDrag; double-click for centre");
    panCell.onValueChange = [this]
    {
        auto args = chainArgs (chainIndex);
        args->setProperty ("pan", nearest (panCell.getValue(), 0.01));
        owner->command ("rack.chain_set", args);
    };
    addAndMakeVisible (panCell);

    updateChips();
}

bool RackSurface::ChainColumn::muted() const
{
    return (bool) chainDesc["mute"];
}

// Colours follow the description, not the click: toggle only sends a command, so a chip changes
// when this runs with a changed description.
void RackSurface::ChainColumn::updateChips()
{
    const bool solo = (bool) chainDesc["solo"];
    muteButton.setColour (juce::TextButton::buttonColourId, muted() ? PelPalette::accent.withAlpha (0.55f) : PelPalette::panel);
    soloButton.setColour (juce::TextButton::buttonColourId, solo ? PelPalette::accent.withAlpha (0.55f) : PelPalette::panel);
    nameLabel.setColour (juce::Label::textColourId, muted() ? PelPalette::textDim : PelPalette::text);
}

void RackSurface::ChainColumn::toggle (const juce::String& flag, bool value)
{
    auto args = chainArgs (chainIndex);
    args->setProperty (flag, value);
    owner->command ("rack.chain_set", args);
}

void RackSurface::ChainColumn::sendVolume (double db)
{
    auto args = chainArgs (chainIndex);
    args->setProperty ("volume_db", nearest (db, 0.1));
    owner->command ("rack.chain_set", args);
}

// Sizes are clamped at each step, so a column that is too small yields empty areas, not negative
// ones. At 200 by 300 the inner width e is 186, the header takes y 1 to 29, the strip y 273 to
// 299, and the rows area starts at 34 with height 239.
void RackSurface::ChainColumn::resized()
{
    const int x = 0, y = 0, w = getWidth(), h = getHeight();
    const int e = juce::jmax (w - 14, 0), ix = x + 7;
    const int hh = juce::jmin (juce::jmax (h - 2, 0), 28);
    headerArea = { x + 1, y + 1, juce::jmax (w - 2, 0), hh };

    // The header's buttons from the inner right edge leftwards: ×, S, M.
    int right = ix + e, free = e;
    // Consumes room from the right edge: each call moves right and shrinks free, so the call order
    // is the order on screen from right to left. When room runs out, the later components shrink
    // to nothing first.
    auto placeRightwards = [&] (juce::Component& c, int width, int top, int height, int gapAfter)
    {
        const int cw = juce::jmin (free, width);
        c.setBounds (right - cw, top, cw, height);
        right -= cw;
        free -= cw;
        const int gap = juce::jmin (free, gapAfter);
        right -= gap;
        free -= gap;
    };

    const int buttonHeight = juce::jmax (hh - 12, 0);
    placeRightwards (removeButton, 18, y + 7, buttonHeight, 3);
    placeRightwards (soloButton, 18, y + 7, buttonHeight, 3);
    placeRightwards (muteButton, 18, y + 7, buttonHeight, 0);
    // The name gets what the buttons left. With e = 186, free is 126 after them, so the label is
    // 118 wide, runs from 9 to 127 and stops 6 short of the mute button at 133.
    nameLabel.setBounds (x + 9, y + 1 + (hh - 18) / 2, juce::jmax (free - 6 - 2, 0), 18);

    const int r = juce::jmax (h - 2, 0) - hh;
    const int strip = juce::jmin (r, 26);
    const int sb = y + 1 + hh + r - strip;
    const int cellHeight = juce::jmax (strip - 8, 0);
    // The header used up both counters, so they start afresh for the strip.
    right = ix + e;
    free = e;
    placeRightwards (panCell, 28, sb + 4, cellHeight, 4);
    placeRightwards (volumeCell, 38, sb + 4, cellHeight, 0);
    fader.setBounds (x + 9, sb + 7, juce::jmax (free - 4 - 4, 0), juce::jmax (strip - 14, 0));

    const int m = r - strip;
    const int top = y + 1 + hh;
    const int gap = juce::jmin (m, 5);
    rowsArea = { ix, top + gap, e, m - gap };

    int rowTop = rowsArea.getY(), left = rowsArea.getHeight();

    for (auto* row : rows)
    {
        // A full row is 26 high with a gap of 5, a pitch of 31 that dropPosition divides by;
        // change the three numbers together. Rows that no longer fit get height 0.
        const int rh = juce::jmin (left, 26);
        row->setBounds (ix, rowTop, e, rh);
        rowTop += rh;
        left -= rh;
        const int rowGap = juce::jmin (left, 5);
        rowTop += rowGap;
        left -= rowGap;
    }

    addHintArea = { ix, rowTop, e, juce::jmin (left, 22) };
}

void RackSurface::ChainColumn::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    paintDeck (g, bounds);

    g.setColour (juce::Colour (0xff1b1e20));
    g.fillRoundedRectangle (headerArea.toFloat(), 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (headerArea.getX() + 1, headerArea.getBottom() - 1, juce::jmax (headerArea.getWidth() - 2, 0), 1);

    g.setFont (juce::Font (8.5f).withExtraKerningFactor (0.12f));
    // dropIndex has three meanings: -2 is no drag, -1 is append at the end, which lights this
    // hint, and 0 or more is insert before that row.
    g.setColour (dropIndex == -1 ? PelPalette::accent : PelPalette::textFaint);
    g.drawText ("+ DEVICE", addHintArea, juce::Justification::centred, false);

    // The range check leaves out both negative values, so the line appears only for a real row. It
    // is drawn in the gap just above that row.
    if (juce::isPositiveAndBelow (dropIndex, rows.size()))
    {
        const auto row = rows[dropIndex]->getBounds();
        g.setColour (PelPalette::accent);
        g.fillRect (row.getX(), row.getY() - 2, row.getWidth(), 2);
    }

    // The veil covers what was painted so far. Child components paint after their parent, so the
    // rows and controls stay undimmed.
    if (muted())
    {
        g.setColour (PelPalette::bg.withAlpha (0.35f));
        g.fillRoundedRectangle (bounds, 2.0f);
    }
}

// Returns the row to insert before, or -1 to append. With the area starting at 34 and three rows,
// y = 70 gives 36 / 31 = 1, and y = 130 gives 96 / 31 = 3, which is past the last row and so
// appends. Above the area it means the front, or append if there are no rows.
int RackSurface::ChainColumn::dropPosition (int y) const
{
    if (rowsArea.isEmpty() || y < rowsArea.getY())
        return rows.isEmpty() ? -1 : 0;

    const int k = (y - rowsArea.getY()) / 31;
    return k < rows.size() ? k : -1;
}

bool RackSurface::ChainColumn::isInterestedInDragSource (const SourceDetails& d)
{
    return takesDrag (d.description.toString());
}

void RackSurface::ChainColumn::itemDragEnter (const SourceDetails& d)
{
    dropIndex = dropPosition (d.localPosition.y);
    repaint();
}

void RackSurface::ChainColumn::itemDragMove (const SourceDetails& d)
{
    const int position = dropPosition (d.localPosition.y);

    if (position != dropIndex)
    {
        dropIndex = position;
        repaint();
    }
}

void RackSurface::ChainColumn::itemDragExit (const SourceDetails&)
{
    dropIndex = -2;
    repaint();
}

void RackSurface::ChainColumn::itemDropped (const SourceDetails& d)
{
    dragimage::endDroppedPictures();
    // Taken from the drop point before dropIndex is reset. The owner is called last, so no column
    // state is read after the hand-over.
    const int position = dropPosition (d.localPosition.y);
    dropIndex = -2;
    repaint();
    owner->dropIntoChain (chainIndex, position, d.description.toString());
}

//==============================================================================
void RackSurface::ChainFader::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto p = (float) valueToProportionOfLength (getValue());

    g.setColour (PelPalette::lcd);
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (x + 2.0f, y + 1.0f, x + w - 2.0f, y + 1.0f, 1.6f);
    g.setColour (juce::Colour (0xff060808));
    g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);

    g.setColour (PelPalette::accent.withAlpha (isEnabled() ? 0.85f : 0.4f));
    g.fillRoundedRectangle (x + 1.0f, y + 2.0f, juce::jmax ((w - 2.0f) * p, 0.0f), h - 4.0f, 1.0f);

    // The thumb is 6 wide with a margin of 1 on either side, hence w - 8 of travel. At width 108
    // it starts at 1 for the lowest value and at 101 for the highest, ending at 107.
    const float tx = x + 1.0f + (w - 8.0f) * p;
    g.setColour (PelPalette::modeBar);
    g.fillRoundedRectangle (tx, y - 1.0f, 6.0f, h + 2.0f, 1.0f);
    g.setColour (PelPalette::border);
    g.drawRoundedRectangle (tx, y - 1.0f, 6.0f, h + 2.0f, 1.0f, 1.0f);
}

//==============================================================================
RackSurface::DeviceRow::DeviceRow (RackSurface* surface, int chain, int slotIndex, const juce::var& device)
    : owner (surface), chainIndex (chain), slot (slotIndex), deviceDesc (device)
{
    auto tip = device["name"].toString();

    if (quarantined())
        tip << " - quarantined after a crash: it is not loaded";
    else if (notLoaded())
        tip << " - this plug-in did not load: it is passing audio through";

    tip << juce::String::fromUTF8 ("\nDrag to move it to another chain or along this one; double-click opens its editor; the \xc3\x97 removes it");
    setTooltip (tip);
}

bool RackSurface::DeviceRow::quarantined() const  { return (bool) deviceDesc["quarantined"]; }
bool RackSurface::DeviceRow::notLoaded() const    { return (bool) deviceDesc["failed"]; }
bool RackSurface::DeviceRow::isNative() const     { return deviceDesc["kind"].toString() == "device"; }

// The strip for the × is shared by painting, hovering, pressing and releasing, so they agree on
// its edges. A row narrower than 18 is covered by it entirely.
juce::Rectangle<int> RackSurface::DeviceRow::killZone() const
{
    const int k = juce::jmin (getWidth(), 18);
    return { getWidth() - k, 0, k, getHeight() };
}

// A native device is named by its device_index, as in "rackdev:2:native:0", and other devices by
// slot, as in "rackdev:2:1". The word in the middle keeps the two numberings apart.
juce::String RackSurface::DeviceRow::dragDescription() const
{
    if (isNative())
        return "rackdev:" + juce::String (chainIndex) + ":native:" + juce::String (tracktion::engine::checked::toInt (deviceDesc["device_index"]));
    return "rackdev:" + juce::String (chainIndex) + ":" + juce::String (slot);
}

juce::Image RackSurface::DeviceRow::dragImage() const
{
    return dragimage::make (deviceDesc["name"].toString(), PelPalette::panelHi, PelPalette::accent);
}

juce::String RackSurface::DeviceRow::badgeText() const
{
    if (! (notLoaded() || quarantined()))
        return {};
    return notLoaded() ? "NOT LOADED" : "QUARANTINED";
}

// The badge sits right-aligned and takes at most half the room, leaving the rest to the name. In a
// row 186 wide, f is 161, so a text of 60 gives a badge 66 wide at x 114. Hovering cuts f to 149
// and moves it to 102, ending at 168 where the × begins.
juce::Rectangle<int> RackSurface::DeviceRow::badgeArea() const
{
    const auto badge = badgeText();

    if (badge.isEmpty())
        return {};

    const int w = getWidth();
    const int f = juce::jmax (juce::jmax (w - 19, 0) - (hovered ? 18 : 6), 0);
    const int textWidth = juce::Font (9.0f).getStringWidth (badge);
    const int bw = juce::jmin (juce::jmin (f, textWidth + 6), f / 2);
    return { 19 + f - bw, 0, bw, getHeight() };
}

juce::Rectangle<int> RackSurface::DeviceRow::nameArea() const
{
    const int w = getWidth();
    // Has to be the same sum as in badgeArea, or name and badge would overlap or drift apart.
    const int f = juce::jmax (juce::jmax (w - 19, 0) - (hovered ? 18 : 6), 0);
    return { 19, 0, f - badgeArea().getWidth(), getHeight() };
}

void RackSurface::DeviceRow::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    hw::panel (g, { 0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0) }, 2.0f);

    if (h >= 14)
    {
        g.setColour (PelPalette::border.withAlpha (0.8f));
        // The grip lines need some height: a row of 26 gets five, at 7, 10, 13, 16 and 19, and a
        // row below 14 gets none.
        for (int gy = 7; gy < h - 6; gy += 3)
            g.fillRect (7, gy, 6, 1);
    }

    const auto badge = badgeText();

    if (badge.isNotEmpty())
    {
        g.setFont (juce::Font (9.0f));
        g.setColour (PelPalette::text);
        g.drawText (badge, badgeArea(), juce::Justification::centredRight, false);
    }

    g.setFont (juce::Font (11.5f));
    g.setColour (badge.isNotEmpty() ? PelPalette::textDim : PelPalette::text);
    g.drawText (deviceDesc["name"].toString(), nameArea(), juce::Justification::centredLeft, true);

    if (hovered)
    {
        const auto zone = killZone();

        if (killHover)
        {
            const int k = zone.getWidth();
            g.setColour (PelPalette::panelHi.withAlpha (killPressed ? 0.8f : 0.45f));
            g.fillRoundedRectangle ((float) (w - k + 1), 1.0f, (float) juce::jmax (k - 2, 0), (float) juce::jmax (h - 2, 0), 3.0f);
        }

        g.setFont (juce::Font (12.0f));
        g.setColour (killHover ? PelPalette::text : PelPalette::textDim);
        g.drawText (juce::String::fromUTF8 ("\xc3\x97"), zone, juce::Justification::centred, false);
    }
}

void RackSurface::DeviceRow::updateKillHover (juce::Point<int> p)
{
    const bool over = killZone().contains (p);
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (over != killHover)
    {
        killHover = over;
        repaint();
    }
}

void RackSurface::DeviceRow::mouseMove (const juce::MouseEvent& e)  { updateKillHover (e.getPosition()); }

void RackSurface::DeviceRow::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    updateKillHover (e.getPosition());
    // updateKillHover repaints only when the pointer enters or leaves the × zone, so the change of
    // hovered, which shows the × and narrows the name, needs its own repaint.
    repaint();
}

void RackSurface::DeviceRow::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    killHover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void RackSurface::DeviceRow::mouseDown (const juce::MouseEvent& e)
{
    // Remembering where the press began serves two later steps: mouseDrag refuses to start a drag
    // from the ×, and mouseUp removes the device only if the press started there.
    killPressed = killZone().contains (e.getPosition());

    if (killPressed)
        repaint();
}

void RackSurface::DeviceRow::mouseDrag (const juce::MouseEvent& e)
{
    if (killPressed || e.getDistanceFromDragStart() < 5)
        return;

    // Drag events keep coming once the threshold of 5 is passed, so a running drag is not started
    // again. The final false keeps the drag from going to other JUCE windows.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (dragDescription(), this, juce::ScaledImage (dragImage()), false);
}

void RackSurface::DeviceRow::mouseUp (const juce::MouseEvent& e)
{
    // Press and release must both be on the ×, so sliding off it cancels. The answer is taken
    // before killPressed is cleared.
    const bool remove = killPressed && killZone().contains (e.getPosition());
    killPressed = false;
    repaint();

    if (! remove)
        return;

    auto args = chainArgs (chainIndex);

    // The two kinds are numbered separately, so each has its own command and key; a slot sent as a
    // device_index could remove the wrong device.
    if (isNative())
    {
        args->setProperty ("device_index", tracktion::engine::checked::toInt (deviceDesc["device_index"]));
        owner->command ("rack.device_remove", args);
    }
    else
    {
        args->setProperty ("slot", slot);
        owner->command ("rack.plugin_remove", args);
    }
}

// Follows the same split: a native device is opened by its "device" and "occ" values, a plug-in by
// its slot. An unset callback makes the double-click do nothing.
void RackSurface::DeviceRow::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isNative())
    {
        if (owner->onOpenDevice != nullptr)
            owner->onOpenDevice (chainIndex, deviceDesc["device"].toString(), tracktion::engine::checked::toInt (deviceDesc["occ"]));
    }
    else if (owner->onOpenPlugin != nullptr)
    {
        owner->onOpenPlugin (chainIndex, slot);
    }
}
