// The header column's painting: glass cards with coloured name bars, fold triangles, letter
// badges, send labels, value-cell trays, meters, selection outlines, the group rails, the
// master row, the footer, the empty column's prompt and the assistant's glow. Each paint also
// hands the row colour to the row's widgets.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/agent/AgentGlow.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/StripPainters.h"
#include "daw/transport/TransportPainters.h"

#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Track.h"

#include <cmath>

namespace te = tracktion::engine;

namespace head_paint_detail
{
    constexpr juce::uint32 darkInk = 0xFF141618, armRed = 0xFFE5493C, instrumentOffInk = 0xFFFFB84D, handHeldInk = 0xFFE5484D;

    // A fully transparent colour counts as none set.
    bool hasColour (const te::Track* track)
    {
        return track != nullptr && ! track->getColour().isTransparent();
    }

    /** A group bus's colour: its own, else one picked by its group's name. */
    juce::Colour groupColour (const te::Track* track)
    {
        if (hasColour (track))
            return track->getColour();

        // "bus:Drums" gives "Drums". A missing track, or a name without the prefix, gives an empty
        // string and falls back to the fixed index 1.
        const auto group = track != nullptr ? track->getName().fromFirstOccurrenceOf ("bus:", false, false) : juce::String();
        return PelPalette::trackColour (group.isEmpty() ? 1 : group.hashCode());
    }

    // The first match wins: a group's colour, the track's own, a slightly darker shade of the
    // parent group for members, then the spec's. A track that isn't processing is then washed out
    // to a saturation of 0.15, whichever colour was chosen.
    juce::Colour colourOf (const TrackHeadColumn::Spec& spec, const te::Track* group)
    {
        juce::Colour c;

        if (spec.isGroup)
            c = groupColour (spec.track);
        else if (hasColour (spec.track))
            c = spec.track->getColour();
        else if (spec.depth >= 1)
            c = groupColour (group).darker (0.15f);
        else
            c = spec.colour;

        if (spec.track != nullptr && ! spec.track->isProcessing (false))
            c = c.withSaturation (0.15f).withAlpha (1.0f);

        return c;
    }

    /** The track of the group each row belongs to (null outside groups). */
    std::vector<const te::Track*> parentTable (const juce::Array<TrackHeadColumn::Spec>& specs)
    {
        std::vector<const te::Track*> parents ((size_t) specs.size(), nullptr);
        // Holds the nearest group row above. A row at depth 0 doesn't clear it, but gets no parent
        // itself, so one pass over the specs is enough.
        const te::Track* last = nullptr;

        for (int k = 0; k < specs.size(); ++k)
        {
            const auto& spec = specs.getReference (k);

            if (spec.isGroup)
                last = spec.track;
            else if (spec.depth >= 1)
                parents[(size_t) k] = last;
        }

        return parents;
    }

    // Relative luminance from 0 for black to 1 for white. The channels are made linear before they
    // are weighted, which is why mid grey comes out near 0.22 and not at 0.5.
    float luminance (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 value)
        {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return (float) (0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue()));
    }

    void outlineWell (juce::Graphics& g, juce::Rectangle<int> r, float corner)
    {
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRoundedRectangle (r.toFloat(), corner);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        // The half-pixel inset puts the one-pixel stroke on whole pixels.
        g.drawRoundedRectangle ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) r.getWidth() - 1.0f,
                                (float) r.getHeight() - 1.0f, corner, 1.0f);
    }

    // Runs during painting, so it has to stay silent when nothing changed: an unconditional
    // repaint would ask for a new paint from within each paint, without end. The two helpers below
    // keep the same rule.
    void setTint (juce::Component& c, juce::Colour colour)
    {
        const auto argb = (juce::int64) colour.getARGB();
        auto& props = c.getProperties();

        if (! props.contains ("tint") || (juce::int64) props["tint"] != argb)
        {
            props.set ("tint", argb);
            c.repaint();
        }
    }

    void setColourId (juce::Component& c, int id, juce::Colour colour)
    {
        // Setting a colour makes a button repaint itself, hence the comparison first.
        if (! c.isColourSpecified (id) || c.findColour (id) != colour)
            c.setColour (id, colour);
    }

    void setKeyColour (RibbonButton& key, juce::Colour colour)
    {
        if (key.colour != colour)
        {
            key.colour = colour;
            key.repaint();
        }
    }

    /** A row's or the master's separator lines in its tray, at the x of each shown cell. */
    void traySeparator (juce::Graphics& g, juce::Rectangle<int> tray, const juce::Component& cell, const juce::Component& column)
    {
        // A cell that is hidden or not yet in an area has no place in the tray, so it gets no
        // line.
        if (! cell.isVisible() || cell.getParentComponent() == nullptr)
            return;

        // The cells sit inside the scrolling or pinned area, so their bounds are converted to the
        // column's coordinates before they are compared with the tray.
        const int x = column.getLocalArea (cell.getParentComponent(), cell.getBounds()).getX();

        // A cell that starts at the tray's left edge needs no line before it.
        if (x > tray.getX())
        {
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.fillRect (x, tray.getY() + 6, 1, tray.getHeight() - 12);
        }
    }
}

namespace hpd = head_paint_detail;

//==============================================================================
void drawCellTray (juce::Graphics& g, juce::Rectangle<int> area, float cornerSize)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    // One pixel smaller and moved by half a pixel, so that the outline stays inside the area.
    const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    (float) std::max (area.getWidth() - 1, 0), (float) std::max (area.getHeight() - 1, 0));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF1B1E20), r.getY(), juce::Colour (0xFF181B1D), r.getBottom()));
    g.fillRoundedRectangle (r, cornerSize);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (r, cornerSize, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A faint highlight one pixel under the top edge, shortened by the corner radius at both ends
    // so that it doesn't stick out of the rounding.
    g.drawLine (r.getX() + cornerSize, r.getY() + 1.0f, r.getX() + (float) (area.getWidth() - 1) - cornerSize, r.getY() + 1.0f, 1.0f);
}

juce::Colour TrackHeadColumn::inkOn (juce::Colour c)
{
    const float l = hpd::luminance (c);
    // Compares the contrast of dark ink with that of white and takes the better one. The switch
    // lies near a luminance of 0.2: mid grey, at 0.216, gives about 4.6 against 3.9 and gets the
    // dark ink.
    return (l + 0.05f) / 0.0575f >= 1.05f / (l + 0.05f) ? juce::Colour (hpd::darkInk) : juce::Colours::white;
}

// Gives the colour that paintRow uses, for callers that have just an index. It looks upwards for
// the group instead of building the parent table, and an index outside the rows gives the accent
// colour.
juce::Colour TrackHeadColumn::rowColour (int row) const
{
    if (row < 0 || row >= specs.size())
        return PelPalette::accent;

    const te::Track* group = nullptr;

    if (! specs.getReference (row).isGroup && specs.getReference (row).depth >= 1)
        for (int k = row - 1; k >= 0 && group == nullptr; --k)
            if (specs.getReference (k).isGroup)
                group = specs.getReference (k).track;

    return hpd::colourOf (specs.getReference (row), group);
}

// Called from within paint, so each setting is compared before it is written. The column's
// children paint after the column, so they pick up the new colour in the same pass.
void TrackHeadColumn::tintRowWidgets (Row& row, const Spec& spec, juce::Colour c, bool selected)
{
    for (auto* cell : { (juce::Component*) &row.pan, (juce::Component*) &row.gain, (juce::Component*) &row.width })
        hpd::setTint (*cell, c);

    // Selection brightens the name bar by 8 percent, and the lamp on it takes its ink from that
    // brightened colour so that the two agree.
    const auto lampInk = inkOn (c.withMultipliedBrightness (selected ? 1.08f : 1.0f));

    if (row.power.colour != c || row.power.offInk != lampInk || row.power.onInk != lampInk || row.power.brightInk)
    {
        row.power.colour = c;
        row.power.offInk = row.power.onInk = lampInk;
        row.power.brightInk = false;
        row.power.repaint();
    }

    const auto keyText = spec.isGroup ? PelPalette::text : inkOnStripSlab (c, 0.46f);
    hpd::setColourId (row, juce::TextButton::textColourOffId, keyText);
    hpd::setColourId (row, juce::TextButton::buttonOnColourId, keyText);
}

//==============================================================================
void TrackHeadColumn::paint (juce::Graphics& g)
{
    const int width = getWidth();
    g.fillAll (PelPalette::bg);

    const int edgeBottom = layout.lanesBottom + layout.masterHeight;
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (0, 0, 1, edgeBottom);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (1, 0, 1, edgeBottom);

    juce::Graphics::ScopedSaveState saved (g);
    // Keeps rows that are scrolled upwards out of the space above the lanes.
    g.reduceClipRegion (0, layout.lanesTop, width, getHeight() - layout.lanesTop);

    // Built once per paint, so that rows don't have to search for their group one by one.
    const auto parents = hpd::parentTable (specs);
    const int cardWidth = std::max (width - 4 + groupInset(), 0);

    for (int k = 0; k < specs.size(); ++k)
    {
        const int top = layout.top (k);

        // Rows wholly above the lanes or below the column are skipped; a row that is partly in
        // sight is painted and clipped.
        if (top + layout.heightOf (k) > layout.lanesTop && top < getHeight())
            paintRow (g, k, parents[(size_t) k], cardWidth);
    }

    // The order is also the stacking: rails lie over the cards, the master row and the footer over
    // those, and the drop line on top.
    paintGroupRails (g);

    if (specs.isEmpty())
        drawAddTrackPrompt (g);

    paintMasterRow (g);
    paintFooter (g);

    if (rowDragMoving && dropIndex >= 0)
    {
        // The line stops at the first pinned row, even if the drop index lies further down. It is
        // two pixels high and straddles the upper edge of row i.
        const int i = std::min (dropIndex, layout.firstPinned());
        g.setColour (PelPalette::accent);
        g.fillRect (2, layout.top (i) - 1, width - 4, 2);
    }
}

// Paints from back to front: card, wells and send labels, name bar, meter and tray, then the
// selection outline. The row's rectangles come from the last layoutRow and are empty where nothing
// is to be drawn. Along the name bar, X is the left end of the free space and R its width; pieces
// placed there reduce R, and the name gets what remains.
void TrackHeadColumn::paintRow (juce::Graphics& g, int k, const te::Track* group, int W)
{
    const auto& spec = specs.getReference (k);
    // There may be fewer rows than specs. Card, bar and name are still painted then, and what
    // needs a row's widgets is left out.
    Row* row = k < rows.size() ? rows[k] : nullptr;
    const int top = layout.top (k);
    const int cardH = cardRect (k).getHeight();
    const int h = nameBarHeight (k);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (rowBand (k));

    const auto C = hpd::colourOf (spec, group);
    const bool selected = selectedIds.contains (spec.id);
    const bool primary = spec.id == focusId;

    if (row != nullptr)
        tintRowWidgets (*row, spec, C, selected);

    hw::glassCard (g, juce::Rectangle<int> (2, top + 1, W, cardH).toFloat(), 3.0f, 0.0f);

    if (row != nullptr)
    {
        hpd::setKeyColour (row->mute, C);
        hpd::setKeyColour (row->solo, C);

        const auto well = row->buttonLineRect;

        if (well.getWidth() >= 1 && well.getHeight() >= 1)
        {
            hpd::outlineWell (g, well, 3.0f);

            // A negative wellDivider means that there is no dividing line.
            if (row->wellDivider >= 0)
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.fillRect (well.getX() + 6, row->wellDivider, well.getWidth() - 12, 1);
            }
        }

        if (! row->sends.isEmpty())
        {
            juce::Graphics::ScopedSaveState sendsClip (g);
            // The labels are painted by the column and not by the knobs, so the area's edge
            // wouldn't cut them off without this clip.
            g.reduceClipRegion ((layout.isPinned (k) ? pinnedArea : scrollArea).getBounds());
            const juce::Font font (9.0f, juce::Font::bold);
            g.setFont (font);

            for (int n = 0; n < row->sends.size(); ++n)
            {
                auto* knob = row->sends[n];

                // Hidden knobs are those on cut lines or out of view; they get no label. A knob's
                // return is found by its position in sendIds.
                if (! knob->isVisible() || n >= row->sendIds.size() || knob->getParentComponent() == nullptr)
                    continue;

                const auto area = getLocalArea (knob->getParentComponent(), knob->getBounds());
                const auto S = PelPalette::trackColour (row->sendIds[n].hashCode());
                const double v = knob->getValue();
                const bool silent = v <= -59.5;
                const auto valueText = silent ? juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e") : juce::String (v, 1);
                const int lw = juce::roundToInt (font.getStringWidthFloat (knob->label));
                const int vw = juce::roundToInt (font.getStringWidthFloat (valueText));
                // Label and value are centred under the knob as one piece: widths of 20 and 15
                // with a gap of 3 make 38, so the text starts 19 left of the knob's centre.
                const int x0 = area.getCentreX() - (lw + 3 + vw) / 2;
                const int y = area.getBottom() + 2;
                g.setColour (S.withAlpha (0.9f));
                g.drawText (knob->label, x0, y, lw + 1, 11, juce::Justification::centredLeft, false);
                g.setColour (silent ? PelPalette::textDim.withAlpha (0.6f) : S);
                g.drawText (valueText, x0 + lw + 3, y, vw + 1, 11, juce::Justification::centredLeft, false);
            }
        }

        if (row->sendsOverflow >= 1 && row->overflowRect.getWidth() >= 1 && row->overflowRect.getHeight() >= 1)
        {
            hpd::outlineWell (g, row->overflowRect, 2.0f);
            g.setColour (PelPalette::textDim);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            g.drawText ("+" + juce::String (row->sendsOverflow) + " SENDS", row->overflowRect, juce::Justification::centred, false);
        }
    }

    // The level cell decides and not the height: it is hidden in rows too low for the value cells,
    // and also when its line is out of view. The name bar then carries the level itself.
    const bool compact = ! spec.isGroup && row != nullptr && ! row->gain.isVisible();
    const bool processing = spec.track == nullptr || spec.track->isProcessing (false);
    // A row that isn't processing gets a dull, darker bar, and selection doesn't brighten it.
    const auto B = processing ? C.withMultipliedBrightness (selected ? 1.08f : 1.0f)
                              : C.withMultipliedSaturation (0.35f).withMultipliedBrightness (0.5f);
    const auto I = inkOn (B);
    const auto labelInk = I.withAlpha (processing ? 1.0f : 0.6f);

    hw::colourBar (g, juce::Rectangle<int> (2, top + 1, W, h).toFloat(), B, 3.0f, spec.isGroup);

    // The bar from the left: cap, divider, then badge and name; the fold triangle at the right.
    const int Lc = std::min (W, 22);
    g.setColour (I.withAlpha (0.22f));
    g.fillRect (Lc + 1, top + 5, 1, h - 8);
    const int G = std::min (W - Lc, 4);
    int R = W - Lc - G;
    // With a card 190 wide the cap takes 22 and the gap 4, so X is 28 and R 164. The fold triangle
    // then takes 18 from the right, and a badge moves X to 48 and leaves R at 126.
    int X = Lc + 2 + G;

    const int T = std::min (R, 18);
    const float cx = (float) (W - T + 2 + T / 2), cy = (float) (top + 1 + h / 2);
    // Groups are folded by name, without the "bus:" prefix; other rows count as folded when they
    // are lower than 27 pixels.
    const bool folded = spec.isGroup ? layout.foldedGroups.contains (spec.id.fromFirstOccurrenceOf ("bus:", false, false))
                                     : layout.heightOf (k) < 27;
    juce::Path triangle;

    if (folded)
        triangle.addTriangle (cx - 2.5f, cy - 4.0f, cx - 2.5f, cy + 4.0f, cx + 3.5f, cy);
    else
        triangle.addTriangle (cx - 4.0f, cy - 2.5f, cx + 4.0f, cy - 2.5f, cx, cy + 3.5f);

    g.setColour (labelInk.withMultipliedAlpha (0.9f));
    g.fillPath (triangle);
    R -= T;

    if (spec.letter.isNotEmpty())
    {
        const int Bw = std::min (R, 17);
        // The badge is 14 pixels square and centred in its 17-pixel slot.
        const juce::Rectangle<int> badge (X + (Bw - 14) / 2, top + 1 + (h - 14) / 2, 14, 14);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (B);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText (spec.letter, badge, juce::Justification::centred, false);
        const int used = Bw + std::min (R - Bw, 3);
        X += used;
        R -= used;
    }

    // A pill at the end of the name bar, when there is room for it.
    const auto endPill = [&] (const juce::String& mark, juce::uint32 ink)
    {
        const juce::Font font (9.0f, juce::Font::bold);
        const int pw = std::min (R - 4, juce::roundToInt (font.getStringWidthFloat (mark)) + 10);

        if (pw < 24)
            return;

        const juce::Rectangle<int> pill (X + R - pw - 2, top + 1 + (h - 14) / 2, pw, 14);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRoundedRectangle (pill.toFloat(), 3.0f);
        g.setColour (juce::Colour (ink));
        g.setFont (font);
        g.drawText (mark, pill, juce::Justification::centred, false);
        R -= pw + 4;
    };

    // An instrument that is switched off.
    if (auto* audio = dynamic_cast<te::AudioTrack*> (spec.track); audio != nullptr && dawsession::trackInstrumentOff (*audio))
        endPill (R >= 120 ? "INSTRUMENT OFF" : "INST OFF", hpd::instrumentOffInk);

    // A level held by hand over the volume lane, in the automation's colour.
    if (handHeldIds.contains (spec.id))
        endPill ("HAND", hpd::handHeldInk);

    // While this row is being renamed the text is left out, because the edit field stands in its
    // place.
    if (! (renameField.isVisible() && renamingId == spec.id))
    {
        auto text = spec.name.toUpperCase();

        if (spec.isGroup && spec.childCount > 0)
            text << juce::String::fromUTF8 (" \xc2\xb7 ") << spec.childCount;

        // Compact rows keep 84 pixels at the right free for the level, the small meter and the
        // solo and mute letters.
        const int A = compact ? std::max (R, 84) - 84 : R;
        g.setColour (labelInk);
        // The size follows the text scale but is capped so that the letters stay inside the bar.
        g.setFont (juce::Font (std::min ((float) h - 2.0f, textscale::get() * (spec.isGroup ? 10.5f : 11.5f)), juce::Font::bold));
        g.drawText (text, X + 2, top + 1, std::max (A, 4) - 4, h, juce::Justification::centredLeft, false);
    }

    if (compact)
    {
        // This read-out is measured from the card's right edge and doesn't use X and R. The first
        // 22 pixels go to the fold triangle, then 26 to the meter.
        const int P = std::max (getWidth() - 4 + groupInset(), 22);
        const int Q = P - 22;
        const int Wp = std::min (Q, 26);
        const float pillX = (float) (P - Wp - (26 - Wp) / 2 - 20);
        const float pillY = (float) (top + 1) + (float) (h - 3) / 2.0f;
        g.setColour (I.withAlpha (0.16f));
        g.fillRoundedRectangle (pillX, pillY, 26.0f, 3.0f, 1.5f);
        // Maps the louder channel from -60..0 dB onto 0..1, so -30 dB fills 13 of the 26 pixels.
        // Quiet levels that still show get at least 2 pixels.
        const float level = juce::jlimit (0.0f, 1.0f, (std::max (row->peakL, row->peakR) + 60.0f) / 60.0f);

        if (level > 0.01f)
        {
            g.setColour (I);
            g.fillRoundedRectangle (pillX, pillY, std::max (26.0f * level, 2.0f), 3.0f, 1.5f);
        }

        // Counts down what is left of the meter. With a card 190 wide it starts at 142, the level
        // text takes 37 with its gap, and the letters start from 105.
        int rem = Q - Wp;
        const int gap = std::min (rem, 5);
        const int gw = std::min (rem - gap, 32);
        g.setColour (I.withAlpha (0.85f));
        g.setFont (juce::Font (9.5f));
        g.drawText (mixerlooks::levelText (row->gain.getValue()), rem - gap - gw + 2, top + 1, gw, h, juce::Justification::centredRight, false);
        rem -= gap + gw;

        g.setColour (I);
        g.setFont (juce::Font (9.5f, juce::Font::bold));

        // Runs from right to left: S is placed first, and M moves into its place when solo is off.
        for (auto [on, letter] : { std::pair<bool, const char*> { row->solo.getToggleState(), "S" }, { row->mute.getToggleState(), "M" } })
        {
            if (! on)
                continue;

            const int sw = std::min (rem, 12);
            g.drawText (letter, rem - sw + 2, top + 1, sw, h, juce::Justification::centred, false);
            rem -= sw;
        }

        if (row->arm.getToggleState())
        {
            juce::Path armed;
            armed.addTriangle ((float) W - 24.0f, (float) top + 1.0f, (float) W - 16.0f, (float) top + 1.0f, (float) W - 16.0f, (float) top + 9.0f);
            g.setColour (juce::Colour (hpd::armRed));
            g.fillPath (armed);
        }
    }

    if (row != nullptr)
    {
        // Stays outside the compact case, so taller rows and groups get their meter too; any clip
        // time other than zero lights the clip mark.
        drawLevelMeter (g, meterRectFor (k), row->peakL, row->peakR, row->rmsL, row->rmsR, row->heldPeak, C,
                        row->clipAt != 0 ? 1 : 0, 0, 6);

        const auto tray = row->faderLineRect;

        if (tray.getWidth() >= 1 && tray.getHeight() >= 1)
        {
            // The value cells are children and paint later, so the tray ends up beneath them. Pan
            // starts at the tray's left edge and needs no separator.
            drawCellTray (g, tray, 3.0f);
            hpd::traySeparator (g, tray, row->gain, *this);
            hpd::traySeparator (g, tray, row->width, *this);
        }
    }

    // Drawn last so that nothing in the row covers it. The focused row gets the stronger outline,
    // but just while it is also selected.
    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (primary ? 0.95f : 0.55f));
        g.drawRoundedRectangle (3.0f, (float) top + 2.0f, (float) std::max (W - 2, 0), (float) std::max (cardH - 2, 0), 2.5f,
                                primary ? 1.6f : 1.1f);
    }
}

void TrackHeadColumn::paintGroupRails (juce::Graphics& g)
{
    if (! anyGroup())
        return;

    const int width = getWidth();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, layout.lanesTop, width,
                        std::max (layout.lanesBottom - layout.lanesTop - layout.pinnedRegionHeight(), 0));

    for (int j = 0; j < specs.size(); ++j)
    {
        const auto& spec = specs.getReference (j);

        if (! spec.isGroup)
            continue;

        int e = j;

        // Members are the unbroken run of rows below the group at depth 1 or more; the next group
        // or a row at depth 0 ends it.
        while (e + 1 < specs.size() && ! specs.getReference (e + 1).isGroup && specs.getReference (e + 1).depth >= 1)
            ++e;

        const auto group = spec.id.fromFirstOccurrenceOf ("bus:", false, false);
        const auto colour = hpd::hasColour (spec.track) ? spec.track->getColour() : spec.colour;
        // With a focused group its rail is solid and the others fade to 0.22; with none they share
        // 0.72. A group that isn't processing drops to 0.4 of that, for example 0.72 to 0.288.
        float alpha = layout.focusedGroup.isNotEmpty() ? (group == layout.focusedGroup ? 1.0f : 0.22f) : 0.72f;

        if (spec.track != nullptr && ! spec.track->isProcessing (false))
            alpha *= 0.4f;

        // A folded or empty group gets a short bracket beside its own card; an open one runs down
        // to its last member.
        const bool open = e > j && ! layout.foldedGroups.contains (group);
        const float y0 = (float) layout.top (j) + 1.0f;
        const float yb = (float) cardBottom (open ? e : j);
        const float xr = (float) width - 5.0f;
        juce::Path rail;
        // A bracket open to the left, with rounded corners: along the top, down the right side
        // five pixels from the edge, and back along the bottom.
        rail.startNewSubPath ((float) width - 12.0f, y0);
        rail.lineTo ((float) width - 8.0f, y0);
        rail.quadraticTo (xr, y0, xr, y0 + 3.0f);
        rail.lineTo (xr, yb - 3.0f);
        rail.quadraticTo (xr, yb, (float) width - 8.0f, yb);
        rail.lineTo ((float) width - (open ? 12.0f : 11.0f), yb);
        g.setColour (colour.withAlpha (alpha));
        g.strokePath (rail, juce::PathStrokeType (1.5f));

        if (open)
            for (int k = j + 1; k <= e; ++k)
                g.fillRect ((float) width - 12.0f, (float) layout.top (k) + 9.75f, 7.0f, 1.5f);
    }
}

void TrackHeadColumn::paintMasterRow (juce::Graphics& g)
{
    const int width = getWidth();
    const int top = layout.lanesBottom;
    const int cardW = std::max (width - 4, 0);
    // A master row 63 high gets a card of 58; at 5 or less the card has no height.
    const int cardH = layout.masterHeight - 2 > 3 ? layout.masterHeight - 5 : 0;
    // Works without a master track, because hasColour turns a null pointer down before it is used.
    const auto M = hpd::hasColour (masterTrack) ? masterTrack->getColour() : PelPalette::accent;
    const bool selected = selectedIds.contains ("master");

    hw::glassCard (g, juce::Rectangle<int> (2, top + 1, cardW, cardH).toFloat(), 3.0f, 0.055f);
    // The tint is set here so that the master's cells, which paint after the column, already use
    // it.
    hpd::setTint (masterPan, M);
    hpd::setTint (masterGain, M);

    const auto bar = M.withMultipliedBrightness (selected ? 1.08f : 1.0f);
    const int barH = std::min (cardH, 19);
    hw::colourBar (g, juce::Rectangle<int> (2, top + 1, cardW, barH).toFloat(), bar, 3.0f, false);
    g.setColour (inkOn (bar));
    g.setFont (juce::Font (std::min (textscale::get() * 11.5f, (float) barH - 2.0f), juce::Font::bold));
    g.drawText ("MASTER", 10, top + 1, std::max (width - 4, 16) - 16, barH, juce::Justification::centredLeft, true);

    drawLevelMeter (g, masterMeterRect(), masterPeakL, masterPeakR, masterRmsL, masterRmsR, masterHeldPeak, M,
                    masterClipAt != 0 ? 1 : 0, 0, 6);

    if (masterFaderRect.getWidth() >= 1 && masterFaderRect.getHeight() >= 1)
    {
        drawCellTray (g, masterFaderRect, 3.0f);
        hpd::traySeparator (g, masterFaderRect, masterGain, *this);
    }

    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.95f));
        g.drawRoundedRectangle (3.0f, (float) top + 2.0f, (float) std::max (cardW - 2, 0), (float) std::max (cardH - 2, 0), 2.5f, 1.6f);
    }
}

void TrackHeadColumn::paintFooter (juce::Graphics& g)
{
    const int width = getWidth();
    const int F = footerTop();
    const int room = getHeight() - F - 4;

    // A column too low to hold the footer leaves it out altogether.
    if (room <= 8)
        return;

    const int d = footerCellSize();
    g.setColour (PelPalette::panel);
    g.fillRect (0, F, width, std::max (room, 0));
    g.setColour (PelPalette::border);
    g.fillRect (0, F, width, 1);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (0, F + 1, width, 1);

    // The grid well gets what the two square buttons and the gaps leave: a 200-pixel column with
    // cells of 24 gives it 140. At 30 or less it is dropped, and the buttons are still drawn.
    const int cw = std::max (width - 4, 0) - 2 * d - 8;

    if (cw > 30)
    {
        transportbar::drawWell (g, { 2, F + 2, cw, d });
        const int inner = std::max (room, 6) - 6;
        const int c8 = std::min (inner, 8);
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (8.5f, juce::Font::bold));
        g.drawText ("GRID", 8, F + 3, cw - 12, c8, juce::Justification::topLeft, false);

        const auto label = gridLabel != nullptr ? gridLabel() : juce::String();
        const bool snap = isSnapOn != nullptr && isSnapOn();
        // cornerHover names the part under the mouse: 1 is the width button, 2 the height button
        // and 3 this well.
        const float brighten = cornerHover == 3 ? 0.3f : 0.0f;

        if (cornerHover == 3)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (juce::Rectangle<int> (2, F + 2, cw, d).toFloat(), 2.5f);
        }

        const auto labelColour = (snap ? PelPalette::accent : PelPalette::textDim).brighter (brighten);
        const juce::Rectangle<int> labelArea (8, F + 3 + c8, cw - 12, inner - c8);
        g.setFont (juce::Font (11.0f, juce::Font::bold));

        // Two faint copies, one pixel to either side, give the label a glow while snap is on.
        // fitButton does the same for a letter that is lit.
        if (snap)
        {
            g.setColour (labelColour.withAlpha (0.22f));
            g.drawText (label, labelArea.translated (-1, 0), juce::Justification::bottomLeft, true);
            g.drawText (label, labelArea.translated (1, 0), juce::Justification::bottomLeft, true);
        }

        g.setColour (labelColour);
        g.drawText (label, labelArea, juce::Justification::bottomLeft, true);
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (8.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x96\xbe"), labelArea, juce::Justification::bottomRight, false);
    }

    const auto fitButton = [&] (juce::Rectangle<int> square, const char* letter, bool hover, bool on)
    {
        hw::raisedButton (g, square.toFloat(), hover, false, on, 3.0f);
        g.setFont (juce::Font (10.5f, juce::Font::bold));

        if (on)
        {
            g.setColour (PelPalette::accent.withAlpha (0.3f));
            g.drawText (letter, square.translated (-1, 0), juce::Justification::centred, false);
            g.drawText (letter, square.translated (1, 0), juce::Justification::centred, false);
            g.setColour (PelPalette::accent);
        }
        else
        {
            g.setColour (PelPalette::textDim);
        }

        g.drawText (letter, square, juce::Justification::centred, false);
    };

    // A button whose callback isn't set is drawn as off.
    fitButton (fitWidthButton(), "W", cornerHover == 1, isFitWidth != nullptr && isFitWidth());
    fitButton (fitHeightButton(), "H", cornerHover == 2, isFitHeight != nullptr && isFitHeight());
}

void TrackHeadColumn::drawAddTrackPrompt (juce::Graphics& g)
{
    const int T = layout.lanesTop;

    // Too little height for the two circles and their captions means no prompt.
    if (layout.lanesBottom - T < 100)
        return;

    const auto ms = juce::Time::getMillisecondCounter();
    // One breath lasts 2200 milliseconds and swings between 0.2 and 0.9. The remainder is taken on
    // the integer, since a large counter would lose its fine steps as a float.
    const float pulse = 0.55f + 0.35f * std::sin (juce::MathConstants<float>::twoPi * (float) (ms % 2200) / 2200.0f);
    const int c = getWidth() / 2;

    for (int i = 0; i < 2; ++i)
    {
        // The circle under the mouse is solid and the other one dims; with the mouse on neither,
        // both pulse together.
        const float alpha = promptHover == i ? 1.0f : promptHover == 1 - i ? 0.42f : pulse;
        // The circles are centred 42 pixels left and right of the middle, and the captions below
        // share those centres.
        const juce::Rectangle<float> circle ((float) (c - 57 + 84 * i), (float) (T + 25), 30.0f, 30.0f);
        g.setColour (PelPalette::accent.withAlpha (alpha));
        g.drawEllipse (circle, 1.7f);
        g.setColour (PelPalette::accent);
        g.setFont (juce::Font (16.0f));
        g.drawText ("+", circle.toNearestInt(), juce::Justification::centred, false);

        auto font = juce::Font (10.5f, juce::Font::bold);
        font.setExtraKerningFactor (0.16f);
        g.setFont (font);
        g.setColour (promptHover == i ? PelPalette::accent : PelPalette::textDim);
        g.drawText (i == 0 ? "AUDIO" : "MIDI", c - 70 + 84 * i, T + 58, 56, 16, juce::Justification::centred, false);
    }

    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (10.5f));
    g.drawText ("add a track", 0, T + 78, getWidth(), 16, juce::Justification::centred, false);
}

// Runs after the children have painted, so the glow lies over the row's widgets; drawn in paint,
// it would be hidden behind them.
void TrackHeadColumn::paintOverChildren (juce::Graphics& g)
{
    auto& glow = agentglow::Registry::global();

    if (! glow.anyActiveWithPrefix ({}))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, layout.lanesTop, getWidth(), getHeight() - layout.lanesTop);
    const int cardWidth = std::max (getWidth() + groupInset() - 4, 0);

    for (int k = 0; k < specs.size(); ++k)
    {
        // The registry is asked under "track:" plus the row's id, and a level of zero draws
        // nothing.
        const float level = glow.level ("track:" + specs.getReference (k).id);

        if (level > 0.0f)
            agentglow::drawGlow (g, juce::Rectangle<int> (2, layout.top (k) + 1, cardWidth, cardRect (k).getHeight()).toFloat(),
                                 level, 4.0f);
    }
}
