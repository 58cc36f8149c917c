/*
 * Handles the input of the mixer strip's small controls and scrolls its column of sends. The
 * sliders catch popup-menu presses before their base class sees them, and the buttons take their
 * accessible titles from their captions. In the scrolling column, the wheel, the bar and size
 * changes all end in setViewPositionY, which alone clamps the offset and moves both the child and
 * the bar to it.
 */
#include "daw/mixer/StripWidgets.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"

//==============================================================================
void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    // Stored for mouseDrag, which scales the pointer's travel from this point.
    downPosition = e.position;

    // A right-click on a control that takes typed values offers the type-in and the reset.
    if (e.mods.isPopupMenu() && (bool) getProperties()["uxAttached"] && isEnabled())
    {
        juce::PopupMenu menu;
        menu.addItem (1, juce::String::fromUTF8 ("Type a Value\xe2\x80\xa6"));

        if (getProperties().contains ("uxResetVal"))
            menu.addItem (2, "Reset to " + getTextFromValue ((double) getProperties()["uxResetVal"]).trim());

        // The menu answers later, when the slider may already be deleted; the safe pointer is then
        // null. Dismissing the menu gives id 0, which matches neither branch.
        juce::Component::SafePointer<FineSlider> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int id)
        {
            if (safe == nullptr)
                return;

            if (id == 1)
                hw::openTypeIn (*safe);
            else if (id == 2)
                hw::resetToDefault (*safe);
        });
        // The base class never sees this press, so it begins no value change.
        return;
    }

    juce::Slider::mouseDown (e);
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isShiftDown())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // A press at y 100 dragged to y 50 is passed on as y 90. The travel counts from the press, not
    // from the moment Shift went down.
    const auto fine = downPosition + (e.position - downPosition) * 0.2f;
    juce::Slider::mouseDrag (e.withNewPosition (fine));
}

bool FineSlider::hitTest (int x, int y)
{
    if (hitTestFunction != nullptr)
        return hitTestFunction ({ x, y });

    return juce::Slider::hitTest (x, y);
}

juce::String FineSlider::getTooltip()
{
    if (tooltipFunction != nullptr)
        return tooltipFunction();

    return juce::Slider::getTooltip();
}

//==============================================================================
RibbonButton::RibbonButton (const juce::String& g, Mark m)
    : juce::Button ({}), glyph (g), mark (m), colour (PelPalette::accent)
{
    setMouseClickGrabsKeyboardFocus (false);
    // The title is made once, from the glyph given here; code that assigns another glyph later has
    // to set the title too.
    setTitle (spokenKeyName (glyph, mark == Mark::record));
}

//==============================================================================
LampButton::LampButton (const juce::String& g)
    : juce::Button ({}), glyph (g), colour (PelPalette::accent)
{
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (spokenKeyName (glyph, false));
}

//==============================================================================
void DelayCellSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onRightClick != nullptr)
            onRightClick();

        // Returns even without a hook, so a popup-menu press never reaches the cell slider.
        return;
    }

    CellSlider::mouseDown (e);
}

//==============================================================================
juce::String spokenKeyName (const juce::String& glyph, bool isRecord)
{
    // Tested first because the record key shows a dot, so its caption need not say what it is.
    if (isRecord)                                          return "Record arm";
    if (glyph == juce::String::fromUTF8 ("\xe2\x8f\xbb"))  return "Power";
    if (glyph == juce::String::fromUTF8 ("\xe2\x9d\x84"))  return "Freeze";
    if (glyph == "M")                                      return "Mute";
    if (glyph == "S")                                      return "Solo";
    if (glyph == "In" || glyph == "Auto" || glyph == "Off") return "Monitor " + glyph;
    return glyph;
}

//==============================================================================
ScrollColumn::ScrollColumn()
{
    // Read once at construction; a later change of look and feel does not alter the bar's width.
    thickness = getLookAndFeel().getDefaultScrollbarWidth();
    bar.setAutoHide (true);
    bar.addListener (this);
    // Added hidden; updateBar shows it once the child is taller than the column.
    addChildComponent (bar);
}

ScrollColumn::~ScrollColumn()
{
    bar.removeListener (this);
}

void ScrollColumn::setViewedComponent (juce::Component* content)
{
    // Setting the same child again keeps the scroll position.
    if (viewed == content)
        return;

    if (viewed != nullptr)
        removeChildComponent (viewed);

    // Just a raw pointer is kept, so the owner must set another child or null before deleting this
    // one while the column stays in use. Null empties the column.
    viewed = content;
    top = 0;

    // Index 0 puts the child behind the bar, which stays on top where the two overlap.
    if (viewed != nullptr)
        addAndMakeVisible (viewed, 0);

    updateBar();
}

void ScrollColumn::setViewPositionY (int y)
{
    const int length = viewed != nullptr ? viewed->getHeight() : 0;
    // A child 300 px high in a column of 100 allows 0 to 200; a shorter child allows only 0.
    top = juce::jlimit (0, juce::jmax (0, length - getHeight()), y);

    // Moving the child calls childBoundsChanged, which comes back here through updateBar. top is
    // already set by then, so the second call moves nothing and the recursion ends.
    if (viewed != nullptr)
        viewed->setTopLeftPosition (0, -top);

    bar.setCurrentRangeStart (top, juce::dontSendNotification);
}

void ScrollColumn::resized()
{
    bar.setBounds (getLocalBounds().removeFromRight (thickness));
    updateBar();
}

// The bar's own bounds changes arrive here too and are ignored.
void ScrollColumn::childBoundsChanged (juce::Component* child)
{
    // The scrolled child changed size: the length scrolled changed with it.
    if (child == viewed)
        updateBar();
}

void ScrollColumn::updateBar()
{
    const int length = viewed != nullptr ? viewed->getHeight() : 0;
    // The limits go first because the bar fits its current range into them.
    bar.setRangeLimits (0.0, (double) juce::jmax (length, getHeight()), juce::dontSendNotification);
    bar.setCurrentRange ((double) top, (double) getHeight(), juce::dontSendNotification);
    // Clamps again after a size change: at top 200 in a column of 100, a child shrunk to 250
    // brings top back to 150.
    setViewPositionY (top);
    bar.setVisible (length > getHeight());
}

void ScrollColumn::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int length = viewed != nullptr ? viewed->getHeight() : 0;

    // Passed on so that a parent can scroll instead. The zero test also matters below, where a
    // distance of 0 would be raised to one pixel.
    if (length <= getHeight() || wheel.deltaY == 0.0f)
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    // A notch moves about as far as the framework's viewport moves a list: 14 steps of 16 pixels
    // per unit of the wheel, at least one pixel.
    auto distance = (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) * 14.0f * 16.0f;
    distance = distance < 0.0f ? juce::jmin (distance, -1.0f) : juce::jmax (distance, 1.0f);
    // A positive distance scrolls towards the start: a delta of 0.25 lowers top by 56 px.
    setViewPositionY (top - juce::roundToInt (distance));
}

void ScrollColumn::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // Writes the rounded start back to the bar without notification, so this callback does not
    // trigger itself.
    setViewPositionY (juce::roundToInt (newRangeStart));
}
