// Every lane in reach in the shown window: a table of arrangements (returns pinned at the
// bottom, a group bus folded and open, thirty tracks, an editor open below) in which the
// wheel over the header column brings every row's name bar whole into view, never under the
// pinned band or the master; Edit > Select All then takes every clip, those of a folded
// group's members too, and the duplicate doubles them. Ctrl+R on a track whose header is
// scrolled away brings it into view and opens its name field, and the letters typed go to
// the field, not to the key commands.

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/InlineRename.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"

namespace app_track_heads_reach
{
    namespace te = tracktion::engine;

    juce::MouseEvent reachMouse (juce::Component& c, juce::Point<float> at)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, false);
    }

    int clipCount (te::Edit& edit)
    {
        int n = 0;
        for (auto* t : te::getAudioTracks (edit))
            n += t->getClips().size();
        return n;
    }
}

using namespace app_track_heads_reach;

class AppTrackHeadsReach : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    std::vector<juce::String> ran;

    void TearDown() override
    {
        w.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** A window of `tracks` tracks (the first three in the group "bus:Drums" when asked),
        `returns` returns, a clip on every track, shown at 1600 x 1000. */
    void open (int tracks, int returns, bool group)
    {
        juce::StringArray names;
        for (int i = 1; i <= tracks; ++i)
            names.add ("T" + juce::String (i));
        if (group)
            names.add ("bus:Drums");
        for (int r = 0; r < returns; ++r)
            names.add ("return:R" + juce::String (r + 1));

        w = session_window_test::openWithTracks (folderInHome ("Song"), names);
        auto& edit = *w->getEdit();

        for (int r = 0; r < returns; ++r)
        {
            auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (r + 1);
            w->trackByExactName ("return:R" + juce::String (r + 1))->pluginList.insertPlugin (aux, 0);
        }

        if (group)
            for (int i = 1; i <= 3; ++i)
                w->trackByExactName ("T" + juce::String (i))->getOutput().setOutputToTrack (w->trackByExactName ("bus:Drums"));

        const auto tone = home().getChildFile ("tone.wav");
        ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (330.0, 0.25f, 2.0, 48000.0), 48000.0));

        for (int i = 1; i <= tracks; ++i)
        {
            const auto reply = w->invokeCommand (dawcmd::idForKey ("clip.add"),
                                                 juce::JSON::parse (R"({"track": "T)" + juce::String (i) + R"(", "path": ")"
                                                                    + tone.getFullPathName() + R"(", "start_s": 0})"));
            ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        }

        w->buildTrackUI();
        w->setBounds (0, 0, 1600, 1000);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackHeads != nullptr && w->trackHeads->isShowing(); }, 30000));
        w->onCommandSeen = [this] (const juce::String& key, const juce::var&) { ran.push_back (key); };
    }

    /** Whether the row's name bar shows whole in the column: inside its own band (the
        scrolling lanes or the pinned band), above the master. */
    bool shownWhole (int row)
    {
        auto& column = *w->trackHeads;
        const auto bar = column.nameBarRect (row);
        const auto band = column.rowBand (row).getIntersection (column.getLocalBounds());
        return ! bar.isEmpty() && band.contains (bar) && bar.getBottom() <= w->laneLayout.lanesBottom;
    }

    /** Wheels over the header column from the top to the bottom (over the pinned band for a
        pinned row) and answers whether the row showed whole on the way. */
    bool reachable (int row)
    {
        auto& column = *w->trackHeads;
        auto& layout = w->laneLayout;
        const bool pinned = layout.isPinned (row);
        const float y = pinned ? (float) (layout.lanesBottom - 4) : (float) (layout.lanesTop + 10);
        const juce::Point<float> at { 40.0f, y };
        juce::MouseWheelDetails notch {};

        notch.deltaY = 1.0f;
        for (int k = 0; k < 200; ++k)
            column.mouseWheelMove (reachMouse (column, at), notch);

        notch.deltaY = -0.25f;
        for (int k = 0; k < 600; ++k)
        {
            if (shownWhole (row))
                return true;

            const int before = pinned ? layout.pinnedScroll : layout.scroll;
            column.mouseWheelMove (reachMouse (column, at), notch);

            if ((pinned ? layout.pinnedScroll : layout.scroll) == before)
                return shownWhole (row);
        }

        return false;
    }
};

TEST_F (AppTrackHeadsReach, EveryLanesHeaderIsReachableAndSelectAllDoublesEveryClip)
{
    struct Case
    {
        const char* what;
        int tracks, returns;
        bool group, folded, editor;
    };

    const Case cases[] = {
        { "30 tracks", 30, 0, false, false, false },
        { "30 tracks and 2 returns", 30, 2, false, false, false },
        { "a group open, 2 returns", 30, 2, true, false, false },
        { "a group folded, 2 returns", 30, 2, true, true, false },
        { "2 returns and the mixer open below", 30, 2, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        w.reset();
        ran.clear();
        open (c.tracks, c.returns, c.group);

        if (c.folded)
        {
            ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.fold_toggle"), juce::JSON::parse (R"({"track": "bus:Drums"})"))["ok"]);
            qtest::pumpUntil ([this] { return ! w->trackHeads->orderedIds().contains ("T1"); }, 5000);
        }

        if (c.editor)
        {
            w->setMixerShown (true, nullptr);
            qtest::pumpUntil ([this] { return w->mixerStripsShown(); }, 5000);
        }

        const auto ids = w->trackHeads->orderedIds();
        ASSERT_GE (ids.size(), c.tracks - (c.folded ? 3 : 0));

        for (int row = 0; row < ids.size(); ++row)
            if (ids[row] != "master")
                EXPECT_TRUE (reachable (row)) << ids[row] << " (row " << row << ") never showed whole";

        // Select All takes every clip, a folded group's members' too; the duplicate doubles them.
        const int before = clipCount (*w->getEdit());
        ASSERT_EQ (before, c.tracks);
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.select_all"), {})["ok"]);
        EXPECT_TRUE (w->arrangeView->allClipsSelected);
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("clip.duplicate"), {})["ok"]);
        EXPECT_EQ (clipCount (*w->getEdit()), 2 * before);
        EXPECT_EQ (w->trackByExactName ("T1")->getClips().size(), 2) << "a member of the group doubles too";
    }
}

TEST_F (AppTrackHeadsReach, CtrlRWithTheHeaderScrolledAwayOpensItsFieldAndTheLettersGoThere)
{
    open (30, 2, false);
    auto& column = *w->trackHeads;
    w->focusNode ("T30");
    w->laneLayout.scroll = 0;
    column.relayout();
    const int row = column.orderedIds().indexOf ("T30");
    ASSERT_FALSE (shownWhole (row)) << "the header starts off screen";

    w->toFront (true);
    auto* peer = w->getPeer();
    ASSERT_NE (peer, nullptr);
    ran.clear();
    // Ctrl+R: the key's command, as the window's key mapping runs it.
    const auto keys = w->commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (dawcmd::idForKey ("track.rename"));
    ASSERT_TRUE (keys.contains (juce::KeyPress ('r', juce::ModifierKeys::commandModifier, 0))) << "Ctrl+R renames";
    const auto reply = w->invokeCommand (dawcmd::idForKey ("track.rename"), {});
    ASSERT_TRUE (qtest::pumpUntil ([&] { return column.renameField.isVisible(); }, 5000))
        << "the name field opens: " << juce::JSON::toString (reply, true) << ", status " << w->statusText;
    EXPECT_TRUE (shownWhole (row)) << "scrolled into view";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return column.renameField.hasKeyboardFocus (true); }, 5000));

    // "s" alone, "m", "a" are key commands elsewhere: here they are letters of the name.
    ran.clear();
    for (auto ch : juce::String ("Bass"))
        peer->handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->trackByExactName ("Bass") != nullptr; }, 5000)) << "renamed";
    for (const auto& key : ran)
        EXPECT_EQ (key, "track.rename") << "no key command ran while typing";
}
