#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** How long the names of the edit's items may be, and what they may hold. A name is an
    identity that commands, views, menus and every snapshot carry, so it is kept to a length
    a musician types; a longer one (pasted, scripted, or read from a file) is cut where it
    enters the edit. It holds no control characters either: a C0 character (U+0000 to
    U+001F), DEL or a C1 character (U+0080 to U+009F) becomes a space where the name enters
    the edit (set, imported, or read from an older file), so that no saved file has to carry
    a reference XML 1.0 forbids. */
namespace tracktion::engine::names
{
    /** True for the characters a name may not hold. */
    constexpr bool isControl (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }

    /** The text with each control character replaced by a space; a text without one
        comes back as it is. */
    juce::String withoutControls (const juce::String&);

    /** A track's name, counted in characters (not bytes). */
    inline constexpr int maxTrackNameLength = 64;
    /** The name of a clip, marker, section, scene, rack, macro or device (a plug-in's name
        too): room for a file's name, far past any a musician gives or a plug-in has. */
    inline constexpr int maxItemNameLength = 128;

    /** The most characters the "name" of a tree of this type keeps; 0 for a type whose
        name is not limited here. */
    int maxNameLengthFor (const juce::Identifier& treeType) noexcept;

    /** The text cut to at most maxChars characters, the blanks the cut leaves at its end
        dropped; a text that fits comes back as it is. */
    juce::String limitName (const juce::String&, int maxChars);

    /** The text as a track may be named. */
    inline juce::String limitTrackName (const juce::String& name)   { return limitName (name, maxTrackNameLength); }

    /** Replaces the control characters in the tree's name (any tree's) and cuts it to its
        type's length when it is longer (no undo). Answers whether it changed the name. */
    bool limitNameOf (juce::ValueTree&);
    /** The same for the tree and every tree below it; answers how many names changed. */
    int limitNamesIn (juce::ValueTree);
}
