#include "RetrospectiveTakes.h"
#include "TakeFiles.h"
#include "TakePlacement.h"

#include "../devices/DeviceManager.h"
#include "../devices/WaveInputDevice.h"
#include "../inputs/EditInputDevices.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Engine.h"

namespace tracktion::engine::retrospective
{

std::vector<RetrospectiveBuffer::Input> getInputsToKeep (Edit& edit)
{
    std::vector<RetrospectiveBuffer::Input> inputs;
    auto& dm = edit.engine.getDeviceManager();

    for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
        if (auto* d = dm.getWaveInDevice (i); d != nullptr && d->isEnabled() && d->getRetrospectiveLength() > 0)
            inputs.push_back ({ d, d->getChannels(), d->getRetrospectiveLength() });

    return inputs;
}

juce::Result apply (Edit& edit, const RetrospectiveBuffer* buffer, juce::Array<Clip*>& clipsMade, bool armedOnly)
{
    struct Qualifying
    {
        InputDeviceInstance* input;
        juce::Array<EditItemID> targets;
    };

    std::vector<Qualifying> qualifying;
    for (auto* in : edit.getEditInputDevices().getAllInputs())
    {
        if (in->isMidi())
            continue;

        Qualifying q { in, {} };
        for (auto* d : in->getDestinations())
            if (d->getTargetTrack() != nullptr && (! armedOnly || d->recordEnabled.get()))
                q.targets.addIfNotAlreadyThere (d->getTargetID());

        if (! q.targets.isEmpty())
            qualifying.push_back (q);
    }

    if (qualifying.empty())
        return juce::Result::fail ("Retrospective record: no inputs are assigned to tracks");

    const double rate = buffer != nullptr ? buffer->getSampleRate() : 0.0;
    auto& dm = edit.engine.getDeviceManager();
    std::vector<takeplacement::AudioTake> takes;
    juce::StringArray problems;

    for (auto& q : qualifying)
    {
        auto* wave = dynamic_cast<WaveInputDevice*> (&q.input->owner);
        juce::AudioBuffer<float> audio;
        juce::int64 editEnd = 0;
        if (wave == nullptr || buffer == nullptr || ! buffer->readLatest (*wave, audio, editEnd))
            continue;

        // The last sample heard lies where it was heard, made up for the latencies.
        editEnd -= dm.getInputLatencySamples() + dm.getOutputLatencySamples()
                   + (juce::int64) std::llround (wave->getRecordAdjustmentMs() * 0.001 * rate);

        auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (q.targets.getFirst()));
        auto* format = takefiles::findFormat (edit.engine.getAudioFormatManager(), wave->getOutputFileFormat());
        if (track == nullptr || format == nullptr)
            continue;

        auto file = takefiles::chooseTakeFile (edit, wave->getFilenameMask(), track->getName(), format->getFileExtensions()[0]);
        juce::String error;
        auto writer = takefiles::openTakeWriter (file, *format, rate, audio.getNumChannels(), wave->getBitDepth(), error);
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            problems.add (error.isNotEmpty() ? error : "Cannot write \"" + file.getFullPathName() + "\"");
            continue;
        }
        writer.reset();

        for (auto target : q.targets)
        {
            takeplacement::AudioTake t;
            t.target = target;
            t.name = file.getFileNameWithoutExtension();
            t.mergeMode = wave->getMergeMode() == WaveInputDevice::replaceMerge ? WaveInputDevice::replaceMerge
                                                                                : WaveInputDevice::overlayMerge;
            t.sampleRate = rate;
            t.passes.push_back ({ file, editEnd - audio.getNumSamples(), audio.getNumSamples(), true });
            takes.push_back (std::move (t));
        }
    }

    if (takes.empty())
        return juce::Result::fail (problems.isEmpty() ? juce::String ("Retrospective record: the input buffers are empty")
                                                      : problems.joinIntoString ("\n"));

    clipsMade.addArray (takeplacement::place (edit, takes, {}));
    return juce::Result::ok();
}

} // namespace tracktion::engine::retrospective
