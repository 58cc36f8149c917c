// Cropping the sampler's play region into a new WAV file beside the project's samples, then
// playing that file. The file is written under a temporary name and only takes its own name
// once it is complete, so a failed write never leaves a broken crop behind.
#include "SimplerPlugin.h"
#include "SamplerOperations.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace te = tracktion::engine;

namespace
{
    dawsession::CropStreamFactory& samplerCropFactory()
    {
        static dawsession::CropStreamFactory factory;
        return factory;
    }

    std::unique_ptr<juce::OutputStream> samplerOpenCropFile (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
        if (! stream->openedOk())
            return {};
        return stream;
    }

    /** Passes everything on to the real stream and remembers whether any of it failed, since
        the WAV writer's last header and flush happen where it cannot report them. */
    class SamplerCheckedStream : public juce::OutputStream
    {
    public:
        SamplerCheckedStream (std::unique_ptr<juce::OutputStream> s, bool& failedFlag)
            : inner (std::move (s)), failed (failedFlag) {}

        ~SamplerCheckedStream() override
        {
            flush();
        }

        void flush() override
        {
            inner->flush();
            if (auto* file = dynamic_cast<juce::FileOutputStream*> (inner.get()); file != nullptr && file->getStatus().failed())
                failed = true;
        }

        bool setPosition (juce::int64 pos) override     { return note (inner->setPosition (pos)); }
        juce::int64 getPosition() override              { return inner->getPosition(); }
        bool write (const void* data, size_t size) override { return note (inner->write (data, size)); }

    private:
        bool note (bool ok)
        {
            failed = failed || ! ok;
            return ok;
        }

        std::unique_ptr<juce::OutputStream> inner;
        bool& failed;
    };

    /** "<name> crop.wav", else "<name> crop 2.wav", "<name> crop 3.wav", ...: the first free name. */
    juce::File samplerCropName (const juce::File& folder, const juce::File& sample)
    {
        const auto base = juce::File::createLegalFileName (sample.getFileNameWithoutExtension());
        auto file = folder.getChildFile (base + " crop.wav");
        for (int i = 2; file.exists(); ++i)
            file = folder.getChildFile (base + " crop " + juce::String (i) + ".wav");
        return file;
    }

    /** Writes the buffer as a 2-channel 24-bit WAV file into the temporary file; empty or the refusal. */
    juce::String samplerWriteCrop (const juce::File& temp, const juce::File& target, const juce::AudioBuffer<float>& audio,
                                   double rate)
    {
        auto& factory = samplerCropFactory();
        auto stream = factory != nullptr ? factory (temp) : samplerOpenCropFile (temp);
        if (stream == nullptr)
            return "could not write " + target.getFullPathName();

        bool failed = false;
        auto* checked = new SamplerCheckedStream (std::move (stream), failed);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (checked, std::max (rate, 8000.0), 2, 24, {}, 0));
        if (writer == nullptr)
        {
            delete checked;
            return "could not write a wav";
        }

        const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset();   // closes the file: the header's sizes and the last block go out here

        if (! written || failed)
            return "could not write " + target.getFullPathName();
        return {};
    }
}

void dawsession::setCropStreamFactory (CropStreamFactory factory)
{
    samplerCropFactory() = std::move (factory);
}

juce::String dawsession::cropSampler (te::SimplerPlugin& sampler, const juce::File& folder, juce::File* written)
{
    const auto sample = sampler.getSampleBlob();
    if (sample == nullptr)
        return "no sample to crop";

    const auto start = (double) sampler.state.getProperty (te::SimplerPlugin::startProp(), 0.0);
    const auto end = (double) sampler.state.getProperty (te::SimplerPlugin::endProp(), 1.0);
    if (end - start >= 0.9999 - 1.0e-12)
        return "the region is already the whole sample";

    const int n = sample->audio.getNumSamples();
    const int first = juce::jlimit (0, n - 1, (int) (start * n));
    const int last = std::min (std::max ((int) (end * n), first + 16), n);
    const int length = last - first;
    if (length < 16)
        return "the region is too short to crop";

    // The sample is held in playing order; the file keeps the region in forward order.
    juce::AudioBuffer<float> region (2, length);
    region.copyFrom (0, 0, sample->audio, 0, first, length);
    region.copyFrom (1, 0, sample->audio, std::min (1, sample->audio.getNumChannels() - 1), first, length);
    if ((bool) sampler.state.getProperty (te::SimplerPlugin::reverseProp(), false))
        region.reverse (0, length);

    if (! folder.isDirectory() && ! folder.createDirectory())
        return "could not write " + folder.getFullPathName();

    const auto target = samplerCropName (folder, sampler.getSampleFile());
    const auto temp = folder.getChildFile ("." + target.getFileNameWithoutExtension() + ".part");
    temp.deleteFile();

    auto problem = samplerWriteCrop (temp, target, region, sample->sampleRate);
    if (problem.isEmpty() && ! temp.moveFileTo (target))
        problem = "could not write " + target.getFullPathName();
    if (problem.isNotEmpty())
    {
        temp.deleteFile();
        return problem;
    }

    const int root = tracktion::engine::checked::toInt (sampler.state.getProperty (te::SimplerPlugin::rootNoteProp(), 60));
    if (auto failed = sampler.setSample (target, root); failed.isNotEmpty())
    {
        target.deleteFile();
        return failed;
    }

    if (written != nullptr)
        *written = target;
    return {};
}
