// The clip menu's note and groove entries on a session window's own view: the groove
// submenu's layout and ticks and the names its choices take, and the hand-over of groove
// extraction and note tuning. What quantize, velocity and the grooves do is tested headless
// (tests/core/CoreClipMenuTests.cpp).
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawGrooveMidi.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/timeline/ArrangeViewClipMenuIds.h"

#include "engine/model/Engine.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiList.h"

namespace app_arrange_clip_menu_notes_tests
{
    /** The entries of the menu's "Groove" submenu: top-level texts, and submenu names as "name >". */
    juce::StringArray grooveLayout (const juce::PopupMenu& menu)
    {
        // The first entry titled "Groove" that has a submenu decides the result; a menu without
        // one gives an empty array.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Groove" && it.getItem().subMenu != nullptr)
            {
                juce::StringArray out;
                // The iterator stays on this one level, so a nested submenu adds just its own
                // title with " >". A name moved into such a submenu therefore disappears from the
                // result.
                for (juce::PopupMenu::MenuItemIterator g (*it.getItem().subMenu); g.next();)
                    if (! g.getItem().isSeparator)
                        out.add (g.getItem().text + (g.getItem().subMenu != nullptr ? " >" : "")
                                 + (g.getItem().isTicked ? " [x]" : ""));
                return out;
            }
        return {};
    }
}

class AppArrangeClipMenuNotes : public AppClipFixture
{
protected:
    // Copies, not pointers, because setPool deletes the engine's own templates during a test.
    std::vector<te::GrooveTemplate> savedPool;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        auto& pool = edit().engine.getGrooveTemplateManager();
        for (int i = 0; i < pool.getNumTemplates(); ++i)
            savedPool.push_back (*pool.getTemplate (i));
    }

    void TearDown() override
    {
        // The pool is the engine's: it goes back as it was.
        auto& pool = edit().engine.getGrooveTemplateManager();
        // Deleting from the end means no remaining index shifts. The manager is reached through
        // edit(), so this runs before the base fixture's TearDown.
        while (pool.getNumTemplates() > 0)
            pool.deleteTemplate (pool.getNumTemplates() - 1);
        // The index passed is the current count, one past the last entry, so each template is
        // appended and the saved order is kept.
        for (auto& t : savedPool)
            pool.updateTemplate (pool.getNumTemplates(), t);
        AppClipFixture::TearDown();
    }

    /** The pool holds exactly these names (plain templates with a little lateness). */
    void setPool (const juce::StringArray& names)
    {
        auto& pool = edit().engine.getGrooveTemplateManager();
        while (pool.getNumTemplates() > 0)
            pool.deleteTemplate (pool.getNumTemplates() - 1);
        for (auto& name : names)
        {
            te::GrooveTemplate t;
            t.setName (name);
            // A lateness of 0.3 at index 1 keeps the template from being a neutral one.
            t.setLatenessProportion (1, 0.3f, 1.0f);
            pool.updateTemplate (pool.getNumTemplates(), t);
        }
    }

    // The track keeps the inserted clip alive, so the raw pointer outlasts the local reference.
    // Rebuilding the view's clips lets it know the new clip before a menu is asked for.
    te::MidiClip* keysClip (double start, double end)
    {
        track (1).state.setProperty ("qorTrackKind", "midi", nullptr);
        auto clip = track (1).insertMIDIClip ("m", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        view().rebuildClips();
        return clip.get();
    }

    // Lanes are matched by track name; a name the view does not show gives -1.
    int laneOf (te::Clip* c)  { return view().laneNames.indexOf (c->getTrack()->getName()); }

    juce::String choose (te::Clip* clip, int id)
    {
        // Cleared first, so the returned text can only come from this choice.
        w->statusText = {};
        // Calls the result handler directly and builds no menu, so groove ids are resolved against
        // the names left by the latest menuOf.
        view().clipMenuChosen (id, { clip->itemID, laneOf (clip) });
        return w->statusText;
    }

    juce::PopupMenu menuOf (te::Clip* c) { view().rebuildClips(); return view().buildClipMenu (c, laneOf (c)); }
};

TEST_F (AppArrangeClipMenuNotes, TheGrooveListGroupsStemsOnlyAboveSixteenNames)
{
    using namespace app_arrange_clip_menu_notes_tests;
    auto* clip = keysClip (0.0, 4.0);
    juce::StringArray names;
    for (int i = 1; i <= 4; ++i)
        names.add ("Swing " + juce::String (i));
    // The letters run from 'A' + 1 to 'A' + 12, giving LooseB to LooseM: twelve names with no
    // number to share a stem over. With the four Swings that makes exactly 16.
    for (int i = 1; i <= 12; ++i)
        names.add ("Loose" + juce::String::charToString ((juce::juce_wchar) ('A' + i)));

    setPool (names);
    auto layout = grooveLayout (menuOf (clip));
    // A size of 17 also shows that no amount entries are listed while the clip has no groove.
    EXPECT_EQ (layout.size(), 17) << "Off and 16 flat names: " << layout.joinIntoString ("|");
    EXPECT_EQ (layout[0], "Off [x]");
    EXPECT_FALSE (layout.joinIntoString ("|").contains (" >"));

    // The seventeenth name is the one that turns grouping on.
    names.add ("Swing 5");
    setPool (names);
    layout = grooveLayout (menuOf (clip));
    EXPECT_TRUE (layout.contains ("Swing >")) << layout.joinIntoString ("|");
    // "Swing 1" now sits inside the "Swing" submenu, where grooveLayout does not look, while
    // LooseB stays on the top level.
    EXPECT_FALSE (layout.contains ("Swing 1"));
    EXPECT_TRUE (layout.contains ("LooseB"));
    // The kept list stays flat and in pool order despite the grouping, so firstGroove + 1 below
    // means names[1], "Swing 2".
    EXPECT_EQ (view().clipMenuGrooveNames, names);

    // On a MIDI clip: a template, the amounts and their ticks, off; a missing name.
    EXPECT_EQ (choose (clip, clipmenu::firstGroove + 1), "groove: Swing 2");
    EXPECT_EQ (clip->getGrooveTemplate(), "Swing 2");
    EXPECT_EQ (undoName(), "set clip groove");
    EXPECT_EQ (choose (clip, clipmenu::firstGrooveAmount + 1), "groove amount 50%");
    layout = grooveLayout (menuOf (clip));
    EXPECT_TRUE (layout.contains ("Amount 50% [x]")) << layout.joinIntoString ("|");
    // StringArray compares whole strings, so a plain "Off" means present and unticked; ticked it
    // would read "Off [x]".
    EXPECT_TRUE (layout.contains ("Off"));

    // The strengths lie just beside the midpoints between quarter steps: 0.37 is below 0.375 and
    // ticks 25%, 0.38 is above it and ticks 50%. Likewise 0.88 passes 0.875 and 0.13 passes 0.125.
    const std::vector<std::pair<double, juce::String>> ticks { { 0.37, "Amount 25% [x]" }, { 0.38, "Amount 50% [x]" },
                                                                { 0.88, "Amount 100% [x]" }, { 0.13, "Amount 25% [x]" } };
    for (auto& [strength, ticked] : ticks)
    {
        // Set on the clip directly, because the menu's amounts cannot produce strengths between
        // its steps.
        dawsession::setClipGroove (*clip, "Swing 2", strength, nullptr);
        layout = grooveLayout (menuOf (clip));
        EXPECT_TRUE (layout.contains (ticked)) << strength << ": " << layout.joinIntoString ("|");
    }

    EXPECT_EQ (choose (clip, clipmenu::grooveOff), "groove off");
    EXPECT_TRUE (clip->getGrooveTemplate().isEmpty());

    // The order matters: the menu is built while the pool still holds the Swings, then the pool is
    // swapped. Index 3 still resolves to "Swing 4" from the kept list, and loading that name
    // fails.
    menuOf (clip);
    setPool ({ "Other" });
    EXPECT_EQ (choose (clip, clipmenu::firstGroove + 3), "couldn't load the groove \"Swing 4\"") << "the list of the menu as it was built";
}

TEST_F (AppArrangeClipMenuNotes, ExtractionAndTuningGoToTheWindowOnlyForTheClipsOwnLane)
{
    auto* clip = addWave (0, 0.0, 2.0);
    addWave (0, 3.0, 4.0);
    // The second clip is used so that the command must carry index 1; the first clip's 0 could
    // pass for a default.
    auto* second = track (0).getClips()[1];
    juce::StringArray seen;
    w->onCommandSeen = [&seen] (const juce::String& key, const juce::var& args)
    {
        // Printing on one line gives the "key": value spacing that the checks below search for.
        seen.add (key + " " + juce::JSON::toString (args, true));
    };

    view().clipMenuChosen (clipmenu::extractGroove, { second->itemID, laneOf (second) });
    view().clipMenuChosen (clipmenu::tuneNotes, { clip->itemID, laneOf (clip) });
    ASSERT_EQ (seen.size(), 2);
    EXPECT_TRUE (seen[0].startsWith ("clip.extract_groove")) << seen[0];
    EXPECT_TRUE (seen[0].contains ("\"clip\": 1")) << seen[0];
    EXPECT_TRUE (seen[0].contains ("\"track\": \"Audio 1\"")) << seen[0];
    EXPECT_TRUE (seen[1].startsWith ("clip.pitch_correct")) << seen[1];

    // Moved to another track while the menu was open: nothing is sent.
    const ArrangeView::ClipMenuTarget opened { clip->itemID, laneOf (clip) };
    // The target was taken before the move, so its lane is the old track's while the clip's ID now
    // leads to the other track.
    clip->moveTo (track (1));
    view().rebuildClips();
    view().clipMenuChosen (clipmenu::extractGroove, opened);
    // The count is still the two commands from before the move.
    EXPECT_EQ (seen.size(), 2);
}
