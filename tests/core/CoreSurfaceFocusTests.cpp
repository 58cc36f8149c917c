// A headless session follows the control surfaces' selection: the track a surface selects
// becomes the session's focus, and a track of another session's edit selected there is a stale
// selection that is dropped, leaving the focus as it was.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/SurfaceFocus.h"

#include "engine/model/SelectionManager.h"

namespace core_surface_focus_tests
{
    class CoreSurfaceFocus : public qtest::SessionTest {};
}

using core_surface_focus_tests::CoreSurfaceFocus;

TEST_F (CoreSurfaceFocus, SelectingATrackFocusesItAndDropsAnotherEditsTrack)
{
    setTrackCount (2);
    tracktion::engine::getAudioTracks (edit())[0]->setName ("Vox");
    tracktion::engine::getAudioTracks (edit())[1]->setName ("Bass");

    qtest::KeepingHost otherHost;
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
    ASSERT_NE (other, nullptr);
    other->edit()->ensureNumberOfAudioTracks (1);
    auto& elsewhere = *tracktion::engine::getAudioTracks (*other->edit())[0];
    elsewhere.setName ("Elsewhere");

    const auto otherFocus = other->selection().focused;
    auto& selection = session->surfaceSelection();
    selection.selectOnly (trackNamed ("Bass"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return session->selection().focused == "Bass"; }, 2000));
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Bass"));

    selection.selectOnly (&elsewhere);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! selection.isSelected (&elsewhere); }, 2000));
    EXPECT_EQ (session->selection().focused, "Bass");
    EXPECT_EQ (other->selection().focused, otherFocus) << "the other session's own focus is not touched";
}
