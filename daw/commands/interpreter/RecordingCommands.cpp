// Arming tracks and running arrangement takes: arm, record and stop, count-in, punch and
// the retrospective capture; and the click: on, only while recording, rhythm and sound.
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/devices/InputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/clips/Clip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace recording_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    // The em dash as its three UTF-8 bytes; fromUTF8 has to decode them, because juce::String's
    // plain char constructor takes its text as ASCII.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
    // In seconds, and compared with a plain less-than in record, so a loop of exactly 2.0 s
    // passes. The refusal there spells the number out, so the two change together.
    constexpr double shortestLoopTakeS = 2.0;

    // The arrange view can be null, so the check sits here and the arm paths call this without
    // one.
    void repaintArrangement (DawComponent& window)
    {
        if (window.arrangeView != nullptr)
            window.arrangeView->repaint();
    }

    /** The audio tracks whose first input instance records for them. */
    int audioTracksArmed (te::Edit& edit)
    {
        // Tracks without an input instance add nothing, and a track counts once at most, since
        // only instance 0 is looked at.
        int count = 0;

        for (auto* track : te::getAudioTracks (edit))
            if (auto* input = edit.getEditInputDevices().getInputInstance (*track, 0))
                count += input->isRecordingEnabled (track->itemID) ? 1 : 0;

        return count;
    }

    // Expects arm to have checked the edit, which is dereferenced here unchecked. The name is the
    // one the track was looked up by, and is compared with the window's follow state below.
    juce::var armMidi (Call& call, te::AudioTrack& track, const juce::String& name)
    {
        auto& window = call.window;
        auto& edit = *call.edit();
        dawsession::enableMidiInputs (window.getEngine());

        // Without "on" the call is a toggle: the new state is the opposite of what the track has
        // now.
        const bool on = call.hasArg ("on") ? call.boolArg ("on", true) : ! dawsession::isTrackMidiArmed (edit, track);

        // The arming call must stay on the left of the &&, so that it also runs for a disarm. Only
        // a failed arm is refused; a disarm that returns false still goes on to the reply.
        if (! dawsession::armTrackForMidi (edit, track, on, false, false) && on)
            return Call::fail ("no MIDI input to arm (connect a MIDI device)");

        // An explicit arm or disarm ends what following the selection did to this track.
        if (window.implicitArmTrackName == name)
            window.implicitArmTrackName.clear();

        // Compared by name first, so a pending follow on another track is left alone.
        if (window.midiFollowPending == name)
            window.midiFollowPending.clear();

        repaintArrangement (window);
        return Call::recordArmReply (track, on);
    }

    juce::var armAudio (Call& call, te::AudioTrack& track, const juce::String& name)
    {
        auto& window = call.window;
        auto& edit = *call.edit();

        // A disarm never opens the audio inputs.
        if (call.hasArg ("on") && ! call.boolArg ("on", true))
        {
            // Only an explicit off comes through here; a toggle must read the input's state
            // further down. A track without an input instance has nothing to switch off and still
            // gets the disarmed reply.
            if (auto* input = edit.getEditInputDevices().getInputInstance (track, 0))
                input->setRecordingEnabled (track.itemID, false);

            repaintArrangement (window);
            return Call::recordArmReply (track, false);
        }

        if (! window.ensureInputs())
            return Call::fail (window.noInputsWhy());

        // The instance is looked up only after the inputs are open and the track has been given a
        // wave input, and it is still checked for null before use.
        dawsession::ensureTrackHasWaveInput (edit, track);
        auto* input = edit.getEditInputDevices().getInputInstance (track, 0);

        if (input == nullptr)
            return Call::fail ("no audio input instance for " + name);

        const bool on = call.hasArg ("on") ? call.boolArg ("on", true) : ! input->isRecordingEnabled (track.itemID);
        input->setRecordingEnabled (track.itemID, on);

        // The mode goes on the instance's owner, which is the input device and not this track, so
        // it also holds for other tracks fed by that device. A disarm leaves it as it is.
        if (on)
            input->owner.setMonitorMode (dawsession::preferredMonitorMode());

        // Counted after the switch above, so this track is included: the first armed track gives 1
        // and stays quiet, the second gives 2 and is announced.
        if (const int armed = audioTracksArmed (edit); on && armed >= 2)
            call.host.status ("armed " + name + " " + dash + " " + juce::String (armed) + " tracks are now armed");

        repaintArrangement (window);
        return Call::recordArmReply (track, on);
    }

    juce::var arm (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto name = call.strArg ("track");

        // No "track" argument means the focused node. If that is empty too, the lookup is skipped
        // and the null track gives the refusal below.
        if (name.isEmpty())
            name = call.window.focusedNode;

        auto* track = name.isNotEmpty() ? call.window.trackById (name) : nullptr;

        if (track == nullptr)
            return Call::fail ("no track selected");

        return dawsession::isMidiTrack (*track) ? armMidi (call, *track, name) : armAudio (call, *track, name);
    }

    juce::var record (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        auto& transport = edit->getTransport();

        if (transport.isRecording())
        {
            // A record call during a take ends it. The first argument is the engine's discard
            // flag, so false keeps what was recorded.
            transport.stop (false, false, true);
            window.afterRecordingStopped();
            return call.transportRecordReply();
        }

        // These two refusals apply only when starting from a stop; with playback already running,
        // both are skipped. Loop and punch can therefore both be on until a take is started from a
        // stop.
        if (! transport.isPlaying() && transport.looping.get())
        {
            if (edit->isPunchEnabled())
                return Call::fail ("the take did not start: Loop and Punch are both on, and from a stop a take is one or the other - "
                                   + juce::String (call.agentTurn ? "switch one off (record.punch {on: false}, or the loop)" : "switch one off")
                                   + ", or start playback and press Record while it plays");

            // One 4/4 bar at 120 bpm lasts 2.0 s and passes; at 140 bpm it lasts about 1.71 s and
            // is refused with that figure.
            if (const auto loopS = transport.getLoopRange().getLength().inSeconds(); loopS < shortestLoopTakeS)
                return Call::fail ("the take did not start: a loop take needs a loop longer than 2 seconds (this one is "
                                   + juce::String (loopS, 2) + " s)");
        }

        if (window.launcherPlayback)
            window.exitSessionPlayback();

        // The result is not used: a failure to open the inputs does not end the command here, and
        // the check after the start decides the reply.
        if (dawsession::takeNeedsAudioInputs (*edit))
            window.ensureInputs();

        transport.record (false, true);

        // The transport's own state is read back, so the reply reports a take only if one is
        // really running.
        if (! transport.isRecording())
            return Call::fail ("the take did not start - the transport is not recording");

        return call.transportRecordReply();
    }

    juce::var countIn (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.hasArg ("bars"))
            return call.needs ("bars: 0 | 1 | 2");

        int bars = -1;

        // intArg gives back a non-empty text when the value is refused; that text is replaced by
        // this command's own wording.
        if (call.intArg ("bars", -1, 0, 2, bars).isNotEmpty())
            return Call::fail ("count-in bars must be 0, 1 or 2");

        // The range check leaves only 0, 1 and 2, so the last branch can only mean 2.
        edit->setCountInMode (bars == 0 ? te::Edit::CountIn::none : bars == 1 ? te::Edit::CountIn::oneBar : te::Edit::CountIn::twoBar);
        return Call::ok();
    }

    juce::var punch (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const bool on = call.hasArg ("on") ? call.boolArg ("on", true) : ! edit->isPunchEnabled();
        edit->setPunchEnabled (on);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("on", on);
        return reply;
    }

    // Matches on the engine's English wording, ignoring case. A message that fits neither phrase
    // is passed on as it is, behind the prefix.
    juce::String retrospectiveRefusal (const juce::String& engineMessage)
    {
        if (engineMessage.containsIgnoreCase ("no inputs are assigned"))
            return "retrospective: route an input to a track first (track head > Audio input)";

        if (engineMessage.containsIgnoreCase ("buffers are empty"))
            return "retrospective: nothing heard yet on the routed inputs";

        return "retrospective: " + engineMessage;
    }

    juce::var retrospective (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        // The cast cuts to whole seconds, so a stored 0.9 becomes 0 and counts as off below. The
        // default applies when nothing is stored.
        const int seconds = (int) (double) window.getEngine().getPropertyStorage().getProperty (
            te::SettingID::retrospectiveRecord, te::constants::defaultRetrospectiveSeconds);

        if (seconds < 1)
            return Call::fail ("retrospective record is off (Preferences > Recording > Retrospective buffer)");

        auto* context = edit->getTransport().getCurrentPlaybackContext();

        if (context == nullptr)
            return Call::fail ("no active audio devices");

        const bool armedOnly = call.boolArg ("armed_only", false);
        // Opened after the checks above, so those refusals start no undo step, and before the
        // capture, so the new clips fall inside it.
        call.beginStep ("retrospective record");

        juce::Array<te::Clip*> clips;
        const auto result = context->applyRetrospectiveRecord (clips, armedOnly);

        if (result.failed())
            return Call::fail (retrospectiveRefusal (result.getErrorMessage()));

        // The view takes up the new clips before the window runs the same follow-up as after an
        // ordinary take.
        if (window.arrangeView != nullptr)
            window.arrangeView->resyncIfEditChanged();

        window.afterRecordingStopped();

        juce::StringArray names;

        // Track names are gathered without repeats: three clips on two tracks reply with clips 3
        // and two names. A null clip, or one without a track, still counts in clips but adds no
        // name.
        for (auto* clip : clips)
            if (auto* track = clip != nullptr ? clip->getTrack() : nullptr)
                names.addIfNotAlreadyThere (track->getName());

        call.host.status ("Captured the last " + juce::String (seconds) + " s onto " + names.joinIntoString (", "));

        juce::Array<juce::var> trackNames;

        for (auto& n : names)
            trackNames.add (n);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("clips", clips.size());
        o->setProperty ("seconds", seconds);
        o->setProperty ("tracks", trackNames);
        return reply;
    }

    /** metronome.set (the click) and metronome.set_record_only (click only while recording). */
    juce::var clickSwitch (Call& call, bool recordOnlySwitch)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // A reference to the edit's own value, so the assignment below changes the edit and not a
        // copy.
        auto& toggled = recordOnlySwitch ? edit->clickTrackRecordingOnly : edit->clickTrackEnabled;
        const bool given = call.hasArg ("on");
        const bool on = given ? call.boolArg ("on", true) : ! toggled.get();
        toggled = on;

        // A toggled click that comes on is meant to be heard.
        if (! recordOnlySwitch && ! given && on)
            edit->clickTrackRecordingOnly = false;

        return call.metronomeReply();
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
            return Call::fail ("no edit");

        auto* click = dawsession::ensureMetronome (*edit);

        if (click == nullptr)
            return Call::fail ("no metronome");

        const auto value = call.strArg (argName);
        juce::StringArray list;

        for (auto* n : names)
            list.add (n);

        if (! list.contains (value))   // exact: StringArray::contains compares case-sensitively
            return Call::fail (juce::String (argName) + " must be one of " + list.joinIntoString (", "));

        // Opened only once the name has passed, so a refused value leaves no empty undo step.
        call.beginStep (stepName);
        (click->*set) (value);
        return Call::ok();
    }

    juce::var clickRhythm (Call& call)
    {
        // The name list and the setter must belong together, since clickChoice checks against the
        // one and calls the other. The array's length is deduced from the list.
        return clickChoice (call, "rhythm", te::ClickPlugin::rhythmNames, "metronome rhythm", &te::ClickPlugin::setRhythm);
    }

    juce::var clickSound (Call& call)
    {
        return clickChoice (call, "sound", te::ClickPlugin::soundNames, "metronome sound", &te::ClickPlugin::setSound);
    }
}

namespace dawcmd
{
void registerRecordingCases (CaseTable& table)
{
    using namespace recording_commands_detail;
    // The entries are functions that take only the call, which is why clickOn and clickRecordOnly
    // exist: they fix the flag that clickSwitch needs.
    table[10865] = arm;
    table[10866] = record;
    table[10867] = clickOn;
    table[10868] = clickRhythm;
    table[10869] = clickSound;
    table[10870] = clickRecordOnly;
    table[10871] = countIn;
    table[10872] = punch;
    table[10873] = retrospective;
}
}
