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
