// The Editing page: the keyboard-shortcut editor, the grid and snapping, follow, auto-warp,
// clip edge fades and the length of the undo history.
#include "daw/prefs/PrefsPanel.h"

namespace dawprefs
{
    // Finds the menu item for a stored undo length. Zero means unlimited and has to be tested
    // first, or it would fall through to the shortest choice. Other values go down to the nearest
    // listed length: 250 shows "100 edits", and anything below 100 shows "30 edits".
    int PrefsPanel::undoIndex (int transactions)
    {
        if (transactions == 0)   return 0;
        if (transactions >= 500) return 1;
        if (transactions >= 100) return 2;
        return 3;
    }

    void PrefsPanel::buildEditing()
    {
        using namespace detail;
        // The index must match the position of "Editing" in the category table, since buttons and
        // pages share it.
        auto& p = *pages[4];
        auto changed = [this]
        {
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        };
        // The handler refers to the preference field itself and not to the helper's parameter, so
        // it stays valid after buildEditing returns for as long as the field exists. The changed
        // helper is a local and is therefore copied.
        auto toggle = [&] (const char* label, bool& field, const juce::String& hint = {})
        {
            p.add (std::make_unique<Row> (label, makeToggle ("On", field, [&field, changed] (bool on)
            {
                field = on;
                changed();
            }), 140, hint), 28);
        };
        // The item index is stored as it is, so the order of the items defines what the number
        // means. Inserting or reordering items would change the meaning of values already held.
        auto combo = [&] (const char* label, const juce::StringArray& items, int& field)
        {
            p.add (std::make_unique<Row> (label, makeCombo (items, field, [&field, changed] (int i)
            {
                field = i;
                changed();
            }), 224), 28);
        };

        p.add (std::make_unique<SectionHeader> ("Keyboard"), 26);
        auto shortcuts = std::make_unique<juce::TextButton> (juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"));
        shortcuts->onClick = [this]
        {
            if (callbacks.runCommand)
                callbacks.runCommand ("view.shortcuts", {});
        };
        p.add (std::make_unique<Row> ("Shortcuts", std::move (shortcuts), 190, "rebind any command"), 28);

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Grid"), 26);
        toggle ("Snap to grid", prefs.snapOn);
        combo ("Grid mode", { "Adaptive", "Fixed" }, prefs.gridMode);
        combo ("Adaptive width", { "Widest", "Wide", "Medium", "Narrow", "Narrowest" }, prefs.adaptiveLevel);
        combo ("Fixed grid", { "8 bars", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32" }, prefs.fixedIndex);
        toggle ("Triplet grid", prefs.tripletGrid);
        p.add (std::make_unique<Note> ("Grid and snap are remembered between launches."), 28);

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Arrangement"), 26);
        toggle ("Follow playhead", prefs.followEnabled);

        // The window keeps the auto-warp switch itself, outside the record.
        p.add (std::make_unique<Row> ("Auto-warp imports", makeToggle ("On", callbacks.autoWarp ? callbacks.autoWarp() : true,
                                                                       [this] (bool on)
        {
            // Goes through its own callback and does not call prefsChanged. Without an autoWarp
            // callback to ask, the switch starts on.
            if (callbacks.setAutoWarp)
                callbacks.setAutoWarp (on);
        }), 140, "warp dropped loops that carry a BPM tag"), 28);

        toggle ("Clip edge fades", prefs.clipEdgeFades, "3 ms de-click on new clips");

        // Must stay in step with the items below and with undoIndex, which maps the other way: 100
        // gives index 2, and index 2 gives 100. A stored length between two entries is kept until
        // the user picks an item.
        static constexpr int lengths[] = { 0, 500, 100, 30 };
        p.add (std::make_unique<Row> ("Undo history", makeCombo ({ "Unlimited", "500 edits", "100 edits", "30 edits" },
                                                                 undoIndex (prefs.undoTransactions), [this, changed] (int i)
        {
            prefs.undoTransactions = lengths[juce::jlimit (0, 3, i)];
            changed();
        }), 224), 28);
    }
}
