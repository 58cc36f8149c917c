// The browser's row lists: selection across refills, click dispatch, the add zone and the
// star, painting of the "+" and the texts, and the accessible names.
#include "daw/content/FileBrowserItemList.h"
#include "daw/look/PelPalette.h"
#include "tests/support/GtestFixtures.h"

#include <memory>
#include <vector>

namespace
{
    using BrowserRow = filebrowser::ItemList::Item;

    // Sets just the label and the key and leaves the other fields at their defaults, so a test
    // switches on what it needs. The fixture's callbacks record the key, so rows that a test must
    // tell apart need different keys.
    BrowserRow browserRow (const juce::String& label, const juce::String& key)
    {
        BrowserRow r;
        r.label = label;
        r.key = key;
        return r;
    }

    // The key decides whether a click does anything: "lib:EDITS" reports a click in ClickDispatch,
    // while "PLACES" with an empty key reports nothing.
    BrowserRow browserHeader (const juce::String& label, const juce::String& key)
    {
        auto r = browserRow (label, key);
        r.header = true;
        return r;
    }

    // Builds a fresh list for each test and turns each callback into one line of text, so a joined
    // comparison checks which callback ran, for which row, how often and in what order.
    class DawBrowserRows : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            list = std::make_unique<filebrowser::ItemList>();
            list->setBounds (0, 0, 200, 300);
            list->onActivate = [this] (const BrowserRow& r) { calls.add ("activate " + r.key); };
            list->onClick = [this] (const BrowserRow& r) { calls.add ("click " + r.key); };
            list->onStar = [this] (const BrowserRow& r) { calls.add ("star " + r.key); };
            list->onMenu = [this] (const BrowserRow& r, juce::Point<int> at) { calls.add ("menu " + r.key); menuAt = at; };
        }

        /** A click on a row at x, with these modifiers, from the desktop's main mouse source. */
        void click (int row, int x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // Rows are 23 px high, so the point lands inside its row as long as the list is not
            // scrolled: row 2 gives y = 2 x 23 + 10 = 56, between 46 and 69.
            const juce::Point<float> at ((float) x, (float) row * 23.0f + 10.0f);
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &list->listBox, &list->listBox, juce::Time::getCurrentTime(), at,
                                      juce::Time::getCurrentTime(), 1, false);
            // Calls the handler directly, so the list box's own selection on a click does not
            // happen; a test that needs it calls selectRow first.
            list->listBoxItemClicked (row, e);
        }

        juce::Image paintRow (int row, int width = 200, bool selected = false)
        {
            juce::Image img (juce::Image::ARGB, width, 23, true);
            juce::Graphics g (img);
            list->paintListBoxItem (row, g, width, 23, selected);
            return img;
        }

        // Looks for one pixel that differs from the background. The clip comes first because a
        // pixel read outside the image gives transparent black, which would count as ink; a
        // rectangle wholly outside yields false.
        static bool inkIn (const juce::Image& img, juce::Rectangle<int> r, juce::Colour background)
        {
            r = r.getIntersection (img.getBounds());
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (img.getPixelAt (x, y) != background)
                        return true;
            return false;
        }

        std::unique_ptr<filebrowser::ItemList> list;
        juce::StringArray calls;
        juce::Point<int> menuAt;
    };
}

TEST_F (DawBrowserRows, RefillKeepsTheSelectionByKey)
{
    list->setItems ({ browserRow ("a", "a"), browserRow ("b", "b"), browserRow ("c", "c") });
    list->listBox.selectRow (1);
    // "b" moves from row 1 to row 3, so a selection kept by index would end up on "y".
    list->setItems ({ browserRow ("x", "x"), browserRow ("y", "y"), browserRow ("z", "z"), browserRow ("b", "b") });
    EXPECT_EQ (list->listBox.getSelectedRow(), 3);
    list->setItems ({ browserRow ("x", "x") });
    EXPECT_EQ (list->listBox.getSelectedRow(), -1);
    EXPECT_EQ (list->listBox.getNumSelectedRows(), 0);
}

TEST_F (DawBrowserRows, ClickDispatch)
{
    auto addableHeader = browserHeader ("EDITS", "lib:EDITS");
    addableHeader.addable = true;
    auto addable = browserRow ("Compressor", "comp");
    addable.addable = true;
    auto starred = browserRow ("Reverb X", "Reverb X");
    starred.hasStar = true;
    // The copy is taken after hasStar is set, so both rows have a star zone and differ in key and
    // state: the callback gets the key either way.
    auto unstarred = starred;
    unstarred.key = "Delay Y";
    unstarred.starred = false;
    starred.starred = true;
    list->setItems ({ addableHeader, addable, starred, unstarred, browserHeader ("PLACES", "") });

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const int w = list->listBox.getVisibleRowWidth();

    // The x values bracket the zones: 25 still hits the star and 27 does not, w - 10 is in the add
    // zone and w - 27 is not. A control-click at w - 10 gives the menu or nothing, so the modifier
    // has to win over the zone. An empty expected text means that no callback runs.
    struct Case { const char* name; int row, x; juce::ModifierKeys mods; const char* expected; };
    const Case cases[] = {
        { "plain click", 1, 60, juce::ModifierKeys::leftButtonModifier, "click comp" },
        { "add zone", 1, w - 10, juce::ModifierKeys::leftButtonModifier, "activate comp" },
        { "just left of the add zone", 1, w - 27, juce::ModifierKeys::leftButtonModifier, "click comp" },
        { "star, starred", 2, 10, juce::ModifierKeys::leftButtonModifier, "star Reverb X" },
        { "star, not starred", 3, 25, juce::ModifierKeys::leftButtonModifier, "star Delay Y" },
        { "right of the star", 3, 27, juce::ModifierKeys::leftButtonModifier, "click Delay Y" },
        { "right-click on a row", 2, 60, right, "menu Reverb X" },
        { "control-click on a row", 1, w - 10, ctrl, "menu comp" },
        { "header fold", 0, 60, juce::ModifierKeys::leftButtonModifier, "click lib:EDITS" },
        { "header add zone", 0, w - 10, juce::ModifierKeys::leftButtonModifier, "activate lib:EDITS" },
        { "right-click on a header", 0, 60, right, "" },
        { "control-click on a header", 0, w - 10, ctrl, "" },
        { "header that cannot fold", 4, 60, juce::ModifierKeys::leftButtonModifier, "" },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        click (c.row, c.x, c.mods);
        EXPECT_EQ (calls.joinIntoString (";"), c.expected) << c.name;
    }

    calls.clear();
    click (2, 60, right);
    // The menu gets a screen position: the list-box point (60, 56) converted to global
    // coordinates.
    EXPECT_EQ (menuAt, list->listBox.localPointToGlobal (juce::Point<int> (60, 2 * 23 + 10)));
}

TEST_F (DawBrowserRows, HeaderClickRestoresTheLastClickedRow)
{
    list->setItems ({ browserHeader ("DYNAMICS", "fam:DYNAMICS"), browserRow ("Gate", "gate"), browserRow ("Duck", "duck") });
    // Selecting row 0 does what the list box does by itself on a real header click; the handler
    // then has to undo it.
    list->listBox.selectRow (0);
    click (0, 60);
    EXPECT_EQ (list->listBox.getNumSelectedRows(), 0) << "nothing clicked yet: nothing selected";

    // Row 2 becomes the last clicked row, so this time the header click must bring it back instead
    // of clearing the selection.
    list->listBox.selectRow (2);
    click (2, 60);
    list->listBox.selectRow (0);
    click (0, 60);
    EXPECT_EQ (list->listBox.getSelectedRow(), 2);

    list->setItems ({ browserHeader ("DYNAMICS", "fam:DYNAMICS"), browserRow ("Gate", "gate") });
    list->listBox.selectRow (0);
    click (0, 60);
    EXPECT_EQ (list->listBox.getNumSelectedRows(), 0) << "the last clicked row is gone";
}

TEST_F (DawBrowserRows, DoubleClickAndReturnActivateRowsNotHeaders)
{
    list->setItems ({ browserHeader ("DYNAMICS", "fam:DYNAMICS"), browserRow ("Gate", "gate") });
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &list->listBox, &list->listBox, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    list->listBoxItemDoubleClicked (0, e);
    list->returnKeyPressed (0);
    // Row 7 does not exist: Return there must be ignored, not looked up.
    list->returnKeyPressed (7);
    EXPECT_TRUE (calls.isEmpty());
    list->listBoxItemDoubleClicked (1, e);
    list->returnKeyPressed (1);
    EXPECT_EQ (calls.joinIntoString (";"), "activate gate;activate gate");
}

TEST_F (DawBrowserRows, PlusDetailBadgeAndLabelFloor)
{
    auto row = browserRow ("Compressor", "comp");
    row.addable = true;
    row.detail = "WWWWW";
    auto withBadge = row;
    withBadge.badge = "LIVE";
    auto badgeOnly = withBadge;
    badgeOnly.detail = {};
    auto narrow = browserRow ("MMMMMMMM", "m");
    narrow.depth = 2;
    list->setItems ({ row, withBadge, badgeOnly, narrow });

    list->hoverRow = 0;
    list->hoverAddZone = false;
    auto plain = paintRow (0);
    // Taken from the painted row, above the text, so the comparisons hold whatever fill a hovered
    // row has.
    const auto bg = plain.getPixelAt (100, 1);
    EXPECT_TRUE (inkIn (plain, { 200 - 20, 0, 14, 23 }, bg)) << "the detail reaches 6 px from the right edge";
    bool plainAccent = false;
    // The + belongs in columns 176 to 193. The search wants the exact accent colour, so pixels
    // blended at the edge of a stroke do not count.
    for (int y = 0; y < 23; ++y)
        for (int x = 200 - 24; x < 200 - 6; ++x)
            plainAccent = plainAccent || plain.getPixelAt (x, y) == PelPalette::accent;
    EXPECT_FALSE (plainAccent) << "no + away from the add zone";

    list->hoverAddZone = true;
    auto zone = paintRow (0);
    bool accent = false;
    for (int y = 0; y < 23; ++y)
        for (int x = 200 - 24; x < 200 - 6; ++x)
            accent = accent || zone.getPixelAt (x, y) == PelPalette::accent;
    EXPECT_TRUE (accent) << "the + shows over the hovered add zone";
    // The detail's right edge moves from 194 to 174, so columns 174 and 175 must be bare.
    EXPECT_FALSE (inkIn (zone, { 200 - 26, 0, 2, 23 }, bg)) << "the detail ends 20 px further left";

    // With the hover off, rows 1 and 2 differ only in the detail text of row 1, so equal pixels
    // show that it is not drawn.
    list->hoverRow = -1;
    const auto both = paintRow (1), badge = paintRow (2);
    bool same = true;
    for (int y = 0; y < 23 && same; ++y)
        for (int x = 0; x < 200 && same; ++x)
            same = both.getPixelAt (x, y) == badge.getPixelAt (x, y);
    EXPECT_TRUE (same) << "a badge hides the detail";

    // A row too narrow for its label still gives it 16 px.
    const auto tight = paintRow (3, 60);
    // The strip is the last 4 px of the 60 px row, x 56 to 59: ink there shows that the label kept
    // some room despite its indent.
    EXPECT_TRUE (inkIn (tight, { 56, 0, 4, 23 }, tight.getPixelAt (0, 0)));
}

TEST_F (DawBrowserRows, AccessibleNames)
{
    auto openFolder = browserRow ("Drums", "/x/Drums");
    openFolder.folder = openFolder.open = true;
    auto closedFolder = openFolder;
    closedFolder.open = false;
    closedFolder.detail = "3";
    auto quarantined = browserRow ("Crashy", "Crashy");
    quarantined.starred = quarantined.warn = true;
    auto edit = browserRow ("Main", "edit:1");
    edit.badge = "LIVE";
    edit.detail = "2 tracks";
    list->setItems ({ browserHeader ("DRUMS", ""), openFolder, closedFolder, quarantined, edit });

    // The order of the parts is fixed: label, kind or state, detail, badge. "pinned" comes from
    // the starred flag and "quarantined" from warn.
    const char* const expected[] = { "DRUMS, section", "Drums, folder, open", "Drums, folder, closed, 3",
                                     "Crashy, pinned, quarantined", "Main, 2 tracks, LIVE" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (list->getNameForRow (i), expected[i]) << i;
    EXPECT_EQ (list->getNameForRow (5), "");
    EXPECT_EQ (list->getNameForRow (-1), "");
}

TEST_F (DawBrowserRows, EmptyDragDescriptionStartsNoDrag)
{
    auto file = browserRow ("kick.wav", "/a/kick.wav");
    file.drag = "pelbrowser:file:/a/kick.wav";
    list->setItems ({ browserHeader ("PLACES", ""), file });
    juce::SparseSet<int> rows;
    // JUCE ranges leave out their end, so { 1, 2 } is row 1 alone and { 0, 1 } below is the header
    // alone.
    rows.addRange ({ 1, 2 });
    EXPECT_EQ (list->getDragSourceDescription (rows).toString(), "pelbrowser:file:/a/kick.wav");
    rows.clear();
    rows.addRange ({ 0, 1 });
    EXPECT_TRUE (list->getDragSourceDescription (rows).isVoid()) << "the list box starts a drag for any non-void text";
    EXPECT_TRUE (list->getDragSourceDescription ({}).isVoid());
}
