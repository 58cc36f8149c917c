#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface palette. The values below are the starting colours; switching the skin
    replaces accent, lcdText, lcd, grid and laneBg (these five starting values are also
    the first skin's). Written only on the message thread. */
struct PelPalette
{
    /** The skins; the number is what "ui-theme.txt" stores. */
    enum Theme { jade = 0, lime, cobalt, crimson, violet, copper, steel };

    /** Sets accent, lcdText, lcd, grid and laneBg from the skin's table; skin 0 and any
        number outside 1 to 6 give the starting colours. */
    static void setTheme (Theme skin);

    /** Entry n of the sixteen track colours, n taken modulo 16 by its low four bits (so -1
        gives entry 15). The track colours do not change with the theme. */
    static juce::Colour trackColour (int n);

    /** The colour of a bus family (a group's name): `trackColour` of the name's text hash,
        `trackColour (1)` for an empty name; one name always gets the same colour. */
    static juce::Colour busFamilyColour (const juce::String& family);

    /** Swatch i (0 to 69, clamped) of the seventy colours of the track colour popup, five rows
        of fourteen. */
    static juce::Colour swatchColour (int i);
    static constexpr int swatchCount = 70;

    /** The accent of a theme (the colour popup's last row); numbers outside 1 to 6 give theme 0's. */
    static juce::Colour themeAccent (int theme);

    static inline juce::Colour bg          { 0xff141618 };
    static inline juce::Colour laneBg      { 0xff19231f };
    static inline juce::Colour panel       { 0xff2f3438 };
    static inline juce::Colour panelHi     { 0xff3a4045 };
    static inline juce::Colour border      { 0xff0b0c0d };
    static inline juce::Colour deck        { 0xff26292c };
    static inline juce::Colour lcd         { 0xff0d1110 };
    static inline juce::Colour grid        { 0xff37413d };
    static inline juce::Colour modeBar     { 0xff737a80 };
    static inline juce::Colour modeBarText { 0xff17191b };
    static inline juce::Colour accent      { 0xff20bd86 };
    static inline juce::Colour lcdText     { 0xff46e9ae };
    static inline juce::Colour text        { 0xffced3d7 };
    static inline juce::Colour textDim     { 0xffc2c8cd };
    static inline juce::Colour textFaint   { 0xff9aa1a7 };
};
