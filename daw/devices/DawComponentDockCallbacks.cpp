// The callbacks only the dock's chain view gets: zooming and the device just added, hosted
// plug-in editors, racks and their presets, the sampler, the arpeggiator and drum pads,
// removing, wrapping, ungrouping and trusting plug-ins, programs and side-chains. The commands
// the gestures run are the session's (daw/core/DockCommands.h, the instruments' knobs and the
// rack gestures daw/core/DockKnobs.h), as is what they offer (daw/core/HostedChoices.h); the
// window runs them on the focused channel and rebuilds the dock; and its answer to an added
// device and its rack names.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DockCommands.h"
#include "daw/core/HostedChoices.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace dock_callbacks_detail
{
    using Command = dawcore::dockcommands::Command;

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

    /** Runs the gesture's command, if it has one, with a failure shown in the status line. */
    void runChecked (DawComponent& w, const std::optional<Command>& command)
    {
        if (command.has_value())
            w.invokeChecked (dawcmd::idForKey (command->key), command->args);
    }

    /** Runs the gesture's command, if it has one; its reply (void for none). */
    juce::var run (DawComponent& w, const std::optional<Command>& command)
    {
        return command.has_value() ? w.invokeCommand (dawcmd::idForKey (command->key), command->args) : juce::var();
    }

    void rebuildDock (DawComponent& w)
    {
        if (w.deviceView != nullptr)
            w.deviceView->scheduleRebuild();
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
            runChecked (w, dawcore::dockknobs::rackSurfaceCommand (w.getSession(), w.focusedNode, index, key, args));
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
        postToWindow (weak, [name] (DawComponent& w) { runChecked (w, dawcore::dockknobs::rackDrop (w.focusedNode, name)); });
    };

    view.onOpenRackDevice = [weak] (int index, int chain, const juce::String& device, int occurrence)
    {
        if (auto* w = weak.get())
            if (auto* rack = w->rackAt (index))
                w->openDeviceZoom (device, occurrence, dawrack::chainNodeId (*rack, chain));
    };

    view.onOpenRackPlugin = [weak] (int index, int chain, int position)
    {
        if (auto* w = weak.get())
            if (auto* hosted = dawcore::dockcommands::rackChainPlugin (w->getSession(), w->focusedNode, index, chain, position))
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
                runChecked (*w, command);
        };
    }

    view.onLoadInstrumentSample = [weak] (const juce::String& path)
    {
        auto* w = weak.get();
        const auto command = w != nullptr ? dawcore::dockcommands::loadInstrumentSample (w->getSession(), w->focusedNode, path)
                                          : std::nullopt;

        if (! command.has_value())
            return;

        runChecked (*w, command);
        w->buildTrackUI();
    };

    view.onChooseSample = [weak]
    {
        if (auto* w = weak.get(); w != nullptr && w->getEdit() != nullptr)
            if (auto* track = w->trackById (w->focusedNode))
                w->chooseSampleFor (track, -1);
    };

    // A file dropped on a pad: its sound replaced, or a new pad on a free note.
    view.onPadSample = [weak] (int note, const juce::String& path)
    {
        if (weak == nullptr)
            return;

        postToWindow (weak, [node = weak->focusedNode, note, path] (DawComponent& w)
        {
            runChecked (w, dawcore::dockcommands::padSample (w.getSession(), node, note, path));
        });
    };

    view.onRemovePad = [weak] (int note)
    {
        if (weak == nullptr)
            return;

        postToWindow (weak, [node = weak->focusedNode, note] (DawComponent& w)
        {
            runChecked (w, dawcore::dockcommands::removePad (w.getSession(), node, note));
        });
    };

    view.onAuditionNote = [weak] (int note)
    {
        if (auto* w = weak.get())
            runChecked (*w, dawcore::dockcommands::auditionNote (w->getSession(), w->focusedNode, note));
    };

    // Of the MIDI devices only the arpeggiator is added from the dock.
    view.onAddArp = [weak] (const juce::String& type)
    {
        postToWindow (weak, [type] (DawComponent& w)
        {
            if (type != "arp")
                return;

            runChecked (w, dawcore::dockcommands::addMidiDevice (w.focusedNode, type));
            rebuildDock (w);
        });
    };

    view.onRemovePlugin = [weak] (int index, const juce::String& name)
    {
        postToWindow (weak, [index, name] (DawComponent& w)
        {
            const auto command = dawcore::dockcommands::removePlugin (w.focusedNode, index, name);

            if (! command.has_value())
                return;

            runChecked (w, command);
            rebuildDock (w);
        });
    };

    view.onWrapInRack = [weak] (bool parallel)
    {
        postToWindow (weak, [parallel] (DawComponent& w)
        {
            run (w, dawcore::dockcommands::wrapInRack (w.focusedNode, parallel));
            rebuildDock (w);
        });
    };

    view.onUngroupRack = [weak] (int index)
    {
        postToWindow (weak, [index] (DawComponent& w)
        {
            const auto reply = run (w, dawcore::dockcommands::ungroupRack (w.getSession(), w.focusedNode, index));

            if (const auto line = dawcore::dockcommands::failureLine (reply, "could not ungroup"); line.isNotEmpty())
                w.sayStatus (line);
        });
    };

    for (auto [member, quarantine] : { std::pair { &DeviceChainView::onTrustPlugin, false },
                                       std::pair { &DeviceChainView::onQuarantinePlugin, true } })
    {
        view.*member = [weak, quarantine = quarantine] (const juce::String& name)
        {
            postToWindow (weak, [quarantine, name] (DawComponent& w)
            {
                run (w, dawcore::dockcommands::trustPlugin (name, quarantine));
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
        postToWindow (weak, [index, program] (DawComponent& w) { run (w, dawcore::dockcommands::setProgram (w.focusedNode, index, program)); });
    };

    view.pluginSidechain = [weak] (int index)
    {
        auto* w = weak.get();
        return dawcore::hostedchoices::sidechainOf (w != nullptr ? &w->getSession().tracks() : nullptr,
                                                    w != nullptr ? w->focusedNode : juce::String(), index);
    };

    view.onSetPluginSidechain = [weak] (int index, const juce::String& source)
    {
        postToWindow (weak, [index, source] (DawComponent& w) { run (w, dawcore::dockcommands::setSidechain (w.focusedNode, index, source)); });
    };
}
