// How a channel strip looks: its colour rules, the painting of its card, head, pills, meter,
// history wall, gain reduction, insert rack and scales, and what goes over its children.
#include "daw/mixer/ChannelStrip.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/StripPainters.h"

#include "engine/model/AudioTrack.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace channel_strip_paint_detail
{
    // All opaque ARGB (top byte ff); the painters thin them with withAlpha where they need a halo.
    // caution is shared by levels above -4 dB, the gain reduction, the history marks and the amber
    // that glowing chips blend to, so a change to it shows in all four.
    constexpr juce::uint32 darkInk = 0xff141618, overRed = 0xffe0524c, caution = 0xffe8913a, numberRed = 0xffe05c5c,
                           numberLight = 0xffe8ecef, mixSumRed = 0xffe5564e, wellLine = 0xff060808, bypassedLamp = 0xff474d52,
                           frozenInk = 0xff53dac2, instrumentOffInk = 0xffffb84d;

    /** The level's place on the scale of an area: base - span * t(v). */
    struct DbScale
    {
        // base is the row where t is 0 and span the pixels from there up to where t is 1. Rows
        // grow downwards, which is why at() subtracts.
        float base, span;

        // The margin is kept free at both ends. An area from row 100 to 300 with a margin of 10
        // gives base 290 and span 180, so t = 0.5 lands on row 200 and t = 1 on row 110.
        DbScale (juce::Rectangle<int> area, int margin)
            : base ((float) (area.getBottom() - margin)), span ((float) (area.getHeight() - 2 * margin)) {}

        float at (float db) const  { return base - span * mixerlooks::dbPosition (db); }
    };

    juce::Font captionFont()  { return juce::Font (8.5f, juce::Font::bold).withExtraKerningFactor (0.1f); }

    /** Where an IN or OUT pill puts its parts: the caption (none from compaction level 5), the
        number at the right and the bar's track between them (none under 10 px). */
    struct PillParts
    {
        // cx and cw are the left edge and width of what remains once the caption has taken its k
        // pixels. r is the number's width at the right end of that and q the width left over for
        // the bar.
        int cx = 0, cw = 0, k = 0, r = 0, q = 0;
        // B is the bar's full length, by its top row and fx its left edge. They are floats because
        // they go straight into the rounded fills.
        float B = 0.0f, by = 0.0f, fx = 0.0f;
    };

    PillParts pillParts (juce::Rectangle<int> area, int compactionLevel)
    {
        // Both pillBase, for the shared picture, and peakBar, for the live level, take their
        // geometry from here, so the bar always fits its track. For a pill at x 0, 100 wide and 20
        // high, below level 5: pad 6, caption 17, cx 23, cw 71, number 34, q 37 and B 33.
        PillParts p;
        // The padding follows the height because the pill's ends are half circles: 0.3 of the
        // height keeps the text out of the curve.
        const int pad = juce::roundToInt (area.getHeight() * 0.3f);
        p.cx = area.getX() + pad;
        p.cw = juce::jmax (area.getWidth() - 2 * pad, 0);

        if (compactionLevel < 5)
        {
            // The caption takes no more than the width there is, so cw cannot fall below zero in a
            // very narrow pill.
            p.k = juce::jmin (p.cw, 17);
            p.cx += p.k;
            p.cw -= p.k;
        }

        // The number gets 34 px at most and never more than half of what is left, so the bar gets
        // at least the other half.
        p.r = juce::jmin (p.cw / 2, 34);
        p.q = p.cw - p.r;
        // Leaves a 4 px gap before the number. B is negative while q is under 4, so users of B
        // test q >= 10 first, which makes it at least 6.
        p.B = (float) (p.q - 4);
        p.by = (float) area.getY() + (float) (area.getHeight() - 4) / 2.0f;
        p.fx = (float) p.cx;
        return p;
    }

    /** The pill's body, its outline and the bar's empty track. */
    void pillBase (juce::Graphics& g, juce::Rectangle<int> area, int compactionLevel)
    {
        const auto a = area.toFloat();
        const float ah = a.getHeight();
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        g.fillRoundedRectangle (a, ah / 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.055f));
        g.drawRoundedRectangle (a.reduced (0.5f), ah / 2.0f, 1.0f);

        // The same limit of 10 px as in peakBar. The two must change together, or a level would be
        // drawn without a track or a track would stay without its level.
        if (const auto p = pillParts (area, compactionLevel); p.q >= 10)
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRoundedRectangle (p.fx, p.by, p.B, 4.0f, 2.0f);
        }
    }

    /** The strip's glass card with what never moves on it (captions, frames, wells, scale
        marks). Strips of one layout show the same picture, so it is drawn once per card,
        `layout` (everything `still` draws from) and pixel scale into an image the strips
        share, and copied from there. The card's body is opaque and `still` draws only over
        it, under nothing it shares pixels with, so what the strip paints over it paints the
        same pixels. A card off the pixel grid is drawn directly. Message thread only. */
    void stripStill (juce::Graphics& g, juce::Rectangle<float> card, float radius, float lift, std::vector<int> layout,
                     const std::function<void (juce::Graphics&)>& still)
    {
        // The picture is copied to whole coordinates, so the card's corner has to equal its
        // rounded self before the shared image can be used.
        const auto origin = card.getPosition().roundToInt();

        // An empty card has nothing worth keeping, and the size limits bound how large a kept
        // image can get. In these cases `still` runs on every paint instead of once per key.
        if (card.isEmpty() || origin.toFloat() != card.getPosition() || card.getWidth() > 4096.0f || card.getHeight() > 8192.0f)
        {
            hw::glassCard (g, card, radius, lift);
            still (g);
            return;
        }

        // A scale below 1 counts as 1, so the picture is never rendered with fewer pixels than the
        // card has units.
        const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // The card's shadow reaches 2 px under it.
        const auto covered = juce::Rectangle<float> (0.0f, 0.0f, card.getWidth(), card.getHeight() + 2.0f).getSmallestIntegerContainer();
        // The key holds whole numbers only, so fractions are scaled up before rounding: sizes to
        // 1/64 px, lift to 1/4096 and pixel scale to 1/1000. A lift of 0.055 becomes 225, apart
        // from the 0 of other strips. Anything `still` reads that is not in the key would leave an
        // outdated picture on screen.
        layout.insert (layout.end(), { origin.x, origin.y, juce::roundToInt (card.getWidth() * 64.0f),
                                       juce::roundToInt (card.getHeight() * 64.0f), juce::roundToInt (radius * 64.0f),
                                       juce::roundToInt (lift * 4096.0f), juce::roundToInt (scale * 1000.0f) });
        // One map for all strips, living as long as the program. It has no lock, which is what
        // ties this function to a single thread.
        static std::map<std::vector<int>, juce::Image> kept;
        auto found = kept.find (layout);

        if (found == kept.end())
        {
            // The whole map is dropped once it holds more than 32 pictures, so it peaks at 33.
            // Resizing makes new keys at every step, and without this limit each would keep its
            // image. Clearing invalidates `found`, which is set again by the emplace below.
            if (kept.size() > 32)
                kept.clear();

            // The image starts transparent, so what lies outside the rounded corners stays
            // see-through when it is copied. Rounding up keeps a partly covered last pixel: 101 px
            // at scale 1.5 needs 152, not 151.
            juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil (scale * (float) covered.getWidth())),
                               juce::jmax (1, (int) std::ceil (scale * (float) covered.getHeight())), true);
            {
                // The inner block ends this Graphics, and with it the drawing into the image,
                // before the image is stored and copied.
                juce::Graphics ig (image);
                // Move first, scale second: the card's corner goes to 0,0 and then everything
                // grows. With origin 2,2 and scale 2 the point 12,2 lands on 20,0. This lets
                // `still` use the strip's own coordinates for both the image and a direct draw.
                ig.addTransform (juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y).scaled (scale));
                hw::glassCard (ig, card, radius, lift);
                still (ig);
            }

            // The key is moved only now, after the lookup has used it. juce::Image is a counted
            // handle, so storing it copies no pixels.
            found = kept.emplace (std::move (layout), image).first;
        }

        // At scale 1 the pixels are copied one to one. Otherwise the image is shrunk by 1 / scale,
        // which brings it back to the card's size in strip units before it is moved to the origin.
        if (scale == 1.0f)
            g.drawImageAt (found->second, origin.x, origin.y);
        else
            g.drawImageTransformed (found->second,
                                    juce::AffineTransform::scale (1.0f / scale).translated ((float) origin.x, (float) origin.y));
    }

    /** A dark well with its top shadow and outline. */
    void well (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour fill)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // The shadow line stops 2 px short at either end, the corner radius, so it does not stick
        // out of the rounded corners.
        g.drawLine (r.getX() + 2.0f, r.getY() + 1.0f, r.getRight() - 2.0f, r.getY() + 1.0f, 1.6f);
        g.setColour (juce::Colour (wellLine));
        // The half pixel inset puts the 1 px outline on pixel centres, so it stays sharp and
        // inside the well. The jmax calls keep a well narrower than 1 px from getting a negative
        // size.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 2.0f, 1.0f);
    }

    /** A faint frame: black at alpha 0.18 with a white outline at alpha 0.075. */
    void frame (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillRoundedRectangle (r, corner);
        g.setColour (juce::Colours::white.withAlpha (0.075f));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
    }
}

//==============================================================================
juce::Colour ChannelStrip::rawHeadColour() const
{
    // The first source with a colour wins: master track, track, group (darkened by 0.15), then the
    // accent for the key "master", then the strip's own headColour. A transparent colour counts as
    // none chosen and passes on to the next source.
    if (masterTrack != nullptr && ! masterTrack->getColour().isTransparent())
        return masterTrack->getColour();

    if (track != nullptr && ! track->getColour().isTransparent())
        return track->getColour();

    if (groupTrack != nullptr && ! groupTrack->getColour().isTransparent())
        return groupTrack->getColour().darker (0.15f);

    if (key == "master")
        return PelPalette::accent;

    return headColour;
}

// An inactive strip keeps its hue but has its saturation set to 0.06, whatever it was, and its
// brightness cut to 80 %. Meter, history and rack lamps take this colour too, so the whole strip
// greys out together.
juce::Colour ChannelStrip::headColourShown() const
{
    const auto c = rawHeadColour();
    return displayActive ? c : c.withSaturation (0.06f).withMultipliedBrightness (0.8f);
}

// The selection brightens the head stripe only. Text on it must take its ink from this colour, not
// from headColourShown, since 8 % more brightness can tip the choice between dark and white.
juce::Colour ChannelStrip::selectedHeadColour() const
{
    const auto c = headColourShown();
    return selected ? c.withMultipliedBrightness (1.08f) : c;
}

// Picks the ink with the higher contrast against c, so names stay readable on any track colour.
// Alpha plays no part, so c is judged as if it were opaque.
juce::Colour ChannelStrip::headInk (juce::Colour c)
{
    // Turns an 8 bit sRGB component into linear light, because the luminance weights below hold
    // for linear values only. Very dark components use the straight part of the curve.
    auto linear = [] (juce::uint8 component)
    {
        const double s = component / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };

    const double luminance = 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    // Both sides of the test are contrast ratios with 0.05 added to each luminance: dark ink on
    // the left, white (1.05) on the right. A mid grey of 128 has luminance 0.216, so d is 0.266
    // and 4.6 beats 3.9: dark ink. The switch comes at a luminance of about 0.196, and a tie goes
    // to dark.
    const double d = luminance + 0.05;
    return d / 0.0575 >= 1.05 / d ? juce::Colour (channel_strip_paint_detail::darkInk) : juce::Colours::white;
}

// Gives the power lamp the ink that paint() works out for the head bar. paint() does not call
// this, so it has to run whenever the head colour, the selection or the active state changes, or
// the lamp keeps its former ink.
void ChannelStrip::updateLampBar()
{
    const auto ink = headInk (selectedHeadColour());
    powerLamp.brightInk = false;
    powerLamp.offInk = ink;
    powerLamp.onInk = ink;
    powerLamp.repaint();
}

// One chip can cover several devices of a type in a row, and the strongest glow among them counts.
// With occurrence 2 and count 3 it asks for #2, #3 and #4. A count of 0 gives 0.
float ChannelStrip::glowOfChip (const Chip& chip) const
{
    const auto& glow = agentglow::Registry::global();
    float level = 0.0f;

    for (int n = 0; n < chip.count; ++n)
        level = juce::jmax (level, glow.level ("device:" + key + ":" + chip.type + "#" + juce::String (chip.occurrence + n)));

    return level;
}

// Asks for a repaint only where something glows, so a strip at rest costs a few lookups. The ids
// are built as in glowOfChip and paintOverChildren and must match them letter for letter.
void ChannelStrip::repaintIfGlowing()
{
    const auto& glow = agentglow::Registry::global();

    auto repaintArea = [this] (juce::Rectangle<int> area)
    {
        // The callback is optional and hears the area, in the strip's coordinates, before the
        // strip itself is marked for repaint.
        if (onGlowRepaint != nullptr)
            onGlowRepaint (area);

        repaint (area);
    };

    // A track or fader glow is drawn around the whole card, so the full bounds are needed. They
    // include the rack, which makes the chip loop needless.
    if (glow.level ("track:" + key) > 0.0f || glow.level ("fader:" + key) > 0.0f)
    {
        repaintArea (getLocalBounds());
        return;
    }

    for (const auto& chip : chips)
    {
        if (glow.level ("device:" + key + ":" + chip.type + "#" + juce::String (chip.occurrence)) > 0.0f)
        {
            // The rack is repainted as a whole, so the first glowing chip settles it and the rest
            // need no lookup.
            repaintArea (rackArea);
            return;
        }
    }
}

// Returns pairs of dB value and pixel row for the marks that have room. They come in order of
// priority, not from top to bottom, and a row may need clamping by the caller at the ends of the
// area.
std::vector<std::pair<int, int>> ChannelStrip::meterScaleMarks (juce::Rectangle<int> meter, int margin)
{
    const channel_strip_paint_detail::DbScale scale (meter, margin);
    std::vector<std::pair<int, int>> drawn;

    // The order decides who survives when space is short: 0 is placed first and so is always kept,
    // then 6, then downwards.
    for (int v : { 0, 6, -6, -12, -18, -24, -36, -48, -60 })
    {
        const int row = juce::roundToInt (scale.at ((float) v));
        bool near = false;

        // A mark is dropped when it lies 12 px or less from one already taken, 12 being the height
        // of a label's box. With 0 on row 100, a mark on row 88 is left out and one on row 87
        // stays.
        for (const auto& [db, other] : drawn)
            near = near || std::abs (row - other) <= 12;

        if (! near)
            drawn.push_back ({ v, row });
    }

    return drawn;
}

juce::String ChannelStrip::scaleLabel (int db)
{
    // Zero carries no sign. For the others the sign is put in front of the absolute value, so
    // String adds no hyphen of its own: 6 gives "+6".
    if (db == 0)
        return "0";

    return (db > 0 ? juce::String ("+") : juce::String::fromUTF8 ("\xe2\x88\x92")) + juce::String (std::abs (db));
}

//==============================================================================
void ChannelStrip::paint (juce::Graphics& g)
{
    using namespace channel_strip_paint_detail;
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;

    // head colours the live parts (pills, meter, history, lamps), while selectedHead and its ink
    // go to the head bar alone, so selecting a strip does not shift its meter colours.
    const auto head = headColourShown();
    const auto selectedHead = selectedHeadColour();
    const auto ink = headInk (selectedHead);
    const auto mixColour = head.interpolatedWith (white, 0.28f);
    const int margin = scaleMargin();

    // The card leaves 2 px free on each side, which is also where its shadow falls.
    // paintOverChildren builds the same rectangle and has to follow any change here.
    const juce::Rectangle<float> card (2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0), (float) juce::jmax (getHeight() - 4, 0));

    // What lies outside the area being repainted (the meters' 60 Hz repaints) is skipped.
    const auto clip = g.getClipBounds();
    // Tests against the clip's bounding box, so a part may be drawn without need but is not
    // missed. An empty area never shows.
    auto shows = [&clip] (juce::Rectangle<int> area) { return ! area.isEmpty() && clip.intersects (area); };

    // 1. The card, with the parts that never move on it: 9. the I/O captions, 10. the frame
    // behind the Track Delay cell, 12. the read-out's frame, 13. the pan labels, 14. the
    // meter's wells, 16. the gain-reduction well, 17. the rack's slots and 18. the meter scale,
    // and the IN and OUT pills' bodies (11). Each lies on the
    // card alone, under nothing else the strip draws there.
    const bool readoutFramed = ! readoutArea.isEmpty() && readoutArea == volumeTipArea;
    const bool panLabels = panArea.getWidth() >= 1 && panArea.getHeight() >= 16 && pan.isVisible();
    // The thumb radius is asked for only when the labels are drawn. Otherwise it is 0, so strips
    // without labels do not get separate keys because of it.
    const int panRadius = panLabels ? faderLook.getSliderThumbRadius (pan) : 0;
    const bool meterScale = meterArea.getWidth() >= 1 && meterArea.getHeight() >= 25 && ! scaleArea.isEmpty();
    // From here to the call of stripStill the key is gathered. Every value the lambda below reads,
    // directly or through drawRackSlots, has to go in: a new static part needs its inputs added
    // here as well.
    std::vector<int> layout { ioIsMidi ? 1 : 0, readoutFramed ? 1 : 0, panLabels ? 1 : 0, panRadius, pan.getX(), pan.getWidth(),
                              margin, meterScale ? 1 : 0, compactionLevel };

    for (const auto& r : { ioInputLabelArea, ioMonitorLabelArea, ioOutputLabelArea, delayCellArea, readoutArea, panArea,
                           meterArea, scaleArea, grArea, inBarArea, outBarArea, rackArea })
        layout.insert (layout.end(), { r.getX(), r.getY(), r.getWidth(), r.getHeight() });

    // Each slot adds its rectangle and a number of two bits: 1 for a slot filled by the chip of
    // the same index, 2 for a hovered slot that offers to add a device. So 0 is a plain frame, 1 a
    // well and 2 the frame with its plus. drawRackSlots makes the same tests and must stay in
    // step.
    for (int i = 0; i < rackSlots.size(); ++i)
    {
        const auto& r = rackSlots.getReference (i);
        layout.insert (layout.end(), { r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                       (i < (int) chips.size() && chips[(size_t) i].area == r ? 1 : 0)
                                           | (i == hoveredSlot && onAddDeviceAt != nullptr ? 2 : 0) });
    }

    // The palette colours used in the picture are part of the key, so a changed colour leads to a
    // new picture instead of the one drawn with the old colour.
    for (const auto c : { PelPalette::textFaint, PelPalette::text, PelPalette::textDim, PelPalette::lcd })
        layout.push_back ((int) c.getARGB());

    // The lambda runs only when no picture fits the key, so it must not change state or draw live
    // values such as levels. It may capture by reference because it is called before stripStill
    // returns.
    stripStill (g, card, 3.0f, key == "master" ? 0.055f : 0.0f, std::move (layout), [&] (juce::Graphics& sg)
    {
        const auto caption = [&sg] (juce::Rectangle<int> area, const juce::String& text)
        {
            if (area.isEmpty())
                return;

            sg.setColour (PelPalette::textFaint);
            sg.setFont (captionFont());
            sg.drawText (text, area.getX() + 3, area.getY(), juce::jmax (area.getWidth() - 3, 0), area.getHeight(),
                         juce::Justification::centredLeft, false);
        };

        caption (ioInputLabelArea, ioIsMidi ? "MIDI FROM" : "AUDIO FROM");
        caption (ioMonitorLabelArea, "MONITOR");
        caption (ioOutputLabelArea, ioIsMidi ? "MIDI TO" : "AUDIO TO");

        if (! delayCellArea.isEmpty())
            frame (sg, delayCellArea.toFloat(), 3.0f);

        if (readoutFramed)
            frame (sg, readoutArea.toFloat(), 2.5f);

        if (panLabels)
        {
            const int px = pan.getX(), pw = pan.getWidth();
            sg.setColour (PelPalette::textFaint);
            sg.setFont (juce::Font (12.0f, juce::Font::bold));
            // The letters stand 3 px outside the ends of the thumb's travel. With the pan at x 40,
            // 100 wide and a radius of 8, the thumb's centre runs from 48 to 132, L fills 36 to 45
            // and R 135 to 144.
            sg.drawText ("L", px + panRadius - 12, panArea.getY(), 9, panArea.getHeight(), juce::Justification::centred, false);
            sg.drawText ("R", px + panRadius + juce::jmax (pw - 2 * panRadius, 0) + 3, panArea.getY(), 9, panArea.getHeight(),
                         juce::Justification::centred, false);
        }

        for (const auto& pill : { inBarArea, outBarArea })
            if (! pill.isEmpty())
                pillBase (sg, pill, compactionLevel);

        if (! meterArea.isEmpty())
            drawLevelMeterWells (sg, meterArea, scaleArea.getWidth());

        if (! rackArea.isEmpty())
            drawRackSlots (sg);

        if (! grArea.isEmpty())
            well (sg, grArea.toFloat(), PelPalette::lcd);

        if (meterScale)
        {
            const auto sc = scaleArea;
            sg.setFont (juce::Font (11.0f));

            for (const auto& [v, y] : meterScaleMarks (meterArea, margin))
            {
                // Tick and label are clamped separately: the tick to the last row of the area, the
                // label so that its whole 12 px box fits. In an area starting at row 50, a mark on
                // row 52 keeps its tick there while its label moves from 45 down to 50.
                const int tick = juce::jlimit (sc.getY(), sc.getBottom() - 1, y);
                sg.setColour (v == 0 ? PelPalette::text.withAlpha (0.8f) : PelPalette::textFaint);
                sg.fillRect (sc.getX(), tick, 3, 1);
                sg.fillRect (sc.getRight() - 3, tick, 3, 1);
                sg.setColour (v == 0 ? PelPalette::text : PelPalette::textDim);
                sg.drawFittedText (scaleLabel (v), sc.getX() + 3, juce::jlimit (sc.getY(), sc.getBottom() - 12, y - 7),
                                   sc.getWidth() - 6, 12, juce::Justification::centred, 1, 0.6f);
            }
        }
    });

    // 2-8. The head stripe and the head bar's parts.
    const auto bar = headBarLayout();
    // Painting also stores where the fold button lies. It happens before any clip test, so the
    // place is refreshed even when the head bar itself is skipped.
    foldButtonBounds = bar[1];

    const auto stripe = card.withHeight (juce::jmin (card.getHeight(), 26.0f));

    if (shows (stripe.getSmallestIntegerContainer()))
        paintHeadBar (g, stripe, bar, selectedHead, ink);

    // The painters of the rows.
    auto peakBar = [&, this] (juce::Rectangle<int> area, const juce::String& text, float v, bool isOut)
    {
        // Draws the moving parts of a pill over the body from the card's picture, from back to
        // front: caption, number, level, clip block and, on the IN side, the gap mark.
        if (! shows (area))
            return;

        // The body, outline and track are in the card's picture.
        const auto parts = pillParts (area, compactionLevel);

        if (compactionLevel < 5)
        {
            // Only the IN caption of the master turns red for a low mix sum. It is live and
            // therefore not part of the shared picture.
            const bool low = ! isOut && key == "master" && mixSumLow;
            g.setColour (low ? juce::Colour (mixSumRed) : PelPalette::textFaint);
            g.setFont (captionFont());
            // parts.cx has already been moved past the caption, so k is taken off again to get
            // back to the caption's left edge.
            g.drawText (text, parts.cx - parts.k, area.getY(), parts.k, area.getHeight(), juce::Justification::centredLeft, false);
        }

        const int cx = parts.cx, cw = parts.cw, r = parts.r, q = parts.q;
        g.setColour (juce::Colour (v > 0.0f ? numberRed : numberLight));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // At -99 dB or below a fixed symbol replaces the number, so silence does not show as a
        // figure.
        g.drawText (v <= -99.0f ? juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e") : juce::String (v, 1),
                    cx + cw - r, area.getY(), r, area.getHeight(), juce::Justification::centredRight, false);

        if (q < 10)
            return;

        const float B = parts.B, by = parts.by, fx = parts.fx;
        const float f = mixerlooks::dbPosition (v);

        if (f > 0.001f)
        {
            // The limits are tested from the top, each exclusive: 0.0 dB is still caution, -4.0 is
            // the brightened head colour and -11.0 the plain one.
            const auto c = v > 0.0f ? juce::Colour (overRed) : v > -4.0f ? juce::Colour (caution) : v > -11.0f ? head.brighter (0.35f) : head;
            // Any visible level is at least 4 px long, as long as the bar is high, so its round
            // ends keep their shape. With B 33 and f 0.05 the length would be 1.65 and becomes 4.
            const float F = juce::jmax (f * B, 4.0f);
            g.setColour (c.withAlpha (0.3f));
            g.fillRoundedRectangle (fx - 1.5f, by - 1.5f, F + 3.0f, 7.0f, 3.0f);
            g.setColour (c);
            g.fillRoundedRectangle (fx, by, F, 4.0f, 2.0f);
        }

        // The block at the right end hangs on the latch, not on v, so a clip stays visible after
        // the level has fallen.
        if (isOut && clipLatched)
        {
            const float e = juce::jmin (B, 4.0f);
            g.setColour (juce::Colour (numberRed).withAlpha (0.4f));
            g.fillRoundedRectangle (fx + B - e - 2.0f, by - 2.0f, e + 4.0f, 8.0f, 3.0f);
            g.setColour (juce::Colour (numberRed));
            g.fillRoundedRectangle (fx + B - e, by, e, 4.0f, 2.0f);
        }

        // mixSumDb is negative here, so v - mixSumDb lies above v: at v = -10 and mixSumDb = -3
        // the mark stands at -7, and the outline runs from the level to the mark. Differences of
        // half a dB or less, and gaps of 1 px or less, are not drawn.
        if (! isOut && mixSumShown && v > -99.0f && mixSumDb < -0.5f)
        {
            const float xs = fx + B * mixerlooks::dbPosition (v - mixSumDb);
            const float xb = fx + B * f;

            if (xs > xb + 1.0f)
            {
                const auto c = mixSumLow ? juce::Colour (mixSumRed) : PelPalette::textFaint;
                g.setColour (c.withAlpha (0.6f));
                g.drawRoundedRectangle (xb, by, xs - xb, 4.0f, 2.0f, 1.0f);
                g.setColour (c);
                g.fillRect (xs - 1.0f, by - 2.0f, 2.0f, 8.0f);
            }
        }
    };

    auto cell = [&, this] (juce::Rectangle<int> area, const juce::String& value, const juce::String& text, juce::Colour colour)
    {
        juce::Rectangle<int> box (area.getX() + 2, area.getY() + 2, juce::jmax (area.getWidth() - 4, 0), juce::jmax (area.getHeight() - 4, 0));

        // The caption has to be cut off the bottom first, up to 10 px, because removeFromBottom
        // shrinks the box in which the value is then centred. Without a caption the value gets the
        // full height.
        if (text.isNotEmpty() && compactionLevel < 5)
        {
            g.setColour (PelPalette::textFaint);
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            g.drawText (text, box.removeFromBottom (juce::jmin (box.getHeight(), 10)), juce::Justification::centred, true);
        }

        g.setColour (colour);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText (value, box, juce::Justification::centred, true);
    };

    // 11. The IN and OUT pills.
    peakBar (inBarArea, "IN", inPeak, false);
    peakBar (outBarArea, "OUT", outPeak, true);

    // 12. The level read-out.
    if (readoutFramed)
    {
        if (shows (readoutArea))
        {
            // A level held by hand over the volume lane reads so, in the automation's colour.
            cell (readoutArea, mixerlooks::levelText (fader.getValue()), levelOverridden ? "HAND" : "VOL",
                  levelOverridden ? heldByHandColour : mixColour);
        }
    }
    else if (shows (volumeTipArea))
    {
        g.setColour (PelPalette::text);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText (mixerlooks::levelText (fader.getValue()), volumeTipArea, juce::Justification::centred, false);
    }

    // 14. The meter and its RMS body.
    if (shows (meterArea))
    {
        drawLevelMeter (g, meterArea, peakL, peakR, rmsL, rmsR, heldPeak, head, clipLatched ? 1 : 0, scaleArea.getWidth(), margin,
                        false);

        // The louder channel sets the height of both bodies, so the two columns always stand
        // equally high, unlike the peaks drawn beneath them.
        const float v = juce::jmax (rmsL, rmsR);

        if (v > -59.0f)
        {
            const DbScale scale (meterArea, margin);
            const float top = scale.at (v);
            const auto colour = v > 0.0f ? juce::Colour (overRed) : v > -4.0f ? juce::Colour (caution) : head;
            const float mx = (float) meterArea.getX(), my = (float) meterArea.getY(), mw = (float) meterArea.getWidth();
            // The gap between the two columns is the scale's width when the scale stands between
            // them, else 2 px, or 1 px in a meter up to 11 px wide. A 30 px meter without a scale
            // gets columns of 14 px, and the bodies cover 12 px of each.
            const float gap = scaleArea.getWidth() > 0 ? (float) scaleArea.getWidth() : mw > 11.0f ? 2.0f : 1.0f;
            const float c = (mw - gap) * 0.5f;
            const float cw = juce::jmax (c, 2.0f);
            // A level above the top of the scale stops at the meter's edge instead of running into
            // the row above.
            const float topClamped = juce::jmax (top, my);
            const float height = juce::jmax (scale.base - topClamped, 0.0f);

            // c, unlike cw, is not raised to 2, so columns with no width left inside their 1 px
            // borders are skipped here.
            if (height > 0.5f && c > 2.0f)
            {
                g.setColour (colour.withAlpha (0.16f));
                g.fillRoundedRectangle (mx + 1.0f, topClamped, juce::jmax (cw - 2.0f, 0.0f), height, 2.0f);
                g.fillRoundedRectangle (mx + mw - cw + 1.0f, topClamped, juce::jmax (cw - 2.0f, 0.0f), height, 2.0f);
            }
        }
    }

    // 15. The history wall.
    if (shows (historyArea))
        drawHistoryWall (g, head);

    // 16. The gain-reduction bar.
    if (shows (grArea))
    {
        const auto a = grArea.toFloat();

        if (gainReductionDb > 0.05f)
        {
            // The bar grows downwards and is full at 18 dB. With a well 112 px high, 6 px are kept
            // free at each end, so 9 dB fills 50 of the 100 px between.
            const float f = juce::jmin (gainReductionDb / 18.0f, 1.0f);
            const float top = a.getY() + 6.0f;
            const float bottom = top + (a.getHeight() - 12.0f) * f;
            g.setColour (juce::Colour (caution).withAlpha (0.16f));
            g.fillRoundedRectangle (a.getX() - 1.5f, top, a.getWidth() + 3.0f, bottom - top, 2.0f);
            g.setColour (juce::Colour (caution).withAlpha (0.9f));

            // Segments of 4 px with gaps of 2, the last one cut at the exact end: 50 px give eight
            // full segments and one of 2 px.
            for (float row = top; row < bottom; row += 6.0f)
                g.fillRect (a.getX() + 1.5f, row, a.getWidth() - 3.0f, juce::jmin (bottom - row, 4.0f));
        }
    }

    // 17. The insert rack.
    if (shows (rackArea))
        drawInsertRack (g, head);

    // 19. The VCA scale.
    if (isVca && shows (scaleArea) && fader.getHeight() >= 41)
    {
        const auto s = scaleArea;
        g.setFont (juce::Font (11.0f));

        for (int v : { 6, 0, -6, -12, -24 })
        {
            // The row comes from the fader itself, so the marks stay level with its thumb. The
            // meter's scale, with its own margin and curve, is not used here.
            const int fy = fader.getY() + juce::roundToInt (fader.getPositionOfValue ((double) v));
            g.setColour (v == 0 ? PelPalette::text.withAlpha (0.8f) : PelPalette::textFaint);
            g.fillRect (s.getRight() - 3, fy, 3, 1);
            g.setColour (v == 0 ? PelPalette::text : PelPalette::textDim);
            g.drawFittedText (scaleLabel (v), s.getX(), juce::jlimit (s.getY(), s.getBottom() - 12, fy - 6),
                              s.getWidth() - 4, 12, juce::Justification::centredLeft, 1, 0.6f);
        }
    }

    // 20. The automation mark.
    if (volumeAutomated != nullptr && volumeAutomated())
    {
        // The callback is asked on every paint, whatever is being repainted, so it has to be
        // quick. The dot goes to the top middle of the scale when the fader lies on the meter,
        // else to the fader's top left corner.
        g.setColour (PelPalette::accent);

        if (faderOnMeter && ! scaleArea.isEmpty())
            g.fillEllipse ((float) (scaleArea.getX() + scaleArea.getWidth() / 2) - 2.5f, (float) scaleArea.getY() + 1.0f, 5.0f, 5.0f);
        else
            g.fillEllipse ((float) fader.getX() + 1.0f, (float) fader.getY() + 1.0f, 5.0f, 5.0f);
    }

    // 21. The selection outline.
    if (selected)
    {
        // Focus strengthens the selection outline in both brightness and width. A strip that has
        // focus but is not selected gets no outline.
        g.setColour (white.withAlpha (focused ? 0.95f : 0.55f));
        g.drawRoundedRectangle (card.getX() + 1.0f, card.getY() + 1.0f, juce::jmax (card.getWidth() - 2.0f, 0.0f),
                                juce::jmax (card.getHeight() - 2.0f, 0.0f), 2.5f, focused ? 1.6f : 1.1f);
    }
}

void ChannelStrip::paintHeadBar (juce::Graphics& g, juce::Rectangle<float> stripe, const std::array<juce::Rectangle<int>, 5>& bar,
                                 juce::Colour selectedHead, juce::Colour ink)
{
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    // The order of the five areas is an agreement with headBarLayout, and paint() also relies on
    // it when it takes bar[1] as the fold button. An empty area means the part is not drawn.
    const auto lampSlot = bar[0], fold = bar[1], vcaMark = bar[2], badge = bar[3], nameArea = bar[4];

    // 2. The head stripe.
    hw::colourBar (g, stripe, selectedHead, 3.0f, hasFoldButton);

    // 4. The divider after the lamp.
    if (hasTrackControls && ! lampSlot.isEmpty())
    {
        g.setColour (ink.withAlpha (0.22f));
        g.fillRect (lampSlot.getRight() - 1, lampSlot.getY() + 4, 1, juce::jmax (0, lampSlot.getHeight() - 8));
    }

    // 5. The fold triangle.
    if (hasFoldButton && ! fold.isEmpty())
    {
        const auto c = fold.toFloat().getCentre();
        juce::Path triangle;

        // A folded strip points right, an open one down. The tip reaches 4 px from the centre and
        // the base only 2.5, which keeps the triangle's weight near the middle.
        if (folded)
            triangle.addTriangle (c.x - 2.5f, c.y - 4.0f, c.x - 2.5f, c.y + 4.0f, c.x + 4.0f, c.y);
        else
            triangle.addTriangle (c.x - 4.0f, c.y - 2.5f, c.x + 4.0f, c.y - 2.5f, c.x, c.y + 4.0f);

        // The hover tint is filled before the triangle, so it lies behind it and does not dull the
        // ink.
        if (foldHover)
        {
            g.setColour (white.withAlpha (0.06f));
            g.fillRoundedRectangle (fold.toFloat().reduced (1.0f), 2.0f);
        }

        g.setColour (ink.withAlpha (foldHover ? 1.0f : 0.9f));
        g.fillPath (triangle);
    }

    // 6. The VCA mark.
    if (isVca && ! vcaMark.isEmpty())
    {
        const float x = (float) vcaMark.getX(), cy = vcaMark.toFloat().getCentreY();
        juce::Path mark;
        mark.addTriangle (x, cy - 3.0f, x + 7.0f, cy - 3.0f, x + 3.5f, cy + 3.5f);
        g.setColour (ink.withAlpha (0.9f));
        g.strokePath (mark, juce::PathStrokeType (1.2f));
    }

    // 7. The return's letter badge.
    if (letter.isNotEmpty() && ! badge.isEmpty())
    {
        // The badge darkens the stripe beneath it, so the letter takes the head colour instead of
        // the ink chosen for the bright stripe.
        g.setColour (black.withAlpha (0.45f));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (selectedHead);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (letter, badge, juce::Justification::centred, false);
    }

    // 8. The name, unless the rename field lies over it.
    if (! (isRenaming() && nameArea.contains (renameBox->getBounds().getCentre())))
    {
        // The font height is worked out from the upper case text because that is what is drawn.
        // Measuring displayName would allow too large a font, as capitals are mostly wider.
        const auto upper = displayName.toUpperCase();
        g.setColour (ink);
        g.setFont (juce::Font ((float) nameFontHeight (upper, nameArea.getWidth()), juce::Font::bold));
        g.drawText (upper, nameArea, juce::Justification::centredLeft, false);
    }
}

void ChannelStrip::drawRackSlots (juce::Graphics& g)
{
    using namespace channel_strip_paint_detail;
    // Runs inside the shared picture, so the clip must be undone at the end, or the parts drawn
    // after the rack would be cut to it.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (rackArea);

    for (int i = 0; i < rackSlots.size(); ++i)
    {
        const auto slot = rackSlots[i];

        // Slots scrolled fully out of the rack are skipped, and those partly visible are cut by
        // the clip.
        if (slot.getHeight() <= 0 || ! slot.intersects (rackArea))
            continue;

        // A chip fills its slot only if index and rectangle both match. While the two lists
        // disagree, the slot is drawn as a free one.
        const bool occupied = i < (int) chips.size() && chips[(size_t) i].area == slot;
        const bool offersAdd = i == hoveredSlot && onAddDeviceAt != nullptr;
        const auto s = slot.toFloat();

        if (occupied)
        {
            // A filled slot is finished with its well, even when hovered. Lamp, label and hover
            // tint are live and come from drawInsertRack.
            well (g, s, PelPalette::lcd);
            continue;
        }

        if (offersAdd)
        {
            g.setColour (juce::Colours::black.withAlpha (0.1f));
            g.fillRoundedRectangle (s, 2.0f);
        }

        g.setColour (juce::Colours::white.withAlpha (offersAdd ? 0.24f : 0.075f));
        g.drawRoundedRectangle (s.reduced (0.5f), 2.0f, 1.0f);

        if (offersAdd)
        {
            g.setColour (PelPalette::text);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText ("+", slot, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (PelPalette::textFaint.withAlpha (0.28f));
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            g.drawText (juce::String::fromUTF8 ("\xe2\x80\x94"), slot, juce::Justification::centred, false);
        }
    }

}

void ChannelStrip::drawInsertRack (juce::Graphics& g, juce::Colour head)
{
    using namespace channel_strip_paint_detail;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (rackArea);

    // The slots' wells and frames are in the card's picture; a hovered chip lightens its well.
    if (juce::isPositiveAndBelow (hoveredChip, rackSlots.size()))
    {
        // The hover tint of a chip is laid over the picture instead of being part of its key, so
        // moving across chips creates no new pictures. The index test above also covers -1, and
        // the area test makes sure that chip and slot belong together.
        const auto slot = rackSlots[hoveredChip];

        if (slot.getHeight() > 0 && slot.intersects (rackArea) && hoveredChip < (int) chips.size()
            && chips[(size_t) hoveredChip].area == slot)
        {
            g.setColour (juce::Colours::white.withAlpha (0.03f));
            g.fillRoundedRectangle (slot.toFloat(), 2.0f);
        }
    }

    const juce::Colour amber (caution);

    for (const auto& chip : chips)
    {
        const auto a = chip.area;

        if (a.isEmpty() || ! a.intersects (rackArea))
            continue;

        // The lamp turns fully amber at a glow of 1, while the label stops at 0.8 and keeps a
        // fifth of its own colour.
        const float glow = glowOfChip (chip);
        auto lamp = chip.enabled ? head : juce::Colour (bypassedLamp);

        if (glow > 0.01f)
            lamp = lamp.interpolatedWith (amber, juce::jmin (glow, 1.0f));

        // The lamp is 5 px wide, centred on the chip's height, and ends 11 px in, which leaves 4
        // px before the label at 15.
        const float lx = (float) a.getX() + 6.0f, ly = (float) a.getY() + (float) a.getHeight() * 0.5f - 2.5f;

        // Only an enabled device gets the halo, so a bypassed one differs in shape as well as in
        // colour, even while it glows.
        if (chip.enabled)
        {
            g.setColour (lamp.withAlpha (0.3f));
            g.fillEllipse (lx - 2.0f, ly - 2.0f, 9.0f, 9.0f);
        }

        g.setColour (lamp);
        g.fillEllipse (lx, ly, 5.0f, 5.0f);

        auto labelColour = chip.enabled ? PelPalette::text : PelPalette::textFaint;

        if (glow > 0.01f)
            labelColour = labelColour.interpolatedWith (amber, juce::jmin (glow, 0.8f));

        const auto label = deviceLabel (chip.type).toUpperCase();
        // At least 3, so that room - 3 below is never negative. A chip 60 px wide leaves 42 px for
        // its text.
        const int room = juce::jmax (a.getWidth() - 15, 3);
        juce::Font font (9.0f, juce::Font::bold);

        // A label that is too wide gets one smaller size. If it still does not fit, drawText
        // shortens it with an ellipsis.
        if (font.getStringWidthFloat (label) > (float) (room - 3))
            font = juce::Font (8.0f, juce::Font::bold);

        g.setColour (labelColour);
        g.setFont (font);
        g.drawText (label, a.getX() + 15, a.getY(), room - 3, a.getHeight(), juce::Justification::centredLeft, true);
    }

    const int rh = rackArea.getHeight();

    if (rackContentHeight > rh)
    {
        const float x = (float) rackArea.getRight() - 3.0f;
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (x, (float) rackArea.getY(), 2.0f, (float) rh, 1.0f);
        // The thumb's length is to the rack's height as that height is to the content. With 100 px
        // of rack and 250 of content it is 40 px long, and a scroll of 75 out of 150 puts it 30 px
        // down. The test above keeps the divisor on the next line greater than zero.
        const float len = juce::jmax ((float) rh * (float) rh / (float) rackContentHeight, 12.0f);
        const float at = (float) rackArea.getY() + ((float) rh - len) * (float) rackScrollRounded / (float) (rackContentHeight - rh);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRoundedRectangle (x, at, 2.0f, len, 1.0f);
    }
}

void ChannelStrip::drawHistoryWall (juce::Graphics& g, juce::Colour c)
{
    using namespace channel_strip_paint_detail;
    const auto area = historyArea.toFloat();
    const float wx = area.getX(), wy = area.getY(), ww = area.getWidth(), wh = area.getHeight();

    g.setColour (PelPalette::lcd);
    g.fillRect (area);

    g.setColour (PelPalette::grid.withAlpha (0.5f));

    // The wall spans 66 dB from +6 down to -60, so an eleventh of its height is 6 dB. The odd
    // elevenths are 0, -12, -24, -36 and -48 dB and have to move if the range in rowOf changes.
    for (int k : { 1, 3, 5, 7, 9 })
        g.fillRect (wx + 1.0f, wy + wh * (float) k / 11.0f, ww - 2.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.28f));

    for (float r = wy + 1.0f; r < wy + wh; r += 3.0f)
        g.fillRect (wx, r, ww, 1.0f);

    // A straight dB scale: in a wall 110 px high, 0 dB lies 10 px down and -27 dB in the middle.
    // Levels over +6 stop at the top edge and those under -60 at the bottom.
    auto rowOf = [wy, wh] (float v) { return wy + wh * (v < -60.0f ? 1.0f : (6.0f - juce::jmin (v, 6.0f)) / 66.0f); };
    // Spreads the values evenly from 1 px inside the left edge to 1 px inside the right one, which
    // needs a historyLength of at least 2.
    auto xOf = [wx, ww] (int j) { return wx + 1.0f + (ww - 2.0f) * (float) j / (float) (historyLength - 1); };
    // The history is a ring and historyIndex its oldest value, so j = 0 is the oldest at the left
    // and the last j the newest at the right. With 8 values and an index of 5 the order read is 5,
    // 6, 7, 0, 1, 2, 3, 4.
    auto slot = [this] (int j) { return (size_t) ((historyIndex + j) % historyLength); };

    juce::Path rmsLine, peakLine;

    for (int j = 0; j < historyLength; ++j)
    {
        const auto i = slot (j);
        const juce::Point<float> r (xOf (j), rowOf (levelHistory[i])), p (xOf (j), rowOf (peakHistory[i]));

        if (j == 0)
        {
            rmsLine.startNewSubPath (r);
            peakLine.startNewSubPath (p);
        }
        else
        {
            rmsLine.lineTo (r);
            peakLine.lineTo (p);
        }
    }

    // The fill works on a copy that is closed along the bottom. rmsLine itself stays open, or its
    // strokes below would also outline the sides and the floor.
    auto rmsArea = rmsLine;
    rmsArea.lineTo (wx + ww - 1.0f, wy + wh - 1.0f);
    rmsArea.lineTo (wx + 1.0f, wy + wh - 1.0f);
    rmsArea.closeSubPath();
    g.setColour (c.withAlpha (0.16f));
    g.fillPath (rmsArea);
    g.setColour (c.withAlpha (0.3f));
    // The wide faint stroke goes under the thin full one and gives the line a soft edge.
    g.strokePath (rmsLine, juce::PathStrokeType (2.6f));
    g.setColour (c);
    g.strokePath (rmsLine, juce::PathStrokeType (1.1f));
    g.setColour (c.withAlpha (0.45f));
    g.strokePath (peakLine, juce::PathStrokeType (1.0f));

    g.setFont (juce::Font (11.0f, juce::Font::bold));

    for (int j = 1; j < historyLength; ++j)
    {
        // Only the start of a run is marked: values 0 1 1 0 1 give lines at the second and the
        // fifth. The loop begins at 1 because each value is compared with the one before, so a run
        // already going at the left edge gets no line.
        if (historyMarks[slot (j)] == 0 || historyMarks[slot (j - 1)] != 0)
            continue;

        const float x = xOf (j);
        g.setColour (juce::Colour (caution).withAlpha (0.8f));

        for (float row = wy + 2.0f; row < wy + wh - 2.0f; row += 6.0f)
            g.fillRect (x, row, 1.0f, 3.0f);

        g.drawText (juce::String::fromUTF8 ("\xe2\x9c\xa6"), (int) x + 2, (int) wy + 2, 10, 8, juce::Justification::left, false);
    }

    g.setColour (PelPalette::lcdText.withAlpha (0.25f));
    g.fillRect (wx + ww - 2.0f, wy, 2.0f, wh);

    // The same limit of 0.05 dB as for the bar in paint(), so figure and bar appear together. The
    // minus is part of the text because gainReductionDb counts reduction as positive.
    if (gainReductionDb > 0.05f)
    {
        g.setColour (juce::Colour (caution));
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.drawText ("GR -" + juce::String (gainReductionDb, 1),
                    juce::Rectangle<float> (wx + 4.0f, wy + 2.0f, juce::jmax (ww - 8.0f, 0.0f), juce::jmax (wh - 4.0f, 0.0f)),
                    juce::Justification::topRight, false);
    }

    g.setColour (juce::Colour (wellLine));
    // Drawn last, so the outline covers the ends of the curves and the light edge at the right.
    g.drawRect (area, 1.0f);
}

void ChannelStrip::paintOverChildren (juce::Graphics& g)
{
    using namespace channel_strip_paint_detail;
    const juce::Rectangle<float> r (2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0), (float) juce::jmax (getHeight() - 4, 0));
    const auto& glow = agentglow::Registry::global();
    // The stronger of the two glows is drawn once; drawing both would add them up where they
    // overlap. Being over the children, it is not hidden by the fader or the buttons.
    agentglow::drawGlow (g, r, juce::jmax (glow.level ("track:" + key), glow.level ("fader:" + key)), 4.0f);

    if (dropHover)
    {
        g.setColour (PelPalette::accent.withAlpha (0.85f));
        g.drawRoundedRectangle (r, 2.0f, 2.0f);
    }

    // A band across the meter at a level of its scale, with a word in it.
    const auto meterBand = [&] (float db, const juce::String& word, juce::uint32 ink)
    {
        // A meter under 41 px high gets no band, since 12 px of band would cover too much of it.
        if (meterArea.getWidth() < 1 || meterArea.getHeight() < 41)
            return;

        const DbScale scale (meterArea, scaleMargin());
        // db counts up from the bottom of the scale as a plain share of 66, without dbPosition.
        // The 6 px centre the band on its row: with base 290 and span 180, a value of 30 gives a
        // row of 208 and a band from 202 to 214.
        const float y = scale.base - scale.span * db / 66.0f - 6.0f;
        const juce::Rectangle<float> band ((float) meterArea.getX(), y, (float) meterArea.getWidth(), 12.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.fillRoundedRectangle (band, 2.0f);
        g.setColour (juce::Colour (ink));
        g.setFont (juce::Font (meterArea.getWidth() < 44 ? 7.5f : 9.0f, juce::Font::bold));
        g.drawText (word, band.toNearestInt(), juce::Justification::centred, false);
    };

    if (frozenBy.isNotEmpty())
        meterBand (30.0f, "FROZEN", frozenInk);

    // Sits lower than the frozen band, 12 against 30, so both can show at once: from a span of 44
    // px on they no longer overlap. The short wording and the smaller font switch at the same
    // width of 44 px.
    if (instrumentOff)
        meterBand (12.0f, meterArea.getWidth() < 44 ? "INST OFF" : "INSTRUMENT OFF", instrumentOffInk);

    // The ring lies 1.5 px outside the fader's bounds, where the fader could not paint it itself.
    // A hidden or empty fader gets none, or a ring would stand around nothing.
    if (ganged && fader.isVisible() && ! fader.getBounds().isEmpty())
    {
        g.setColour (PelPalette::accent);
        g.drawRoundedRectangle (fader.getBounds().toFloat().expanded (1.5f), 3.0f, 1.5f);
    }
}
