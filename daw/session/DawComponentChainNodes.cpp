/*
 * Ties the window's map of tracked chains to the edit and to the queue of co-edits. nodeForTrack
 * looks a chain up and hooks it while it is still unwired, so that its parameter, level and
 * structure changes turn into queued "/api/" lines. pruneChainNodes drops entries whose plug-in
 * has left the edit, and wireDuckSidechains runs it before resolving trigger ids to tracks. Chain
 * tails, device order and orphaned editor windows are brought back in step here as well.
 */
#include "daw/window/DawComponent.h"

#include "daw/devices/ChainOrder.h"
#include "daw/devices/DeviceChainView.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawTrackContents.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <map>
#include <unordered_set>

namespace te = tracktion::engine;

namespace dawcomponentchainnodes_detail
{
    // Ids, types and parameter keys end up inside a query string, so a "&" or "=" in one of them
    // must not split it.
    static juce::String esc (const juce::String& text)
    {
        return juce::URL::addEscapeChars (text, true);
    }

    /** The co-edit of one device, named by "type#occurrence". */
    static juce::String deviceCoedit (const juce::String& verb, const juce::String& id, const juce::String& key)
    {
        // The key is split at its last "#", so a type may contain one itself: "a#b#2" gives the
        // device "a#b", escaped, and the occurrence 2.
        return "/api/" + verb + "?stem=" + esc (id) + "&device=" + esc (key.upToLastOccurrenceOf ("#", false, false))
             + "&occurrence=" + key.fromLastOccurrenceOf ("#", false, false);
    }

    /** True while the plug-in is in one of the edit's plug-in lists. */
    static bool pluginIsInEdit (te::Edit& edit, te::Plugin* plugin)
    {
        return edit.getAllPlugins().contains (plugin);
    }
}

//==============================================================================
te::MonitorChainPlugin* DawComponent::nodeForTrack (const juce::String& id)
{
    const auto found = trackedNodes.find (id);

    if (found == trackedNodes.end() || found->second == nullptr)
        return nullptr;

    auto* chain = found->second;

    // Rack chains report nothing of their own; a wired chain is wired once.
    if (chain->isWired() || id.startsWith ("rack:"))
        return chain;

    installChainHooks (id, *chain);
    return chain;
}

void DawComponent::installChainHooks (const juce::String& id, te::MonitorChainPlugin& chain)
{
    using namespace dawcomponentchainnodes_detail;
    // The hooks live in the chain and hold the window weakly, so one that fires after the window
    // is gone does nothing.
    juce::WeakReference<DawComponent> weak (this);

    chain.onParameterChange = [weak, id] (const juce::String& type, int occurrence, const juce::String& key, double value)
    {
        if (auto* w = weak.get())
            w->queueCoedit ("/api/device_param?stem=" + esc (id) + "&device=" + esc (type) + "&occurrence="
                            + juce::String (occurrence) + "&param=" + esc (key) + "&value=" + juce::String (value), true);
    };

    chain.onLevelChange = [weak, id] (float db)
    {
        if (auto* w = weak.get())
        {
            // A return has its own endpoint and is named without its prefix: "return:verb" is sent
            // as return=verb. Every other id goes out whole as a stem.
            if (id.startsWith ("return:"))
                w->queueCoedit ("/api/set_return_level?return=" + esc (id.fromFirstOccurrenceOf ("return:", false, false))
                                + "&gain_db=" + juce::String (db), true);
            else
                w->queueCoedit ("/api/set_stem?stem=" + esc (id) + "&gain_db=" + juce::String (db), true);
        }
    };

    chain.onChainStructure = [weak, id] (const te::ChainStructureDiff& diff)
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        // The added devices are the last changed entries of each added type.
        std::map<juce::String, int> addedLeft;
        std::vector<std::pair<juce::String, int>> addedDevices;

        for (auto& type : diff.added)
            ++addedLeft[type];

        // With "eq" added once and the entries eq#0, eq#1, reverb#0, the walk from the back passes
        // reverb, whose count starts at 0, takes eq#1 and leaves eq#0 alone.
        for (auto it = diff.changedEntries.rbegin(); it != diff.changedEntries.rend(); ++it)
            if (auto& [type, occurrence, entry] = *it; addedLeft[type] > 0)
            {
                --addedLeft[type];
                // Inserting at the front undoes the backward walk, so the adds are queued in the
                // order of changedEntries.
                addedDevices.insert (addedDevices.begin(), { type, occurrence });
            }

        auto device = [] (const juce::String& type, int occurrence) { return type + "#" + juce::String (occurrence); };

        for (auto& [type, occurrence] : addedDevices)
            w->queueCoedit (deviceCoedit ("add_device", id, device (type, occurrence)), true);

        for (auto& [type, occurrence] : diff.removed)
            w->queueCoedit (deviceCoedit ("remove_device", id, device (type, occurrence)), true);

        for (auto& [type, occurrence, on] : diff.enabledChanges)
            w->queueCoedit (deviceCoedit ("device_enabled", id, device (type, occurrence)) + (on ? "&enabled=true" : "&enabled=false"), true);
    };
}

// The map holds plain pointers, so they are only compared by address here; no call goes into a
// chain that may already be gone. Run this before using the map's chains after plug-ins may have
// been removed.
void DawComponent::pruneChainNodes()
{
    if (edit == nullptr)
    {
        trackedNodes.clear();
        return;
    }

    // One walk over the edit's plug-ins, whatever the number of nodes.
    const auto all = edit->getAllPlugins();
    std::unordered_set<const te::Plugin*> inEdit;

    for (auto* plugin : all)
        inEdit.insert (plugin);

    for (auto it = trackedNodes.begin(); it != trackedNodes.end();)
        if (it->second == nullptr || inEdit.count (it->second) == 0)
            it = trackedNodes.erase (it);
        else
            ++it;
}

void DawComponent::syncChainTailsOn (te::Track& track, bool rewrite)
{
    te::MonitorChainPlugin* head = nullptr;

    // Each failed cast overwrites head with null, so it is null after the loop unless a chain was
    // found; the first chain in the list wins.
    for (auto* plugin : track.pluginList)
        if ((head = dynamic_cast<te::MonitorChainPlugin*> (plugin)) != nullptr)
            break;

    if (head == nullptr)
        return;

    const auto changed = dawsession::syncChainTails (track.pluginList, head, rewrite);

    if (changed.chainChanged)
        tellBrainOrderOf (*head);

    // Changed tails alone only need the view rebuilt, while a changed chain is also reported
    // through tellBrainOrderOf above.
    if ((changed.chainChanged || changed.tailsChanged) && deviceView != nullptr)
        deviceView->scheduleRebuild();
}

void DawComponent::tellBrainOrderOf (te::MonitorChainPlugin& chain)
{
    const auto query = didudad::orderQuery (chain.getChainVar());

    // Looks the chain up by value, as the caller has no id: a chain tracked under two ids queues
    // two lines, and one that is not tracked queues none.
    for (const auto& [id, node] : trackedNodes)
        if (node == &chain && ! id.startsWith ("rack:"))
            queueCoedit ("/api/device_order?" + query + "&stem=" + dawcomponentchainnodes_detail::esc (id), true);
}

void DawComponent::wireDuckSidechains()
{
    // Pruning comes first because the loop below calls into every chain left in the map, and into
    // the trigger's chain for its owner track.
    pruneChainNodes();
    closePluginEditorIfOrphaned();

    for (auto& [key, chain] : trackedNodes)
    {
        // The master receives no sidechain from here, but its entry can still be found as another
        // chain's trigger.
        if (key == "master" || chain == nullptr)
            continue;

        const auto trigger = chain->getTriggerStemId();
        te::Track* source = nullptr;

        // An empty trigger, a chain naming itself and an id that is not tracked all leave source
        // null, which clears any sidechain set earlier.
        if (trigger.isNotEmpty() && trigger != key)
            if (auto found = trackedNodes.find (trigger); found != trackedNodes.end() && found->second != nullptr)
                source = found->second->getOwnerTrack();

        if (source != nullptr)
            chain->setSidechainSource (source);
        else if (chain->hasSidechainSource())
            chain->setSidechainSource (nullptr);
    }
}

//==============================================================================
DawComponent::EditorWindow* DawComponent::findEditorWindow (te::Plugin* plugin)
{
    if (plugin == nullptr)
        return nullptr;

    // The pointer returned stays owned by editorWindows and goes stale once
    // closePluginEditorIfOrphaned erases the record.
    for (auto& record : editorWindows)
        if (record->window != nullptr && record->plugin.get() == plugin)
            return record.get();

    return nullptr;
}

juce::AudioProcessor* DawComponent::hostedProcessorOf (te::Plugin*)
{
    // Until hosted plug-ins exist no plug-in of the edit carries a processor instance.
    return nullptr;
}

void DawComponent::closePluginEditorIfOrphaned()
{
    auto orphaned = [this] (const std::unique_ptr<EditorWindow>& record)
    {
        // Records that are not hosted are kept here whatever has become of their plug-in.
        if (! record->hosted)
            return false;

        auto* plugin = dynamic_cast<te::Plugin*> (record->plugin.get());

        // A plug-in the undo history still holds is gone from the edit all the same.
        if (plugin == nullptr || edit == nullptr || ! dawcomponentchainnodes_detail::pluginIsInEdit (*edit, plugin))
            return true;

        // A hosted record that carries a processor stays only while the plug-in still reports that
        // same instance; with hostedProcessorOf answering null, such a record is closed.
        return record->processor != nullptr && hostedProcessorOf (plugin) != record->processor;
    };

    editorWindows.erase (std::remove_if (editorWindows.begin(), editorWindows.end(), orphaned), editorWindows.end());
}
