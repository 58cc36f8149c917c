/*
 * Hosts one LV2 plugin inside the benchmark process through lilv and drives it with blocks of
 * prepared audio. The constructor finds the plugin, offers it features and options, connects its
 * ports to buffers owned by State, and activates it last. Any step that fails leaves a reason in
 * why and ends construction early, after which run does nothing. The plugin keeps raw pointers
 * into State, so those buffers must not be resized or moved once connected. run loops over the
 * source until enough samples are processed and keeps the final block in outputs.
 */
#include "Lv2InProcess.h"

#include "DeviceBenchSupport.h"

#ifndef LILV_STATIC
 // Must come before lilv.h, which reads it to declare its functions for static linking.
 #define LILV_STATIC 1
#endif
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <sstream>

namespace devicebench
{
    namespace
    {
        // The size of each atom port's buffer, also told to the plugin through the sequenceSize
        // option, so the two must stay equal.
        constexpr std::size_t kLv2AtomBytes = 65536;

        /** The URIDs the host hands out, numbered from 1 in the order asked. */
        struct Lv2UridTable
        {
            std::map<std::string, LV2_URID> ids;
            std::vector<std::string> names;

            // The name is appended first, so the new size is the new id: the first URI gets 1, the
            // second 2, and asking for the first again returns 1. Id 0 is never handed out, as LV2
            // reserves it for no URID.
            LV2_URID map (const char* uri)
            {
                if (const auto found = ids.find (uri); found != ids.end())
                    return found->second;

                names.emplace_back (uri);
                return ids[uri] = (LV2_URID) names.size();
            }

            static LV2_URID mapThunk (LV2_URID_Map_Handle h, const char* uri)        { return static_cast<Lv2UridTable*> (h)->map (uri); }
            static const char* unmapThunk (LV2_URID_Unmap_Handle h, LV2_URID id)
            {
                auto* t = static_cast<Lv2UridTable*> (h);
                // Ids are one above their index in names. Id 0 and ids not yet handed out give
                // null.
                return id >= 1 && id <= t->names.size() ? t->names[id - 1].c_str() : nullptr;
            }
        };

        /** An atom port's buffer: 8-byte aligned, as the atom layout needs. */
        struct Lv2AtomBuffer
        {
            std::vector<std::uint64_t> words = std::vector<std::uint64_t> (kLv2AtomBytes / 8);
            LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
        };
    }

    // Held through a unique_ptr so that its address stays fixed. The features point at urids, and
    // the options point at the block sizes and rate, all inside this same object, so a copy or
    // move would leave them pointing at the old one.
    struct Lv2InProcess::State
    {
        LilvWorld* world = nullptr;
        LilvInstance* instance = nullptr;
        Lv2UridTable urids;
        LV2_URID_Map mapFeature { &urids, &Lv2UridTable::mapThunk };
        LV2_URID_Unmap unmapFeature { &urids, &Lv2UridTable::unmapThunk };
        std::int32_t minBlock = 1, maxBlock = 512, sequenceBytes = (std::int32_t) kLv2AtomBytes;
        float rateValue = 48000.0f;
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> features;
        std::vector<const LV2_Feature*> featureList;

        std::vector<float> controls;
        // The settings that matched a control input, kept for describeSettings.
        std::vector<std::pair<std::string, float>> applied;
        std::vector<std::vector<float>> audioIn, audioOut, cv;
        std::vector<Lv2AtomBuffer> atomIn, atomOut;
        LV2_URID sequenceType = 0, chunkType = 0;

        // The instance goes before the world it was created from. Either is null when construction
        // stopped before reaching it.
        ~State()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }

            if (world != nullptr)
                lilv_world_free (world);
        }
    };

    // Does not throw for a plugin it cannot host: why holds the reason and the object stays usable
    // as an idle one.
    Lv2InProcess::Lv2InProcess (const std::string& uri, const std::vector<Lv2Setting>& settings, double rate, int maxBlockSize)
        : state (std::make_unique<State>())
    {
        auto& s = *state;
        s.world = lilv_world_new();
        lilv_world_load_all (s.world);

        LilvNode* uriNode = lilv_new_uri (s.world, uri.c_str());
        // The plugin belongs to the world and stays valid as long as it does, while the search
        // node can be freed straight after the lookup.
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (s.world), uriNode);
        lilv_node_free (uriNode);

        if (plugin == nullptr)
        {
            why = uri + " not installed: run tools/setup.sh";
            return;
        }

        // The features and options offered.
        auto& u = s.urids;
        s.maxBlock = std::max (1, maxBlockSize);
        s.rateValue = (float) rate;
        const LV2_URID intType = u.map (LV2_ATOM__Int), floatType = u.map (LV2_ATOM__Float);
        // Each entry gives a key, the value's size and type, and a pointer into State. The
        // all-zero entry ends the list, which is passed without a length.
        s.options = {
            { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), intType, &s.minBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), intType, &s.maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (std::int32_t), intType, &s.maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), intType, &s.sequenceBytes },
            { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &s.rateValue },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        s.features = {
            { LV2_URID__map, &s.mapFeature },
            { LV2_URID__unmap, &s.unmapFeature },
            { LV2_OPTIONS__options, s.options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            { LV2_CORE__hardRTCapable, nullptr },
        };

        // Pointers are taken only after features is complete, because growing the vector could
        // move its elements. The null pointer added after the loop ends the list.
        for (auto& f : s.features)
            s.featureList.push_back (&f);

        s.featureList.push_back (nullptr);

        // Checked before instantiating, so the reason can name the first feature that is not
        // offered instead of reporting only a failed instantiation.
        LilvNodes* required = lilv_plugin_get_required_features (plugin);

        LILV_FOREACH (nodes, i, required)
        {
            const std::string feature = lilv_node_as_uri (lilv_nodes_get (required, i));
            bool offered = false;

            for (const auto& f : s.features)
                offered = offered || feature == f.URI;

            if (! offered && why.empty())
                why = uri + " requires the host feature " + feature;
        }

        lilv_nodes_free (required);

        if (! why.empty())
            return;

        s.instance = lilv_plugin_instantiate (plugin, rate, s.featureList.data());

        if (s.instance == nullptr)
        {
            why = uri + " did not instantiate";
            return;
        }

        const uint32_t ports = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (ports), mins (ports), maxs (ports);
        lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());
        // Sized once for all ports, indexed by port number, because the plugin is given the
        // address of single elements below. Elements of other port kinds stay unused.
        s.controls.assign (ports, 0.0f);
        s.sequenceType = u.map (LV2_ATOM__Sequence);
        s.chunkType = u.map (LV2_ATOM__Chunk);

        LilvNode* audioClass = lilv_new_uri (s.world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (s.world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (s.world, LV2_CORE__InputPort);
        LilvNode* cvClass = lilv_new_uri (s.world, LV2_CORE__CVPort);
        LilvNode* atomClass = lilv_new_uri (s.world, LV2_ATOM__AtomPort);
        std::vector<bool> used (settings.size(), false);

        // Every port is connected first, so the buffers no longer move.
        std::vector<int> audioInPorts, audioOutPorts, cvPorts, atomInPorts, atomOutPorts;

        for (uint32_t p = 0; p < ports; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool input = lilv_port_is_a (plugin, port, inputClass);

            if (lilv_port_is_a (plugin, port, controlClass))
            {
                // lilv gives NaN for a range value the plugin does not state. A NaN default with a
                // minimum of 0.5 starts the control at 0.5, and without either it starts at 0.
                float value = std::isfinite (defaults[p]) ? defaults[p] : (std::isfinite (mins[p]) ? mins[p] : 0.0f);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

                // Symbols must match exactly and only inputs can be set. The value is not clamped
                // to the port's range. If a symbol is given twice, the later value wins and both
                // appear in applied.
                for (size_t k = 0; k < settings.size(); ++k)
                    if (input && settings[k].symbol == symbol)
                    {
                        value = settings[k].value;
                        used[k] = true;
                        s.applied.emplace_back (symbol, value);
                    }

                s.controls[p] = value;
                lilv_instance_connect_port (s.instance, p, &s.controls[p]);
            }
            else if (lilv_port_is_a (plugin, port, audioClass))
                (input ? audioInPorts : audioOutPorts).push_back ((int) p);
            else if (lilv_port_is_a (plugin, port, cvClass))
                cvPorts.push_back ((int) p);
            else if (lilv_port_is_a (plugin, port, atomClass))
                (input ? atomInPorts : atomOutPorts).push_back ((int) p);
            else if (why.empty())
                why = uri + " has a port of a kind this host does not connect (" + std::to_string (p) + ")";
        }

        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
        lilv_node_free (cvClass);
        lilv_node_free (atomClass);

        // A setting that matched no control input is an error, so a misspelt symbol cannot leave
        // the plugin running on its default unnoticed.
        for (size_t k = 0; k < settings.size(); ++k)
            if (! used[k] && why.empty())
                why = uri + " has no control input \"" + settings[k].symbol + "\"";

        // Both are needed later: run takes a remainder by the number of audio outputs, which must
        // not be zero.
        if (audioInPorts.empty() || audioOutPorts.empty())
            why = uri + " has no audio input or output";

        if (! why.empty())
            return;

        // Every signal buffer holds the largest block, and run clamps its block to the same limit.
        // All are allocated before any address is handed to the plugin.
        const auto samples = (size_t) s.maxBlock;
        s.audioIn.assign (audioInPorts.size(), std::vector<float> (samples));
        s.audioOut.assign (audioOutPorts.size(), std::vector<float> (samples));
        s.cv.assign (cvPorts.size(), std::vector<float> (samples));
        s.atomIn.resize (atomInPorts.size());
        s.atomOut.resize (atomOutPorts.size());

        for (size_t k = 0; k < audioInPorts.size(); ++k)   lilv_instance_connect_port (s.instance, (uint32_t) audioInPorts[k], s.audioIn[k].data());
        for (size_t k = 0; k < audioOutPorts.size(); ++k)  lilv_instance_connect_port (s.instance, (uint32_t) audioOutPorts[k], s.audioOut[k].data());
        for (size_t k = 0; k < cvPorts.size(); ++k)        lilv_instance_connect_port (s.instance, (uint32_t) cvPorts[k], s.cv[k].data());

        for (size_t k = 0; k < atomInPorts.size(); ++k)
        {
            auto* seq = s.atomIn[k].sequence();
            // An atom's size leaves out its own header, so a sequence holding only its body has no
            // events. Nothing writes to these inputs later, so the plugin sees no events in any
            // block.
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = s.sequenceType;
            seq->body.unit = 0;
            seq->body.pad = 0;
            lilv_instance_connect_port (s.instance, (uint32_t) atomInPorts[k], seq);
        }

        for (size_t k = 0; k < atomOutPorts.size(); ++k)
            lilv_instance_connect_port (s.instance, (uint32_t) atomOutPorts[k], s.atomOut[k].sequence());

        outputs.setSize (2, s.maxBlock);
        // Last, once every port is connected and the buffers have their final size.
        lilv_instance_activate (s.instance);
    }

    // Defined here because State is complete only in this file, and unique_ptr needs the complete
    // type to delete it.
    Lv2InProcess::~Lv2InProcess() = default;

    // Works in whole blocks, so the total is rounded up: 1000 samples with a block of 512 take two
    // blocks, 1024 samples. The source must hold at least one block, and a key at least as many
    // samples as the source, since both are read at the same position.
    void Lv2InProcess::run (std::int64_t samples, int block, const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>* key,
                            int firstChannel)
    {
        if (! why.empty() || state->instance == nullptr)
            return;

        auto& s = *state;
        block = juce::jlimit (1, s.maxBlock, block);
        const OneCore pinned;
        std::int64_t done = 0;
        int at = 0;

        while (done < samples)
        {
            // Starts the source again when the next block does not fit, leaving a short tail
            // unread. With 1000 samples and a block of 512, the second block would end at 1024, so
            // it starts at 0 again.
            if (at + block > source.getNumSamples())
                at = 0;

            for (size_t k = 0; k < s.audioIn.size(); ++k)
            {
                // The first two audio inputs take the source, and further ones take the key, or
                // silence if there is none. firstChannel = 1 swaps left and right: input 0 reads
                // channel 1 and input 1 reads channel 0. With a mono buffer the second remainder
                // sends both to channel 0.
                const bool main = k < 2;
                const auto* from = main ? &source : key;

                if (from == nullptr)
                    std::fill (s.audioIn[k].begin(), s.audioIn[k].begin() + block, 0.0f);
                else
                    std::memcpy (s.audioIn[k].data(), from->getReadPointer ((int) ((k + (size_t) firstChannel) % 2) % from->getNumChannels(), at),
                                 sizeof (float) * (size_t) block);
            }

            // Repeated before each block because the plugin overwrites the header with what it
            // wrote. On entry the size tells it the room available, 65536 - 8 = 65528 bytes, and
            // the Chunk type marks the content as not yet a sequence.
            for (auto& out : s.atomOut)
            {
                auto* seq = out.sequence();
                seq->atom.size = (uint32_t) (kLv2AtomBytes - sizeof (LV2_Atom));
                seq->atom.type = s.chunkType;
            }

            lilv_instance_run (s.instance, (uint32_t) block);
            done += block;
            at += block;
        }

        // Only the last block is kept, at the start of outputs. A plugin with one output fills
        // both channels from it, as c % 1 is 0, and outputs past the second are not copied.
        for (int c = 0; c < 2; ++c)
            outputs.copyFrom (c, 0, s.audioOut[(size_t) c % s.audioOut.size()].data(), block);
    }

    // Gives text such as "gain=0.5 mix=1", in the order of the plugin's ports, not that of the
    // settings passed in. The space is added only once something has been written.
    std::string Lv2InProcess::describeSettings() const
    {
        std::ostringstream text;

        for (const auto& [symbol, value] : state->applied)
            text << (text.tellp() > 0 ? " " : "") << symbol << "=" << value;

        return text.str();
    }

    // Builds a complete temporary host, so missing features, unknown settings and unsupported
    // ports are found as well as a plugin that is not installed. It is destroyed before the caller
    // goes on, so each call pays for loading the LV2 world again.
    std::string lv2InProcessSkipReason (const std::string& uri, const std::vector<Lv2Setting>& settings)
    {
        return Lv2InProcess (uri, settings, kDeviceBenchRate, 512).problem();
    }
}
