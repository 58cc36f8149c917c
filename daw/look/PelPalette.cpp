/*
 * Looks colours up in constant tables and copies one skin's row into the palette's shared static
 * colours. Here setTheme alone writes those shared colours; readers get the new values at their
 * next read, and nothing is repainted or notified from here. The other lookups return a colour by
 * value and leave the shared ones as they are. Each index is first forced into its table, by
 * falling back to row 0, by masking or by clamping.
 */
#include "PelPalette.h"

#include <array>

namespace
{
    struct SkinColours { juce::uint32 accent, lcdText, lcd, grid, laneBg; };

    // The row number is the Theme value, so the rows and the enum must keep the same order.
    constexpr SkinColours skinTable[] = {
        { 0xff20bd86, 0xff46e9ae, 0xff0d1110, 0xff37413d, 0xff19231f },   // Jade
        { 0xffa0dc38, 0xffbef156, 0xff0d1110, 0xff37413d, 0xff1f2319 },   // Lime
        { 0xff3d9ae8, 0xff6ec4ff, 0xff0d0f12, 0xff363c45, 0xff191e23 },   // Cobalt
        { 0xffe05548, 0xffff8b76, 0xff120d0d, 0xff453737, 0xff231a19 },   // Crimson
        { 0xff9c6be8, 0xffc49cff, 0xff100d12, 0xff3e3745, 0xff1d1923 },   // Violet
        { 0xfff07430, 0xffffa85e, 0xff120f0d, 0xff453c36, 0xff231d19 },   // Copper
        { 0xffdae6ed, 0xffecf2f6, 0xff0e1012, 0xff363c3f, 0xff1c1f20 },   // Steel
    };
}

void PelPalette::setTheme (Theme skin)
{
    // An enum variable can carry a number that names no skin: 7 or -1 selects row 0 instead of
    // reading beside the table.
    const int index = (skin >= 1 && skin <= 6) ? (int) skin : 0;
    const auto& c = skinTable[index];
    accent  = juce::Colour (c.accent);
    lcdText = juce::Colour (c.lcdText);
    lcd     = juce::Colour (c.lcd);
    grid    = juce::Colour (c.grid);
    laneBg  = juce::Colour (c.laneBg);
}

juce::Colour PelPalette::themeAccent (int theme)
{
    return juce::Colour (skinTable[(theme >= 1 && theme <= 6) ? theme : 0].accent);
}

juce::Colour PelPalette::trackColour (int n)
{
    static const std::array<juce::Colour, 16> table = []
    {
        constexpr juce::uint32 argb[16] = { 0xff9aa6f4, 0xfff2a83b, 0xff5ec9e8, 0xffe86aa8, 0xffb5dc4a, 0xffa786e6,
                                            0xfff5d85a, 0xff3fc3ad, 0xffff8a86, 0xff7fb3ff, 0xffd79a5c, 0xff7ee08f,
                                            0xffd27be0, 0xffb8e2ea, 0xffe85a4f, 0xffc9b28c };
        std::array<juce::Colour, 16> colours;

        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = juce::Colour (argb[i]);

        return colours;
    }();

    // The mask works because the table has 16 entries, a power of two: 20 gives entry 4 and -3
    // gives entry 13.
    return table[(size_t) ((unsigned int) n & 15u)];
}

juce::Colour PelPalette::busFamilyColour (const juce::String& family)
{
    // The hash may be negative or large, which the mask in trackColour allows for. Two names whose
    // hashes share their low four bits get the same colour.
    return trackColour (family.isEmpty() ? 1 : family.hashCode());
}

juce::Colour PelPalette::swatchColour (int i)
{
    static const std::array<juce::Colour, swatchCount> table = []
    {
        constexpr juce::uint32 argb[swatchCount] = {
            0xffff94a6, 0xffffa529, 0xffcc9927, 0xfff7f47c, 0xffbffb00, 0xff1aff2f, 0xff25ffa8, 0xff5cffe8, 0xff8bc5ff, 0xff5480e4, 0xff92a7ff, 0xffd86ce4, 0xffe553a0, 0xffffffff,
            0xffff3636, 0xfff66c03, 0xff99724b, 0xfffff034, 0xff87ff67, 0xff3dc300, 0xff00bfaf, 0xff19e9ff, 0xff10a4ee, 0xff007dc0, 0xff886ce4, 0xffb677c6, 0xffff39d4, 0xffd0d0d0,
            0xffe2675a, 0xffffa374, 0xffd3ad71, 0xffedffae, 0xffd2e498, 0xffbad074, 0xff9bc48d, 0xffd4fde1, 0xffcdf1f8, 0xffb9c1e3, 0xffcdbbe4, 0xffae98e5, 0xffe5dce1, 0xffa9a9a9,
            0xffc6928b, 0xffb78256, 0xff99836a, 0xffbfba69, 0xffa6be00, 0xff7db04d, 0xff88c2ba, 0xff9bb3c4, 0xff85a5c2, 0xff8393cc, 0xffa595b5, 0xffbf9fbe, 0xffbc7196, 0xff7b7b7b,
            0xffaf3333, 0xffa95131, 0xff724f41, 0xffdbc300, 0xff85961f, 0xff539f31, 0xff0a9c8e, 0xff236384, 0xff1a2f96, 0xff2f52a2, 0xff624bad, 0xffa34bad, 0xffcc2e6e, 0xff3c3c3c,
        };
        std::array<juce::Colour, swatchCount> colours;

        for (size_t k = 0; k < colours.size(); ++k)
            colours[k] = juce::Colour (argb[k]);

        return colours;
    }();

    // Entries run row by row: row 2, column 3 (both from 0) is 2 * 14 + 3 = 31.
    return table[(size_t) juce::jlimit (0, swatchCount - 1, i)];
}
