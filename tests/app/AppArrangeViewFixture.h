#pragma once

// An arrangement view of the test's own (with its own lane layout) over the edit of a
// session window on a project in a temporary home.
#include "tests/app/AppClipFixture.h"

class AppArrangeViewFixture : public AppClipFixture
{
protected:
    LaneLayout layout;
    std::unique_ptr<ArrangeView> own;
    int lanesChanged = 0;

    /** A view of its own over the window's edit, sized w × h. */
    ArrangeView& makeView (int width, int height)
    {
        own = std::make_unique<ArrangeView> (edit(), juce::StringArray(), layout);
        own->onLanesChanged = [this] { ++lanesChanged; };
        own->setBounds (0, 0, width, height);
        return *own;
    }

    void TearDown() override
    {
        own.reset();
        AppClipFixture::TearDown();
    }
};
