// Arming tracks and running arrangement takes on the session: arm, record and stop, count-in,
// punch and the retrospective capture; and the click: on, only while recording, rhythm and
// sound. A take records through the engine's audio device; the host shows the arms and checks
// each take (daw/core/RecordingOps.h).
#include "daw/commands/core/MidiDeviceArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/RecordingOps.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"

#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/clips/Clip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace recording_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;
    namespace rec = dawcore::recordingops;

    const char* const noEdit = "no edit";

    // The reply must already hold a dynamic object, as the callers ensure by starting from
    // Call::ok(); on another kind of var getDynamicObject gives null.
    void setKey (juce::var& reply, const char* key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    // Keeps three cases apart: on, off and not said. The empty optional leaves the choice to
    // armMidi or armAudio, which report the state they settled on through their last parameter.
    std::optional<bool> askedOn (Call& call)
    {
        return call.hasArg ("on") ? std::optional<bool> (call.boolArg ("on", true)) : std::nullopt;
    }

    juce::var arm (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto name = call.strArg ("track");

        if (name.isEmpty())
            name = trackargs::focusOf (call);

        // An empty name, when nothing was given and nothing has focus, skips the lookup. It and an
        // unknown name end in the same refusal.
        auto* track = name.isNotEmpty() ? call.session.tracks().trackById (name) : nullptr;

        if (track == nullptr)
            return Call::fail ("no track selected");

        bool on = false;

        // The two kinds of track report failure differently: armMidi answers false and gets a
        // fixed text here, while armAudio answers the refusal text itself, empty on success.
        if (dawsession::isMidiTrack (*track))
        {
            if (! rec::armMidi (call.session, *track, askedOn (call), on))
                return Call::fail ("no MIDI input to arm (connect a MIDI device)");

            // An explicit arm or disarm ends what following the selection did to this track.
            rec::userArmed (call.session, name, on, true);
        }
        else if (const auto refusal = rec::armAudio (call.session, *track, name, askedOn (call), on); refusal.isNotEmpty())
        {
            return Call::fail (refusal);
        }

        // Reached on success for both kinds of track. The reply uses the state that resulted,
        // which need not have been spelled out in the arguments.
        call.host.armsChanged();
        return rec::armReply (*track, on);
    }

    juce::var midiInputArm (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        // Unlike arm, this command has no fallback to the focused track: the name has to be given.
        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            return Call::fail ("no track " + call.strArg ("track"));

        if (! dawsession::isMidiTrack (*track))
            return Call::fail (track->getName() + " is an audio track " + mididevargs::dash()
                               + " MIDI input arms a MIDI track (track.add_midi)");

        bool on = false;

        // A missing "on" means arm here, where the general arm command passes the open question
        // on. Repeating the command without arguments other than the track thus asks for armed
        // each time.
        if (! rec::armMidi (call.session, *track, mididevargs::switchArg (call, "on").value_or (true), on))
            return Call::fail ("no MIDI input to arm (connect a MIDI device)");

        // The track is the user's to arm now: following the selection forgets it.
        rec::userArmed (call.session, track->getName(), on, false);
        call.host.armsChanged();
        return mididevargs::with (Call::ok(), { { "armed", on } });
    }

    // One command both starts and stops. The reply is built after the action in either case, so it
    // describes the state that resulted.
    juce::var record (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // Stopping is decided before takeStartRefusal is asked, so the reasons against starting a
        // take do not stand in the way of ending one.
        if (edit->getTransport().isRecording())
        {
            rec::stopTake (call.session);
            return rec::takeReply (call.edit());
        }

        if (const auto refusal = rec::takeStartRefusal (*edit, call.agentTurn); refusal.isNotEmpty())
            return Call::fail (refusal);

        // startTake can still refuse after the checks above passed; an empty text means that the
        // take was started.
        if (const auto refusal = rec::startTake (call.session); refusal.isNotEmpty())
            return Call::fail (refusal);

        return rec::takeReply (call.edit());
    }

    juce::var countIn (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        if (! call.hasArg ("bars"))
            return call.needs ("bars: 0 | 1 | 2");

        int bars = -1;

        // The text from intArg is used just as a sign of failure and replaced with one that lists
        // the three choices.
        if (call.intArg ("bars", -1, 0, 2, bars).isNotEmpty())
            return Call::fail ("count-in bars must be 0, 1 or 2");

        // The range check leaves 0, 1 and 2, so the last branch stands for exactly 2 bars.
        edit->setCountInMode (bars == 0 ? te::Edit::CountIn::none : bars == 1 ? te::Edit::CountIn::oneBar : te::Edit::CountIn::twoBar);
        return Call::ok();
    }

    juce::var punch (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // Without an argument the command flips the present state: punch on and no "on" given
        // turns it off. The reply reports the new state, so a caller that toggled learns the
        // outcome.
        const bool on = call.hasArg ("on") ? call.boolArg ("on", true) : ! edit->isPunchEnabled();
        edit->setPunchEnabled (on);

        auto reply = Call::ok();
        setKey (reply, "on", on);
        return reply;
    }

    juce::var retrospective (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // The stored value goes through double and is cut to whole seconds, so 7.9 becomes 7. A
        // value of 0.5 becomes 0 and counts as off in the next test.
        const int seconds = (int) (double) call.session.engine().getPropertyStorage().getProperty (
            te::SettingID::retrospectiveRecord, te::constants::defaultRetrospectiveSeconds);

        if (seconds < 1)
            return Call::fail ("retrospective record is off (Preferences > Recording > Retrospective buffer)");

        // Captured input belongs to the playback context, and the transport has none until
        // playback has been allocated.
        auto* context = edit->getTransport().getCurrentPlaybackContext();

        if (context == nullptr)
            return Call::fail ("no active audio devices");

        const bool armedOnly = call.boolArg ("armed_only", false);
        // Opened after the refusals for a switched-off buffer and a missing context, and before
        // the capture, so that the new clips belong to this step.
        call.beginStep ("retrospective record");

        juce::Array<te::Clip*> clips;
        const auto result = context->applyRetrospectiveRecord (clips, armedOnly);

        if (result.failed())
            return Call::fail (rec::retrospectiveRefusal (result.getErrorMessage()));

        dawcore::takecheck::landed (call.session, call.host);

        juce::StringArray names;

        // Names are collected once per track: three clips on two tracks give a clip count of 3 and
        // two names. A null clip, or one without a track, adds no name.
        for (auto* clip : clips)
            if (auto* track = clip != nullptr ? clip->getTrack() : nullptr)
                names.addIfNotAlreadyThere (track->getName());

        call.host.status ("Captured the last " + juce::String (seconds) + " s onto " + names.joinIntoString (", "));

        juce::Array<juce::var> trackNames;

        for (auto& n : names)
            trackNames.add (n);

        auto reply = Call::ok();
        setKey (reply, "clips", clips.size());
        setKey (reply, "seconds", seconds);
        setKey (reply, "tracks", trackNames);
        return reply;
    }

    /** metronome.set (the click) and metronome.set_record_only (click only while recording). */
    juce::var clickSwitch (Call& call, bool recordOnlySwitch)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // The reference is needed: the assignment below must reach the edit's own setting, not a
        // local copy. The rest of the method is the same for both switches.
        auto& toggled = recordOnlySwitch ? edit->clickTrackRecordingOnly : edit->clickTrackEnabled;
        const bool given = call.hasArg ("on");
        // A given value is set as it is; without one the current value is inverted.
        const bool on = given ? call.boolArg ("on", true) : ! toggled.get();
        toggled = on;

        // A toggled click that comes on is meant to be heard.
        if (! recordOnlySwitch && ! given && on)
            edit->clickTrackRecordingOnly = false;

        return rec::clickReply (call.edit());
    }

    juce::var clickOn (Call& call)            { return clickSwitch (call, false); }
    juce::var clickRecordOnly (Call& call)    { return clickSwitch (call, true); }

    /** metronome.set_rhythm and metronome.set_sound: the value must be exactly one of the
        plug-in's names (case counts); one undo step sets it. */
    template <size_t N>
    juce::var clickChoice (Call& call, const char* argName, const std::array<const char*, N>& names, const juce::String& stepName,
                           void (te::ClickPlugin::*set) (const juce::String&))
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // The choice is stored on the click plug-in itself, so one has to be present before the
        // value can be set.
        auto* click = dawsession::ensureMetronome (*edit);

        if (click == nullptr)
            return Call::fail ("no metronome");

        const auto value = call.strArg (argName);
        juce::StringArray list;

        // The same list serves the check and the refusal text, so what is accepted and what is
        // advertised cannot drift apart.
        for (auto* n : names)
            list.add (n);

        if (! list.contains (value))   // exact: StringArray::contains compares case-sensitively
            return Call::fail (juce::String (argName) + " must be one of " + list.joinIntoString (", "));

        // A value outside the list has been refused by now and opens no undo step. The setter
        // comes in as a member function pointer, which lets rhythm and sound share this code.
        call.beginStep (stepName);
        (click->*set) (value);
        return Call::ok();
    }

    juce::var clickRhythm (Call& call)
    {
        return clickChoice (call, "rhythm", te::ClickPlugin::rhythmNames, "metronome rhythm", &te::ClickPlugin::setRhythm);
    }

    juce::var clickSound (Call& call)
    {
        return clickChoice (call, "sound", te::ClickPlugin::soundNames, "metronome sound", &te::ClickPlugin::setSound);
    }
}

namespace dawcmd
{
// Handlers that take extra parameters, such as clickSwitch and clickChoice, are reached through
// the small wrappers above, which have the plain signature stored here.
void registerRecordingSessionCases (SessionCaseTable& table)
{
    using namespace recording_session_commands_detail;

    table[10865] = arm;
    table[10866] = record;
    table[10867] = clickOn;
    table[10868] = clickRhythm;
    table[10869] = clickSound;
    table[10870] = clickRecordOnly;
    table[10871] = countIn;
    table[10872] = punch;
    table[10873] = retrospective;
    table[10901] = midiInputArm;
}
}
