#include "AudioFileCache.h"

#include "../io/AudioFileChecks.h"
#include "../io/GuardedAudioReader.h"

#include <vector>

namespace tracktion::engine
{

AudioFileCache::AudioFileCache (juce::AudioFormatManager& f) : formats (f) {}
AudioFileCache::~AudioFileCache() = default;

AudioFileCache::Buffer AudioFileCache::getAudioAtRate (const juce::File& file, double sampleRate)
{
    // Only a regular file is read: a folder, a device or a FIFO never ends or never answers.
    if (! audiocheck::isRegularFile (file) || sampleRate <= 0.0)
        return {};

    auto key = keyFor (file, sampleRate);

    {
        std::lock_guard<std::mutex> sl (lock);
        if (auto it = entries.find (key); it != entries.end())
            if (auto b = it->second.lock())
                return b;
    }

    auto b = load (file, sampleRate);

    if (b != nullptr)
    {
        std::lock_guard<std::mutex> sl (lock);
        entries[key] = b;
    }

    return b;
}

AudioFileCache::Key AudioFileCache::keyFor (const juce::File& file, double sampleRate)
{
    return { file.getFullPathName(), file.getLastModificationTime().toMilliseconds(), file.getSize(), sampleRate };
}

std::shared_ptr<GuardedAudioReader> AudioFileCache::getMappedReader (const juce::File& file)
{
    if (! audiocheck::isRegularFile (file))
        return {};

    // A file changed on disk (cut short, rewritten) has a new key and gets a fresh mapping.
    auto key = keyFor (file, 0.0);

    {
        std::lock_guard<std::mutex> sl (lock);
        if (auto it = mappedReaders.find (key); it != mappedReaders.end())
        {
            if (auto r = it->second.lock())
            {
                r->releaseReaderIfWanted();
                return r;
            }
        }
    }

    std::shared_ptr<GuardedAudioReader> r (GuardedAudioReader::open (file));

    if (r != nullptr)
    {
        std::lock_guard<std::mutex> sl (lock);
        mappedReaders[key] = r;
    }

    return r;
}

bool AudioFileCache::validateFile (const juce::File& file)
{
    std::vector<std::shared_ptr<GuardedAudioReader>> inUse;

    {
        std::lock_guard<std::mutex> sl (lock);
        for (auto& [key, reader] : mappedReaders)
            if (key.path == file.getFullPathName())
                if (auto r = reader.lock())
                    inUse.push_back (std::move (r));
    }

    // Validating may wait for reads already running: outside the cache's lock. What a lost
    // mapping held is kept first, to tell a file cut short from one that is whole again.
    bool ok = true;
    for (auto& r : inUse)
    {
        if (r->hasFailed())
        {
            std::lock_guard<std::mutex> sl (lock);
            noteLossOf (*r);
        }
        ok = r->validate() && ok;
    }

    return ok;
}

juce::StringArray AudioFileCache::getLostFiles()
{
    juce::StringArray lost;
    std::lock_guard<std::mutex> sl (lock);

    for (auto& [key, reader] : mappedReaders)
    {
        if (auto r = reader.lock(); r != nullptr && r->hasFailed())
        {
            lost.addIfNotAlreadyThere (key.path);
            noteLossOf (*r);
        }
    }

    for (auto it = failedDecodes.begin(); it != failedDecodes.end();)
    {
        // A file rewritten since (or gone) is no longer the one that failed.
        if (keyFor (juce::File (it->path), 0.0) == *it)
        {
            lost.addIfNotAlreadyThere (it->path);
            ++it;
        }
        else
        {
            it = failedDecodes.erase (it);
        }
    }

    lost.sort (false);
    return lost;
}

void AudioFileCache::noteLossOf (const GuardedAudioReader& r)
{
    auto& before = lengthsBeforeLoss[r.getFile().getFullPathName()];
    before.path = r.getFile().getFullPathName();
    before.framesBefore = juce::jmax (before.framesBefore, r.getLengthInSamples());
    before.sampleRate = r.getSampleRate();
}

std::vector<AudioFileCache::CutShortFile> AudioFileCache::getCutShortFiles()
{
    std::map<juce::String, CutShortFile> lost;
    {
        std::lock_guard<std::mutex> sl (lock);
        lost = lengthsBeforeLoss;
    }

    // The header is read outside the lock: only the few files that were lost are looked at.
    std::vector<CutShortFile> cut;
    std::vector<juce::String> settled;

    for (auto& [path, before] : lost)
    {
        const juce::File file (path);
        const auto now = file.existsAsFile() ? GuardedAudioReader::framesInFile (file) : -1;

        if (now >= 0 && now < before.framesBefore)
        {
            auto c = before;
            c.framesLeft = now;
            cut.push_back (c);
        }
        else if (now >= before.framesBefore)
        {
            settled.push_back (path);   // whole again
        }
        // A file that is gone, or no audio now, is the lost list's to say.
    }

    std::lock_guard<std::mutex> sl (lock);
    for (auto& path : settled)
        lengthsBeforeLoss.erase (path);

    return cut;
}

void AudioFileCache::clear()
{
    std::lock_guard<std::mutex> sl (lock);
    entries.clear();
    mappedReaders.clear();
}

AudioFileCache::Buffer AudioFileCache::finish (juce::AudioBuffer<float>&& raw, double fileRate, double sampleRate)
{
    if (std::abs (fileRate - sampleRate) < 1.0e-6)
        return std::make_shared<const juce::AudioBuffer<float>> (std::move (raw));

    auto out = std::make_shared<juce::AudioBuffer<float>>();
    resample (raw, fileRate / sampleRate, *out);
    return out;
}

void AudioFileCache::noteFailedDecode (const juce::File& file)
{
    noteFailedRead();
    std::lock_guard<std::mutex> sl (lock);
    failedDecodes.insert (keyFor (file, 0.0));
}

AudioFileCache::Buffer AudioFileCache::load (const juce::File& file, double sampleRate)
{
    // WAV and AIFF are read through guarded mapped reads: a file that lost its data (cut
    // short, its drive gone) gives silence there and counts as a failed read, not a crash.
    if (auto mapped = GuardedAudioReader::open (file))
    {
        auto length = mapped->getLengthInSamples();
        if (mapped->getSampleRate() > 0.0 && length >= 0 && length <= std::numeric_limits<int>::max())
        {
            juce::AudioBuffer<float> raw (juce::jlimit (1, 2, mapped->getNumChannels()), (int) length);
            if (! mapped->read (raw, 0, 0, (int) length))
                noteFailedDecode (file);
            return finish (std::move (raw), mapped->getSampleRate(), sampleRate);
        }
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0
         || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        noteFailedDecode (file);
        return {};
    }

    auto numChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> raw (numChannels, length);

    if (! reader->read (&raw, 0, length, 0, true, numChannels > 1))
    {
        noteFailedDecode (file);
        return {};
    }

    return finish (std::move (raw), reader->sampleRate, sampleRate);
}

void AudioFileCache::getInterpolationWeights (float frac, float (&weights)[5]) noexcept
{
    for (int k = 0; k < 5; ++k)
    {
        float w = 1.0f;
        for (int j = 0; j < 5; ++j)
            if (j != k)
                w *= ((float) (j - 2) - frac) * (1.0f / (float) (j - k));
        weights[k] = w;
    }
}

void AudioFileCache::resample (const juce::AudioBuffer<float>& in, double ratio, juce::AudioBuffer<float>& out)
{
    auto inLength = in.getNumSamples();
    auto outLength = (int) std::floor ((double) inLength / ratio);
    out.setSize (in.getNumChannels(), std::max (0, outLength));

    // Output sample k lies at input position k * ratio; frames outside the file are silence.
    for (int k = 0; k < out.getNumSamples(); ++k)
    {
        auto position = (double) k * ratio;
        auto base = (int) std::floor (position);
        float weights[5];
        getInterpolationWeights ((float) (position - base), weights);

        for (int ch = 0; ch < in.getNumChannels(); ++ch)
        {
            auto* src = in.getReadPointer (ch);
            float v = 0.0f;
            for (int t = 0; t < 5; ++t)
                if (auto i = base - 2 + t; i >= 0 && i < inLength)
                    v += src[i] * weights[t];
            out.setSample (ch, k, v);
        }
    }
}

} // namespace tracktion::engine
