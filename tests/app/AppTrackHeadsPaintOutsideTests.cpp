// The painted header column in the built program: started from outside on a generated
// project (a group of two, a plain track, a return and sends), the Bass row clicked and so
// selected; a screenshot of the display is saved, and Bass's name bar shows its colour.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/TrackHeadColumn.h"

namespace track_heads_paint_outside
{
    class AppTrackHeadsPaintOutside : public qtest::DisplayHomeTest {};

    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    constexpr int laneHeight = 120;
}

using namespace track_heads_paint_outside;

TEST_F (AppTrackHeadsPaintOutside, TheProgramPaintsTheColumnWithTheSelectedRowsColour)
{
    const auto folder = folderInHome ("Song");
    int bassRow = -1;
    juce::Colour bassColour, firstColour;

    {
        app_routing::Song song;
        song.make (folder, folderInHome ("audio"));
        ASSERT_EQ (dawsession::renameTrack (*song.w, "Vox", "Bass", nullptr), "Bass");
        song.realize (R"({"buses": {"Drums": ["Kick", "Snare"]},
                          "send_returns": {"returns": [{"id": "Verb"}], "sends": {"Kick": {"Verb": -6}, "Bass": {"Verb": -6}}}})");
        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);

        // The same project's column in this process, rebuilt on the routed tracks, names the
        // row and its colour.
        song.w->buildTrackUI();
        ASSERT_NE (song.w->trackHeads, nullptr);
        bassRow = song.w->trackHeads->orderedIds().indexOf ("Bass");
        ASSERT_GE (bassRow, 0);
        bassColour = song.w->trackHeads->rowColour (bassRow);
        firstColour = song.w->trackHeads->rowColour (0);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 400);

    // The column: 188 px wide at the main area's right edge, from y 44 down; its first name
    // bar is found by its colour, and the rows follow every 120 px.
    const juce::Rectangle<int> column (bounds.getRight() - 196, bounds.getY() + 44, 188, bounds.getHeight() - 44);
    const int x = column.getX() + 110;
    juce::Image picture;
    int firstBar = -1;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "track-heads-painted.png");
        for (int y = column.getY(); y < column.getBottom() && firstBar < 0; ++y)
            if (colourDistance (picture.getPixelAt (x, y), firstColour) < 60)
                firstBar = y;
        return firstBar >= 0;
    }, 20000)) << "the column is not painted";

    const juce::Point<int> barMiddle (x, firstBar + bassRow * laneHeight + 9);
    ASSERT_LT (barMiddle.y, column.getBottom());
    qtest::x11::click (barMiddle.x, barMiddle.y);   // selects the row
    const bool painted = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "track-heads-painted.png");
        const auto px = picture.getPixelAt (barMiddle.x, barMiddle.y);
        return colourDistance (px, bassColour) < colourDistance (px, PelPalette::bg);
    }, 20000);

    EXPECT_TRUE (painted) << "Bass's name bar at " << barMiddle.toString() << " is "
                          << picture.getPixelAt (barMiddle.x, barMiddle.y).toDisplayString (false) << ", its colour "
                          << bassColour.toDisplayString (false);
}
