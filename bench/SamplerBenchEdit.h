#pragma once
// An edit of many MIDI tracks, each with a sampler, for the sampler editor's benchmarks; one
// track in the middle is the one the editor opens on.
#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <stdexcept>

namespace sampler_bench_edit
{
    /** Writes the frames as a 48 kHz 24-bit WAV in place of the file; throws when it cannot. */
    inline juce::File writeWav (const juce::File& f, const juce::AudioBuffer<float>& frames)
    {
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0,
                                                                              (unsigned int) frames.getNumChannels(), 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (frames, 0, frames.getNumSamples()))
            throw std::runtime_error ("the bench's WAV could not be written");
        return f;
    }

    struct SamplerEdit
    {
        std::unique_ptr<tracktion::engine::Engine> engine;
        std::unique_ptr<tracktion::engine::Edit> edit;
        tracktion::engine::AudioTrack* track = nullptr;
        tracktion::engine::SimplerPlugin* sampler = nullptr;
    };

    inline void build (SamplerEdit& r, const char* engineName, int tracks)
    {
        namespace te = tracktion::engine;
        r.engine = std::make_unique<te::Engine> (engineName);
        r.engine->getPluginManager().createBuiltInType<te::SimplerPlugin>();
        r.edit = te::Edit::createEdit ({ *r.engine, {}, te::ProjectItemID (1, 1) });

        for (int i = 0; i < tracks; ++i)
        {
            auto* t = r.edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*r.edit), nullptr, true).get();
            auto* s = dynamic_cast<te::SimplerPlugin*> (t->pluginList.insertPlugin (
                juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
            if (s == nullptr)
                throw std::runtime_error ("a sampler could not be made");
            if (i == tracks / 2)
            {
                r.track = t;
                r.sampler = s;
            }
        }
    }
}
