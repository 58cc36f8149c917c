/*
 * Copies the state of the engine's devices and controllers, and of an edit's controller mappings,
 * into plain records. The lists that need one record per device share collectDevices, which takes
 * a count, a getter and a converter. The others loop themselves because they filter, look at
 * neighbouring channels or gather from several objects. For mappings, parameterText supplies the
 * parameter's name and may also correct the track name that the caller has already set.
 */
#include "daw/snapshot/SessionDeviceLists.h"

#include "daw/instruments/SimplerPlugin.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/QuantisationTypes.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/OutputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/surfaces/ExternalController.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

namespace dawsession
{
    namespace te = tracktion::engine;

    namespace session_device_lists_detail
    {
        // Used both for the list of choices and for a device's current setting, so that what
        // midiInputInfo reports as "off" is also what the choices offer.
        static bool namesNoQuantise (const juce::String& name)
        {
            return name.isEmpty() || name.equalsIgnoreCase ("none") || name.equalsIgnoreCase ("(none)");
        }
    }

    juce::StringArray midiInputQuantizeChoices()
    {
        // "off" stands for the engine's "None"; the grids follow in the engine's order.
        juce::StringArray choices { "off" };

        // The engine's own word for no quantising is filtered out, since "off" already stands
        // first in the list.
        for (auto& name : te::quantisation::getTypeNames())
            if (! session_device_lists_detail::namesNoQuantise (name))
                choices.add (name);

        return choices;
    }

    // Translates the engine's conventions into those of the record: blocked channels become
    // allowed ones, and a note range with an open end becomes one that includes its last note.
    MidiInputInfo midiInputInfo (te::MidiInputDevice& device)
    {
        MidiInputInfo info;
        info.name = device.getName();
        info.enabled = device.isEnabled();

        auto disallowed = device.getDisallowedChannels();
        info.channels = 0;

        // Bit 0 stands for channel 1. If only channels 1 and 10 are allowed, the mask is 1 + 512 =
        // 513; with nothing blocked it is 65535.
        for (int n = 1; n <= 16; ++n)
            if (! disallowed[n - 1])
                info.channels |= 1 << (n - 1);

        info.forceChannel = device.getChannelToUse();

        auto range = device.getNoteFilterRange();
        info.noteLow = range.getStart();
        // The range's end is one past the last note, so 61 becomes 60 and 128 becomes 127. An end
        // of 0 or less gives 0 instead of -1, and anything above 128 is capped at 127.
        info.noteHigh = range.getEnd() <= 0 ? 0 : juce::jmin (range.getEnd(), 128) - 1;

        info.velocityOverride = device.isOverridingNoteVelocities();
        info.adjustMs = device.getManualAdjustmentMs();
        info.minLengthMs = device.getMinimumLengthMs();
        // Replacing is tested first and wins if the device reports both modes; "new" means neither
        // is set.
        info.recordMode = device.isReplacingExistingClips() ? "replace"
                        : device.isMergingRecordings() ? "merge" : "new";

        auto quantise = device.getQuantisationType();
        info.inputQuantise = session_device_lists_detail::namesNoQuantise (quantise) ? juce::String ("off") : quantise;
        info.mpe = device.isMPEDevice();
        return info;
    }

    namespace session_device_lists_detail
    {
        /** One record per device that exists among the first `count`, in index order. */
        template <typename Get, typename ToInfo>
        static auto collectDevices (int count, Get get, ToInfo toInfo)
        {
            // The call inside decltype is never run, it only yields the record type, so a count of
            // 0 is fine.
            std::vector<decltype (toInfo (*get (0)))> list;

            // A null device is skipped without leaving a gap, so a position in the result need not
            // equal the engine's device index.
            for (int i = 0; i < count; ++i)
                if (auto* device = get (i))
                    list.push_back (toInfo (*device));

            return list;
        }
    }

    std::vector<MidiInputInfo> midiInputs (te::Engine& engine)
    {
        auto& devices = engine.getDeviceManager();
        return session_device_lists_detail::collectDevices (
            devices.getNumMidiInDevices(), [&] (int i) { return devices.getMidiInDevice (i); },
            [] (te::MidiInputDevice& device) { return midiInputInfo (device); });
    }

    // Borrows the input record for outputs and sets only the name and the enabled flag. The other
    // fields keep the values a new MidiInputInfo starts with and say nothing about the output.
    std::vector<MidiInputInfo> midiOutputs (te::Engine& engine)
    {
        auto& devices = engine.getDeviceManager();
        return session_device_lists_detail::collectDevices (
            devices.getNumMidiOutDevices(), [&] (int i) { return devices.getMidiOutDevice (i); },
            [] (te::MidiOutputDevice& device)
            {
                MidiInputInfo info;
                info.name = device.getName();
                info.enabled = device.isEnabled();
                return info;
            });
    }

    // Disabled outputs are listed too, as the enabled state is not looked at here.
    std::vector<MidiSyncInfo> listMidiSync (te::Engine& engine)
    {
        auto& devices = engine.getDeviceManager();
        return session_device_lists_detail::collectDevices (
            devices.getNumMidiOutDevices(), [&] (int i) { return devices.getMidiOutDevice (i); },
            [] (te::MidiOutputDevice& device)
            {
                return MidiSyncInfo { device.getName(), device.isSendingClock(), device.isSendingTimecode(),
                                      device.isSendingMMC() };
            });
    }

    std::vector<ControlSurfaceInfo> listControlSurfaces (te::Engine& engine)
    {
        std::vector<ControlSurfaceInfo> list;

        for (auto* controller : engine.getExternalControllerManager().getControllers())
        {
            if (controller == nullptr)
                continue;

            // Read once because the record takes it twice, so both fields hold the same value.
            auto enabled = controller->isEnabled();
            // Index 0 asks for the controller's first input and first back channel; further ones
            // are not reported.
            list.push_back ({ controller->getName(), enabled, controller->getMidiInputDevice (0),
                              controller->getBackChannelDevice (0), enabled });
        }

        return list;
    }

    std::vector<WaveInputInfo> listWaveInputs (te::Engine& engine)
    {
        auto& devices = engine.getDeviceManager();
        return session_device_lists_detail::collectDevices (
            devices.getNumWaveInDevices(), [&] (int i) { return devices.getWaveInDevice (i); },
            [] (te::WaveInputDevice& device) { return WaveInputInfo { device.getName(), device.isEnabled() }; });
    }

    // Lists the channels of the audio device that is open now, not the engine's wave inputs, so
    // there is one row per physical channel name.
    std::vector<AudioInChannelInfo> listAudioInChannels (te::Engine& engine)
    {
        std::vector<AudioInChannelInfo> list;
        auto& devices = engine.getDeviceManager();
        auto* device = devices.getCurrentAudioDevice();

        // Without an open audio device there are no channel names to ask for, and the list is
        // empty.
        if (device == nullptr)
            return list;

        auto names = device->getInputChannelNames();
        auto& pairs = devices.getStereoInputPairs();

        for (int i = 0; i < names.size(); ++i)
        {
            // The last channel has no neighbour to pair with. With three channels, 0 and 1 both
            // look up pairs[0], while 2 stops at canPair and never reads the pairs.
            auto canPair = i < names.size() - 1;
            list.push_back ({ names[i], i, devices.isDeviceInEnabled (i), canPair && pairs[i / 2], canPair });
        }

        return list;
    }

    // Disabled and MIDI outputs are left out, so a position in this list is not the engine's
    // output index; the device ID identifies the output.
    std::vector<AudioOutInfo> listAudioOutputs (te::Engine& engine)
    {
        std::vector<AudioOutInfo> list;
        auto& devices = engine.getDeviceManager();

        for (int i = 0; i < devices.getNumOutputDevices(); ++i)
            if (auto* device = devices.getOutputDeviceAt (i))
                if (device->isEnabled() && ! device->isMidi())
                    list.push_back ({ device->getDeviceID(), device->getName() });

        return list;
    }

    namespace session_device_lists_detail
    {
        /** The last audio track (in edit order) that holds an instance of the rack type. */
        static te::AudioTrack* lastTrackWithRack (te::Edit& edit, te::RackType& rack)
        {
            te::AudioTrack* found = nullptr;

            for (auto* track : te::getAudioTracks (edit))
                for (auto* plugin : track->pluginList)
                    if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                        if (instance->getRackType().get() == &rack)
                            found = track;

            return found;
        }

        /** Names the parameter as the assistant's commands name it; may move the track to
            the one that holds a macro's rack. */
        static juce::String parameterText (te::Edit& edit, te::AutomatableParameter& parameter, juce::String& track)
        {
            // Macros are looked for before anything else, so a parameter that is a rack's macro is
            // named after the rack, whatever plug-in it may report.
            auto& racks = edit.getRackList();

            for (int i = 0; i < racks.size(); ++i)
            {
                auto rack = racks.getRackType (i);

                if (rack == nullptr)
                    continue;

                auto macros = rack->getMacroParameters();

                for (int n = 0; n < macros.size(); ++n)
                {
                    if (macros[n] == &parameter)
                    {
                        // If no audio track holds the rack, the name that the caller passed in
                        // stays.
                        if (auto* holder = lastTrackWithRack (edit, *rack))
                            track = holder->getName();

                        // The number counts from 0: the third macro of a rack named Drums becomes
                        // "macro:Drums#2".
                        return "macro:" + rack->getName() + "#" + juce::String (n);
                    }
                }
            }

            auto* plugin = parameter.getPlugin();

            if (plugin == nullptr)
                return parameter.paramID;

            auto type = plugin->getPluginType();

            // The name needs the plug-in's position in its track: parameter "x" of the third
            // plug-in becomes "plugin#2.x". When the owner is not an audio track, the code goes on
            // and ends with the bare parameter ID.
            if (type == "vst")
                if (auto* owner = dynamic_cast<te::AudioTrack*> (plugin->getOwnerTrack()))
                    return "plugin#" + juce::String (owner->pluginList.indexOf (plugin)) + "." + parameter.paramID;

            // These types are addressed as the track's instrument, so no position in the plug-in
            // list is given.
            if (type == "4osc" || type == te::SimplerPlugin::xmlTypeName)
                return "instrument." + parameter.paramID;

            return parameter.paramID;
        }
    }

    // Gives one row per mapping that has a parameter and a controller ID in the accepted range, in
    // the order of the edit's mappings.
    std::vector<MidiMapping> listMidiMappings (te::Edit& edit)
    {
        std::vector<MidiMapping> list;
        auto& mappings = edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
        {
            auto& mapping = mappings.getMapping (i);

            // Other IDs are skipped, which keeps the subtraction below within 0 to 65535: 0x10007
            // becomes controller 7.
            if (mapping.parameter == nullptr || mapping.controllerID < 0x10000 || mapping.controllerID > 0x1ffff)
                continue;

            auto* plugin = mapping.parameter->getPlugin();
            auto* owner = plugin != nullptr ? plugin->getOwnerTrack() : nullptr;

            MidiMapping row;
            // A parameter without a plug-in, or whose plug-in has no owner track, is filed under
            // "master".
            row.track = owner != nullptr ? owner->getName() : juce::String ("master");
            // The track must be set before this call, because it goes in by reference and is
            // replaced when the parameter is a macro of a rack that an audio track holds.
            row.parameter = session_device_lists_detail::parameterText (edit, *mapping.parameter, row.track);
            row.controller = mapping.controllerID - 0x10000;
            row.channel = mapping.channel;
            list.push_back (row);
        }

        return list;
    }
}
