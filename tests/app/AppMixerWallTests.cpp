// The mixer wall under the window's strips: the group bracket over a bus and its members,
// the hook of a bus without shown members and its fold click, the VCA rails, the group
// focus that follows the pointer, the background menu, and the ghost strip's label, click
// and drops.
#include "tests/app/AppTrackViewsFixture.h"

#include "tests/support/AudioGen.h"

namespace
{
    using app_track_views::TrackViewsWindow;
    namespace te = tracktion::engine;

    // Checks what the mixer wall computes, paints and does around the strips: brackets and rails
    // in the bands below them, fold clicks, group focus, the background menu, and the ghost strip
    // beside them. The tests read the wall's geometry directly and call its mouse and drag
    // handlers with events they build, so no real pointer is needed. They share the fixture's
    // window, whose slots are 104 pixels wide in mode 1, and the x positions in the tests are
    // counted in those slots.
    class AppMixerWall : public TrackViewsWindow
    {
    protected:
        void SetUp() override
        {
            TrackViewsWindow::SetUp();
            w->setSize (1900, 1000);
            w->mixerWidthMode = 1;
            // The mode is a plain field, and setSize has already laid the window out with the old
            // one, so the layout is run again for the new width to take hold.
            w->resized();
        }

        // The position is relative to the target, which is given as both the event's component and
        // its original one.
        juce::MouseEvent pressOn (juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
        {
            // As the wall hears it: the event's own component is the one pressed.
            const auto p = at.toFloat();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &target, &target, juce::Time::getCurrentTime(), p,
                                     juce::Time::getCurrentTime(), 1, false);
        }

        /** Whether any pixel of the wall's bands (below the strips) was painted. */
        bool bandsPainted()
        {
            auto& wall = w->mixerWall;
            juce::Image image (juce::Image::ARGB, wall.getWidth(), wall.getHeight(), true);
            juce::Graphics g (image);
            // Only the wall's own paint runs, without its child strips, onto an image that starts
            // clear, so a pixel with any alpha was drawn by the wall itself.
            wall.paint (g);

            // The scan starts two pixels above the strips' lower edge, and never above the image's
            // top row.
            for (int y = std::max (0, wall.stripHeight - 2); y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 0)
                        return true;

            return false;
        }
    };
}

TEST_F (AppMixerWall, ABusAndItsTwoMembersGetOneBracketOverThreeSlotsWithTwoTicks)
{
    auto& wall = w->mixerWall;
    ASSERT_EQ (wall.brackets.size(), 1u);
    const auto& b = wall.brackets.front();
    const int slot = 104;

    EXPECT_EQ (b.busId, "Drums");
    EXPECT_EQ (b.x, 0);
    EXPECT_EQ (b.membersX, slot);
    EXPECT_EQ (b.memberCount, 2);
    // Two slots less the 4 pixel gap after the last strip: 208 - 4 = 204, so the bracket ends at
    // 308, short of the next slot at 312.
    EXPECT_EQ (b.membersWidth, 2 * slot - 4);
    EXPECT_FALSE (b.empty);
    EXPECT_LT (b.membersX + b.membersWidth, strip ("Bass").getX()) << "the plain track lies outside it";
    EXPECT_EQ (wall.stripHeight, strip ("Kick").getHeight());
    // The bracket band takes the 14 pixels below the strips, and the rails start under it.
    EXPECT_EQ (wall.railTop, wall.stripHeight + 14);

    // The VCA's rail reaches its member.
    ASSERT_EQ (wall.rails.size(), 1u);
    ASSERT_EQ (wall.rails.front().memberCentres.size(), 1u);
    // The tick stands at the centre of the slot, not of the strip, so the 4 pixel gap counts in
    // the width before it is halved.
    EXPECT_EQ (wall.rails.front().memberCentres[0], strip ("Bass").getX() + (strip ("Bass").getWidth() + 4) / 2);
    EXPECT_EQ (wall.rails.front().minX, strip ("Bass").getX());
    EXPECT_EQ (wall.rails.front().vcaX, strip ("vca:Lead").getX());
    EXPECT_TRUE (bandsPainted());
}

TEST_F (AppMixerWall, AFoldedBusGetsAHookAndAClickUnderItsOwnSlotUnfoldsIt)
{
    // Setting the field alone changes nothing on the wall; buildTrackUI makes the strips and bands
    // again from it.
    w->foldedGroups = { "Drums" };
    w->buildTrackUI();
    auto& wall = w->mixerWall;
    ASSERT_EQ (wall.brackets.size(), 1u);
    EXPECT_TRUE (wall.brackets.front().empty);

    // Above the band nothing happens; below the strips, over the bus's own slot, it folds.
    wall.mouseDown (pressOn (wall, { 50, wall.stripHeight - 10 }, {}));
    EXPECT_TRUE (w->foldedGroups.contains ("Drums"));
    // The hook belongs to the bus's own slot, x 0 to 103, so 150 misses it and 50 hits it. The
    // misses come first because a hit unfolds the group.
    wall.mouseDown (pressOn (wall, { 150, wall.stripHeight + 5 }, {}));
    EXPECT_TRUE (w->foldedGroups.contains ("Drums")) << "past the hook";
    wall.mouseDown (pressOn (wall, { 50, wall.stripHeight + 5 }, {}));
    EXPECT_FALSE (w->foldedGroups.contains ("Drums"));
}

TEST_F (AppMixerWall, AVcaWhoseMembersAreAllMissingDrawsNothing)
{
    auto& wall = w->mixerWall;
    // Only the VCA's strip is handed over, so its member has no place on the wall. The rail is
    // still listed, but without centres there is nothing to draw.
    wall.rebuildBands ({ &strip ("vca:Lead") }, 104, w->getEdit(), 200, 0);
    ASSERT_EQ (wall.rails.size(), 1u);
    EXPECT_TRUE (wall.rails.front().memberCentres.empty());
    EXPECT_TRUE (wall.brackets.empty());
    EXPECT_FALSE (bandsPainted());
}

TEST_F (AppMixerWall, ThePointerOverAGroupsStripsFocusesItAndTheHandShowsOnlyInTheBand)
{
    auto& wall = w->mixerWall;
    juce::StringArray focused;
    // The window's own handler is kept and called from the recording one, because the last check
    // needs the window to follow the focus too.
    auto installed = wall.onGroupFocus;
    wall.onGroupFocus = [&] (const juce::String& group) { focused.add (group); installed (group); };

    struct Case
    {
        juce::Point<int> at;
        bool over;
        const char* group;
        bool hand;
    };

    // The cases run in order, each starting from the focus the one before left. With 104 pixel
    // slots, 150 falls on the first member and 330 on the fourth slot, the plain track.
    const Case cases[] = {
        { { 150, 40 }, true, "Drums", false },                        // over a member strip, high up
        { { 150, wall.stripHeight + 4 }, true, "Drums", true },       // in the bracket band
        { { 330, wall.stripHeight + 4 }, true, "", false },           // over the plain track
        { { 10, 40 }, false, "", false },                             // the pointer left the wall
    };

    for (const auto& c : cases)
    {
        wall.focusAt (c.at, c.over);
        EXPECT_EQ (wall.focusedGroup, juce::String (c.group)) << c.at.toString();
        EXPECT_EQ (wall.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.hand) << c.at.toString();
    }

    // Four moves make two entries, "Drums" and then the empty name, which join as "Drums|". The
    // second move stays in the group and the fourth stays outside one, so neither is told.
    EXPECT_EQ (focused.joinIntoString ("|"), "Drums|") << "told on every change, not on every move";
    EXPECT_EQ (w->focusedGroup, "");
}

TEST_F (AppMixerWall, ARightClickOnAStripDoesNotOpenTheWallsMenu)
{
    auto& wall = w->mixerWall;
    int menus = 0;
    // A counter takes the menu's place, so no popup opens during the test.
    wall.onBackgroundMenu = [&] (juce::Point<int>) { ++menus; };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // The wall receives this press directly, but the event names the strip as its component, and
    // that must keep the menu shut.
    wall.mouseDown (pressOn (strip ("Kick"), { 10, 10 }, right));
    EXPECT_EQ (menus, 0);
    wall.mouseDown (pressOn (wall, { wall.getWidth() - 5, 10 }, right));
    EXPECT_EQ (menus, 1);
}

TEST_F (AppMixerWall, TheGhostStripAddsATrackOnAClickAndOneFromADroppedAudioFile)
{
    auto& ghost = w->ghostStrip;
    EXPECT_EQ (ghost.label(), "ADD TRACK");
    // Painted before any drag, to compare with the hovering picture below.
    juce::Image idle (juce::Image::ARGB, ghost.getWidth(), ghost.getHeight(), true);
    {
        juce::Graphics g (idle);
        ghost.paint (g);
    }

    // A folder is dragged with the same prefix as a file, so the text alone does not tell them
    // apart and the drop has to.
    const juce::DragAndDropTarget::SourceDetails folderDrag (juce::var ("pelbrowser:file:" + folderInHome ("Loops").getFullPathName()),
                                                             nullptr, {});
    folderInHome ("Loops").createDirectory();
    const auto wav = folderInHome ("Loops").getChildFile ("Hit.wav");
    // The file holds real audio, since the later drop must make a track from it.
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 1.0, 44100.0), 44100.0));
    const juce::DragAndDropTarget::SourceDetails fileDrag (juce::var ("pelbrowser:file:" + wav.getFullPathName()), nullptr, {});

    EXPECT_TRUE (ghost.isInterestedInDragSource (fileDrag));
    EXPECT_FALSE (ghost.isInterestedInDragSource ({ juce::var ("device:eq"), nullptr, {} }));
    ghost.itemDragEnter (fileDrag);
    EXPECT_EQ (ghost.label(), "DROP AUDIO");
    juce::Image hover (juce::Image::ARGB, ghost.getWidth(), ghost.getHeight(), true);
    {
        juce::Graphics g (hover);
        ghost.paint (g);
    }
    EXPECT_NE (idle.getPixelAt (ghost.getWidth() / 2, ghost.getHeight() / 2), hover.getPixelAt (ghost.getWidth() / 2, ghost.getHeight() / 2))
        << "a hovering file lights the key";
    ghost.itemDragExit (fileDrag);
    EXPECT_EQ (ghost.label(), "ADD TRACK");

    const auto count = [&] { return te::getAudioTracks (*w->getEdit()).size(); };
    const int before = count();

    // A folder makes nothing.
    ghost.itemDropped (folderDrag);
    // The empty call queues behind whatever the drop posted. Without this wait, an unchanged count
    // could just mean that the work had not run yet.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the drop posted has run";
    EXPECT_EQ (count(), before);

    ghost.itemDropped (fileDrag);
    // The track arrives after the drop has returned, so messages are pumped until the count rises,
    // for at most five seconds.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return count() == before + 1; }, 5000));
    // The new track is named after the file, without its extension.
    EXPECT_NE (w->trackByExactName ("Hit"), nullptr);

    // A plain click inside the key adds a blank track; a right click does not.
    const auto at = juce::Point<float> (13.0f, 40.0f);
    const auto up = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &ghost, &ghost, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    };
    // The right click goes first and is waited out, so the count must still hold only the dropped
    // track.
    ghost.mouseUp (up (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the click posted has run";
    EXPECT_EQ (count(), before + 1);
    ghost.mouseUp (up ({}));
    // Two more than at the start: one track from the dropped file and one from this click.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return count() == before + 2; }, 5000));
}
