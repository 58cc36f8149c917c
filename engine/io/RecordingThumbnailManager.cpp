#include "RecordingThumbnailManager.h"

#include "engine/model/Engine.h"

namespace tracktion::engine
{

RecordingThumbnailManager::RecordingThumbnailManager (Engine& e) : engine (e) {}

RecordingThumbnailManager::~RecordingThumbnailManager()
{
    // Every holder must let go of its thumbnail before the engine goes.
    jassert (thumbnails.isEmpty());
}

RecordingThumbnailManager::Thumbnail::Ptr RecordingThumbnailManager::findThumbnailFor (const juce::File& f) const
{
    const juce::ScopedLock sl (lock);

    // One whose last holder just let go is on its way out: it is not found.
    for (auto* t : thumbnails)
        if (t->file == f && t->getReferenceCount() > 0)
            return t;

    return {};
}

RecordingThumbnailManager::Thumbnail::Ptr RecordingThumbnailManager::getThumbnailFor (const juce::File& f)
{
    const juce::ScopedLock sl (lock);

    if (auto existing = findThumbnailFor (f))
        return existing;

    return new Thumbnail (*this, f);
}

//==============================================================================
RecordingThumbnailManager::Thumbnail::Thumbnail (RecordingThumbnailManager& m, const juce::File& f)
    : manager (m), file (f),
      thumb (std::make_unique<juce::AudioThumbnail> (sourceSamplesPerThumbnailSample,
                                                     m.engine.getAudioFormatManager(),
                                                     m.engine.getAudioThumbnailCache()))
{
    const juce::ScopedLock sl (manager.lock);
    manager.thumbnails.add (this);
}

RecordingThumbnailManager::Thumbnail::~Thumbnail()
{
    const juce::ScopedLock sl (manager.lock);
    manager.thumbnails.removeFirstMatchingValue (this);
}

void RecordingThumbnailManager::Thumbnail::reset (int numChannels, double sampleRate)
{
    nextSampleNum = 0;
    thumb->reset (numChannels, sampleRate, 0);
}

void RecordingThumbnailManager::Thumbnail::addBlock (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    thumb->addBlock (nextSampleNum.load(), block, startSample, numSamples);
    nextSampleNum += numSamples;
}

} // namespace tracktion::engine
