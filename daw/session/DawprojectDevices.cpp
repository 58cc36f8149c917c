/*
 * Turns the device elements of each DAWproject channel into entries of the matching track's or
 * master's device chain. bringDawprojectDevices hands the Structure to bringChannels, which pairs
 * channels with tracks and calls bringChannel for each pair. There the built-in devices gather as
 * entries in file order, are held to their ranges and are appended to the chain in one step, while
 * plug-ins are hosted on the track as they are met. Settings pass through
 * dawprojectParameterValue, which converts units or falls back to a default. What fails or is
 * altered goes into the shared report.
 */
#include "DawprojectDevices.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackContents.h"
#include "daw/snapshot/SnapshotDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/io/PluginMarks.h"
#include "engine/io/dawproject/DAWprojectValues.h"
#include "engine/plugins/ExternalPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>

namespace te = tracktion::engine;

namespace dawproject_devices_detail
{
    /** Semitones count as MIDI note numbers do: 69 is 440 Hz. */
    double semitonesToHertz (double semitones)
    {
        // Twelve semitones double the frequency: 81 gives 440 * 2^(12/12) = 880 Hz, 57 gives 220
        // Hz.
        return 440.0 * std::pow (2.0, (semitones - 69.0) / 12.0);
    }

    // The entry must hold an object, as those from defaultDeviceEntry do; there is no null check.
    // The reference points into the entry's own shared object, so what is set through it shows in
    // the entry added to the list later.
    juce::DynamicObject& objectOf (juce::var& entry)
    {
        return *entry.getDynamicObject();
    }

    /** "<device> on <track>" as the reply names it. */
    juce::String deviceOn (const juce::XmlElement& device, const juce::String& trackName)
    {
        // The name falls back from deviceName to name to the element's tag, so a report line has
        // something to call the device even when the file names nothing.
        auto name = device.getStringAttribute ("deviceName", device.getStringAttribute ("name", device.getTagName()));
        juce::String kind;

        if (device.hasTagName ("Vst3Plugin"))
            kind = "VST3";
        else if (device.hasTagName ("Vst2Plugin"))
            kind = "VST2";
        else if (device.hasTagName ("ClapPlugin"))
            kind = "CLAP";
        else if (device.hasTagName ("AuPlugin"))
            kind = "AU";

        return name + (kind.isNotEmpty() ? " (" + kind + ")" : juce::String()) + " on " + trackName;
    }

    // A device or band counts as on unless the file says otherwise: a missing Enabled element, or
    // one without a value, gives true.
    bool isEnabled (const juce::XmlElement& element)
    {
        auto* enabled = element.getChildByName ("Enabled");
        return enabled == nullptr || enabled->getBoolAttribute ("value", true);
    }

    // The match is exact and case-sensitive. A type not listed here, an empty one included,
    // becomes a peak band rather than being dropped.
    const char* shapeFor (const juce::String& bandType)
    {
        if (bandType == "highPass")   return "hpf";
        if (bandType == "lowPass")    return "lpf";
        if (bandType == "bandPass")   return "bandpass";
        if (bandType == "highShelf")  return "high_shelf";
        if (bandType == "lowShelf")   return "low_shelf";
        if (bandType == "notch")      return "notch";
        return "peak";
    }

    /** A utility giving a device's input or output gain, which the chain's device lacks;
        none for 0 dB. */
    void gainStage (const juce::XmlElement& device, const char* element, juce::Array<juce::var>& out)
    {
        const auto dB = dawsession::dawprojectParameterValue (device.getChildByName (element), "decibel", 0.0);
        // The tolerance keeps a gain of practically 0 dB from adding a utility that would do
        // nothing.
        if (std::abs (dB) <= 1.0e-6)
            return;

        auto utility = defaultDeviceEntry ("utility");
        objectOf (utility).setProperty ("gain_db", dB);
        // The utility follows the device's own switch: with the device off, its input or output
        // gain must be off too, or the level would change.
        objectOf (utility).setProperty ("enabled", isEnabled (device));
        out.add (utility);
    }

    // One equaliser becomes a run of chain devices, one for each band, with the gains at either
    // end. An input gain of 3 dB, two bands and no output gain give utility, eq, eq. The order of
    // the calls is the order of the signal.
    void eqEntries (const juce::XmlElement& device, juce::Array<juce::var>& out)
    {
        gainStage (device, "InputGain", out);

        for (auto* band : device.getChildWithTagNameIterator ("Band"))
        {
            auto entry = defaultDeviceEntry ("eq");
            auto& o = objectOf (entry);
            const auto type = band->getStringAttribute ("type");
            o.setProperty ("shape", shapeFor (type));
            o.setProperty ("freq_hz", dawsession::dawprojectParameterValue (band->getChildByName ("Freq"), "hertz", 1000.0));
            o.setProperty ("gain_db", dawsession::dawprojectParameterValue (band->getChildByName ("Gain"), "decibel", 0.0));
            o.setProperty ("q", dawsession::dawprojectParameterValue (band->getChildByName ("Q"), "linear", 0.707));

            // A pass filter's order is its steepness: 6 dB per octave each.
            if (type == "highPass" || type == "lowPass")
                o.setProperty ("slope_db_oct", 6 * juce::jlimit (1, 16, band->getIntAttribute ("order", 2)));

            // The chain has no device that holds the bands together, so switching the whole
            // equaliser off has to be written into each band. A band is on only when both it and
            // its device are.
            o.setProperty ("enabled", isEnabled (*band) && isEnabled (device));
            out.add (entry);
        }

        gainStage (device, "OutputGain", out);
    }

    /** One setting of a chain device read from the device's parameter element. */
    struct Field
    {
        const char* key;
        const char* element;
        const char* unit;
    };

    /** A chain device of the type with the device's settings; what the device does not
        give keeps the new device's own value. */
    juce::var entryOf (const char* type, const juce::XmlElement& device, std::initializer_list<Field> fields)
    {
        auto entry = defaultDeviceEntry (type);
        auto& o = objectOf (entry);

        // The fallback is the value already in the entry, so the new device's default survives a
        // missing parameter or a unit that cannot be converted. An Attack of 0.01 seconds is set
        // as 10 ms.
        for (const auto& f : fields)
            o.setProperty (f.key, dawsession::dawprojectParameterValue (device.getChildByName (f.element), f.unit,
                                                                        (double) o.getProperty (f.key)));

        o.setProperty ("enabled", isEnabled (device));
        return entry;
    }

    void compressorEntries (const juce::XmlElement& device, juce::Array<juce::var>& out)
    {
        // The chain's compressor has no input gain of its own: a utility in front gives it.
        gainStage (device, "InputGain", out);

        // OutputGain becomes the compressor's makeup gain, so no utility follows it; adding one
        // would apply that gain twice.
        out.add (entryOf ("comp", device, { { "threshold_db", "Threshold", "decibel" }, { "ratio", "Ratio", "ratio" },
                                            { "attack_ms", "Attack", "ms" }, { "release_ms", "Release", "ms" },
                                            { "makeup_db", "OutputGain", "decibel" } }));
    }

    // Both gains and the threshold fold into a single entry, unlike the equaliser and compressor,
    // which put a utility in front for the input gain.
    void limiterEntries (const juce::XmlElement& device, juce::Array<juce::var>& out)
    {
        using dawsession::dawprojectParameterValue;
        const auto input = dawprojectParameterValue (device.getChildByName ("InputGain"), "decibel", 0.0);
        const auto output = dawprojectParameterValue (device.getChildByName ("OutputGain"), "decibel", 0.0);
        const auto threshold = dawprojectParameterValue (device.getChildByName ("Threshold"), "decibel", 0.0);

        // Below the threshold the signal passes with both gains; its peaks stop at the
        // threshold raised by the output gain.
        auto entry = defaultDeviceEntry ("limiter");
        auto& o = objectOf (entry);
        o.setProperty ("gain_db", input + output);
        // With input 6, threshold -3 and output 2 dB, the gain is 8 dB and the ceiling -3 + 2 =
        // -1. A threshold of -1 with output 4 would give 3 and is held at 0; this clamp adds no
        // note to the report.
        o.setProperty ("ceiling_dbtp", juce::jlimit (-60.0, 0.0, threshold + output));
        o.setProperty ("release_ms", dawprojectParameterValue (device.getChildByName ("Release"), "ms", 500.0));
        o.setProperty ("enabled", isEnabled (device));
        out.add (entry);
    }

    void gateEntries (const juce::XmlElement& device, juce::Array<juce::var>& out)
    {
        out.add (entryOf ("gate", device, { { "threshold_db", "Threshold", "decibel" }, { "ratio", "Ratio", "ratio" },
                                            { "attack_ms", "Attack", "ms" }, { "release_ms", "Release", "ms" },
                                            { "range_db", "Range", "decibel" } }));
    }

    /** The state file a VST3 device names in the archive, given to the hosted plug-in;
        false when there is one that could not be read or taken. */
    bool giveState (te::ExternalPlugin& hosted, const juce::XmlElement& device, const juce::File& archive)
    {
        // A device without a State element has nothing to restore, which counts as success and
        // leaves no note.
        auto* state = device.getChildByName ("State");
        if (state == nullptr || ! device.hasTagName ("Vst3Plugin"))
            return true;

        juce::ZipFile zip (archive);
        // Entry names in a zip use forward slashes, so a path written with backslashes is
        // converted before the lookup. A name that is not in the archive gives null, which ends as
        // a false result below.
        auto* entry = zip.getEntry (state->getStringAttribute ("path").replaceCharacter ('\\', '/'));
        std::unique_ptr<juce::InputStream> in (entry != nullptr && entry->uncompressedSize < 64 * 1024 * 1024
                                                   ? zip.createStreamForEntry (*entry) : nullptr);
        auto* instance = hosted.getAudioPluginInstance();
        if (in == nullptr || instance == nullptr)
            return false;

        juce::MemoryBlock data;
        // The read has the same 64 MB cap as the check above, because the size in the entry's
        // header is only what the archive states.
        in->readIntoMemoryBlock (data, 64 * 1024 * 1024);

        // Must stay a named local: it lives until the function returns and so spans the call that
        // sets the state.
        const te::PluginMarks::ScopedOnThisThread marked (hosted);
        return juce::VST3PluginFormat::setStateFromVSTPresetFile (instance, data);
    }

    /** The installed plug-in of the device's format and name, hosted on the track. */
    bool hostPlugin (te::Edit& edit, te::AudioTrack* track, const juce::XmlElement& device, const juce::File& archive,
                     dawsession::DawprojectImportReport& report)
    {
        // The master's channel comes with a null track, so its plug-ins are not hosted and
        // bringChannel reports them as left behind.
        if (track == nullptr)
            return false;

        // These are the names JUCE gives its plug-in formats, where VST2 is plain "VST". The last
        // branch takes the element for an AuPlugin, since the caller passes only the four plug-in
        // tags.
        const auto format = device.hasTagName ("Vst3Plugin") ? juce::String ("VST3")
                          : device.hasTagName ("Vst2Plugin") ? juce::String ("VST")
                          : device.hasTagName ("ClapPlugin") ? juce::String ("CLAP")
                                                             : juce::String ("AudioUnit");
        const auto name = device.getStringAttribute ("deviceName");

        for (auto& type : editsnapshot::hostablePluginTypes (edit.engine.getPluginManager().knownPluginList.getTypes()))
        {
            // Name and format must match exactly, and instruments are passed over. The first match
            // decides: if it cannot be loaded or inserted, the function gives up without trying a
            // later one.
            if (type.pluginFormatName != format || type.name != name || type.isInstrument)
                continue;

            auto plugin = edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, type);
            if (plugin == nullptr)
                return false;

            // One the engine will not load here (a quarantined one) is left behind.
            auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin.get());
            if (hosted == nullptr || hosted->getAudioPluginInstance() == nullptr)
                return false;

            track->pluginList.insertPlugin (plugin, dawsession::hostedInsertIndex (*track));
            // The list is asked whether it really took the plug-in; one it did not take is
            // reported as left behind rather than as hosted.
            if (! track->pluginList.contains (plugin.get()))
                return false;

            // A state that fails does not undo the hosting: the plug-in stays on the track, the
            // result is still true, and the report gets a note instead of a left-behind entry.
            if (! giveState (*hosted, device, archive))
                report.notes.add (name + " on " + track->getName() + " is hosted with its own settings: the file's state for it "
                                  "could not be read");
            return true;
        }

        return false;
    }

    void bringChannel (te::Edit& edit, const juce::XmlElement& channel, te::AudioTrack* track, te::DeviceChainPlugin& chain,
                       const juce::String& trackName, const juce::File& archive, dawsession::DawprojectImportReport& report)
    {
        auto* devices = channel.getChildByName ("Devices");
        if (devices == nullptr)
            return;

        juce::Array<juce::var> entries;

        // hostPlugin runs only for the four plug-in tags. An element of any other kind and a
        // plug-in that could not be hosted end in the same left-behind line.
        for (auto* device : devices->getChildIterator())
        {
            if (device->hasTagName ("Equalizer"))
                eqEntries (*device, entries);
            else if (device->hasTagName ("Compressor"))
                compressorEntries (*device, entries);
            else if (device->hasTagName ("Limiter"))
                limiterEntries (*device, entries);
            else if (device->hasTagName ("NoiseGate"))
                gateEntries (*device, entries);
            else if (! ((device->hasTagName ("Vst3Plugin") || device->hasTagName ("Vst2Plugin") || device->hasTagName ("ClapPlugin")
                         || device->hasTagName ("AuPlugin")) && hostPlugin (edit, track, *device, archive, report)))
                report.leftBehind.add (deviceOn (*device, trackName));
        }

        // Plug-ins are already on the track by now; with no built-in devices the chain is left
        // untouched.
        if (entries.isEmpty())
            return;

        // Each setting within the device's own range; one the file puts outside it is said.
        for (auto& entry : entries)
            if (auto* o = entry.getDynamicObject())
            {
                const auto type = o->getProperty ("type").toString();
                // A copy, because the loop writes corrected values back into the same object while
                // it walks the properties.
                const auto properties = o->getProperties();
                for (const auto& [key, value] : properties)
                {
                    if (! (value.isDouble() || value.isInt()) || value.isBool())
                        continue;

                    // The knob's range, else the device's own clamp (the equaliser's bands
                    // have no knobs, only their clamps).
                    auto range = deviceParamRange (type, key.toString(), -1.0e300, 1.0e300);
                    // The huge bounds passed in come back when no range is known, which is the cue
                    // to look for a clamp. With neither, they stay in force and the value passes
                    // unchanged.
                    if (range.first <= -1.0e300)
                        if (const auto* clamp = findDeviceParamClamp (type.toRawUTF8(), key.toString().toRawUTF8()))
                            range = { (double) clamp->lo, (double) clamp->hi };
                    const auto [low, high] = range;
                    const auto v = (double) value;
                    if (v >= low && v <= high)
                        continue;

                    // A compressor ratio of 100 % arrives as 1.0e9, for instance; where the
                    // device's range ends lower, it is set to the upper end and the note shows
                    // "1e+09".
                    const auto kept = juce::jlimit (low, high, v);
                    const auto text = [] (double x)
                    {
                        // Far out values as the file would write them ("1e+300"), not 300 digits.
                        if (std::abs (x) >= 1.0e7)
                            return juce::String::formatted ("%g", x);
                        return juce::String (x, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
                    };
                    report.notes.add ("the " + key.toString() + " of the " + type + " on " + trackName + " (" + text (v)
                                      + ") is outside the device's " + text (low) + juce::String::fromUTF8 ("\xe2\x80\x93") + text (high)
                                      + "; it is at " + text (kept));
                    o->setProperty (key, kept);
                }
            }

        // Works on a clone, so the chain's own data stays as it was until setChain receives the
        // complete list. Existing entries keep their place and the imported ones follow; a chain
        // without entries starts from an empty list.
        auto chainVar = chain.getChainVar().isObject() ? chain.getChainVar().clone() : juce::var (new juce::DynamicObject());
        auto list = chainVar.getProperty ("entries", {});
        juce::Array<juce::var> all;

        if (auto* existing = list.getArray())
            all.addArray (*existing);

        all.addArray (entries);
        chainVar.getDynamicObject()->setProperty ("entries", all);
        chain.setChain (chainVar);
    }

    /** The structure's channels in document order: its own, and each track's (its child, or
        the one it names by reference), each once. */
    void collectChannelsInOrder (const juce::XmlElement& parent, juce::Array<const juce::XmlElement*>& out, int depth = 0)
    {
        if (depth > 64)
            return;

        // A track's own channel is added before the tracks inside it, so a group comes ahead of
        // its members. The depth limit bounds the recursion on a deeply nested file.
        for (auto* element : parent.getChildIterator())
        {
            if (element->hasTagName ("Channel") && parent.hasTagName ("Structure"))
                out.addIfNotAlreadyThere (element);
            else if (element->hasTagName ("Track"))
            {
                if (auto* own = element->getChildByName ("Channel"))
                    out.addIfNotAlreadyThere (own);
                collectChannelsInOrder (*element, out, depth + 1);
            }
        }
    }

    void bringChannels (te::Edit& edit, const juce::XmlElement& structure, const te::dawproject::ImportReport& read,
                        const juce::File& archive, dawsession::DawprojectImportReport& report)
    {
        // No channel may be listed twice: bringChannel appends to the chain, so a second pass
        // would double its devices.
        juce::Array<const juce::XmlElement*> channels;
        collectChannelsInOrder (structure, channels);

        // Channels named by reference from a track sit anywhere: they are the tracks' too.
        for (const auto& [channel, track] : read.tracksByChannel)
            channels.addIfNotAlreadyThere (channel);

        // A channel that is neither tied to a track nor the master is passed over.
        for (auto* channel : channels)
        {
            // Each channel's devices go to the track made for that very channel (ids or
            // not); the master's to the master.
            if (auto found = read.tracksByChannel.find (channel); found != read.tracksByChannel.end())
            {
                // The chain has to be on the track before this runs; without one, nothing of the
                // channel is brought in.
                if (auto* chain = found->second->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
                    bringChannel (edit, *channel, found->second, *chain, found->second->getName(), archive, report);
            }
            else if (channel == read.masterChannel)
            {
                if (auto* chain = edit.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>())
                    bringChannel (edit, *channel, nullptr, *chain, "the master", archive, report);
            }
        }
    }
}

double dawsession::dawprojectParameterValue (const juce::XmlElement* parameter, const juce::String& wanted, double fallback)
{
    if (parameter == nullptr || ! parameter->hasAttribute ("value"))
        return fallback;

    const auto read = te::dawproject::readNumber (*parameter, "value", fallback);
    const auto value = read.value;
    const auto unit = parameter->getStringAttribute ("unit");
    if (! read.valid)
        return fallback;

    if (wanted == "decibel")
    {
        if (unit == "decibel" || unit.isEmpty())
            return value;
        // A linear 1.0 is 0 dB and 0.5 about -6 dB; 0 gives the floor of -100 dB instead of minus
        // infinity.
        if (unit == "linear")
            return juce::Decibels::gainToDecibels (value, -100.0);
        return fallback;
    }

    // A ratio in percent is how much of the level above the threshold is taken away:
    // 0 % is 1:1, 50 % is 2:1, 100 % and more limit.
    if (wanted == "ratio")
    {
        if (unit == "percent")
            return value >= 100.0 ? 1.0e9 : 100.0 / (100.0 - value);
        if (unit == "linear" || unit.isEmpty())
            return value;
        return fallback;
    }

    if (wanted == "ms")
    {
        // A time without a unit is read as seconds: 0.05 becomes 50 ms.
        if (unit == "seconds" || unit.isEmpty())
            return value * 1000.0;
        return fallback;
    }

    if (wanted == "hertz")
    {
        if (unit == "hertz" || unit.isEmpty())
            return value;
        if (unit == "semitones")
            return dawproject_devices_detail::semitonesToHertz (value);
        return fallback;
    }

    // Reached for "linear", which the equaliser's Q asks for: 50 percent becomes 0.5, and a value
    // in another unit or none is passed on as it is.
    if (unit == "percent")
        return value / 100.0;

    return value;
}

// The project must be the very tree that the read was made from, because channels are matched to
// tracks by the address of their elements; a second parse of the same file would match none.
// Without a Structure nothing is brought in.
void dawsession::bringDawprojectDevices (te::Edit& edit, const juce::XmlElement& project,
                                         const te::dawproject::ImportReport& read,
                                         const juce::File& archive, DawprojectImportReport& report)
{
    if (auto* structure = project.getChildByName ("Structure"))
        dawproject_devices_detail::bringChannels (edit, *structure, read, archive, report);
}
