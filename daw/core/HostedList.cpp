// What the device view shows besides the built-in devices of the chain: one entry per hosted
// plug-in, rack, drum kit, arpeggiator and instrument of a channel, and the little waveform of
// a sampler box, read from the edit alone.
#include "daw/core/HostedList.h"
#include "daw/core/Session.h"

#include "daw/app/StoredIds.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/snapshot/SnapshotRacks.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/AudioFormats.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <optional>

namespace te = tracktion::engine;

namespace hosted_list_detail
{
    using Obj = juce::DynamicObject;

    /** Only the first minute of a sample counts for its picture. */
    constexpr double peakSeconds = 60.0;
    /** Quiet samples are lifted, at most this many times. */
    constexpr double largestLift = 25.0;
    // A file whose loudest peak is not above this is drawn unlifted, which also keeps the division
    // by the peak away from zero.
    constexpr double silentBelow = 1.0e-6;

    // Built through fromUTF8 because the literal holds bytes beyond ASCII, which a plain
    // juce::String literal must not.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    /** The quarantined names: the engine's own list when it is the workstation's, else the
        guard's file, read once per list and only when a plug-in asks. */
    class QuarantineList
    {
    public:
        // The cast gives null when the engine runs with another behaviour class; that null is what
        // later sends names() to the file.
        explicit QuarantineList (te::Engine& e)
            : behaviour (dynamic_cast<dawsession::DawEngineBehaviour*> (&e.getEngineBehaviour())) {}

        // The reference points into the behaviour or into this object, so it must not be kept
        // longer than either. rackEntry hands its address on for the length of one call.
        const juce::StringArray& names()
        {
            if (behaviour != nullptr)
                return behaviour->quarantined;

            // The optional tells "not read yet" from "read and empty": an empty quarantine file is
            // therefore not loaded again for each plug-in.
            if (! fromFile.has_value())
                fromFile = dawguard::loadQuarantine (dawguard::defaultPaths());

            return *fromFile;
        }

        // The flag makes the comparison ignore letter case, as the quarantine checks in
        // HostedPlugins.cpp do.
        bool holds (const juce::String& name)   { return names().contains (name, true); }

    private:
        dawsession::DawEngineBehaviour* behaviour;
        std::optional<juce::StringArray> fromFile;
    };

    // Starts every list entry with "index", which entriesFor reads back at the end to find the
    // plug-in for its "item_id". An entry built without it would get no id.
    juce::var entry (int index, std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new Obj();
        // The var takes a reference to the counted object at once, so the raw pointer stays valid
        // while the fields are filled in and nothing leaks on the way.
        juce::var result (o);
        o->setProperty ("index", index);

        for (const auto& [name, value] : fields)
            o->setProperty (name, value);

        return result;
    }

    juce::var hostedEntry (te::ExternalPlugin& plugin, int index, QuarantineList& quarantine)
    {
        const bool instrument = plugin.isSynth();
        // The snapshot's format word, the device box's shorter for an Audio Unit.
        const auto format = editsnapshot::hostedFormat (plugin);
        const juce::String word = format == "AudioUnit" ? "AU" : format;

        // An Audio Unit instrument reads "INST", the separator, then "AU"; an Audio Unit effect
        // reads just "AU".
        auto result = entry (index, { { "name", plugin.getName() },
                                      { "format", (instrument ? juce::String ("INST") + dot : juce::String()) + word },
                                      { "kind", "external" } });
        // The var and this reference share one object, so the properties set below show up in the
        // returned entry.
        auto& o = *result.getDynamicObject();

        if (instrument)
            o.setProperty ("instrument", true);

        o.setProperty ("quarantined", quarantine.holds (plugin.getName()));

        auto* instance = plugin.getAudioPluginInstance();

        // Rounds to a tenth of a millisecond: 0.01161 s times 10000 is 116.1, rounds to 116 and
        // gives 11.6. The key is left out at zero latency and when there is no instance to ask.
        if (instance != nullptr && instance->getLatencySamples() > 0)
            o.setProperty ("latency_ms", std::round (plugin.getLatencySeconds() * 10000.0) / 10.0);

        o.setProperty ("enabled", plugin.isEnabled());

        // A plug-in without a live instance stays on the list with its name and switch state, so
        // the view can still show it and address it by index.
        if (instance == nullptr)
            o.setProperty ("failed", true);

        return result;
    }

    juce::var rackEntry (te::RackInstance& rack, int index, te::AudioTrack& track, QuarantineList& quarantine)
    {
        auto type = rack.getRackType();

        // The mark on the rack type decides, not the rack's name. It is tested first because a
        // drum kit is shown by its pads, which are read from the track, instead of as a general
        // rack with its contents.
        if (type != nullptr && (bool) type->state.getProperty (storedids::drumRack, false))
            return entry (index, { { "name", "Drum Kit" }, { "format", "INSTRUMENT" }, { "kind", "instrument" },
                                   { "drumkit", dawsession::drumPads (track) }, { "enabled", rack.isEnabled() } });

        auto result = entry (index, { { "name", rack.getName() }, { "kind", "rack" }, { "enabled", rack.isEnabled() } });

        // A rack instance whose type cannot be found still gets an entry, only without the "rack"
        // key. The quarantined names go along for the plug-ins inside the rack.
        if (type != nullptr)
            result.getDynamicObject()->setProperty ("rack", editsnapshot::rackVar (*type, &quarantine.names()));

        return result;
    }

    juce::var arpEntry (te::ArpPlugin& arp, int index)
    {
        int notes[te::ArpPlugin::maxHeld] {};
        // The count is clamped to the array's size, so the loop below stays inside `notes`
        // whatever number comes back.
        const int count = juce::jlimit (0, te::ArpPlugin::maxHeld, arp.readHeldNotes (notes, te::ArpPlugin::maxHeld));
        juce::Array<juce::var> held;

        for (int i = 0; i < count; ++i)
            held.add (notes[i]);

        // The arpeggiator's switch is its own bypass flag, hence the negation where the other
        // entries ask isEnabled().
        return entry (index, { { "name", "Arpeggiator" }, { "format", "MIDI FX" }, { "kind", "arp" },
                               { "arp", arp.getArpVar() }, { "enabled", ! arp.isBypassed() }, { "held", held } });
    }
}

namespace dawcore
{
juce::var SamplerPeaks::peaksFor (const juce::String& path)
{
    // An empty waveform counts as found as well, so a path that gave no peaks is not opened again
    // each time the list is built.
    if (const auto found = cache.find (path); found != cache.end())
        return found->second;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    // juce::File expects an absolute path. Anything else becomes the empty File, which does not
    // exist as a file, so readPeaks returns an empty array.
    auto peaks = hostedlist::readPeaks (formats, juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    cache[path] = peaks;
    return peaks;
}
}

namespace dawcore::hostedlist
{
juce::Array<juce::var> entriesFor (Session& session, const juce::String& trackId)
{
    using namespace hosted_list_detail;
    juce::Array<juce::var> list;
    // Tracks, buses and returns host plug-ins alike.
    auto* track = session.tracks().channelById (trackId);

    if (track == nullptr)
        return list;

    // One list serves the whole call, so the quarantine file is read at most once however many
    // plug-ins the channel has.
    QuarantineList quarantine (session.engine());
    // Counts every plug-in, including those that get no entry. With an equaliser, a hosted
    // plug-in, the volume and a 4OSC on the list, the entries carry 1 and 3, the positions that
    // commands and the id loop below use.
    int index = 0;

    for (auto* plugin : track->pluginList)
    {
        if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin))
        {
            list.add (hostedEntry (*hosted, index, quarantine));
        }
        else if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
        {
            list.add (rackEntry (*rack, index, *track, quarantine));
        }
        else if (auto* arp = dynamic_cast<te::ArpPlugin*> (plugin))
        {
            list.add (arpEntry (*arp, index));
        }
        else if (auto* sampler = dynamic_cast<te::SimplerPlugin*> (plugin))
        {
            // The sample counts as loaded while the sampler holds a decoded one.
            const bool loaded = sampler->getSampleBlob() != nullptr;
            const auto file = sampler->getSampleFile();
            auto item = entry (index, { { "name", loaded ? "Sampler" + dot + file.getFileNameWithoutExtension() : juce::String ("Sampler") },
                                        { "format", "INSTRUMENT" }, { "kind", "instrument" }, { "enabled", sampler->isEnabled() },
                                        { "sampler", sampler->getSamplerVar() } });

            if (loaded)
            {
                // The cache is keyed by path alone and holds the forward waveform. Reversal is
                // applied afterwards, so two samplers on one file can share the peaks while only
                // one plays backwards.
                auto peaks = session.samplerPeaks().peaksFor (file.getFullPathName());

                if ((bool) sampler->state.getProperty (te::SimplerPlugin::reverseProp(), false))
                    peaks = reversedPeaks (peaks);

                item.getDynamicObject()->setProperty ("peaks", peaks);
            }

            list.add (item);
        }
        else if (dynamic_cast<te::SamplerPlugin*> (plugin) != nullptr)
        {
            list.add (entry (index, { { "name", "Drum Kit" }, { "format", "INSTRUMENT" }, { "kind", "instrument" },
                                      { "enabled", plugin->isEnabled() }, { "drumkit", dawsession::drumPads (*track) } }));
        }
        else if (dynamic_cast<te::FourOscPlugin*> (plugin) != nullptr)
        {
            list.add (entry (index, { { "name", "Synth (4OSC)" }, { "format", "INSTRUMENT" }, { "kind", "instrument" },
                                      { "enabled", plugin->isEnabled() } }));
        }

        // Stands outside the chain of branches on purpose: moved into them, it would skip the
        // unlisted devices and shift every later index.
        ++index;
    }

    // The edit item ids last, each plug-in looked up again by its index.
    for (auto& item : list)
        if (auto* plugin = track->pluginList[tracktion::engine::checked::toInt (item.getProperty ("index", -1))])
            item.getDynamicObject()->setProperty ("item_id", plugin->itemID.toString());

    return list;
}

// Spreads the slots evenly over the window. At 44100 Hz a full minute is 2646000 samples, so slot
// 1 starts at 18375 and reads 4096 samples; the rest of its stretch is not looked at. In a short
// file the reads overlap instead.
std::pair<juce::int64, int> peakSlot (juce::int64 window, int slot)
{
    // Multiplying before dividing keeps the rounding of one slot from adding up over the following
    // ones, and the 64-bit window keeps the product from overflowing an int.
    const auto start = window * slot / peakSlots;
    // Cuts the read at the window's end: for 1000 samples slot 143 starts at 993 and reads 7.
    return { start, (int) juce::jmin ((juce::int64) peakSlotRead, window - start) };
}

juce::var readPeaks (juce::AudioFormatManager& formats, const juce::File& file)
{
    using namespace hosted_list_detail;
    juce::Array<juce::var> peaks;
    // createReaderFor hands over ownership and gives null when no registered format can open the
    // file, so a missing file and an unknown format meet in the test below.
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return peaks;

    // A file shorter than a minute is spread over all slots, so its picture fills the full width
    // too.
    const auto window = juce::jmin ((juce::int64) (reader->sampleRate * peakSeconds), reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (1, peakSlotRead);
    std::array<float, peakSlots> values {};
    float loudest = 0.0f;

    for (int j = 0; j < peakSlots; ++j)
    {
        const auto [start, count] = peakSlot (window, j);

        // Happens when the window is empty, as with a sample rate of zero; the slot then keeps its
        // initial 0.
        if (count < 1)
            continue;

        // One buffer serves all slots, so it is emptied before each read to keep the previous
        // slot's samples out of this peak.
        buffer.clear();
        reader->read (&buffer, 0, count, start, true, false);
        values[(size_t) j] = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (0, 0, count);
        loudest = juce::jmax (loudest, values[(size_t) j]);
    }

    // A loudest peak of 0.5 gives a lift of 2 and reaches full height; 0.01 would need 100, is
    // held to 25 and reaches 0.25. One factor for all slots keeps their proportions.
    const double lift = loudest > silentBelow && loudest < 1.0f ? juce::jmin (1.0 / loudest, largestLift) : 1.0;

    for (auto v : values)
        peaks.add (v * lift);

    return peaks;
}

juce::var reversedPeaks (const juce::var& peaks)
{
    // A new array is built because copies of a juce::var share their array: reversing in place
    // would also turn round the waveform held in the SamplerPeaks cache.
    juce::Array<juce::var> reversed;

    if (const auto* list = peaks.getArray())
        for (int i = list->size(); --i >= 0;)
            reversed.add (list->getReference (i));

    return reversed;
}
}
