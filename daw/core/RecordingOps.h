#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace dawcore
{
    class Session;

    /** The session's recording on the edit alone: arming a track's inputs, starting and
        stopping a take on the engine's audio device, and what the take's refusals say. The
        host shows the arms (`armsChanged`) and hears of a take that stopped (`takeStopped`)
        or landed without a stop (`takeLanded`); the session checks the take then
        (takecheck::stopped, takecheck::landed). Message thread. */
    namespace recordingops
    {
        /** The audio tracks whose first input instance records for them. */
        int audioTracksArmed (tracktion::engine::Edit&);
        /** The tracks armed: MIDI tracks with an armed MIDI input, other tracks whose first
            input instance records for them. */
        int tracksArmed (tracktion::engine::Edit&);

        /** Arms or disarms the MIDI track's MIDI inputs (none given: toggles them), opening
            the engine's MIDI inputs first; the user's arm ends what following the focus did
            to the track. False when an arm found no MIDI input to arm. `on` is what was
            asked. */
        bool armMidi (Session&, tracktion::engine::AudioTrack&, std::optional<bool> asked, bool& on);

        /** Arms or disarms the audio track's first input instance (none given: toggles it),
            opening the audio inputs and giving the track a wave input for an arm (a disarm
            never opens them); an arm puts the input in the preferred monitor mode. The
            refusal when it could not arm; `on` is what was asked. Says on the status line how
            many tracks are armed once two or more are, naming the track as `name` gives it. */
        juce::String armAudio (Session&, tracktion::engine::AudioTrack&, const juce::String& name, std::optional<bool> asked,
                               bool& on);

        /** The user armed (or disarmed) the track: following the focus forgets it, the track it
            armed only when `arming` or `always`. */
        void userArmed (Session&, const juce::String& trackName, bool arming, bool always);

        /** The focus moved to `id`: a MIDI track there is armed in place of the one following
            armed before (disarmed, its input taken away again when following gave it one);
            one that cannot be armed yet (no MIDI input here) waits for the inputs
            (`RecordArms::midiFollowPending`, `followInputs`). Nothing for other tracks. */
        void followFocus (Session&, const juce::String& id);

        /** The focus moved to `id`: followed at once (followFocus), or, while a take runs, once
            it ends (`RecordArms::followOwed`, sessionticks::takeSteps). */
        void focusMoved (Session&, const juce::String& id);

        /** The MIDI inputs changed: the focused track `focused` that following armed, or that
            waits to be, is armed on them. True when it is. */
        bool followInputs (Session&, const juce::String& focused);

        /** Why a take cannot start from a stop with the edit's loop and punch as they are;
            empty when it can. */
        juce::String takeStartRefusal (tracktion::engine::Edit&, bool agentTurn);

        /** Starts a take: the launcher deck hands playback back, the audio inputs open when
            an armed track records audio, and the transport records. On a session no window
            holds, a watch looks at the take until it ends, as the window's timer does
            (sessionticks::takeSteps): a take whose file can no longer be written (the disk
            filled) stops, keeping what it wrote, and is checked, as is a take that ended by
            other means. The refusal when it did not start; empty when the transport
            records. */
        juce::String startTake (Session&);

        /** Stops the transport's take, keeping what it recorded; the host checks the take. */
        void stopTake (Session&);

        /** The refusal of a retrospective capture for the engine's message. */
        juce::String retrospectiveRefusal (const juce::String& engineMessage);

        /** The reply of an arm: {"ok", "track", "armed"}. */
        juce::var armReply (const tracktion::engine::AudioTrack&, bool armed);
        /** The reply of a take started or stopped: {"ok", "recording", "armed_tracks"}, with the
            note when the transport records with no track armed. */
        juce::var takeReply (tracktion::engine::Edit*);
        /** The reply of a click switch: {"ok", "on", "record_only"} of the edit's click, with the
            note when it only sounds while recording. */
        juce::var clickReply (tracktion::engine::Edit*);
    }
}
