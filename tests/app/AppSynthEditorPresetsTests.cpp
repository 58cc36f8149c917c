/*
 * Checks the editor's preset bar and preset pane, and what loading, saving, stepping, renaming,
 * moving and deleting do to the preset files and to the synth. The fixture saves six user presets,
 * stamps the synth with INIT and then opens the editor. The listing in vessompresets::cached() is
 * shared by everything here: a change on disk shows after vessompresets::refresh(), and the pane
 * takes it over at a rebuild() or at the editor's timer tick. The synth's state carries the name
 * and reference of its preset, and stepping and saving start from that stamp. Text field events
 * are posted, so presetPump() must run before their effect is checked.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/look/SpokenZones.h"
#include "daw/platform/Trash.h"

namespace synth_editor_presets_test
{
    using namespace instrument_editor_test;
    using Pane = VessomEditorView::PresetPane;

    juce::MouseWheelDetails presetNotch (float deltaY)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        return w;
    }

    /** Delivers the text field's notifications (change, return, escape), which it posts. */
    void presetPump()   { qtest::runOnMessageThread ([] {}); }

    /** Presses a spoken zone as a screen reader would. */
    void pressZone (juce::Component* zone)
    {
        ASSERT_NE (zone, nullptr);
        ASSERT_NE (zone->getAccessibilityHandler(), nullptr);
        zone->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    }

    /** An editor on the INIT synth over a preset root holding user presets of its own:
        BASS/Wobble, BASS/Thump, LEAD/Zap, KEYS/My Keys and PADS/Cloud, PADS/Mist. */
    class AppSynthEditorPresets : public InstrumentEditorTest
    {
    protected:
        // The order matters. The listing is refreshed before the saves, so that it reflects this
        // test's preset root, and again after them to take in the new files. INIT is applied after
        // the saves, the history is cleared once all the preparation is done, and the editor opens
        // last, on the finished state.
        void SetUp() override
        {
            InstrumentEditorTest::SetUp();
            vessompresets::refresh();
            savePreset ("BASS", "Wobble", "a warm sub", { "pad" });
            savePreset ("BASS", "Thump", "short and round", {});
            savePreset ("LEAD", "Zap", "bright", { "warm" });
            savePreset ("KEYS", "My Keys", "", {});
            savePreset ("PADS", "Cloud", "warm pad", {});
            savePreset ("PADS", "Mist", "", {});
            vessompresets::refresh();
            stampInit();
            undo().clearUndoHistory();
            view = synthEditor();
        }

        // The editor goes first, so that it is not alive while the base fixture is taken down. The
        // flag for spoken zones and the preset listing outlive the test, so both are put back; the
        // listing is read again only after the base TearDown, when this test's folder no longer
        // counts.
        void TearDown() override
        {
            view.reset();
            dawui::spokenZonesForced() = false;
            InstrumentEditorTest::TearDown();
            vessompresets::refresh();
        }

        // All presets are saved from the same synth, so they differ in name, category, description
        // and tags rather than in sound. save() answers with an error text, and an empty one means
        // success. The listing does not show the file until the next refresh().
        void savePreset (const juce::String& category, const juce::String& name, const juce::String& description,
                         juce::StringArray tags)
        {
            vessompresets::Meta meta;
            meta.description = description;
            meta.tags = tags;
            ASSERT_EQ (vessompresets::save (*synth, category, name, false, meta), "") << name;
        }

        void stampInit()
        {
            juce::String error;
            // Applying INIT also writes the stamp "factory:INIT", which the tests of saving and
            // stepping start from.
            ASSERT_EQ (vessompresets::apply (*synth, vessompresets::find ("INIT", error), nullptr), "");
        }

        // Returns a copy, so the result stays usable when the listing is refreshed. The match is
        // by name alone and the first one wins, whatever its category. A miss is recorded as a
        // failure and gives an empty reference.
        vessompresets::Ref userPreset (const juce::String& name)
        {
            for (auto& r : vessompresets::cached().refs)
                if (r.name == name)
                    return r;
            ADD_FAILURE() << "no user preset " << name;
            return {};
        }

        juce::String presetName()   { return synth->state.getProperty ("vessomPresetName").toString(); }
        juce::String presetRef()    { return synth->state.getProperty ("vessomPresetRef").toString(); }

        Pane& pane()   { return view->presetPane; }

        // The index also serves as the row number for catRowArea(), and one more than it is the
        // number of the row's spoken zone.
        int catIndex (const juce::String& key)
        {
            for (size_t i = 0; i < pane().cats.size(); ++i)
                if (pane().cats[i].key.equalsIgnoreCase (key))
                    return (int) i;
            return -1;
        }

        std::unique_ptr<VessomEditorView> view;
    };
}

using namespace synth_editor_presets_test;

//==============================================================================
TEST_F (AppSynthEditorPresets, BarHalvesClicksAndTips)
{
    VessomEditorView::PresetBar bar;
    std::vector<int> steps;
    int opened = 0;
    bar.onStep = [&] (int d) { steps.push_back (d); };
    bar.onOpen = [&] { ++opened; };

    struct Case { int w; int x; int half; bool name; };
    // The arrows take 30 pixels at each end, so a bar 208 wide has its name area from 30 to 177.
    // On a narrow bar the left arrow keeps its 30 pixels and the right one gets the rest: at width
    // 50, x 29 steps back and x 30 steps forward. Width 61 is the first with a name area, one
    // pixel wide.
    const Case cases[] = {
        { 208, 0, -1, false }, { 208, 29, -1, false }, { 208, 30, 0, true }, { 208, 177, 0, true },
        { 208, 178, 1, false }, { 208, 207, 1, false }, { 50, 10, -1, false }, { 50, 29, -1, false },
        { 50, 30, 1, false }, { 59, 29, -1, false }, { 59, 45, 1, false }, { 60, 30, 1, false }, { 61, 30, 0, true },
    };

    for (auto& c : cases)
    {
        bar.setSize (c.w, 26);
        EXPECT_EQ (bar.halfAt ({ c.x, 10 }), c.half) << c.w << " " << c.x;
        bar.mouseMove (eventAt (bar, { c.x, 10 }));
        EXPECT_EQ (bar.hoverName, c.name) << c.w << " " << c.x;
    }

    // A bar narrower than 60 pixels has no name area.
    bar.setSize (59, 26);
    EXPECT_TRUE (bar.nameArea().isEmpty());

    bar.setSize (208, 26);
    bar.mouseDown (eventAt (bar, { 100, 10 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (opened, 0) << "a press alone does nothing";
    bar.mouseUp (eventAt (bar, { 100, 10 }));
    EXPECT_EQ (opened, 1);
    // The bar acts on the release and goes by where it happens, so no press is needed before these
    // two.
    bar.mouseUp (eventAt (bar, { 5, 10 }));
    bar.mouseUp (eventAt (bar, { 200, 10 }));
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (opened, 1);

    struct Tip { int half; const char* text; };
    const Tip tips[] = {
        { -1, "Previous preset\nThe one before this in the list shown. Loading it is a single undo." },
        { 1, "Next preset\nThe one after this in the list shown. Loading it is a single undo." },
        { 0, "Preset\nClick to browse the factory bank and the presets you have saved. A dot after the name means the patch has been "
             "edited since it was loaded or saved." },
    };
    for (auto& t : tips)
        EXPECT_EQ (VessomEditorView::PresetBar::tipFor (t.half), juce::String (t.text)) << t.half;
}

TEST_F (AppSynthEditorPresets, BarTipsByHalfAndTheHiddenName)
{
    auto& bar = view->presetBar;
    ASSERT_EQ (bar.getWidth(), 208);

    EXPECT_EQ (bar.getName(), "INIT");
    // The name and the edited mark are set on the bar directly, so the pictures do not depend on
    // the state of the patch.
    bar.setName ("Wobble");
    bar.edited = true;
    auto shown = painted (bar);

    // While the name field lies over the bar, neither the name nor the dot is drawn.
    view->rename.setVisible (true);
    // Three pictures are compared: name with dot, both hidden under the field, and name without
    // dot. Only one thing differs between the first and each of the others.
    auto hidden = painted (bar);
    view->rename.setVisible (false);
    bar.edited = false;
    auto plain = painted (bar);

    auto differs = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    auto dot = bar.dotArea ("WOBBLE").getSmallestIntegerContainer();
    // The dot's centre sits 8 pixels after the end of the centred name, but at least 5 pixels
    // inside the right edge of the name area, so a long name cannot push it out. The final 2
    // pixels lead from the centre to the left edge.
    auto expectedX = juce::jmin (bar.nameArea().getCentreX() + VessomEditorView::PresetBar::nameFont().getStringWidthFloat ("WOBBLE") / 2.0f + 8.0f,
                                 (float) bar.nameArea().getRight() - 5.0f) - 2.0f;
    EXPECT_FLOAT_EQ (bar.dotArea ("WOBBLE").getX(), expectedX);
    EXPECT_TRUE (differs (shown, plain, dot)) << "the edited dot";
    EXPECT_TRUE (differs (shown, hidden, bar.nameArea().withTrimmedLeft (20).withTrimmedRight (20)));
    // One pixel is added around the dot to catch its smoothed edge as well.
    EXPECT_FALSE (differs (hidden, plain, dot.expanded (1))) << "no dot while hidden";
    EXPECT_FALSE (differs (hidden, painted (bar), { 0, 0, 30, 26 })) << "the arrows stay";
}

//==============================================================================
TEST_F (AppSynthEditorPresets, PaneGeometryAtTheDesignSize)
{
    EXPECT_EQ (pane().getWidth(), 1220);
    EXPECT_EQ (pane().getHeight(), 268);
    EXPECT_EQ (pane().columnWidth(), 253);
    EXPECT_EQ (pane().visibleGridRows(), 10);

    pane().selected = "factory";
    // A selection set directly has no effect on the rows until rebuild() runs.
    pane().rebuild();
    EXPECT_EQ (pane().rows.size(), 58);
    // 58 presets in four columns fill 15 grid rows, and 10 of those are visible, so 5 remain to
    // scroll. The nine notches below try to go further and must stop there.
    EXPECT_EQ (pane().scrollLimit(), 5);
    for (int i = 0; i < 9; ++i)
        pane().mouseWheelMove (eventAt (pane(), { 600, 100 }), presetNotch (-1.0f));
    EXPECT_EQ (pane().scroll, 5);

    // Cells: column k mod 4, row k / 4 less the scroll; hit tests answer what they cover.
    pane().scroll = 0;
    // Index 5 is column 1, row 1. Columns are 253 apart and a cell is 247 wide, which leaves the 6
    // pixel gap that the second hit test falls into.
    EXPECT_EQ (pane().cellArea (5), juce::Rectangle<int> (196 + 253, 58, 247, 20));
    EXPECT_EQ (pane().rowAt ({ 196 + 253 + 10, 60 }), 5);
    EXPECT_EQ (pane().rowAt ({ 196 + 253 - 3, 60 }), -1) << "the gap between cells";
    EXPECT_EQ (pane().catAt ({ 20, 40 }), 0);
    EXPECT_EQ (pane().catAt ({ 20, 57 }), 1);
    // List rows are 18 pixels high. The row after the last category answers with the number of
    // categories, an index that must not be used to read cats.
    EXPECT_EQ (pane().catAt ({ 20, 42 + 18 * (int) pane().cats.size() + 2 }), (int) pane().cats.size()) << "the new-category row";
}

TEST_F (AppSynthEditorPresets, ListRowsCountsAndCategories)
{
    pane().rebuild();
    ASSERT_GE (pane().cats.size(), 3u);
    EXPECT_EQ (pane().cats[0].label, "FACTORY");
    EXPECT_EQ (pane().cats[0].count, 58);
    EXPECT_EQ (pane().cats[1].label, "USER");
    EXPECT_EQ (pane().cats[1].count, 6);
    EXPECT_TRUE (pane().cats[2].sub);

    // KEYS under USER: the seven factory KEYS presets beside the user's own.
    auto keys = catIndex ("cat:KEYS");
    ASSERT_GE (keys, 0);
    EXPECT_EQ (pane().cats[(size_t) keys].count, 8);
    clickAt (pane(), pane().catRowArea (keys).getCentre());
    EXPECT_EQ (pane().selected, "cat:KEYS");
    EXPECT_EQ (pane().rows.size(), 8);

    // A selected folder that vanished falls back to "user".
    pane().selected = "cat:PADS";
    pane().rebuild();
    EXPECT_EQ (pane().rows.size(), 2);
    // The folder is removed behind the pane's back, so the listing has to be refreshed before
    // rebuild() can notice that the selection is gone.
    ASSERT_TRUE (vessompresets::userRoot().getChildFile ("PADS").deleteRecursively());
    vessompresets::refresh();
    pane().rebuild();
    EXPECT_EQ (pane().selected, "user");

    // A new generation of the listing rebuilds the pane at the next tick.
    EXPECT_EQ (pane().rows.size(), 4);
    // An empty category puts the preset at the top of the user folder, so it counts under USER
    // without belonging to a category.
    savePreset ("", "Loose", "", {});
    vessompresets::refresh();
    // The tick is called by hand. There is no rebuild() here on purpose, since the editor itself
    // has to see that the listing changed.
    view->timerCallback();
    EXPECT_EQ (pane().rows.size(), 5);
}

TEST_F (AppSynthEditorPresets, SearchingFindsEveryWordInEveryBank)
{
    // The comma and the space both separate words, and a preset must contain every word somewhere
    // in its name, category, description or tags. Wobble has "warm" in its description and "pad"
    // as a tag.
    pane().searchBox.setText ("warm, pad", true);
    presetPump();
    EXPECT_EQ (pane().search, "warm, pad");

    int factoryMatches = 0;
    for (auto& f : vessompresets::factory())
    {
        // Works out the expected number from the factory bank itself, so the check holds whatever
        // presets the bank contains.
        auto text = (juce::String (f.name) + " " + f.category + " " + f.description + " " + f.tags).toLowerCase();
        factoryMatches += text.contains ("warm") && text.contains ("pad") ? 1 : 0;
    }

    juce::StringArray names;
    for (auto& r : pane().rows)
        names.add (r.name);
    EXPECT_TRUE (names.contains ("Wobble"));
    EXPECT_TRUE (names.contains ("Cloud"));
    EXPECT_FALSE (names.contains ("Zap")) << "warm alone";
    // Wobble and Cloud are the two user presets that match. Mist has "pad" through its category
    // PADS, but no "warm".
    EXPECT_EQ (pane().rows.size(), factoryMatches + 2);

    // Selecting a row through its zone keeps the search; clicking one clears it. Zones speak
    // only from a window on the desktop.
    view->addToDesktop (0);
    dawui::spokenZonesForced() = true;
    // Zones are made by syncSpoken(), so it must run after the editor is on the desktop and the
    // flag is set.
    pane().syncSpoken();
    // Zone 0 is the close box, which moves every list row up by one.
    pressZone (pane().spoken.zoneAt (1 + catIndex ("cat:LEAD")));
    EXPECT_EQ (pane().selected, "cat:LEAD");
    EXPECT_EQ (pane().search, "warm, pad");
    // The row count stays the same because a search covers all banks, whatever category is
    // selected.
    EXPECT_EQ (pane().rows.size(), factoryMatches + 2);

    clickAt (pane(), pane().catRowArea (catIndex ("cat:LEAD")).getCentre());
    EXPECT_TRUE (pane().search.isEmpty());
    EXPECT_TRUE (pane().searchBox.getText().isEmpty());

    // Escape clears a search, and on an empty box closes the pane.
    int closes = 0;
    pane().onClose = [&] { ++closes; };
    pane().searchBox.setText ("zap", true);
    presetPump();
    EXPECT_EQ (pane().search, "zap");
    pane().searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    presetPump();
    // A second round delivers anything that was posted while the Escape was being handled, so that
    // a late close would still be counted.
    presetPump();
    EXPECT_TRUE (pane().search.isEmpty());
    EXPECT_EQ (closes, 0);
    pane().searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    presetPump();
    EXPECT_EQ (closes, 1);
}

TEST_F (AppSynthEditorPresets, TheWheelMovesOneRowPerEvent)
{
    // A pane without an editor around it, so its size and rows can be set by hand.
    Pane alone;
    alone.setSize (1220, 106);
    ASSERT_EQ (alone.visibleGridRows(), 2);
    alone.search = "x";
    for (int i = 0; i < 9; ++i)
        alone.rows.add (vessompresets::all()[i]);
    // Nine presets in four columns need 3 grid rows. Two are visible, so the scroll can move by
    // one.
    EXPECT_EQ (alone.scrollLimit(), 1);

    // Only the sign of the wheel delta counts: -30 moves one row just as -1 does, and the second
    // event is stopped by the limit.
    alone.mouseWheelMove (eventAt (alone, { 600, 60 }), presetNotch (-30.0f));
    EXPECT_EQ (alone.scroll, 1);
    alone.mouseWheelMove (eventAt (alone, { 600, 60 }), presetNotch (-30.0f));
    EXPECT_EQ (alone.scroll, 1);
    alone.mouseWheelMove (eventAt (alone, { 600, 60 }), presetNotch (5.0f));
    EXPECT_EQ (alone.scroll, 0);
}

TEST_F (AppSynthEditorPresets, MenusEmptyGridTextsAndTheIdleFooter)
{
    pane().selected = "user";
    pane().rebuild();

    auto indexOf = [this] (const juce::String& name)
    {
        for (int i = 0; i < pane().rows.size(); ++i)
            if (pane().rows.getReference (i).name == name)
                return i;
        return -1;
    };

    auto rightClick = [this] (int index)
    {
        auto at = pane().cellArea (index).getCentre();
        pane().mouseDown (eventAt (pane(), at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        pane().mouseUp (eventAt (pane(), at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    };

    rightClick (indexOf ("Wobble"));
    // dismissAllActiveMenus() answers whether a menu was open, so it both checks for the menu and
    // closes it. The empty job after it lets the closing finish before the next right-click.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu for a preset of the user's";
    qtest::runOnMessageThread ([] {});

    pane().selected = "factory";
    pane().rebuild();
    rightClick (0);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "nothing for a factory preset";

    // The user preset's menu; "Move to" is disabled when no other category exists.
    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            if (! item.isSeparator)
                items.add (item.text + (item.isEnabled ? "" : " (off)") + (item.subMenu != nullptr ? " >" + juce::String (item.subMenu->getNumItems()) : ""));
        }
        return items;
    };
    juce::StringArray targets;
    auto wobble = userPreset ("Wobble");
    // rowMenu() only builds the menu and shows nothing. It also fills targets with the categories
    // the preset can move to, in the order of the submenu.
    auto items = itemsOf (pane().rowMenu (wobble, targets));
    EXPECT_EQ (items.joinIntoString ("|"), "Rename|Move to >" + juce::String (targets.size()) + "|Delete|Show in File Manager");
    EXPECT_FALSE (targets.contains ("BASS")) << "not its own category";
    EXPECT_TRUE (targets.contains ("LEAD"));

    auto saved = vessompresets::cached().categories;
    // The one category left is the preset's own in other letter case, so no target may remain. The
    // listing is shared, so the real categories are put back right after.
    vessompresets::cached().categories = { "Bass" };
    items = itemsOf (pane().rowMenu (wobble, targets));
    EXPECT_EQ (items.joinIntoString ("|"), "Rename|Move to (off) >0|Delete|Show in File Manager");
    vessompresets::cached().categories = saved;

    // The empty grid.
    EXPECT_EQ (pane().emptyText(), "") << "the factory bank";
    pane().selected = "cat:PLUCK";
    pane().search = "nothing-matches-this";
    pane().rebuild();
    EXPECT_TRUE (pane().rows.isEmpty());
    EXPECT_EQ (pane().emptyText(), "NO PRESET MATCHES");
    // A search text has its own message, so it must be cleared before the one for an empty
    // category can appear.
    pane().search = {};
    savePreset ("EMPTY", "Gone", "", {});
    vessompresets::refresh();
    ASSERT_TRUE (vessompresets::userRoot().getChildFile ("EMPTY").getChildFile ("Gone.vessom").deleteFile());
    vessompresets::refresh();
    // The category is entered by hand, so that it is certain to be listed without any preset. If
    // it were missing, rebuild() would fall back to "user" and the grid would not be empty.
    vessompresets::cached().categories.addIfNotAlreadyThere ("EMPTY");
    pane().selected = "cat:EMPTY";
    pane().rebuild();
    EXPECT_TRUE (pane().rows.isEmpty());
    EXPECT_EQ (pane().emptyText(), juce::String::fromUTF8 ("NOTHING SAVED HERE YET  \xc2\xb7  SAVE KEEPS THE PATCH YOU HAVE"));

    EXPECT_EQ (pane().idleFooter(),
               juce::String::fromUTF8 ("CLICK LOADS  \xc2\xb7  ARROWS STEP THIS LIST  \xc2\xb7  RIGHT-CLICK A PRESET OF YOURS FOR MORE  \xc2\xb7  ESC CLOSES"));
}

TEST_F (AppSynthEditorPresets, RenameMoveDeleteAndTheirStatusLines)
{
    auto& p = pane();
    p.selected = "cat:BASS";
    p.rebuild();
    std::pair<vessompresets::Ref, vessompresets::Ref> seen;
    // Copies lastMove while the pane is reporting the change. It holds the preset before and after
    // the change, which is what other synths need to follow a rename.
    p.onChanged = [&] { seen = p.lastMove; };

    p.renamePreset (userPreset ("Wobble"), "Wobble 2");
    EXPECT_EQ (p.status, "renamed to Wobble 2");
    EXPECT_EQ (seen.first.name, "Wobble");
    EXPECT_EQ (seen.second.name, "Wobble 2");
    EXPECT_EQ (seen.second.stamp(), "user:BASS/Wobble 2");
    EXPECT_TRUE (vessompresets::userRoot().getChildFile ("BASS/Wobble 2.vessom").existsAsFile());

    // Blank names and Escape in the field do nothing.
    p.renamePreset (userPreset ("Wobble 2"), "   ");
    EXPECT_EQ (p.status, "renamed to Wobble 2");
    p.beginRename (userPreset ("Wobble 2"), 0);
    EXPECT_TRUE (p.field.isVisible());
    p.field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    presetPump();
    EXPECT_FALSE (p.field.isVisible());
    EXPECT_EQ (p.status, "renamed to Wobble 2");
    EXPECT_TRUE (vessompresets::userRoot().getChildFile ("BASS/Wobble 2.vessom").existsAsFile());

    // Takes the old name back, because the steps below look the preset up as Wobble.
    p.renamePreset (userPreset ("Wobble 2"), "Wobble");
    p.movePreset (userPreset ("Wobble"), "LEAD");
    EXPECT_EQ (p.status, "Wobble moved to LEAD");
    EXPECT_TRUE (vessompresets::userRoot().getChildFile ("LEAD/Wobble.vessom").existsAsFile());

    // A failed move leaves the list and the selection as they were.
    savePreset ("BASS", "Wobble", "", {});
    vessompresets::refresh();
    p.rebuild();
    const auto rowsBefore = p.rows.size();
    // Two presets are called Wobble at this point. userPreset() returns the first in the listing,
    // and the test needs that to be the one in BASS.
    p.movePreset (userPreset ("Wobble"), "LEAD");
    EXPECT_TRUE (p.status.contains ("' is already there")) << p.status;
    EXPECT_EQ (p.selected, "cat:BASS");
    EXPECT_EQ (p.rows.size(), rowsBefore);

    // A new category becomes the selection, under the folder's own name.
    p.addCategory ("Wobbly");
    EXPECT_EQ (p.status, "");
    EXPECT_EQ (p.selected, "cat:Wobbly");
    EXPECT_GE (catIndex ("cat:Wobbly"), 0);
    EXPECT_TRUE (vessompresets::userRoot().getChildFile ("Wobbly").isDirectory());
    // A slash would make a path of two folders instead of one name, so the store refuses it and
    // the selection stays on the last good category.
    p.addCategory ("a/b");
    EXPECT_FALSE (p.status.isEmpty()) << "the store's refusal is the status";
    EXPECT_EQ (p.selected, "cat:Wobbly");

    // Delete moves the file into the freedesktop Trash under the test's home.
    p.deletePreset (userPreset ("Thump"));
    EXPECT_EQ (p.status, "Thump is in the Trash");
    EXPECT_FALSE (vessompresets::userRoot().getChildFile ("BASS/Thump.vessom").exists());
    // The Trash has to lie under the test's home, or the test would fill the user's real one. Its
    // "files" folder holds the deleted files themselves.
    EXPECT_TRUE (trashcan::trashFolder().isAChildOf (home()));
    EXPECT_TRUE (trashcan::trashFolder().getChildFile ("files/Thump.vessom").existsAsFile());
}

TEST_F (AppSynthEditorPresets, PaneTooltipsAndSpokenZones)
{
    auto& p = pane();
    p.selected = "user";
    p.rebuild();

    EXPECT_EQ (p.tooltipAt (p.closeBox().getCentre()), "Close\nPuts the oscillators back. Esc does the same.");
    // The index one past the last category is the row for adding a new one.
    EXPECT_EQ (p.tooltipAt (p.catRowArea ((int) p.cats.size()).getCentre()), "New category\nMakes a folder for presets under a name you type.");
    EXPECT_EQ (p.tooltipAt (p.catRowArea (0).getCentre()), "Factory\nThe presets VESSOM comes with. They cannot be renamed or deleted.");
    EXPECT_EQ (p.tooltipAt (p.catRowArea (1).getCentre()), "User\nEvery preset you have saved, whatever its category.");
    EXPECT_EQ (p.tooltipAt (p.catRowArea (catIndex ("cat:LEAD")).getCentre()),
               "LEAD\nThe presets you have saved in this category. A preset saved while it is selected goes here.");

    int wobble = -1;
    for (int i = 0; i < p.rows.size(); ++i)
        if (p.rows.getReference (i).name == "Wobble")
            wobble = i;
    ASSERT_GE (wobble, 0);
    // The description and the hint are joined by a single space, and a preset without a
    // description shows just the hint. Only presets of the user's get the part about the
    // right-click.
    EXPECT_EQ (p.tooltipAt (p.cellArea (wobble).getCentre()), "Wobble\na warm sub Click to load it. Right-click to rename, move or delete it.");

    p.selected = "factory";
    p.rebuild();
    // This refers into the pane's rows, so it is valid only until the next rebuild().
    const auto& first = p.rows.getReference (0);
    EXPECT_EQ (p.tooltipAt (p.cellArea (0).getCentre()),
               first.name + "\n" + (first.description.isNotEmpty() ? first.description + " " : juce::String()) + "Click to load it.");
    EXPECT_EQ (p.tooltipAt ({ 600, 5 }), "");

    // Spoken zones: the close box, one per list row, one per shown preset.
    dawui::spokenZonesForced() = true;
    p.syncSpoken();
    // One close box, one zone per list row, and 40 presets: 10 visible grid rows of four, not all
    // 58.
    ASSERT_EQ (p.spoken.size(), 1 + (int) p.cats.size() + 40);
    EXPECT_EQ (p.spoken.zoneAt (0)->getTitle(), "Close presets");
    EXPECT_EQ (p.spoken.zoneAt (1)->getTitle(), "FACTORY, 58 presets");
    EXPECT_EQ (p.spoken.zoneAt (2)->getTitle(), "USER, 6 presets");
    EXPECT_EQ (p.spoken.zoneAt (1 + (int) p.cats.size())->getTitle(),
               first.name + (first.category.isNotEmpty() ? ", " + first.category : juce::String()) + ", preset");
    const auto& second = p.rows.getReference (1);
    ASSERT_TRUE (second.category.isNotEmpty());
    EXPECT_EQ (p.spoken.zoneAt (2 + (int) p.cats.size())->getTitle(), second.name + ", " + second.category + ", preset");
    dawui::spokenZonesForced() = false;
    // Changing the flag does nothing to zones that already exist; the next sync removes them.
    p.syncSpoken();
    EXPECT_EQ (p.spoken.size(), 0);
}

//==============================================================================
TEST_F (AppSynthEditorPresets, SteppingWrapsThroughTheFactoryBank)
{
    const auto& bank = vessompresets::factory();
    // all() begins with the factory bank, so this index is the bank's last preset.
    view->loadPreset (vessompresets::all()[(int) bank.size() - 1]);
    ASSERT_EQ (presetName(), juce::String (bank.back().name));
    view->stepPreset (1);
    EXPECT_EQ (presetName(), juce::String (bank.front().name));
    view->stepPreset (-1);
    EXPECT_EQ (presetName(), juce::String (bank.back().name));

    // A "file:" stamp whose name matches nothing: forward to the first, back to the last.
    struct Case { int direction; const char* expected; };
    for (auto c : { Case { 1, bank.front().name }, Case { -1, bank.back().name } })
    {
        // Written without an undo manager, so the made-up stamp leaves no undo step. The editor
        // has to read it through refreshFromPlugin() before stepping.
        synth->state.setProperty ("vessomPresetRef", "file:elsewhere.vessom", nullptr);
        synth->state.setProperty ("vessomPresetName", "elsewhere", nullptr);
        view->refreshFromPlugin();
        view->stepPreset (c.direction);
        EXPECT_EQ (presetName(), juce::String (c.expected)) << c.direction;
    }
}

TEST_F (AppSynthEditorPresets, SteppingStaysInTheUserCategoryIgnoringCase)
{
    view->loadPreset (userPreset ("Cloud"));
    ASSERT_EQ (presetRef(), "user:PADS/Cloud");
    // The stamp says "Pads" while the folder is called PADS. Stepping must still find the
    // category, or it would leave it for another list.
    synth->state.setProperty ("vessomPresetRef", "user:Pads/Cloud", nullptr);
    view->stepPreset (1);
    EXPECT_EQ (presetName(), "Mist");
    // PADS holds only Cloud and Mist, so the second step wraps around to Cloud.
    view->stepPreset (1);
    EXPECT_EQ (presetName(), "Cloud");

    // With the category gone, stepping walks the factory bank.
    ASSERT_TRUE (vessompresets::userRoot().getChildFile ("PADS").deleteRecursively());
    vessompresets::refresh();
    // The stamp still names a preset that no longer exists, and a step forward without a known
    // place starts at the first factory preset.
    view->stepPreset (1);
    EXPECT_EQ (presetName(), juce::String (vessompresets::factory().front().name));
}

TEST_F (AppSynthEditorPresets, LoadingIsOneStepEvenInAnAgentTurnAndNamesMissingKnobs)
{
    undo().beginNewTransaction ("the turn");
    dawsession::agentTurnActiveFlag() = true;
    view->loadPreset (userPreset ("Zap"));
    // Edits to the matrix join an open agent turn, but loading a preset begins a transaction of
    // its own, so it can be undone apart from the turn.
    EXPECT_EQ (undo().getUndoDescription(), "Vessom preset");
    dawsession::agentTurnActiveFlag() = false;

    auto file = vessompresets::userRoot().getChildFile ("BASS/Wobble.vessom");
    // Overwrites the file with a patch of one knob that does not exist and one that does. The
    // unknown one must be named in the status and must not stop the load.
    ASSERT_TRUE (file.replaceWithText (R"({"quorvel":"vessom-preset","format":1,"patch":{"knobs":{"foo":1,"masterLevel":-6}}})"));
    vessompresets::refresh();
    view->loadPreset (userPreset ("Wobble"));
    EXPECT_EQ (pane().status, "Wobble loaded without foo (this build has no such knob)");
    EXPECT_EQ (presetName(), "Wobble");

    // Dropping one preset file loads it as one step.
    undo().clearUndoHistory();
    view->filesDropped ({ vessompresets::userRoot().getChildFile ("LEAD/Zap.vessom").getFullPathName() }, 10, 10);
    EXPECT_EQ (undo().getUndoDescription(), "Vessom preset");
    EXPECT_EQ (presetName(), "Zap");
    undoOnce();
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (AppSynthEditorPresets, SavingOverAnEditedUserPresetAndUnderANewName)
{
    view->loadPreset (userPreset ("Zap"));
    // Moves one knob away from the saved patch, so that the synth counts as edited.
    synth->masterLevel->setParameter (-20.0f, juce::sendNotificationSync);
    ASSERT_TRUE (dawsession::synthPatchEdited (*synth));
    auto file = vessompresets::userRoot().getChildFile ("LEAD/Zap.vessom");
    const auto before = file.loadFileAsString();

    // The synth carries a user preset's stamp, so a plain save goes straight back to that file.
    view->saveClicked (false);
    EXPECT_FALSE (view->rename.isVisible()) << "no name is asked for";
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (pane().status, "saved as LEAD/Zap");
    EXPECT_FALSE (dawsession::synthPatchEdited (*synth));

    // Alt asks for a new name.
    synth->masterLevel->setParameter (-10.0f, juce::sendNotificationSync);
    view->saveClicked (true);
    EXPECT_TRUE (view->rename.isVisible());
    EXPECT_EQ (view->rename.getText(), "Zap");
    EXPECT_EQ (pane().status, "type a name: return saves it in LEAD, esc cancels");

    // Escape saves nothing.
    view->rename.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The Escape is posted by the field, so the name field closes only after the pump.
    presetPump();
    EXPECT_FALSE (view->rename.isVisible());
    // Still six presets: the first save replaced a file and the cancelled one added none.
    EXPECT_EQ (vessompresets::cached().refs.size(), 6);
}

TEST_F (AppSynthEditorPresets, SavingUnderATakenNameAsksToSaveAgain)
{
    ASSERT_EQ (presetRef(), "factory:INIT");
    pane().selected = "factory";
    view->setPaneOpen (true);
    // Set again after opening the pane, so that the save starts from the factory bank whatever
    // opening it selected.
    pane().selected = "factory";
    // The synth is on INIT, a factory preset that cannot be overwritten, so a plain save has to
    // ask for a name as well.
    view->saveClicked (false);
    EXPECT_EQ (pane().selected, "user") << "from the factory bank to the user's presets";
    EXPECT_EQ (pane().status, "type a name: return saves it in your presets, esc cancels");
    EXPECT_TRUE (view->rename.getText().isEmpty());

    // A blank name saves nothing.
    view->rename.setText ("   ");
    view->rename.commit();
    EXPECT_EQ (vessompresets::cached().refs.size(), 6);

    // The selected category decides where the new preset goes.
    pane().selected = "cat:BASS";
    view->saveClicked (false);
    EXPECT_EQ (pane().status, "type a name: return saves it in BASS, esc cancels");
    view->rename.setText ("Wobble");
    view->rename.commit();
    EXPECT_EQ (pane().status, "a preset called 'Wobble' is already in BASS: save again to replace it");
    // The refused save is remembered as category, line break and name. A second save for the same
    // pair is then taken as the consent to replace the file.
    EXPECT_EQ (view->pendingOverwrite, "BASS\nWobble");

    edit->getUndoManager().clearUndoHistory();
    const bool changedBefore = edit->hasChangedSinceSaved();
    (void) changedBefore;
    view->saveClicked (false);
    EXPECT_FALSE (view->rename.isVisible()) << "the second click replaces without asking";
    EXPECT_EQ (pane().status, "saved as BASS/Wobble");
    EXPECT_TRUE (edit->hasChangedSinceSaved());
    EXPECT_EQ (presetRef(), "user:BASS/Wobble");
    // The consent is used up by the save, so a later clash has to ask again.
    EXPECT_TRUE (view->pendingOverwrite.isEmpty());
}

TEST_F (AppSynthEditorPresets, OpeningThePaneHidesTheOscillatorsAndEscapeClosesIt)
{
    pane().setStatus ("an old notice");
    view->setPaneOpen (true);
    EXPECT_TRUE (pane().isVisible());
    EXPECT_TRUE (view->presetBar.open);
    // Opening the pane clears the old message, so a status seen later belongs to this visit.
    EXPECT_TRUE (pane().status.isEmpty());
    for (auto& o : view->osc)
    {
        // The pane takes the place of the oscillators, so their controls must be hidden, or they
        // could still be drawn or clicked there.
        EXPECT_FALSE (o.power.isVisible());
        EXPECT_FALSE (o.wave.isVisible());
        EXPECT_FALSE (o.unison.isVisible());
        for (auto* k : o.knobs)
            EXPECT_FALSE (k->slider.isVisible());
    }

    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (pane().isVisible());
    EXPECT_FALSE (view->presetBar.open);
    for (auto& o : view->osc)
    {
        EXPECT_TRUE (o.wave.isVisible());
        for (auto* k : o.knobs)
            EXPECT_TRUE (k->slider.isVisible());
    }
    // JUCE passes a key on to the parent component when keyPressed() returns false, so with the
    // pane closed Escape stays available to the window around the editor.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed: not consumed";
}

TEST_F (AppSynthEditorPresets, RenamingAPresetRestampsEverySynthThatUsesIt)
{
    // A second synth on another track, which the open editor does not show. It proves that the
    // rename reaches the whole edit and not only the synth on display.
    auto made = dawsession::newSynth (*edit);
    track (1).pluginList.insertPlugin (made, 0);
    auto* other = dynamic_cast<te::FourOscPlugin*> (made.get());
    ASSERT_NE (other, nullptr);

    view->loadPreset (userPreset ("Wobble"));
    // Applied straight to the plugin, without an editor, so that both synths carry the stamp
    // "user:BASS/Wobble".
    ASSERT_EQ (vessompresets::apply (*other, userPreset ("Wobble"), nullptr), "");
    undo().clearUndoHistory();

    pane().renamePreset (userPreset ("Wobble"), "Wub");
    for (auto* s : { synth, other })
    {
        EXPECT_EQ (s->state.getProperty ("vessomPresetName").toString(), "Wub");
        EXPECT_EQ (s->state.getProperty ("vessomPresetRef").toString(), "user:BASS/Wub");
    }
    // The file has its new name for good, so an undo that restored only the stamp would point to a
    // preset that is gone.
    EXPECT_FALSE (undo().canUndo()) << "re-stamping is no undo step";
    // An empty record keeps a later change to the listing from stamping the synths a second time.
    EXPECT_TRUE (pane().lastMove.first.name.isEmpty()) << "the record is used up";
}
