/*
 * Gives a slider its value texts, text parsing and double-click actions. attachKnobUX() installs
 * the formatter and parser and a self-owned KnobTypeIn listener, which sends double-clicks to
 * resetToDefault() or openTypeIn(). The latter launches a call-out holding KnobTypeInContent,
 * whose commit() runs the text through the slider's own parser. Options and the reset value travel
 * as properties on the slider. Value changes are sent synchronously and may delete the slider, so
 * it is watched through safe pointers and deletion callbacks.
 */
#include "KnobBehaviour.h"

#include "PelPalette.h"

namespace hw
{

namespace
{
    bool hasOff (const juce::Slider& s)    { return s.getProperties().contains ("uxOff"); }
    double offValue (const juce::Slider& s) { return (double) s.getProperties()["uxOff"]; }
}

juce::String knobText (const juce::Slider& s, double value)
{
    // Tested before the other formats, with a small tolerance because a value worked out from
    // slider steps may miss the off value by a rounding error.
    if (hasOff (s) && std::abs (value - offValue (s)) < 0.000001)
        return "OFF";

    // 1500 reads "1.5k" and 1000 reads "1.0k". A property that was not set converts to false, so
    // other sliders pass by.
    if ((bool) s.getProperties()["uxFreq"] && value >= 1000.0)
        return juce::String (value / 1000.0, 1) + "k";

    const int decimals = s.getNumDecimalPlacesToDisplay();
    auto text = decimals < 1 ? juce::String (juce::roundToInt (value)) : juce::String (value, decimals);

    // In a range of -12 to 12 with one decimal, 3.5 reads "+3.5" and 0 reads "+0.0".
    if (value >= 0.0 && s.getMinimum() < 0.0 && ! (bool) s.getProperties()["uxNoPlus"])
        text = "+" + text;

    return text;
}

double knobValue (const juce::Slider& s, const juce::String& typed)
{
    // A typed or pasted minus sign (U+2212) reads as the hyphen.
    auto text = typed.trim().toLowerCase().replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-").removeCharacters ("+ ");

    // Without an off value the current value is returned, so typing "off" changes nothing.
    if (text == "off")
        return hasOff (s) ? offValue (s) : s.getValue();

    if (text.contains (juce::String::fromUTF8 ("\xe2\x88\x9e")) || text == "-inf" || text == "inf")
        return s.getMinimum();

    // A leading "l" negates and a trailing "k" multiplies by 1000: "L30" gives -30, "R30" gives
    // 30, "2.5k" gives 2500. Text without a number reads as 0; the slider limits the result to its
    // range when it is set.
    double sign = 1.0, multiplier = 1.0;

    if (text.startsWith ("l"))
    {
        text = text.substring (1);
        sign = -1.0;
    }
    else if (text.startsWith ("r"))
    {
        text = text.substring (1);
    }

    if (text.endsWith ("k"))
    {
        text = text.dropLastCharacters (1);
        multiplier = 1000.0;
    }

    return sign * multiplier * text.getDoubleValue();
}

void attachKnobUX (juce::Slider& slider, juce::Component* popupParent)
{
    auto& props = slider.getProperties();

    if ((bool) props["uxAttached"])
        return;

    props.set ("uxAttached", true);

    // The slider's own double-click reset would compete with the type-in box, so its value moves
    // to a property and the built-in reset is switched off. The owner must set the return value
    // before attaching for it to be found here.
    if (slider.isDoubleClickReturnEnabled())
    {
        props.set ("uxResetVal", slider.getDoubleClickReturnValue());
        slider.setDoubleClickReturnValue (false, 0.0);
    }

    slider.setMouseClickGrabsKeyboardFocus (false);

    if (slider.textFromValueFunction == nullptr)
        slider.textFromValueFunction = [&slider] (double v) { return knobText (slider, v); };

    if (slider.valueFromTextFunction == nullptr)
        slider.valueFromTextFunction = [&slider] (const juce::String& t) { return knobValue (slider, t); };

    slider.setPopupDisplayEnabled (true, true, popupParent, 2000);

    // No owner holds this pointer: the listener deletes itself in componentBeingDeleted(), so it
    // must stay registered as a component listener.
    auto* typeIn = new KnobTypeIn (slider);
    slider.addMouseListener (typeIn, false);
    slider.addComponentListener (typeIn);
}

void openTypeIn (juce::Slider& slider)
{
    if (auto* top = slider.getTopLevelComponent())
    {
        auto content = std::make_unique<KnobTypeInContent> (slider);
        // The box becomes a child of the top-level component, so the slider's screen bounds are
        // converted to that component's coordinates.
        const auto target = top->getLocalArea (nullptr, slider.getScreenBounds());
        juce::CallOutBox::launchAsynchronously (std::move (content), target, top);
    }
}

bool resetToDefault (juce::Slider& slider)
{
    const auto& props = slider.getProperties();

    if (! props.contains ("uxResetVal"))
        return false;

    // The synchronous notification may delete the slider, hence the check before onDragEnd.
    // Calling onDragEnd lets an owner that finishes an edit there treat the reset like a completed
    // drag.
    juce::Component::SafePointer<juce::Slider> safe (&slider);
    slider.setValue ((double) props["uxResetVal"], juce::sendNotificationSync);

    if (safe != nullptr && safe->onDragEnd != nullptr)
        safe->onDragEnd();

    return true;
}

void KnobTypeIn::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (slider == nullptr || e.eventComponent != slider || ! slider->isEnabled())
        return;

    if (e.mods.isAltDown())
        resetToDefault (*slider);
    else
        openTypeIn (*slider);
}

void KnobTypeIn::componentBeingDeleted (juce::Component& c)
{
    if (&c != slider)
        return;

    slider->removeMouseListener (this);
    slider->removeComponentListener (this);
    delete this;
}

KnobTypeInContent::KnobTypeInContent (juce::Slider& s) : slider (&s), watched (&s)
{
    // A slider 80 wide gives a box of 94; at 50 or less the box is 64.
    setSize (s.getWidth() > 50 ? s.getWidth() + 14 : 64, 24);

    editor.setFont (juce::Font (13.0f, juce::Font::bold));
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, PelPalette::lcd);
    editor.setColour (juce::TextEditor::textColourId, PelPalette::lcdText);
    editor.setColour (juce::TextEditor::highlightColourId, PelPalette::accent.withAlpha (0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, PelPalette::lcdText);
    editor.setColour (juce::CaretComponent::caretColourId, PelPalette::lcdText);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setSelectAllWhenFocused (true);
    editor.setText (s.getTextFromValue (s.getValue()).trim(), false);
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { close(); };
    addAndMakeVisible (editor);

    s.addComponentListener (this);
}

KnobTypeInContent::~KnobTypeInContent()
{
    if (slider != nullptr)
        slider->removeComponentListener (this);
}

void KnobTypeInContent::resized()
{
    editor.setBounds (getLocalBounds());
}

// The editor can take focus only on screen, and while the constructor runs the content has no
// parent yet.
void KnobTypeInContent::parentHierarchyChanged()
{
    if (isShowing())
        editor.grabKeyboardFocus();
}

void KnobTypeInContent::componentBeingDeleted (juce::Component& c)
{
    // The slider's own part is gone by now: compare addresses, not a cast of it.
    if (&c != watched)
        return;

    watched = nullptr;

    c.removeComponentListener (this);
    slider = nullptr;
    close();
}

void KnobTypeInContent::commit()
{
    const auto text = editor.getText();

    // Blank text closes the box and leaves the value alone. The pointer is tested again after
    // setValue(), whose listeners may have deleted the slider.
    if (slider != nullptr && text.trim().isNotEmpty())
    {
        slider->setValue (slider->getValueFromText (text), juce::sendNotificationSync);

        if (slider != nullptr && slider->onDragEnd != nullptr)
            slider->onDragEnd();
    }

    close();
}

// dismiss() posts a message instead of destroying the box at once, so the editor callback that led
// here can still return through this object.
void KnobTypeInContent::close()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

} // namespace hw
