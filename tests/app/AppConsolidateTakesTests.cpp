// Consolidating from a clip's menu in the arrangement view: the clicked clip alone without a
// time selection, and a menu whose lane no longer holds its clip. The selection's consolidate,
// a named one, the takes and comps and the assistant's source following the chosen take are
// tested headless (tests/core/CoreConsolidateTests.cpp).
#include "tests/app/AppClipFixture.h"

class AppConsolidateTakes : public AppClipFixture
{
};

TEST_F (AppConsolidateTakes, TheClipMenuGluesTheClickedClipAndRefusesAChangedLane)
{
    addWave (0, 0.0, 4.0);
    addWave (0, 4.0, 8.0);
    addWave (1, 1.0, 3.0);

    // The clip menu with no selection glues the clicked clip alone, and says so.
    view().consolidateAt (0, track (0).getClips()[1]);
    EXPECT_EQ (w->statusText, "consolidated 1 clip");
    EXPECT_EQ (track (0).getClips()[1]->getName(), "Audio 1 glued");
    EXPECT_EQ (spans (0), "0.000-4.000 4.000-8.000");
    EXPECT_EQ (undoName(), "consolidate clips");

    view().consolidateAt (1, track (0).getClips()[0]);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("nothing to consolidate \xe2\x80\x94 the track changed while the menu was open"));
}
