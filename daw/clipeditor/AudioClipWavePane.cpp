// The wave pane of the audio clip editor: the peaks of the part of the source the clip plays,
// read on a process-wide pool of two threads and handed back by a posted call that checks the
// pane and the request serial; its painting, ruler labels and info line.
#include "daw/clipeditor/AudioClipView.h"

#include "daw/look/PelPalette.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/io/AudioFormats.h"

#include <algorithm>
#include <cmath>

namespace audioclipwavepane_detail
{
    // The same one-pixel line marks the playhead over both lanes and the ruler, whatever colour
    // the lane has.
    constexpr juce::uint32 playheadOrange = 0xffe8913a;

    /** The shared pool of the peak jobs, made on first use, gone at process exit. */
    juce::ThreadPool& waveformPool()
    {
        // The pool has two threads, so two jobs of one pane can run at the same time and the older
        // one may finish last. That is why takeResult compares serials instead of trusting the
        // order of arrival.
        static juce::ThreadPool pool (2);
        return pool;
    }
}

// A job copies what it needs from the pane when it is built: the file and range by value, the
// serial and the counters by shared pointer. The pane can therefore be deleted while the job still
// runs on a worker thread.
class AudioClipView::WavePane::PeakJob : public juce::ThreadPoolJob
{
public:
    PeakJob (WavePane& pane, const juce::File& f, double s0, double s1, bool rev, int serialOfRequest)
        : juce::ThreadPoolJob ("audio-clip-waveform"), weakPane (&pane), file (f), start (s0), end (s1), reversed (rev),
          serial (serialOfRequest), current (pane.currentSerial), counts (pane.jobCounts)
    {
    }

    JobStatus runJob() override
    {
        // A job whose request was superseded before it began reads nothing.
        if (superseded())
        {
            ++counts->stopped;
            return jobHasFinished;
        }

        Peaks result;
        double rate = 0.0;
        int channels = 0;
        // The stop check also asks shouldExit(), which turns true when the pool wants the job to
        // end, for example while the pool is being destroyed. Without it, shutting down could have
        // to wait for a long file to be read through.
        const bool complete = readPeaks (file, start, end, reversed, result, rate, channels,
                                         [this] { return shouldExit() || superseded(); });

        if (! complete)
        {
            // A half-read picture is thrown away and nothing is posted, so the pane keeps waiting
            // for the result of the newer request.
            ++counts->stopped;
            return jobHasFinished;
        }

        ++counts->finished;
        ++counts->posted;
        // The peaks travel behind a shared pointer because the callback object may be copied on
        // its way. For a stereo file they are four lists of 4096 floats, 64 KB, which would
        // otherwise be duplicated with each copy.
        juce::MessageManager::callAsync ([weak = weakPane, shared = std::make_shared<Peaks> (std::move (result)), s = serial, rate, channels]
        {
            if (auto* pane = weak.get())
                pane->takeResult (*shared, s, rate, channels);
        });

        return jobHasFinished;
    }

private:
    bool superseded() const
    {
        // Serials start at 1, because requestPeaks counts up before it builds a job. The -1 stored
        // by the pane's destructor therefore matches no job. With the switch off, outdated jobs
        // read to their end and takeResult drops what they bring.
        return stopSupersededJobs.load() && current->load() != serial;
    }

    // Only ever dereferenced on the message thread.
    juce::WeakReference<WavePane> weakPane;
    juce::File file;
    double start, end;
    bool reversed;
    int serial;
    std::shared_ptr<std::atomic<int>> current;
    std::shared_ptr<JobCounts> counts;
};

//==============================================================================
AudioClipView::WavePane::WavePane (AudioClipView& o) : owner (o)
{
}

AudioClipView::WavePane::~WavePane()
{
    // The jobs in flight find the serial moved on and stop; their posted results find no pane.
    currentSerial->store (-1);
}

void AudioClipView::WavePane::requestPeaks (const juce::File& file, double startSeconds, double endSeconds, bool reversed)
{
    // The serial must move on before the job is built, since the job takes it as its own. Storing
    // it in the shared atomic is what makes an older job give up at its next check.
    ++requestSerial;
    currentSerial->store (requestSerial);

    for (auto* list : { &peaks.mins, &peaks.maxs })
        for (auto& channel : *list)
            channel.clear();

    // Zero channels sends paint() to its text branch, and `loading` picks the wording there. The
    // rate and channel count of the last result stay in place until the new one arrives.
    peaks.channels = 0;
    loading = true;
    repaint();

    // The `true` hands ownership to the pool, which deletes the job once it has finished.
    audioclipwavepane_detail::waveformPool().addJob (new PeakJob (*this, file, startSeconds, endSeconds, reversed, requestSerial), true);
}

void AudioClipView::WavePane::takeResult (const Peaks& result, int serial, double rate, int channels)
{
    // A job can be superseded after its last stop check, when its result is already posted. If
    // request 5 is made while the result of request 4 waits in the message queue, serial 4 no
    // longer equals 5 and the result is dropped, leaving `loading` set for request 5.
    if (serial != requestSerial)
    {
        ++resultsDropped;
        return;
    }

    peaks = result;
    sampleRate = rate;
    fileChannels = channels;
    loading = false;
    repaint();
    // The top 28 pixels of the owner lie outside what this pane repaints for itself, so they are
    // asked for separately now that the rate and channel count have changed.
    owner.repaint (0, 0, owner.getWidth(), 28);
}

bool AudioClipView::WavePane::readPeaks (const juce::File& file, double s0, double s1, bool reversed, Peaks& out, double& rate,
                                         int& fileChannels, const std::function<bool()>& stop)
{
    out = {};
    rate = 0.0;
    fileChannels = 0;

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // A file that can't be read is an answer, not a stop: true goes back with zero channels, so
    // the job still posts its result, `loading` ends and the pane shows "no waveform".
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return stop == nullptr || ! stop();

    rate = reader->sampleRate;
    fileChannels = (int) reader->numChannels;
    const int ch = reader->numChannels >= 2 ? 2 : 1;
    out.channels = ch;

    const auto length = reader->lengthInSamples;
    // The start is rounded down and the end up, so samples cut by the range's edges still count.
    // At 44100 Hz, 0.5 s to 1.0 s gives samples 22050 to 44100. Limiting `last` from below by
    // `first` keeps the length from going negative when the range is backwards or lies past the
    // end.
    const auto first = juce::jlimit ((juce::int64) 0, length, (juce::int64) std::floor (rate * s0));
    const auto last = juce::jlimit (first, length, (juce::int64) std::ceil (rate * s1));
    const auto n = last - first;

    if (n > 0)
    {
        for (int c = 0; c < ch; ++c)
        {
            out.mins[(size_t) c].ensureStorageAllocated (bucketCount);
            out.maxs[(size_t) c].ensureStorageAllocated (bucketCount);
        }

        juce::Range<float> levels[2];

        for (int j = 0; j < bucketCount; ++j)
        {
            if (stop != nullptr && stop())
                return false;

            // Each bucket ends where the next begins, so no sample is skipped: with 10000 samples,
            // bucket 0 covers 0 to 2 and bucket 1 covers 2 to 4. With fewer than 4096 samples some
            // buckets come out empty, and the minimum of one sample makes them repeat a
            // neighbour's level. Even the last bucket then stays inside the range.
            const auto from = n * j / bucketCount, to = n * (j + 1) / bucketCount;
            reader->readMaxLevels (first + from, std::max (to - from, (juce::int64) 1), levels, ch);

            for (int c = 0; c < ch; ++c)
            {
                out.mins[(size_t) c].add (levels[c].getStart());
                out.maxs[(size_t) c].add (levels[c].getEnd());
            }
        }

        // The file is read forwards in either case; a reversed clip gets its finished buckets
        // mirrored in time. Minimum and maximum lists must be turned together, or a column would
        // pair levels from different moments.
        if (reversed)
            for (int c = 0; c < ch; ++c)
                for (auto* list : { &out.mins[(size_t) c], &out.maxs[(size_t) c] })
                    std::reverse (list->begin(), list->end());
    }

    // Asking once more catches a request that was superseded during the last bucket, which then
    // counts as stopped.
    return stop == nullptr || ! stop();
}

//==============================================================================
double AudioClipView::WavePane::tickStep (double len)
{
    // The first step that divides the length into at most ten parts wins, so the list must stay in
    // rising order. For 12 seconds, a step of 1 gives 12 parts and is passed over, while 2 gives 6
    // and is taken.
    for (double step : { 0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
        if (len / step <= 10.0)
            return step;

    return 900.0;
}

juce::String AudioClipView::WavePane::timeLabel (double t, double step)
{
    // The decimals follow the tick step, so that neighbouring labels differ: a step of 0.25 needs
    // two, 0.5 needs one, whole seconds none. With a step of 5, t = 65 splits into 1 minute and 5
    // seconds and reads "1:05"; the added zero keeps the seconds two digits wide.
    const int decimals = step >= 1.0 ? 0 : step >= 0.5 ? 1 : 2;
    const int m = (int) (t / 60.0);
    auto number = [decimals] (double v) { return decimals == 0 ? juce::String::formatted ("%g", v) : juce::String (v, decimals); };

    if (m <= 0)
        return number (t) + "s";

    const double rest = t - 60.0 * m;
    return juce::String (m) + ":" + (rest < 10.0 ? "0" : "") + number (rest);
}

juce::String AudioClipView::WavePane::infoLine() const
{
    juce::StringArray parts;

    if (sampleRate > 0.0)
        parts.add (juce::String (sampleRate / 1000.0, 1) + " kHz");

    if (fileChannels > 0)
        parts.add (fileChannels == 1 ? "MONO" : "STEREO");

    // The step of 0.1 is passed just to get two decimals, so 75.5 seconds reads "1:15.50".
    if (clipSeconds > 0.0)
        parts.add (timeLabel (clipSeconds, 0.1).toUpperCase());

    // A bar is counted as four beats here, so 16 beats read "4.0 BARS".
    if (clipBeats > 0.01)
        parts.add (juce::String (clipBeats / 4.0, 1) + " BARS");

    return parts.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  "));
}

void AudioClipView::WavePane::drawLane (juce::Graphics& g, juce::Rectangle<float> r, const juce::Array<float>& mins,
                                        const juce::Array<float>& maxs, float gain, juce::Colour colour) const
{
    const int n = std::min (mins.size(), maxs.size());

    if (n < 1)
        return;

    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight(), cy = y + h / 2.0f;
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (x, cy - 0.5f, w, 1.0f);

    const int cols = std::max (1, (int) w);
    const float amp = h / 2.0f - 3.0f;
    std::vector<float> top ((size_t) cols), bottom ((size_t) cols);

    for (int k = 0; k < cols; ++k)
    {
        // Each pixel column covers a run of buckets: with 4096 buckets on 800 columns, column 0
        // takes buckets 0 to 4 and column 1 takes 5 to 9. When there are more columns than
        // buckets, the i0 + 1 below still gives each column one bucket. The product is formed in
        // 64 bits so that it can't overflow.
        const int i0 = juce::jlimit (0, n - 1, (int) ((juce::int64) n * k / cols));
        const int i1 = std::max (i0 + 1, std::min (n, (int) ((juce::int64) n * (k + 1) / cols)));
        float lo = mins[i0], hi = maxs[i0];

        for (int i = i0 + 1; i < i1; ++i)
        {
            lo = std::min (lo, mins[i]);
            hi = std::max (hi, maxs[i]);
        }

        // Gain is applied here, at painting, so a new gain needs no new reading of the file. With
        // a lane 60 high, cy is 30 and amp 27; a peak of 0.7 at gain 2 is held to 1 and drawn at
        // 3. The half pixel around the centre keeps silence visible as a thin line.
        top[(size_t) k] = std::min (cy - 0.5f, cy - juce::jlimit (-1.0f, 1.0f, gain * hi) * amp);
        bottom[(size_t) k] = std::max (cy + 0.5f, cy - juce::jlimit (-1.0f, 1.0f, gain * lo) * amp);
    }

    // The outline runs left to right along the tops and back along the bottoms, which makes one
    // closed shape to fill.
    juce::Path p;
    p.startNewSubPath (x, top[0]);

    for (int k = 1; k < cols; ++k)
        p.lineTo (x + (float) k, top[(size_t) k]);

    for (int k = cols - 1; k >= 0; --k)
        p.lineTo (x + (float) k, bottom[(size_t) k]);

    p.closeSubPath();
    g.setColour (colour);
    g.fillPath (p);
}

void AudioClipView::WavePane::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    juce::Path clipShape;
    clipShape.addRoundedRectangle (b, 3.0f);
    g.saveState();
    g.reduceClipRegion (clipShape);
    g.fillAll (PelPalette::laneBg);

    // The lower limit keeps the divisions by `len` below valid while the clip length is still
    // zero.
    const double len = std::max (clipSeconds, 0.05);
    const float rulerH = std::min (h, 15.0f);
    const double step = tickStep (len);

    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillRect (x, y, w, rulerH);
    g.setFont (juce::Font (8.5f));

    // Tick 0 is drawn for any length, and a tick that would fall on the clip's end is left out.
    // Multiplying the step by i avoids the rounding error that repeated adding would build up.
    for (int i = 0;; ++i)
    {
        const double t = step * i;

        if (i > 0 && t >= len)
            break;

        const float px = (float) (w * t / len);

        if (i > 0)
        {
            g.setColour (PelPalette::grid.withAlpha (0.35f));
            g.fillRect (px, y + rulerH, 1.0f, h - rulerH);
        }

        g.setColour (PelPalette::textFaint.withAlpha (0.55f));
        g.fillRect (px, y + rulerH - 4.0f, 1.0f, 4.0f);
        g.setColour (PelPalette::textFaint);
        g.drawText (timeLabel (t, step), juce::Rectangle<int> ((int) (px + 4.0f), (int) y, 48, 14), juce::Justification::centredLeft, false);
    }

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (x, y + rulerH - 1.0f, w, 1.0f);

    // A source range without samples has a channel count but empty lists, so both are tested
    // before the lanes are drawn.
    if (peaks.channels > 0 && ! peaks.maxs[0].isEmpty())
    {
        auto colour = owner.laneColour != nullptr ? owner.laneColour() : PelPalette::accent;

        if (colour.getBrightness() < 0.62f)
            colour = colour.withBrightness (0.62f);

        const float dB = owner.clip.getGainDB();
        // Levels of -100 dB and below are drawn as silence. The -1000 moves the conversion's own
        // floor out of the way, so this line alone decides where silence begins.
        const float gain = dB <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (dB, -1000.0f);
        const float laneH = h - rulerH;

        if (peaks.channels == 1)
        {
            drawLane (g, { x, y + rulerH, w, laneH }, peaks.mins[0], peaks.maxs[0], gain, colour);
        }
        else
        {
            const float half = std::min (laneH, laneH / 2.0f);
            drawLane (g, { x, y + rulerH, w, laneH - half }, peaks.mins[0], peaks.maxs[0], gain, colour);
            drawLane (g, { x, y + rulerH + laneH - half, w, half }, peaks.mins[1], peaks.maxs[1], gain, colour);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRect (x, y + rulerH + laneH - half - 0.5f, w, 1.0f);
        }

        if (playheadFraction >= 0.0f && playheadFraction <= 1.0f)
        {
            g.setColour (juce::Colour (audioclipwavepane_detail::playheadOrange));
            g.fillRect (std::floor (x + playheadFraction * w), y, 1.0f, h);
        }

        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);
    }
    else
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (11.0f));
        g.drawText (loading ? juce::String::fromUTF8 ("reading waveform\xe2\x80\xa6") : juce::String ("no waveform"),
                    juce::Rectangle<float> (x, y + rulerH, w, h - rulerH).toNearestInt(), juce::Justification::centred, true);
    }

    // This undoes the rounded clip region set at the top, so paint() must not return before it.
    g.restoreState();
}
