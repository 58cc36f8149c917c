#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The hardware look of device faces, device boxes, panels and editors: stateless painters
    of dark glass cards, header bars, panels, screens with scanlines, LCD text, glass keys,
    glowing traces and a rotary knob, and two styles that turn a text button into a glyph
    button. Colours are fixed ones and the interface palette's. Message thread only (the
    scanline tiles are cached without a lock). */
namespace hw
{
    /** A dark glass card with drop shadow, rim and lit top edge; `lift` brightens the body.
        Nothing for an empty rectangle. */
    void glassCard (juce::Graphics&, juce::Rectangle<float> r, float radius, float lift);

    /** A pane of glass without a body: a faint rim and a lit top edge. Nothing for an empty
        rectangle. */
    void glassPane (juce::Graphics&, juce::Rectangle<float> r, float radius);

    /** A strip of `colour` (brightness at most 0.72) across the top of a card, `lipHeight`
        high, top corners rounded. Nothing for an empty rectangle or lip. */
    void glassLip (juce::Graphics&, juce::Rectangle<float> r, juce::Colour colour, float radius, float lipHeight,
                   float alpha);

    /** A glass header bar with rounded top corners: tinted by `colour` (brightness at most
        0.8), or, for a transparent colour, black at alpha `tint`. Nothing for an empty rectangle. */
    void glassBar (juce::Graphics&, juce::Rectangle<float> r, float radius, juce::Colour colour, float tint);

    /** A device box's header: a dark glass bar and the upper-cased name, placed between the
        insets. Nothing below 1 × 1. */
    void deviceTitleBar (juce::Graphics&, juce::Rectangle<int> area, const juce::String& name, bool enabled,
                         int leftInset, int rightInset);

    /** A flat hardware panel with lit top edge, shaded bottom edge and border. */
    void panel (juce::Graphics&, juce::Rectangle<float> r, float radius);

    /** The dark gradient of a face screen. Nothing for an empty rectangle. */
    void screenBg (juce::Graphics&, juce::Rectangle<float> r);

    /** An LCD well: the LCD fill with rounded corners, a shadow line under its top edge and a
        dark outline `outlineInset` inside it. */
    void lcdWell (juce::Graphics&, juce::Rectangle<float> r, float corner, float outlineInset);

    /** The inner shade and bezel lines of a face screen. Nothing below 6 × 6. */
    void screenEdges (juce::Graphics&, juce::Rectangle<float> r);

    /** Black scanlines on every third pixel row (one tiled fill of a cached 8 × 3 tile per
        alpha) and an outline. */
    void scanlines (juce::Graphics&, juce::Rectangle<float> r, float alpha);

    /** LCD-style bold text with a glow. Unlit text is always 0xffe8ecef; lit text is the
        colour blended towards white, or the palette's LCD text for a transparent colour. */
    void lcdValue (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, float fontHeight, bool lit,
                   juce::Justification, juce::Colour colour);

    /** A path as a glowing trace in the accent colour. */
    void glassTrace (juce::Graphics&, const juce::Path&, float thickness, float alpha);

    /** A rounded glass key, lit in `colour` when on. Nothing for an empty rectangle. */
    void glassKey (juce::Graphics&, juce::Rectangle<float> r, bool hover, bool down, bool on, juce::Colour colour,
                   float radius);

    /** A rotary knob: track over the whole travel, the value arc from `origin` to `value`
        (both 0 to 1; a value below 0 stands at the start), body and pointer. */
    void knob (juce::Graphics&, juce::Rectangle<float> r, float value, juce::Colour colour, bool enabled, float origin,
               bool hover);

    /** Styles the button as a close glyph "×" (the tooltip set when not empty). */
    void closeGlyph (juce::TextButton&, const juce::String& tooltip);

    /** Styles the button as a power toggle "⏻". */
    void powerGlyph (juce::TextButton&, const juce::String& tooltip);

    /** The power sign "⏻" drawn as strokes in the current colour, centred in `bounds` with a
        ring of radius `radius`: the interface fonts may not carry the glyph. */
    void powerSign (juce::Graphics&, juce::Rectangle<float> bounds, float radius, float thickness);
    /** Whether a text is the power sign alone, which painters draw with `powerSign`. */
    bool isPowerSign (const juce::String& text);

    /** The travel of `knob` in the framework's arc angles (0 at 12 o'clock, clockwise). */
    inline constexpr float knobStartAngle = 3.926991f, knobTravel = 4.7123895f;

    /** How many scanline tiles are cached (one per alpha in thousandths). */
    int scanlineTileCount();
}

/** The magnifier the arrangement and the piano roll show while the pointer zooms. */
namespace wheelzoom
{
    /** A new 44 x 44 picture of a magnifying glass (drawn at scale 2). */
    juce::Image magnifierImage();
    /** The process-wide magnifier cursor, made on first use, its hot spot on the lens. */
    const juce::MouseCursor& magnifierCursor();
}
