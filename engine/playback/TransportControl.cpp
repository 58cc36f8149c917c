/*
 * Runs an edit's playback and recording by joining two places that hold a position: the transport
 * state tree and the play head of playbackContext. Calls such as play, record and setPosition
 * drive the play head, and while it moves a timer copies its position into the tree. Changes made
 * to the tree elsewhere come back through the listener callback, with writingPosition marking the
 * transport's own writes. The context can be null, for example during a render, so methods that
 * need one call ensureContextAllocated and then check. The recording session is owned here and
 * only lent to the context, which must let go before it is finished.
 */
#include "TransportControl.h"

#include "../inputs/EditInputDevices.h"
#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/EditTracks.h"
#include "../recording/EditRecording.h"
#include "EditPlaybackContext.h"
#include "MidiSyncSender.h"
#include "PlaybackTrace.h"

namespace tracktion::engine
{

TransportControl::TransportControl (Edit& e)
    : edit (e), state (e.getTransportState())
{
    looping.referTo (state, IDs::looping, &edit.getUndoManager(), false);
    state.addListener (this);
}

TransportControl::~TransportControl()
{
    stopTimer();
    state.removeListener (this);
    // The context holds a plain pointer to the session, so it is cleared before the session is
    // destroyed.
    if (playbackContext != nullptr)
        playbackContext->setRecordingSession (nullptr);
    recordingSession.reset();
    playbackContext.reset();
    masterReference.clear();
}

//==============================================================================
juce::int64 TransportControl::toSamples (TimePosition t) const
{
    // Without a context 44100 stands in for the device's rate: 1.5 s gives 66150 samples, but
    // 72000 with a context at 48000.
    auto rate = playbackContext != nullptr ? playbackContext->getSampleRate() : 44100.0;
    return (juce::int64) std::llround (t.inSeconds() * rate);
}

TimePosition TransportControl::fromSamples (juce::int64 s) const
{
    auto rate = playbackContext != nullptr ? playbackContext->getSampleRate() : 44100.0;
    return TimePosition::fromSeconds ((double) s / rate);
}

//==============================================================================
void TransportControl::ensureContextAllocated (bool alwaysReallocate)
{
    // Returns without a context in these cases, which is why callers test the pointer again
    // afterwards.
    if (edit.isRendering() || ! edit.shouldPlay())
        return;

    if (playbackContext != nullptr && ! alwaysReallocate)
        return;

    // A new context carries on where the old one was, playing or not.
    bool wasPlaying = isPlaying();
    // Kept as a time, not as samples, so that toSamples below converts it at the new context's
    // rate. It has to be read before the reset, after which only the stored property is left.
    auto from = getPosition();
    playbackContext.reset();

    playbackContext = std::make_unique<EditPlaybackContext> (*this);
    // The recording flag and session belong to the transport and outlive a context, so a
    // replacement has to be given both again.
    playbackContext->setRecording (recording);
    playbackContext->setRecordingSession (recordingSession.get());
    playbackContext->getPlayHead().setPosition (toSamples (from));
    updateLoopOfPlayHead (true);

    if (wasPlaying)
        playbackContext->getPlayHead().play();
}

void TransportControl::freePlaybackContext()
{
    if (playbackContext == nullptr)
        return;

    // Nothing plays or records without a context.
    if (recording)
        stopRecording (false);

    // From here on getPosition answers from the property, so the play head's last position is
    // saved there. A count-in before time zero makes that position negative, hence the clamp.
    storePosition (juce::jmax (TimePosition(), getPosition()));
    stopTimer();
    playbackContext.reset();
}

void TransportControl::freePlaybackContextForRender()
{
    if (playbackContext == nullptr)
        return;

    if (isPlaying())
        stop (false, false);
    freePlaybackContext();
    // Tells restartPlayback to make a context again once the render is over. Playback was stopped
    // above, so the new context comes up stopped.
    reallocateAfterRender = true;
}

void TransportControl::restartPlayback()
{
    if (playbackContext == nullptr)
    {
        if (reallocateAfterRender && ! edit.isRendering())
        {
            // Cleared first, so one render leads to one reallocation.
            reallocateAfterRender = false;
            ensureContextAllocated();
        }
        return;
    }

    if (edit.isRendering())
        freePlaybackContext();
    else
        playbackContext->restartNow();
}

void TransportControl::stopAllTransports (Engine& engine, bool discardRecordings, bool clearDevices)
{
    for (auto* e : engine.getActiveEdits())
    {
        auto& t = e->getTransport();
        if (t.isPlaying() || t.isRecording())
            t.stop (discardRecordings, clearDevices);
    }
}

//==============================================================================
void TransportControl::play (bool justSendMMCIfEnabled)
{
    if (isPlaying())
        return;

    auto& dm = edit.engine.getDeviceManager();

    // A machine under MIDI machine control may be the one to lead: it is told to play, and
    // playback follows it rather than starting here.
    if (justSendMMCIfEnabled && MidiSyncSender::isAnyOutputSendingMMC (dm))
    {
        MidiSyncSender::sendMMC (dm, MidiSyncSender::MMCCommand::play);
        return;
    }

    ensureContextAllocated();
    if (playbackContext == nullptr)
        return;

    startPlayHead (getPosition());
    MidiSyncSender::sendMMC (dm, MidiSyncSender::MMCCommand::play);
}

void TransportControl::startPlayHead (TimePosition from)
{
    auto& ph = playbackContext->getPlayHead();
    // Position and loop go in before play: the other way round, a block could run from the old
    // position or with the old loop.
    ph.setPosition (toSamples (from));
    updateLoopOfPlayHead (true);
    ph.play();
    startTimer (positionUpdateIntervalMs);
}

void TransportControl::stop (bool discardRecordings, bool clearDevices, bool canSendMMCStop)
{
    if (playbacktrace::isRequestedInFull())
        playbacktrace::write (discardRecordings ? "[STOP-TRACE] TransportControl::stop discard=1"
                                                : "[STOP-TRACE] TransportControl::stop discard=0");

    // Recording ends while the play head still runs, since stopRecording takes its stop time from
    // the current position.
    if (recording)
        stopRecording (discardRecordings);

    if (playbackContext != nullptr)
    {
        // Read before the play head stops, as isPlaying is false from then on. The position is
        // then stored once more because the timer's last copy can be slightly behind.
        bool wasPlaying = isPlaying();
        playbackContext->getPlayHead().stop();
        playbackContext->clearCountIn();

        if (wasPlaying)
            storePosition (juce::jmax (TimePosition(), getPosition()));

        releaseInstrumentNotes (clearDevices);
    }

    stopTimer();

    if (canSendMMCStop)
        MidiSyncSender::sendMMC (edit.engine.getDeviceManager(), MidiSyncSender::MMCCommand::stop);
}

void TransportControl::releaseInstrumentNotes (bool guideNotesToo)
{
    for (auto* t : getAudioTracks (edit))
    {
        if (guideNotesToo)
            t->turnOffGuideNotes();
        // Sent to all 16 channels of each audio track, whether or not notes are sounding there.
        for (int ch = 1; ch <= 16; ++ch)
            t->injectLiveMidiMessage (juce::MidiMessage::allNotesOff (ch));
    }
}

bool TransportControl::record (bool, bool allowRecordingIfNoInputsArmed)
{
    // Already recording counts as success. False means that no input was armed although one was
    // required, or that no context could be made. The first argument is ignored.
    if (recording)
        return true;

    if (! allowRecordingIfNoInputsArmed)
    {
        bool anyArmed = false;
        for (auto* in : edit.getEditInputDevices().getAllInputs())
            anyArmed = anyArmed || in->isRecordingActive();
        if (! anyArmed)
            return false;
    }

    ensureContextAllocated();
    if (playbackContext == nullptr)
        return false;

    // Fixed before the count-in moves the play head back, so the inputs and the recorders get the
    // place where recording proper starts.
    startedAt = juce::jmax (TimePosition(), getPosition());
    recording = true;
    playbackContext->setRecording (true);
    edit.getEditInputDevices().recordingStarted (startedAt);

    // The recorders are ready (files open, FIFOs made) before the audio thread sees them.
    recordingSession = std::make_unique<EditRecording> (edit, playbackContext->getSampleRate(), startedAt);
    playbackContext->setRecordingSession (recordingSession.get());

    // Already playing: recording starts here and now, with no count-in.
    if (isPlaying())
        return true;

    // The count-in plays its beats at the tempo where the recording starts, ending there.
    auto beats = edit.getNumCountInBeats();
    auto start = toSamples (startedAt);
    auto from = start;

    if (beats > 0)
    {
        auto beatLength = playbackContext->getSampleRate() / edit.tempoSequence.getBeatsPerSecondAt (startedAt);
        auto beatsPerBar = edit.tempoSequence.getTimeSigAt (startedAt).getNumerator();
        // At 48000 Hz and 2 beats a second a beat is 24000 samples, so 4 beats before sample 96000
        // start at 0. Before sample 0 they start at -96000, which startPlayHead accepts because,
        // unlike setPosition, it does not clamp.
        from = start - (juce::int64) std::llround (beats * beatLength);
        playbackContext->setCountIn (from, beats, beatLength, beatsPerBar);
    }
    else
    {
        playbackContext->clearCountIn();
    }

    startPlayHead (fromSamples (from));
    MidiSyncSender::sendMMC (edit.engine.getDeviceManager(), MidiSyncSender::MMCCommand::play);
    return true;
}

void TransportControl::stopRecording (bool discardRecordings)
{
    // Taken before anything is torn down. Stopping during a count-in can give a time earlier than
    // startedAt.
    auto stopTime = juce::jmax (TimePosition(), getPosition());

    // The audio thread lets go of the recorders first.
    if (playbackContext != nullptr)
        playbackContext->setRecordingSession (nullptr);

    if (recording)
        edit.getEditInputDevices().recordingStopped();
    recording = false;
    if (playbackContext != nullptr)
        playbackContext->setRecording (false);

    // Moving the session out leaves the member empty while finish runs, and the session is
    // destroyed at the end of this statement. With no session nothing happens.
    if (auto session = std::move (recordingSession))
        session->finish (discardRecordings, stopTime);
}

bool TransportControl::isPlaying() const
{
    return playbackContext != nullptr && playbackContext->getPlayHead().isPlaying();
}

bool TransportControl::isCountingIn() const
{
    return recording && playbackContext != nullptr && playbackContext->isInCountIn();
}

//==============================================================================
TimePosition TransportControl::getPosition() const
{
    // With a context the play head decides, and the property may lag behind it by a timer
    // interval. The result can be negative during a count-in, so callers that store it clamp it
    // first.
    if (playbackContext != nullptr)
        return fromSamples (playbackContext->getPlayHead().getPosition());

    return TimePosition::fromSeconds ((double) state.getProperty (IDs::position, 0.0));
}

void TransportControl::setPosition (TimePosition t)
{
    t = juce::jmax (TimePosition(), t);
    storePosition (t);

    // Needed as well as storePosition, whose write the listener callback deliberately ignores.
    if (playbackContext != nullptr)
        playbackContext->getPlayHead().setPosition (toSamples (t));

    // Machines under machine control follow the position while stopped (playing, the clock
    // and timecode tell them).
    if (! isPlaying())
        MidiSyncSender::sendMMCLocate (edit.engine.getDeviceManager(), t, timecodeFramesPerSecond());
}

int TransportControl::timecodeFramesPerSecond() const
{
    return playbackContext != nullptr ? playbackContext->getMidiSync().getFramesPerSecond()
                                      : MidiSyncSender::defaultFramesPerSecond;
}

void TransportControl::storePosition (TimePosition t)
{
    // The tree calls its listeners inside setProperty. Without this flag each timer update would
    // send the play head back to a position it had already passed. No undo manager is passed, so
    // playback does not fill the undo history.
    const juce::ScopedValueSetter<bool> svs (writingPosition, true);
    state.setProperty (IDs::position, t.inSeconds(), nullptr);
}

TimeRange TransportControl::getLoopRange() const
{
    auto a = TimePosition::fromSeconds ((double) state.getProperty (IDs::loopPoint1, 0.0));
    auto b = TimePosition::fromSeconds ((double) state.getProperty (IDs::loopPoint2, 0.0));
    // The two points may be stored in either order: 8 and 4 give the range 4 to 8. If neither is
    // set the range is empty at 0, which the play head does not wrap.
    return { juce::jmin (a, b), juce::jmax (a, b) };
}

void TransportControl::setLoopRange (TimeRange r)
{
    state.setProperty (IDs::loopPoint1, r.getStart().inSeconds(), &edit.getUndoManager());
    state.setProperty (IDs::loopPoint2, r.getEnd().inSeconds(), &edit.getUndoManager());
}

void TransportControl::syncPlayHeadLoop()
{
    updateLoopOfPlayHead (true);
}

void TransportControl::updateLoopOfPlayHead (bool force)
{
    if (playbackContext == nullptr)
        return;

    auto r = getLoopRange();
    // The tree, not the cached switch: this may run before the switch has heard the change.
    bool on = state.getProperty (IDs::looping, false);
    // Unforced, the play head skips a loop equal to the one it has.
    playbackContext->getPlayHead().setLoopRange (on, { toSamples (r.getStart()), toSamples (r.getEnd()) }, force);
}

void TransportControl::setUserDragging (bool d)
{
    // Remembered here too, because timerCallback checks it without going through the context.
    userDragging = d;
    if (playbackContext != nullptr)
        playbackContext->getPlayHead().setUserIsDragging (d);
}

//==============================================================================
void TransportControl::timerCallback()
{
    // The stored position follows playback here, never from the audio thread.
    if (! isPlaying())
    {
        // Ends the timer by itself if the play head was stopped by some other route than stop.
        stopTimer();
        return;
    }

    // During a drag the position comes from setPosition, which stores it itself.
    if (! userDragging)
        storePosition (juce::jmax (TimePosition(), getPosition()));
}

void TransportControl::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    // The listener also hears changes in child trees, which are not transport properties.
    if (v != state)
        return;

    // Undo and redo of the loop arrive here as well, so the play head follows them. A position
    // counts only when something other than storePosition wrote it.
    if (id == IDs::looping || id == IDs::loopPoint1 || id == IDs::loopPoint2)
        updateLoopOfPlayHead (false);
    else if (id == IDs::position && ! writingPosition && playbackContext != nullptr)
        playbackContext->getPlayHead().setPosition (toSamples (TimePosition::fromSeconds ((double) state[IDs::position])));
}

} // namespace tracktion::engine
