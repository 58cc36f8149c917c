/*
 * Turns the engine's device, MIDI and plugin state into juce::var objects and arrays that become
 * keys of a snapshot. The listing helpers ask dawsession for plain records and pass them through
 * listVar, which builds one value per record, mostly with objectVar. deviceKeysInto runs these
 * helpers for one edit and writes their results into the caller's object. The plugin list and the
 * plugin guard record are built by separate functions that deviceKeysInto does not call. Nothing
 * is cached here: each call reads the state it is given again.
 */
#include "daw/snapshot/SnapshotDevices.h"

#include "daw/plugins/PluginStartupCheck.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SessionDeviceLists.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"

namespace editsnapshot
{
    namespace te = tracktion::engine;

    namespace snapshot_devices_detail
    {
        // Upper limit on the entries in "available_plugins", applied after hostablePluginTypes has
        // filtered the list.
        static constexpr int maxListedPlugins = 200;

        // Builds the record of one MIDI input. Some settings are written only when they are in
        // effect, so a reader must take a missing "force_channel", "min_length_ms" or "mpe" as
        // off.
        static juce::var midiInputVar (const dawsession::MidiInputInfo& info, const juce::var& choices)
        {
            // The raw pointer has no owner until juce::var (out) takes a reference at the end, so
            // an early return added in between would leak the object.
            auto* out = new juce::DynamicObject();
            out->setProperty ("name", info.name);
            out->setProperty ("enabled", info.enabled);

            juce::Array<juce::var> channels;

            // Bit 0 of the mask stands for channel 1, so a mask of 5 (bits 0 and 2) gives [1, 3].
            // A mask of 0 gives an empty array, and bits above 15 are ignored.
            for (int bit = 0; bit < 16; ++bit)
                if ((info.channels & (1 << bit)) != 0)
                    channels.add (bit + 1);

            out->setProperty ("channels", channels);

            // Zero or less means no channel is forced, and the key is then left out.
            if (info.forceChannel > 0)
                out->setProperty ("force_channel", info.forceChannel);

            out->setProperty ("note_low", info.noteLow);
            out->setProperty ("note_high", info.noteHigh);
            out->setProperty ("velocity_override", info.velocityOverride);
            out->setProperty ("adjust_ms", info.adjustMs);

            if (info.minLengthMs > 0.0)
                out->setProperty ("min_length_ms", info.minLengthMs);

            out->setProperty ("record_mode", info.recordMode);
            out->setProperty ("input_quantize", info.inputQuantise);
            out->setProperty ("quantize_choices", choices);

            if (info.mpe)
                out->setProperty ("mpe", true);

            return juce::var (out);
        }

        /** An object of the given keys and values, in that order. */
        static juce::var objectVar (std::initializer_list<std::pair<const char*, juce::var>> properties)
        {
            auto* out = new juce::DynamicObject();

            for (auto& [key, value] : properties)
                out->setProperty (key, value);

            return juce::var (out);
        }

        /** One value per item of a listing, in its order. */
        template <typename Items, typename ToVar>
        static juce::var listVar (const Items& items, ToVar toVar)
        {
            juce::Array<juce::var> list;

            for (auto& item : items)
                list.add (toVar (item));

            return list;
        }

        static juce::var midiInputsVar (te::Engine& engine)
        {
            // The choices are fetched once and used for every input. The lambda may capture them
            // by reference because listVar has finished with it before this function returns.
            auto choices = juce::var (dawsession::midiInputQuantizeChoices());
            return listVar (dawsession::midiInputs (engine), [&] (auto& info) { return midiInputVar (info, choices); });
        }

        static juce::var midiOutputsVar (te::Engine& engine)
        {
            return listVar (dawsession::midiOutputs (engine), [] (auto& info)
                            { return objectVar ({ { "name", info.name }, { "enabled", info.enabled } }); });
        }

        static juce::var midiSyncVar (te::Engine& engine)
        {
            return listVar (dawsession::listMidiSync (engine), [] (auto& info)
                            { return objectVar ({ { "device", info.device }, { "clock", info.clock },
                                                  { "timecode", info.timecode }, { "mmc", info.mmc } }); });
        }

        static juce::var controlSurfacesVar (te::Engine& engine)
        {
            return listVar (dawsession::listControlSurfaces (engine), [] (auto& info)
                            { return objectVar ({ { "name", info.name }, { "enabled", info.enabled },
                                                  { "midi_in", info.midiIn }, { "midi_out", info.midiOut },
                                                  { "connected", info.connected } }); });
        }

        static juce::var oscVar (te::Engine& engine)
        {
            // The binding goes by position: the first member is the enabled state, the second the
            // port.
            auto [enabled, port] = dawsession::getOscConfig (engine);
            return objectVar ({ { "enabled", enabled }, { "port", port } });
        }

        static juce::var audioInputsVar (te::Engine& engine)
        {
            return listVar (dawsession::listWaveInputs (engine), [] (auto& info)
                            { return objectVar ({ { "name", info.name }, { "enabled", info.enabled } }); });
        }

        static juce::var audioInChannelsVar (te::Engine& engine)
        {
            return listVar (dawsession::listAudioInChannels (engine), [] (auto& info)
                            { return objectVar ({ { "name", info.name }, { "channel", info.channel },
                                                  { "enabled", info.enabled }, { "stereo_pair", info.stereoPair },
                                                  { "can_pair", info.canPair } }); });
        }

        static juce::var audioOutputsVar (te::Engine& engine)
        {
            return listVar (dawsession::listAudioOutputs (engine), [] (auto& info)
                            { return objectVar ({ { "id", info.id }, { "name", info.name } }); });
        }

        // Takes the edit where the other listings take the engine, because the mappings are looked
        // up per edit.
        static juce::var midiMappingsVar (te::Edit& edit)
        {
            return listVar (dawsession::listMidiMappings (edit), [] (auto& mapping)
                            { return objectVar ({ { "track", mapping.track }, { "param", mapping.parameter },
                                                  { "cc", mapping.controller }, { "channel", mapping.channel } }); });
        }

        // Converts a sample count to rounded milliseconds: 256 samples at 48000 Hz are 5.33 ms
        // before rounding. A rate of 0, which audioDeviceVar passes when no device is open, gives
        // 0.0 and avoids the division.
        static double latencyMs (int samples, double rate)
        {
            return rate > 0.0 ? roundAway (samples * 1000.0 / rate, 1) : 0.0;
        }
    }

    // Copies the descriptions that pass the filter, keeping their order; the input list is left
    // untouched.
    juce::Array<juce::PluginDescription> hostablePluginTypes (const juce::Array<juce::PluginDescription>& all)
    {
        juce::Array<juce::PluginDescription> hostable;

        for (auto& description : all)
        {
            // Either test alone excludes an entry. The first needs both name and manufacturer to
            // match exactly, so a plugin of the same name from another maker stays listed. The
            // second looks only for a piece of text in the identifier, whatever the name says.
            auto ownPlugin = description.name == "QUORVEL" && description.manufacturerName == "QUORVEL";
            auto ownAudioUnit = description.fileOrIdentifier.contains (",Pvr1,Pvrg");

            if (! ownPlugin && ! ownAudioUnit)
                hostable.add (description);
        }

        return hostable;
    }

    void availablePluginsInto (juce::DynamicObject& snapshot, const juce::Array<juce::PluginDescription>& all)
    {
        using namespace snapshot_devices_detail;
        auto hostable = hostablePluginTypes (all);

        // The total is written only when the list gets cut: 250 hostable plugins give a total of
        // 250 and 200 entries, while exactly 200 give no total. An older total is not removed
        // here, so its absence means a complete list only if the snapshot object started without
        // one.
        if (hostable.size() > maxListedPlugins)
            snapshot.setProperty ("available_plugins_total", hostable.size());

        juce::Array<juce::var> list;

        for (int i = 0; i < juce::jmin (hostable.size(), maxListedPlugins); ++i)
        {
            auto& description = hostable.getReference (i);
            auto* out = new juce::DynamicObject();
            out->setProperty ("name", description.name);
            out->setProperty ("format", description.pluginFormatName);
            out->setProperty ("manufacturer", description.manufacturerName);

            // Written only for instruments; a missing key means the plugin is not one.
            if (description.isInstrument)
                out->setProperty ("instrument", true);

            list.add (juce::var (out));
        }

        snapshot.setProperty ("available_plugins", list);
    }

    // "quarantined", "suspects" and "last_exit_clean" are present in each record, the first two as
    // arrays even when empty. The keys about lost files appear only when there is something to
    // tell.
    juce::var pluginGuardVar (const juce::StringArray& quarantine, const dawguard::StartupReport& report)
    {
        using namespace snapshot_devices_detail;
        auto* out = new juce::DynamicObject();
        out->setProperty ("quarantined", juce::var (quarantine));
        out->setProperty ("suspects", juce::var (report.suspects));
        // Inverted on the way out: a pedalFound of true is reported as an exit that was not clean.
        out->setProperty ("last_exit_clean", ! report.pedalFound);

        if (! report.lostFiles.isEmpty())
        {
            out->setProperty ("last_exit_lost_files", juce::var (report.lostFiles));

            // Nested on purpose under the lost files: a savedWorkIn without any lost file is not
            // reported.
            if (report.savedWorkIn.isNotEmpty())
                out->setProperty ("last_exit_unsaved_work_saved_in", report.savedWorkIn);
        }

        return juce::var (out);
    }

    // With no open device the record keeps all its keys: name and type are empty and the latencies
    // are 0.0, while rate and block size are still whatever the device manager returns.
    juce::var audioDeviceVar (te::Engine& engine)
    {
        using namespace snapshot_devices_detail;
        auto& devices = engine.getDeviceManager();
        auto* device = devices.getCurrentAudioDevice();

        auto rate = devices.getSampleRate();
        auto block = devices.getBlockSize();
        // Latencies are converted with the device's own rate, whereas "buffer_ms" below uses the
        // rate from the device manager. The 0.0 fallback is never divided by, since latencyMs
        // checks for it.
        auto deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
        auto inMs = device != nullptr ? latencyMs (device->getInputLatencyInSamples(), deviceRate) : 0.0;
        auto outMs = device != nullptr ? latencyMs (device->getOutputLatencyInSamples(), deviceRate) : 0.0;

        auto* out = new juce::DynamicObject();
        out->setProperty ("name", device != nullptr ? device->getName() : juce::String());
        out->setProperty ("type", device != nullptr ? devices.deviceManager.getCurrentAudioDeviceType() : juce::String());
        out->setProperty ("sample_rate_hz", juce::roundToInt (rate));
        out->setProperty ("buffer_size", block);
        // A block of 512 at 48000 Hz is 10.67 ms before rounding; a rate of 0 gives 0.0.
        out->setProperty ("buffer_ms", rate > 0.0 ? roundAway (block * 1000.0 / rate, 1) : 0.0);
        out->setProperty ("input_latency_ms", inMs);
        out->setProperty ("output_latency_ms", outMs);
        // Adds the two figures already rounded above, so it agrees with the latencies shown beside
        // it but can differ slightly from rounding the exact sum.
        out->setProperty ("roundtrip_latency_ms", roundAway (inMs + outMs, 1));
        return juce::var (out);
    }

    // Writes into the caller's object, replacing values already stored under these keys and
    // leaving its other keys alone. The engine comes from the edit, so both always belong
    // together.
    void deviceKeysInto (juce::DynamicObject& snapshot, te::Edit& edit)
    {
        using namespace snapshot_devices_detail;
        auto& engine = edit.engine;
        snapshot.setProperty ("midi_inputs", midiInputsVar (engine));
        snapshot.setProperty ("midi_outputs", midiOutputsVar (engine));
        snapshot.setProperty ("midi_sync", midiSyncVar (engine));
        snapshot.setProperty ("control_surfaces", controlSurfacesVar (engine));
        snapshot.setProperty ("osc", oscVar (engine));
        snapshot.setProperty ("audio_inputs", audioInputsVar (engine));
        snapshot.setProperty ("audio_in_channels", audioInChannelsVar (engine));
        snapshot.setProperty ("audio_outputs", audioOutputsVar (engine));
        snapshot.setProperty ("midi_mappings", midiMappingsVar (edit));
        snapshot.setProperty ("audio_device", audioDeviceVar (engine));
    }
}
