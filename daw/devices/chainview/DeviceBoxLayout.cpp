/*
 * Sizes, lays out and paints a device box, handles its mouse and runs the console panel that
 * prints knob values. resized() cuts the title bar into slots, then gives the rest to one of four
 * layouts, chosen by type, face and zoom state. It also leaves behind the chip and reduction areas
 * that paint() draws into, so a layout has to come before a paint. Knobs, labels and base keys
 * share one index throughout. A press records where it began, and the drag and release handlers
 * act on that record.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/FaceFramework.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

// Names the keys whose knobs stay off a knob face. wireKnobDeck skips them and boxWidth does not
// count them, so a key added here also narrows the box.
bool DeviceChainView::DeviceBox::faceHidden (const juce::String& t, const juce::String& key)
{
    if (t == "tilt")
        return key == "tilt_db" || key == "pivot_hz";

    if (t == "auto_filter")
        return key == "filter_type" || key == "slope_db_oct" || key == "lfo_shape" || key == "lfo_sync";

    if (t == "duck")
        return key == "trigger" || key == "curve";

    if (t == "chorus")
        return key == "mode";

    // Matched by prefix, so a new per-band parameter is hidden without being listed.
    if (t == "ott")
        return key.startsWith ("low_") || key.startsWith ("mid_") || key.startsWith ("high_");

    return false;
}

// Builds an upper-case caption and adds the unit told by the key's ending, unless the label
// already has it. "Thresh" with "threshold_db" becomes "THRESH · DB", while "Release ms" with
// "release_ms" stays "RELEASE MS".
juce::String DeviceChainView::consoleCaption (const juce::String& label, const juce::String& key)
{
    juce::String unit;

    // None of these endings is the tail of another: "release_ms" does not end in "_s", nor
    // "ceiling_dbtp" in "_db". The word lufs may stand anywhere in the key.
    if (key.endsWith ("_dbtp"))       unit = "DBTP";
    else if (key.endsWith ("_db"))    unit = "DB";
    else if (key.endsWith ("_ms"))    unit = "MS";
    else if (key.endsWith ("_hz"))    unit = "HZ";
    else if (key.endsWith ("_s"))     unit = "S";
    else if (key.contains ("lufs"))   unit = "LUFS";

    if (unit.isEmpty() || label.containsIgnoreCase (unit))
        return label.toUpperCase();

    // The separator is not ASCII, so it has to be decoded explicitly as UTF-8.
    return label.toUpperCase() + juce::String::fromUTF8 (" \xc2\xb7 ") + unit;
}

void DeviceChainView::consoleGlass (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colour (0xd41b1f22));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.075f));
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // panel. The lower bound of 0 guards tiny panels.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f),
                            4.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The highlight starts and ends 4 in from the sides, where the rounded corners stop.
    g.drawLine (r.getX() + 4.0f, r.getY() + 0.8f, r.getRight() - 4.0f, r.getY() + 0.8f, 1.0f);
}

void DeviceChainView::SmokedStrip::paint (juce::Graphics& g)
{
    DeviceChainView::consoleGlass (g, getLocalBounds().toFloat());
}

// Least width of a box for its face. `knobCount` is the number of all knobs, hidden ones included,
// because boxWidth passes knobs.size().
int DeviceChainView::DeviceBox::faceBoxW (const juce::String& t, int knobCount)
{
    // Must stay above the plain saturation line: up to 6 knobs give 460, and more fall through to
    // 580.
    if (t == "saturation" && knobCount <= 6)                                        return 460;
    if (t == "flanger")                                                             return 540;
    if (t == "auto_filter")                                                         return 620;
    if (t == "return_delay" || t == "return_reverb" || t == "return_convolution")   return 500;
    if (t == "imager")                                                              return 520;
    if (t == "width")                                                               return 460;
    if (t == "spectrogram")                                                         return 420;
    if (t == "utility")                                                             return 480;
    if (t == "band_width")                                                          return 460;
    if (t == "limiter")                                                             return knobCount > 4 ? 560 : 460;
    if (t == "ott")                                                                 return 600;
    if (t == "clip")                                                                return 460;
    if (t == "overdrive")                                                           return 620;
    if (t == "mb_comp")                                                             return 580;
    if (t == "saturation")                                                          return 580;
    if (t == "comp")                                                                return 560;
    if (t == "gate")                                                                return 500;
    if (t == "deess" || t == "duck" || t == "chorus")                               return 460;
    if (t == "transient")                                                           return 380;
    return 300;
}

// The wider of what the knobs need and what the face needs; a folded box is 30 whatever it holds.
int DeviceChainView::DeviceBox::boxWidth() const
{
    if (folded)
        return 30;

    const bool knobFace = isKnobFace (type) || type == "saturation";
    int count = 0;

    // Hidden keys are left out for knob faces alone; in other boxes each knob takes a cell.
    for (const auto& key : baseKeys)
        count += knobFace && faceHidden (type, key) ? 0 : 1;

    // 42 per knob, at least 168, plus 12 for the margins: 3 knobs give 180 and 6 give 264.
    const int base = juce::jmax (42 * count, 168) + 12;

    if (face == nullptr)
        return base;

    // A long row of knobs can beat the table: 14 counted knobs on a flanger need 600, more than
    // its 540.
    if (knobFace)
        return juce::jmax (base, faceBoxW (type, knobs.size()));

    if (type == "spectrogram")
        return juce::jmax (base, faceBoxW ("spectrogram", 0));

    return juce::jmax (base, 360);
}

// Tells which faces keep full opacity while the device is off. Saturation depends on its form:
// multiband does, single-band is dimmed with the knobs.
bool DeviceChainView::DeviceBox::graphCarriesEnabled() const
{
    if (type == "saturation")
        return satMultiband;

    static const juce::StringArray carrying { "mb_comp", "comp", "limiter", "gate", "transient", "width", "ott", "spectrogram",
                                              "flanger", "auto_filter", "chorus" };
    return carrying.contains (type);
}

void DeviceChainView::DeviceBox::setKnobDim (bool enabled)
{
    const float a = enabled ? 1.0f : 0.55f;

    // These two knobs of the width device stay fully transparent, as layoutKnobFace leaves them.
    // Without the exception a power change would bring them into view over the face.
    for (int j = 0; j < knobs.size(); ++j)
        knobs[j]->setAlpha (type == "width" && (baseKeys[j] == "width" || baseKeys[j] == "stereoize_ms") ? 0.0f : a);

    for (auto* label : knobLabels)
        label->setAlpha (a);

    if (face != nullptr)
        face->setAlpha (graphCarriesEnabled() ? 1.0f : a);

    console.setAlpha (a);
}

// Shows or hides the knob block of a match_eq box in the strip as the mouse enters or leaves.
// layoutRevealedBlock has already given the controls their places, so visibility is all that
// changes.
void DeviceChainView::DeviceBox::syncCompMiniReveal()
{
    if (type != "match_eq" || folded || view.isZoomView())
        return;

    // Passing true counts the children as well, so the block stays while the mouse is on one of
    // its knobs.
    const bool hover = isMouseOverOrDragging (true);

    // Repeated calls with no change of hover end here and cause no repaint.
    if (hover == miniShown)
        return;

    miniShown = hover;
    smokedStrip.setVisible (hover && (! knobs.isEmpty() || ! toggles.isEmpty()));

    for (auto* k : knobs)
        k->setVisible (hover);

    for (auto* l : knobLabels)
        l->setVisible (hover);

    for (auto* t : toggles)
        t->setVisible (hover);
}

//==============================================================================
// Geometry

namespace device_box_layout_detail
{
    /** A key in a title slot: inset 2 at the sides, 3 at the top and the bottom. */
    void placeKey (juce::Component& key, juce::Rectangle<int> slot, int titleH)
    {
        // A 26 wide slot in a 22 high title gives a key of 22 by 16. Very small slots give an
        // empty key, not a negative size.
        key.setBounds (slot.getX() + 2, slot.getY() + 3, juce::jmax (0, slot.getWidth() - 4), juce::jmax (0, titleH - 6));
    }

    // Puts a control on the place a face has reserved for it. The seat is in the face's
    // coordinates and `offset` moves it into the box's. A null control is ignored, and an empty
    // seat hides the control.
    void seat (juce::Component* control, juce::Rectangle<int> seat, juce::Point<int> offset)
    {
        if (control == nullptr)
            return;

        control->setBounds (seat + offset);
        control->setVisible (seat.getWidth() >= 1 && seat.getHeight() >= 1);
        // Raises the control above the face without taking keyboard focus.
        control->toFront (false);
    }
}

void DeviceChainView::DeviceBox::resized()
{
    using namespace device_box_layout_detail;
    view.glassKeysOn (*this);
    const int w = getWidth(), h = getHeight();

    // A folded box places the power button alone; at a width of 30 it sits 5 from either side. The
    // meter areas keep old values, which paint() does not use when folded.
    if (folded)
    {
        powerButton.setBounds ((w - 20) / 2, 5, 20, 20);
        return;
    }

    // Slots are cut from both ends of the title, and each removal narrows what is left. The order
    // of these steps is therefore the order of the keys, from the right edge inwards.
    const int t = juce::jmin (h, 22);
    auto title = juce::Rectangle<int> (0, 0, w, t);
    const auto powerSlot = title.removeFromLeft (juce::jmin (title.getWidth(), 24));
    powerButton.setBounds (juce::Rectangle<int> (18, 18).withCentre (powerSlot.getCentre()));
    const auto removeSlot = title.removeFromRight (juce::jmin (title.getWidth(), 22));
    removeButton.setBounds (juce::Rectangle<int> (16, 16).withCentre (removeSlot.getCentre()));
    // Hidden in the zoom view, though its slot stays reserved and the other keys do not shift.
    removeButton.setVisible (! view.isZoomView());

    if (type == "deess")
        placeKey (scButton, title.removeFromRight (juce::jmin (title.getWidth(), 26)), t);

    if (type == "clip")
    {
        // Cut first, so the delta key stands to the right of the oversampling key.
        placeKey (deltaButton, title.removeFromRight (juce::jmin (title.getWidth(), 24)), t);
        placeKey (osButton, title.removeFromRight (juce::jmin (title.getWidth(), 28)), t);
    }

    // The delta chip, at most 34 wide, and left of it the gain-reduction bar of a dynamics
    // device; the timer repaints only these.
    const auto chipSlot = title.removeFromRight (juce::jmin (title.getWidth(), 38));
    chipArea = { chipSlot.getX() + 2, 4, juce::jmax (chipSlot.getWidth() - 4, 0), juce::jmax (t - 8, 0) };
    // Cleared on every layout; an empty area is how paint() knows there is no reduction bar to
    // draw.
    reductionArea = {};

    if (showsReduction (type))
    {
        const auto barSlot = title.removeFromRight (juce::jmin (title.getWidth(), 34));
        // In a 22 high title the bar lies at y 9 and is 4 high; a full 34 slot makes it 30 wide.
        reductionArea = { barSlot.getX() + 2, t / 2 - 2, juce::jmax (barSlot.getWidth() - 4, 0), 4 };
    }

    meterArea = reductionArea.isEmpty() ? chipArea : chipArea.getUnion (reductionArea);

    // Leaves 4 at the sides, 4 below a full title and 2 at the bottom: a box of 460 by 200 has a
    // body of 452 by 172.
    const auto body = juce::Rectangle<int> (4, 26, juce::jmax (w - 8, 0), juce::jmax (h - 28, 0));

    // Knob faces are tested before the zoom view because they use the same layout in both. The
    // match_eq test comes after it, so its hover block belongs to the strip alone.
    if (face != nullptr && (isKnobFace (type) || type == "saturation"))
        layoutKnobFace (body);
    else if (view.isZoomView())
        layoutConsole (body);
    else if (type == "match_eq" && face != nullptr)
        layoutRevealedBlock (body);
    else
        layoutStripKnobs (body);
}

// The face fills the body and decides where the knobs go. Knobs without a slot are hidden, and the
// remaining branches seat the toggles, combo and keys that belong to certain types.
void DeviceChainView::DeviceBox::layoutKnobFace (juce::Rectangle<int> body)
{
    using namespace device_box_layout_detail;
    face->setBounds (body);
    console.setVisible (false);
    smokedStrip.setVisible (false);

    for (auto* l : knobLabels)
        l->setVisible (false);

    auto* knobFace = dynamic_cast<devicegraphs::KnobFace*> (face.get());

    if (knobFace == nullptr)
        return;

    // Slots are relative to the face, but the knobs are positioned in the box, so its position is
    // added to each slot.
    const auto offset = face->getPosition();
    std::vector<bool> claimed ((size_t) knobs.size(), false);

    // A slot whose key has no knob in this box is passed over.
    for (const auto& slot : knobFace->faceSlots())
        if (const int j = baseKeys.indexOf (slot.key); j >= 0)
        {
            knobs[j]->setBounds (slot.knobArea + offset);
            knobs[j]->setVisible (true);
            knobs[j]->toFront (false);
            claimed[(size_t) j] = true;
        }

    // A knob that lost its slot since the last layout would otherwise stay on screen at its old
    // place.
    for (int j = 0; j < knobs.size(); ++j)
        if (! claimed[(size_t) j])
            knobs[j]->setVisible (false);

    auto* firstToggle = toggles.isEmpty() ? nullptr : toggles.getFirst();

    if (type == "deess")
    {
        // The face's own callbacks set mode and wide for this type, so the toggles are not shown.
        for (auto* tg : toggles)
            tg->setVisible (false);
    }
    else if (type == "overdrive")
    {
        if (auto* od = dynamic_cast<devicegraphs::OdFaceGraph*> (face.get()))
            seat (firstToggle, od->filterSeat(), offset);
    }
    else if (type == "return_delay")
    {
        if (auto* dl = dynamic_cast<devicegraphs::DelayFaceGraph*> (face.get()))
            seat (firstToggle, dl->pingSeat(), offset);
    }
    else if (type == "width")
    {
        if (auto* wd = dynamic_cast<devicegraphs::WidthGraph*> (face.get()))
            seat (firstToggle, wd->stereoizeSeat(), offset);

        // Transparent, yet still visible to the mouse: JUCE's alpha does not affect hit testing,
        // so clicks on the seat reach the toggle while the face's drawing shows.
        if (firstToggle != nullptr)
            firstToggle->setAlpha (0.0f);

        // The same two knobs that setKnobDim keeps at zero; the two places must agree.
        for (int j = 0; j < knobs.size(); ++j)
            if (baseKeys[j] == "width" || baseKeys[j] == "stereoize_ms")
                knobs[j]->setAlpha (0.0f);

        for (auto* b : { &midButton, &sideButton })
        {
            b->setBounds ({});
            b->setVisible (false);
        }
    }
    else if (type == "utility")
    {
        if (auto* ut = dynamic_cast<devicegraphs::UtilityGraph*> (face.get()))
        {
            const auto layout = devicegraphs::utilFaceLayout (face->getLocalBounds(), ut->hero);

            // The face has chips for five toggles. A sixth would get an empty seat, and seat()
            // hides it.
            for (int i = 0; i < toggles.size(); ++i)
                seat (toggles[i], i < 5 ? layout.chip (i) : juce::Rectangle<int>(), offset);
        }
    }
    else if (type == "auto_filter")
    {
        if (auto* af = dynamic_cast<devicegraphs::AutoFilterFaceGraph*> (face.get()))
            seat (keyCombo.get(), af->comboSeat(), offset);
    }
    else if (type == "duck")
    {
        // Both controls must exist; with either one absent neither is placed.
        if (auto* dk = dynamic_cast<devicegraphs::DuckFaceGraph*> (face.get()); dk != nullptr && keyCombo != nullptr && scAutoButton != nullptr)
        {
            seat (keyCombo.get(), dk->comboSeat(), offset);
            seat (scAutoButton.get(), dk->scAutoSeat(), offset);
        }
    }
}

// Stacks the body from the bottom up: a row of toggles, then rows of knobs in cells of 42 by 46,
// with the face taking what is left at the top.
void DeviceChainView::DeviceBox::layoutStripKnobs (juce::Rectangle<int> body)
{
    console.setVisible (false);
    const int n = knobs.size();
    // At least one per row, which also keeps the division below from dividing by zero in a very
    // narrow body.
    const int perRow = juce::jmax (body.getWidth() / 42, 1);
    // Rounds up: a body 352 wide holds 8 per row, so 10 knobs need 2 rows and a block 92 high.
    const int rows = (n + perRow - 1) / perRow;
    const int K = 46 * rows;
    const int T = toggles.isEmpty() ? 0 : 18;
    auto left = body;

    if (face != nullptr)
        face->setBounds (left.removeFromTop (juce::jmax (body.getHeight() - K - T, 0)));

    if (T > 0)
    {
        auto row = left.removeFromBottom (juce::jmin (18, left.getHeight()));
        // Cells are at least 24 wide; when they do not all fit, the later toggles get what remains
        // of the row.
        const int cell = juce::jmax (row.getWidth() / toggles.size(), 24);

        for (auto* tg : toggles)
        {
            const auto c = row.removeFromLeft (juce::jmin (cell, row.getWidth()));
            tg->setBounds (c.reduced (1, 0));
        }
    }

    if (face != nullptr && (rows > 0 || T > 0))
    {
        // Reaches 2 beyond the controls on all sides. It is raised above the face first and the
        // controls are raised after it; in the other order it would cover them.
        smokedStrip.setBounds (body.getX() - 2, body.getBottom() - K - T - 2, body.getWidth() + 4, K + T + 4);
        smokedStrip.setVisible (true);
        smokedStrip.toFront (false);

        for (auto* tg : toggles)
            tg->toFront (false);
    }
    else
    {
        smokedStrip.setVisible (false);
    }

    auto block = left.removeFromBottom (juce::jmin (K, left.getHeight()));
    int j = 0;

    while (j < n)
    {
        auto row = block.removeFromTop (juce::jmin (block.getHeight(), 46));
        const int cells = juce::jmin (perRow, n - j);
        // Centres each row by itself. With 10 knobs in 352, the full row starts 8 in and the last
        // row of two starts 134 in.
        const int margin = juce::jmin ((row.getWidth() - 42 * cells) / 2, row.getWidth());
        int x = row.getX() + margin;

        for (int c = 0; c < cells; ++c, ++j, x += 42)
        {
            auto cell = juce::Rectangle<int> (x, row.getY(), 42, row.getHeight());
            // The label takes the bottom 12 and leaves 34 of a full cell for the knob.
            knobLabels[j]->setBounds (cell.removeFromBottom (juce::jmin (row.getHeight(), 12)));
            knobs[j]->setBounds (cell);

            if (face != nullptr)
            {
                knobLabels[j]->toFront (false);
                knobs[j]->toFront (false);
            }
        }
    }
}

// The face gets the whole body and the controls lie over its lower part. Their bounds are set even
// while hidden, so a hover need only switch visibility.
void DeviceChainView::DeviceBox::layoutRevealedBlock (juce::Rectangle<int> body)
{
    console.setVisible (false);
    face->setBounds (body);
    const auto f = face->getBounds();
    const int W = f.getWidth();
    int bx = f.getX(), bw = W;

    // From 240 up, a column at the right is left free. At a width of 352 it is 88 wide with a gap
    // of 4, so 254 is available; after the inset the block starts 23 in and is 234 wide.
    if (W >= 240)
    {
        const int side = W >= 440 ? 112 : juce::jmax (W / 4, 72), gap = W >= 440 ? 6 : 4;
        const int avail = juce::jmax (juce::jmax (W - 6 - side, 0) - gap, 0);
        const int inset = juce::jmin (avail, 20);
        bx = f.getX() + inset + 3;
        bw = avail - inset;
    }

    // Treated as at least 16 high, so the 16 kept free below the block cannot make its height
    // negative.
    const int hf = juce::jmax (f.getHeight(), 16);
    // As many columns as fit at 24 each: 234 gives 9. Up to 9 knobs then need one row of 46, plus
    // 18 if there are toggles.
    const int q = juce::jmax (bw / 24, 1);
    const int need = (knobs.isEmpty() ? 0 : 46 * ((knobs.size() + q - 1) / q)) + (toggles.isEmpty() ? 0 : 18);
    const int bh = juce::jmin (hf - 16, need);
    const int top = f.getY() + hf - 16 - bh;
    // Asked afresh, so a layout under a resting mouse shows the block at once. syncCompMiniReveal
    // compares against this value later.
    miniShown = isMouseOverOrDragging (true);
    smokedStrip.setBounds (bx - 2, top - 2, bw + 4, bh + 4);
    smokedStrip.setVisible (miniShown && (! knobs.isEmpty() || ! toggles.isEmpty()));
    smokedStrip.toFront (false);
    auto block = juce::Rectangle<int> (bx, top, bw, bh);

    if (! toggles.isEmpty())
    {
        auto row = block.removeFromTop (juce::jmin (bh, 18));
        // Toggle cells stay between 40 and 64 wide and are centred: 3 toggles in 234 get 64 each
        // and start 21 in.
        const int cw = juce::jmin (juce::jmax (bw / toggles.size(), 40), 64);
        int x = bx + (bw - cw * toggles.size()) / 2;

        for (auto* tg : toggles)
        {
            tg->setBounds (x + 2, row.getCentreY() - 8, cw - 4, 16);
            tg->setVisible (miniShown);
            tg->toFront (false);
            x += cw;
        }
    }

    int j = 0;

    while (j < knobs.size())
    {
        auto row = block.removeFromTop (juce::jmin (block.getHeight(), 46));
        const int cells = juce::jmin (q, knobs.size() - j);
        // The knobs of a row share its full width, so a short row gets wider cells: 3 knobs in 234
        // get 78 each.
        const int cw = juce::jmax (bw / cells, 24);
        int x = bx + (bw - cw * cells) / 2;

        for (int c = 0; c < cells; ++c, ++j, x += cw)
        {
            auto cell = juce::Rectangle<int> (x, row.getY(), cw, row.getHeight());
            knobLabels[j]->setBounds (cell.removeFromBottom (12));
            knobs[j]->setBounds (cell);
            knobs[j]->setVisible (miniShown);
            knobLabels[j]->setVisible (miniShown);
            knobLabels[j]->toFront (false);
            knobs[j]->toFront (false);
        }

        if (row.getHeight() <= 0)
            break;
    }
}

//==============================================================================
// Painting

juce::String DeviceChainView::DeviceBox::title() const
{
    // Both forms of saturation have the same type, so the title is what tells them apart.
    return satMultiband ? juce::String ("MB Saturation") : deviceLabel (type);
}

// Draws the card, title bar and meters from the areas resized() left; a folded box draws its
// narrow strip instead and stops.
void DeviceChainView::DeviceBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (PelPalette::bg);
    hw::glassCard (g, juce::Rectangle<int> (1, 0, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(), 3.0f, 0.0f);

    const bool enabled = powerButton.getToggleState();

    if (folded)
    {
        view.paintFoldedStrip (g, getLocalBounds(), title(), enabled);
        return;
    }

    // The title text must end before the leftmost meter, which is the reduction bar where there is
    // one and the chip otherwise.
    const int rightEdge = reductionArea.isEmpty() ? chipArea.getX() : reductionArea.getX();
    hw::deviceTitleBar (g, { 0, 0, w, juce::jmin (h, 22) }, title(), enabled, 28, juce::jmax (28, w - rightEdge + 2));

    // The chip counts as active when the device is on and the louder channel's peak is above -90
    // dB.
    chainmeters::drawDeltaChip (g, chipArea, meter, enabled && juce::jmax (meter.peakL, meter.peakR) > -90.0f);

    if (! reductionArea.isEmpty())
    {
        const auto bar = reductionArea.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (bar, 1.5f);
        // The view reports reduction as a negative number, so it is negated and held to 0 to 18.
        // At -6 dB a third of the bar fills: 10 of 30 pixels. Above 9 dB the colour changes, and
        // 0.05 or less draws nothing.
        const float reduction = juce::jlimit (0.0f, 18.0f, -view.deviceGrDb (type, occurrence));

        if (reduction > 0.05f)
        {
            g.setColour (reduction > 9.0f ? juce::Colour (0xffe8913a) : PelPalette::accent);
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * reduction / 18.0f), 1.5f);
        }
    }
}

bool DeviceChainView::DeviceBox::showsReduction (const juce::String& t)
{
    static const juce::StringArray types { "comp", "limiter", "gate", "deess", "duck", "mb_comp", "ott" };
    return types.contains (t);
}

// Runs after the children are painted, so the glow, the selection outline and the modulation dots
// lie on top of the face and knobs.
void DeviceChainView::DeviceBox::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (view.hostTrackId != nullptr)
    {
        // The key has the form device:track:type#occurrence, for example "device:" plus the track
        // id plus ":comp#0". Whoever sets the glow level must build the same string.
        const auto key = "device:" + view.hostTrackId() + ":" + type + "#" + juce::String (occurrence);
        agentglow::drawGlowInside (g, bounds, agentglow::Registry::global().level (key), 4.0f);
    }

    // A negative occurrence on either side matches any box of the type. The loop stops at the
    // first match, so the outline is drawn once.
    for (const auto& key : view.selection)
        if (! key.isPlugin() && key.type == type && (key.occ == occurrence || key.occ < 0 || occurrence < 0))
        {
            g.setColour (PelPalette::accent.withAlpha (0.95f));
            g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (bounds.getWidth() - 2.0f, 0.0f), juce::jmax (bounds.getHeight() - 2.0f, 0.0f),
                                    3.0f, 1.6f);
            break;
        }

    if (modulatedTargets.isEmpty())
        return;

    g.setColour (PelPalette::accent);

    // Hidden knobs are skipped, since their bounds may be left from an earlier layout.
    for (int j = 0; j < knobs.size(); ++j)
        if (knobs[j]->isVisible() && modulatedTargets.contains (lfoTarget (j)))
            g.fillEllipse ((float) knobs[j]->getRight() - 9.0f, (float) knobs[j]->getY() + 1.0f, 6.0f, 6.0f);
}

//==============================================================================
// Mouse

void DeviceChainView::DeviceBox::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        // The menu opens from the title, or from anywhere on a folded box, and the press then goes
        // no further.
        if (folded || e.y < 22)
        {
            view.showLfoMenu (*this);
            return;
        }
    }

    // Only a press on the title may move the box. The starting x is kept because the drag position
    // is counted from it.
    pressOnTitle = folded || e.y < 22;
    reordering = false;
    dragStartX = getX();
}

void DeviceChainView::DeviceBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressOnTitle)
        return;

    // Less than 5 pixels is taken as an unsteady click. Once passed, the drag stays a reorder even
    // if the mouse comes back.
    if (! reordering && std::abs (e.getDistanceFromDragStartX()) >= 5)
        reordering = true;

    // Asked on each move, before the reorder step. When it takes over, both flags are cleared, so
    // later moves and the release do not reorder as well.
    if (view.maybeStartCrossDrag (*this, e, type, occurrence, title()))
    {
        pressOnTitle = reordering = false;
        return;
    }

    if (reordering)
        view.reorderDrag (*this, dragStartX + e.getDistanceFromDragStartX());
}

void DeviceChainView::DeviceBox::mouseUp (const juce::MouseEvent& e)
{
    pressOnTitle = false;

    // A finished reorder ends here, so dropping a box does not also select it.
    if (reordering)
    {
        reordering = false;
        view.reorderDrop (*this);
        return;
    }

    if (! e.mods.isPopupMenu() && ! e.mouseWasDraggedSinceMouseDown())
        view.selectKey ({ type, occurrence, -1 }, e.mods);
}

// In the zoom view a double click collapses it. In the strip the title folds or unfolds the box,
// and the body opens the zoom view.
void DeviceChainView::DeviceBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (view.isZoomView())
    {
        if (view.onCollapse != nullptr)
            view.onCollapse();

        return;
    }

    if (folded || e.y < 22)
    {
        const bool now = view.toggleFoldKey (view.foldKey (type, occurrence));

        if (now != folded)
        {
            // The new state must be set before the visibility and layout calls, because resized()
            // and paint() branch on it.
            folded = now;
            syncFoldVisibility();
            resized();
            repaint();
        }

        // The box's width changes with folding, so its neighbours have to move too.
        view.layoutStrip();
        return;
    }

    if (view.onOpenZoom != nullptr)
        view.onOpenZoom (type, occurrence);
}

void DeviceChainView::DeviceBox::visibilityChanged()
{
    // A hidden box may not receive the release of a press, so whatever is held is let go here;
    // leaving the parent does the same below.
    if (! isVisible())
        releaseHolds();
}

void DeviceChainView::DeviceBox::parentHierarchyChanged()
{
    if (getParentComponent() == nullptr)
        releaseHolds();
}

//==============================================================================
// The console panel

DeviceChainView::ConsolePanel::~ConsolePanel()
{
    // Ends the callbacks before the panel's members go away.
    stopTimer();
}

// Polls the knobs 12 times a second, and just while the panel is visible.
void DeviceChainView::ConsolePanel::visibilityChanged()
{
    if (isVisible())
        startTimerHz (12);
    else
        stopTimer();
}

void DeviceChainView::ConsolePanel::timerCallback()
{
    juce::String sig;

    // The separator keeps neighbouring values apart: 1 and 23 must not give the same text as 12
    // and 3.
    for (auto* s : sliders)
        sig << s->getValue() << "|";

    if (sig != lastValues)
    {
        lastValues = sig;
        // Just the row of values is redrawn; the glass, power glyph and captions do not depend on
        // the knobs.
        repaint (0, valueRowY, getWidth(), 18);
    }
}

void DeviceChainView::ConsolePanel::mouseMove (const juce::MouseEvent& e)
{
    // Repaints when the hover state flips, not on each move. The area is widened by 12 because the
    // glow reaches past the power area.
    if (const bool over = powerArea.contains (e.getPosition()); over != powerHover)
    {
        powerHover = over;
        repaint (powerArea.expanded (12));
    }
}

void DeviceChainView::ConsolePanel::mouseExit (const juce::MouseEvent&)
{
    if (powerHover)
    {
        powerHover = false;
        repaint (powerArea.expanded (12));
    }
}

void DeviceChainView::ConsolePanel::mouseDown (const juce::MouseEvent& e)
{
    if (powerArea.contains (e.getPosition()) && onPowerClick != nullptr)
        onPowerClick();
}

// Draws the glass, the power glyph, a value under each slider and the captions. With no isLit
// callback the glyph is drawn lit.
void DeviceChainView::ConsolePanel::paint (juce::Graphics& g)
{
    DeviceChainView::consoleGlass (g, getLocalBounds().toFloat());
    const bool lit = isLit != nullptr ? isLit() : true;
    const auto centre = powerArea.getCentre().toFloat();

    if (lit)
    {
        // A radial gradient that fades to nothing 16 from the centre, exactly the radius of the
        // ellipse it fills, so no edge shows.
        juce::ColourGradient glow (PelPalette::accent.withAlpha (powerHover ? 0.55f : 0.35f), centre,
                                   PelPalette::accent.withAlpha (0.0f), centre.translated (16.0f, 0.0f), true);
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (32.0f, 32.0f).withCentre (centre));
    }

    juce::Path glyph;
    // Angles run from the top, so the arc leaves a gap of 0.55 radians on either side of it. The
    // stem is drawn into that gap.
    glyph.addCentredArc (centre.x, centre.y + 1.0f, 6.5f, 6.5f, 0.0f, 0.55f, juce::MathConstants<float>::twoPi - 0.55f, true);
    glyph.startNewSubPath (centre.x, centre.y - 7.5f);
    glyph.lineTo (centre.x, centre.y - 1.0f);
    g.setColour (lit ? PelPalette::accent : PelPalette::textFaint);
    g.strokePath (glyph, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (juce::Font (columnWidth < 50 ? 9.5f : 11.0f, juce::Font::bold));
    // Cells are at most 56 wide; a column of 40 gives 38.
    const int cw = juce::jmin (columnWidth, 58) - 2;

    for (auto* s : sliders)
    {
        // Slider bounds are relative to their own parent, so the centre is converted into the
        // panel's coordinates before the cell is set around it.
        const int x = getLocalPoint (s->getParentComponent(), s->getBounds().getCentre()).x - cw / 2;
        const juce::Rectangle<int> cell (x, valueRowY, cw, 16);

        // At a column width of 2 or less the cell would have no width, so its box is left out; the
        // text below is still drawn.
        if (columnWidth >= 3)
        {
            g.setColour (juce::Colours::black.withAlpha (0.26f));
            g.fillRoundedRectangle (cell.toFloat(), 2.0f);
            g.setColour (juce::Colours::white.withAlpha (0.085f));
            g.drawRoundedRectangle ((float) x + 0.5f, (float) valueRowY + 0.5f, (float) juce::jmax (cw - 1, 0), 15.0f, 2.0f, 1.0f);
        }

        // A column too narrow for its cell still shows its whole value, centred on the knob.
        const auto text = s->getTextFromValue (s->getValue());
        const int textW = juce::jmax (cw, g.getCurrentFont().getStringWidth (text) + 2);
        g.setColour (juce::Colour (0xffe8ecef));
        g.drawText (text, cell.withSizeKeepingCentre (textW, 16), juce::Justification::centred, false);
    }

    g.setFont (juce::Font (8.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
    g.setColour (PelPalette::textFaint);

    for (const auto& cap : caps)
        g.drawText (cap.text, cap.area, juce::Justification::centred, true);
}
