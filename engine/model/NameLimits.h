#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** How long the names of the edit's items may be. A name is an identity that commands,
    views, menus and every snapshot carry, so it is kept to a length a musician types; a
    longer one (pasted, scripted, or read from a file) is cut where it enters the edit. */
namespace tracktion::engine::names
{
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

    /** Cuts the tree's name to its type's length when it is longer (no undo). Answers
        whether it cut. */
    bool limitNameOf (juce::ValueTree&);
    /** The same for the tree and every tree below it; answers how many names were cut. */
    int limitNamesIn (juce::ValueTree);
}
