#pragma once

// The sounds the sample-pack benchmarks fill their packs with: 24-bit 44.1 kHz WAV files of
// a pitched tone with a decaying noise layer, so that deflate finds some of it again, as in
// real drum and synth recordings.
#include "daw/content/SamplePacks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace benchpacks
{
    inline void writeSound (const juce::File& file, int index, int samples, int channels)
    {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 44100, (unsigned int) channels, 24, {}, 0));
        if (writer == nullptr)
            throw std::runtime_error ("could not write " + file.getFullPathName().toStdString());

        juce::Random random (index);
        juce::AudioBuffer<float> block (channels, 4410);
        const float pitch = 0.01f + 0.0005f * (float) (index % 40);

        for (int done = 0; done < samples; done += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float t = (float) (done + i);
                const float decay = std::exp (-t / 20000.0f);
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, 0.4f * std::sin (t * pitch) + 0.2f * decay * (random.nextFloat() - 0.5f));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    /** Puts the sound entries into the pack's manifest. */
    inline void setSounds (const juce::File& pack, const juce::Array<juce::var>& sounds)
    {
        juce::String error;
        auto manifest = samplepacks::readManifest (pack, error);
        if (! manifest.isObject())
            throw std::runtime_error (error.toStdString());
        manifest.getDynamicObject()->setProperty ("sounds", sounds);
        if (! samplepacks::writeManifest (pack, manifest))
            throw std::runtime_error ("could not write the bench's manifest");
    }

    /** A new empty pack of that name in the user's packs; its folder. */
    inline juce::File createPack (const juce::String& name)
    {
        if (auto error = samplepacks::create (name, "a pack for the bench"); error.isNotEmpty())
            throw std::runtime_error (error.toStdString());
        return samplepacks::userRoot().getChildFile (name);
    }
}
