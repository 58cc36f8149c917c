#include "daw/instruments/DrumSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace drum_kit_wav_detail
{
    dawsession::WavStreamFactory& streamFactory()
    {
        static dawsession::WavStreamFactory factory;
        return factory;
    }

    std::unique_ptr<juce::OutputStream> openStream (const juce::File& file)
    {
        if (auto& factory = streamFactory())
            return factory (file);

        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);

        if (! stream->openedOk())
            return nullptr;

        stream->setPosition (0);
        stream->truncate();
        return stream;
    }
}

void dawsession::setWavStreamFactory (WavStreamFactory factory)
{
    drum_kit_wav_detail::streamFactory() = std::move (factory);
}

bool dawsession::writeWav (const juce::File& target, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The whole file is made in memory, written beside the target and renamed over it
    // only when every byte went out: a full disk never leaves a truncated file that
    // still opens as audio in place of the previous one.
    juce::MemoryBlock wavBytes;

    {
        auto memory = std::make_unique<juce::MemoryOutputStream> (wavBytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (memory.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 16, {}, 0));

        if (writer == nullptr)
            return false;

        memory.release(); // the writer owns it now and finishes the header when it goes

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        auto stream = drum_kit_wav_detail::openStream (temp.getFile());

        if (stream == nullptr)
            return false;

        auto ok = stream->write (wavBytes.getData(), wavBytes.getSize());
        stream->flush();

        if (auto* file = dynamic_cast<juce::FileOutputStream*> (stream.get()))
            ok = ok && ! file->getStatus().failed();

        if (! ok)
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}
