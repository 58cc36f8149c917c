#include "SmartThumbnail.h"

#include "engine/io/AudioFileChecks.h"
#include "engine/model/Engine.h"

namespace tracktion::engine
{

SmartThumbnail::SmartThumbnail (Engine& e, const AudioFile& f, juce::Component& c, Edit* ed)
    : engine (e), component (&c), edit (ed),
      thumb (sourceSamplesPerThumbnailSample, e.getAudioFormatManager(), e.getAudioThumbnailCache())
{
    // The file is set before anyone listens: a file whose peaks are in the cache is ready
    // here and now, and says so to nobody. Every change message is a message of its own
    // (one per thumbnail), so a view opening thousands of clips would otherwise queue
    // thousands of messages that tell nothing new.
    setNewFile (f);
    thumb.addChangeListener (this);

    // Peaks still to be read (or no file at all) are announced once, as before: whatever the
    // reader finished before the listener was added is then painted.
    if (! (thumb.filledFromStream && thumb.isFullyLoaded()))
        thumb.sendChangeMessage();
}

SmartThumbnail::~SmartThumbnail()
{
    thumb.removeChangeListener (this);
}

void SmartThumbnail::setNewFile (const AudioFile& f)
{
    // A file that gave no peaks is not tried again until it changes: the reader runs where
    // the thumbnail is asked for, on the message thread.
    if (f == file && (thumb.getNumChannels() > 0 || triedWithoutPeaks) && ! isOutOfDate())
        return;

    file = f;
    fileTimeWhenRead = file.getFile().getLastModificationTime();

    // Only a regular file gets a reader: a folder, a device or a FIFO would be opened and
    // read on this thread, and none of them ever ends. The file's time is part of its key
    // in the cache, so peaks of an older version of the file are never taken for this one.
    const bool readable = ! file.isNull() && audiocheck::isRegularFile (file.getFile());
    thumb.setSource (readable ? new juce::FileInputSource (file.getFile(), true) : nullptr);
    triedWithoutPeaks = thumb.getNumChannels() <= 0;
}

bool SmartThumbnail::isOutOfDate() const
{
    return ! file.isNull() && file.getFile().getLastModificationTime() != fileTimeWhenRead;
}

void SmartThumbnail::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (changeCounter != nullptr)
        ++*changeCounter;

    if (auto* c = component.getComponent())
        c->repaint();

    sendChangeMessage();
}

//==============================================================================
void SmartThumbnail::clear()                                          { thumb.clear(); }
bool SmartThumbnail::setSource (juce::InputSource* s)                 { return thumb.setSource (s); }
void SmartThumbnail::setReader (juce::AudioFormatReader* r, juce::int64 hash) { thumb.setReader (r, hash); }
bool SmartThumbnail::loadFrom (juce::InputStream& in)                 { return thumb.loadFrom (in); }
void SmartThumbnail::saveTo (juce::OutputStream& out) const           { thumb.saveTo (out); }
int SmartThumbnail::getNumChannels() const noexcept                   { return thumb.getNumChannels(); }
double SmartThumbnail::getTotalLength() const noexcept                { return thumb.getTotalLength(); }
bool SmartThumbnail::isFullyLoaded() const noexcept                   { return thumb.isFullyLoaded(); }
juce::int64 SmartThumbnail::getNumSamplesFinished() const noexcept    { return thumb.getNumSamplesFinished(); }
float SmartThumbnail::getApproximatePeak() const                      { return thumb.getApproximatePeak(); }
juce::int64 SmartThumbnail::getHashCode() const                       { return thumb.getHashCode(); }

void SmartThumbnail::drawChannel (juce::Graphics& g, const juce::Rectangle<int>& area, double start, double end,
                                  int channel, float zoom)
{
    thumb.drawChannel (g, area, start, end, channel, zoom);
}

void SmartThumbnail::drawChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double start, double end, float zoom)
{
    thumb.drawChannels (g, area, start, end, zoom);
}

void SmartThumbnail::getApproximateMinMax (double start, double end, int channel, float& minValue, float& maxValue) const noexcept
{
    thumb.getApproximateMinMax (start, end, channel, minValue, maxValue);
}

void SmartThumbnail::reset (int numChannels, double sampleRate, juce::int64 totalSamples)
{
    thumb.reset (numChannels, sampleRate, totalSamples);
}

void SmartThumbnail::addBlock (juce::int64 sampleNumber, const juce::AudioBuffer<float>& data, int startOffset, int numSamples)
{
    thumb.addBlock (sampleNumber, data, startOffset, numSamples);
}

} // namespace tracktion::engine
