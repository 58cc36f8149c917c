#include "daw/devices/DeviceViewWiring.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace device_view_wiring_detail
{
    /** The channel the dock shows: the focused one, else the master. */
    juce::String shownChannel (const DawComponent& window)
    {
        return window.focusedNode.isNotEmpty() ? window.focusedNode : juce::String ("master");
    }
}

void dawsession::wireDeviceViewCallbacks (DawComponent& window, DeviceChainView& view)
{
    using namespace device_view_wiring_detail;
    juce::WeakReference<DawComponent> weak (&window);
    juce::Component::SafePointer<DeviceChainView> safeView (&view);

    view.onStatus = [weak] (const juce::String& text)
    {
        if (auto* w = weak.get())
            w->sayStatus (text);
    };

    view.addRefusal = [weak]() -> juce::String
    {
        auto* w = weak.get();

        if (w == nullptr)
            return {};

        if (w->focusedNode.startsWith ("vca:"))
            return juce::String::fromUTF8 ("a VCA has no devices \xe2\x80\x94 it moves its members' faders. Select a track or a group.");

        return w->frozenRefusalFor (w->focusedNode, "a change to its devices");
    };

    // Each gesture of the view is one user edit: a transaction of its own, unless the
    // assistant's turn holds one open.
    view.onBeginUndo = [weak] (const juce::String& name)
    {
        if (auto* w = weak.get(); w != nullptr && w->getEdit() != nullptr)
            dawsession::openUserEditStep (w->getEdit()->getUndoManager(), name);
    };

    view.isInstrumentPlugin = [weak] (int index)
    {
        auto* w = weak.get();
        auto* track = w != nullptr ? w->channelById (w->focusedNode) : nullptr;
        auto* plugin = track != nullptr && juce::isPositiveAndBelow (index, track->pluginList.size())
                           ? track->pluginList[index] : nullptr;

        return plugin != nullptr && (plugin->isSynth() || plugin == dawsession::trackInstrument (*track));
    };

    view.onRemovePlugin = [weak, safeView] (int index, const juce::String& name)
    {
        juce::MessageManager::callAsync ([weak, safeView, index, name]
        {
            auto* w = weak.get();

            if (w == nullptr || w->focusedNode.isEmpty())
                return;

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", w->focusedNode);
            args->setProperty ("plugin", index);

            if (name.isNotEmpty())
                args->setProperty ("name", name);

            w->invokeChecked (dawcmd::idForKey ("plugin.remove"), juce::var (args));

            if (auto* v = safeView.getComponent())
                v->scheduleRebuild();
        });
    };

    view.onDeviceRemoved = [weak, safeView] (const juce::String& type, int occurrence)
    {
        if (auto* w = weak.get())
            dawsession::followDeviceRemoval (*w, safeView.getComponent(), type, occurrence);
    };

    view.onParamTouched = [weak] (juce::String chainKey, juce::String target)
    {
        if (auto* w = weak.get())
            dawsession::catchNativeParamForMacro (*w, chainKey, target);
    };

    // The modulators of the shown channel, and the transport the view's timer asks about.
    view.chainModifiers = [weak]() -> juce::var
    {
        auto* w = weak.get();
        auto* node = w != nullptr ? w->nodeForTrack (shownChannel (*w)) : nullptr;
        return node != nullptr ? node->getModifiersVar() : juce::var();
    };

    view.transportPlaying = [weak]
    {
        auto* w = weak.get();
        return w != nullptr && w->getEdit() != nullptr && w->getEdit()->getTransport().isPlaying();
    };

    // A command on the shown channel: the settings given, "track", and the target under its
    // name when there is one.
    auto channelCommand = [weak] (const char* key, const juce::var& settings, const char* targetName, const juce::String& target)
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        auto* args = new juce::DynamicObject();

        if (auto* from = settings.getDynamicObject())
            for (const auto& p : from->getProperties())
                args->setProperty (p.name, p.value);

        args->setProperty ("track", shownChannel (*w));

        if (target.isNotEmpty())
            args->setProperty (targetName, target);

        w->invokeChecked (dawcmd::idForKey (key), juce::var (args));
    };
    auto modifierCommand = [channelCommand] (const char* key, const juce::String& target, const juce::var& settings)
    {
        channelCommand (key, settings, "target", target);
    };

    view.onAddModifier = [modifierCommand] (const juce::String& target, double centre, double depth)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("shape", "sine");
        o->setProperty ("rate_hz", 1.0);
        o->setProperty ("depth", depth);
        o->setProperty ("center", centre);
        modifierCommand ("modifier.add", target, juce::var (o));
    };
    view.onPushModifier = [modifierCommand] (const juce::String& target, const juce::var& record)
    {
        modifierCommand ("modifier.add", target, record);
    };
    view.onClearModifier = [modifierCommand] (const juce::String& target) { modifierCommand ("modifier.clear", target, {}); };
    view.onMidiLearn = [channelCommand] (const juce::String& target) { channelCommand ("midi_learn.listen", {}, "param", target); };
    view.onMidiUnmap = [channelCommand] (const juce::String& target) { channelCommand ("midi_learn.unmap", {}, "param", target); };
}
