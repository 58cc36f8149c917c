/*
 * Lays the strip's boxes out from left to right and puts level meters in some of the gaps between
 * them. layOutGutterMeters walks stripOrder and leaves one slot per box in gutterSlots, null where
 * no meter belongs; layoutStrip then reads the slots by the same index, so it has to run after the
 * meters are rebuilt for the current order. The meters' tap numbers are engine stages read from
 * the monitor's entrySlot table.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"

int DeviceChainView::stageOfEntry (int index) const
{
    // An index outside the slot table reads as stage 0, which boxTap and sharesStage both take as
    // no stage.
    if (! juce::isPositiveAndBelow (index, (int) host.getMonitor().entrySlot.size()))
        return 0;

    return host.getMonitor().entrySlot[(size_t) index].load (std::memory_order_relaxed);
}

int DeviceChainView::lastEntryOfType (const juce::String& type) const
{
    const auto chain = host.getMonitor().getChain();
    int found = -1;

    if (const auto* entries = chain.getProperty ("entries", {}).getArray())
        for (int i = 0; i < entries->size(); ++i)
            if (entries->getReference (i).getProperty ("type", {}).toString() == type)
                found = i;

    return found;
}

int DeviceChainView::boxTap (const juce::Component* box) const
{
    int index = -1;

    if (auto* d = dynamic_cast<const DeviceBox*> (box))
        index = d->chainIndex;
    else if (box != nullptr && box == eqBox.get())
        index = lastEntryOfType ("eq");
    else if (box != nullptr && box == dynEqBox.get())
        index = lastEntryOfType ("dynamic_eq");
    else
        return -1;

    if (index < 0 || index > 127)
        return -1;

    const int stage = stageOfEntry (index);
    return stage < 1 ? -1 : stage;
}

namespace chain_view_layout_detail
{
    /** A device box that runs in the same engine stage as the entry before it. */
    bool sharesStage (const DeviceChainView& view, const juce::Component* c)
    {
        // The first entry has no predecessor to share with. Entries 3 and 4 both in stage 2 give
        // true for entry 4; two entries in stage 0 do not count as sharing.
        auto* d = dynamic_cast<const DeviceChainView::DeviceBox*> (c);

        if (d == nullptr || d->chainIndex < 1 || d->chainIndex > 127)
            return false;

        const int stage = view.stageOfEntry (d->chainIndex);
        return stage > 0 && stage == view.stageOfEntry (d->chainIndex - 1);
    }
}

juce::String DeviceChainView::currentGutterTapSig() const
{
    // Taps 1 and 1 in one shared stage, then a box without a tap, give "1,1=,-1,".
    juce::String sig;

    for (auto* c : stripOrder)
    {
        sig << boxTap (c);

        if (chain_view_layout_detail::sharesStage (*this, c))
            sig << "=";

        sig << ",";
    }

    return sig;
}

void DeviceChainView::layOutGutterMeters()
{
    gutterMeters.clear();
    gutterSlots.clear();
    gutterTapSig = {};

    if (isZoomView())
        return;

    outputMeterOff = std::any_of (stripOrder.begin(), stripOrder.end(), [] (juce::Component* c)
    {
        auto* p = dynamic_cast<PluginBox*> (c);
        return p != nullptr && p->isEffect();
    });

    // After a hosted effect no meter is placed until a box with a tap has been passed. With eq
    // (tap 1), effect, device (tap 3) and device (tap 4), the meters stand before the eq, reading
    // tap 0, and before the last device, reading tap 3.
    bool afterHosted = false;
    int lastTap = -1;

    for (auto* c : stripOrder)
    {
        const int tap = boxTap (c);
        auto* plugin = dynamic_cast<PluginBox*> (c);
        bool sameTap = false;

        if (plugin != nullptr && plugin->isEffect())
        {
            lastTap = -1;
            sameTap = true;
            afterHosted = true;
        }
        else if (plugin != nullptr && plugin->kind == "arp")
        {
            sameTap = afterHosted;
        }
        else if (afterHosted)
        {
            sameTap = true;
        }
        else
        {
            sameTap = chain_view_layout_detail::sharesStage (*this, c);
        }

        const bool wantsMeter = plugin == nullptr ? ! sameTap : (! sameTap && lastTap >= 0);
        BoundaryMeter* meter = nullptr;

        if (wantsMeter)
        {
            meter = gutterMeters.add (new BoundaryMeter (lastTap >= 0 ? lastTap : 0));
            strip.addAndMakeVisible (*meter);
        }

        // Null is pushed too, so that the slot index stays equal to the strip index.
        gutterSlots.push_back (meter);

        if (tap >= 0)
        {
            lastTap = tap;

            if (plugin == nullptr)
                afterHosted = false;
        }
    }

    gutterTapSig = currentGutterTapSig();
}

namespace chain_view_layout_detail
{
    int widthOf (const juce::Component* c)
    {
        // Boxes give their own width, because getWidth may still hold a width stretched by an
        // earlier zoom layout.
        if (auto* d = dynamic_cast<const DeviceChainView::DeviceBox*> (c))
            return d->boxWidth();

        if (auto* p = dynamic_cast<const DeviceChainView::PluginBox*> (c))
            return p->boxWidth();

        if (auto* b = dynamic_cast<const BankBoxFrame*> (c))
            return b->boxWidth();

        return c != nullptr ? c->getWidth() : 0;
    }
}

void DeviceChainView::layoutStrip()
{
    if (strip.reorderMark != -1)
    {
        const int was = strip.reorderMark;
        strip.reorderMark = -1;

        if (was >= 0)
            strip.repaint (was - 3, 0, 6, strip.getHeight());
    }

    const int h = juce::jmax (getHeight(), 10);
    const int n = (int) stripOrder.size();
    std::vector<int> widths;
    widths.reserve ((size_t) n);
    int total = 0;

    for (auto* c : stripOrder)
    {
        widths.push_back (chain_view_layout_detail::widthOf (c));
        total += widths.back();
    }

    double scale = 1.0;

    // Zoom stretches the boxes to fill the viewport and never shrinks them. Two boxes totalling
    // 490 in a viewport of 1000 get (1000 - 12 - 8) / 490 = 2.0.
    if (isZoomView() && total > 0)
        scale = juce::jmax ((double) (juce::jmax (viewport.getWidth(), 10) - 6 * n - 8) / (double) total, 1.0);

    int x = 6;

    // The add tile leads the strip, so it stays where it is as the chain fills and no
    // device's controls ever come to lie where it was.
    if (! isZoomView())
    {
        addTile.setBounds (x, 4, 26, h - 8);
        x += 32;
    }

    for (int i = 0; i < n; ++i)
    {
        // gutterSlots is empty in the zoom view, hence the bounds test.
        if (i < (int) gutterSlots.size() && gutterSlots[(size_t) i] != nullptr)
        {
            gutterSlots[(size_t) i]->setBounds (x, 8, 8, h - 16);
            x += 14;
        }

        const int w = juce::roundToInt (scale * widths[(size_t) i]);
        stripOrder[(size_t) i]->setBounds (x, 4, w, h - 8);
        x += w + 6;
    }

    if (! isZoomView())
    {
        strip.setSize (juce::jmax (x, getWidth()), h);
    }
    else
    {
        addTile.setVisible (false);
        strip.setSize (juce::jmax (x, viewport.getWidth()), h);
    }
}

void DeviceChainView::showLfoMenu (DeviceBox& box)
{
    ++lfoMenuRequests;
    box.showLfoMenu();
}
