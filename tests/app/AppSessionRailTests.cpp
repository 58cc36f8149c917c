// The session rail: its rows from the index object (ages, turns and spends, the change
// digest, day and edit groups, search results and snippets), the clicks, the session menu
// and the rename dialog, folding, the layout in the panel, the tooltips, and the rail as
// painted while the engineer works.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace session_rail_tests
{
    constexpr juce::int64 railHour = 3600000;

    // Turns rows back into the index object the panel takes, so a test can write SessionRow values
    // while the panel still runs its own parsing. The order of the rows is kept, which matters
    // because the rail shows them in the order given. The vars own the objects by reference count.
    juce::var railIndex (const juce::String& active, const std::vector<EngineerPanel::SessionRow>& sessions)
    {
        juce::Array<juce::var> list;

        for (const auto& s : sessions)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", s.id);
            o->setProperty ("title", s.title);
            o->setProperty ("updated", s.updated);
            o->setProperty ("count", s.count);
            o->setProperty ("spend_usd", s.spendUsd);
            o->setProperty ("edit_id", s.editId);
            o->setProperty ("edit_name", s.editName);
            list.add (juce::var (o));
        }

        auto* index = new juce::DynamicObject();
        index->setProperty ("active", active);
        index->setProperty ("sessions", list);
        return juce::var (index);
    }

    // Builds what onSearchSessions returns: an array of objects with a session id and the snippet
    // found in its transcript.
    juce::var railHits (std::initializer_list<std::pair<const char*, const char*>> hits)
    {
        juce::Array<juce::var> list;

        for (const auto& [id, snippet] : hits)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", id);
            o->setProperty ("snippet", snippet);
            list.add (juce::var (o));
        }

        return list;
    }

    /** A panel of 418 × 880 with the rail shown, in UTC, with a wall clock the test sets
        (noon of 15 June 2026). */
    class AppSessionRail : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (const char* tz = std::getenv ("TZ"))
                keptTz = tz;
            // The day groups depend on where midnight falls, so the zone is fixed for the test.
            // tzset makes the C library read the changed variable.
            setenv ("TZ", "UTC", 1);
            tzset();
            // The clock reads nowMs at the time of the call, so a test that changes the member
            // moves the panel's time with it.
            EngineerPanel::wallClock() = [this] { return nowMs; };
            feedclock::set ([] { return (juce::uint32) 500000; });
            panel.setSize (418, 880);
            panel.onNewSession = [this] { ++newSessions; };
            // Plays the owner's part: it notes the id and hands the index back with that session
            // active. Without the second step a repeated click on the row would still count as
            // opening another session.
            panel.onOpenSession = [this] (const juce::String& id) { opened.add (id); panel.setSessions (railIndex (id, sessions)); };
            panel.onRailOpenChanged = [this] (bool open) { railChanges.push_back (open); };
        }

        void TearDown() override
        {
            // A menu left open would stay modal and carry over into the next test.
            juce::PopupMenu::dismissAllActiveMenus();
            // The clock function outlives the fixture and captures this, so it is taken out before
            // the fixture goes.
            EngineerPanel::wallClock() = {};
            feedclock::set ({});

            // An empty keptTz stands for a TZ that was not set, and then the variable is removed
            // again.
            if (keptTz.isNotEmpty())
                setenv ("TZ", keptTz.toRawUTF8(), 1);
            else
                unsetenv ("TZ");
            tzset();
        }

        // Keeps the rows in the fixture as well, because the onOpenSession handler builds its new
        // index from them.
        void give (const juce::String& active, std::vector<EngineerPanel::SessionRow> list)
        {
            sessions = std::move (list);
            panel.setSessions (railIndex (active, sessions));
        }

        /** The rail's items as "header:" texts and session titles. */
        juce::StringArray shown() const
        {
            juce::StringArray out;
            // Headers get "# " in front, so one list comparison checks order, text and kind
            // together.
            for (const auto& item : panel.rail.items)
                out.add (item.isHeader ? "# " + item.text : item.text);
            return out;
        }

        void search (const juce::String& text)
        {
            // Passing false sends no change message. The rebuild is called directly instead, and
            // the result is there at once without pumping.
            panel.rail.searchBox.setText (text, false);
            panel.rail.rebuild();
        }

        /** The centre of item index in the rail. */
        juce::Point<int> itemPoint (int index) const
        {
            // Ten pixels below the top lies inside even a header, which is 17 px high.
            return { 60, panel.rail.itemTop (index) + 10 };
        }

        // Calls mouseDown on the rail directly, without JUCE's hit testing, so the point is in the
        // rail's own coordinates and no real pointer is needed.
        void press (juce::Point<int> at, bool right = false)
        {
            const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                    : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &panel.rail, &panel.rail, juce::Time(), at.toFloat(), juce::Time(), 1, false);
            panel.rail.mouseDown (e);
        }

        juce::Image paintRail()
        {
            // The image starts cleared, and paint draws the rail itself without its child
            // components, so the search box does not show up in the pixels.
            juce::Image image (juce::Image::ARGB, panel.rail.getWidth(), panel.rail.getHeight(), true);
            juce::Graphics g (image);
            panel.rail.paint (g);
            return image;
        }

        /** Noon, 15 June 2026, UTC. */
        juce::int64 nowMs = juce::Time (2026, 5, 15, 12, 0, 0, 0, false).toMilliseconds();
        juce::String keptTz;
        EngineerPanel panel;
        std::vector<EngineerPanel::SessionRow> sessions;
        int newSessions = 0;
        juce::StringArray opened;
        std::vector<bool> railChanges;
    };
}

using namespace session_rail_tests;

TEST_F (AppSessionRail, AgesMetaAndTheDigest)
{
    // ago is in milliseconds before nowMs, and a negative value is a stamp in the future. Ages
    // round down: 119999 is still "now", 120000 / 60000 gives "2 m", so "1 m" does not occur, and
    // 2 h 59 min reads "2 h".
    struct Age { juce::int64 ago; const char* text; };
    const Age ages[] = {
        { 100000, "now" }, { -50000, "now" }, { 119999, "now" }, { 120000, "2 m" }, { 59 * 60000, "59 m" },
        { 2 * railHour + 59 * 60000, "2 h" }, { 30 * railHour, "yesterday" }, { 49 * railHour, "2 d" },
    };
    for (const auto& a : ages)
        EXPECT_EQ (EngineerPanel::ageText (nowMs - a.ago), a.text) << a.ago;
    // A stamp of 0 means no time is known and gives no text, not an age counted from 1970.
    EXPECT_EQ (EngineerPanel::ageText (0), "");

    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // Parts without a value drop out together with their dot. A spend of 0.004 rounds to nothing
    // and is left out, while 0.005 shows as "$0.01". The estimate flag puts the "API" wording
    // before the amount.
    struct Meta { EngineerPanel::SessionRow row; bool estimate; juce::String text; };
    const Meta metas[] = {
        { { "a", "", nowMs - 100000, 1, 0.004 }, false, "now" + dot + "1 turn" },
        { { "a", "", nowMs - 100000, 3, 1.5 }, true, "now" + dot + "3 turns" + dot + juce::String::fromUTF8 ("\xe2\x89\x88 API $1.50") },
        { { "a", "", 0, 0, 0.005 }, false, "$0.01" },
        { { "a", "", 0, 0, 0.0 }, false, "" },
    };
    for (const auto& m : metas)
        EXPECT_EQ (EngineerPanel::SessionRail::metaText (m.row, m.estimate), m.text);

    // The same sessions with newer "updated" times do not rebuild the rail; a new title does.
    give ("s1", { { "s1", "Mix", nowMs - railHour, 2, 0.1 }, { "s2", "Drums", nowMs - 2 * railHour, 1, 0.0 } });
    // The counter tells a rebuild from a plain update of the stored rows, which the visible items
    // alone would not show.
    const int rebuilt = panel.rail.rebuilds;
    // Besides the times, the second row gets an edit name without an edit id, and that does not
    // rebuild the rail either.
    give ("s1", { { "s1", "Mix", nowMs, 2, 0.1 }, { "s2", "Drums", nowMs, 1, 0.0, "", "renamed edit" } });
    EXPECT_EQ (panel.rail.rebuilds, rebuilt);
    give ("s1", { { "s1", "Mix 2", nowMs, 2, 0.1 }, { "s2", "Drums", nowMs, 1, 0.0 } });
    EXPECT_EQ (panel.rail.rebuilds, rebuilt + 1);
    EXPECT_EQ (panel.sessionRows[0].title, "Mix 2");
    // give stores the list it is handed, so changes add up from pass to pass. In the second pass
    // the active id goes back to s1 and the count changes too, and that still makes a single
    // rebuild.
    for (const auto* change : { "active", "count", "spend" })
    {
        auto list = sessions;
        auto active = juce::String ("s1");
        if (juce::String (change) == "active") active = "s2";
        if (juce::String (change) == "count") list[0].count = 5;
        if (juce::String (change) == "spend") list[0].spendUsd = 0.2;
        const int before = panel.rail.rebuilds;
        give (active, list);
        EXPECT_EQ (panel.rail.rebuilds, before + 1) << change;
    }

    // A missing "sessions" gives an empty list, elements without an id are dropped.
    panel.setSessions (juce::var (new juce::DynamicObject()));
    EXPECT_TRUE (panel.sessionRows.empty());
    // The first element has a title but no id and is dropped. The second has an id but no title,
    // so it stays, reads "untitled" and, having no time, falls under EARLIER.
    give ("", { { "", "no id" }, { "s9", "" } });
    ASSERT_EQ (panel.sessionRows.size(), 1u);
    EXPECT_EQ (shown(), juce::StringArray ({ "# EARLIER", "untitled" }));
}

TEST_F (AppSessionRail, GroupsSearchAndSnippets)
{
    // nowMs is noon in UTC, so twelve hours back is the start of the same day.
    const juce::int64 midnight = nowMs - 12 * railHour;
    // The times sit around the day borders: y1 is 23:00 on the 14th, e1 is 18:00 on the 13th, and
    // t2 is one millisecond into today. The two rows with an edit id go under that edit's name,
    // although their times are today's.
    give ("t1", { { "t1", "Today one", nowMs - railHour, 1 },
                  { "y1", "Yesterday one", midnight - railHour, 2 },
                  { "e1", "Old one", midnight - 30 * railHour, 3 },
                  { "z1", "Never saved", 0, 0 },
                  { "t2", "Today again", midnight + 1, 1 },
                  { "o1", "Other A", nowMs, 1, 0.0, "ed2", "Live set" },
                  { "o2", "Other B", nowMs, 1, 0.0, "ed2", "Live set" } });
    EXPECT_EQ (shown(), juce::StringArray ({ "# TODAY", "Today one", "# YESTERDAY", "Yesterday one", "# EARLIER", "Old one",
                                             "Never saved", "# TODAY", "Today again", "# LIVE SET", "Other A", "Other B" }))
        << "the rail never sorts: a group coming back gets its header again";

    // Search: titles match case-blind, the transcript hits add snippets for the others.
    panel.onSearchSessions = [] (const juce::String& q) -> juce::var
    {
        if (q == "kick")
            return railHits ({ { "y1", "the kick is too loud" }, { "t1", "kick again" } });
        if (q == "today")
            return railHits ({ { "t1", "today in the transcript too" } });
        return juce::var();
    };
    struct Case { const char* query; juce::StringArray items; };
    // The query is trimmed, so "  old " finds "Old one". For "today" the first session matches by
    // title and by transcript but counts once. For "kick" the hits come as y1, t1, yet the rows
    // keep the rail's own order, t1 before y1.
    const Case cases[] = {
        { "zzz", { "# NO MATCH" } },
        { "  old ", { "# 1 RESULT", "Old one" } },
        { "today", { "# 2 RESULTS", "Today one", "Today again" } },
        { "kick", { "# 2 RESULTS", "Today one", "Yesterday one" } },
    };
    for (const auto& c : cases)
    {
        search (c.query);
        EXPECT_EQ (shown(), c.items) << c.query;
    }

    // Found only through its transcript: a snippet line, 50 px (38 without a meta line).
    search ("kick");
    // Item 0 is the result header, so "Yesterday one", found through its transcript, is item 2.
    ASSERT_EQ (panel.rail.items.size(), 3u);
    EXPECT_EQ (panel.rail.items[2].snippet, "the kick is too loud");
    EXPECT_EQ (panel.rail.items[2].height(), 50);
    EXPECT_EQ (panel.rail.items[1].snippet, "kick again") << "no title match for kick";
    EXPECT_EQ (panel.rail.items[0].height(), 17);
    search ("today");
    EXPECT_TRUE (panel.rail.items[1].snippet.isEmpty()) << "a title match shows no snippet";
    EXPECT_EQ (panel.rail.items[1].height(), 38);

    // With no time, no turns and no spend the row has no meta line, and "words" is not in its
    // title, so title and snippet alone make up the 38 px.
    give ("t1", { { "n1", "Bare", 0, 0 } });
    panel.onSearchSessions = [] (const juce::String&) { return railHits ({ { "n1", "in the words" } }); };
    search ("words");
    ASSERT_EQ (panel.rail.items.size(), 2u);
    EXPECT_EQ (panel.rail.items[1].height(), 38) << "snippet without a meta line";
}

TEST_F (AppSessionRail, ClicksOpenRevealAndFold)
{
    give ("s1", { { "s1", "Bass work", nowMs - railHour, 2 }, { "s2", "Drums", nowMs - 2 * railHour, 1 } });
    // The open rail takes 150 px over the full height, and the feed starts 4 px after it.
    ASSERT_EQ (panel.railBounds, juce::Rectangle<int> (0, 0, 150, 880));
    EXPECT_EQ (panel.feedArea.getX(), 154);

    // The feed of the shown session, its first turn folded, the match far down.
    for (int i = 0; i < 80; ++i)
        panel.statusLine ("line " + juce::String (i));
    panel.userLine ("make the bass louder");
    panel.chatReply ("raised the bass by 2 dB");
    panel.userLine ("and the drums");
    // The position is looked up by text, because it depends on how many blocks the lines before it
    // made.
    int userIndex = -1;
    for (size_t i = 0; i < panel.feed.blocks.size(); ++i)
        if (panel.feed.blocks[i].text == "make the bass louder")
            userIndex = (int) i;
    ASSERT_GE (userIndex, 0);
    // Checks that the reply takes exactly one block, since the tests below reach the reply and the
    // next turn as userIndex + 1 and + 2.
    ASSERT_EQ (panel.feed.blocks[(size_t) userIndex + 2].text, "and the drums");
    panel.feed.blocks[(size_t) userIndex].folded = true;
    // folded is set on the block directly, so the layout has to be brought up to date by hand.
    panel.feed.relayout();

    // A click on the other row opens it; on the shown one with an empty search nothing.
    ASSERT_EQ (shown(), juce::StringArray ({ "# TODAY", "Bass work", "Drums" }));
    press (itemPoint (2));
    EXPECT_EQ (opened, juce::StringArray ({ "s2" }));
    // The first press made s2 active through the fixture's handler, so the same point now hits the
    // shown session.
    press (itemPoint (2));
    EXPECT_EQ (opened, juce::StringArray ({ "s2" })) << "the shown session: no call";
    press (itemPoint (0));
    EXPECT_EQ (opened.size(), 1) << "a header does nothing";

    // With a search text, a click on the shown session reveals the matches.
    panel.onSearchSessions = [] (const juce::String&) { return railHits ({ { "s2", "the bass" } }); };
    search ("bass");
    // "Bass work" is found by its title, "Drums" through the transcript hit for s2.
    ASSERT_EQ (shown(), juce::StringArray ({ "# 2 RESULTS", "Bass work", "Drums" }));
    press (itemPoint (2));
    // s2 is still the active session, so the click marks blocks in the feed that is already loaded
    // and opens nothing.
    EXPECT_EQ (opened.size(), 1);
    // The user line and its reply both contain "bass" and are marked one by one, while the next
    // turn has no match and stays plain.
    EXPECT_TRUE (panel.feed.blocks[(size_t) userIndex].searchHit);
    EXPECT_TRUE (panel.feed.blocks[(size_t) userIndex + 1].searchHit);
    EXPECT_FALSE (panel.feed.blocks[(size_t) userIndex + 2].searchHit);
    EXPECT_FALSE (panel.feed.blocks[(size_t) userIndex].folded) << "the matching turn unfolds";
    auto* port = panel.feed.findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (port, nullptr);
    EXPECT_GT (port->getViewPositionY(), 0) << "the first match scrolled into view";

    // Emptying the search field (a text change) clears every mark.
    panel.rail.searchBox.setText ("", true);
    // JUCE's text editor delivers its change message through the message loop, so the marks go
    // away only after pumping.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel.feed.blocks[(size_t) userIndex].searchHit; }, 10000));
    for (const auto& b : panel.feed.blocks)
        EXPECT_FALSE (b.searchHit);

    // "+ new", then folding by a click: the callback; setSessionRailOpen calls nothing.
    press (panel.rail.newRect.getCentre());
    EXPECT_EQ (newSessions, 1);
    press (panel.rail.foldRect.getCentre());
    EXPECT_FALSE (panel.railOpen);
    EXPECT_EQ (railChanges, std::vector<bool> { false });
    EXPECT_EQ (panel.railBounds.getWidth(), 22);
    EXPECT_EQ (panel.feedArea.getX(), 26);
    EXPECT_EQ (panel.rail.spineText(), "2 SESSIONS");
    // The folded rail is a strip 22 px wide, and a press in its middle, away from the buttons,
    // opens it again.
    press ({ 10, 400 });
    EXPECT_TRUE (panel.railOpen);
    EXPECT_EQ (railChanges, (std::vector<bool> { false, true }));
    panel.setSessionRailOpen (false);
    panel.setSessionRailOpen (true);
    EXPECT_EQ (railChanges.size(), 2u);

    // No rows, or no onNewSession: no rail, the feed 4 px from the left.
    panel.onNewSession = nullptr;
    // Assigning the callback triggers nothing by itself, so the layout is run again to notice that
    // it is gone.
    panel.resized();
    EXPECT_FALSE (panel.rail.isVisible());
    EXPECT_EQ (panel.feedArea.getX(), 4);
    panel.onNewSession = [] {};
    give ("", {});
    EXPECT_FALSE (panel.rail.isVisible());
    EXPECT_EQ (panel.feedArea.getX(), 4);
    // A single row is enough to bring the rail back, and the spine then uses the singular.
    give ("a", { { "a", "one" } });
    panel.setSessionRailOpen (false);
    EXPECT_EQ (panel.rail.spineText(), "1 SESSION");
}

TEST_F (AppSessionRail, TheSessionMenuAndTheRenameDialog)
{
    juce::StringArray deleted, renamed;
    panel.onDeleteSession = [&deleted] (const juce::String& id) { deleted.add (id); };
    panel.onRenameSession = [&renamed] (const juce::String& id, const juce::String& t) { renamed.add (id + "=" + t); };
    give ("s1", { { "s1", "Here", nowMs }, { "s2", "", nowMs }, { "o1", "There", nowMs, 1, 0.0, "ed2", "Live set" } });

    struct Line { juce::String text; bool header, enabled; };
    // Reads the menu's items without showing it. The argument is an index into sessionRows, which
    // holds no headers, so it differs from the item index that itemPoint takes.
    const auto lines = [this] (int row)
    {
        std::vector<Line> out;
        const auto menu = panel.sessionMenu (panel.sessionRows[(size_t) row]);
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            out.push_back ({ it.getItem().text, it.getItem().isSectionHeader, it.getItem().isEnabled });
        return out;
    };
    const auto ellipsis = juce::String::fromUTF8 ("Rename\xe2\x80\xa6");

    auto here = lines (1);
    // The lines are a header with the title, then Rename, then Delete.
    ASSERT_EQ (here.size(), 3u);
    EXPECT_EQ (here[0].text, "untitled");
    EXPECT_TRUE (here[1].enabled && here[2].enabled);

    auto there = lines (2);
    // A session of another edit keeps both commands, but disabled, and gets a fourth line, styled
    // as a header, that says which edit to open first.
    ASSERT_EQ (there.size(), 4u);
    EXPECT_EQ (there[1].text, ellipsis);
    EXPECT_FALSE (there[1].enabled);
    EXPECT_FALSE (there[2].enabled);
    EXPECT_TRUE (there[3].header);
    EXPECT_TRUE (there[3].text.startsWith (juce::String::fromUTF8 ("\xe2\x80\x94 open ")));
    EXPECT_EQ (there[3].text, juce::String::fromUTF8 ("\xe2\x80\x94 open Live set to rename or delete this one"));

    // A right press on a row shows the menu (a left press would open the session).
    panel.rail.resized();
    // Item 4 is "There": the items are the TODAY header, two rows, the LIVE SET header and this
    // row.
    press (itemPoint (4), true);
    EXPECT_TRUE (opened.isEmpty());
    // The menu opens through the message loop. A shown JUCE menu is modal, so the count of modal
    // components tells that it is up.
    EXPECT_TRUE (qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000));
    juce::PopupMenu::dismissAllActiveMenus();

    // One session in the open edit: Delete is disabled.
    give ("s1", { { "s1", "Here", nowMs }, { "o1", "There", nowMs, 1, 0.0, "ed2", "Live set" } });
    // Two rows are listed, but "There" belongs to ed2 and does not count, so deleting "Here" would
    // leave the open edit without a session. Renaming stays possible.
    EXPECT_FALSE (lines (0)[2].enabled);
    EXPECT_TRUE (lines (0)[1].enabled);

    // Delete calls at once; the dialog hands over the trimmed name, else nothing.
    panel.sessionMenuResult (panel.sessionRows[0], 2);
    EXPECT_EQ (deleted, juce::StringArray ({ "s1" }));
    // JUCE returns 0 when a menu is dismissed without a choice, so this must not call anything. In
    // this menu 1 is Rename and 2 is Delete.
    panel.sessionMenuResult (panel.sessionRows[0], 0);
    EXPECT_EQ (deleted.size(), 1);

    struct Case { const char* typed; int how; const char* expected; };  // how: 1 Rename, 0 Cancel, 2 Escape, 3 Return
    const Case cases[] = {
        { "  New name  ", 1, "s1=New name" },
        { "   ", 1, nullptr },
        { "Kept", 0, nullptr },
        { "Kept", 2, nullptr },
        { "By return", 3, "s1=By return" },
    };
    for (const auto& c : cases)
    {
        // Results are compared as whole lists, so the name from the case before has to go first.
        renamed.clear();
        panel.sessionMenuResult (panel.sessionRows[0], 1);
        ASSERT_NE (panel.renameDialog.getComponent(), nullptr);
        auto* dialog = panel.renameDialog.getComponent();
        EXPECT_EQ (dialog->getName(), "Rename session");
        ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
        // The field starts with the current title, which the typed text then replaces.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "Here");
        dialog->getTextEditor ("name")->setText (c.typed, false);

        // The call goes through juce::Component, where keyPressed is public, and being virtual it
        // still reaches the dialog's own handling of the key.
        if (c.how == 2)
            static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else if (c.how == 3)
            static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            dialog->exitModalState (c.how);

        // Closing finishes in the message loop, so the test waits until the dialog is gone before
        // it looks at what was handed over. The next case also needs the old dialog out of the
        // way.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return panel.renameDialog.getComponent() == nullptr; }, 3000)) << c.typed;
        EXPECT_EQ (renamed, c.expected != nullptr ? juce::StringArray ({ c.expected }) : juce::StringArray()) << c.typed;
    }
}

TEST_F (AppSessionRail, Tooltips)
{
    give ("s1", { { "s1", "Here", nowMs }, { "s2", "Other here", nowMs }, { "o1", "There", nowMs, 1, 0.0, "ed2", "Live set" } });
    ASSERT_EQ (shown(), juce::StringArray ({ "# TODAY", "Here", "Other here", "# LIVE SET", "There" }));
    const auto tip = [this] (juce::Point<int> p) { return panel.rail.tooltipAt (p); };
    const auto u = [] (const char* t) { return juce::String::fromUTF8 (t); };

    struct Case { juce::Point<int> at; bool working; juce::String text; };
    // Items 1 and 2 are tested with working set, as the active row and another row then carry
    // different warnings. A group header and the empty space under the last row give no tooltip.
    const Case cases[] = {
        { panel.rail.newRect.getCentre(), false, u ("New session\nStarts a conversation with an empty context \xe2\x80\x94 a clean, cheap slate. Every move stays.") },
        { panel.rail.foldRect.getCentre(), false, "Fold the sessions\nCollapses the list to a spine and gives the width back to the arrangement." },
        { { 60, 13 }, false, "Sessions\nEvery conversation in this project. Each keeps its own transcript and the engineer's memory of it." },
        { itemPoint (1), true, "Working\nThe engineer is answering in this session. STOP in the feed cancels it." },
        { itemPoint (2), true, u ("Session\nThe engineer is still answering in the open session \xe2\x80\x94 wait for it, or stop it, before switching.") },
        { itemPoint (4), false, "Session in \"Live set\"\nA conversation from another edit of this project. Opening it switches to that edit first." },
        { itemPoint (2), false, "Session\nClick to open it. Right-click to rename or delete. Undo is per run, so switching rolls nothing back." },
        { itemPoint (0), false, "" },
        { { 60, 860 }, false, "" },
    };
    for (const auto& c : cases)
    {
        // Set before the lookup, since the text is worked out from the panel's state at the time
        // of the call.
        panel.working = c.working;
        EXPECT_EQ (tip (c.at), c.text) << c.at.toString();
    }

    EXPECT_EQ (panel.rail.searchBox.getTooltip(), "Search sessions\nMatches a session's name and the words in it. Esc clears.");

    panel.working = false;
    panel.setSessionRailOpen (false);
    // Folding moves the new-session button but keeps its text. Elsewhere on the strip the tooltip
    // explains how to open the list.
    EXPECT_EQ (tip (panel.rail.newRect.getCentre()), cases[0].text);
    EXPECT_EQ (tip ({ 10, 400 }), "Sessions\nFolded. Click to open the list of conversations in this project.");
}

TEST_F (AppSessionRail, WorkingTurnsTheActiveRowAmber)
{
    give ("s1", { { "s1", "Shown", nowMs }, { "s2", "Other", nowMs }, { "s3", "Third", nowMs } });
    // Hover over the third row: drawn while idle, not while working.
    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), itemPoint (3).toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &panel.rail, &panel.rail, juce::Time(), itemPoint (3).toFloat(), juce::Time(), 1, false);
    // Sets the hovered item through the rail's own handler, so both pictures below are painted
    // with the same hover and differ just in working.
    panel.rail.mouseMove (move);
    ASSERT_EQ (panel.rail.hover, 3);

    const auto idle = paintRail();
    panel.working = true;
    const auto busy = paintRail();

    // A point near the row's upper edge and far to the right, where the fill shows and the title's
    // letters do not reach.
    const auto fillAt = [this] (int item) { return juce::Point<int> (130, panel.rail.itemTop (item) + 3); };
    const auto amber = juce::Colour (232, 145, 58);
    const auto a = idle.getPixelAt (fillAt (1).x, fillAt (1).y), b = busy.getPixelAt (fillAt (1).x, fillAt (1).y);
    // Amber has much red and little blue, so the test looks at the gap between the two channels,
    // which has to grow by more than 4. That holds for a translucent tint too, whose exact colour
    // depends on what lies below.
    EXPECT_GT (b.getRed() - b.getBlue(), a.getRed() - a.getBlue() + 4) << "the active fill turns amber";

    // The 5 px dot at the end of the title area, in amber.
    const int dotX = 12 + 148 - 20 - 10 + 2 + 2, dotY = panel.rail.itemTop (1) + 13;
    const auto dot = busy.getPixelAt (dotX, dotY);
    // Adds up the distances in red and green and allows less than 40 in total, which leaves room
    // for smoothed edges on so small a dot.
    EXPECT_LT (std::abs (dot.getRed() - amber.getRed()) + std::abs (dot.getGreen() - amber.getGreen()), 40) << dot.toString();
    EXPECT_NE (idle.getPixelAt (dotX, dotY), dot);

    // The hovered row's highlight is gone while working.
    const auto hoverIdle = idle.getPixelAt (fillAt (3).x, fillAt (3).y), hoverBusy = busy.getPixelAt (fillAt (3).x, fillAt (3).y);
    EXPECT_GT (hoverIdle.getBrightness(), hoverBusy.getBrightness());
    // Two pixels above the row's top there is just background, so an equal colour means that no
    // fill is drawn at all.
    EXPECT_EQ (hoverBusy, busy.getPixelAt (fillAt (3).x, panel.rail.itemTop (3) - 2)) << "no fill: the rail's background";

    // The other rows are dimmed: their titles' brightest pixel drops.
    const auto brightest = [] (const juce::Image& img, juce::Rectangle<int> r)
    {
        float most = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                most = juce::jmax (most, img.getPixelAt (x, y).getBrightness());
        return most;
    };
    // A box over the start of the second row's title, which is neither active nor hovered, so
    // dimming is what can change it.
    const juce::Rectangle<int> title (12, panel.rail.itemTop (2) + 4, 60, 18);
    // The drop has to exceed 0.08 on a scale from 0 to 1, so a tiny rendering difference does not
    // pass as dimming.
    EXPECT_LT (brightest (busy, title) + 0.08f, brightest (idle, title));
}

TEST_F (AppSessionRail, Screenshot)
{
    const juce::int64 midnight = nowMs - 12 * railHour;
    give ("s2", { { "s1", "Master for streaming", nowMs - 100000, 4, 0.42 },
                  { "s2", "Bass and kick", nowMs - 3 * railHour, 7, 1.26 },
                  { "s3", "Vocal rides", midnight - 2 * railHour, 2, 0.08 },
                  { "s4", "First rough mix", midnight - 60 * railHour, 12, 3.5 },
                  { "s5", "Live drums", nowMs - railHour, 3, 0.3, "ed2", "Live set" },
                  { "s6", "", nowMs - 5 * railHour, 1, 0.0, "ed2", "Live set" } });
    panel.onSearchSessions = [] (const juce::String&) { return railHits ({ { "s4", "the bass sits under the kick" } }); };
    panel.setTracks (juce::Array<EngineerPanel::KnownTrack> { EngineerPanel::KnownTrack { "Bass", juce::Colours::orange },
                                                              EngineerPanel::KnownTrack { "Kick", juce::Colours::red } });
    panel.userLine ("make the bass sit under the kick");
    panel.chatReply ("Cut 2 dB at 60 Hz on the bass and raised the kick's click.");
    panel.addToken ("track", "Bass", "Bass", juce::Colours::orange, "also work on the track \"Bass\"");
    panel.addToken ("track", "Kick", "Kick", juce::Colours::red, "also work on the track \"Kick\"");
    panel.addToken ("device", "Bass:eq", juce::String::fromUTF8 ("eq \xc2\xb7 Bass"), {}, "focus on the eq device on \"Bass\"");
    panel.setSelectionMirror (true, 75.4, 130.0, "Bass", juce::Colours::orange);
    // The feed clock stands still at 500000, so a reveal time of 0 lies in the past and no block
    // is caught halfway through appearing.
    for (auto& b : panel.feed.blocks)
        b.revealAt = 0;
    panel.rail.searchBox.setText ("bass", false);
    panel.rail.rebuild();
    // "Bass and kick" matches by its title, and "First rough mix" comes in through the transcript
    // hit for s4.
    ASSERT_EQ (shown(), juce::StringArray ({ "# 2 RESULTS", "Bass and kick", "First rough mix" }));
    panel.rail.searchBox.setText ("", false);
    panel.rail.rebuild();
    // Six rows plus the headers TODAY, YESTERDAY, EARLIER and LIVE SET make ten items, so emptying
    // the search brings the full list back.
    ASSERT_EQ (shown().size(), 10);
    // The search is put back so that the picture shows the result list with a snippet line.
    panel.rail.searchBox.setText ("bass", false);
    panel.rail.rebuild();

    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (shot.getWidth(), 418);
    // The area lies inside the rail, below its top part, so an empty or unpainted list fails
    // before the picture is saved.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, { 0, 60, 148, 120 }));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (shot, "engineer-panel-2-rail.png"));
}
