#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small widgets the instrument editors are built from: a power button, a clickable
    chip, a segmented choice row, an integer stepper, a stepping cell and the knob record.
    They hold no device: their owners read and write through the handlers. Message thread. */
namespace editkit
{
    /** A text button styled as a power glyph that does not flip its own state on click. */
    class Power : public juce::TextButton
    {
    public:
        Power();
    };

    /** A clickable text chip, lit while on. */
    class Chip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String caption;
        float fontSize = 9.0f;
        bool on = false;
        std::function<void()> onClick;

        void setOn (bool shouldBeOn);

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override    { repaint(); }
        void mouseExit (const juce::MouseEvent&) override     { repaint(); }
        void mouseUp (const juce::MouseEvent&) override;
    };

    /** A row of segments, one of them selected by its owner. */
    class SegRow : public juce::Component, public juce::TooltipClient
    {
    public:
        explicit SegRow (int initialSelection = 0) : selected (initialSelection) {}

        juce::StringArray labels;
        juce::StringArray tips;
        juce::String rowTip;
        float fontSize = 9.0f;
        int selected = 0;
        int hovered = -1;
        std::function<void (int)> onPick;

        /** The segment under a horizontal position. */
        int segmentAt (int px) const;
        /** Selects a segment; repaints only when it changed. */
        void setSelected (int index);

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        juce::String getTooltip() override;
    };

    /** An integer stepper: minus and plus halves around an LCD value. */
    class Stepper : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String caption;
        int minimum = 0, maximum = 1;
        std::function<int()> reader;
        std::function<void (int)> writer;
        int hoveredHalf = 0, pressedHalf = 0;

        /** -1 on the minus half, +1 on the plus half, else 0 (minus is tested first). */
        int halfAt (juce::Point<int>) const;
        /** The control block's width: the rightmost min(width, 62) pixels. */
        int blockWidth() const     { return juce::jmin (getWidth(), 62); }
        int halfWidth() const      { return juce::jmin (getWidth(), 17); }
        /** The LCD window between the halves. */
        juce::Rectangle<float> lcdArea() const;
        bool minusEnabled() const  { return reader && writer && reader() > minimum; }
        bool plusEnabled() const   { return reader && writer && reader() < maximum; }
        /** The value shown: the reader's, or 0 without one. */
        int shownValue() const     { return reader ? reader() : 0; }

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    /** A cell that steps a value back (left half) or forward (right half). */
    class CycleCell : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        juce::String label;
        juce::String valueText;
        std::function<void (int)> onStep;
        int hoveredSide = 0;

        int sideAt (juce::Point<int> p) const   { return p.x < getWidth() / 2 ? -1 : 1; }
        /** The area the value is drawn in: the cell less the label's strip. */
        juce::Rectangle<int> valueArea() const;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override;
        void enablementChanged() override;

    private:
        void hoverAt (juce::Point<int>);
    };

    /** The part of a knob record both editors share: the rotary slider and its caption. */
    struct KnobRecord
    {
        virtual ~KnobRecord() = default;
        juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
        juce::String caption;
    };

    /** Whether a device still sits on its track and the track in its edit: a device or track
        taken out may live on in the undo history, and is gone all the same for an editor. */
    bool stillInPlace (const juce::ValueTree& device, const juce::ValueTree& track, const juce::ValueTree& edit);

    /** A bold font of the look's typeface. */
    juce::Font boldFont (float height, float kerning = 0.0f);

    /** Draws text centred with an ellipsis. */
    void centredText (juce::Graphics&, const juce::String&, juce::Rectangle<int>, juce::Colour);
}
