#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion::engine
{
class Engine;

/** The peaks of the files being recorded, for drawing a take while it grows. The recorder
    gets the thumbnail of its file, resets it when the file starts and feeds it every
    block it writes; views find the same thumbnail by the file's name. A thumbnail lives
    while someone holds it; thumbnails are got and let go on the message thread, only the
    blocks come from the thread that writes the file. */
class RecordingThumbnailManager
{
public:
    explicit RecordingThumbnailManager (Engine&);
    ~RecordingThumbnailManager();

    /** One file being recorded. */
    struct Thumbnail : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Thumbnail>;

        Thumbnail (RecordingThumbnailManager&, const juce::File&);
        ~Thumbnail() override;

        /** Starts the take over: no samples yet, in the given layout. */
        void reset (int numChannels, double sampleRate);

        /** Adds the next block of the recording (called by the thread that writes the
            file; the views read on the message thread). */
        void addBlock (const juce::AudioBuffer<float>&, int startSample, int numSamples);

        /** Adds a block at a source sample of its own, drawing over what was there (a later
            pass of a loop recording drawn over the one before); same threads as addBlock. */
        void addBlockAt (juce::int64 sourceSample, const juce::AudioBuffer<float>&, int startSample, int numSamples);

        RecordingThumbnailManager& manager;
        const juce::File file;
        std::unique_ptr<juce::AudioThumbnail> thumb;
        /** Where in the edit the recording starts. */
        TimePosition punchInTime;
        /** The source sample the next block starts at. */
        std::atomic<juce::int64> nextSampleNum { 0 };

        JUCE_DECLARE_NON_COPYABLE (Thumbnail)
    };

    /** The thumbnail of a file being recorded, made when there is none yet. */
    Thumbnail::Ptr getThumbnailFor (const juce::File&);

    /** The thumbnail of a file when one is alive, else null. */
    Thumbnail::Ptr findThumbnailFor (const juce::File&) const;

    /** Samples summed into one point of a recording's thumbnail. */
    static constexpr int sourceSamplesPerThumbnailSample = 256;

private:
    Engine& engine;
    juce::CriticalSection lock;
    juce::Array<Thumbnail*> thumbnails;

    JUCE_DECLARE_NON_COPYABLE (RecordingThumbnailManager)
};

} // namespace tracktion::engine
