/*
 * Keeps the boxes on the strip in step with the device chain and the hosted plug-ins.
 * syncFromChain reduces both to a text signature: while it stays the same, the existing boxes just
 * take new values, and when it changes, rebuild makes the strip anew. A rebuild first carries the
 * selection over and ends gestures, then replaces the device and plug-in boxes, settles their
 * order, and finally places meters and bounds, which depend on that order. The two EQ band boxes
 * are made on first need and outlive rebuilds, being hidden when their type is not shown.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "engine/io/CheckedNumbers.h"

namespace chain_view_rebuild_detail
{
    bool isReturnType (const juce::String& t)
    {
        return t == "return_reverb" || t == "return_delay" || t == "return_convolution";
    }

    /** Calls `visit (type, entry, index, outer)` for each entry the strip shows a box for, in
        chain order: every entry but "gain", and in place of a "send_return" the return devices
        it holds (`outer` is then the send and return entry, else the entry itself). */
    template <typename Visit>
    void forEachShownEntry (const juce::Array<juce::var>& entries, Visit&& visit)
    {
        for (int i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries.getReference (i);
            const auto type = entry.getProperty ("type", {}).toString();

            // A skipped gain still uses up its index, so the index handed on is the place in the
            // full chain: in gain, eq the eq is visited with index 1.
            if (type == "gain")
                continue;

            if (type == "send_return")
            {
                // Nested devices are visited with the index of the send_return that holds them, as
                // they have no place of their own in the top-level list. Nested entries of other
                // types get no box.
                if (const auto* returns = entry.getProperty ("return_entries", {}).getArray())
                    for (const auto& r : *returns)
                        if (const auto t = r.getProperty ("type", {}).toString(); isReturnType (t))
                            visit (t, r, i, entry);

                continue;
            }

            visit (type, entry, i, entry);
        }
    }

    /** The placement token of an entry: its "after" when the engine splits the chain there. */
    juce::String tokenOf (const juce::var& entry, const juce::StringArray& parts)
    {
        // An "after" that is not among the parts counts as no token, so the box is placed ahead of
        // the hosted effects.
        const auto after = entry.getProperty ("after", {}).toString();
        return after.isNotEmpty() && parts.contains (after) ? after : juce::String();
    }
}

// Clearing the signature forces the rebuild: a fresh signature contains at least "|" and so never
// equals the empty text. The work runs later on the message thread, so a box that asks for it is
// not deleted inside its own callback. Of several queued calls, the later ones find a matching
// signature and just sync, unless something changed in between.
void DeviceChainView::scheduleRebuild()
{
    lastSignature = {};
    // The view may be deleted before the queued call runs; the safe pointer is then null and the
    // call does nothing.
    juce::Component::SafePointer<DeviceChainView> safe (this);

    juce::MessageManager::callAsync ([safe]
    {
        if (auto* view = safe.getComponent())
            view->syncFromChain();
    });
}

void DeviceChainView::syncFromChain()
{
    ++chainSyncs;
    // The chain the engine plays; one it does not play yet (its plug-in not prepared) shows
    // as it was set.
    auto chain = host.getMonitor().getChain();

    if (! chain.getProperty ("entries", {}).isArray())
        chain = host.chainAsSet();

    // With no list at all the array stays empty, and the strip is synced to an empty chain.
    juce::Array<juce::var> entries;

    if (const auto* list = chain.getProperty ("entries", {}).getArray())
        entries = *list;

    juce::Array<float> spectrum;

    if (const auto& snapshot = host.meterSnapshot(); ! snapshot.spectrum.empty())
        spectrum.addArray (snapshot.spectrum.data(), (int) snapshot.spectrum.size());

    syncFromChain (entries, spectrum);
}

void DeviceChainView::syncFromChain (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum, bool repaintView)
{
    const auto hosted = hostedPlugins != nullptr ? hostedPlugins() : juce::Array<juce::var>();
    const auto signature = chainSig (entries) + "|" + hostedSig (hosted);

    if (signature != lastSignature)
    {
        // rebuild reads pluginItems, so the new list has to be in place before the call.
        pluginItems = hosted;
        rebuild (entries, spectrum);
        lastSignature = signature;
        repaintView = true;
    }
    else
    {
        // An equal signature means the same types in the same order, so type and occurrence still
        // lead each box to its own entry and only values need refreshing.
        for (auto* box : deviceBoxes)
            if (const auto entry = findEntry (entries, box->type, box->occurrence); entry.isObject())
                box->sync (entry);

        for (auto* box : pluginBoxes)
            for (const auto& item : hosted)
                if (tracktion::engine::checked::toInt (item.getProperty ("index", -1)) == box->index)
                {
                    box->syncHosted (item);
                    break;
                }
    }

    // A graph being held is left alone, so that values from the chain do not move it under the
    // user's hand. The refresh follows both branches, since a change of band values alone does not
    // trigger a rebuild.
    if (eqBox != nullptr && eqBox->isVisible() && ! eqBox->graphHeld())
        eqBox->refresh (entries, spectrum);

    if (dynEqBox != nullptr && dynEqBox->isVisible() && ! dynEqBox->graphHeld())
        dynEqBox->refresh (entries, spectrum);

    if (repaintView)
        repaint();
}

// Occurrences count from 0 in chain order. For return devices the top-level and nested ones share
// one count, matching the counters in rebuild: with a return_delay followed by a send_return that
// holds another, the nested one is occurrence 1. A void value means there is no such entry.
juce::var DeviceChainView::findEntry (const juce::Array<juce::var>& entries, const juce::String& type, int occurrence)
{
    const bool wantReturn = chain_view_rebuild_detail::isReturnType (type);
    int j = 0;

    for (const auto& entry : entries)
    {
        if (entry.getProperty ("type", {}).toString() == type)
        {
            if (j == occurrence)
                return entry;

            ++j;
        }

        if (wantReturn && entry.getProperty ("type", {}).toString() == "send_return")
            if (const auto* returns = entry.getProperty ("return_entries", {}).getArray())
                for (const auto& r : *returns)
                    if (r.getProperty ("type", {}).toString() == type)
                    {
                        if (j == occurrence)
                            return r;

                        ++j;
                    }
    }

    return {};
}

// Uses the same walk that rebuild uses to make boxes, so an added or removed device shows up as
// one added or removed name, which rekeySelectionForChain relies on.
juce::StringArray DeviceChainView::entryTypes (const juce::Array<juce::var>& entries)
{
    juce::StringArray types;
    chain_view_rebuild_detail::forEachShownEntry (entries, [&types] (const juce::String& type, const juce::var&, int, const juce::var&)
                                                  { types.add (type); });
    return types;
}

// Describes the structure and leaves parameter values out, so turning a control does not rebuild
// the strip. A saturation entry with a "low" object followed by an eq gives "saturation:mb.eq.".
juce::String DeviceChainView::chainSig (const juce::Array<juce::var>& entries)
{
    juce::String sig;
    sig.preallocateBytes ((size_t) entries.size() * 12);

    for (const auto& entry : entries)
    {
        const auto type = entry.getProperty ("type", "?").toString();
        sig << type;

        // The saturation form is part of the signature, so a switch between the two forms rebuilds
        // its box although the type stays the same.
        if (type == "saturation")
            sig << (entry.getProperty ("low", {}).isObject() ? ":mb" : ":sb");

        if (const auto* returns = entry.getProperty ("return_entries", {}).getArray())
            for (const auto& r : *returns)
                sig << ":" << r.getProperty ("type", "?").toString();

        sig << ".";
    }

    return sig;
}

// Holds what requires a new plug-in box: index, name, kind, quarantine state and, for a rack, its
// structure. An external plug-in "Comp" at index 0 that is not quarantined gives
// "0:Comp:external:-.".
juce::String DeviceChainView::hostedSig (const juce::Array<juce::var>& hosted)
{
    juce::String sig;

    for (const auto& item : hosted)
    {
        const auto kind = item.getProperty ("kind", "?").toString();
        sig << tracktion::engine::checked::toInt (item.getProperty ("index", -1)) << ":" << item.getProperty ("name", "?").toString() << ":" << kind << ":"
            << ((bool) item.getProperty ("quarantined", false) ? "q" : "-");

        if (kind == "rack")
            sig << ":" << RackSurface::structureSig (item.getProperty ("rack", {}));

        sig << ".";
    }

    return sig;
}

juce::String DeviceChainView::foldKey (const juce::String& name, int number) const
{
    // The node id keeps the fold state of equal devices on different nodes apart: node "n1" with
    // its first eq gives "n1|eq#0".
    return nodeId + "|" + name + "#" + juce::String (number);
}

// Flips the stored state and returns whether the box should now be drawn folded. In the zoom view
// the answer is false even when the key was just added; the fold then shows once the view is back
// to the strip.
bool DeviceChainView::toggleFoldKey (const juce::String& key)
{
    if (foldedDevices.contains (key))
    {
        foldedDevices.removeString (key);
        return false;
    }

    foldedDevices.add (key);
    return ! isZoomView();
}

void DeviceChainView::paintFoldedStrip (juce::Graphics& g, juce::Rectangle<int> b, const juce::String& title, bool lit) const
{
    auto colour = trackColour != nullptr ? trackColour (nodeId) : PelPalette::accent;

    if (! lit)
        colour = colour.withAlpha (0.35f);

    hw::glassLip (g, juce::Rectangle<int> (b.getX() + 1, b.getY(), juce::jmax (0, b.getWidth() - 2), juce::jmax (0, b.getHeight())).toFloat(),
                  colour, 3.0f, 2.0f, 1.0f);

    // The title starts 26 pixels down and needs at least 24 more: a strip 49 high has 23 left and
    // goes without it.
    if (b.getHeight() - 26 < 24)
        return;

    const float length = (float) juce::jmax (0, b.getHeight() - 26);
    const float cx = (float) b.getX() + (float) b.getWidth() * 0.5f, cy = (float) b.getY() + 26.0f + length * 0.5f;
    juce::Graphics::ScopedSaveState keep (g);
    // Turns the drawing a quarter counter-clockwise about the middle of the free area, so the
    // title reads from bottom to top. The text rectangle is therefore given unturned, with the
    // free height as its width and the strip's width as its height. The saved state above undoes
    // the turn on return.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
    g.setColour (lit ? PelPalette::text : PelPalette::textFaint);
    g.setFont (juce::Font (11.0f, juce::Font::bold).withExtraKerningFactor (0.06f));
    g.drawText (title.toUpperCase(),
                juce::Rectangle<int> ((int) (cx - length * 0.5f) + 4, (int) (cy - (float) b.getWidth() * 0.5f),
                                      juce::jmax (0, (int) length - 8), juce::jmax (0, b.getWidth())),
                juce::Justification::centred, true);
}

// The selection names devices by type and occurrence, so one inserted or removed device shifts the
// numbers of its later twins. This works out which device it was by comparing the old and new type
// lists, and so has to run before lastEntryTypes is replaced.
void DeviceChainView::rekeySelectionForChain (const juce::StringArray& newTypes)
{
    // A removal announced beforehand is taken as given, because the lists cannot tell twins apart:
    // going from eq, eq to eq looks like the loss of the second even when the first was removed.
    if (removalPending)
    {
        removalPending = false;
        applyRemovalToSelection (removedType, removedOccurrence);
        return;
    }

    if (selection.empty())
        return;

    const int d = newTypes.size() - lastEntryTypes.size();

    // Changes other than one device more or fewer, such as a reorder, leave the selection as it
    // is.
    if (d != 1 && d != -1)
        return;

    const auto& longer = d == 1 ? newTypes : lastEntryTypes;
    const auto& shorter = d == 1 ? lastEntryTypes : newTypes;
    int j = 0;

    // Stops at the first difference, or at the end of the shorter list; longer[j] is valid either
    // way, as that list has one element more.
    while (j < shorter.size() && shorter[j] == longer[j])
        ++j;

    // The rest has to match when shifted by one place; if it does not, more than a single
    // insertion or removal took place and nothing is rekeyed.
    for (int k = j; k < shorter.size(); ++k)
        if (shorter[k] != longer[k + 1])
            return;

    // From eq, comp to eq, eq, comp the lists differ at j = 1. The added type is eq with one eq
    // before it, so it is inserted as occurrence 1.
    const auto t = longer[j];
    int occurrence = 0;

    for (int k = 0; k < j; ++k)
        occurrence += longer[k] == t ? 1 : 0;

    if (d == 1)
        applyInsertionToSelection (t, occurrence);
    else
        applyRemovalToSelection (t, occurrence);
}

namespace chain_view_rebuild_detail
{
    /** Makes a band box on first need: its title drags reorder the strip. */
    template <typename Box>
    void ensureBankBox (DeviceChainView& view, std::unique_ptr<Box>& slot)
    {
        if (slot != nullptr)
            return;

        // The callbacks capture the view by reference and the box by bare pointer. That holds
        // because the view owns the slot, and the callbacks live in the box itself.
        slot = std::make_unique<Box> (view);
        auto* box = slot.get();
        box->onReorderDrag = [&view, box] (int x) { view.reorderDrag (*box, x); };
        box->onReorderDrop = [&view, box] { view.reorderDrop (*box); };
        box->zoomed = view.isZoomView();
        view.strip.addAndMakeVisible (*box);
    }
}

void DeviceChainView::ensureEqBox()      { chain_view_rebuild_detail::ensureBankBox (*this, eqBox); }
void DeviceChainView::ensureDynEqBox()   { chain_view_rebuild_detail::ensureBankBox (*this, dynEqBox); }

void DeviceChainView::rebuild (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum)
{
    using namespace chain_view_rebuild_detail;
    ++rebuilds;

    const auto types = entryTypes (entries);
    // The comparison needs the previous types, so lastEntryTypes is overwritten after it.
    rekeySelectionForChain (types);
    lastEntryTypes = types;

    // Gestures on devices end now; a band gesture stays while its band does.
    closeOpenGestures ([this, &entries] (const OpenGesture& g)
    {
        // An empty family marks a gesture that is not tied to a band box. It is closed here,
        // before the device and plug-in boxes are deleted below.
        if (g.family.isEmpty())
            return true;

        if ((g.family == "eq" && eqBox == nullptr) || (g.family == "dynamic_eq" && dynEqBox == nullptr))
            return true;

        int count = 0;

        for (const auto& e : entries)
            count += e.getProperty ("type", {}).toString() == g.family ? 1 : 0;

        // With three eq entries the bands are 0 to 2, so a gesture on band 3 has lost its band and
        // ends. In the zoom view, gestures of a type other than the expanded one end too.
        return g.occurrence >= count || (isZoomView() && g.family != expandedType);
    });

    for (int i = deviceBoxes.size(); --i >= 0;)
        deviceBoxes.remove (i);

    pluginBoxes.clear();
    // stripOrder holds bare pointers to the boxes just deleted, so it has to be emptied before
    // anything walks it again.
    stripOrder.clear();

    auto addPluginBox = [this] (const juce::var& item)
    {
        auto* box = pluginBoxes.add (new PluginBox (*this, tracktion::engine::checked::toInt (item.getProperty ("index", 0)), item.getProperty ("name", "Plug-in").toString(),
                                                    item.getProperty ("format", {}).toString(), item.getProperty ("kind", "external").toString(),
                                                    (bool) item.getProperty ("quarantined", false), item));
        // These fields are set before the box joins stripOrder; itemId is what the placement
        // tokens are matched against further down.
        box->isInstrument = (bool) item.getProperty ("instrument", false);
        box->itemId = item.getProperty ("item_id", {}).toString();
        box->failed = (bool) item.getProperty ("failed", false);
        box->latencyMs = (double) item.getProperty ("latency_ms", 0.0);
        box->setFolded (! isZoomView() && foldedDevices.contains (foldKey ("plugin:" + box->name, box->index)));
        strip.addAndMakeVisible (*box);
        stripOrder.push_back (box);
    };

    // The zoom view shows no plug-in boxes. On the strip, arps come first and instruments next,
    // with the chain's devices after them.
    if (! isZoomView())
    {
        for (const auto& item : pluginItems)
            if (item.getProperty ("kind", {}).toString() == "arp")
                addPluginBox (item);

        for (const auto& item : pluginItems)
            if (item.getProperty ("kind", {}).toString() == "instrument" || (bool) item.getProperty ("instrument", false))
                addPluginBox (item);
    }

    // The map is keyed by box address, so entries of deleted boxes have to go before new boxes are
    // added.
    boxAfter.clear();
    const auto parts = host.getMonitor().getChainParts();
    std::map<juce::String, int> counters;
    bool eqPlaced = false, dynPlaced = false;

    auto focusPasses = [this] (const juce::String& t, int occ)
    {
        // In the zoom view just the expanded type passes, and a negative expandedOccurrence lets
        // through all devices of that type.
        return ! isZoomView() || (t == expandedType && (expandedOccurrence < 0 || expandedOccurrence == occ));
    };

    auto addDeviceBox = [this] (const juce::String& t, int occ, const juce::var& entry, int index, const juce::String& token)
    {
        auto* box = deviceBoxes.add (new DeviceBox (*this, t, occ, entry, index));
        const bool wanted = ! isZoomView() && foldedDevices.contains (foldKey (t, occ));

        // The visibility sync, new layout and repaint are done just when the wanted fold state
        // differs from the one the new box came with.
        if (box->folded != wanted)
        {
            box->folded = wanted;
            box->syncFoldVisibility();
            box->resized();
            box->repaint();
        }

        strip.addAndMakeVisible (*box);
        stripOrder.push_back (box);
        boxAfter[box] = token;
    };

    auto placeBank = [this] (BankBoxFrame& box, const juce::String& t, const juce::String& token)
    {
        box.setVisible (true);
        // A band box stands for all entries of its type and has one fold state, kept under number
        // 0.
        box.setFolded (! isZoomView() && foldedDevices.contains (foldKey (t, 0)));
        stripOrder.push_back (&box);
        boxAfter[&box] = token;
    };

    chain_view_rebuild_detail::forEachShownEntry (entries, [&] (const juce::String& type, const juce::var& entry, int i, const juce::var& outer)
    {
        // Counted before the zoom filter, so an occurrence means the same device in both views:
        // with occurrence 1 expanded, occurrence 0 is skipped but still counted.
        const int occ = counters[type]++;

        if (! focusPasses (type, occ))
            return;

        // A return device inside a send and return takes the outer entry's place token.
        if (&entry != &outer)
        {
            // The walk passes the same reference twice for a top-level entry, so differing
            // addresses mark a nested device.
            addDeviceBox (type, occ, entry, i, tokenOf (outer, parts));
            return;
        }

        if (type == "eq")
        {
            // The first eq entry fixes the box's place and token. Later ones add no box, as the
            // refresh receives the whole list of entries.
            if (! eqPlaced)
            {
                ensureEqBox();
                placeBank (*eqBox, "eq", tokenOf (entry, parts));
                eqBox->refresh (entries, spectrum);
                eqPlaced = true;
            }
        }
        else if (type == "dynamic_eq")
        {
            if (! dynPlaced)
            {
                ensureDynEqBox();
                placeBank (*dynEqBox, "dynamic_eq", tokenOf (entry, parts));
                dynEqBox->refresh (entries, spectrum);
                dynPlaced = true;
            }
        }
        else if (! deviceParamSpecs (type).empty() || type == "spectrogram" || type == "match_eq")
        {
            // A type without parameter specs gets no box, apart from the two named here. It still
            // counts in entryTypes.
            addDeviceBox (type, occ, entry, i, tokenOf (entry, parts));
        }
    });

    // The box is hidden, not destroyed, so it can be shown again without being made anew.
    if (! eqPlaced && eqBox != nullptr)
        eqBox->setVisible (false);

    if (! dynPlaced && dynEqBox != nullptr)
        dynEqBox->setVisible (false);

    if (! isZoomView())
    {
        for (const auto& item : pluginItems)
            if (const auto kind = item.getProperty ("kind", {}).toString();
                kind != "instrument" && kind != "arp" && ! (bool) item.getProperty ("instrument", false))
                addPluginBox (item);

        // With no tokens the order built so far stands: chain devices first, hosted effects after
        // them. A single token is enough to make the two groups interleave.
        if (std::any_of (boxAfter.begin(), boxAfter.end(), [] (const auto& p) { return p.second.isNotEmpty(); }))
        {
            std::vector<juce::Component*> leading, effects, chainBoxes, ordered;

            for (auto* c : stripOrder)
            {
                if (auto* p = dynamic_cast<PluginBox*> (c))
                    (p->leadsStrip() ? leading : effects).push_back (c);
                else
                    chainBoxes.push_back (c);
            }

            // The flags keep a box from being put in twice and show at the end which ones found no
            // place.
            std::vector<bool> placed (chainBoxes.size(), false);
            ordered = leading;

            auto placeWithToken = [&] (const juce::String& token)
            {
                // Boxes with the same token keep their order within the chain.
                for (size_t k = 0; k < chainBoxes.size(); ++k)
                    if (! placed[k] && boxAfter[chainBoxes[k]] == token)
                    {
                        ordered.push_back (chainBoxes[k]);
                        placed[k] = true;
                    }
            };

            // Boxes without a token go before the first effect. Given eq without a token, comp
            // with token "a", and effects with ids "a" and "b", the result is eq, effect a, comp,
            // effect b.
            placeWithToken ({});

            for (auto* e : effects)
            {
                ordered.push_back (e);

                if (const auto& id = static_cast<PluginBox*> (e)->itemId; id.isNotEmpty())
                    placeWithToken (id);
            }

            // A box whose token matched no effect goes to the end, so that none drops off the
            // strip.
            for (size_t k = 0; k < chainBoxes.size(); ++k)
                if (! placed[k])
                    ordered.push_back (chainBoxes[k]);

            stripOrder = std::move (ordered);
        }
    }

    // The meters are placed by neighbouring boxes, so this waits for the final order and comes
    // before layoutStrip, which reads the slots it fills.
    layOutGutterMeters();

    // When the expanded device has left the chain, the zoom view has nothing to show and asks to
    // be collapsed.
    if (isZoomView() && stripOrder.empty() && onCollapse != nullptr)
        onCollapse();

    // Drops selected devices that no longer have a place on the strip, which can be judged only
    // once the new order stands. Going from the back keeps the indices still to be visited valid
    // after an erase.
    for (int k = (int) selection.size(); --k >= 0;)
        if (indexInDisplayOrder (selection[(size_t) k]) < 0)
            selection.erase (selection.begin() + k);

    if (anchorValid && indexInDisplayOrder (anchor) < 0)
        anchorValid = false;

    layoutStrip();
    repaint();
}
