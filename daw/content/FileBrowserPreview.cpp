// The browser's preview: the choice between raw and tempo-matched playback, the render thread
// and its hand-over, the player on the audio device, seeking and the playing marks.
#include "daw/content/FileBrowserPanel.h"
#include "engine/io/AudioFileChecks.h"

#include <cmath>

namespace
{
    /** Plays a rendered buffer once. Unlike the framework's memory source, its read position
        runs on past the end (reading silence), which is how the transport notices that a
        source has ended and stops by itself. */
    class RenderedPreviewSource : public juce::PositionableAudioSource
    {
    public:
        explicit RenderedPreviewSource (const juce::AudioBuffer<float>& b) : buffer (b) {}

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}

        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            const auto total = (juce::int64) buffer.getNumSamples();
            const int available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) info.numSamples, total - position);

            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            {
                if (available > 0)
                    info.buffer->copyFrom (ch, info.startSample, buffer, ch % buffer.getNumChannels(), (int) position, available);

                if (available < info.numSamples)
                    info.buffer->clear (ch, info.startSample + available, info.numSamples - available);
            }

            position += info.numSamples;
        }

        void setNextReadPosition (juce::int64 p) override  { position = juce::jmax ((juce::int64) 0, p); }
        juce::int64 getNextReadPosition() const override   { return position; }
        juce::int64 getTotalLength() const override        { return buffer.getNumSamples(); }
        bool isLooping() const override                    { return false; }

    private:
        const juce::AudioBuffer<float>& buffer;
        juce::int64 position = 0;
    };
}

void FileBrowserPanel::bindPreviewTo (juce::AudioDeviceManager& manager)
{
    if (previewDevices == &manager)
        return;

    // The audio thread must never see a source go: the transport stops and the player
    // leaves the old device before its source is cleared.
    stopPreview();

    if (playerAttached && previewDevices != nullptr)
    {
        previewDevices->removeAudioCallback (&previewPlayer);
        previewPlayer.setSource (nullptr);
    }

    playerAttached = false;
    previewDevices = &manager;
}

void FileBrowserPanel::unbindPreview()
{
    stopPreview();

    if (playerAttached && previewDevices != nullptr)
    {
        previewDevices->removeAudioCallback (&previewPlayer);
        previewPlayer.setSource (nullptr);
    }

    playerAttached = false;
    previewDevices = nullptr;
}

juce::File FileBrowserPanel::auditioningFile() const
{
    return previewTransport.isPlaying() ? playingFile : juce::File();
}

bool FileBrowserPanel::auditionPending (const juce::File& file) const
{
    return file != juce::File() && file == pendingFile;
}

void FileBrowserPanel::setCueOn (bool on)
{
    cueOn = on;
    cueButton.setToggleState (on, juce::dontSendNotification);

    if (! on)
        stopPreview();

    cueButton.repaint();
    repaint();

    for (auto* list : { &searchList, &libraryList, &treeList })
    {
        list->cueOn = on;
        list->repaint();
    }
}

void FileBrowserPanel::stopPreview()
{
    ++*previewToken;
    pendingStart = -1.0;
    pendingFile = juce::File();
    previewTransport.stop();
    playingFile = juce::File();
    setPlayingRows ({});
}

void FileBrowserPanel::preview (const juce::File& file, bool play, double semitones, float gain, double startFraction)
{
    // 1. Only an existing file.
    if (! file.existsAsFile())
        return;

    previewSemitones = semitones;
    previewGain = gain;
    previewStartFraction = startFraction;

    // 2. The strip follows every call.
    if (file != stripFile)
    {
        stripFile = file;
        // Only a regular file is read: a FIFO or a device would be opened on this thread.
        thumbnail->setSource (tracktion::engine::audiocheck::isRegularFile (file) ? new juce::FileInputSource (file) : nullptr);
        resized();
        previewStrip.repaint();
    }

    // 3. Shown only.
    if (! play && ! cueOn)
        return;

    // 4. A second click stops it.
    if ((previewTransport.isPlaying() && file == playingFile) || file == pendingFile)
    {
        stopPreview();
        return;
    }

    // 5. The player joins the device.
    if (! playerAttached)
    {
        if (previewDevices == nullptr)
            return;

        previewPlayer.setSource (&previewTransport);
        previewDevices->addAudioCallback (&previewPlayer);
        playerAttached = true;
    }

    // 6. The previous preview goes: the transport stops before its sources are replaced.
    previewTransport.stop();
    previewTransport.setSource (nullptr);
    rawSource.reset();
    memorySource.reset();
    renderedBuffer.reset();
    pendingFile = juce::File();
    previewTransport.setGain (gain);
    const int token = ++*previewToken;
    pendingStart = startFraction;

    // 7. The tempos.
    double b = 0.0, s = 0.0;
    const bool raw = rawPreview || rawOnce;
    rawOnce = false;

    // RAW with a transposition still renders, with the tempo matched as usual.
    if (raw && semitones == 0.0)
    {
        startRawPreview (file);
        return;
    }

    if (renderPreview != nullptr && songTempo != nullptr)
    {
        s = songTempo();

        if (s > 1.0)
        {
            const double seconds = audioSeconds (file);

            if (bpmForFile != nullptr && seconds > 0.05)
                b = bpmForFile (file, seconds);
        }
    }

    // 8. Nothing to change.
    if ((semitones == 0.0 && b <= 1.0) || renderPreview == nullptr)
    {
        startRawPreview (file);
        return;
    }

    // 9. The render runs on its own thread; a newer start or a stop makes it stale.
    pendingFile = file;
    ++previewRendersStarted;

    juce::Thread::launch ([render = renderPreview, weak = juce::WeakReference<FileBrowserPanel> (this), file, b, s, semitones,
                           token, current = previewToken]
    {
        double rate = 0.0;
        std::shared_ptr<juce::AudioBuffer<float>> buffer (render (file, b, s, semitones, rate, [current, token]
                                                                   { return current->load() != token; }));

        juce::MessageManager::callAsync ([weak, buffer, rate, file, token]
        {
            if (auto* panel = weak.get())
                panel->previewRendered (buffer, rate, file, token);
        });
    });
}

void FileBrowserPanel::previewRendered (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate, const juce::File& file,
                                        int token)
{
    // 10. Only the current start's result counts.
    if (token != previewToken->load())
        return;

    pendingFile = juce::File();

    if (buffer == nullptr || rate <= 0.0)
    {
        startRawPreview (file);
        return;
    }

    renderedBuffer = std::move (buffer);
    memorySource = std::make_unique<RenderedPreviewSource> (*renderedBuffer);
    previewTransport.setSource (memorySource.get(), 0, nullptr, rate, 2);
    commonStart (file);
}

void FileBrowserPanel::startRawPreview (const juce::File& file)
{
    auto* reader = formatManager.createReaderFor (file);

    if (reader == nullptr)
        return;

    const double rate = reader->sampleRate;
    previewTransport.stop();
    previewTransport.setSource (nullptr);
    rawSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    previewTransport.setSource (rawSource.get(), 0, nullptr, rate, 2);
    commonStart (file);
}

void FileBrowserPanel::commonStart (const juce::File& file)
{
    const double length = previewTransport.getLengthInSeconds();
    const double position = length > 0.0 && pendingStart >= 0.0 ? juce::jmin (pendingStart, 1.0) * length : 0.0;
    pendingStart = -1.0;
    previewTransport.setPosition (position);
    previewTransport.start();
    playingFile = file;
    setPlayingRows (file);
    previewStrip.startTimerHz (30);
    previewStrip.repaint();
}

void FileBrowserPanel::seekPreview (double fraction)
{
    const double f = juce::jlimit (0.0, 1.0, fraction);

    if (pendingFile != juce::File() && pendingFile == stripFile)
    {
        pendingStart = f;
        previewStrip.repaint();
        return;
    }

    if (previewTransport.isPlaying() || ! stripFile.existsAsFile())
    {
        const double length = previewTransport.getLengthInSeconds();

        if (length > 0.0)
            previewTransport.setPosition (f * length);
    }
    else
    {
        preview (stripFile, true, 0.0, 1.0f, f);
    }

    previewStrip.repaint();
}

void FileBrowserPanel::setPlayingRows (const juce::File& file)
{
    for (auto* list : { &searchList, &libraryList, &treeList })
    {
        if (list->playingFile != file)
        {
            list->playingFile = file;
            list->repaint();
        }
    }

    repaint();
}
