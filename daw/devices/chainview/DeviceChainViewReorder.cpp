// Reordering the chain by dragging its boxes along the strip: the drop mark while a box
// moves, the new order and placements worked out from where the boxes stand on release,
// and the drag of a box out of the view to another target.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/ChainOrder.h"
#include "daw/look/DragImage.h"
#include "daw/look/PelPalette.h"
#include "daw/devices/MonitorHost.h"

#include <algorithm>
#include <map>
#include <set>

namespace chain_view_reorder_detail
{
    // Integer halving, so an odd width rounds down; the mark and the drop both compare boxes by
    // this one centre.
    int centreOf (const juce::Component* c)     { return c->getX() + c->getWidth() / 2; }

    /** Boxes that take part in a reorder: all but the instrument and arpeggiator boxes that
        lead the strip. Hosted effects take part without moving: they split the strip into
        what runs before and what runs after them. */
    std::vector<juce::Component*> neighbours (const DeviceChainView& view, const juce::Component* leaving)
    {
        std::vector<juce::Component*> out;

        for (auto* c : view.stripOrder)
        {
            if (c == leaving)
                continue;

            if (auto* p = dynamic_cast<const DeviceChainView::PluginBox*> (c); p != nullptr && p->leadsStrip())
                continue;

            out.push_back (c);
        }

        // The sort goes by present positions, so a box in mid-drag counts where it stands now. It
        // is stable: boxes with equal centres keep their strip order.
        std::stable_sort (out.begin(), out.end(), [] (auto* a, auto* b) { return centreOf (a) < centreOf (b); });
        return out;
    }

    /** What a box stands for in the chain: a bank's type, a device token, or nothing (hosted
        plug-ins, and the strip's own width on a track or bus). */
    juce::String itemKey (const DeviceChainView& view, const juce::Component* c)
    {
        if (c == nullptr)
            return {};

        if (c == view.eqBox.get())
            return "eq";

        if (c == view.dynEqBox.get())
            return "dynamic_eq";

        if (auto* d = dynamic_cast<const DeviceChainView::DeviceBox*> (c))
        {
            if (d->type == "width" && view.stripWidthNode())
                return {};

            // The number tells devices of one type apart: the second "comp" gives "comp#1".
            // chainTokens builds its tokens in the same form, which is what lets expand match
            // them.
            return d->type + "#" + juce::String (d->occurrence);
        }

        return {};
    }

    /** The device tokens of a chain's entries in chain order ("gain" and untyped entries
        are none). */
    juce::StringArray chainTokens (const juce::var& chain)
    {
        juce::StringArray tokens;
        // A type seen for the first time starts at 0, so entries comp, gain, eq, comp give comp#0,
        // eq#0, comp#1. Numbers count within a type, not along the chain.
        std::map<juce::String, int> seen;

        if (const auto* entries = chain.getProperty ("entries", {}).getArray())
            for (const auto& entry : *entries)
                if (const auto type = entry.getProperty ("type", {}).toString(); type.isNotEmpty() && type != "gain")
                    tokens.add (type + "#" + juce::String (seen[type]++));

        return tokens;
    }

    /** The chain tokens an item key stands for: a token itself when the chain holds it, a
        bank's type every token of that type, in chain order. */
    juce::StringArray expand (const juce::String& key, const juce::StringArray& tokens)
    {
        // A key whose token has gone from the chain expands to nothing, so a box that is out of
        // date cannot bring a device into the order.
        if (key.containsChar ('#'))
            return tokens.contains (key) ? juce::StringArray (key) : juce::StringArray();

        juce::StringArray out;

        for (const auto& t : tokens)
            if (t.upToFirstOccurrenceOf ("#", false, false) == key)
                out.add (t);

        return out;
    }
}

// Builds the text a dragged device carries: type "comp", occurrence 1 and chain key "k" give
// "peldevice:comp:1|k". Without a chain key the bar is left out too.
juce::String deviceDragPayload (const juce::String& type, int occurrence, const juce::String& chainKey)
{
    auto text = "peldevice:" + type + ":" + juce::String (occurrence);

    if (chainKey.isNotEmpty())
        text << "|" << chainKey;

    return text;
}

// Gives the x of the drop mark: 3 px left of the first other box whose centre is at or past the
// dragged box's centre, or 3 px right of the last one. With the others centred at 50, 150 and 250
// and the dragged box at 160, the mark stands before the third. -1 means there is nothing to
// reorder against.
int DeviceChainView::reorderMarkFor (const juce::Component& box) const
{
    using namespace chain_view_reorder_detail;

    const auto others = neighbours (*this, &box);

    if (others.empty())
        return -1;

    const int centre = centreOf (&box);

    for (auto* c : others)
        if (centreOf (c) >= centre)
            return c->getX() - 3;

    return others.back()->getRight() + 3;
}

// Follows the mouse along x only, leaving y alone. It changes no chain data; the drop reads the
// new order from the positions left here.
void DeviceChainView::reorderDrag (juce::Component& box, int x)
{
    reorderBox = &box;
    box.setTopLeftPosition (x, box.getY());
    box.toFront (false);

    const int mark = reorderMarkFor (box);

    // Most mouse moves leave the mark where it is, so the strip is repainted only when it jumps: a
    // 6 px band round the old place and another round the new one.
    if (mark == strip.reorderMark)
        return;

    const int was = strip.reorderMark;
    strip.reorderMark = mark;

    if (was >= 0)
        strip.repaint (was - 3, 0, 6, strip.getHeight());

    if (mark >= 0)
        strip.repaint (mark - 3, 0, 6, strip.getHeight());
}

void DeviceChainView::reorderDrop (juce::Component& box)
{
    reorderBox = &box;
    reorderDrop();
}

// Turns box positions into chain edits in two passes. applyOrder first commits the new sequence,
// then the chain is read again and each entry's "after" is set. Finally the order and the
// placements are posted together.
void DeviceChainView::reorderDrop()
{
    using namespace chain_view_reorder_detail;

    reorderBox = nullptr;

    struct Item
    {
        juce::Component* box;
        juce::String key;
    };

    std::vector<Item> items;
    juce::StringArray before, after;

    // Boxes without a key, such as hosted plug-ins, are left out here; they matter only to the
    // placements below.
    for (auto* c : stripOrder)
        if (const auto key = itemKey (*this, c); key.isNotEmpty())
        {
            items.push_back ({ c, key });
            before.add (key);
        }

    std::stable_sort (items.begin(), items.end(), [] (const Item& a, const Item& b) { return centreOf (a.box) < centreOf (b.box); });

    for (const auto& item : items)
        after.add (item.key);

    // Where each box now runs: behind the right-most hosted effect left of it, or before them all.
    std::map<juce::Component*, juce::String> placement;
    juce::String carried;

    // Walks left to right carrying the id of the last hosted effect passed. For boxes A, plug-in
    // P, B, the placement of A is empty and that of B is P's itemId.
    for (auto* c : neighbours (*this, nullptr))
    {
        if (auto* p = dynamic_cast<PluginBox*> (c))
            carried = p->itemId;
        else
            placement[c] = carried;
    }

    // Dragging a device across a hosted effect can leave the device order as it was, since hosted
    // effects have no key. This second test catches that move. A box missing from boxAfter counts
    // as running before every hosted effect.
    const bool placementChanged = std::any_of (items.begin(), items.end(), [this, &placement] (const Item& item)
    {
        const auto was = boxAfter.find (item.box);
        return placement[item.box] != (was != boxAfter.end() ? was->second : juce::String());
    });

    if (after == before && ! placementChanged)
    {
        layoutStrip();
        return;
    }

    const auto tokens = chainTokens (host.chainAsSet());
    juce::StringArray moved, shown;
    std::map<juce::String, juce::String> tokenPlace;

    // A bank's single box expands to all its tokens, so they come to lie side by side in moved and
    // share one placement. With eq#0, comp#0, eq#1 and the bank dropped last, moved is comp#0,
    // eq#0, eq#1.
    for (const auto& item : items)
    {
        const auto expanded = expand (item.key, tokens);
        moved.addArray (expanded);

        for (const auto& t : expanded)
            tokenPlace[t] = placement[item.box];
    }

    for (const auto& key : before)
        shown.addArray (expand (key, tokens));

    const std::set<juce::String> shownSet (shown.begin(), shown.end());
    juce::StringArray order;
    int next = 0;

    // Only slots held by shown tokens are refilled, in the new order; a token with no box keeps
    // its slot. Tokens a#0, b#0, c#0 with b#0 not shown and moved c#0, a#0 give c#0, b#0, a#0.
    for (const auto& t : tokens)
        order.add (shownSet.count (t) > 0 && next < moved.size() ? moved[next++] : t);

    applyOrder (order);

    // The placements, on the entries as they now stand (the n-th device is the n-th token).
    auto chain = host.chainAsSet();
    juce::StringArray afterTokens;
    bool afterChanged = false;

    if (const auto* entries = chain.getProperty ("entries", {}).getArray())
    {
        // n has to advance for every typed entry other than a gain, whether or not it has a
        // placement, or later entries would get their neighbour's. The skip below mirrors the one
        // in chainTokens for this reason.
        int n = 0;

        for (const auto& entry : *entries)
        {
            const auto type = entry.getProperty ("type", {}).toString();

            if (type.isEmpty() || type == "gain")
                continue;

            if (const auto place = tokenPlace.find (order[n++]); place != tokenPlace.end())
                if (auto* object = entry.getDynamicObject();
                    object != nullptr && entry.getProperty ("after", {}).toString() != place->second)
                {
                    // Running before all hosted effects is stored as no "after" property at all,
                    // not as an empty one.
                    if (place->second.isEmpty())
                        object->removeProperty ("after");
                    else
                        object->setProperty ("after", place->second);

                    afterChanged = true;
                }

            afterTokens.add (didudad::placeToken (entry));
        }
    }

    if (afterChanged)
        commitEdited (chain, true);

    // Both lists have one item per token and run in parallel, so the n-th "after" belongs to the
    // n-th device of the order.
    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
        host.post (prefix + "/api/device_order?order=" + order.joinIntoString (",") + "&after=" + afterTokens.joinIntoString (","));

    host.syncChainTails();
    scheduleRebuild();
    layoutStrip();
}

// Rearranges the chain's entries by tokens and commits it. A token "comp#1" names one entry, a
// bare "comp" all entries of that type. Gain entries are moved to the front, and entries the order
// leaves out are kept.
void DeviceChainView::applyOrder (const juce::StringArray& order)
{
    auto chain = host.chainAsSet();
    const auto* entries = chain.getProperty ("entries", {}).getArray();

    if (entries == nullptr)
        return;

    struct Keyed
    {
        juce::String type;
        int number;
        juce::var entry;
    };

    juce::Array<juce::var> gains;
    std::vector<Keyed> old;
    std::map<juce::String, int> seen;

    for (const auto& entry : *entries)
    {
        const auto type = entry.getProperty ("type", {}).toString();

        if (type == "gain")
            gains.add (entry);
        else
            old.push_back ({ type, seen[type]++, entry });
    }

    // result holds indices into old, and taken marks those already in it. A token named twice
    // therefore adds its entry once, and each entry ends up in the result exactly once.
    std::vector<bool> taken (old.size(), false);
    std::vector<size_t> result;

    auto take = [&] (size_t k)
    {
        if (! taken[k])
        {
            taken[k] = true;
            result.push_back (k);
        }
    };

    for (const auto& token : order)
    {
        const int hash = token.indexOfChar ('#');

        if (hash <= 0)
        {
            for (size_t k = 0; k < old.size(); ++k)
                if (old[k].type == token)
                    take (k);

            continue;
        }

        const auto type = token.substring (0, hash);
        const int number = token.substring (hash + 1).getIntValue();

        if (number < 0)
            continue;

        for (size_t k = 0; k < old.size(); ++k)
            if (old[k].type == type && old[k].number == number)
                take (k);
    }

    // What the order did not name stays right behind its nearest earlier neighbour.
    for (size_t k = 0; k < old.size(); ++k)
    {
        if (taken[k])
            continue;

        auto at = result.begin();

        // As k runs upwards, every earlier entry is in result by now, so the one just before k is
        // found and only k = 0 goes to the front. With comp#0, eq#0, comp#1 and the order comp#1,
        // comp#0, eq#0 lands behind comp#0.
        for (size_t j = k; j-- > 0;)
            if (auto found = std::find (result.begin(), result.end(), j); found != result.end())
            {
                at = std::next (found);
                break;
            }

        result.insert (at, k);
        taken[k] = true;
    }

    juce::Array<juce::var> reordered (gains);

    for (auto k : result)
        reordered.add (old[k].entry);

    // This replaces the array that entries points into, so that pointer must not be used from here
    // on.
    if (auto* object = chain.getDynamicObject())
        object->setProperty ("entries", reordered);

    commitEdited (chain, true);
}

juce::Image DeviceChainView::dragImageFor (const juce::String& label)
{
    return dragimage::make (label, PelPalette::panelHi, PelPalette::accent);
}

// Changes a reorder into a drag and drop once the mouse is more than 12 px above or below the
// view; sideways movement does not count. Returns true only if it started the drag, and false
// while another one is active.
bool DeviceChainView::maybeStartCrossDrag (juce::Component& box, const juce::MouseEvent& e, const juce::String& type, int occurrence,
                                           const juce::String& label)
{
    const int y = e.getEventRelativeTo (this).getPosition().y;

    if (y >= -12 && y <= getHeight() + 12)
        return false;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr || container->isDragAndDropActive())
        return false;

    // The reorder is dropped before the strip is laid out again. The payload carries nodeId, so a
    // target can tell which chain the device came from.
    reorderBox = nullptr;
    layoutStrip();
    container->startDragging (deviceDragPayload (type, occurrence, nodeId), &box, juce::ScaledImage (dragImageFor (label.isNotEmpty() ? label : type), 1.0), false);
    return true;
}
