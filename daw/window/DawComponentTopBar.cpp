// The window's own background and top band: a display in the style of a hardware LCD at the
// band's right end (CLIP lamp, processor load, MIDI lamps with the typing keyboard's state,
// the engineer's status), three clickable parts of it, and the rest of the band acting as
// the window's title bar (dragging moves the window, a double-click zooms it).
#include "daw/window/DawComponent.h"

#include "daw/look/PelPalette.h"
#include "daw/window/LoadMeterLook.h"
#include "daw/window/StatusLineFit.h"
#include "daw/window/WindowZoom.h"

#include <cmath>

namespace dawcomponent_topbar_detail
{

    // The height of the strip that is filled as the top bar and that takes window drags and
    // zooming double-clicks. The dark line at y 37 and the notice's 38 pixel box in paint() repeat
    // this size as plain numbers, so all of them have to change together.
    constexpr int bandHeight = 38;
    const juce::Colour amber { 0xFFE8913A }, green { 0xFF7BE0A0 }, lampRed { 0xFFFF5449 }, loadRed { 0xFFD24B4B };

    juce::Font boldFont (float size)
    {
        return juce::Font (size, juce::Font::bold);
    }

    juce::Colour loadColour (float load)
    {
        // Both limits are exclusive: 0.7 gives amber, while exactly 0.85 is still amber and
        // exactly 0.6 still green. Only the percentage readout takes its colour from here; the
        // segments are coloured by position.
        return load > 0.85f ? loadRed : load > 0.6f ? amber : green;
    }

    void divider (juce::Graphics& g, int x, int y, int h)
    {
        // The line stops 7 pixels short at top and bottom, so a height of 30 gives a 16 pixel line
        // and a height of 14 or less gives none.
        g.setColour (PelPalette::lcdText.withAlpha (0.1f));
        g.fillRect (x, y + 7, 1, std::max (0, h - 14));
    }
}

void DawComponent::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    paintTopBar (g);

    // What a hosted plug-in lost, in the band left of the display.
    if (noticeText.isNotEmpty() && lcdArea.getX() > 300)
    {
        // Drawn after paintTopBar(), whose fill would otherwise cover it. With the display
        // starting at x 700 the text gets a 384 by 34 box, in at most two lines.
        g.setColour (PelPalette::accent);
        g.drawFittedText (noticeText, juce::Rectangle<int> (300, 0, lcdArea.getX() - 300, 38).reduced (8, 2),
                          juce::Justification::centredRight, 2);
    }

    if (mixerDividerX > 0 && bottomArea.getWidth() > 0 && bottomArea.getHeight() > 0)
    {
        g.setColour (PelPalette::border);
        g.fillRect (mixerDividerX, bottomArea.getY(), 1, bottomArea.getHeight());
    }
}

// Lays the parts out from right to left. "left" is the width not yet handed out, and each part and
// gap takes at most what remains, so a narrow display shrinks the later parts to nothing instead
// of going negative. At a width of 300 it starts at 294, the lamp leaves 260, the load meter 176,
// the MIDI part 128, and the engineer gets the last 112.
void DawComponent::paintTopBar (juce::Graphics& g)
{
    using namespace dawcomponent_topbar_detail;
    const int W = getWidth();

    g.setColour (PelPalette::lcd);
    g.fillRect (0, 0, W, std::min (getHeight(), bandHeight));
    g.setColour (juce::Colours::white.withAlpha (0.03f));
    g.fillRect (0, 0, W, 1);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0, 37, W, 1);

    // The hit areas are rebuilt by each paint, and the mouse handlers and tooltips read those of
    // the last one. Clearing them before the early return means that a display without size leaves
    // nothing clickable.
    cpuHitArea = clipHitArea = engineerHitArea = {};
    const int x = lcdArea.getX(), y = lcdArea.getY(), w = lcdArea.getWidth(), h = lcdArea.getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    int left = std::max (0, w - 6);

    // CLIP: red over 0 dBTP, amber over the export ceiling, until acknowledged or timed out.
    {
        const int cw = std::min (left, 34);
        left -= cw;
        clipHitArea = { x + left, y, cw, h };

        if (clipHovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (clipHitArea.toFloat().reduced (1.0f), 2.5f);
        }

        // Red wins while both hold times are running, and amber shows only once the red one has
        // ended.
        const bool red = now < clipRedUntil, lit = red || now < clipAmberUntil;
        const auto lamp = red ? lampRed : lit ? amber : juce::Colours::white.withAlpha (0.2f);
        const juce::Point<float> centre ((float) clipHitArea.getCentreX(), (float) (y + h / 2 - 4));

        if (lit)
        {
            // A radial glow that reaches zero 10 pixels out, exactly at the edge of the 20 pixel
            // circle, so no rim shows.
            g.setGradientFill (juce::ColourGradient (lamp.withAlpha (0.45f), centre, lamp.withAlpha (0.0f),
                                                     centre.translated (10.0f, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (centre));
        }

        g.setColour (lamp);
        g.fillEllipse (juce::Rectangle<float> (7.5f, 7.5f).withCentre (centre));
        g.setColour (PelPalette::textDim);
        g.setFont (boldFont (8.0f));
        g.drawText ("CLIP", x + left, y + h - 11, cw, 11, juce::Justification::centredTop, false);
    }

    // The processor load: twelve segments and a falling peak mark.
    left -= std::min (left, 8);
    {
        const int lw = std::min (left, 76);
        left -= lw;
        const int px = x + left;
        cpuHitArea = { px, y, lw, h };
        const float load = juce::jlimit (0.0f, 1.0f, cpuLoad);
        const auto colour = loadColour (load);

        g.setColour (PelPalette::textDim);
        g.setFont (boldFont (8.0f));
        g.drawText ("CPU", px + 6, y + h - 11, std::max (0, lw - 6), 11, juce::Justification::topLeft, false);

        if (showCpuPercent)
        {
            const auto text = juce::String (load * 100.0f, 1) + "%";
            // The caption's row plus the ascent of the caption's own font, so that the larger
            // number stands on the same baseline as "CPU".
            const int baseline = y + h - 11 + juce::roundToInt (boldFont (8.0f).getAscent());
            g.setFont (boldFont (11.0f));

            // The number is drawn three times: two faint copies one pixel to either side as a
            // glow, then the solid one, which has to come last to lie on top.
            for (auto [inset, alpha] : { std::pair<int, float> { 9, 0.22f }, { 7, 0.22f }, { 8, 1.0f } })
            {
                g.setColour (colour.withAlpha (alpha));
                g.drawSingleLineText (text, px + lw - inset, baseline, juce::Justification::right);
            }
        }

        const float span = (float) (lw - 14);
        const int segments = loadmeterlook::segmentsLit (load);

        // The colour follows the position: segments 0 to 7 are green, 8 and 9 amber, 10 and 11
        // red. Unlit ones keep a faint tint of it. At the full width of 76 the span is 62, so a
        // segment starts about every 5.2 pixels and is about 3.7 wide.
        for (int i = 0; i < 12; ++i)
        {
            const auto segment = i >= 10 ? loadRed : i >= 8 ? amber : green;
            g.setColour (i < segments ? segment : segment.withAlpha (0.13f));
            g.fillRoundedRectangle ((float) px + 6.0f + (float) i * span / 12.0f, (float) (y + h / 2 - 4),
                                    span / 12.0f - 1.5f, 4.0f, 1.0f);
        }

        if (const float peak = juce::jlimit (0.0f, 1.0f, cpuPeak); peak > loadmeterlook::peakShownAbove)
        {
            g.setColour (juce::Colours::white.withAlpha (0.75f));
            // The mark is 1.5 pixels wide and travels over the span less that width, so a peak of
            // 1.0 ends flush with the span instead of passing it.
            g.fillRect ((float) px + 6.0f + (span - 1.5f) * peak, (float) (y + h / 2 - 5), 1.5f, 6.0f);
        }

        divider (g, px, y, h);
    }

    // The MIDI lamps and the typing keyboard's octave.
    left -= std::min (left, 8);
    {
        const int mw = std::min (left, 40);
        left -= mw;
        const int mx = x + left;
        const float cx = (float) mx + (float) mw / 2.0f;

        // The upper lamp is for incoming notes; tickLamps() lights the lower one while the
        // transport plays and an enabled MIDI output sends clock or timecode.
        for (auto [lampOn, dy] : { std::pair<bool, int> { midiInLamp, -4 }, { midiSecondLamp, 4 } })
        {
            g.setColour (lampOn ? PelPalette::lcdText : PelPalette::lcdText.withAlpha (0.28f));
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ cx, (float) (y + h / 2 - 5 + dy) }));
        }

        g.setFont (boldFont (8.0f));

        g.setColour (computerKeyboard.on ? PelPalette::accent : PelPalette::textDim);
        g.drawText (midiLabel(), mx, y + h - 11, mw, 11, juce::Justification::centredTop, false);

        divider (g, mx, y, h);
    }

    // The engineer: its name, a fresh status for five seconds, or the busy turn's line.
    left -= std::min (left, 16);
    {
        // A held notice (a damaged file kept aside) stays until the user has seen it.
        const bool held = heldNotice.isNotEmpty();
        // A held notice outranks a busy turn, and a busy turn outranks the short-lived messages.
        // When a notice is held, idleDisplayText() returns it first, so idleText is then the
        // notice itself.
        const bool busy = ! held && agentTurnBusy();
        const auto idleText = busy ? juce::String() : idleDisplayText();
        const bool fresh = held || idleText.isNotEmpty();
        const juce::Rectangle<int> part (x, y, left, h);
        auto hitWidth = 240;

        if (! busy && ! fresh)
        {
            hitWidth = 96;
            g.setColour (amber.withAlpha (0.38f));
            g.setFont (boldFont (10.5f).withExtraKerningFactor (0.12f));
            g.drawText ("ENGINEER", part, juce::Justification::centredRight, true);
        }
        else
        {
            // The sine is mapped to 0..1 and then to 0.55..0.90, so busy text pulses without
            // vanishing. tickStatusFreshness() adds 0.2 to the phase per tick, about 31 ticks for
            // one cycle. Other text stays at 0.92.
            const float alpha = busy ? juce::jlimit (0.0f, 1.0f, (std::sin (engineerPulse) * 0.5f + 0.5f) * 0.35f + 0.55f) : 0.92f;
            const auto text = ! busy ? idleText : statusText.isEmpty() ? juce::String::fromUTF8 ("working\xe2\x80\xa6") : shownStatusText();
            const auto font = dawui::statusLineFont();
            const auto box = dawui::statusLineBoxOf (*this, text);

            if (dawui::statusLineReadsWhole (text, font, box))
            {
                // Wrapped at words into the lines the display holds, none squeezed or cut.
                const auto layout = dawui::statusLineLayout (text, font, (float) box.getWidth(), amber.withAlpha (alpha));
                layout.draw (g, box.toFloat().withSizeKeepingCentre ((float) box.getWidth(), layout.getHeight()));
            }
            else
            {
                g.setColour (amber.withAlpha (alpha));
                g.setFont (font);
                // The fallback for text that does not fit whole: two lines at most, squeezed to no
                // less than 0.8 of its width, and cut after that.
                g.drawFittedText (text, box, juce::Justification::centredRight, 2, 0.8f);
            }
        }

        // Keeps the right-hand end of the part, where the text sits: with 300 pixels left and a
        // hit width of 96, 204 are trimmed off. A part narrower than the hit width is clickable
        // throughout.
        engineerHitArea = part.withTrimmedLeft (std::max (0, left - hitWidth));
    }
}

// The text counts for less than 5000 ms. tickStatusFreshness() goes on repainting until 5200 ms,
// so that a paint falls after the expiry and wipes it; the second limit must stay above the first.
juce::String DawComponent::freshStatusBarText() const
{
    const auto now = nowMs();
    // The signed difference keeps the order right when the 32-bit millisecond counter wraps: a bar
    // text set at 5 against a status set at 4294967290 gives 11, so it is newer. A tie goes to the
    // bar text, and a time of 0 means that nothing was set.
    const bool newer = statusAt == 0 || (juce::int32) (statusBarSetAt - statusAt) >= 0;

    if (statusBarSetAt == 0 || statusBarText.isEmpty() || statusBarText == "idle" || ! newer || now - statusBarSetAt >= 5000)
        return {};

    return statusBarText;
}

// Picks one text in order of rank: the held notice, which has no time limit here, then the top-bar
// message, then the status line if it is under 5000 ms old. An empty result makes the display show
// the resting name.
juce::String DawComponent::idleDisplayText() const
{
    if (heldNotice.isNotEmpty())
        return heldNotice;

    if (const auto bar = freshStatusBarText(); bar.isNotEmpty())
        return bar;

    const bool fresh = statusAt != 0 && statusText.isNotEmpty() && statusText != "idle" && nowMs() - statusAt < 5000;
    return fresh ? statusText : juce::String();
}

juce::String DawComponent::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String DawComponent::midiLabel() const
{
    // Octave 0 gives note 60, named with middle C as C3, so the label reads "KEYS C3"; octave 1
    // gives 72 and "KEYS C4".
    if (computerKeyboard.on)
        return "KEYS " + juce::MidiMessage::getMidiNoteName (computerKeyboard.octave * 12 + 60, true, true, 3);

    return "MIDI";
}

juce::String DawComponent::tooltipAt (juce::Point<int> at) const
{
    if (clipHitArea.contains (at))
        return juce::String::fromUTF8 ("CLIP \xe2\x80\x94 lights red when the master went over 0 dBTP, amber when it went over the export ceiling.")
               + "\nClick to acknowledge it.";

    if (cpuHitArea.contains (at))
        return juce::String::fromUTF8 ("CPU / LUFS \xe2\x80\x94 click to swap the readout between processor load and the master's loudness.");

    if (engineerHitArea.contains (at))
        return juce::String::fromUTF8 ("ENGINEER \xe2\x80\x94 click to open the Engineer and type to it.");

    return {};
}

void DawComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    const bool overPart = cpuHitArea.contains (at) || clipHitArea.contains (at) || engineerHitArea.contains (at);
    setMouseCursor (overPart ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Repaints only when the pointer crosses the lamp's edge, not on every move.
    if (const bool over = clipHitArea.contains (at); over != clipHovered)
    {
        clipHovered = over;
        repaint (clipHitArea);
    }
}

void DawComponent::mouseExit (const juce::MouseEvent&)
{
    // A pointer that leaves the component straight from the lamp sends no further move here, so
    // the highlight has to be cleared on exit.
    if (clipHovered)
    {
        clipHovered = false;
        repaint (clipHitArea);
    }
}

void DawComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // Cleared on every press, so that a press on one of the parts cannot carry on an earlier
    // window drag. The parts are tested before the band because they lie inside it.
    draggingWindow = false;

    if (cpuHitArea.contains (at))
    {
        showCpuPercent = ! showCpuPercent;
        repaint (cpuHitArea);
    }
    else if (clipHitArea.contains (at))
    {
        // Acknowledged: dark at once, whatever the hold time left.
        clipRedUntil = clipAmberUntil = 0;
        repaint (clipHitArea);
    }
    else if (engineerHitArea.contains (at))
    {
        openEngineerFromTopBar();
    }
    else if (at.y < dawcomponent_topbar_detail::bandHeight)
    {
        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        {
            // Records where in the window the press fell. The flag is set only after this, so
            // mouseDrag() never moves a window whose drag was not started.
            windowDragger.startDraggingComponent (top, e.getEventRelativeTo (top));
            draggingWindow = true;
        }
    }
}

void DawComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingWindow)
        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
            windowDragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
}

void DawComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();

    // The presses of a double-click have already reached mouseDown(), so on a part they have acted
    // there, and the window must not zoom as well.
    if (at.y < dawcomponent_topbar_detail::bandHeight && ! cpuHitArea.contains (at) && ! clipHitArea.contains (at)
        && ! engineerHitArea.contains (at))
        dawmac::zoomWindow (getTopLevelComponent());
}

void DawComponent::openEngineerFromTopBar()
{
    // The raw pointer is not leaked: the object is reference-counted, and the juce::var made from
    // it below holds it and releases it.
    auto* args = new juce::DynamicObject();
    args->setProperty ("on", true);
    invokeCommand (10912, juce::var (args));
}
