/*
 * Joins pieces of several take files into one 32-bit WAV file. The constructor starts a thread
 * that runs renderNow and then calls the callback, while the destructor raises the stop flag and
 * waits. renderNow opens the takes, turns section ends into sample positions, copies block by
 * block into a temporary file and finally moves it into place. The thread and its owner share only
 * the atomics and the plan, which stays unchanged after construction.
 */
#include "CompRender.h"
#include "engine/io/AudioFormats.h"

namespace tracktion::engine
{

CompRender::CompRender (Plan p, std::function<void (bool)> onDone)
    : plan (std::move (p))
{
    // Started in the body, once every member is initialised, because the thread uses them through
    // this. The callback must not destroy this object: the destructor would then join its own
    // thread.
    thread = std::thread ([this, done = std::move (onDone)]
    {
        const bool written = renderNow (plan, &progress, &stop);
        // Cleared before the callback, so code called from there already sees the render as ended.
        running = false;

        if (done)
            done (written);
    });
}

CompRender::~CompRender()
{
    stop = true;

    if (thread.joinable())
        thread.join();
}

bool CompRender::renderNow (const Plan& plan, std::atomic<float>* progressOut, const std::atomic<bool>* shouldStop)
{
    if (plan.sections.empty() || plan.destination == juce::File())
        return false;

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    // One reader per distinct take file.
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    std::vector<int> readerOfSection;
    juce::Array<juce::File> opened;

    for (auto& s : plan.sections)
    {
        // Sections playing files A, B, A open two readers and get the reader indices 0, 1, 0.
        auto index = opened.indexOf (s.takeFile);

        if (index < 0)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (s.takeFile));

            if (reader == nullptr || reader->sampleRate <= 0.0)
                return false;

            index = opened.size();
            opened.add (s.takeFile);
            readers.push_back (std::move (reader));
        }

        readerOfSection.push_back (index);
    }

    const auto rate = readers.front()->sampleRate;
    int channels = 1;

    for (auto& r : readers)
        channels = std::max (channels, (int) std::min (r->numChannels, 2u));

    // The file begins at the takes' own start, so the offset is part of its length: 0.5 s of
    // offset and a 2 s clip at 48000 Hz give 120000 samples. Rounding up keeps a final partial
    // sample.
    const auto total = (juce::int64) std::ceil ((plan.offsetSeconds + plan.clipSeconds) * rate);

    if (total <= 0)
        return false;

    auto temporary = plan.destination.getSiblingFile (plan.destination.getFileName() + ".rendering");
    // A leftover from an earlier attempt must go first, because JUCE's file output stream appends
    // to an existing file.
    temporary.deleteFile();
    plan.destination.getParentDirectory().createDirectory();

    bool ok = true;
    {
        // The stream and writer live in this inner scope so that the WAV header is completed and
        // the file closed before the move.
        std::unique_ptr<juce::OutputStream> out (temporary.createOutputStream().release());

        if (out == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), rate, (unsigned int) channels, 32, {}, 0));

        if (writer == nullptr)
            return false;

        // The writer owns the stream once it has been created; releasing it here prevents a double
        // delete.
        out.release();
        constexpr int block = 8192;
        juce::AudioBuffer<float> buffer (channels, block);

        // The sample where each section ends, in file samples.
        std::vector<juce::int64> sectionEnds;

        for (auto& s : plan.sections)
            sectionEnds.push_back ((juce::int64) std::llround ((plan.offsetSeconds + s.endSeconds) * rate));

        // Pins the last end to the file's length, so rounding cannot leave a tail outside every
        // section.
        sectionEnds.back() = total;

        for (juce::int64 pos = 0; pos < total && ok; )
        {
            if (shouldStop != nullptr && shouldStop->load())
            {
                ok = false;
                break;
            }

            size_t section = 0;

            while (section + 1 < sectionEnds.size() && pos >= sectionEnds[section])
                ++section;

            // A block stops at the section's end, so each read comes from one take: at 8192 with
            // an end at 10000, n is 1808. The lower bound of 1 keeps the loop advancing.
            const auto n = (int) std::min<juce::int64> ({ (juce::int64) block, total - pos, std::max<juce::int64> (sectionEnds[section] - pos, 1) });
            auto& reader = *readers[(size_t) readerOfSection[section]];
            buffer.clear();
            reader.read (&buffer, 0, n, pos, true, channels > 1 && reader.numChannels > 1);

            // A mono take in a stereo file is played on both channels.
            if (channels > 1 && reader.numChannels == 1)
                buffer.copyFrom (1, 0, buffer, 0, 0, n);

            ok = writer->writeFromAudioSampleBuffer (buffer, 0, n);
            pos += n;

            if (progressOut != nullptr)
                progressOut->store (std::min (0.99f, (float) pos / (float) total));
        }
    }

    if (! ok || ! temporary.moveFileTo (plan.destination))
    {
        temporary.deleteFile();
        return false;
    }

    if (progressOut != nullptr)
        progressOut->store (1.0f);

    return true;
}

} // namespace tracktion::engine
