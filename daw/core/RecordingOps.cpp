// Recording on the session alone: arming a track's MIDI or audio inputs, starting and
// stopping an arrangement take, and the refusals a take and a retrospective capture give.
#include "daw/core/RecordingOps.h"

#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

namespace dawcore::recordingops
{
namespace te = tracktion::engine;

namespace recording_ops_detail
{
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    constexpr double shortestLoopTakeS = 2.0;
    // In milliseconds: about 30 looks a second.
    constexpr int takeWatchMs = 33;

    /** Looks at a take on a session no window ticks for, as the window's timer looks at it
        (sessionticks::takeSteps), more often than the session's clock does, until the take
        ends: a take whose file can no longer be written stops at once. */
    class TakeWatch : public juce::Timer
    {
    public:
        // Keeps a plain reference to the session. startTake stores the watch in
        // session.takeWatch(), so the session owns the object that looks at it.
        explicit TakeWatch (Session& s) : session (s) {}

        void timerCallback() override
        {
            // False means no take is running any more. Only the timer stops; the object stays and
            // the next startTake starts it again.
            if (! sessionticks::takeSteps (session))
                stopTimer();
        }

    private:
        Session& session;
    };

    // Looks at the track's input instance at index 0 only; a track without one counts as not
    // armed.
    bool audioArmed (te::Edit& edit, te::AudioTrack& track)
    {
        auto* input = edit.getEditInputDevices().getInputInstance (track, 0);
        return input != nullptr && input->isRecordingEnabled (track.itemID);
    }
}

int audioTracksArmed (te::Edit& edit)
{
    int count = 0;

    for (auto* track : te::getAudioTracks (edit))
        count += recording_ops_detail::audioArmed (edit, *track) ? 1 : 0;

    return count;
}

int tracksArmed (te::Edit& edit)
{
    int count = 0;

    // The || binds before the ?:, so a track armed for both MIDI and audio counts once.
    for (auto* track : te::getAudioTracks (edit))
        count += dawsession::isTrackMidiArmed (edit, *track) || recording_ops_detail::audioArmed (edit, *track) ? 1 : 0;

    return count;
}

// Once implicitArmTrack is cleared, followFocus no longer disarms this track when the focus moves
// on. A disarm clears it only with `always`, while a pending follow of the track ends either way.
void userArmed (Session& session, const juce::String& trackName, bool arming, bool always)
{
    auto& arms = session.recordArms();

    if ((arming || always) && arms.implicitArmTrack == trackName)
        arms.implicitArmTrack.clear();

    if (arms.midiFollowPending == trackName)
        arms.midiFollowPending.clear();
}

// Needs an open edit. Without a wish in `asked` the MIDI arm is toggled. `on` holds the state
// aimed at, even when arming failed; the result is false only for a failed arm, so a disarm
// reports success whatever armTrackForMidi answers.
bool armMidi (Session& session, te::AudioTrack& track, std::optional<bool> asked, bool& on)
{
    auto& edit = *session.edit();
    dawsession::enableMidiInputs (session.engine());
    on = asked.value_or (! dawsession::isTrackMidiArmed (edit, track));
    return dawsession::armTrackForMidi (edit, track, on, false, false) || ! on;
}

// Needs an open edit. An empty text means success, otherwise it is the refusal to show. `on` is
// written only on the way to success, so after a refusal it keeps the caller's value.
juce::String armAudio (Session& session, te::AudioTrack& track, const juce::String& name, std::optional<bool> asked, bool& on)
{
    using namespace recording_ops_detail;
    auto& edit = *session.edit();

    // A disarm never opens the audio inputs.
    if (asked.has_value() && ! *asked)
    {
        on = false;

        if (auto* input = edit.getEditInputDevices().getInputInstance (track, 0))
            input->setRecordingEnabled (track.itemID, false);

        return {};
    }

    // A toggle comes this way too, even if it ends in a disarm: its direction is known only once
    // the input instance can be asked.
    if (! channelops::ensureInputs (session))
        return channelops::noInputsWhy (session);

    // The track gets its wave input before the instance is looked up, since a track with none
    // assigned would otherwise have nothing to arm.
    dawsession::ensureTrackHasWaveInput (edit, track);
    auto* input = edit.getEditInputDevices().getInputInstance (track, 0);

    if (input == nullptr)
        return "no audio input instance for " + name;

    on = asked.value_or (! input->isRecordingEnabled (track.itemID));
    input->setRecordingEnabled (track.itemID, on);

    // The monitor mode belongs to the input device, not to this track's instance of it, and a
    // disarm leaves it as it is.
    if (on)
        input->owner.setMonitorMode (dawsession::preferredMonitorMode());

    // Counted after the arm, so this track is included: the first armed track gives no message,
    // the second says 2.
    if (const int armed = audioTracksArmed (edit); on && armed >= 2)
        session.host().status ("armed " + name + " " + dash + " " + juce::String (armed) + " tracks are now armed");

    return {};
}

juce::String takeStartRefusal (te::Edit& edit, bool agentTurn)
{
    using namespace recording_ops_detail;
    auto& transport = edit.getTransport();

    if (transport.isPlaying() || ! transport.looping.get())
        return {};

    if (edit.isPunchEnabled())
        return "the take did not start: Loop and Punch are both on, and from a stop a take is one or the other - "
               + juce::String (agentTurn ? "switch one off (record.punch {on: false}, or the loop)" : "switch one off")
               + ", or start playback and press Record while it plays";

    if (const auto loopS = transport.getLoopRange().getLength().inSeconds(); loopS < shortestLoopTakeS)
        return "the take did not start: a loop take needs a loop longer than 2 seconds (this one is " + juce::String (loopS, 2)
               + " s)";

    return {};
}

// Needs an open edit and doesn't ask takeStartRefusal itself. The deck's playback is left and the
// inputs are opened before the transport records; an empty text means the take runs.
juce::String startTake (Session& session)
{
    auto& edit = *session.edit();
    session.leaveDeckPlayback();

    if (dawsession::takeNeedsAudioInputs (edit))
        channelops::ensureInputs (session);

    auto& transport = edit.getTransport();
    // The second argument lets the transport record with no input armed, which is the case
    // takeReply adds its note for. Whether it really started is read from isRecording below.
    transport.record (false, true);

    if (! transport.isRecording())
        return "the take did not start - the transport is not recording";

    // The take is seen running from its start (its look notes the takes the tracks play).
    sessionticks::takeSteps (session);

    // A session held by a window is ticked by that window's timer, so only one without needs its
    // own watch. It is made at the first take and reused later.
    if (! session.isHeldByWindow())
    {
        auto& watch = session.takeWatch();

        if (watch == nullptr)
            watch = std::make_unique<recording_ops_detail::TakeWatch> (session);

        watch->startTimer (recording_ops_detail::takeWatchMs);
    }

    return {};
}

void stopTake (Session& session)
{
    // The first false keeps what was recorded. The check of the take comes after the stop, when
    // the transport no longer records. Needs an open edit.
    session.edit()->getTransport().stop (false, false, true);
    takecheck::stopped (session, session.host());
}

// Recognises the engine's messages by a part of their wording, ignoring case. Any other message is
// passed on unchanged behind the prefix, so a changed wording loses the hint but not the cause.
juce::String retrospectiveRefusal (const juce::String& engineMessage)
{
    if (engineMessage.containsIgnoreCase ("no inputs are assigned"))
        return "retrospective: route an input to a track first (track head > Audio input)";

    if (engineMessage.containsIgnoreCase ("buffers are empty"))
        return "retrospective: nothing heard yet on the routed inputs";

    return "retrospective: " + engineMessage;
}

juce::var armReply (const te::AudioTrack& track, bool armed)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("track", track.getName());
    reply->setProperty ("armed", armed);
    return juce::var (reply);
}

// Without an edit it still answers ok, with recording false and 0 armed tracks.
juce::var takeReply (te::Edit* edit)
{
    const bool recording = edit != nullptr && edit->getTransport().isRecording();
    const int armed = edit != nullptr ? tracksArmed (*edit) : 0;

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("recording", recording);
    reply->setProperty ("armed_tracks", armed);

    if (recording && armed == 0)
        reply->setProperty ("note", "the transport is rolling in record with NO track armed: nothing is being captured "
                                    "(record.arm {track}, then record again)");

    return juce::var (reply);
}

juce::var clickReply (te::Edit* edit)
{
    const bool on = edit != nullptr && edit->clickTrackEnabled.get();
    const bool recordOnly = edit != nullptr && edit->clickTrackRecordingOnly.get();

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("on", on);
    reply->setProperty ("record_only", recordOnly);

    if (on && recordOnly)
        reply->setProperty ("note", "the click is on and set to sound only while recording: it is silent in plain playback "
                                    "(metronome.set_record_only {on: false} to hear it)");

    return juce::var (reply);
}

// Focusing something that is no MIDI track returns before anything changes, so the track armed
// earlier stays armed.
void followFocus (Session& session, const juce::String& id)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto* track = session.tracks().trackById (id);

    if (track == nullptr || ! dawsession::isMidiTrack (*track))
        return;

    auto& arms = session.recordArms();

    // The former track is released first, while assignedInput still speaks of it; the successful
    // arm below overwrites that flag.
    if (arms.implicitArmTrack.isNotEmpty() && arms.implicitArmTrack != id)
        if (auto* before = session.tracks().trackById (arms.implicitArmTrack))
            dawsession::armTrackForMidi (*edit, *before, false, arms.assignedInput, false);

    // Read before arming, because arming can give the track an input and the list would then no
    // longer show that it had none.
    const bool hadInputs = ! dawsession::trackMidiInputNames (*edit, *track).isEmpty();

    if (dawsession::armTrackForMidi (*edit, *track, true, false, false))
    {
        arms.implicitArmTrack = id;
        arms.assignedInput = ! hadInputs;
        arms.midiFollowPending.clear();
    }
    else
    {
        // The input watch tries again when the MIDI devices change.
        arms.midiFollowPending = id;
    }
}

void focusMoved (Session& session, const juce::String& id)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // Arms aren't changed under a running take. Only the debt is noted, without the id.
    if (edit->getTransport().isRecording())
        session.recordArms().followOwed = true;
    else
        followFocus (session, id);
}

// True only when the focused track was armed anew, either because following holds it already or
// because an earlier try failed. A track the user took over is in neither field and is left alone.
bool followInputs (Session& session, const juce::String& focused)
{
    auto* edit = session.edit();
    auto& arms = session.recordArms();

    if (edit == nullptr || edit->getTransport().isRecording())
        return false;

    const bool following = arms.implicitArmTrack.isNotEmpty() && arms.implicitArmTrack == focused;
    const bool pending = arms.midiFollowPending.isNotEmpty() && arms.midiFollowPending == focused;

    if (! following && ! pending)
        return false;

    auto* track = session.tracks().trackById (focused);

    if (track == nullptr || ! dawsession::isMidiTrack (*track))
        return false;

    const bool hadInputs = ! dawsession::trackMidiInputNames (*edit, *track).isEmpty();

    if (pending)
    {
        if (! dawsession::armTrackForMidi (*edit, *track, true, false, true))
            return false;

        // Set only for a pending track. One already followed keeps its flag: it may now have the
        // input that following gave it, and reading the list again would make that input look like
        // the track's own.
        arms.assignedInput = ! hadInputs;
    }
    else if (! dawsession::armTrackForMidi (*edit, *track, true, false, arms.assignedInput))
    {
        return false;
    }

    arms.implicitArmTrack = focused;
    arms.midiFollowPending.clear();
    return true;
}
}
