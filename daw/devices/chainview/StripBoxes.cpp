// The plug-in box as the strip needs it: a card with a title, power, removal and fold. Its
// body (previews, rack surfaces) is built on this frame by its own work.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

namespace strip_boxes_detail
{
    // The outline sits 1 px inside the box, and its size is held at zero or more, so a box
    // narrower than 2 px gives no negative rectangle.
    void paintSelection (juce::Graphics& g, const juce::Component& box)
    {
        g.setColour (PelPalette::accent.withAlpha (0.95f));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax ((float) box.getWidth() - 2.0f, 0.0f),
                                juce::jmax ((float) box.getHeight() - 2.0f, 0.0f), 3.0f, 1.6f);
    }
}

DeviceChainView::PluginBox::PluginBox (DeviceChainView& v, int i, const juce::String& n, const juce::String& f,
                                       const juce::String& k, bool q, const juce::var& e)
    : view (v), index (i), name (n), format (f), kind (k), quarantined (q), entry (e)
{
    setOpaque (true);
    hw::powerGlyph (powerButton, "Plug-in on / off");
    powerButton.setClickingTogglesState (true);
    // An entry without "enabled" counts as switched on.
    powerButton.setToggleState ((bool) entry.getProperty ("enabled", true), juce::dontSendNotification);
    // The button has already flipped when this runs, so its state is the wanted one.
    powerButton.onClick = [this] { view.powerFromBox ({}, -1, index, powerButton.getToggleState()); };
    addAndMakeVisible (powerButton);

    DeviceChainView::styleHeaderX (removeButton);
    removeButton.onClick = [this]
    {
        if (view.onRemovePlugin != nullptr)
            view.onRemovePlugin (index, name);
    };
    addAndMakeVisible (removeButton);
}

void DeviceChainView::PluginBox::setFolded (bool shouldFold)
{
    if (shouldFold == folded)
        return;

    folded = shouldFold;
    // resized() returns early for a folded box, so this line is what hides the × then; on
    // unfolding, resized() decides again and also hides it in the zoom view.
    removeButton.setVisible (! folded && ! (kind == "instrument" || isInstrument));
    resized();
    repaint();
}

int DeviceChainView::PluginBox::boxWidth() const
{
    if (folded)
        return 30;

    if (kind == "rack")
    {
        const int chains = juce::jmax (1, entry.getProperty ("rack", {}).getProperty ("chains", {}).size());
        // One chain gives 398, four give 1103, and five would give 1338 and stop at 1300. A
        // missing chain list counts as one chain.
        return juce::jmin (235 * chains + 163, 1300);
    }

    if (entry.getProperty ("drumkit", {}).isArray() || entry.getProperty ("sampler", {}).isObject())
        return 360;

    if (kind == "arp")
        return 236;

    return 156;
}

void DeviceChainView::PluginBox::syncHosted (const juce::var& hostedEntry)
{
    entry = hostedEntry;
    const bool on = (bool) entry.getProperty ("enabled", true);

    // Set without notification, since a refresh from outside must not run onClick and send the
    // power command back.
    if (powerButton.getToggleState() != on)
        powerButton.setToggleState (on, juce::dontSendNotification);

    latencyMs = (double) entry.getProperty ("latency_ms", 0.0);
    repaint();
}

void DeviceChainView::PluginBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (PelPalette::bg);
    hw::glassCard (g, juce::Rectangle<int> (1, 0, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(), 3.0f, 0.0f);
    // A quarantined plug-in is drawn unlit even while its power button is on.
    const bool lit = powerButton.getToggleState() && ! quarantined;

    if (folded)
    {
        view.paintFoldedStrip (g, getLocalBounds(), name, lit);
        return;
    }

    hw::deviceTitleBar (g, { 0, 0, w, juce::jmin (h, 22) }, name, lit, 28, 28);
    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (10.0f));
    g.drawText (format.isNotEmpty() ? format : kind, 6, 28, juce::jmax (0, w - 12), 14, juce::Justification::centredLeft, true);
}

void DeviceChainView::PluginBox::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children so the buttons do not cover the outline; it stops at the first
    // match, so a repeated key does not darken the translucent line.
    for (const auto& key : view.selection)
        if (key.isPlugin() && key.pluginIndex == index)
        {
            strip_boxes_detail::paintSelection (g, *this);
            break;
        }
}

void DeviceChainView::PluginBox::resized()
{
    const int w = getWidth(), h = getHeight();

    if (folded)
    {
        powerButton.setBounds ((w - 20) / 2, 5, 20, 20);
        return;
    }

    const int header = juce::jmin (h, 22), b = juce::jmin (w, 24);
    powerButton.setBounds ((b - 18) / 2, (header - 18) / 2, 18, 18);
    const int d = juce::jmin (w - b, 22);
    // Centres the 16 px × in the rightmost 22 px: a box 156 wide puts it at x 137.
    removeButton.setBounds (w - d + (d - 16) / 2, (header - 16) / 2, 16, 16);
    removeButton.setVisible (! view.isZoomView() && kind != "instrument" && ! isInstrument);
}

void DeviceChainView::PluginBox::mouseUp (const juce::MouseEvent& e)
{
    // Selection waits for the release, so a drag or a popup click leaves it alone.
    if (! e.mods.isPopupMenu() && ! e.mouseWasDraggedSinceMouseDown())
        view.selectPlugin (index, e.mods);
}

void DeviceChainView::PluginBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The title strip, or a folded box as a whole, toggles the fold. The strip is laid out
    // afterwards because boxWidth() has changed.
    if (folded || e.y < 22)
    {
        setFolded (view.toggleFoldKey (view.foldKey ("plugin:" + name, index)));
        view.layoutStrip();
    }
    else if (kind != "rack" && view.onOpenPluginEditor != nullptr)
    {
        view.onOpenPluginEditor (index);
    }
}
