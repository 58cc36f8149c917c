/*
 * Shows the preset browser: banks and categories on the left, a four-column grid of presets on the
 * right, with a search box above and a status line below. rebuild() derives both lists from the
 * cached preset listing, the selected key and the search text, and must run after any of them
 * changes. Painting, hit-testing and the spoken zones share the same grid geometry. Loading and
 * closing are handed to callbacks, while renaming, moving, deleting and adding categories act on
 * the preset store directly.
 */
#include "VessomEditorView.h"

#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"
#include "daw/look/VessomSkin.h"
#include "daw/platform/SystemOpen.h"

using Pane = VessomEditorView::PresetPane;

namespace
{
    const juce::String vessomPaneDot = juce::String::fromUTF8 ("\xc2\xb7");

    /** An LCD well: fill, inner shadow line and outline, as on the preset bar. */
    void vessomPaneWell (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (PelPalette::lcd);
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (r.getX() + 2.5f, r.getY() + 1.0f, r.getRight() - 2.5f, r.getY() + 1.0f, 1.6f);
        g.setColour (juce::Colour (0xff060808));
        g.drawRoundedRectangle (r.reduced (0.5f), 2.5f, 1.0f);
    }

    juce::Font vessomPaneFont (float height, bool bold, float kerning)
    {
        return bold ? editkit::boldFont (height, kerning) : juce::Font (height).withExtraKerningFactor (kerning);
    }

    /** The lower-case words of a search, split at blanks and commas. */
    juce::StringArray vessomSearchWords (const juce::String& search)
    {
        // "Warm, bass" splits into "Warm" and "bass" in lower case. The comma and blank in a row
        // also produce an empty string, which is removed.
        juce::StringArray words;
        words.addTokens (search.toLowerCase(), " ,", "");
        words.removeEmptyStrings();
        return words;
    }
}

//==============================================================================
Pane::PresetPane()
{
    // Clicks on the pane leave keyboard focus where it was; only the text editors inside it take
    // it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Presets");

    searchBox.setTextToShowWhenEmpty ("search presets", PelPalette::textFaint);
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::textColourId, PelPalette::text);
    searchBox.setFont (juce::Font (11.0f));
    searchBox.getProperties().set ("noBorder", true);
    searchBox.setTooltip ("Search presets\nType words to find in a preset's name, category, description or tags. It looks in every bank.");
    searchBox.setTitle ("Search presets");
    searchBox.onTextChange = [this]
    {
        search = searchBox.getText().trim();
        // A new search starts at the top, since an old scroll position means nothing in a
        // different result list.
        scroll = 0;
        rebuild();
    };
    searchBox.onEscapeKey = [this]
    {
        // The first Esc clears the search, the next one closes the pane. The true argument sends a
        // change message, so onTextChange runs and restores the unfiltered rows.
        if (searchBox.getText().isNotEmpty())
            searchBox.setText ({}, true);
        else if (onClose)
            onClose();
    };
    addAndMakeVisible (searchBox);
    // Added hidden. One field serves both renaming a preset and naming a new category.
    addChildComponent (field);
}

Pane::~PresetPane() = default;

//==============================================================================
juce::Rectangle<int> Pane::closeBox() const
{
    auto w = juce::jmin (getWidth(), 34);
    return { getWidth() - w, 0, w, juce::jmin (getHeight(), 30) };
}

juce::Rectangle<int> Pane::searchArea() const
{
    return { 12, 5, juce::jmin (juce::jmax (getWidth() - 24, 0), 250), juce::jmax (juce::jmin (getHeight(), 30) - 10, 0) };
}

juce::Rectangle<int> Pane::listWell() const
{
    // The left column ends at 184 pixels or at the pane's width if that is smaller. From 184
    // pixels up the well is 174 wide, spanning 8 to 182.
    return { 8, 34, juce::jmax (juce::jmin (getWidth(), 184) - 16 + 6, 6), juce::jmax (getHeight() - 30, 28) - 28 };
}

juce::Rectangle<int> Pane::gridWell() const
{
    // Starts 8 pixels after the left column and ends 8 before the right edge: a 700-pixel pane
    // gives 192 to 692.
    return { 192, 34, juce::jmax (getWidth() - 188, 12) - 12, listWell().getHeight() };
}

juce::Rectangle<int> Pane::catRowArea (int j) const
{
    const int right = juce::jmin (getWidth(), 184) - 2;
    const int n = (int) cats.size();
    // Index n, one past the last category, is the row for adding a category, set 4 pixels apart.
    // With three entries the rows start at 38, 56 and 74, and the add row at 96 rather than 92.
    const int top = j < n ? 38 + 18 * j : 42 + 18 * n;
    return { 8, top, juce::jmax (right - 8, 0), 18 };
}

// A 700-pixel pane gives (512 - 20) / 4 = 123 per column. The lower bound of 20 keeps the result
// from going negative.
int Pane::columnWidth() const          { return (juce::jmax (getWidth() - 188, 20) - 20) / 4; }

// A height of 400 gives (400 - 66) / 20 = 16 rows. At least one is reported for a very low pane.
int Pane::visibleGridRows() const      { return getHeight() - 30 > 28 ? juce::jmax (1, (getHeight() - 66) / 20) : 1; }

// Scroll counts grid rows, not presets. 70 presets fill (70 + 3) / 4 = 18 rows, so with 16 visible
// the limit is 2.
int Pane::scrollLimit() const          { return juce::jmax (0, (rows.size() + 3) / 4 - visibleGridRows()); }

juce::Rectangle<int> Pane::cellArea (int k) const
{
    const int c = columnWidth();
    // Presets run left to right and then down. With a scroll of 1 and columns of 123, index 9 lies
    // in column 1 of visible row 1, at x 319 and y 58. Indices above the scroll position get
    // negative rows, so callers begin at scroll * 4.
    const int r = k / 4 - scroll;
    return { 196 + c * (k % 4), 38 + 20 * r, juce::jmax (c - 6, 0), 20 };
}

int Pane::catAt (juce::Point<int> p) const
{
    // The loop includes cats.size() on purpose: that value means the add row, and callers must
    // test for it before using the result as an index.
    for (int j = 0; j <= (int) cats.size(); ++j)
        if (catRowArea (j).contains (p))
            return j;
    return -1;
}

int Pane::rowAt (juce::Point<int> p) const
{
    for (int k = juce::jmax (0, scroll * 4); k < rows.size(); ++k)
    {
        const int r = k / 4 - scroll;
        // Cells below the last visible row would lie over the footer, so they cannot be hit.
        if (r >= visibleGridRows())
            break;
        if (cellArea (k).contains (p))
            return k;
    }
    return -1;
}

//==============================================================================
void Pane::rebuild()
{
    // The listing is a reference to the cache, while the full list of presets is a separate local
    // array.
    auto& listing = vessompresets::cached();
    auto everything = vessompresets::all();

    cats.clear();
    cats.push_back ({ "factory", "FACTORY", (int) vessompresets::factory().size(), false });
    cats.push_back ({ "user", "USER", listing.refs.size(), false });

    for (auto& category : listing.categories)
    {
        int count = 0;
        // Counts over all banks, just as the category filter below does, so the number matches the
        // rows that appear.
        for (auto& r : everything)
            if (r.category.equalsIgnoreCase (category))
                ++count;
        cats.push_back ({ "cat:" + category, category.toUpperCase(), count, true });
    }

    // The selected category may have vanished from the listing, or selectFor() may have named one
    // that is not in it. Falling back to "user" guarantees that the selection has a row.
    if (std::none_of (cats.begin(), cats.end(), [this] (const CatRow& row) { return row.key.equalsIgnoreCase (selected); }))
        selected = "user";

    rows.clearQuick();
    if (searching())
    {
        auto words = vessomSearchWords (search);
        // A search goes through every bank and ignores the selection. Each word must occur
        // somewhere in the joined text, in any order and also inside longer words. With no words
        // left, all_of is true and every preset is kept.
        for (auto& r : everything)
        {
            auto text = juce::StringArray { r.name, r.category, r.description, r.tags.joinIntoString (" ") }
                            .joinIntoString (" ").toLowerCase();
            if (std::all_of (words.begin(), words.end(), [&text] (const juce::String& w) { return text.contains (w); }))
                rows.add (r);
        }
    }
    else
    {
        const bool isCat = selected.startsWithIgnoreCase ("cat:");
        // Only meaningful for a "cat:" key; the other two keys are decided before it is used.
        const auto category = selected.substring (4);
        for (auto& r : everything)
        {
            const bool keep = selected.equalsIgnoreCase ("factory") ? (! r.user && ! r.looseFile)
                            : selected.equalsIgnoreCase ("user")    ? r.user
                            : isCat && r.category.equalsIgnoreCase (category);
            if (keep)
                rows.add (r);
        }
    }

    // Has to follow the filling of rows, because the limit depends on their number.
    scroll = juce::jlimit (0, scrollLimit(), scroll);
    syncSpoken();
    repaint();
}

void Pane::syncSpoken()
{
    // Syncing with an empty list removes zones left over from before.
    if (! dawui::spokenZonesWanted())
    {
        spoken.sync (*this, {});
        return;
    }

    // Zones hold fixed rectangles and actions, so they go stale whenever rows, scroll or size
    // change. rebuild(), resized() and the wheel handler call this for that reason.
    std::vector<dawui::SpokenZone> zones;
    zones.push_back ({ closeBox(), "Close presets", "Puts the oscillators back", [this] { if (onClose) onClose(); } });

    for (int j = 0; j < (int) cats.size(); ++j)
    {
        // The key is copied into the action because rebuild() clears cats while the action is
        // running.
        auto key = cats[(size_t) j].key;
        zones.push_back ({ { 8, 38 + 18 * j, listWell().getWidth(), 18 },
                           cats[(size_t) j].label + ", " + juce::String (cats[(size_t) j].count) + " presets",
                           "Shows its presets",
                           [this, key]
                           {
                               selected = key;
                               scroll = 0;
                               rebuild();
                           } });
    }

    // Limited to the cells on screen, as in paint().
    for (int k = scroll * 4; k < rows.size() && k / 4 - scroll < visibleGridRows(); ++k)
    {
        auto ref = rows.getReference (k);
        auto label = ref.name + (ref.category.isNotEmpty() ? ", " + ref.category : juce::String()) + ", preset";
        zones.push_back ({ cellArea (k), label, ref.description.isNotEmpty() ? ref.description : juce::String ("Loads it"),
                           [this, ref] { if (onLoad) onLoad (ref); } });
    }

    spoken.sync (*this, zones);
}

//==============================================================================
void Pane::setStatus (const juce::String& text)
{
    if (status != text)
    {
        status = text;
        repaint();
    }
}

void Pane::renamePreset (const vessompresets::Ref& ref, const juce::String& name)
{
    if (name.trim().isEmpty())
        return;

    vessompresets::Ref out;
    // A rename is a move within the same category. A blank name is ignored above and leaves the
    // preset as it was.
    auto error = vessompresets::move (ref, ref.category, name.trim(), &out);
    if (error.isNotEmpty())
    {
        setStatus (error);
        return;
    }

    setStatus ("renamed to " + out.name);
    // Recorded before onChanged is called, so the listener can find the old and the new reference
    // in lastMove and restamp the synths that use the preset.
    lastMove = { ref, out };
    rebuild();
    if (onChanged)
        onChanged();
}

void Pane::movePreset (const vessompresets::Ref& ref, const juce::String& category)
{
    vessompresets::Ref out;
    auto error = vessompresets::move (ref, category, {}, &out);
    if (error.isNotEmpty())
    {
        setStatus (error);
        return;
    }

    setStatus (ref.name + " moved to " + category.toUpperCase());
    lastMove = { ref, out };
    rebuild();
    if (onChanged)
        onChanged();
}

void Pane::deletePreset (const vessompresets::Ref& ref)
{
    auto error = vessompresets::trash (ref);
    if (error.isNotEmpty())
    {
        setStatus (error);
        return;
    }

    // lastMove is not set here, since there is no new reference to point to.
    setStatus (ref.name + " is in the Trash");
    rebuild();
    if (onChanged)
        onChanged();
}

void Pane::addCategory (const juce::String& name)
{
    auto error = vessompresets::addCategory (name);
    // An empty error also clears whatever message was there before.
    setStatus (error);
    if (error.isNotEmpty())
        return;

    rebuild();
    // The key uses the folder's real name, which need not equal the typed text. The second
    // rebuild() then fills the grid for the new selection.
    selected = "cat:" + vessompresets::folderFor (name).getFileName();
    scroll = 0;
    rebuild();
}

void Pane::beginRename (const vessompresets::Ref& ref, int index)
{
    const int c = columnWidth();
    // The field lies inside the preset's cell, 6 pixels in and 1 down, so its centre falls within
    // the cell. fieldCovers() relies on that to leave out the text underneath.
    field.show ({ 202 + c * (index % 4), 39 + 20 * (index / 4 - scroll), juce::jmax (c - 18, 0), 18 }, ref.name,
                [this, ref] (const juce::String& text) { renamePreset (ref, text); }, 10.0f, PelPalette::text);
}

void Pane::beginNewCategory()
{
    // Placed over the add row, whose top is also 42 + 18 times the number of entries.
    field.show ({ 16, 42 + 18 * (int) cats.size(), juce::jmax (juce::jmin (getWidth(), 184) - 26, 0), 18 }, {},
                [this] (const juce::String& text) { addCategory (text); }, 10.0f, PelPalette::text);
}

juce::PopupMenu Pane::rowMenu (const vessompresets::Ref& ref, juce::StringArray& targets) const
{
    juce::PopupMenu moveTo;
    targets.clear();
    for (auto& category : vessompresets::cached().categories)
        if (! category.equalsIgnoreCase (ref.category))
        {
            targets.add (category);
            // The size is read after the add, so the first target gets id 100 and the ids stay
            // clear of the commands 1 to 3. showRowMenu() subtracts 100 to get back to the index
            // in targets.
            moveTo.addItem (99 + targets.size(), category.toUpperCase());
        }

    juce::PopupMenu menu;
    menu.addItem (1, "Rename");
    // Disabled when there is no other category to move to.
    menu.addSubMenu ("Move to", moveTo, ! targets.isEmpty());
    menu.addItem (2, "Delete");
    menu.addSeparator();
    menu.addItem (3, "Show in File Manager");
    return menu;
}

void Pane::showRowMenu (const vessompresets::Ref& ref, int index)
{
    juce::StringArray targets;
    auto menu = rowMenu (ref, targets);

    // The menu returns at once and answers later, when the pane may have been deleted. The safe
    // pointer detects that, and the preset and targets are captured by value so they outlive this
    // call.
    juce::Component::SafePointer<Pane> safe (this);
    menu.showMenuAsync (menus::atMouse(), [safe, ref, index, targets] (int chosen)
    {
        // An answer of 0 means the menu was dismissed without a choice.
        if (safe == nullptr || chosen == 0)
            return;
        if (chosen == 1)
            safe->beginRename (ref, index);
        else if (chosen == 2)
            safe->deletePreset (ref);
        else if (chosen == 3)
            systemopen::reveal (ref.file);
        else if (juce::isPositiveAndBelow (chosen - 100, targets.size()))
            safe->movePreset (ref, targets[chosen - 100]);
    });
}

//==============================================================================
void Pane::mouseMove (const juce::MouseEvent& e)
{
    auto p = e.getPosition();
    auto cat = catAt (p), row = rowAt (p);
    auto close = closeBox().contains (p);
    // Repaints only when the hovered item changes, not for each mouse movement.
    if (cat != hoverCat || row != hoverRow || close != closeHover)
    {
        hoverCat = cat;
        hoverRow = row;
        closeHover = close;
        repaint();
    }
}

void Pane::mouseExit (const juce::MouseEvent&)
{
    hoverCat = hoverRow = -1;
    closeHover = false;
    repaint();
}

void Pane::mouseUp (const juce::MouseEvent& e)
{
    auto p = e.getPosition();

    if (closeBox().contains (p))
    {
        if (onClose)
            onClose();
        return;
    }

    if (auto cat = catAt (p); cat >= 0)
    {
        if (cat == (int) cats.size())
        {
            beginNewCategory();
            return;
        }

        // The false argument suppresses the change message, so search has to be cleared by hand.
        // In return the list is rebuilt once, after the new selection is in place.
        searchBox.setText ({}, false);
        search = {};
        selected = cats[(size_t) cat].key;
        scroll = 0;
        rebuild();
        return;
    }

    if (auto row = rowAt (p); row >= 0)
    {
        // A copy, because loading or a menu action can rebuild rows while the reference is still
        // in use.
        auto ref = rows.getReference (row);
        if (e.mods.isPopupMenu())
        {
            // Only user presets have a menu; a right-click on a factory preset does nothing and
            // does not load it.
            if (ref.user)
                showRowMenu (ref, row);
        }
        else if (onLoad)
        {
            onLoad (ref);
        }
    }
}

void Pane::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;

    // Moves one grid row, four presets, per wheel event, whatever its size.
    auto next = juce::jlimit (0, scrollLimit(), scroll + (wheel.deltaY < 0.0f ? 1 : -1));
    if (next != scroll)
    {
        scroll = next;
        syncSpoken();
        repaint();
    }
}

void Pane::resized()
{
    searchBox.setBounds (searchArea());
    syncSpoken();
}

//==============================================================================
juce::String Pane::tooltipAt (juce::Point<int> p) const
{
    // Tests close box, list and grid in the same order as mouseUp(), so the tip describes what a
    // click would do.
    if (closeBox().contains (p))
        return "Close\nPuts the oscillators back. Esc does the same.";

    if (auto cat = catAt (p); cat >= 0)
    {
        if (cat == (int) cats.size())
            return "New category\nMakes a folder for presets under a name you type.";

        auto& row = cats[(size_t) cat];
        if (row.key == "factory")
            return "Factory\nThe presets VESSOM comes with. They cannot be renamed or deleted.";
        if (row.key == "user")
            return "User\nEvery preset you have saved, whatever its category.";
        return row.label + "\nThe presets you have saved in this category. A preset saved while it is selected goes here.";
    }

    if (auto row = rowAt (p); row >= 0)
    {
        auto& ref = rows.getReference (row);
        return ref.name + "\n" + (ref.description.isNotEmpty() ? ref.description + " " : juce::String())
             + (ref.user ? "Click to load it. Right-click to rename, move or delete it." : "Click to load it.");
    }

    return {};
}

juce::String Pane::getTooltip()   { return tooltipAt (getMouseXYRelative()); }

juce::String Pane::idleFooter() const
{
    return "CLICK LOADS  " + vessomPaneDot + "  ARROWS STEP THIS LIST  " + vessomPaneDot + "  RIGHT-CLICK A PRESET OF YOURS FOR MORE  "
         + vessomPaneDot + "  ESC CLOSES";
}

juce::String Pane::emptyText() const
{
    if (searching())
        return "NO PRESET MATCHES";
    // No text for the factory bank, because the hint about saving would not apply to it.
    if (selected.equalsIgnoreCase ("factory"))
        return {};
    return "NOTHING SAVED HERE YET  " + vessomPaneDot + "  SAVE KEEPS THE PATCH YOU HAVE";
}

bool Pane::fieldCovers (juce::Rectangle<int> area) const
{
    // Testing the centre picks the one row or cell being edited, even if the field reaches
    // slightly past its edges.
    return field.isVisible() && area.contains (field.getBounds().getCentre());
}

void Pane::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (bounds.translated (0.0f, 3.0f), 4.0f);
    vessomskin::panel (g, bounds, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRect (1, 1, juce::jmax (w - 2, 0), juce::jmin (h, 30) - 3);

    vessomPaneWell (g, searchArea().expanded (8, 2).toFloat());

    g.setFont (editkit::boldFont (11.0f));
    g.setColour (closeHover ? PelPalette::text : PelPalette::textFaint);
    g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x95"), closeBox(), juce::Justification::centred, false);

    vessomPaneWell (g, listWell().toFloat());
    auto grid = gridWell();
    vessomPaneWell (g, grid.toFloat());

    // List rows.
    for (int j = 0; j < (int) cats.size(); ++j)
    {
        auto& row = cats[(size_t) j];
        auto area = catRowArea (j);
        if (fieldCovers (area))
            continue;

        // A search ignores the selection, so no row is highlighted during one and the rows not
        // under the pointer are dimmed.
        const bool isSelected = ! searching() && row.key.equalsIgnoreCase (selected);
        const int left = row.sub ? 30 : 18;
        auto colour = isSelected ? PelPalette::accent : (j == hoverCat ? PelPalette::text : PelPalette::textDim);
        if (! isSelected && j != hoverCat && searching())
            colour = colour.withAlpha (0.5f);

        g.setFont (vessomPaneFont (10.0f, isSelected, 0.08f));
        g.setColour (colour);
        g.drawText (row.label, left, area.getY(), juce::jmax (area.getRight() - left - 24, 0), area.getHeight(),
                    juce::Justification::centredLeft, true);

        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.5f, juce::Font::plain));
        g.setColour ((isSelected ? PelPalette::accent : PelPalette::textFaint).withAlpha (0.8f));
        g.drawText (juce::String (row.count), 8, area.getY(), juce::jmax (juce::jmin (w, 184) - 20, 0), area.getHeight(),
                    juce::Justification::centredRight, false);
    }

    if (auto area = catRowArea ((int) cats.size()); ! fieldCovers (area))
    {
        g.setFont (vessomPaneFont (10.0f, false, 0.08f));
        g.setColour (hoverCat == (int) cats.size() ? PelPalette::text : PelPalette::textFaint);
        g.drawText ("+ CATEGORY", 18, area.getY(), juce::jmax (area.getWidth() - 10, 0), area.getHeight(),
                    juce::Justification::centredLeft, true);
    }

    // The grid.
    const auto current = currentStamp ? currentStamp() : juce::String();
    const int c = columnWidth();
    for (int k = scroll * 4; k < rows.size() && k / 4 - scroll < visibleGridRows(); ++k)
    {
        auto& ref = rows.getReference (k);
        auto cell = cellArea (k);
        if (fieldCovers (cell))
            continue;

        const bool isCurrent = current.isNotEmpty() && ref.stamp().equalsIgnoreCase (current);
        const bool hovered = k == hoverRow;
        if (isCurrent || hovered)
        {
            g.setColour (isCurrent ? PelPalette::accent.withAlpha (0.09f) : juce::Colours::white.withAlpha (0.05f));
            g.fillRoundedRectangle (cell.toFloat(), 2.0f);
        }

        auto text = ref.name.toUpperCase();
        // Results mix banks and categories, so the category is added to tell similar names apart.
        if (searching() && ref.category.isNotEmpty())
            text << "  " << vessomPaneDot << "  " << ref.category.toUpperCase();

        g.setFont (vessomPaneFont (10.0f, isCurrent, 0.08f));
        g.setColour (isCurrent ? PelPalette::accent : (hovered ? juce::Colours::white : PelPalette::text));
        g.drawText (text, cell.getX() + 8, cell.getY(), juce::jmax (c - 22, 0), cell.getHeight(), juce::Justification::centredLeft, true);
    }

    if (rows.isEmpty())
        if (auto text = emptyText(); text.isNotEmpty())
        {
            g.setFont (vessomPaneFont (10.0f, false, 0.08f));
            g.setColour (PelPalette::textFaint);
            g.drawText (text, grid, juce::Justification::centred, true);
        }

    // The thumb's length is the visible share of the rows and its offset the scrolled share. With
    // 18 rows, 16 visible, a scroll of 2 and a track of 334, it starts about 37 down and is about
    // 297 long, which ends exactly at the bottom of the track.
    const int totalRows = (rows.size() + 3) / 4;
    if (totalRows > visibleGridRows())
    {
        const float track = (float) (grid.getHeight() - 8);
        g.setColour (PelPalette::textFaint.withAlpha (0.6f));
        g.fillRoundedRectangle ((float) (juce::jmax (w - 188, 12) + 175), 38.0f + track * (float) scroll / (float) totalRows, 2.5f,
                                track * (float) visibleGridRows() / (float) totalRows, 1.2f);
    }

    // Footer.
    g.setFont (juce::Font (9.0f).withExtraKerningFactor (0.1f));
    g.setColour (PelPalette::textFaint);
    // A status message replaces the usage hint until it is set to empty again.
    g.drawText (status.isNotEmpty() ? status.toUpperCase() : idleFooter(), 14, h - juce::jmin (h, 20), juce::jmax (w - 28, 0),
                juce::jmin (h, 20), juce::Justification::centredLeft, true);
}
