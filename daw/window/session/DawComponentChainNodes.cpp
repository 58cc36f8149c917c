/*
 * Looks up the chain nodes of tracks, wires their duck sidechains and keeps plug-in editor windows
 * in step with the edit. The wiring pass first prunes the nodes and closes orphaned editors, then
 * works on what is left in trackedNodes. Each editor record remembers its plug-in and, for a
 * hosted one, may also hold the processor and its serial, which are compared with the plug-in's
 * present instance to tell whether the window still belongs to it.
 */
#include "daw/window/DawComponent.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/brain/MixApply.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"


namespace te = tracktion::engine;

namespace dawcomponentchainnodes_detail
{
    /** True while the plug-in is in one of the edit's plug-in lists. */
    static bool pluginIsInEdit (te::Edit& edit, te::Plugin* plugin)
    {
        return edit.getAllPlugins().contains (plugin);
    }
}

//==============================================================================
te::DeviceChainPlugin* DawComponent::nodeForTrack (const juce::String& id)
{
    return dawcore::chainhooks::wiredNode (*session, id);
}

void DawComponent::wireDuckSidechains()
{
    // Pruning comes first so that the wiring below does not work on nodes that should be gone.
    pruneChainNodes();
    closePluginEditorIfOrphaned();

    dawcore::mixapply::wireDuckSidechains (trackedNodes);
}

//==============================================================================
DawComponent::EditorWindow* DawComponent::findEditorWindow (te::Plugin* plugin)
{
    if (plugin == nullptr)
        return nullptr;

    // Records without a window are passed over. The pointer returned belongs to editorWindows and
    // is valid only until that record is erased.
    for (auto& record : editorWindows)
        if (record->window != nullptr && record->plugin.get() == plugin)
            return record.get();

    return nullptr;
}

// Null for a null plug-in as well as for one that is not external, since the cast fails in both
// cases.
juce::AudioProcessor* DawComponent::hostedProcessorOf (te::Plugin* plugin)
{
    if (auto* external = dynamic_cast<te::ExternalPlugin*> (plugin))
        return external->getAudioPluginInstance();

    return nullptr;
}

void DawComponent::closePluginEditorIfOrphaned()
{
    auto orphaned = [this] (const std::unique_ptr<EditorWindow>& record)
    {
        // Only hosted editors are judged here; other records stay.
        if (! record->hosted)
            return false;

        auto* plugin = dynamic_cast<te::Plugin*> (record->plugin.get());

        // A plug-in the undo history still holds is gone from the edit all the same.
        if (plugin == nullptr || edit == nullptr || ! dawcomponentchainnodes_detail::pluginIsInEdit (*edit, plugin))
            return true;

        // With no processor recorded there is no instance to compare, so being in the edit is
        // enough to stay open.
        if (record->processor == nullptr)
            return false;

        // Another instance, even one made at the old one's address, is another editor's.
        auto* external = dynamic_cast<te::ExternalPlugin*> (plugin);
        // The address alone could match by reuse: the same pointer with serial 5 against a
        // recorded 4 still closes the window.
        return external == nullptr || hostedProcessorOf (plugin) != record->processor
            || external->getInstanceSerial() != record->processorSerial;
    };

    // Erasing destroys the records, so pointers got earlier from findEditorWindow to these are no
    // longer valid.
    editorWindows.erase (std::remove_if (editorWindows.begin(), editorWindows.end(), orphaned), editorWindows.end());
}
