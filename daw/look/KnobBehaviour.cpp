#include "daw/look/KnobBehaviour.h"

#include "daw/look/PelPalette.h"

namespace knob_behaviour_detail
{
    juce::String format (juce::Slider& s, double value)
    {
        const auto& props = s.getProperties();

        if (props.contains ("uxOff") && std::abs (value - (double) props["uxOff"]) < 0.000001)
            return "OFF";

        if ((bool) props.getWithDefault ("uxFreq", false) && value >= 1000.0)
            return juce::String (value / 1000.0, 1) + "k";

        const int decimals = s.getNumDecimalPlacesToDisplay();
        auto text = decimals < 1 ? juce::String (juce::roundToInt (value)) : juce::String (value, decimals);

        if (value >= 0.0 && s.getMinimum() < 0.0 && ! (bool) props.getWithDefault ("uxNoPlus", false))
            text = "+" + text;

        return text;
    }

    double parse (juce::Slider& s, const juce::String& typed)
    {
        auto text = typed.trim().toLowerCase().removeCharacters ("+ ");
        const auto& props = s.getProperties();

        if (text == "off")
            return props.contains ("uxOff") ? (double) props["uxOff"] : s.getValue();

        if (text.containsChar (0x221e) || text == "-inf" || text == "inf")
            return s.getMinimum();

        double sign = 1.0, multiplier = 1.0;

        if (text.startsWith ("l"))
        {
            sign = -1.0;
            text = text.substring (1);
        }
        else if (text.startsWith ("r"))
        {
            text = text.substring (1);
        }

        if (text.endsWith ("k"))
        {
            multiplier = 1000.0;
            text = text.dropLastCharacters (1);
        }

        return sign * multiplier * text.getDoubleValue();
    }

    /** The type-in box: one editor that sets the slider on Return. */
    class TypeInContent : public juce::Component
    {
    public:
        explicit TypeInContent (juce::Slider& s) : slider (&s)
        {
            setSize (s.getWidth() > 50 ? s.getWidth() + 14 : 64, 24);
            editor.setFont (juce::Font (13.0f, juce::Font::bold));
            editor.setJustification (juce::Justification::centred);
            editor.setColour (juce::TextEditor::backgroundColourId, PelPalette::lcd);
            editor.setColour (juce::TextEditor::textColourId, PelPalette::lcdText);
            editor.setColour (juce::TextEditor::highlightColourId, PelPalette::accent.withAlpha (0.35f));
            editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            editor.setSelectAllWhenFocused (true);
            editor.setText (s.getTextFromValue (s.getValue()).trim(), false);
            editor.onReturnKey = [this]
            {
                const auto text = editor.getText().trim();

                if (auto* target = slider.getComponent(); target != nullptr && text.isNotEmpty())
                {
                    target->setValue (target->getValueFromText (text), juce::sendNotificationSync);

                    if (slider != nullptr && slider->onDragEnd != nullptr)
                        slider->onDragEnd();
                }

                close();
            };
            editor.onEscapeKey = [this] { close(); };
            addAndMakeVisible (editor);
        }

        void resized() override                 { editor.setBounds (getLocalBounds()); }
        void parentHierarchyChanged() override  { if (isShowing()) editor.grabKeyboardFocus(); }

    private:
        void close()
        {
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        }

        juce::Component::SafePointer<juce::Slider> slider;
        juce::TextEditor editor;
    };
}

void hw::attachKnobUX (juce::Slider& slider, juce::Component* popupParent)
{
    using namespace knob_behaviour_detail;
    auto& props = slider.getProperties();

    if ((bool) props.getWithDefault ("uxAttached", false))
        return;

    props.set ("uxAttached", true);

    if (slider.isDoubleClickReturnEnabled())
    {
        props.set ("uxResetVal", slider.getDoubleClickReturnValue());
        slider.setDoubleClickReturnValue (false, 0.0);
    }

    slider.setMouseClickGrabsKeyboardFocus (false);

    if (slider.textFromValueFunction == nullptr)
        slider.textFromValueFunction = [s = &slider] (double v) { return format (*s, v); };

    if (slider.valueFromTextFunction == nullptr)
        slider.valueFromTextFunction = [s = &slider] (const juce::String& t) { return parse (*s, t); };

    slider.setPopupDisplayEnabled (true, true, popupParent, 2000);

    auto* typeIn = new KnobTypeIn (slider);
    slider.addMouseListener (typeIn, false);
    slider.addComponentListener (typeIn);
}

void hw::KnobTypeIn::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (slider == nullptr || e.eventComponent != slider || ! slider->isEnabled())
        return;

    if (e.mods.isAltDown())
    {
        const auto* reset = slider->getProperties().getVarPointer ("uxResetVal");

        if (reset == nullptr)
            return;

        juce::Component::SafePointer<juce::Slider> safe (slider);
        slider->setValue ((double) *reset, juce::sendNotificationSync);

        if (safe != nullptr && safe->onDragEnd != nullptr)
            safe->onDragEnd();

        return;
    }

    if (auto* top = slider->getTopLevelComponent())
    {
        auto content = std::make_unique<knob_behaviour_detail::TypeInContent> (*slider);
        const auto area = top->getLocalArea (nullptr, slider->getScreenBounds());
        juce::CallOutBox::launchAsynchronously (std::move (content), area, top);
    }
}

void hw::KnobTypeIn::componentBeingDeleted (juce::Component& c)
{
    if (&c != slider)
        return;

    slider->removeMouseListener (this);
    slider->removeComponentListener (this);
    delete this;
}
