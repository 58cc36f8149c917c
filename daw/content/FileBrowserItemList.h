#pragma once

#include "daw/look/InlineRename.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace filebrowser
{
    /** One list of the file browser: section headers, folders of the Samples tree and item
        rows, each carrying the text its drag hands to the drop targets ("pelbrowser:" and a
        kind). A click, double-click or return key becomes one of four gesture callbacks. */
    class ItemList : public juce::Component, public juce::ListBoxModel
    {
    public:
        /** One row. Exactly one layout applies: header, else folder, else item. */
        struct Item
        {
            juce::String label, detail, drag, key, badge;
            juce::File file;
            int icon = 0;
            juce::String glyph;
            bool lit = false, header = false, warn = false, addable = false, hasStar = false, starred = false;
            int depth = 0;
            bool folder = false, open = false;
        };

        ItemList();

        /** Replaces the rows; the selected row stays selected by its key. */
        void setItems (std::vector<Item> rows);
        const std::vector<Item>& getItems() const noexcept { return items; }

        void resized() override;
        int getNumRows() override;
        juce::String getNameForRow (int row) override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void returnKeyPressed (int row) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
        void mouseMove (const juce::MouseEvent&) override  { syncHoverToMouse(); }
        void mouseExit (const juce::MouseEvent&) override  { syncHoverToMouse(); }

        /** Follows the mouse: the hovered row and whether it is over the add zone. */
        void syncHoverToMouse();

        /** The icon of a row (0 audio, 1 edit, 2 device, 3 plug-in or rack, 4 favourite,
            5 synth, 6 drum kit, 7 sampler; any other number draws as 0). */
        static void drawIcon (juce::Graphics&, int icon, juce::Rectangle<float> r);
        /** A filled ten-point star. */
        static void drawStar (juce::Graphics&, juce::Point<float> centre, float radius);

        /** The warning colour of a quarantined plug-in. */
        static constexpr juce::uint32 warnColour = 0xFFB07070;

        bool cueOn = false;
        juce::File playingFile;

        std::function<void (const Item&)> onActivate, onClick;
        std::function<void (const Item&, juce::Point<int>)> onMenu;
        std::function<void (const Item&)> onStar;

        /** Opens the inline rename over the first row with that key (nothing when there is
            none); a committed name that is not empty goes to the callback. */
        void startRename (const juce::String& key, std::function<void (const juce::String&)> onName);

        /** The list box of the rows: a dragged row follows the pointer as its name on an
            opaque box (the framework's picture is the row painted see-through). */
        class RowsBox : public juce::ListBox
        {
        public:
            explicit RowsBox (ItemList& list) : juce::ListBox ({}, &list), owner (list) {}
            juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;

        private:
            ItemList& owner;
        };

        juce::String lastClickedKey;
        InlineRename renameEditor;
        int renameRow = -1;
        RowsBox listBox { *this };
        std::vector<Item> items;
        int hoverRow = -1;
        bool hoverAddZone = false;

    private:
        void selectKeyKeepingScroll (const juce::String& key);

        JUCE_DECLARE_NON_COPYABLE (ItemList)
    };
}
