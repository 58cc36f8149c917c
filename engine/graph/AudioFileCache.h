#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace tracktion::engine
{
class GuardedAudioReader;

/** The engine's audio-file cache. WAV and AIFF files are memory-mapped and streamed while
    rendering through guarded reads (getMappedReader), so a file that loses its data during
    a render gives silence there instead of a crash. Other formats are decoded once,
    resampled to a render rate and kept in memory (getAudioAtRate). Opening and decoding
    happen while a graph is built (never on the audio thread). A read that fails counts
    in getNumFailedReads, which only grows, so a render can tell afterwards that some
    of its source audio could not be read. */
class AudioFileCache
{
public:
    explicit AudioFileCache (juce::AudioFormatManager&);
    ~AudioFileCache();

    using Buffer = std::shared_ptr<const juce::AudioBuffer<float>>;

    /** The shared guarded reader of a WAV or AIFF file, opened on first use (message
        thread); null for other formats or a file that cannot be mapped. A reader whose
        failed read asked for its lost mapping to be dropped gets it dropped here. */
    std::shared_ptr<GuardedAudioReader> getMappedReader (const juce::File&);

    /** Clears the failed marks of the file's mapped readers in use, mapping the file again
        as it is now (message thread). Answers false when one of them still cannot be read. */
    bool validateFile (const juce::File&);

    /** The file's audio at a rate (two channels at most; mono stays mono). Null when the
        file cannot be read; a file that exists but fails to decode counts as a failed read. */
    Buffer getAudioAtRate (const juce::File&, double sampleRate);

    /** The files whose audio is lost (full paths, each once, sorted): a mapped file whose
        guarded read met a lost page and has not been validated since, or a file that
        failed to decode and has not changed on disk since. Message thread. */
    juce::StringArray getLostFiles();

    /** A mapped file that lost its data while in use and now holds fewer frames than it did
        then: it reads again, but only up to where it was cut. */
    struct CutShortFile
    {
        juce::String path;
        juce::int64 framesLeft = 0, framesBefore = 0;
        double sampleRate = 0;
    };

    /** The files cut short since their loss (sorted by path): a file that lost its data is
        listed until it holds as many frames as before, or is gone. Message thread. */
    std::vector<CutShortFile> getCutShortFiles();

    /** Reads that failed since the engine started. */
    int getNumFailedReads() const noexcept          { return failedReads.load(); }
    /** Counts one failed read (a reader that gave up, a guarded read that faulted). */
    void noteFailedRead() noexcept                  { ++failedReads; }

    /** The weights of the five frames around a position (frames base - 2 ... base + 2,
        the position lying frac past base) on the fourth-order Lagrange curve through them:
        the one interpolation law of decoded and streamed sources. */
    static void getInterpolationWeights (float frac, float (&weights)[5]) noexcept;

    /** Forgets every decoded file (their memory is freed once no graph uses them). */
    void clear();

private:
    struct Key
    {
        juce::String path;
        juce::int64 modTime = 0, size = 0;
        double rate = 0;
        bool operator== (const Key& o) const
        {
            return std::tie (path, modTime, size, rate) == std::tie (o.path, o.modTime, o.size, o.rate);
        }
        bool operator< (const Key& o) const
        {
            return std::tie (path, modTime, size, rate) < std::tie (o.path, o.modTime, o.size, o.rate);
        }
    };

    juce::AudioFormatManager& formats;
    std::mutex lock;
    std::map<Key, std::weak_ptr<const juce::AudioBuffer<float>>> entries;
    std::map<Key, std::weak_ptr<GuardedAudioReader>> mappedReaders;
    std::atomic<int> failedReads { 0 };
    std::set<Key> failedDecodes;
    std::map<juce::String, CutShortFile> lengthsBeforeLoss;   // by path: the frames a lost file held

    /** Keeps the frames a lost reader's mapping held (the cache's lock held). */
    void noteLossOf (const GuardedAudioReader&);

    Buffer load (const juce::File&, double sampleRate);
    void noteFailedDecode (const juce::File&);
    static Key keyFor (const juce::File&, double sampleRate);
    static Buffer finish (juce::AudioBuffer<float>&& raw, double fileRate, double sampleRate);
    static void resample (const juce::AudioBuffer<float>& in, double ratio, juce::AudioBuffer<float>& out);

    JUCE_DECLARE_NON_COPYABLE (AudioFileCache)
};

} // namespace tracktion::engine
