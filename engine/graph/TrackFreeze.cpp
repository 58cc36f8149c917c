#include "TrackFreeze.h"

#include "Renderer.h"
#include "../devices/DeviceManager.h"
#include "../io/CheckedAudioFormat.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/TrackOutput.h"
#include "../model/clips/WaveAudioClip.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"

namespace tracktion::engine
{
namespace track_freeze_detail
{
    constexpr int maxHops = 64;
    constexpr double lowestRate = 44100.0;

    /** The track plays into `target`, directly or along its outputs (at most 64 hops). */
    bool feeds (const AudioTrack& track, const AudioTrack& target)
    {
        const AudioTrack* at = &track;

        for (int hop = 0; hop < maxHops; ++hop)
        {
            auto* next = at->getOutput().getDestinationTrack();

            if (next == nullptr || next == at)
                return false;

            if (next == &target)
                return true;

            at = next;
        }

        return false;
    }
}

juce::File track_freeze::getFreezeFile (const AudioTrack& track)
{
    return track.edit.getTempDirectory (false).getChildFile ("trackFreeze_" + track.itemID.toString() + ".freeze");
}

juce::File track_freeze::getPreFaderFreezeFile (const AudioTrack& track)
{
    return track.edit.getTempDirectory (false).getChildFile ("trackFreeze_" + track.itemID.toString() + ".prefader.freeze");
}

bool track_freeze::hasPreFaderSend (const AudioTrack& track)
{
    for (auto* p : track.pluginList)
    {
        if (dynamic_cast<VolumeAndPanPlugin*> (p) != nullptr)
            return false;

        if (dynamic_cast<AuxSendPlugin*> (p) != nullptr && p->isEnabled())
            return true;
    }

    return false;
}

bool track_freeze::freezeTrack (AudioTrack& track, FreezeType type)
{
    auto& edit = track.edit;
    edit.getTempDirectory (true);
    const auto file = getFreezeFile (track);
    const auto all = getAllTracks (edit);

    Renderer::Parameters params (edit);
    params.engine = &edit.engine;
    params.destFile = file;
    params.bitDepth = 32;
    params.time = { TimePosition(), TimePosition::fromSeconds (std::max (edit.getLength().inSeconds(), 0.001)) };
    params.useMasterPlugins = false;
    params.tracksToDo.clear();
    params.tracksToDo.setBit (all.indexOf (&track));

    // A group freeze holds everything that plays into the bus as well.
    if (type == FreezeType::groupFreeze)
        for (int i = 0; i < all.size(); ++i)
            if (auto* feeder = dynamic_cast<AudioTrack*> (all[i]))
                if (track_freeze_detail::feeds (*feeder, track))
                    params.tracksToDo.setBit (i);

    // At the device's rate, and never below the rate of what the render plays.
    params.sampleRateForAudio = std::max (edit.engine.getDeviceManager().getSampleRate(), track_freeze_detail::lowestRate);

    for (int i = 0; i < all.size(); ++i)
        if (params.tracksToDo[i])
            if (auto* rendered = dynamic_cast<AudioTrack*> (all[i]))
                for (auto* clip : rendered->getClips())
                    if (auto* wave = dynamic_cast<WaveAudioClip*> (clip); wave != nullptr && wave->getAudioFile().isValid())
                        params.sampleRateForAudio = std::max (params.sampleRateForAudio, wave->getAudioFile().getSampleRate());

    if (! Renderer::renderToFile ("Freezing " + track.getName(), params).existsAsFile())
    {
        file.deleteFile();
        return false;
    }

    // What the pre-fader sends pick up, rendered apart: the freeze file holds the track
    // after its fader. Without it they fall back on the freeze file.
    const auto preFader = getPreFaderFreezeFile (track);
    preFader.deleteFile();

    if (hasPreFaderSend (track))
    {
        params.destFile = preFader;
        params.preFaderTapOf = track.itemID;

        if (! Renderer::renderToFile ("Freezing " + track.getName(), params).existsAsFile())
            preFader.deleteFile();
    }

    track.setFrozen (true, type);
    edit.restartPlayback();
    return true;
}

void track_freeze::unfreezeTrack (AudioTrack& track, FreezeType type)
{
    track.setFrozen (false, type);
    getFreezeFile (track).deleteFile();
    getPreFaderFreezeFile (track).deleteFile();
    track.edit.restartPlayback();
}

bool track_freeze::playsFreezeFile (const AudioTrack& track)
{
    return track.isFrozen (FreezeType::anyFreeze) && getFreezeFile (track).existsAsFile();
}

bool track_freeze::heardThroughGroupFreeze (const AudioTrack& track)
{
    const AudioTrack* at = &track;

    for (int hop = 0; hop < track_freeze_detail::maxHops; ++hop)
    {
        auto* next = at->getOutput().getDestinationTrack();

        if (next == nullptr || next == at)
            return false;

        if (next->isFrozen (FreezeType::groupFreeze) && playsFreezeFile (*next))
            return true;

        at = next;
    }

    return false;
}

std::shared_ptr<const juce::AudioBuffer<float>> track_freeze::loadFreezeAudio (const juce::File& file, double sampleRate)
{
    // The file lies in the project folder: its header is checked as any file from outside.
    CheckedAudioFormat wav (std::make_unique<juce::WavAudioFormat>(), CheckedAudioFormat::Header::wav);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0)
        return {};

    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> read (2, frames);
    reader->read (&read, 0, frames, 0, true, reader->numChannels > 1);

    if (std::abs (reader->sampleRate - sampleRate) < 0.5)
        return std::make_shared<const juce::AudioBuffer<float>> (std::move (read));

    // Rendered at another rate: converted once, here.
    const double ratio = reader->sampleRate / sampleRate;
    const auto outFrames = (int) std::ceil (frames / ratio);
    auto converted = std::make_shared<juce::AudioBuffer<float>> (2, outFrames);

    for (int ch = 0; ch < 2; ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, read.getReadPointer (ch), converted->getWritePointer (ch), outFrames, frames, 0);
    }

    return converted;
}
}
