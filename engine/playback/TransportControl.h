#pragma once

#include "../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace tracktion::engine
{
class Edit;
class Engine;
class EditPlaybackContext;
class EditRecording;

/** Plays, stops and moves one edit, and holds its loop: the edit's transport (one per edit,
    Edit::getTransport). Its stored state is the edit's "TRANSPORT" tree: the position (moving
    it is not a change of the edit), the looping switch and the loop range ("loopPoint1",
    "loopPoint2", in seconds).

    Sound comes from the playback context, which the transport makes on demand and keeps
    registered with the engine's device manager. While the edit renders (a freeze, an export)
    there is no context. Message thread only. */
class TransportControl : private juce::Timer,
                         private juce::ValueTree::Listener
{
public:
    explicit TransportControl (Edit&);
    ~TransportControl() override;

    Edit& edit;
    /** The edit's "TRANSPORT" tree. */
    juce::ValueTree state;

    //==============================================================================
    /** Starts playback from the current position (makes a playback context when there is
        none) and sends MIDI machine control play to the MIDI outputs whose machine control
        is on. With justSendMMCIfEnabled and any such output, only the machine control play
        goes out: the machine leads and playback does not start here. */
    void play (bool justSendMMCIfEnabled);

    /** Stops playback (and recording: kept, or thrown away when discardRecordings). Every
        track's instrument is told to let go of its notes; with clearDevices the guide notes
        are silenced too. The position stays where playback got to. Unless canSendMMCStop is
        false, the MIDI outputs whose machine control is on are sent a machine control stop. */
    void stop (bool discardRecordings, bool clearDevices, bool canSendMMCStop = true);

    /** Starts recording from the current position, after the edit's count-in: playback
        starts that many beats earlier, with the click (while playing, recording starts at
        once, without a count-in). Refused, unless allowed, when no input is armed. Answers
        whether it records.
        Every armed destination gets its recorder (its take file opened) before the audio
        thread hears of the recording; what they hear from the punch-in on is kept. */
    bool record (bool showWarning, bool allowRecordingIfNoInputsArmed = false);
    /** Ends recording; playback goes on. The takes become clips (one undo step), or are
        deleted when discarding. */
    void stopRecording (bool discardRecordings);
    /** The recording under way, or null. */
    EditRecording* getCurrentRecording() const noexcept { return recordingSession.get(); }

    bool isPlaying() const;
    bool isRecording() const noexcept                   { return recording; }
    /** While recording: whether the count-in is still playing. */
    bool isCountingIn() const;
    /** Where the recording starts (the position when record was called). */
    TimePosition getTimeWhenStarted() const noexcept    { return startedAt; }

    //==============================================================================
    /** The play position: the sound heard now while playing, else the stored position. */
    TimePosition getPosition() const;
    /** Moves the play position (also while playing; never below 0). While stopped, the MIDI
        outputs whose machine control is on are sent a locate to it. */
    void setPosition (TimePosition);

    /** The looping switch ("looping"), written through the edit's undo manager. */
    juce::CachedValue<bool> looping;
    TimeRange getLoopRange() const;
    /** Sets the loop range (its ends in either order), through the edit's undo manager. */
    void setLoopRange (TimeRange);

    /** While the user drags the playhead, playback holds still and follows the position. */
    void setUserDragging (bool);
    bool isUserDragging() const noexcept                { return userDragging; }

    //==============================================================================
    /** Makes the playback context unless it exists (or remakes it when asked). Does nothing
        while the edit renders or when it is not an edit that plays. */
    void ensureContextAllocated (bool alwaysReallocate = false);
    /** Deletes the playback context: playback and recording end, the position is kept. */
    void freePlaybackContext();
    EditPlaybackContext* getCurrentPlaybackContext() const noexcept { return playbackContext.get(); }

    /** Stops every transport of the engine's open edits. */
    static void stopAllTransports (Engine&, bool discardRecordings, bool clearDevices);

    /** Called by the edit's restartPlayback: the context builds its graph again (or is made
        again after a render that took it away). */
    void restartPlayback();
    /** Called as the edit starts rendering: frees the context until the render is over. */
    void freePlaybackContextForRender();

    /** Gives the play head the loop again (after the device's rate changed). */
    void syncPlayHeadLoop();

    /** How often the stored position follows playback. */
    static constexpr int positionUpdateIntervalMs = 50;

private:
    std::unique_ptr<EditPlaybackContext> playbackContext;
    std::unique_ptr<EditRecording> recordingSession;
    bool recording = false, userDragging = false, writingPosition = false, reallocateAfterRender = false;
    TimePosition startedAt;

    juce::int64 toSamples (TimePosition) const;
    TimePosition fromSamples (juce::int64) const;
    void startPlayHead (TimePosition from);
    void releaseInstrumentNotes (bool guideNotesToo);
    void storePosition (TimePosition);
    void updateLoopOfPlayHead (bool force);
    int timecodeFramesPerSecond() const;

    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransportControl)
    JUCE_DECLARE_NON_COPYABLE (TransportControl)
};

} // namespace tracktion::engine
