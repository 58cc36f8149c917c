#pragma once

#include "daw/look/CellSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A slider whose Shift-drag moves at a fifth of the pointer's travel from the press, with
    its tooltip and hit test as hooks. The strip's fader, pan, width and send knobs. */
class FineSlider : public juce::Slider
{
public:
    FineSlider() = default;
    /** A slider made with its style and text box (a knob without a box makes none at all). */
    FineSlider (SliderStyle style, TextEntryBoxPosition box) : juce::Slider (style, box) {}

    /** Where the last press happened, in the slider's coordinates. */
    juce::Point<float> downPosition;
    /** Supplies the tooltip instead of the slider's tooltip text when set. */
    std::function<juce::String()> tooltipFunction;
    /** Decides which points take the mouse when set; the whole bounds otherwise. */
    std::function<bool (juce::Point<int>)> hitTestFunction;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    juce::String getTooltip() override;
};

/** A key of a strip or a track head: mute, solo, freeze, arm and the monitor keys. */
class RibbonButton : public juce::Button
{
public:
    enum class Mark { none = 0, record = 1 };

    RibbonButton (const juce::String& glyph, Mark mark);

    /** The caption ("M", "S", "❄", "In", "Auto", "Off"). */
    juce::String glyph;
    /** record: the key shows the record dot instead of a caption. */
    Mark mark;
    /** The key's colour when lit. */
    juce::Colour colour;
    float glyphSize = 11.0f;
    /** While on, drawn as a hint (outline, dimmed caption) instead of lit. */
    bool hint = false;
    /** Drawn as a glass key instead of a plate. */
    bool glass = false;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The power lamp of a strip or a track head. */
class LampButton : public juce::Button
{
public:
    explicit LampButton (const juce::String& glyph);

    juce::String glyph;
    juce::Colour colour;
    /** Glyph colour while off; transparent stands for the palette's faint text. */
    juce::Colour offInk { juce::Colours::transparentBlack };
    /** Glyph colour while on; transparent stands for an ink made from `colour`. */
    juce::Colour onInk { juce::Colours::transparentBlack };
    float glyphSize = 10.0f;
    /** A faint plate behind the lamp while the mouse is over it or presses it. */
    bool plate = false;
    /** The alpha the owning strip is drawn with; the off glyph is strengthened by its inverse. */
    float stripAlpha = 1.0f;
    /** The on-ink comes from a brighter `colour`. */
    bool brightInk = false;

    /** The glyph's colour while on, and while off (strengthened by the strip's alpha). */
    juce::Colour litInk() const;
    juce::Colour unlitInk() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The strip's track-delay cell: a cell slider whose right-click is a hook. */
class DelayCellSlider : public CellSlider
{
public:
    DelayCellSlider() = default;

    /** Called on a right-click; such a press starts no drag. */
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
};

/** The accessible title of a key by its caption: "Record arm" for the record key, "Power",
    "Freeze", "Mute", "Solo", "Monitor In/Auto/Off", else the caption itself. */
juce::String spokenKeyName (const juce::String& glyph, bool isRecord);

namespace dawsession
{
    /** Why a frozen track's control is locked: "Frozen — " + what + " is locked", then
        whether the track's group (a "bus:" locker) or the track itself is frozen. */
    juce::String frozenTip (const juce::String& lockingName, const juce::String& what);
}

/** A column that scrolls one child up and down with a scroll bar at its right and the mouse
    wheel: the strip's list of sends. The framework's viewport asks the display server where
    the pointer is each time one is made or dropped, and the mixer makes one per strip at
    every rebuild; this column asks nothing of it. */
class ScrollColumn : public juce::Component, private juce::ScrollBar::Listener
{
public:
    ScrollColumn();
    ~ScrollColumn() override;

    /** The child scrolled, not owned; its width is set by its owner, its height is the length scrolled. */
    void setViewedComponent (juce::Component* content);
    juce::Component* getViewedComponent() const noexcept { return viewed; }

    /** How far the child is scrolled up, in pixels, kept within its length. */
    void setViewPositionY (int y);
    int getViewPositionY() const noexcept { return top; }

    int getScrollBarThickness() const noexcept { return thickness; }
    bool isScrollBarShown() const noexcept { return bar.isVisible(); }

    void resized() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void childBoundsChanged (juce::Component*) override;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void updateBar();

    juce::Component* viewed = nullptr;
    juce::ScrollBar bar { true };
    int top = 0;
    int thickness = 8;
};

