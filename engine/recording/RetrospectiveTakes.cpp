#include "RetrospectiveTakes.h"
#include "TakeFileStream.h"
#include "TakeFiles.h"
#include "TakePlacement.h"

#include "../devices/DeviceManager.h"
#include "../devices/WaveInputDevice.h"
#include "../inputs/EditInputDevices.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../playback/TransportControl.h"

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

namespace retrospective_takes_detail
{
    /** A MIDI clip of what the input played lately on each of its targets. */
    void addMidiTakes (Edit& edit, InputDeviceInstance& input, const juce::Array<EditItemID>& targets,
                       std::vector<takeplacement::MidiTake>& out)
    {
        auto messages = input.getRetrospectiveMidi().readLatest (input.owner.getRetrospectiveLength(),
                                                                 juce::Time::getMillisecondCounterHiRes() * 0.001);
        if (messages.getNumEvents() == 0)
            return;

        const auto first = TimePosition::fromSeconds (messages.getStartTime());
        const auto last = TimePosition::fromSeconds (messages.getEndTime());
        MidiTakeRecorder recorder ({}, {}, first);
        recorder.addMessages (messages);

        // Notes still held end where playback is now.
        MidiTakeRecorder::Shaping s;
        s.stopTime = juce::jmax (last, edit.getTransport().getPosition());
        auto notes = recorder.getNotes (s, edit.tempoSequence);
        auto controllers = recorder.getControllers (s);
        if (notes.empty() && controllers.empty())
            return;

        auto end = last;
        for (auto& n : notes)
            end = juce::jmax (end, n.end);

        for (auto target : targets)
        {
            takeplacement::MidiTake t;
            t.target = target;
            t.name = input.owner.getName() + " Retrospective";
            t.mode = takeplacement::MidiMode::newClip;
            t.notes = notes;
            t.controllers = controllers;
            t.range = { first, end };
            out.push_back (std::move (t));
        }
    }
}

using namespace retrospective_takes_detail;

juce::Result apply (Edit& edit, const RetrospectiveBuffer* buffer, juce::Array<Clip*>& clipsMade, bool armedOnly)
{
    struct Qualifying
    {
        InputDeviceInstance* input;
        /** Tracks and launcher slots. */
        juce::Array<EditItemID> targets;
        /** The track of the first target (a slot's own track): the take file is named after it. */
        AudioTrack* firstTrack;
    };

    std::vector<Qualifying> qualifying;
    for (auto* in : edit.getEditInputDevices().getAllInputs())
    {
        Qualifying q { in, {}, nullptr };
        for (auto* d : in->getDestinations())
            if (auto* owner = d->getOwnerTrack(); owner != nullptr && (! armedOnly || d->recordEnabled.get()))
            {
                q.targets.addIfNotAlreadyThere (d->getTargetID());
                if (q.firstTrack == nullptr)
                    q.firstTrack = owner;
            }

        if (! q.targets.isEmpty())
            qualifying.push_back (q);
    }

    if (qualifying.empty())
        return juce::Result::fail ("Retrospective record: no inputs are assigned to tracks");

    const double rate = buffer != nullptr ? buffer->getSampleRate() : 0.0;
    auto& dm = edit.engine.getDeviceManager();
    std::vector<takeplacement::AudioTake> takes;
    std::vector<takeplacement::MidiTake> midiTakes;
    juce::StringArray problems;

    for (auto& q : qualifying)
    {
        if (q.input->isMidi())
        {
            addMidiTakes (edit, *q.input, q.targets, midiTakes);
            continue;
        }

        auto* wave = dynamic_cast<WaveInputDevice*> (&q.input->owner);
        juce::AudioBuffer<float> audio;
        juce::int64 editEnd = 0;
        if (wave == nullptr || buffer == nullptr || ! buffer->readLatest (*wave, audio, editEnd))
            continue;

        // The last sample heard lies where it was heard, made up for the latencies.
        editEnd -= dm.getInputLatencySamples() + dm.getOutputLatencySamples()
                   + (juce::int64) std::llround (wave->getRecordAdjustmentMs() * 0.001 * rate);

        auto* track = q.firstTrack;
        auto* format = takefiles::findFormat (edit.engine.getAudioFormatManager(), wave->getOutputFileFormat());
        if (track == nullptr || format == nullptr)
            continue;

        auto file = takefiles::chooseTakeFile (edit, wave->getFilenameMask(), track->getName(), format->getFileExtensions()[0]);
        juce::String error;
        TakeFileStream* stream = nullptr;
        auto writer = takefiles::openTakeWriter (file, *format, rate, audio.getNumChannels(), wave->getBitDepth(), error, &stream);
        if (writer == nullptr)
        {
            problems.add (error);
            continue;
        }

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            // Half a take is no take: the file goes (a full disk gets its room back).
            problems.add ("Cannot write \"" + file.getFullPathName() + "\""
                          + (stream != nullptr && stream->getError().isNotEmpty() ? " (" + stream->getError() + ")" : juce::String()));
            writer.reset();
            file.deleteFile();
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

    if (takes.empty() && midiTakes.empty())
        return juce::Result::fail (problems.isEmpty() ? juce::String ("Retrospective record: the input buffers are empty")
                                                      : problems.joinIntoString ("\n"));

    clipsMade.addArray (takeplacement::place (edit, takes, midiTakes));
    return juce::Result::ok();
}

} // namespace tracktion::engine::retrospective
