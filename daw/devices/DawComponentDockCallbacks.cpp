// The callbacks only the dock's chain view gets: zooming and the device just added, hosted
// plug-in editors, racks and their presets, the sampler, the arpeggiator and drum pads,
// removing, wrapping, ungrouping and trusting plug-ins, programs and side-chains (what they
// offer is the session's, daw/core/HostedChoices.h, as are the instruments' knobs,
// daw/core/DockKnobs.h); and the window's answer to an added device and its rack names.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DockKnobs.h"
#include "daw/core/HostedChoices.h"
#include "daw/core/InstrumentOps.h"
#include "daw/core/VarObjects.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace dock_callbacks_detail
{
    using dawcore::objectOf;

    /** Runs the action with the window on a later turn of the message loop, and not at all
        once the window is gone. */
    template <typename Action>
    void postToWindow (const juce::WeakReference<DawComponent>& weak, Action&& action)
    {
        juce::MessageManager::callAsync ([weak, action = std::forward<Action> (action)]() mutable
        {
            if (auto* w = weak.get())
                action (*w);
        });
    }

    int commandId (const char* key)
    {
        return dawcmd::idForKey (key);
    }

    void rebuildDock (DawComponent& w)
    {
        if (w.deviceView != nullptr)
            w.deviceView->scheduleRebuild();
    }

    /** The focused track, only while an edit is open. */
    te::AudioTrack* focusedTrackInEdit (const DawComponent& w)
    {
        return w.getEdit() != nullptr ? w.trackById (w.focusedNode) : nullptr;
    }
}

juce::String DawComponent::rackNameAt (int pluginIndex) const
{
    auto* rack = rackAt (pluginIndex);
    return rack != nullptr ? rack->getName() : juce::String();
}

void DawComponent::showAddedDevice (const juce::String& device, int index)
{
    dockShown = true;

    // The zoom panel already shows that device of the focused channel: only the layout follows.
    if (dawsession::deviceZoomView (*this) != nullptr && dockOverlayNode.isEmpty() && expandedDeviceType == device
        && (index < 0 || index == expandedDeviceOccurrence))
    {
        updateView();
        return;
    }

    openDeviceZoom (device, index, {});
}

std::unique_ptr<te::Edit> DawComponent::exchangeEditForTest (std::unique_ptr<te::Edit> replacement)
{
    std::swap (edit, replacement);
    return replacement;
}

void DawComponent::wireDockCallbacks (DeviceChainView& view)
{
    using namespace dock_callbacks_detail;
    juce::WeakReference<DawComponent> weak (this);

    view.onOpenZoom = [weak] (const juce::String& device, int index)
    {
        if (auto* w = weak.get())
            w->openDeviceZoom (device, index, {});
    };

    view.onDeviceAdded = [weak] (const juce::String& device, int index)
    {
        postToWindow (weak, [device, index] (DawComponent& w) { w.showAddedDevice (device, index); });
    };

    view.hostedPlugins = [weak]
    {
        auto* w = weak.get();
        return w != nullptr ? w->hostedPluginsFor (w->focusedNode) : juce::Array<juce::var>();
    };

    view.onOpenPluginEditor = [weak] (int index)
    {
        if (auto* w = weak.get())
            w->openPluginEditor (w->channelById (w->focusedNode), index);
    };

    // A rack surface's command: the rack of that slot unless the caller named one; a key the
    // catalogue does not hold runs nothing (the session's, daw/core/DockKnobs.h).
    view.onRackCommand = [weak] (int index, const juce::String& key, const juce::var& args)
    {
        postToWindow (weak, [index, key, args] (DawComponent& w)
        {
            if (const auto command = dawcore::dockknobs::rackSurfaceCommand (w.getSession(), w.focusedNode, index, key, args))
                w.invokeChecked (dawcmd::idForKey (command->key), command->args);
        });
    };

    view.onArmRackMacro = [weak] (int index, int macro)
    {
        if (auto* w = weak.get())
            w->armRackMacroMap (index, macro);
    };

    // A rack preset dropped on the strip, or an empty rack for no name.
    view.onDropRack = [weak] (const juce::String& name)
    {
        postToWindow (weak, [name] (DawComponent& w)
        {
            const auto command = dawcore::dockknobs::rackDrop (w.focusedNode, name);
            w.invokeChecked (dawcmd::idForKey (command.key), command.args);
        });
    };

    view.onOpenRackDevice = [weak] (int index, int chain, const juce::String& device, int occurrence)
    {
        if (auto* w = weak.get())
            if (auto* rack = w->rackAt (index))
                w->openDeviceZoom (device, occurrence, dawrack::chainNodeId (*rack, chain));
    };

    view.onOpenRackPlugin = [weak] (int index, int chain, int position)
    {
        auto* w = weak.get();
        auto* rack = w != nullptr ? w->rackAt (index) : nullptr;

        if (rack == nullptr)
            return;

        const auto chains = dawrack::deriveChains (*rack);

        if (! juce::isPositiveAndBelow (chain, (int) chains.size())
            || ! juce::isPositiveAndBelow (position, chains[(size_t) chain].plugins.size()))
            return;

        if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (chains[(size_t) chain].plugins[position]))
            w->openExternalPluginWindow (hosted);
    };

    // The plug-in pictures: the cached picture, a capture on request and a fresh one.
    wirePreviewCallbacks (view);

    // A sampler or arpeggiator knob: dragged, the instrument follows outside the undo
    // history; let go, one command (the session's, daw/core/DockKnobs.h).
    for (auto [member, instrument] : { std::pair { &DeviceChainView::onSamplerParam, dawcore::dockknobs::Instrument::sampler },
                                       std::pair { &DeviceChainView::onArpParam, dawcore::dockknobs::Instrument::arp } })
    {
        view.*member = [weak, instrument = instrument] (const juce::String& param, double value, bool commit)
        {
            auto* w = weak.get();
            const auto command = w != nullptr ? dawcore::dockknobs::turn (w->getSession(), w->focusedNode, instrument, param, value, commit)
                                              : std::nullopt;

            if (command.has_value() && command->key.isNotEmpty())
                w->invokeChecked (dawcmd::idForKey (command->key), command->args);
        };
    }

    view.onLoadInstrumentSample = [weak] (const juce::String& path)
    {
        auto* w = weak.get();
        auto* track = w != nullptr ? focusedTrackInEdit (*w) : nullptr;

        if (track == nullptr)
            return;

        w->invokeChecked (commandId ("instrument.load_sample"), objectOf ({ { "track", track->getName() }, { "path", path } }));
        w->buildTrackUI();
    };

    view.onChooseSample = [weak]
    {
        if (auto* w = weak.get())
            if (auto* track = focusedTrackInEdit (*w))
                w->chooseSampleFor (track, -1);
    };

    // A file dropped on a pad: its sound replaced, or a new pad on a free note.
    view.onPadSample = [weak] (int note, const juce::String& path)
    {
        if (weak == nullptr)
            return;

        postToWindow (weak, [node = weak->focusedNode, note, path] (DawComponent& w)
        {
            auto* track = w.getEdit() != nullptr ? w.trackById (node) : nullptr;

            if (track == nullptr)
                return;

            w.invokeChecked (dawcmd::idForKey (dawcore::instrumentops::padLoadCommand (*track, note)),
                             objectOf ({ { "track", track->getName() }, { "note", note }, { "path", path } }));
        });
    };

    view.onRemovePad = [weak] (int note)
    {
        if (weak == nullptr)
            return;

        postToWindow (weak, [node = weak->focusedNode, note] (DawComponent& w)
        {
            if (auto* track = w.trackById (node))
                w.invokeChecked (commandId ("sampler.remove_sound"), objectOf ({ { "track", track->getName() }, { "note", note } }));
        });
    };

    view.onAuditionNote = [weak] (int note)
    {
        if (auto* w = weak.get())
            if (auto* track = w->trackById (w->focusedNode))
                w->invokeChecked (commandId ("note.audition"), objectOf ({ { "track", track->getName() }, { "note", note } }));
    };

    // Of the MIDI devices only the arpeggiator is added from the dock.
    view.onAddArp = [weak] (const juce::String& type)
    {
        postToWindow (weak, [type] (DawComponent& w)
        {
            if (type != "arp")
                return;

            w.invokeChecked (commandId ("track.set_arp"), objectOf ({ { "track", w.focusedNode }, { "on", true } }));
            rebuildDock (w);
        });
    };

    view.onRemovePlugin = [weak] (int index, const juce::String& name)
    {
        postToWindow (weak, [index, name] (DawComponent& w)
        {
            if (w.focusedNode.isEmpty())
                return;

            auto args = objectOf ({ { "track", w.focusedNode }, { "plugin", index } });

            if (name.isNotEmpty())
                args.getDynamicObject()->setProperty ("name", name);

            w.invokeChecked (commandId ("plugin.remove"), args);
            rebuildDock (w);
        });
    };

    view.onWrapInRack = [weak] (bool parallel)
    {
        postToWindow (weak, [parallel] (DawComponent& w)
        {
            if (w.focusedNode.isNotEmpty())
                w.invokeCommand (commandId ("rack.wrap"), objectOf ({ { "track", w.focusedNode }, { "parallel", parallel } }));

            rebuildDock (w);
        });
    };

    view.onUngroupRack = [weak] (int index)
    {
        postToWindow (weak, [index] (DawComponent& w)
        {
            const auto reply = w.invokeCommand (commandId ("rack.ungroup"), objectOf ({ { "rack", w.rackNameAt (index) } }));

            if (! (bool) reply.getProperty ("ok", false))
            {
                const auto error = reply.getProperty ("error", {}).toString();
                w.sayStatus (error.isNotEmpty() ? error : juce::String ("could not ungroup"));
            }
        });
    };

    for (auto [member, key] : { std::pair { &DeviceChainView::onTrustPlugin, "plugin.trust" },
                                std::pair { &DeviceChainView::onQuarantinePlugin, "plugin.quarantine" } })
    {
        view.*member = [weak, key = key] (const juce::String& name)
        {
            postToWindow (weak, [key, name] (DawComponent& w)
            {
                w.invokeCommand (commandId (key), objectOf ({ { "name", name } }));
                rebuildDock (w);
            });
        };
    }

    view.pluginPrograms = [weak] (int index)
    {
        auto* w = weak.get();
        return dawcore::hostedchoices::programsOf (w != nullptr ? &w->getSession().tracks() : nullptr,
                                                   w != nullptr ? w->focusedNode : juce::String(), index);
    };

    view.onSetPluginProgram = [weak] (int index, int program)
    {
        postToWindow (weak, [index, program] (DawComponent& w)
        {
            if (w.focusedNode.isNotEmpty())
                w.invokeCommand (commandId ("plugin.set_program"),
                                 objectOf ({ { "track", w.focusedNode }, { "plugin", index }, { "program", program } }));
        });
    };

    view.pluginSidechain = [weak] (int index)
    {
        auto* w = weak.get();
        return dawcore::hostedchoices::sidechainOf (w != nullptr ? &w->getSession().tracks() : nullptr,
                                                    w != nullptr ? w->focusedNode : juce::String(), index);
    };

    // An empty source takes the key off.
    view.onSetPluginSidechain = [weak] (int index, const juce::String& source)
    {
        postToWindow (weak, [index, source] (DawComponent& w)
        {
            if (w.focusedNode.isNotEmpty())
                w.invokeCommand (commandId ("plugin.set_sidechain"),
                                 objectOf ({ { "track", w.focusedNode }, { "plugin", index },
                                             { "source", source.isNotEmpty() ? source : juce::String ("none") } }));
        });
    };
}
