#include "PelPalette.h"

namespace
{
    struct SkinColours { juce::uint32 accent, lcdText, lcd, grid, laneBg; };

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
    const int index = (skin >= 1 && skin <= 6) ? (int) skin : 0;
    const auto& c = skinTable[index];
    accent  = juce::Colour (c.accent);
    lcdText = juce::Colour (c.lcdText);
    lcd     = juce::Colour (c.lcd);
    grid    = juce::Colour (c.grid);
    laneBg  = juce::Colour (c.laneBg);
}
