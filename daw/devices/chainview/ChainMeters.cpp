/*
 * Smooths tap readings into the levels the chain view draws, paints the delta chip and looks up
 * one device's live gain reduction. Smoothing keeps its state in the record passed in, so levels
 * fall by a fixed step for each call, whatever time has passed. The gain-reduction lookup bypasses
 * those records and reads the monitor's atomics directly.
 */
#include "daw/devices/chainview/ChainMeters.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

void chainmeters::follow (Ballistics& b, const TapReading& r, bool feeding, juce::uint32 nowMs)
{
    const float p = juce::jmax (r.peakL, r.peakR);

    if (! feeding)
    {
        b.peakL = r.peakL;
        b.peakR = r.peakR;
        b.rmsL = r.rmsL;
        b.rmsR = r.rmsR;
        b.delta = r.delta;
        b.peakHold = p;
        b.holdAtMs = 0;
        return;
    }

    // A level at -10 dB with a reading of -40 dB stands at -11.1 dB after this call.
    constexpr float fall = 1.1f;
    b.peakL = juce::jmax (r.peakL, b.peakL - fall);
    b.peakR = juce::jmax (r.peakR, b.peakR - fall);
    b.rmsL = juce::jmax (r.rmsL, b.rmsL - fall);
    b.rmsR = juce::jmax (r.rmsR, b.rmsR - fall);
    // From 0 towards a steady -6 dB the delta goes to -0.9, then -1.665.
    b.delta += (r.delta - b.delta) * 0.15f;

    // The unsigned difference stays right when the millisecond counter wraps. An expired hold
    // jumps straight to the current peak instead of falling step by step.
    if (p >= b.peakHold || nowMs - b.holdAtMs > 1500u)
    {
        b.peakHold = p;
        b.holdAtMs = nowMs;
    }
}

juce::String chainmeters::deltaChipText (float delta, bool hasValue)
{
    if (! hasValue)
        return juce::String::fromUTF8 ("\xe2\x80\x94");

    return (delta >= 0.05f ? "+" : "") + juce::String (delta, 1);
}

void chainmeters::drawDeltaChip (juce::Graphics& g, juce::Rectangle<int> area, const Ballistics& b, bool hasValue)
{
    if (area.getWidth() > 0 && area.getHeight() > 0)
    {
        const auto r = area.toFloat();
        g.setColour (juce::Colour (0xff000000).withAlpha (0.26f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (0xffffffff).withAlpha (0.085f));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
    }

    // The text keeps its whole width, centred on the chip, also where the chip has none.
    const auto text = deltaChipText (b.delta, hasValue);
    const juce::Font font (9.5f, juce::Font::bold);
    const auto textArea = area.withSizeKeepingCentre (juce::jmax (area.getWidth(), font.getStringWidth (text) + 2), area.getHeight());

    if (hasValue)
    {
        hw::lcdValue (g, text, textArea, 9.5f, false, juce::Justification::centred, juce::Colours::transparentBlack);
        return;
    }

    g.setColour (PelPalette::textFaint);
    g.setFont (font);
    g.drawText (text, textArea, juce::Justification::centred, false);
}

float DeviceChainView::deviceGrDb (const juce::String& type, int occurrence) const
{
    using namespace monitorchain;
    const auto& m = host.getMonitor();
    // Relaxed loads suffice for display, but two values read together may stem from different
    // updates.
    const auto read = [] (const std::atomic<float>& a) { return a.load (std::memory_order_relaxed); };

    // Must precede the cast below, which would turn a negative number into a huge index.
    if (occurrence < 0)
        return 0.0f;

    const auto o = (size_t) occurrence;

    // The lower value is the stronger reduction: -3 and -5 give -5.
    if (type == "comp")
        return occurrence < kMaxInstances ? juce::jmin (read (m.compGrDb[o]), read (m.compSideGrDb[o])) : 0.0f;

    if (type == "deess")
        return occurrence < kMaxDeess ? read (m.deessGrDb[o]) : 0.0f;

    if (type == "limiter")
        return occurrence < kMaxInstances ? read (m.limGrDb[o]) : 0.0f;

    if (type == "dynamic_eq")
        return occurrence < kMaxDynEq ? read (m.dynEqGainDb[o]) : 0.0f;

    // The depth changes sign here, so a stored 6 is returned as -6.
    if (type == "duck")
        return occurrence < kMaxInstances ? -read (m.duckDepthDb[o]) : -0.0f;

    if (type == "gate")
        return occurrence < kMaxInstances ? read (m.gateGrDb[o]) : 0.0f;

    if (type == "mb_comp" || type == "ott")
    {
        if (occurrence >= kMaxInstances)
            return 0.0f;

        const auto& bands = type == "mb_comp" ? m.mbGainDb[o] : m.ottGainDb[o];
        const float lowest = juce::jmin (read (bands[0]), read (bands[1]), read (bands[2]));
        // With band gains of 2, 3 and 4 dB, "ott" returns 0 while "mb_comp" returns 2.
        return type == "ott" ? juce::jmin (lowest, 0.0f) : lowest;
    }

    return 0.0f;
}
