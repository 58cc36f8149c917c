#pragma once

#include <juce_core/juce_core.h>

namespace qtest
{
    /** The framework's binary value-tree form of an EDIT holding a chain of trees nested
        `depth` deep (written by hand: the framework's own writer would recurse as deep). */
    inline juce::MemoryBlock deepBinaryEdit (int depth)
    {
        juce::MemoryOutputStream out;

        for (int level = 0; level < depth; ++level)
        {
            out.writeString (level == 0 ? "EDIT" : "TRACK");
            out.writeCompressedInt (0);                             // properties
            out.writeCompressedInt (level + 1 < depth ? 1 : 0);     // children
        }

        return out.getMemoryBlock();
    }
}
