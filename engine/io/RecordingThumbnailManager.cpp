/*
 * Shares one growing peak thumbnail per recorded file between the recorder and the views. The
 * manager's list holds plain pointers that keep nothing alive: a thumbnail enters it in its
 * constructor and leaves it in its destructor, both under the manager's lock. Blocks go through
 * addBlockAt, which fills gaps with silence and moves the position where the next plain addBlock
 * continues.
 */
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
    // Held over both the search and the creation, so two callers cannot each make a thumbnail for
    // one file; the lock is re-entrant, as findThumbnailFor and the constructor take it again.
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
    // Runs before the members are destroyed, so a search under the lock never compares a dead file
    // name.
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
    addBlockAt (nextSampleNum.load(), block, startSample, numSamples);
}

void RecordingThumbnailManager::Thumbnail::addBlockAt (juce::int64 sourceSample, const juce::AudioBuffer<float>& block,
                                                       int startSample, int numSamples)
{
    if (numSamples <= 0 || sourceSample < 0)
        return;

    // A thumbnail only counts what follows on from its start: a take heard some way after
    // the punch-in draws silence before it.
    if (auto drawn = thumb->getNumSamplesFinished(); drawn < sourceSample)
    {
        // With 1000 samples drawn and a block at 100000, the buffer holds 65536 samples and is
        // added twice: whole at 1000, then 33464 samples at 66536.
        juce::AudioBuffer<float> silence (block.getNumChannels(),
                                          (int) std::min<juce::int64> (sourceSample - drawn, 65536));
        silence.clear();
        for (auto at = drawn; at < sourceSample; at += silence.getNumSamples())
            thumb->addBlock (at, silence, 0, (int) std::min<juce::int64> (silence.getNumSamples(), sourceSample - at));
    }

    thumb->addBlock (sourceSample, block, startSample, numSamples);
    // Follows the block just added, even when that lies behind what is already drawn, so a later
    // loop pass continues from its own position.
    nextSampleNum = sourceSample + numSamples;
}

} // namespace tracktion::engine
