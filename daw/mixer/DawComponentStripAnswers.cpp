// The session window's answers to its mixer strips: what each callback of a strip does, by
// the strip's kind (track, group bus, FX return, VCA, master), and the node selection a strip
// click makes (the session's, daw/core/SelectionClicks.h). What the strips read of their
// channel and the co-edits they send are the session's (daw/core/ChannelReads.h).
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/SelectionClicks.h"
#include "daw/core/VarObjects.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PopupMenus.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VCAPlugin.h"

namespace
{
    namespace te = tracktion::engine;

    using StripKind = dawcore::channelreads::ChannelKind;

    /** The name after the first ":" of a bus, return or VCA key. */
    juce::String afterColon (const juce::String& key)   { return key.fromFirstOccurrenceOf (":", false, false); }
}

//==============================================================================
void DawComponent::selectNodeMods (const juce::String& key, const juce::ModifierKeys& modifiers)
{
    const auto rows = trackHeads != nullptr ? headRowIds() : juce::StringArray();
    const dawcore::selectionclicks::Click how { modifiers.isShiftDown(), modifiers.isCtrlDown() || modifiers.isCommandDown(),
                                                selectingByClips };
    applyFocus (dawcore::selectionclicks::click (session->selection(), rows, key, how));
}

void DawComponent::takeKeysFromTextField()
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<juce::TextEditor*> (c) == nullptr)
            continue;

        if (arrangeView != nullptr && arrangeView->isShowing())
            arrangeView->grabKeyboardFocus();
        else if (isShowing())
            grabKeyboardFocus();

        return;
    }
}

bool DawComponent::stripMetersLive (const juce::String& key) const
{
    return dawcore::channelreads::metersLive (*session, key);
}

void DawComponent::openStripDevice (const juce::String& key, const juce::String& type)
{
    selectNode (key);

    // The zoomed device view of a type is the chain views' own; until it exists a chip's
    // double-click only selects its strip.
    if (type.isNotEmpty())
        return;

    if (! dockShown)
    {
        dockShown = true;
        updateView();
    }
}

void DawComponent::showStripAddDeviceMenu (ChannelStrip& strip, juce::Rectangle<int> slot)
{
    const auto key = strip.key;
    const auto types = DeviceChainView::addableTypesFor (key);
    juce::PopupMenu menu;

    for (int i = 0; i < types.size(); ++i)
        menu.addItem (i + 1, types[i]);

    menu.showMenuAsync (menus::under (strip.localAreaToGlobal (slot)),
                        [weak = weakSelf, types, key] (int picked)
                        {
                            auto* w = weak.get();

                            if (w == nullptr || picked < 1 || picked > types.size() || w->deviceView == nullptr)
                                return;

                            w->invokeChecked (dawcmd::idForKey ("device.add"),
                                              dawcore::objectOf ({ { "track", key }, { "type", types[picked - 1] } }));
                        });
}

float DawComponent::vcaGainOf (const juce::String& vcaName) const
{
    return dawcore::channelreads::vcaGainDb (*session, vcaName);
}

//==============================================================================
void DawComponent::installStripAnswers (ChannelStrip& strip)
{
    const auto key = strip.key;
    const auto kind = dawcore::channelreads::kindOf (key);
    const auto name = afterColon (key);
    const bool hasChainAnswers = kind != StripKind::vca;
    auto* self = this;

    auto command = [self] (const char* commandKey, juce::var args, bool checked)
    {
        const auto id = dawcmd::idForKey (commandKey);
        return checked ? self->invokeChecked (id, args) : self->invokeCommand (id, args);
    };

    // Every kind.
    strip.onTouched = [self, key]
    {
        if (self->applyingStripGroupDrag)
            return;

        self->trackSelectionMark = false;
        self->focusNode (key);
    };

    strip.levelHistoryShown = ioFoldedStrips.contains (key);
    strip.onLevelHistoryChanged = [self, key] (bool shown)
    {
        if (shown)
            self->ioFoldedStrips.addIfNotAlreadyThere (key);
        else
            self->ioFoldedStrips.removeString (key);
    };

    strip.onSelect = [self, key]
    {
        self->takeKeysFromTextField();
        self->trackSelectionMark = true;

        if (auto* arrange = self->arrangeView.get())
        {
            arrange->clearClipSelection();

            if (arrange->timeSelection.active)
            {
                arrange->timeSelection.active = false;
                arrange->repaint();
            }
        }

        self->selectNodeMods (key, juce::ModifierKeys::getCurrentModifiersRealtime());
    };

    strip.metersLive = [self, key] { return self->stripMetersLive (key); };
    strip.automationArmed = [self] { return self->arrangeView != nullptr && self->arrangeView->automationEdit; };
    strip.canFreeze = [self, key] { return dawcore::channelreads::canFreeze (*self->session, key); };
    strip.onOpenDevice = [self, key] (const juce::String& type) { self->openStripDevice (key, type); };
    strip.onContextMenu = [self, key] { self->showTrackMenu (key, true); };

    if (kind != StripKind::vca)
    {
        strip.onCoedit = [self, key] (const juce::String& text) { dawcore::channelflags::coedit (*self->session, key, text); };

        strip.onAddDeviceAt = [self, s = &strip] (juce::Rectangle<int> slot) { self->showStripAddDeviceMenu (*s, slot); };
        strip.onDeviceDrop = [self, key] (const juce::String& description, bool altHeld)
        {
            self->handleDeviceDrop (description, key, altHeld);
        };
    }

    // Track, bus, return and master: the channel's delay and latency.
    if (hasChainAnswers)
    {
        strip.delayMs = [self, key] { return dawcore::channelreads::delayMs (*self->session, key); };
        strip.onDelay = [command, key] (double ms) { command ("track.set_delay", dawcore::objectOf ({ { "track", key }, { "delay_ms", ms } }), false); };
        strip.keepsLatency = [self, key] { return dawcore::channelreads::keepsLatency (*self->session, key); };
        strip.onKeepLatency = [command, key] (bool on) { command ("track.keep_latency", dawcore::objectOf ({ { "track", key }, { "on", on } }), false); };
        strip.showsKeepLatency = [self, key] { return dawcore::channelreads::showsKeepLatency (*self->session, key); };
        strip.sampleRate = [self] { return self->engine.getDeviceManager().getSampleRate(); };
    }

    // Track, bus and return: sends.
    if (kind == StripKind::track || kind == StripKind::bus || kind == StripKind::ret)
        strip.onSendLevel = [self, key] (const juce::String& target, float db) { self->setSendLive (key, target, db); };

    if (kind == StripKind::track || kind == StripKind::bus)
        strip.onFreeze = [command, key] (bool on) { command ("track.freeze", dawcore::objectOf ({ { "track", key }, { "on", on } }), true); };

    installRoutingAnswers (strip);
    installSoloAnswers (strip);

    // Kind by kind: renaming and the fields the window sets.
    switch (kind)
    {
        case StripKind::track:
            strip.renameText = key;
            strip.onRename = [self, key] (const juce::String& newName) { self->session->renameTrack (key, newName, nullptr); };
            strip.receivesMidi = [self, key] { return self->implicitArmTrackName.isNotEmpty() && self->implicitArmTrackName == key; };

            if (const auto bus = busOfTrack (key); bus.isNotEmpty())
                strip.groupTrack = channelById ("bus:" + bus);
            break;

        case StripKind::bus:
            strip.renameText = name;
            strip.onRename = [command, name] (const juce::String& newName)
            {
                command ("bus.rename", dawcore::objectOf ({ { "bus", name }, { "new_name", newName } }), true);
            };
            strip.hasFoldButton = true;
            strip.folded = foldedGroups.contains (name);
            strip.onFoldToggle = [self, name] { self->setGroupFolded (name, ! self->foldedGroups.contains (name)); };
            break;

        case StripKind::ret:
            strip.renameText = name;
            strip.onRename = [command, name] (const juce::String& newName)
            {
                command ("return.rename", dawcore::objectOf ({ { "id", name }, { "new_name", newName } }), true);
            };
            strip.onReturnLevel = [self, name] (float db) { self->setReturnLevelLive (name, db); };
            strip.onReturnTap = [command, name] (bool pre)
            {
                command ("return.set_prefader", dawcore::objectOf ({ { "id", name }, { "pre_fader", pre } }), true);
            };
            strip.returnIsPreFader = [self, name] { return self->returnIsPreFader (name); };

            if (const auto letter = dawcore::channelreads::returnLetter (*session, name); letter.isNotEmpty())
                strip.letter = letter;

            strip.setReturnControls (name, returnIsPreFader (name));
            break;

        case StripKind::vca:
            strip.renameText = name;
            strip.onRename = [command, name] (const juce::String& newName)
            {
                command ("vca.rename", dawcore::objectOf ({ { "name", name }, { "new_name", newName } }), false);
            };
            strip.setVcaControls ([self, name] { return self->vcaGainOf (name); },
                                  [command, name] (float db) { command ("vca.set", dawcore::objectOf ({ { "name", name }, { "gain_db", db } }), false); });
            break;

        case StripKind::master:
            // The engine keeps no master track: the master strip's colour stays its own.
            break;
    }
}
