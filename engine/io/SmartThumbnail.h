#pragma once

#include "engine/model/clips/AudioFile.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion::engine
{
class Engine;
class Edit;

/** The peaks of an audio file for drawing, read on the engine's thumbnail thread and kept
    in the engine's thumbnail cache, so a second view of the same file is ready at once.
    Whenever more of the file has been read, the component it belongs to is repainted
    (and change listeners are told). Made, read and destroyed on the message thread. */
class SmartThumbnail : public juce::AudioThumbnailBase,
                       private juce::ChangeListener
{
public:
    /** Starts reading the file's peaks. The edit is the one whose clip the thumbnail draws
        (may be null); the component is repainted as data arrives and may be deleted before
        the thumbnail. */
    SmartThumbnail (Engine&, const AudioFile&, juce::Component& componentToRepaint, Edit*);
    ~SmartThumbnail() override;

    /** Source samples summed into one point of the thumbnail: 256 matches the finest bins
        that the views draw (256 samples at 44.1 kHz). */
    static constexpr int sourceSamplesPerThumbnailSample = 256;

    /** Shows another file (nothing happens for the same one, unless it changed on disk). */
    void setNewFile (const AudioFile&);
    const AudioFile& getAudioFile() const noexcept      { return file; }
    Edit* getEdit() const noexcept                      { return edit; }

    /** True once the whole file has been read. */
    bool hasFinishedLoading() const noexcept            { return isFullyLoaded(); }
    /** True when the file was written after its peaks were read: call setNewFile again. */
    bool isOutOfDate() const;

    /** Has counter counted on by one whenever the peaks changed (more of the file read, the
        thumbnail cleared or given another source), on the message thread as the component
        is repainted, so that whoever drew from the peaks knows when to read them again
        without asking each thumbnail (null stops it; the counter must outlive the thumbnail). */
    void countChangesIn (juce::uint64* counter) noexcept    { changeCounter = counter; }

    //==============================================================================
    void clear() override;
    bool setSource (juce::InputSource*) override;
    void setReader (juce::AudioFormatReader*, juce::int64 hashCode) override;
    bool loadFrom (juce::InputStream&) override;
    void saveTo (juce::OutputStream&) const override;
    int getNumChannels() const noexcept override;
    double getTotalLength() const noexcept override;
    void drawChannel (juce::Graphics&, const juce::Rectangle<int>&, double startTime, double endTime,
                      int channel, float verticalZoom) override;
    void drawChannels (juce::Graphics&, const juce::Rectangle<int>&, double startTime, double endTime,
                       float verticalZoom) override;
    bool isFullyLoaded() const noexcept override;
    juce::int64 getNumSamplesFinished() const noexcept override;
    float getApproximatePeak() const override;
    void getApproximateMinMax (double startTime, double endTime, int channel,
                               float& minValue, float& maxValue) const noexcept override;
    juce::int64 getHashCode() const override;
    void reset (int numChannels, double sampleRate, juce::int64 totalSamplesInSource) override;
    void addBlock (juce::int64 sampleNumberInSource, const juce::AudioBuffer<float>& newData,
                   int startOffsetInBuffer, int numSamples) override;

private:
    Engine& engine;
    AudioFile file;
    juce::Component::SafePointer<juce::Component> component;
    Edit* edit;
    /** The peaks, knowing whether they were last filled from a stream (the engine's cache
        reads them that way) rather than by the background reader. */
    struct Peaks : public juce::AudioThumbnail
    {
        using juce::AudioThumbnail::AudioThumbnail;

        bool loadFrom (juce::InputStream& in) override
        {
            const bool loaded = juce::AudioThumbnail::loadFrom (in);
            filledFromStream = filledFromStream || loaded;
            return loaded;
        }

        bool filledFromStream = false;
    };

    Peaks thumb;
    juce::Time fileTimeWhenRead;
    /** The file was given to the reader (or refused before it) and gave no peaks. */
    bool triedWithoutPeaks = false;
    juce::uint64* changeCounter = nullptr;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (SmartThumbnail)
};

} // namespace tracktion::engine
