#include "daw/devices/DeviceViewWiring.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/SnapshotDevices.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/playback/TransportControl.h"

#include <array>
#include <cmath>

namespace te = tracktion::engine;

namespace device_view_wiring_detail
{
    using View = DeviceChainView;
    using FaceViews = dawwindow::SnapshotState::FaceViews;

    /** The zoom panel's chain view, when the panel is open. */
    const View* zoomViewOf (const DawComponent& window)
    {
        return dawsession::deviceZoomView (window);
    }

    /** The view is the zoom panel's and the panel is bound to a channel of its own. */
    bool pinnedZoom (const DawComponent& window, const View* view)
    {
        return view != nullptr && view == zoomViewOf (window) && window.dockOverlayNode.isNotEmpty();
    }

    /** The track of plug-in power, plug-in add, the audio-track test and the instrument:
        none on a pinned zoom view, else the focused channel (none when nothing is). */
    juce::String hostedTrackOf (const DawComponent& window, const View* view)
    {
        return pinnedZoom (window, view) ? juce::String() : window.focusedNode;
    }

    /** The channel of MIDI learn, modulators, the removal follow-up and the bound track: a
        pinned zoom view's own, else the focused one, else the master. */
    juce::String boundChannelOf (const DawComponent& window, const View* view)
    {
        if (pinnedZoom (window, view))
            return window.dockOverlayNode;

        return window.focusedNode.isNotEmpty() ? window.focusedNode : juce::String ("master");
    }

    /** MIDI learn acts only on a channel that is really chosen: never the master fallback. */
    juce::String learnChannelOf (const DawComponent& window, const View* view)
    {
        return pinnedZoom (window, view) || window.focusedNode.isNotEmpty() ? boundChannelOf (window, view) : juce::String();
    }

    juce::var argsOf (std::initializer_list<std::pair<const char*, juce::var>> fields, juce::var into = {})
    {
        if (into.getDynamicObject() == nullptr)
            into = juce::var (new juce::DynamicObject());

        for (const auto& [name, value] : fields)
            into.getDynamicObject()->setProperty (name, value);

        return into;
    }

    void scheduleRebuildOf (View* view)
    {
        if (view != nullptr)
            view->scheduleRebuild();
    }

    View* mutableZoomViewOf (DawComponent& window)
    {
        return dynamic_cast<View*> (window.dockOverlay.get());
    }

    /** Runs the action on a later turn of the message loop, when the window and the view
        are both still there. */
    template <typename Action>
    void postForView (DawComponent& window, View& view, Action&& action)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window),
                                          safeView = juce::Component::SafePointer<View> (&view),
                                          action = std::forward<Action> (action)]() mutable
        {
            auto* w = weak.get();
            auto* v = safeView.getComponent();

            if (w != nullptr && v != nullptr)
                action (*w, *v);
        });
    }

    /** One face switch the window keeps: the view's callback, the view's flag it seeds and
        the window's flag. */
    struct FaceFlag
    {
        std::function<void (bool)> View::* callback;
        bool View::* viewFlag;
        bool FaceViews::* windowFlag;
    };

    const std::array<FaceFlag, 11> faceFlags { {
        { &View::onCompScope, &View::compScope, &FaceViews::compScope },
        { &View::onGateTape, &View::gateTape, &FaceViews::gateTape },
        { &View::onMbTapes, &View::mbTapes, &FaceViews::multibandTapes },
        { &View::onSatCards, &View::satCards, &FaceViews::saturationCards },
        { &View::onOttTapes, &View::ottTapes, &FaceViews::ottTapes },
        { &View::onClipScope, &View::clipScope, &FaceViews::clipperScope },
        { &View::onOdScope, &View::odScope, &FaceViews::overdriveScope },
        { &View::onSatTape, &View::satTape, &FaceViews::saturationTape },
        { &View::onDelayTape, &View::delayTape, &FaceViews::delayTape },
        { &View::onRevTape, &View::revTape, &FaceViews::reverbTape },
        { &View::onIrPrint, &View::irPrint, &FaceViews::irPrint },
    } };
}

void dawsession::wireDeviceViewCallbacks (DawComponent& window, DeviceChainView& view)
{
    using namespace device_view_wiring_detail;
    juce::WeakReference<DawComponent> weak (&window);
    juce::Component::SafePointer<View> safeView (&view);
    const auto cmd = [] (const char* key) { return dawcmd::idForKey (key); };

    // 1: a hosted plug-in switched on or off.
    view.onPluginPower = [&window, &view, cmd] (int plugin, bool on, bool sameGesture)
    {
        postForView (window, view, [plugin, on, sameGesture, cmd] (DawComponent& w, View& v)
        {
            const auto track = hostedTrackOf (w, &v);

            if (track.isEmpty())
                return;

            auto args = argsOf ({ { "track", track }, { "plugin", plugin }, { "on", on } });

            if (sameGesture)
                args.getDynamicObject()->setProperty ("same_gesture", true);

            w.invokeChecked (cmd ("plugin.enable"), args);
            scheduleRebuildOf (w.deviceView.get());
            scheduleRebuildOf (mutableZoomViewOf (w));
        });
    };

    // 2: each gesture of the view is one user edit, a transaction of its own unless the
    // assistant's turn holds one open.
    view.onBeginUndo = [weak] (const juce::String& name)
    {
        if (auto* w = weak.get(); w != nullptr && w->getEdit() != nullptr)
            dawsession::openUserEditStep (w->getEdit()->getUndoManager(), name);
    };

    // 3: a device taken in the view: the snapshot's selection no longer names the channel.
    view.onSelectDevice = [weak]
    {
        if (auto* w = weak.get())
            w->trackFocusFlag = false;
    };

    // 4: a plug-in dropped or chosen for the track.
    view.onAddPlugin = [&window, &view, cmd] (const juce::String& name)
    {
        postForView (window, view, [name, cmd] (DawComponent& w, View& v)
        {
            const auto track = hostedTrackOf (w, &v);

            if (track.isEmpty())
            {
                w.sayStatus ("Select a track to host the plug-in on");
                return;
            }

            w.invokeChecked (cmd ("plugin.add"), argsOf ({ { "track", track }, { "name", name } }));
            scheduleRebuildOf (w.deviceView.get());
        });
    };

    // 4b: the hosted effects the add menu offers: the scanned ones, not quarantined, by name.
    view.addablePlugins = [weak]
    {
        juce::StringArray names;

        if (auto* w = weak.get())
            for (auto& d : editsnapshot::hostablePluginTypes (w->getEngine().getPluginManager().knownPluginList.getTypes()))
                if (! d.isInstrument && ! dawguard::isQuarantined (dawguard::defaultPaths(), d.name))
                    names.addIfNotAlreadyThere (d.name);

        names.sortNatural();
        return names;
    };

    // 5: whether the view's track takes audio (a MIDI track does not).
    view.isAudioTrackChain = [weak, safeView]
    {
        auto* w = weak.get();
        auto* track = w != nullptr ? w->trackById (hostedTrackOf (*w, safeView.getComponent())) : nullptr;
        return track != nullptr && ! dawsession::isMidiTrack (*track);
    };

    // 6: a built-in instrument for the track, from the add menu or a drop: the path every
    // instrument takes (the track's focus, its editor, the status line).
    view.onAddInstrument = [&window, &view] (const juce::String& word)
    {
        postForView (window, view, [word] (DawComponent& w, View& v)
        {
            if (const auto track = hostedTrackOf (w, &v); track.isNotEmpty())
                w.setInstrumentOnTrack (track, word);
        });
    };

    // 7: the view's selection grouped into a rack.
    view.onGroupSelected = [&window, &view]
    {
        postForView (window, view, [] (DawComponent& w, View& v)
        {
            w.groupSelectedDevices (&v);
        });
    };

    // 8, 9: MIDI learn of a device parameter.
    view.onMidiLearn = [weak, safeView, cmd] (const juce::String& target)
    {
        if (auto* w = weak.get())
            if (const auto track = learnChannelOf (*w, safeView.getComponent()); track.isNotEmpty())
                w->invokeCommand (cmd ("midi_learn.listen"), argsOf ({ { "track", track }, { "param", target } }));
    };

    view.onMidiUnmap = [weak, safeView, cmd] (const juce::String& target)
    {
        if (auto* w = weak.get())
            if (const auto track = learnChannelOf (*w, safeView.getComponent()); track.isNotEmpty())
                w->invokeCommand (cmd ("midi_learn.unmap"), argsOf ({ { "track", track }, { "param", target } }));
    };

    // 10: a parameter touched in the view, for an armed rack macro.
    view.onParamTouched = [weak] (juce::String chainKey, juce::String target)
    {
        if (auto* w = weak.get())
            w->catchNativeParamForMacro (chainKey, target);
    };

    // 11: the transport the view's timer asks about.
    view.transportPlaying = [weak]
    {
        auto* w = weak.get();
        return w != nullptr && w->getEdit() != nullptr && w->getEdit()->getTransport().isPlaying();
    };

    // 12 to 22: the faces' view switches, each seeded with the window's value.
    for (const auto& flag : faceFlags)
    {
        view.*flag.viewFlag = window.faceViews.*flag.windowFlag;
        view.*flag.callback = [weak, windowFlag = flag.windowFlag] (bool on)
        {
            if (auto* w = weak.get())
            {
                w->faceViews.*windowFlag = on;
                w->freshSnapshotOwed = true;
            }
        };
    }

    // 23: the width face's scope mode.
    view.widthScope = window.faceViews.widthScope;
    view.onWidthScope = [weak] (int mode)
    {
        if (auto* w = weak.get())
        {
            w->faceViews.widthScope = mode;
            w->freshSnapshotOwed = true;
        }
    };

    // 24: the spectrogram's picture, underlay and full switches, held by the window and
    // given to both views together.
    view.spectrogramPicture = window.spectrogramPicture;
    view.spectrogramUnder = window.spectrogramUnder;
    view.spectrogramFull = window.spectrogramFull;
    view.onSpectrogramView = [weak] (const juce::String& key, int value)
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        if (key == "picture")
            w->spectrogramPicture = value;
        else if (key == "under")
            w->spectrogramUnder = value;
        else
            w->spectrogramFull = value != 0;

        for (auto* v : { w->deviceView.get(), mutableZoomViewOf (*w) })
            if (v != nullptr)
                v->setSpectrogramView (w->spectrogramPicture, w->spectrogramUnder, w->spectrogramFull);

        w->freshSnapshotOwed = true;
    };

    // 25 to 27: the tempo, the playhead and the grid's bars.
    view.currentBpm = [weak]
    {
        auto* w = weak.get();
        auto* edit = w != nullptr ? w->getEdit() : nullptr;
        return edit != nullptr ? edit->tempoSequence.getBpmAt (edit->getTransport().getPosition()) : 0.0;
    };

    view.playheadTime = [weak]
    {
        auto* w = weak.get();
        auto* edit = w != nullptr ? w->getEdit() : nullptr;
        return edit != nullptr ? edit->getTransport().getPosition().inSeconds() : 0.0;
    };

    view.barBeatOf = [weak] (double seconds)
    {
        auto* w = weak.get();
        return dawsession::barBeatOf (w != nullptr ? w->getEdit() : nullptr, seconds);
    };

    // 28, 29: a modulator added on a target, or the track's (or one target's) cleared.
    view.onAddModifier = [weak, safeView, cmd] (const juce::String& target, double centre, double depth)
    {
        if (auto* w = weak.get())
            w->invokeCommand (cmd ("modifier.add"), argsOf ({ { "track", boundChannelOf (*w, safeView.getComponent()) },
                                                              { "target", target }, { "shape", "sine" }, { "rate_hz", 1.0 },
                                                              { "depth", depth }, { "center", centre } }));
    };

    view.onClearModifier = [weak, safeView, cmd] (const juce::String& target)
    {
        if (auto* w = weak.get())
        {
            auto args = argsOf ({ { "track", boundChannelOf (*w, safeView.getComponent()) } });

            if (target.isNotEmpty())
                args.getDynamicObject()->setProperty ("target", target);

            w->invokeCommand (cmd ("modifier.clear"), args);
        }
    };

    // 30: a built-in device left the chain: what drove later devices of its type (rides and
    // rack macro rows) moves down one occurrence with them, the folds of both views follow and
    // the zoom panel keeps showing the same device.
    view.onDeviceRemoved = [weak, safeView] (const juce::String& type, int occurrence)
    {
        if (auto* w = weak.get())
            w->followDeviceRemoval (safeView.getComponent(), type, occurrence);
    };

    // A new view shows the reference bands at once: the zoom panel's view is wired before the
    // panel holds it, so it takes what the dock's view was just given.
    window.pushReferenceToEq();

    if (auto* dock = window.deviceView.get(); dock != nullptr && dock != &view)
        view.setReferenceBands (juce::Array<DeviceChainView::ReferenceBand> (dock->referenceBands.data(), (int) dock->referenceBands.size()),
                                dock->referenceName);

    // 31: the track the window binds to this view.
    view.hostTrackId = [weak, safeView]
    {
        auto* w = weak.get();
        return w != nullptr ? boundChannelOf (*w, safeView.getComponent()) : juce::String ("master");
    };

    // The shown track's name ("master" for the master): the key of the assistant's glow on
    // the EQ bank's bands.
    view.currentTrackName = [weak, safeView]
    {
        auto* w = weak.get();
        return w != nullptr ? boundChannelOf (*w, safeView.getComponent()) : juce::String ("master");
    };

    // 32: the assistant's last change undone.
    view.onUndoAgent = [weak, cmd]
    {
        if (auto* w = weak.get())
            w->invokeCommand (cmd ("edit.undo"), argsOf ({ { "expect_agent", true } }));
    };

    // 33: a modulator with settings of the view's own.
    view.onPushModifier = [weak, safeView, cmd] (const juce::String& target, const juce::var& settings)
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        // The settings are copied: the view keeps its own object.
        juce::var args (new juce::DynamicObject());

        if (auto* from = settings.getDynamicObject())
            for (const auto& p : from->getProperties())
                args.getDynamicObject()->setProperty (p.name, p.value);

        w->invokeCommand (cmd ("modifier.add"), argsOf ({ { "track", boundChannelOf (*w, safeView.getComponent()) }, { "target", target } }, args));
    };

    // 34: the modulators of the view's track.
    view.chainModifiers = [weak, safeView]() -> juce::var
    {
        auto* w = weak.get();
        auto* node = w != nullptr ? w->nodeForTrack (boundChannelOf (*w, safeView.getComponent())) : nullptr;
        return node != nullptr ? node->getModifiersVar() : juce::var();
    };

    // 35: the status line.
    view.onStatus = [weak] (const juce::String& text)
    {
        if (auto* w = weak.get())
            w->sayStatus (text);
    };

    // 36: the window's refusal of device changes, judged on the focused channel.
    view.addRefusal = [weak]() -> juce::String
    {
        auto* w = weak.get();

        if (w == nullptr)
            return {};

        if (w->focusedNode.startsWith ("vca:"))
            return juce::String::fromUTF8 ("a VCA has no devices \xe2\x80\x94 it moves its members' faders. Select a track or a group.");

        return w->frozenRefusalFor (w->focusedNode, "a change to its devices");
    };

    // 37: a channel's colour as the window shows it.
    view.trackColour = [weak] (const juce::String& id)
    {
        auto* w = weak.get();
        return w != nullptr ? w->effectiveTrackColour (id) : juce::Colours::transparentBlack;
    };

    // 38: the tracks a side-chain key may come from: every audio track in edit order but
    // buses, returns, the null sink and the asking chain's own.
    view.keySourceNames = [weak] (const juce::String& own)
    {
        juce::StringArray names;
        auto* w = weak.get();

        if (w == nullptr || w->getEdit() == nullptr)
            return names;

        for (auto* track : te::getAudioTracks (*w->getEdit()))
        {
            const auto name = track->getName();

            if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null" && name != own)
                names.add (name);
        }

        return names;
    };

    // 39, 40: the key of a duck and of an auto filter.
    view.onDuckKey = [weak, cmd] (const juce::String& stem, const juce::String& key)
    {
        if (auto* w = weak.get())
            w->invokeChecked (cmd ("duck.set_key"), argsOf ({ { "stem", stem }, { "key", key } }));
    };

    view.onFilterKey = [weak, cmd] (const juce::String& track, const juce::String& key)
    {
        if (auto* w = weak.get())
            w->invokeChecked (cmd ("auto_filter.set_key"), argsOf ({ { "track", track }, { "key", key } }));
    };

    // 41: a brief for the assistant: kept as the last one (a retry sends it again) and run.
    view.onAskAgent = [weak, cmd] (const juce::String& brief)
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        w->lastChatMessage = brief;

        if (w->engineerPanel != nullptr)
            w->engineerPanel->append (juce::String::fromUTF8 ("\xc2\xb7 sidechain scan\xe2\x80\xa6"));

        w->invokeCommand (cmd ("agent.run"), juce::var (new juce::DynamicObject()));
    };

    // Beside the wiring: whether a hosted plug-in is the track's instrument.
    view.isInstrumentPlugin = [weak] (int index)
    {
        auto* w = weak.get();
        auto* track = w != nullptr ? w->channelById (w->focusedNode) : nullptr;
        auto* plugin = track != nullptr && juce::isPositiveAndBelow (index, track->pluginList.size())
                           ? track->pluginList[index] : nullptr;

        return plugin != nullptr && (plugin->isSynth() || plugin == dawsession::trackInstrument (*track));
    };
}

juce::String dawsession::deviceViewChannel (const DawComponent& window, const DeviceChainView* view)
{
    return device_view_wiring_detail::boundChannelOf (window, view);
}
