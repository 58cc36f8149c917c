// The browser's row lists: painting a row, following the mouse, turning clicks into gestures
// and handing out the rows' drag descriptions.
#include "daw/content/FileBrowserItemList.h"

#include "daw/look/DragImage.h"

#include "daw/content/DeviceGlyphs.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace filebrowser
{
    namespace
    {
        // Used both for the star in front of a pinned row and for icon 4.
        const juce::Colour starColour { 0xFFE8913A };

        // The add mark, a fullwidth plus at the size of that text. It is drawn from two bars:
        // the interface typeface on Linux has no glyph for the fullwidth plus and showed a box.
        void drawAddMark (juce::Graphics& g, juce::Rectangle<float> box, float fontHeight)
        {
            // The font height only sets the size: 13 gives arms of 3.9 from the centre and bars
            // 1.69 thick. The colour is the one already set on g.
            const auto c = box.getCentre();
            const float arm = fontHeight * 0.3f, thick = fontHeight * 0.13f;
            g.fillRect (c.x - arm, c.y - thick * 0.5f, arm * 2.0f, thick);
            g.fillRect (c.x - thick * 0.5f, c.y - arm, thick, arm * 2.0f);
        }

        // A context click: the right button, or the left one with control held. The framework's
        // popup-menu test does not count control on Linux, so the rule is spelt out here.
        bool isContextClick (const juce::MouseEvent& e)
        {
            return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
        }

        void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
        {
            juce::Path p;
            p.addTriangle (x1, y1, x2, y2, x3, y3);
            g.fillPath (p);
        }
    }

    ItemList::ItemList()
    {
        listBox.setRowHeight (23);
        listBox.setMultipleSelectionEnabled (false);
        listBox.setColour (juce::ListBox::backgroundColourId, PelPalette::bg);
        addAndMakeVisible (listBox);
        // The second argument extends the listening to nested children. Without it, mouse events
        // over the row components inside the list box would not reach this component.
        listBox.addMouseListener (this, true);
        // Added hidden and after the list box, so that it lies in front of the rows once it is
        // shown.
        addChildComponent (renameEditor);
    }

    // Replaces all rows and keeps the selection by key, because a row number may mean a different
    // item afterwards.
    void ItemList::setItems (std::vector<Item> rows)
    {
        // The key must be copied before items is overwritten, since the selected row number still
        // refers to the old rows.
        const int selected = listBox.getSelectedRow();
        const auto keep = juce::isPositiveAndBelow (selected, (int) items.size()) ? items[(size_t) selected].key : juce::String();

        items = std::move (rows);
        listBox.updateContent();
        listBox.deselectAllRows();

        // A row without a key cannot be found again, so after such a selection nothing is
        // selected.
        if (keep.isNotEmpty())
            selectKeyKeepingScroll (keep);

        // Other rows may now lie under a mouse that has not moved, and no mouse event would
        // announce that.
        syncHoverToMouse();
        repaint();
    }

    // Selects the first row with this key, so with duplicate keys the later ones are never picked.
    // If no row has it, the selection is cleared.
    void ItemList::selectKeyKeepingScroll (const juce::String& key)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (items[i].key == key)
            {
                // The first true stops the list from scrolling to the row, and the second drops
                // any other selection.
                listBox.selectRow ((int) i, true, true);
                return;
            }
        }

        listBox.deselectAllRows();
    }

    void ItemList::resized()
    {
        listBox.setBounds (getLocalBounds());
    }

    int ItemList::getNumRows()
    {
        return (int) items.size();
    }

    // Builds the spoken name of a row, adding its visible state as words. An open folder "Kicks"
    // with the detail "12" reads "Kicks, folder, open, 12".
    juce::String ItemList::getNameForRow (int row)
    {
        if (! juce::isPositiveAndBelow (row, (int) items.size()))
            return {};

        const auto& it = items[(size_t) row];

        if (it.header)
            return it.label + ", section";

        auto name = it.label;

        if (it.folder)
            name << (it.open ? ", folder, open" : ", folder, closed");
        if (it.detail.isNotEmpty())
            name << ", " << it.detail;
        if (it.badge.isNotEmpty())
            name << ", " << it.badge;
        if (it.starred)
            name << ", pinned";
        if (it.warn)
            name << ", quarantined";

        return name;
    }

    void ItemList::drawStar (juce::Graphics& g, juce::Point<float> c, float r)
    {
        juce::Path p;

        for (int k = 0; k < 10; ++k)
        {
            const float phi = juce::degreesToRadians (-90.0f + 36.0f * (float) k);
            // Ten corners, 36 degrees apart, alternate between tip and notch: even k lies at the
            // radius r, odd k at 0.45 of it. For r = 6.3 the notches are at 2.835.
            const float rho = (k % 2 == 0) ? r : 0.45f * r;
            const juce::Point<float> pt (c.x + rho * std::sin (phi), c.y - rho * std::cos (phi));

            if (k == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }

        p.closeSubPath();
        g.fillPath (p);
    }

    void ItemList::drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> r)
    {
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight(), mid = r.getCentreY();

        // Draws upright bars 1.4 wide, centred on the middle line, with heights given as fractions
        // of the icon's height.
        auto bars = [&] (float x0, float step, std::initializer_list<float> heights)
        {
            int k = 0;
            for (auto f : heights)
            {
                const float bh = h * f;
                g.fillRect (x0 + step * (float) k++, mid - bh * 0.5f, 1.4f, bh);
            }
        };

        // Each case sets its own colour, so the one left by earlier painting does not matter. A
        // number outside 1 to 7 gets the default bars.
        switch (icon)
        {
            case 1:
                g.setColour (PelPalette::textDim);
                g.fillRoundedRectangle (x, y + 2.0f, w, h - 2.0f, 1.5f);
                g.fillRoundedRectangle (x, y, juce::jmin (w, 6.0f), juce::jmin (h, 4.0f), 1.0f);
                break;
            case 2:
                g.setColour (PelPalette::accent);
                g.drawRoundedRectangle (r, 2.0f, 1.2f);
                g.fillRect (x + w / 2.0f - 1.0f, y + 2.0f, 2.0f, h - 4.0f);
                break;
            case 3:
                g.setColour (juce::Colour (0xFF53DAC2));
                g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 2.0f, 1.2f);
                g.fillRect (x + 3.0f, y - 0.5f, 1.5f, 3.0f);
                g.fillRect (x + w - 4.5f, y - 0.5f, 1.5f, 3.0f);
                break;
            case 4:
                g.setColour (starColour);
                drawStar (g, r.getCentre(), 0.55f * w);
                break;
            case 5:
                g.setColour (PelPalette::accent);
                g.drawRoundedRectangle (r, 2.0f, 1.2f);
                g.fillRect (x + 0.34f * w, y + 1.0f, 1.0f, h - 2.0f);
                g.fillRect (x + 0.66f * w, y + 1.0f, 1.0f, h - 2.0f);
                g.fillRect (x + 0.25f * w, y + 1.0f, 2.4f, 0.45f * h);
                g.fillRect (x + 0.58f * w, y + 1.0f, 2.4f, 0.45f * h);
                break;
            case 6:
            {
                g.setColour (PelPalette::accent);
                // Half of each side less 1.2 leaves a gap of 2.4 between the squares: with w = 13
                // they are 5.3 wide and the second column starts at 7.7.
                const float sw = w / 2.0f - 1.2f, sh = h / 2.0f - 1.2f;
                g.fillRoundedRectangle (x, y, sw, sh, 1.5f);
                g.fillRoundedRectangle (x + w / 2.0f + 1.2f, y, sw, sh, 1.5f);
                g.fillRoundedRectangle (x, y + h / 2.0f + 1.2f, sw, sh, 1.5f);
                g.fillRoundedRectangle (x + w / 2.0f + 1.2f, y + h / 2.0f + 1.2f, sw, sh, 1.5f);
                break;
            }
            case 7:
                g.setColour (PelPalette::accent);
                g.drawRoundedRectangle (r, 2.0f, 1.2f);
                // The step depends on the width so that five bars fit inside the frame. With w =
                // 13 it is 1.8, and the last bar ends at 10.6.
                bars (x + 2.0f, (w - 4.0f) / 5.0f, { 0.3f, 0.62f, 0.42f, 0.72f, 0.36f });
                break;
            default:
                g.setColour (PelPalette::textDim);
                bars (x + 1.5f, 2.4f, { 0.3f, 0.97449076f, 0.660851f, 0.78143626f, 0.91841835f });
                break;
        }
    }

    void ItemList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
    {
        // The list box may ask for a row that items does not have, such as the empty space under
        // the last one.
        if (! juce::isPositiveAndBelow (row, (int) items.size()))
            return;

        const auto& it = items[(size_t) row];
        const bool hovered = row == hoverRow;
        const float fh = (float) height;

        if (it.header)
        {
            int textX = 8;
            // The key decides whether a section folds. Without one there is no triangle, the text
            // starts at 8 instead of 21, and a click outside the add mark does nothing.
            const bool canFold = it.key.isNotEmpty();

            if (canFold)
            {
                const float gy = fh - 5.0f;
                g.setColour (hovered ? PelPalette::text : PelPalette::textFaint);

                if (it.open)
                    fillTriangle (g, 7.8f, gy - 1.8f, 14.2f, gy - 1.8f, 11.0f, gy + 2.2f);
                else
                    fillTriangle (g, 9.2f, gy - 3.2f, 9.2f, gy + 3.2f, 13.2f, gy);

                textX = 21;
            }

            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.setColour (hovered && canFold ? PelPalette::textDim : PelPalette::textFaint);
            // The rightmost 24 pixels stay free for the add mark, whether or not this header has
            // one.
            g.drawText (it.label, textX, 0, width - 24 - textX, height, juce::Justification::bottomLeft, true);

            if (it.addable)
            {
                g.setColour (hovered ? PelPalette::accent : PelPalette::textFaint);
                drawAddMark (g, { (float) width - 24.0f, 0.0f, 18.0f, fh }, 13.0f);
            }

            // Headers leave before the selection background is painted, so they never look
            // selected.
            return;
        }

        if (selected || it.lit)
        {
            g.setColour (PelPalette::accent.withAlpha (0.16f));
            g.fillRect (0, 0, width, height);
            g.setColour (PelPalette::accent);
            g.fillRect (0, 0, 2, height);
        }
        else if (hovered)
        {
            g.setColour (PelPalette::panelHi.withAlpha (0.55f));
            g.fillRect (0, 0, width, height);
        }

        // The rename editor takes the place of this row's content. The background above is still
        // painted, but an icon or label would show around the editor.
        if (renameEditor.isVisible() && row == renameRow)
            return;

        // Each level indents by 14, so at depth 2 a folder's label starts at 28 + 22 = 50 and a
        // file's at 28 + 28 = 56.
        const int d = it.depth * 14;

        if (it.folder)
        {
            const float ox = (float) d + 12.0f, cy = fh / 2.0f;
            g.setColour (hovered ? PelPalette::text : PelPalette::textFaint);

            if (it.open)
                fillTriangle (g, ox - 3.5f, cy - 2.0f, ox + 3.5f, cy - 2.0f, ox, cy + 2.5f);
            else
                fillTriangle (g, ox - 2.0f, cy - 3.5f, ox - 2.0f, cy + 3.5f, ox + 2.5f, cy);

            // The right limit of the label, moved left when something stands at the edge. A badge
            // wins over a detail: in a row 300 wide the label ends at 216 beside a badge and at
            // 250 beside a detail.
            int end = width - 6;

            if (it.badge.isNotEmpty())
            {
                g.setFont (juce::Font (8.5f, juce::Font::bold));
                g.setColour (PelPalette::accent);
                g.drawText (it.badge, width - 80, 0, 72, height, juce::Justification::centredRight, true);
                end = width - 84;
            }
            else if (it.detail.isNotEmpty())
            {
                g.setFont (juce::Font (10.0f));
                g.setColour (PelPalette::textFaint);
                g.drawText (it.detail, width - 46, 0, 40, height, juce::Justification::centredRight, true);
                end = width - 50;
            }

            g.setFont (juce::Font (12.5f));
            g.setColour (selected || it.lit || hovered || it.depth == 0 ? PelPalette::text : PelPalette::textDim);
            // The label keeps at least 16 pixels, even where deep indentation leaves less room
            // than that.
            g.drawText (it.label, d + 22, 0, juce::jmax (end - d - 22, 16), height, juce::Justification::centredLeft, true);
            return;
        }

        const float ix = (float) d + 7.0f, iy = (fh - 14.0f) / 2.0f;

        // The mark in front of the label is the first that applies: playing square, cue triangle,
        // star, device glyph, plain icon. The test against an empty juce::File is needed because
        // rows without a file hold one too, and would all match while nothing plays.
        if (playingFile != juce::File() && it.file == playingFile)
        {
            g.setColour (PelPalette::accent);
            g.fillRoundedRectangle (ix + 3.0f, iy + 2.5f, 9.0f, 9.0f, 1.5f);
        }
        else if (cueOn && hovered && it.file.existsAsFile())
        {
            // The check on disk comes last in the condition, so it runs only for the hovered row
            // and only while cueing is on.
            g.setColour (PelPalette::accent);
            fillTriangle (g, ix + 2.0f, iy + 1.0f, ix + 2.0f, iy + 13.0f, ix + 14.0f, iy + 7.0f);
        }
        else if (it.hasStar)
        {
            g.setColour (it.starred ? starColour : hovered ? PelPalette::textDim : PelPalette::textFaint.withAlpha (0.6f));
            drawStar (g, { ix + 7.5f, iy + 7.0f }, 6.3f);
        }
        else if (it.glyph.isNotEmpty())
        {
            const auto colour = it.warn ? juce::Colour (warnColour)
                              : selected || it.lit || hovered ? PelPalette::accent
                                                              : PelPalette::textDim;
            deviceglyphs::draw (g, { ix, iy, 15.0f, 14.0f }, it.glyph, colour);
        }
        else
        {
            drawIcon (g, it.icon, { ix + 1.0f, iy + 1.0f, 13.0f, 12.0f });
        }

        // The add mark of a normal row appears only while the mouse is in the zone at its right
        // end, which syncHoverToMouse works out. The limit b then moves left by 20, and the detail
        // text moves with it.
        const bool addZone = hovered && hoverAddZone && it.addable;
        const int b = addZone ? width - 20 : width;
        const juce::Font detailFont (10.0f);
        int end = b - 6;

        if (it.badge.isNotEmpty())
            end = width - 84;
        else if (it.detail.isNotEmpty())
            end = b - juce::jmin ((int) std::ceil (detailFont.getStringWidthFloat (it.detail)), 70) - 14;

        g.setFont (juce::Font (12.5f));
        g.setColour (it.warn ? juce::Colour (warnColour) : selected || it.lit ? PelPalette::text : PelPalette::textDim);
        g.drawText (it.label, d + 28, 0, juce::jmax (end - d - 28, 16), height, juce::Justification::centredLeft, true);

        if (addZone)
        {
            g.setColour (PelPalette::accent);
            drawAddMark (g, { (float) width - 24.0f, 0.0f, 18.0f, fh }, 14.0f);
        }

        if (it.badge.isNotEmpty())
        {
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            g.setColour (PelPalette::accent);
            g.drawText (it.badge, width - 80, 0, 72, height, juce::Justification::centredRight, true);
        }
        else if (it.detail.isNotEmpty())
        {
            g.setFont (detailFont);
            g.setColour (PelPalette::textFaint);
            g.drawText (it.detail, b - 78, 0, 72, height, juce::Justification::centredRight, true);
        }

    }

    // Activates a row from the keyboard, and from a double click through the method below. Headers
    // are left out, so their add action is reached by a click alone.
    void ItemList::returnKeyPressed (int row)
    {
        if (juce::isPositiveAndBelow (row, (int) items.size()) && ! items[(size_t) row].header && onActivate != nullptr)
            onActivate (items[(size_t) row]);
    }

    void ItemList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
    {
        returnKeyPressed (row);
    }

    void ItemList::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        if (! juce::isPositiveAndBelow (row, (int) items.size()))
            return;

        // A copy, not a reference: a handler called below may lead to setItems, which replaces the
        // vector while the item is still in use.
        const auto it = items[(size_t) row];
        const bool context = isContextClick (e);
        // The event's own position belongs to the row component that was clicked, so it is
        // converted to the list box, the space in which the zones are measured.
        const int x = e.getEventRelativeTo (&listBox).x;
        const int w = listBox.getVisibleRowWidth();

        if (it.header)
        {
            // By now the list box has already selected the header. The selection goes back to the
            // row clicked last, or to nothing if there was none.
            if (lastClickedKey.isEmpty() || items.empty())
                listBox.deselectAllRows();
            else
                selectKeyKeepingScroll (lastClickedKey);

            if (context)
                return;

            // The last 26 pixels trigger the add action. With a visible row width of 300 that
            // means x from 275 upwards; elsewhere a click on a header with a key goes to onClick.
            if (it.addable && x > w - 26)
            {
                if (onActivate != nullptr)
                    onActivate (it);
            }
            else if (it.key.isNotEmpty() && onClick != nullptr)
            {
                onClick (it);
            }

            return;
        }

        // Remembered before any handler runs and also for context clicks, so that a later click on
        // a header can restore this row.
        lastClickedKey = it.key;

        // A context click ends here even without a menu handler, and so never stars, activates or
        // opens a row.
        if (context)
        {
            if (onMenu != nullptr)
                onMenu (it, e.getScreenPosition());
            return;
        }

        // The star zone is the first 26 pixels of the list, at any depth. If no handler is set,
        // the click falls through to the checks below.
        if (it.hasStar && x < 26 && onStar != nullptr)
        {
            onStar (it);
            return;
        }

        // This zone matches the one that makes the add mark appear, and it calls onActivate just
        // as a double click would.
        if (it.addable && x > w - 26 && onActivate != nullptr)
        {
            onActivate (it);
            return;
        }

        if (onClick != nullptr)
            onClick (it);
    }

    juce::var ItemList::getDragSourceDescription (const juce::SparseSet<int>& rows)
    {
        // Only the first row counts, which is enough because the constructor turns multiple
        // selection off.
        if (rows.isEmpty() || ! juce::isPositiveAndBelow (rows[0], (int) items.size()))
            return {};

        // The list box starts a drag for any description that is not void, so a row that
        // cannot be dragged answers void rather than an empty text.
        const auto& drag = items[(size_t) rows[0]].drag;
        return drag.isNotEmpty() ? juce::var (drag) : juce::var();
    }

    // Gives the drag an image made from the row's label instead of a picture of the row itself. An
    // empty set gives row -1 and thus an empty label.
    juce::ScaledImage ItemList::RowsBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
    {
        const int row = rows.isEmpty() ? -1 : rows[0];
        // Passing true asks for the position relative to the list box. It is returned through x
        // and y as the place where the image belongs.
        const auto at = getRowPosition (row, true);
        x = at.getX();
        y = at.getY();
        const auto& items = owner.items;
        const auto label = juce::isPositiveAndBelow (row, (int) items.size()) ? items[(size_t) row].label : juce::String();
        return juce::ScaledImage (dragimage::make (label, PelPalette::panelHi, PelPalette::accent), 1.0);
    }

    // Works out the hovered row from the current mouse position, not from an event, so it can also
    // be called after the rows have changed.
    void ItemList::syncHoverToMouse()
    {
        // These values stand when the list is hidden or the mouse is outside it, and so clear an
        // old highlight.
        int row = -1;
        bool zone = false;

        if (listBox.isShowing())
        {
            const auto pos = listBox.getMouseXYRelative();

            if (listBox.getLocalBounds().contains (pos))
            {
                // This is -1 below the last row, which matches no row in paintListBoxItem.
                row = listBox.getRowContainingPosition (pos.x, pos.y);
                zone = pos.x > listBox.getWidth() - 26;
            }
        }

        // Repaints only on a change, so moving the mouse within one row and zone costs no
        // painting.
        if (row != hoverRow || zone != hoverAddZone)
        {
            hoverRow = row;
            hoverAddZone = zone;
            listBox.repaint();
        }
    }
}
