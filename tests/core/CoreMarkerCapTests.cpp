// The timeline's markers live on one track of clips, which holds as many as any track: on a
// headless session the one past the cap is refused with the cap named.
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/EngineBehaviour.h"
#include "engine/model/MarkerManager.h"

class CoreMarkerCap : public qtest::SessionTest {};

TEST_F (CoreMarkerCap, TheMarkerPastTheCapIsRefusedWithTheCapNamed)
{
    namespace te = tracktion::engine;
    const int cap = edit().engine.getEngineBehaviour().getEditLimits().maxClipsInTrack;
    auto& markers = edit().getMarkerManager();

    const auto add = [this] (int at) { return run ("marker.add", "{\"position_s\": " + juce::String (at) + "}"); };

    for (int i = markers.getMarkers().size(); i < cap - 1; ++i)
        ASSERT_NE (markers.createMarker (i + 1, te::TimePosition::fromSeconds ((double) i), te::TimeDuration::fromSeconds (0.001),
                                         markers.getNewMarkerMode(), nullptr), nullptr) << i;

    EXPECT_TRUE ((bool) add (cap)["ok"]) << "the last one that fits";
    ASSERT_EQ (markers.getMarkers().size(), cap);

    const auto refused = add (cap + 1);
    EXPECT_FALSE ((bool) refused["ok"]);
    EXPECT_EQ (refused["error"].toString(), "marker.add: the timeline holds at most " + juce::String (cap)
                                                + " markers - remove some before adding another");
    EXPECT_EQ (markers.getMarkers().size(), cap);
}
