/*
 * Runs one recording of an edit from punch-in to stop. Construction makes a recorder for the
 * record-enabled targets of the inputs; then audio blocks are fanned out to the audio recorders,
 * whose files the disk writer fills, while a timer empties the MIDI queues. Stopping ends the
 * recorders, reports lost audio, and turns passes and notes into takes that are placed as clips in
 * one undo step. Sample rate, punch-in and the loop and punch settings are read once at the start,
 * so every recorder and the final placement work from the same values.
 */
#include "EditRecording.h"
#include "TakeFiles.h"
#include "TakePlacement.h"

#include "../devices/DeviceManager.h"
#include "../devices/MidiInputDevice.h"
#include "../devices/QuantisationTypes.h"
#include "../devices/WaveInputDevice.h"
#include "../inputs/EditInputDevices.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/UIBehaviour.h"
#include "../model/tempo/TempoSequence.h"
#include "../playback/TransportControl.h"

#include <algorithm>

namespace tracktion::engine
{

// Recorders are made first and handed to the disk writer and the timer afterwards. An input that
// cannot record is left out without stopping the others.
EditRecording::EditRecording (Edit& e, double rate, TimePosition p)
    : edit (e), sampleRate (rate), punchIn (p)
{
    auto& transport = edit.getTransport();
    looping = transport.state.getProperty (IDs::looping, false);
    punch = edit.isPunchEnabled();
    loopRange = transport.getLoopRange();

    for (auto* input : edit.getEditInputDevices().getAllInputs())
        for (auto target : input->getTargets())
            if (input->isRecordingEnabled (target))
            {
                if (input->isMidi())
                    prepareMidi (*input, target);
                else
                    prepareAudio (*input, target);
            }

    // The writer is given raw pointers while the entries keep ownership, so each recorder has to
    // be removed from the writer before its entry goes.
    for (auto& a : audio)
        writer.add (a->recorder.get());

    markDestinations (true);
    if (! midi.empty())
        startTimer (midiDrainIntervalMs);
}

EditRecording::~EditRecording()
{
    // Stopped before the recorders end, so that no timer callback drains a MIDI recorder that is
    // being taken down.
    stopTimer();

    // Ended without a stop (the edit is closing): the files are finished and kept.
    if (! finished)
        endRecorders();
}

juce::String EditRecording::getOverrunMessage (const juce::File& file, double secondsLost)
{
    return "Recording lost audio: the disk did not keep up with \"" + file.getFullPathName() + "\", "
           + juce::String (secondsLost, 2) + " s were written as silence";
}

juce::String EditRecording::getWriteFailureMessage (const juce::File& file, const juce::String& why,
                                                   double secondsKept, double secondsLost)
{
    return "Recording could not go on writing \"" + file.getFullPathName() + "\" (" + why + "): the take keeps the "
           + juce::String (secondsKept, 2) + " s written before, " + juce::String (secondsLost, 2) + " s were lost";
}

//==============================================================================
void EditRecording::prepareAudio (InputDeviceInstance& input, EditItemID target)
{
    auto* wave = dynamic_cast<WaveInputDevice*> (&input.owner);
    auto* destination = input.getDestination (target);
    if (wave == nullptr || destination == nullptr || wave->getMergeMode() == WaveInputDevice::noRecording)
        return;

    auto* track = destination->getOwnerTrack();
    if (track == nullptr)
        return;

    auto& dm = edit.engine.getDeviceManager();
    // May be null. The recorder then opens no file and sets its error, which is shown below; the
    // fallback extension still gives that message a full file name.
    auto* format = takefiles::findFormat (edit.engine.getAudioFormatManager(), wave->getOutputFileFormat());

    AudioTakeRecorder::Options o;
    o.channels = wave->getChannels();
    o.sampleRate = sampleRate;
    o.expandedPattern = takefiles::expandPattern (edit, wave->getFilenameMask(), track->getName());
    o.extension = format != nullptr ? format->getFileExtensions()[0] : juce::String (".wav");
    o.format = format;
    o.bitDepth = wave->getBitDepth();
    // Times become whole samples, rounded to the nearest: 1.5 s at 48000 Hz is sample 72000. With
    // a total latency of 480 samples, input arriving at timeline sample 72480 is the first one
    // kept.
    o.punchIn = (juce::int64) std::llround (punchIn.inSeconds() * sampleRate);
    // A positive adjustment places the take earlier, as the latencies do.
    o.latencySamples = dm.getInputLatencySamples() + dm.getOutputLatencySamples()
                       + (juce::int64) std::llround (wave->getRecordAdjustmentMs() * 0.001 * sampleRate);
    o.punch = punch;
    o.looping = looping;
    o.loopRange = { (juce::int64) std::llround (loopRange.getStart().inSeconds() * sampleRate),
                    (juce::int64) std::llround (loopRange.getEnd().inSeconds() * sampleRate) };

    auto recorder = std::make_unique<AudioTakeRecorder> (std::move (o), edit.engine.getRecordingThumbnailManager());

    // The failed recorder is dropped here before it gets an entry, so neither the audio thread nor
    // the writer ever sees it.
    if (recorder->getError().isNotEmpty())
    {
        edit.engine.getUIBehaviour().showWarningMessage (recorder->getError());
        return;
    }

    auto entry = std::make_unique<AudioEntry>();
    entry->name = recorder->getFirstFile().getFileNameWithoutExtension();
    entry->recorder = std::move (recorder);
    entry->input = &input;
    entry->target = target;
    entry->mergeMode = wave->getMergeMode();
    audio.push_back (std::move (entry));
}

void EditRecording::prepareMidi (InputDeviceInstance& input, EditItemID target)
{
    // The queue is moved into the recorder below, so it is tested for null first, along with the
    // destination and its track.
    auto queue = input.getRecordingNotes (target);
    auto* destination = input.getDestination (target);
    if (queue == nullptr || destination == nullptr || destination->getOwnerTrack() == nullptr)
        return;

    auto entry = std::make_unique<MidiEntry>();
    entry->recorder = std::make_unique<MidiTakeRecorder> (std::move (queue), target, punchIn);
    entry->input = &input;
    entry->name = destination->getOwnerTrack()->getName() + " Recording";
    midi.push_back (std::move (entry));
}

// Looks each destination up again and skips it when there is none, as it may have gone since the
// recording began. Audio destinations also carry the first take file, which is how views find the
// thumbnail.
void EditRecording::markDestinations (bool recordingNow)
{
    for (auto& a : audio)
        if (auto* d = a->input->getDestination (a->target))
        {
            d->recordingNow = recordingNow;
            d->recordingFile = recordingNow ? a->recorder->getFirstFile() : juce::File();
        }

    for (auto& m : midi)
        if (auto* d = m->input->getDestination (m->recorder->target))
            d->recordingNow = recordingNow;
}

void EditRecording::timerCallback()
{
    for (auto& m : midi)
        m->recorder->drain();
}

//==============================================================================
void EditRecording::process (const float* const* inputs, int numInputs, int pieceOffset,
                             const tracktion::graph::PlayHead::Chunk* chunks, int numChunks) noexcept
{
    // Walks the list without a lock, which relies on entries being added only during construction.
    for (auto& a : audio)
        a->recorder->process (inputs, numInputs, pieceOffset, chunks, numChunks);
}

// Shared by the destructor and finish(). The audio thread must have stopped calling process()
// before this runs, because the recorders' own finish() requires it.
void EditRecording::endRecorders()
{
    finished = true;

    for (auto& a : audio)
    {
        // The writer must let go first: finishing drains the queue one last time, closes the file
        // and erases passes that got no samples.
        writer.remove (a->recorder.get());
        a->recorder->finish();
    }

    for (auto& m : midi)
    {
        // Takes the notes still queued since the last timer tick before the queue is given up.
        m->recorder->drain();
        m->recorder->releaseQueue();
    }

    markDestinations (false);
}

bool EditRecording::hasWriteFailure() const noexcept
{
    return std::any_of (audio.begin(), audio.end(), [] (const auto& a) { return a->recorder->hasWriteFailed(); });
}

void EditRecording::reportLosses()
{
    for (auto& a : audio)
    {
        auto& r = *a->recorder;
        // Samples to seconds: 24000 lost at 48000 Hz is 0.5 s, shown as "0.50".
        const auto lost = (double) r.getNumSamplesLost() / sampleRate;

        // One message per recorder. A write failure wins over an overrun, and its lost time
        // includes samples the FIFO dropped as well.
        if (r.getWriteError().isNotEmpty())
        {
            juce::int64 kept = 0;
            for (auto& p : r.getPasses())
                kept += p.numSamples;
            edit.engine.getUIBehaviour().showWarningMessage (getWriteFailureMessage (r.getFirstFile(), r.getWriteError(),
                                                                                     (double) kept / sampleRate, lost));
        }
        else if (lost > 0)
        {
            edit.engine.getUIBehaviour().showWarningMessage (getOverrunMessage (r.getFirstFile(), lost));
        }
    }
}

juce::Array<Clip*> EditRecording::finish (bool discard, TimePosition stopTime)
{
    // A second call gets no clips, so a take cannot be placed twice.
    if (finished)
        return {};

    stopTimer();
    endRecorders();
    reportLosses();

    // Losses have been reported by now even for a discarded take. Only the audio passes have files
    // to delete; the MIDI notes are simply not placed.
    if (discard)
    {
        for (auto& a : audio)
            for (auto& p : a->recorder->getPasses())
                p.file.deleteFile();
        return {};
    }

    std::vector<takeplacement::AudioTake> audioTakes;
    for (auto& a : audio)
    {
        takeplacement::AudioTake t;
        t.target = a->target;
        t.name = a->name;
        t.mergeMode = a->mergeMode;
        t.sampleRate = sampleRate;
        t.passes = a->recorder->getPasses();
        // With punch on, an audio take is not marked as looping even if the transport loops,
        // unlike the MIDI shaping below, which gets both flags.
        t.looping = looping && ! punch;
        t.loopRange = loopRange;
        if (! t.passes.empty())
            audioTakes.push_back (std::move (t));
    }

    std::vector<takeplacement::MidiTake> midiTakes;
    for (auto& m : midi)
    {
        auto* device = dynamic_cast<MidiInputDevice*> (&m->input->owner);
        if (device == nullptr)
            continue;

        MidiTakeRecorder::Shaping s;
        s.minimumLengthMs = device->getMinimumLengthMs();
        // The grid follows the time signature at the punch-in for the whole take, even if the
        // signature changes later.
        s.gridBeats = quantisation::getGridBeats (device->getQuantisationType(),
                                                  edit.tempoSequence.getTimeSigAt (punchIn).getNumerator());
        s.stopTime = stopTime;
        s.looping = looping;
        s.loopRange = loopRange;
        s.punch = punch;

        takeplacement::MidiTake t;
        t.target = m->recorder->target;
        t.name = m->name;
        t.mode = device->isReplacingExistingClips() ? takeplacement::MidiMode::replace
               : device->isMergingRecordings()       ? takeplacement::MidiMode::merge
                                                     : takeplacement::MidiMode::newClip;
        t.notes = m->recorder->getNotes (s, edit.tempoSequence);
        t.controllers = m->recorder->getControllers (s);

        // A looped take spans the whole loop even when stopped partway. With punch alone it is the
        // overlap: punch-in at 3 s, loop range 2 to 6 s and stop at 5 s give 3 to 5 s.
        if (looping && ! loopRange.isEmpty())
            t.range = loopRange;
        else if (punch && ! loopRange.isEmpty())
            t.range = TimeRange (juce::jmax (punchIn, loopRange.getStart()), juce::jmin (stopTime, loopRange.getEnd()));
        else
            t.range = TimeRange (punchIn, stopTime);

        if (! t.isEmpty())
            midiTakes.push_back (std::move (t));
    }

    // Leaves before a transaction is opened, so an empty recording adds no "Record" step.
    if (audioTakes.empty() && midiTakes.empty())
        return {};

    // The whole take is one step of the edit's undo history.
    edit.getUndoManager().beginNewTransaction ("Record");
    auto clips = takeplacement::place (edit, audioTakes, midiTakes);
    // Closes the step, so that the user's next change is undone separately from the recording.
    edit.getUndoManager().beginNewTransaction();
    return clips;
}

} // namespace tracktion::engine
