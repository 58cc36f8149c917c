/*
 * Keeps track of which boxes of the strip are selected. Boxes are turned into keys of type,
 * occurrence and plug-in index, and the selection and the shift-click anchor are held as such
 * keys, not as box pointers. Ranges are worked out in strip order by turning each box back into
 * its key. Because occurrences are numbered per type, the selection has to be renumbered whenever
 * a device is removed or inserted.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/look/HardwareLook.h"
#include "daw/window/KeyMappings.h"

bool DeviceChainView::keyForBox (const juce::Component* box, SelKey& key) const
{
    if (box == nullptr)
        return false;

    if (box == eqBox.get())
    {
        key = { "eq", -1, -1 };
        return true;
    }

    if (box == dynEqBox.get())
    {
        key = { "dynamic_eq", -1, -1 };
        return true;
    }

    // A device key has an occurrence and no plug-in index, a plug-in key the reverse, and the two
    // bank keys have neither. When no box matches, key is left untouched.
    for (auto* d : deviceBoxes)
        if (d == box)
        {
            key = { d->type, d->occurrence, -1 };
            return true;
        }

    for (auto* p : pluginBoxes)
        if (p == box)
        {
            key = { "plugin", -1, p->index };
            return true;
        }

    return false;
}

int DeviceChainView::indexInDisplayOrder (const SelKey& key) const
{
    for (size_t i = 0; i < stripOrder.size(); ++i)
        if (SelKey k; keyForBox (stripOrder[i], k) && k == key)
            return (int) i;

    return -1;
}

int DeviceChainView::selectedPluginIndex() const
{
    return selection.size() == 1 && selection.front().isPlugin() ? selection.front().pluginIndex : -1;
}

void DeviceChainView::selectKey (const SelKey& key, juce::ModifierKeys mods)
{
    // A shift-click leaves the anchor in place, so the next one spans from the same box: anchor 1
    // and a click on 4 select 1 to 4, then a click on 0 selects 0 to 1. If either end is not on
    // the strip, only the clicked key is selected.
    if (mods.isShiftDown() && anchorValid)
    {
        const int a = indexInDisplayOrder (anchor), b = indexInDisplayOrder (key);
        selection.clear();

        if (a < 0 || b < 0)
        {
            selection.push_back (key);
        }
        else
        {
            for (int i = juce::jmin (a, b); i <= juce::jmax (a, b); ++i)
                if (SelKey k; keyForBox (stripOrder[(size_t) i], k))
                    selection.push_back (k);
        }
    }
    else if (mods.isCommandDown())
    {
        if (std::find (selection.begin(), selection.end(), key) != selection.end())
            selection.erase (std::remove (selection.begin(), selection.end(), key), selection.end());
        else
            selection.push_back (key);

        // The anchor moves here even when the click took the key out of the selection.
        anchor = key;
        anchorValid = true;
    }
    else
    {
        selection = { key };
        anchor = key;
        anchorValid = true;
    }

    if (onSelectDevice != nullptr)
        onSelectDevice();

    for (auto* c : stripOrder)
        c->repaint();
}

void DeviceChainView::applyRemovalToSelection (const juce::String& type, int occurrence)
{
    // Runs backwards so that erasing does not shift keys still to be visited. With comp 0 and 2
    // selected, removing comp 1 turns 2 into 1. Bank keys, with a negative occurrence, stay.
    for (int i = (int) selection.size(); --i >= 0;)
    {
        auto& key = selection[(size_t) i];

        if (key.isPlugin() || key.type != type || key.occ < 0)
            continue;

        if (key.occ == occurrence)
            selection.erase (selection.begin() + i);
        else if (key.occ > occurrence)
            --key.occ;
    }

    if (anchorValid && ! anchor.isPlugin() && anchor.type == type && anchor.occ >= 0)
    {
        if (anchor.occ == occurrence)
            anchorValid = false;
        else if (anchor.occ > occurrence)
            --anchor.occ;
    }
}

void DeviceChainView::applyInsertionToSelection (const juce::String& type, int occurrence)
{
    // The new device takes its number, and those at or above it move up by one; a negative
    // occurrence counts as 0.
    for (auto& key : selection)
        if (! key.isPlugin() && key.type == type && key.occ >= juce::jmax (occurrence, 0))
            ++key.occ;

    if (anchorValid && ! anchor.isPlugin() && anchor.type == type && anchor.occ >= 0 && anchor.occ >= occurrence)
        ++anchor.occ;
}

juce::String DeviceChainView::removeTooltip()
{
    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 0);
    return "Remove\nTakes this device off the chain. " + dawui::keyPressText (undo) + " puts it back.";
}

void DeviceChainView::styleHeaderX (juce::TextButton& button)
{
    hw::closeGlyph (button, {});

    // A tooltip the button already has is kept.
    if (button.getTooltip().isEmpty())
        button.setTooltip (removeTooltip());
}

void DeviceChainView::clearDeviceSelection()
{
    if (selection.empty())
        return;

    selection.clear();
    anchorValid = false;

    for (auto* c : stripOrder)
        c->repaint();
}
