/*
 * Sets up and takes down the chain view, and draws what surrounds the device boxes: the output
 * meter, the drop outline, the lock veil, the reorder mark and the add tile. The constructor
 * connects the listeners and buttons, and the destructor undoes the listeners before it clears the
 * boxes. resized sets meterArea, which painting and the meter's click both rely on. Presses inside
 * the view also pass through touchWatch, which opens a user edit named after the box that was hit.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/MonitorHost.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/ShowingCheck.h"
#include "daw/mixer/LevelMeter.h"

// One count shared by all views in the process; callers get the counter itself, not a copy.
std::atomic<int>& DeviceChainView::twinTouched()
{
    static std::atomic<int> count { 0 };
    return count;
}

DeviceChainView::DeviceChainView (MonitorHost& h) : host (h)
{
    setOpaque (true);
    // The true includes nested children, so touchWatch also hears presses on controls deep inside
    // the boxes.
    addMouseListener (&touchWatch, true);

    addAndMakeVisible (viewport);
    addChildComponent (veil);
    // The false keeps ownership here: strip is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&strip, false);
    // Only the horizontal bar is shown, and vertical scrolling stays off without one.
    viewport.setScrollBarsShown (false, true, false, false);

    addTile.onClick = [this] { showAddMenu(); };
    strip.addAndMakeVisible (addTile);

    styleHeaderX (closeButton);
    closeButton.setTooltip ("Close\nCollapses the expanded device back into the chain. The device itself stays.");
    closeButton.onClick = [this]
    {
        if (onCollapse != nullptr)
            onCollapse();
    };
    addChildComponent (closeButton);

    // Lets a double click on the bare strip reach this view. Without nested children, clicks on
    // the boxes do not arrive this way.
    strip.addMouseListener (this, false);
    pace.runFast();
}

DeviceChainView::~DeviceChainView()
{
    // Gestures are closed first, while the boxes they may belong to still exist. The predicate
    // accepts every one.
    closeOpenGestures ([] (const OpenGesture&) { return true; });
    stopTimer();
    removeMouseListener (&touchWatch);
    strip.removeMouseListener (this);
    // The boxes go before the strip they stand in, the band boxes before the device boxes.
    dynEqBox.reset();
    eqBox.reset();
    pluginBoxes.clear();
    deviceBoxes.clear();
    gutterMeters.clear();
}

void DeviceChainView::TouchWatch::mouseDown (const juce::MouseEvent& e)
{
    // Comes before the popup test, so a right click counts as a touch although it opens no edit.
    touch();

    if (e.mods.isPopupMenu())
        return;

    // The box under the press names the gesture's undo step.
    SelKey key;
    juce::String type;

    // Climbs from the pressed component towards the view and stops at the first box with a key, so
    // the innermost one names the step. A press outside the boxes leaves the type empty.
    for (auto* c = e.eventComponent; c != nullptr && c != &view; c = c->getParentComponent())
        if (view.keyForBox (c, key))
        {
            type = key.type;
            break;
        }

    view.openUserEdit (userEditName (type));
}

void DeviceChainView::resized()
{
    auto area = getLocalBounds();
    veil.setBounds (area);

    // The meter takes its width first: at 300 pixels the viewport gets 288 and the meter 12, while
    // at 8 the meter takes all of it.
    const int meterW = juce::jmin (12, area.getWidth());
    meterArea = area.removeFromRight (meterW);
    viewport.setBounds (area);
    layoutStrip();

    if (isZoomView())
    {
        // The button overlaps the viewport, so it has to be brought to the front. With a right
        // edge at 288 it spans 256 to 278.
        closeButton.setBounds (viewport.getRight() - 32, 4, 22, 22);
        closeButton.toFront (false);
    }
}

void DeviceChainView::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    drawOutputMeter (g);

    if (dragHover)
    {
        g.setColour (PelPalette::accent.withAlpha (0.85f));
        g.drawRect (getLocalBounds(), 2);
    }
}

void DeviceChainView::drawOutputMeter (juce::Graphics& g)
{
    if (meterArea.isEmpty())
        return;

    const auto r = meterArea;
    g.setColour (PelPalette::bg);
    g.fillRect (r);
    hw::glassCard (g, juce::Rectangle<int> (r.getX() + 1, r.getY(), juce::jmax (0, r.getWidth() - 2), juce::jmax (0, r.getHeight() - 2)).toFloat(),
                   3.0f, 0.0f);

    // The empty card is still drawn when the meter is off; only the levels are left out.
    if (outputMeterOff)
        return;

    const auto colour = trackColour != nullptr ? trackColour (nodeId) : juce::Colours::transparentBlack;
    drawLevelMeter (g, { r.getX() + 2, r.getY() + 3, juce::jmax (0, r.getWidth() - 4), juce::jmax (0, r.getHeight() - 6) },
                    outLevels[0], outLevels[1], outLevels[2], outLevels[3], outHeldDb, colour, outClipAtMs != 0 ? 1 : 0, 0, 6);
}

void DeviceChainView::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the strip arrive here too, with positions in the strip's coordinates, so they
    // must be turned away before comparing with meterArea.
    if (e.eventComponent != this || ! meterArea.contains (e.getPosition()))
        return;

    // A click on the meter clears the held peak and the clip light, which stays lit as long as
    // outClipAtMs is not 0.
    outHeldDb = -100.0f;
    outHeldAtMs = outClipAtMs = outLastTickMs = 0;
    repaint (meterArea);
}

void DeviceChainView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isZoomView() && onCollapse != nullptr)
        onCollapse();
}

// Brings the veil in line with the present refusal, so it must be called again when that may have
// changed. The tooltip is renewed each time, but the veil is raised only as it appears.
void DeviceChainView::reflectLock()
{
    const auto text = addRefusal != nullptr ? addRefusal() : juce::String();

    if (text.isNotEmpty())
    {
        veil.setTooltip (text);
        veil.setBounds (getLocalBounds());

        if (! veil.isVisible())
        {
            veil.setVisible (true);
            veil.toFront (false);
        }
    }
    else if (veil.isVisible())
    {
        veil.setVisible (false);
    }
}

void DeviceChainView::LockVeil::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.42f));
    g.setColour (juce::Colours::white.withAlpha (0.82f));
    g.setFont (juce::Font (12.0f));
    g.drawText ("FROZEN - unfreeze the track to change its devices", getLocalBounds(), juce::Justification::centred, true);
}

void DeviceChainView::ReorderStrip::paint (juce::Graphics& g)
{
    // A negative position means there is no mark to draw.
    if (reorderMark < 0)
        return;

    g.setColour (PelPalette::accent);
    // The mark is two pixels wide around its position: 100 fills 99 and 100. The inner jmax keeps
    // the height from going negative on a very low strip.
    g.fillRect (reorderMark - 1, 2, 2, juce::jmax (getHeight(), 4) - 4);
}

DeviceChainView::AddTile::AddTile (DeviceChainView& v) : juce::Button ({}), view (v)
{
    setTooltip ("Add a device\nOpens the device menu for this track's chain. You can also drag one in from the browser.");
}

void DeviceChainView::AddTile::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto key = view.trackColour != nullptr ? view.trackColour (view.nodeId) : PelPalette::accent;
    const auto r = juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2)).toFloat();
    hw::glassKey (g, r, highlighted, down, false, key, 2.0f);
    hw::glassLip (g, r, key, 2.0f, 2.0f, 1.0f);

    g.setColour (highlighted || down ? PelPalette::text : PelPalette::text.withAlpha (0.85f));
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    const int top = juce::jmin (getHeight(), 24);
    g.drawText ("+", 0, 0, getWidth(), top, juce::Justification::centred, false);

    // Below 48 pixels there is no room for the name, so only the "+" is drawn.
    if (getHeight() < 48)
        return;

    // The chain key reads upwards in the space under the "+".
    const auto under = juce::Rectangle<int> (0, 24, getWidth(), getHeight() - 24);
    const auto centre = under.getCentre().toFloat();
    // The text is laid out flat, with the free height as its width, and then turned a quarter
    // around the centre. A tile 120 high leaves 96 under the "+", so the text may be 88 long.
    const int length = juce::jmax (0, under.getHeight() - 8);
    juce::Graphics::ScopedSaveState keep (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    // A bus or a return reads by its name, as its lane and strip show it, not by its key.
    const auto& id = view.nodeId;
    // "bus:Drums" is shown as DRUMS, while a key such as "master" is used whole.
    const auto shown = id.startsWith ("bus:") || id.startsWith ("return:") ? id.fromFirstOccurrenceOf (":", false, false) : id;
    g.drawText (shown.toUpperCase(),
                juce::Rectangle<float> ((float) length, (float) getWidth()).withCentre (centre).toNearestInt(),
                juce::Justification::centred, true);
}

// A box that is owed a feed but not showing on the desktop does not count.
bool DeviceChainView::anyFaceFeedOwed() const
{
    for (auto* box : deviceBoxes)
        if (box->faceFeedOwed && dawui::isShowingOnDesktop (*box))
            return true;

    return false;
}

// Expects x in strip coordinates and compares centres, so the result does not depend on the order
// of stripOrder. With effects centred at 100 and 300, x = 250 gives the first one's itemId, and x
// = 80 gives an empty string: ahead of every effect.
juce::String DeviceChainView::placeAtX (int x) const
{
    const PluginBox* best = nullptr;
    int bestCentre = 0;

    for (auto* c : stripOrder)
        if (auto* p = dynamic_cast<const PluginBox*> (c); p != nullptr && p->isEffect())
        {
            const int centre = p->getX() + p->getWidth() / 2;

            if (centre < x && (best == nullptr || centre > bestCentre))
            {
                best = p;
                bestCentre = centre;
            }
        }

    return best != nullptr ? best->itemId : juce::String();
}

