// The session rail at the engineer panel's left edge: the project's chat sessions grouped by
// day and by edit, the search through titles and transcripts, new, open, rename, delete and
// fold, and the spine it folds to. It owns no session data: the window hands the list in
// through setSessions and every action goes back through the panel's callbacks.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace session_rail_detail
{
    const juce::Colour railAmber (232, 145, 58);

    // The texts here hold multi-byte characters such as the em dash, so they go through fromUTF8;
    // juce::String's plain char constructor expects ASCII.
    juce::String railText (const char* text)   { return juce::String::fromUTF8 (text); }

    const char* railNewTip = "New session\nStarts a conversation with an empty context \xe2\x80\x94 a clean, cheap slate. Every move stays.";

    juce::Font railFont (float height, bool bold, float kerning)
    {
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain).withExtraKerningFactor (kerning);
    }
}

using namespace session_rail_detail;
using Rail = EngineerPanel::SessionRail;

// ---- the panel's side

std::function<juce::int64()>& EngineerPanel::wallClock()
{
    // An empty function means the system clock. Both ageText and Rail::rebuild read the time
    // through here, so setting it moves the ages and the day headings together.
    static std::function<juce::int64()> clock;
    return clock;
}

// Turns a time in ms since 1970 into elapsed time, not calendar days. A value below 1 counts as
// unknown and gives an empty text, and a time in the future gives a negative difference and so
// "now". With 150000 ms gone the integer division gives "2 m"; "1 m" can't appear, because
// everything under two minutes is "now". A session from 23:00 seen at 09:00 reads "10 h", although
// the rail lists it under YESTERDAY.
juce::String EngineerPanel::ageText (juce::int64 ms)
{
    if (ms < 1)
        return {};

    const auto now = wallClock() ? wallClock()() : juce::Time::currentTimeMillis();
    const auto d = now - ms;

    if (d <= 119999)
        return "now";

    if (d <= 3599999)
        return juce::String (d / 60000) + " m";

    if (d <= 86399999)
        return juce::String (d / 3600000) + " h";

    if (d <= 172799999)
        return "yesterday";

    return juce::String (d / 86400000) + " d";
}

// Takes the whole list each time and builds the rows and a digest of them side by side. When the
// digest equals the last one, the rail is left alone, so handing in the same list again costs no
// rebuild, search or layout.
void EngineerPanel::setSessions (const juce::var& index)
{
    sessionList = index;
    const auto active = index["active"].toString();
    std::vector<SessionRow> rows;
    juce::String key = active;

    // The names are made once: a rail of many sessions would look each one up again per row.
    static const juce::Identifier idKey ("id"), titleKey ("title"), updatedKey ("updated"), countKey ("count"),
                                  spendKey ("spend_usd"), editIdKey ("edit_id"), editNameKey ("edit_name");

    if (const auto* list = index["sessions"].getArray())
        for (const auto& s : *list)
        {
            SessionRow r;
            r.id = s[idKey].toString();

            // The id is what open, rename, delete and the search hits go by, so an entry without
            // one can't become a row.
            if (r.id.isEmpty())
                continue;

            r.title = s[titleKey].toString();
            // A missing time becomes 0, which ageText shows as nothing and rebuild files under
            // EARLIER.
            r.updated = s.hasProperty (updatedKey) ? tracktion::engine::checked::toInt64 (s[updatedKey]) : 0;
            r.count = s.hasProperty (countKey) ? tracktion::engine::checked::toInt (s[countKey]) : 0;
            r.spendUsd = s.hasProperty (spendKey) ? (double) s[spendKey] : 0.0;
            r.editId = s[editIdKey].toString();
            r.editName = s[editNameKey].toString();
            // The active id opens the digest, so switching sessions alone also gets through. Spend
            // goes in with three decimals: a change from 0.0101 to 0.0104 doesn't count as one.
            key << "|" << r.id << r.title << juce::String (r.count) << juce::String (r.spendUsd, 3) << r.editId;
            rows.push_back (std::move (r));
        }

    if (key == sessionsDigest)
        return;

    sessionsDigest = key;
    // The rows have to be in place before rail.rebuild, since the rail's items keep indexes into
    // sessionRows.
    sessionRows = std::move (rows);
    shownSessionId = active;
    rail.rebuild();
    resized();
    repaint();
}

// Sets the fold from outside. Unlike a click in Rail::mouseDown it doesn't call onRailOpenChanged,
// so a caller that sets the state isn't told of its own change.
void EngineerPanel::setSessionRailOpen (bool open)
{
    if (railOpen == open)
        return;

    railOpen = open;
    rail.rebuild();
    resized();
    repaint();
}

void EngineerPanel::setSpendIsEstimate (bool estimate)
{
    if (spendIsEstimate == estimate)
        return;

    spendIsEstimate = estimate;
    // The spend is part of each item's finished meta text, so a repaint alone would go on showing
    // the old wording.
    rail.rebuild();
    repaint();
    rail.repaint();
}

// Marks each feed block that contains the query, unfolds the turns the hits lie in, scrolls to the
// first and returns the number of hits. An empty query removes the marks and returns 0, but closes
// no turn again. With blocks user, answer, user, answer and a hit in the last, lastUser is 2 and
// first is 3: block 2 is unfolded and block 3 scrolled to.
int EngineerPanel::revealMatches (const juce::String& query)
{
    const auto q = query.trim();
    int count = 0, first = -1, lastUser = -1;

    for (int i = 0; i < (int) feed.blocks.size(); ++i)
    {
        auto& b = feed.blocks[(size_t) i];

        // Set before the hit test, so that a match in the user's own block unfolds that block and
        // not the turn before it.
        if (b.kind == FeedView::user)
            lastUser = i;

        if (q.isEmpty())
        {
            b.searchHit = false;
            continue;
        }

        b.searchHit = b.searchText().containsIgnoreCase (q);

        if (! b.searchHit)
            continue;

        ++count;
        first = first < 0 ? i : first;

        if (lastUser >= 0)
            feed.blocks[(size_t) lastUser].folded = false;
    }

    // Unfolding changes where blocks lie, so the layout is redone before the scroll below looks
    // for the first hit.
    feed.relayout();

    if (first >= 0)
        feed.scrollBlockIntoView (first);

    feed.repaint();
    return count;
}

// Builds the menu without showing it; the item ids 1 and 2 are the ones sessionMenuResult acts on.
// A row with an editId belongs to another edit and gets both items disabled, plus a line naming
// the edit to open.
juce::PopupMenu EngineerPanel::sessionMenu (const SessionRow& row) const
{
    juce::PopupMenu menu;
    const bool here = row.editId.isEmpty();
    int hereCount = 0;

    // Delete needs two sessions in this edit, and rows of other edits don't count. With one here
    // and three elsewhere, hereCount is 1 and the item stays disabled.
    for (const auto& r : sessionRows)
        hereCount += r.editId.isEmpty() ? 1 : 0;

    menu.addSectionHeader (row.title.isNotEmpty() ? row.title : juce::String ("untitled"));
    menu.addItem (1, railText ("Rename\xe2\x80\xa6"), here && onRenameSession != nullptr);
    menu.addItem (2, "Delete", here && hereCount >= 2 && onDeleteSession != nullptr);

    if (! here)
        menu.addSectionHeader (railText ("\xe2\x80\x94 open ") + (row.editName.isNotEmpty() ? row.editName : juce::String ("that edit"))
                               + " to rename or delete this one");

    return menu;
}

void EngineerPanel::showSessionMenu (const SessionRow& row)
{
    // The menu answers later. By then the panel may be gone, hence the SafePointer, and
    // setSessions may have replaced the rows, hence the captured copy of the row.
    sessionMenu (row).showMenuAsync (menus::atMouse(), [self = juce::Component::SafePointer<EngineerPanel> (this), row] (int result)
    {
        if (self != nullptr)
            self->sessionMenuResult (row, result);
    });
}

void EngineerPanel::sessionMenuResult (const SessionRow& row, int result)
{
    if (result == 2)
    {
        if (onDeleteSession)
            onDeleteSession (row.id);

        return;
    }

    // A menu closed without a choice answers 0 and ends here.
    if (result != 1)
        return;

    auto* dialog = new juce::AlertWindow ("Rename session", {}, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", row.title);
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    renameDialog = dialog;

    // The dialog outlives this call and the row reference may not, so the callback gets its own
    // copy of the id.
    const auto id = row.id;
    // The last argument makes the dialog delete itself once dismissed. The callback runs before
    // that, so it can still read the text field through the raw pointer.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (
                                 [self = juce::Component::SafePointer<EngineerPanel> (this), dialog, id] (int chosen)
                                 {
                                     const auto name = dialog->getTextEditorContents ("name").trim();

                                     // A name of nothing but spaces is empty after trim and
                                     // renames nothing, as does Cancel.
                                     if (chosen == 1 && name.isNotEmpty() && self != nullptr && self->onRenameSession)
                                         self->onRenameSession (id, name);
                                 }),
                             true);
}

// ---- the rail

Rail::SessionRail (EngineerPanel& panel) : owner (&panel)
{
    searchBox.setMultiLine (false);
    searchBox.setFont (juce::Font (11.5f));
    searchBox.getProperties().set ("noBorder", true);
    searchBox.setColour (juce::TextEditor::textColourId, PelPalette::text);

    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        searchBox.setColour (id, juce::Colours::transparentBlack);

    searchBox.setTextToShowWhenEmpty ("search", PelPalette::textFaint.withAlpha (0.55f));
    searchBox.setTooltip ("Search sessions\nMatches a session's name and the words in it. Esc clears.");
    // Each change of the text runs the full rebuild, and with it the search callback, on the
    // message thread.
    searchBox.onTextChange = [this]
    {
        rebuild();
        repaint();
    };
    // Rebuilds by itself instead of relying on clear() to report a change of text.
    searchBox.onEscapeKey = [this]
    {
        searchBox.clear();
        rebuild();
        repaint();
    };
    // The frame round the box is painted by the rail according to the focus, so the rail must
    // repaint when the focus leaves.
    searchBox.onFocusLost = [this] { repaint(); };
    // Added hidden; resized shows it when the rail is open.
    addChildComponent (searchBox);
}

// Joins the parts that have something to say: 3 turns, no known time and a spend of 0.004 give
// just "3 turns". The result can be empty, and paint then moves the snippet up into its place.
juce::String Rail::metaText (const SessionRow& row, bool estimate)
{
    juce::StringArray parts;

    if (const auto age = EngineerPanel::ageText (row.updated); age.isNotEmpty())
        parts.add (age);

    if (row.count > 0)
        parts.add (juce::String (row.count) + (row.count == 1 ? " turn" : " turns"));

    if (row.spendUsd >= 0.005)
        parts.add (EngineerPanel::spendText (row.spendUsd, 2, estimate));

    return parts.joinIntoString (railText (" \xc2\xb7 "));
}

// Makes the flat list of headings and rows that painting, scrolling and hit tests walk through.
// Each row item holds an index into the panel's sessionRows, so this has to run after every change
// of the rows, the search text or the way spend is shown.
void Rail::rebuild()
{
    items.clear();
    ++rebuilds;

    if (owner == nullptr)
        return;

    auto& panel = *owner;
    const auto q = searchBox.getText().trim();
    juce::StringArray hitIds, snippets;

    if (q.isNotEmpty())
    {
        if (panel.onSearchSessions)
            if (const auto found = panel.onSearchSessions (q); const auto* hits = found.getArray())
                for (const auto& h : *hits)
                {
                    // The two arrays run in parallel: snippets[n] belongs to hitIds[n], so they
                    // have to grow together.
                    hitIds.add (h["id"].toString());
                    snippets.add (h["snippet"].toString());
                }
    }
    else
    {
        // With the search empty, the marks revealMatches left in the feed are taken off, and the
        // feed is repainted only if there were some.
        bool any = false;

        for (auto& b : panel.feed.blocks)
        {
            any = any || b.searchHit;
            b.searchHit = false;
        }

        if (any)
            panel.feed.repaint();
    }

    const auto nowMs = EngineerPanel::wallClock() ? EngineerPanel::wallClock()() : juce::Time::currentTimeMillis();
    const juce::Time now (nowMs);
    // Local midnight of the current day, the border between TODAY and YESTERDAY. At 09:00, a
    // session from 23:00 last evening lies 10 hours back and is in group 1; one from 23:00 the
    // evening before lies 34 hours back and is in group 2.
    const auto midnight = juce::Time (now.getYear(), now.getMonth(), now.getDayOfMonth(), 0, 0, 0, 0, true).toMilliseconds();

    // Each item with its group: 0 today, 1 yesterday, 2 earlier, 3 another edit.
    std::vector<std::pair<Item, int>> found;

    for (int i = 0; i < (int) panel.sessionRows.size(); ++i)
    {
        const auto& r = panel.sessionRows[(size_t) i];
        // False for every row while the search is empty, which is how all rows pass then. During a
        // search a row stays if its title matches or the callback returned its id.
        const bool titleMisses = q.isNotEmpty() && ! r.title.containsIgnoreCase (q);
        const int h = hitIds.indexOf (r.id);

        if (titleMisses && h < 0)
            continue;

        Item item;
        item.text = r.title.isNotEmpty() ? r.title : juce::String ("untitled");
        item.meta = metaText (r, panel.spendIsEstimate);
        // The snippet is shown when the title doesn't match, to explain why the row is in the
        // results.
        item.snippet = titleMisses && h >= 0 ? snippets[h] : juce::String();
        item.row = i;

        int group = 2;

        // Belonging to another edit outweighs the time: such a row goes under its edit's name even
        // if it was used today.
        if (r.editId.isNotEmpty())
            group = 3;
        else if (r.updated >= 1)
            group = r.updated >= midnight ? 0 : (r.updated >= midnight - 86400000 ? 1 : 2);

        found.emplace_back (std::move (item), group);
    }

    const auto header = [this] (const juce::String& text)
    {
        Item h;
        h.isHeader = true;
        h.text = text;
        items.push_back (h);
    };

    if (q.isNotEmpty())
    {
        header (found.empty() ? juce::String ("NO MATCH") : juce::String ((int) found.size()) + (found.size() == 1 ? " RESULT" : " RESULTS"));

        for (auto& f : found)
            items.push_back (std::move (f.first));
    }
    else
    {
        static const char* days[] = { "TODAY", "YESTERDAY", "EARLIER" };
        int previous = -1;
        juce::String edit;

        // The rows keep the order they were handed in, and a heading goes in wherever the group or
        // edit name changes. Groups 0, 0, 1, 3, 3 with the edit "Mix B" give TODAY, two rows,
        // YESTERDAY, one row, MIX B, two rows. Group 3 is handled first, so days is indexed with 0
        // to 2 only.
        for (auto& [item, group] : found)
        {
            if (group == 3)
            {
                const auto& name = panel.sessionRows[(size_t) item.row].editName;

                if (name != edit)
                {
                    edit = name;
                    header (name.toUpperCase());
                }
            }
            else if (group != previous)
            {
                header (days[group]);
                previous = group;
            }

            items.push_back (std::move (item));
        }
    }

    // The old hover index may now point at another item or past the end. The scroll position is
    // kept as far as the new list allows.
    hover = -1;
    clampScroll();
}

int Rail::totalHeight() const
{
    int total = 0;

    for (const auto& item : items)
        total += item.height();

    return total;
}

void Rail::clampScroll()
{
    // With 500 pixels of items and a list 300 high, scroll runs from 0 to 200; a list that fits
    // stays at 0. While the rail is folded listRect is empty, so the limit is the total height
    // less 1 and the position survives until the rail opens again.
    scroll = juce::jlimit (0, juce::jmax (0, totalHeight() - juce::jmax (1, listRect.getHeight())), scroll);
}

// Gives the top in the rail's coordinates, which may lie above or below the visible list. An index
// past the end gives the bottom of the last item.
int Rail::itemTop (int index) const
{
    int y = listRect.getY() - scroll;

    for (int i = 0; i < index && i < (int) items.size(); ++i)
        y += items[(size_t) i].height();

    return y;
}

// Finds the item under a point by the same walk paint uses, so the two must change together.
// Headings are found too, and callers test isHeader before using the row. Outside listRect the
// answer is -1, even where an item is scrolled out of sight under the header.
int Rail::itemAt (juce::Point<int> p) const
{
    if (! listRect.contains (p))
        return -1;

    int y = listRect.getY() - scroll;

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const int h = items[(size_t) i].height();

        if (p.y >= y && p.y < y + h)
            return i;

        y += h;
    }

    return -1;
}

// Sets the rectangles that both painting and the mouse go by. For an open rail of 180 by 400,
// inner is 178, the fold mark covers x 5 to 18, "+ new" x 133 to 173, the search frame is 166 by
// 21 at (6, 30) and the list starts at y 54 with height 346.
void Rail::resized()
{
    const int w = getWidth(), h = getHeight();
    // The two columns left over at the right are where paint draws the edge lines.
    const int inner = w < 3 ? 0 : w - 2;
    const bool open = owner != nullptr && owner->railOpen;
    searchBox.setVisible (open);

    if (open)
    {
        headerRect = { 0, 0, inner, juce::jmin (h, 26) };
        const int m = w < 13 ? 0 : w - 12;
        foldRect = { 5, 0, juce::jmin (m, 13), headerRect.getHeight() };
        const int nw = juce::jmax (0, juce::jmin (40, m - foldRect.getWidth()));
        newRect = { m + 5 - nw, 0, nw, headerRect.getHeight() };
        // The search strip gives way when height is short: at h 40, s is 14, the frame is 7 high
        // and the list gets nothing. The limits at 0 keep sizes from going negative.
        const int s = juce::jmax (0, juce::jmin (h - 26, 28));
        searchFrame = { 6, 30, juce::jmax (0, w - 14), juce::jmax (0, s - 7) };
        searchBox.setBounds (12, 32, juce::jmax (0, w - 26), juce::jmax (0, s - 11));
        listRect = { 0, 26 + s, inner, juce::jmax (0, h - 26 - s) };
        clampScroll();
    }
    else
    {
        // Folded, the plus sits on top and everything below it is header and fold area in one, so
        // a click there opens the rail. The empty listRect makes itemAt answer -1 everywhere.
        newRect = { 0, juce::jmin (h, 5), inner, juce::jmax (0, juce::jmin (h - 5, 16)) };
        headerRect = foldRect = { 0, newRect.getBottom(), inner, juce::jmax (0, h - newRect.getBottom()) };
        searchFrame = listRect = {};
    }
}

// ---- painting

void Rail::drawFold (juce::Graphics& g) const
{
    const auto c = foldRect.toFloat().getCentre();
    juce::Path chevron;
    chevron.startNewSubPath (c.x + 1.3f, c.y - 4.2f);
    chevron.lineTo (c.x - 1.3f, c.y);
    chevron.lineTo (c.x + 1.3f, c.y + 4.2f);
    g.setColour (PelPalette::textFaint.withAlpha (0.75f));
    g.strokePath (chevron, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::String Rail::spineText() const
{
    // Counts all rows, those of other edits and those a search hides included.
    const int count = owner != nullptr ? (int) owner->sessionRows.size() : 0;
    return juce::String (count) + (count == 1 ? " SESSION" : " SESSIONS");
}

// Needs an owner; paint checks that before calling. The room below the plus is dealt out from the
// top: 4 pixels of gap, 16 for the mark, 10 of gap and up to 96 for the text, so on a short spine
// the text is the first to go.
void Rail::paintSpine (juce::Graphics& g)
{
    const bool working = owner->working;
    g.setColour (PelPalette::accent);
    g.setFont (juce::Font (13.0f));
    g.drawText ("+", newRect, juce::Justification::centred, false);

    const auto& s = headerRect;
    const int a = juce::jmin (s.getHeight(), 4);
    const int b = juce::jmin (s.getHeight() - a, 16);
    g.setColour (working ? railAmber : PelPalette::lcdText);
    g.fillRect (s.getX() + (s.getWidth() - 2) / 2, s.getY() + a + (b - 14) / 2, 2, 14);

    const int rest = s.getHeight() - a - b;
    const int c = juce::jmin (rest, 10);
    const int n = juce::jmin (rest - c, 96);

    if (n <= 0)
        return;

    const auto text = spineText();
    const float cx = (float) s.getX() + (float) s.getWidth() / 2.0f;
    const float cy = (float) (s.getY() + a + b + c) + (float) n / 2.0f;

    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise about the text's centre: the box below is laid out n wide and
    // 14 high, then stands upright and reads from bottom to top. The saved state above undoes the
    // turn.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
    g.setFont (railFont (8.0f, true, 0.16f));
    g.setColour (PelPalette::textFaint.withAlpha (0.7f));
    g.drawText (text, juce::Rectangle<float> (cx - (float) n / 2.0f, cy - 7.0f, (float) n, 14.0f), juce::Justification::centred, false);
}

void Rail::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (PelPalette::bg);

    if (h >= 3)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (w - 2, 1, 1, h - 2);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.fillRect (w - 1, 1, 1, h - 2);
    }

    if (owner == nullptr)
        return;

    if (! owner->railOpen)
    {
        paintSpine (g);
        return;
    }

    if (headerRect.getWidth() - 8 > 2)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (headerRect.getX() + 5, headerRect.getBottom() - 2, headerRect.getWidth() - 10, 1);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.fillRect (headerRect.getX() + 5, headerRect.getBottom() - 1, headerRect.getWidth() - 10, 1);
    }

    drawFold (g);

    g.setColour (PelPalette::accent);
    g.setFont (juce::Font (11.5f));
    g.drawText ("+ new", newRect, juce::Justification::centredRight, false);

    g.setColour (PelPalette::text);
    g.setFont (railFont (9.5f, true, 0.09f));
    // The title gets what lies between the fold mark and "+ new": at width 180 it starts at 21 and
    // may be 178 - 40 - 8 - 21 = 109 wide.
    const int titleX = foldRect.getRight() + 3;
    g.drawText ("ENGINEER", titleX, headerRect.getY(), juce::jmax (0, headerRect.getRight() - newRect.getWidth() - 8 - titleX),
                headerRect.getHeight(), juce::Justification::centredLeft, true);

    if (! searchFrame.isEmpty())
    {
        // The text box itself has transparent background and outlines, so its frame and focus ring
        // are drawn here.
        const bool focused = searchBox.hasKeyboardFocus (true);
        const auto f = searchFrame.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRoundedRectangle (f, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (focused ? 0.0f : 0.085f));
        g.drawRoundedRectangle (f.reduced (0.5f), 3.0f, 1.0f);

        if (focused)
        {
            g.setColour (PelPalette::accent.withAlpha (0.55f));
            g.drawRoundedRectangle (f.reduced (0.5f), 3.0f, 1.0f);
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    // Keeps half-scrolled rows from painting over the header and the search box.
    g.reduceClipRegion (listRect);
    const bool busy = owner->working;
    int y = listRect.getY() - scroll;
    const int lx = listRect.getX(), lw = listRect.getWidth();

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];
        const int rh = item.height();
        const int top = y;
        // Moved on before the tests below, so that skipped items and headings still push the next
        // ones down.
        y += rh;

        if (top + rh <= listRect.getY() || top >= listRect.getBottom())
            continue;

        if (item.isHeader)
        {
            g.setFont (railFont (8.0f, true, 0.14f));
            g.setColour (PelPalette::textFaint.withAlpha (0.55f));
            g.drawText (item.text, lx + 12, top + 5, lw - 20, 12, juce::Justification::topLeft, true);
            continue;
        }

        const auto& row = owner->sessionRows[(size_t) item.row];
        const bool active = row.id == owner->shownSessionId;
        // While the engineer works, every row but the active one fades to 0.4 of its opacity.
        const auto dim = [busy, active] (juce::Colour c) { return busy && ! active ? c.withMultipliedAlpha (0.4f) : c; };
        const juce::Rectangle<float> box ((float) (lx + 4), (float) (top + 1), (float) (lw - 8), (float) (rh - 2));

        if (active)
        {
            g.setColour (busy ? railAmber.withAlpha (0.09f) : juce::Colours::white.withAlpha (0.065f));
            g.fillRoundedRectangle (box, 2.5f);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawRoundedRectangle (box, 2.5f, 1.0f);
            g.setColour (busy ? railAmber : PelPalette::lcdText);
            g.fillRect (lx + 4, top + 5, 2, rh - 10);
        }
        else if (i == hover && ! busy)
        {
            g.setColour (juce::Colours::white.withAlpha (0.04f));
            g.fillRoundedRectangle (box, 2.5f);
        }

        int titleWidth = lw - 20;

        if (active && busy)
        {
            // Makes room for the dot: with a list 178 wide the title shrinks from 158 to 148, and
            // the dot covers x 162 to 167.
            titleWidth -= 10;
            g.setColour (railAmber);
            g.fillEllipse ((float) (lx + 12 + titleWidth + 2), (float) top + 13.0f - 2.5f, 5.0f, 5.0f);
        }

        g.setFont (juce::Font (11.5f, active ? juce::Font::bold : juce::Font::plain));
        g.setColour (active ? (busy ? railAmber : PelPalette::lcdText) : dim (PelPalette::textDim));
        g.drawText (item.text, lx + 12, top, titleWidth, 26, juce::Justification::centredLeft, true);

        if (item.meta.isNotEmpty())
        {
            g.setFont (juce::Font (9.0f));
            g.setColour (dim (PelPalette::textFaint.withAlpha (0.62f)));
            g.drawText (item.meta, lx + 12, top + 27, lw - 20, 11, juce::Justification::topLeft, true);
        }

        if (item.snippet.isNotEmpty())
        {
            // The meta line ends at 27 + 11 = 38; without it the snippet starts right under the 26
            // pixel title.
            const int sy = top + (item.meta.isNotEmpty() ? 38 : 26);
            g.setFont (juce::Font (9.5f));
            g.setColour (dim (PelPalette::textFaint.withAlpha (0.7f)));
            g.drawText (item.snippet, lx + 12, sy, lw - 20, juce::jmax (0, top + rh - 3 - sy), juce::Justification::topLeft, true);
        }
    }
}

// ---- the mouse

void Rail::mouseMove (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    const auto p = e.getPosition();
    int now = -1;

    if (owner->railOpen)
    {
        const int i = itemAt (p);
        // Headings take no hover, so hover is either -1 or the index of a session row.
        now = i >= 0 && ! items[(size_t) i].isHeader ? i : -1;
    }

    const bool hand = ! owner->railOpen || now >= 0 || newRect.contains (p) || foldRect.contains (p);
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (now != hover)
    {
        hover = now;
        repaint();
    }
}

void Rail::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void Rail::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (owner == nullptr || ! owner->railOpen)
        return;

    const int before = scroll;
    // Wheel up has a positive deltaY and lowers scroll: 0.5 moves the list by 45 pixels. At either
    // end the clamp restores the old value and no repaint follows.
    scroll -= juce::roundToInt (wheel.deltaY * 90.0f);
    clampScroll();

    if (scroll != before)
        repaint();
}

// Tests the targets in order: "+ new", then the list of an open rail, and whatever is left toggles
// the fold. What is left is the fold mark when open, or the whole spine below the plus when
// folded.
void Rail::mouseDown (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    auto& panel = *owner;
    const auto p = e.getPosition();

    if (! newRect.isEmpty() && newRect.contains (p))
    {
        if (panel.onNewSession)
            panel.onNewSession();

        return;
    }

    if (panel.railOpen && ! foldRect.contains (p))
    {
        const int i = itemAt (p);

        if (i < 0 || items[(size_t) i].isHeader)
            return;

        // A copy, because onOpenSession may lead back into setSessions, which replaces sessionRows
        // while the row is still needed below.
        const auto row = panel.sessionRows[(size_t) items[(size_t) i].row];

        if (e.mods.isPopupMenu())
        {
            panel.showSessionMenu (row);
            return;
        }

        const auto q = searchBox.getText().trim();

        if (row.id != panel.shownSessionId && panel.onOpenSession)
            panel.onOpenSession (row.id);

        // Looks at the shown session again after the callback. If the open didn't take effect by
        // now, the feed still holds another transcript and must not be marked.
        if (q.isNotEmpty() && panel.shownSessionId == row.id)
            panel.revealMatches (q);

        return;
    }

    // The callback comes last, when the flag, the items and the layout already agree with the new
    // state.
    panel.railOpen = ! panel.railOpen;
    rebuild();
    panel.resized();
    panel.repaint();

    if (panel.onRailOpenChanged)
        panel.onRailOpenChanged (panel.railOpen);
}

juce::String Rail::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String Rail::tooltipAt (juce::Point<int> p) const
{
    if (owner == nullptr)
        return {};

    if (! owner->railOpen)
        return newRect.contains (p) ? railText (railNewTip) : juce::String ("Sessions\nFolded. Click to open the list of conversations in this project.");

    // The "+ new" and fold areas lie inside headerRect, so they have to be tested before it.
    if (newRect.contains (p))
        return railText (railNewTip);

    if (foldRect.contains (p))
        return "Fold the sessions\nCollapses the list to a spine and gives the width back to the arrangement.";

    if (headerRect.contains (p))
        return "Sessions\nEvery conversation in this project. Each keeps its own transcript and the engineer's memory of it.";

    const int i = itemAt (p);

    if (i < 0 || items[(size_t) i].isHeader)
        return {};

    const auto& row = owner->sessionRows[(size_t) items[(size_t) i].row];

    if (owner->working)
        return row.id == owner->shownSessionId
                   ? juce::String ("Working\nThe engineer is answering in this session. STOP in the feed cancels it.")
                   : railText ("Session\nThe engineer is still answering in the open session \xe2\x80\x94 wait for it, or stop it, before switching.");

    if (row.editId.isNotEmpty())
        return "Session in \"" + row.editName + "\"\nA conversation from another edit of this project. Opening it switches to that edit first.";

    return "Session\nClick to open it. Right-click to rename or delete. Undo is per run, so switching rolls nothing back.";
}
