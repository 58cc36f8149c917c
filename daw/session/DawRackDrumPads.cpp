#include "daw/session/DawRackDrumPads.h"

#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace te = tracktion::engine;

namespace dawrack_drum_pads_detail
{
    constexpr int classicMode = 0, oneShotMode = 1;

    /** Whether the file opens as audio with a rate and a length. */
    bool readableAudio (const juce::String& path)
    {
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            return false;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        return reader != nullptr && reader->sampleRate > 0.0 && reader->lengthInSamples > 0;
    }

    te::KeyFilterPlugin* firstKeyFilter (const dawrack::Chain& chain)
    {
        for (auto* plugin : chain.plugins)
            if (auto* key = dynamic_cast<te::KeyFilterPlugin*> (plugin))
                return key;

        return nullptr;
    }
}

int dawsession::drumRackAddPadChain (te::Edit& edit, te::RackType& rack, int note, const juce::String& name,
                                     const juce::String& path, double gainDb, double pan, double transposeSt,
                                     int chokeGroup, bool oneShot)
{
    using namespace dawrack_drum_pads_detail;

    const auto index = dawrack::addChain (rack, name);

    if (index < 0)
        return -1;

    auto key = edit.getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
    auto sound = edit.getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
    auto* keyFilter = dynamic_cast<te::KeyFilterPlugin*> (key.get());
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (sound.get());

    auto giveUp = [&rack, index]
    {
        dawrack::removeChain (rack, index);
        return -1;
    };

    if (keyFilter == nullptr || sampler == nullptr || ! readableAudio (path))
        return giveUp();

    keyFilter->setNote (note);
    keyFilter->setChokeGroup (chokeGroup);
    keyFilter->padName.setValue (name, keyFilter->getUndoManager());

    auto* um = sampler->getUndoManager();
    sampler->state.setProperty (te::SimplerPlugin::sourceProp(), path, um);
    sampler->state.setProperty (te::SimplerPlugin::rootNoteProp(), juce::jlimit (0, 127, note), um);
    sampler->state.setProperty (te::SimplerPlugin::modeProp(), oneShot ? oneShotMode : classicMode, um);
    sampler->state.setProperty (te::SimplerPlugin::attackProp(), 0.0, um);
    sampler->state.setProperty (te::SimplerPlugin::releaseProp(), 5.0, um);
    sampler->state.setProperty (te::SimplerPlugin::gainDbProp(), gainDb, um);
    sampler->state.setProperty (te::SimplerPlugin::transposeProp(), transposeSt, um);

    if (! dawrack::addPluginToChain (rack, index, key, 0) || ! dawrack::addPluginToChain (rack, index, sound, 1))
        return giveUp();

    dawrack::setChainPan (dawrack::deriveChains (rack), index, (float) pan);
    return index;
}

void dawsession::drumRackRebuildChokeMaps (te::RackType& rack)
{
    const auto chains = dawrack::deriveChains (rack);
    juce::String map;

    for (auto& chain : chains)
        if (auto* key = dawrack_drum_pads_detail::firstKeyFilter (chain); key != nullptr && key->getChokeGroup() > 0)
            map << (map.isEmpty() ? "" : ",") << key->getNote() << ":" << key->getChokeGroup();

    for (auto& chain : chains)
        if (auto* key = dawrack_drum_pads_detail::firstKeyFilter (chain))
        {
            if (key->getChokeMap() != map)
                key->state.setProperty (te::KeyFilterPlugin::chokeMapID, map, key->getUndoManager());

            key->syncAtomicsFromCached();
        }
}
