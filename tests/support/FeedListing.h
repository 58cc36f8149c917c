#pragma once

#include "daw/agent/panel/EngineerPanel.h"

namespace qtest
{
    /** The texts of the engineer panel's blocks, in feed order. */
    inline juce::StringArray feedTexts (const EngineerPanel& panel)
    {
        juce::StringArray texts;

        for (const auto& b : panel.listBlocks())
            texts.add (b.text);

        return texts;
    }

    /** The blocks of one kind, in feed order. */
    inline std::vector<const EngineerPanel::FeedView::Block*> blocksOf (const EngineerPanel& panel, int kind)
    {
        std::vector<const EngineerPanel::FeedView::Block*> found;

        for (const auto& b : panel.feed.blocks)
            if (b.kind == kind)
                found.push_back (&b);

        return found;
    }
}

namespace qtest
{
    /** The last block of the feed, or null. */
    inline const EngineerPanel::FeedView::Block* lastBlock (const EngineerPanel& panel)
    {
        return panel.feed.blocks.empty() ? nullptr : &panel.feed.blocks.back();
    }

    /** The last block of one kind, or null. */
    inline const EngineerPanel::FeedView::Block* lastOf (const EngineerPanel& panel, int kind)
    {
        const auto found = blocksOf (panel, kind);
        return found.empty() ? nullptr : found.back();
    }
}

namespace qtest
{
    /** How often the text was said in the feed: a status line repeated at once shows once
        with its count ("text  ×3"). */
    inline int timesSaid (const EngineerPanel& panel, const juce::String& text)
    {
        const auto marker = text + juce::String::fromUTF8 ("  \xc3\x97");
        int n = 0;

        for (const auto& line : feedTexts (panel))
            n += line == text ? 1 : (line.startsWith (marker) ? line.substring (marker.length()).getIntValue() : 0);

        return n;
    }
}
