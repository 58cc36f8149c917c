// What a track records from and whether it is heard: its audio input, its MIDI inputs, its
// input monitoring, and the audio device's input channels, on the session's edit and engine.
// None of these arms a track.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace input_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    using dawcore::channelops::stopRecordingFirst;
    using dawcore::channelops::takeInProgress;

    /** The track argument of the MIDI-input and monitor commands: needed, and found by its
        exact name in the open edit; the refusal otherwise. */
    juce::String namedTrack (Call& call, te::AudioTrack*& track)
    {
        const auto name = call.strArg ("track");

        if (name.isEmpty())
            return "needs a track";

        // The out parameter is written on a miss too, as null, so callers must test the returned
        // text before they touch the track. Both callers later dereference call.edit() without a
        // test; they rely on a found track belonging to the open edit.
        track = call.session.tracks().trackByExactName (name);
        return track == nullptr ? "no track '" + name + "'" : juce::String();
    }

    juce::var trackSetInput (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // This command looks its track up with trackById, while the MIDI-input and monitor
        // commands go through namedTrack and need the exact name.
        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            return Call::fail ("no such track");

        const auto input = call.strArg ("input");

        // Only a named input is refused on a MIDI track. An empty one means "clear" and passes for
        // either kind of track.
        if (input.isNotEmpty() && dawsession::isMidiTrack (*track))
            return Call::fail (track->getName()
                               + juce::String::fromUTF8 (" is a MIDI track \xe2\x80\x94 it records MIDI (record.arm); an audio input goes on an audio track"));

        if (takeInProgress (call.session))
            return Call::fail (stopRecordingFirst);

        // The inputs are made ready before the name is resolved. The result is not tested here,
        // because setTrackInput refuses a name it can't find; audioInputConfigure does test it, to
        // report the reason.
        dawcore::channelops::ensureInputs (call.session);
        call.beginStep ("set track input");

        if (! dawsession::setTrackInput (*edit, *track, input))
            return Call::fail ("no such audio input (see snapshot audio_inputs)");

        call.host.status (input.isEmpty() ? juce::String ("input cleared") : "input: " + input);
        return Call::ok();
    }

    juce::var trackSetMidiInput (Call& call)
    {
        te::AudioTrack* track = nullptr;

        if (const auto refusal = namedTrack (call, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        // This mirrors the test in trackSetInput: audio tracks are sent to the other command, so
        // each kind of track has one way to choose its input.
        if (! dawsession::isMidiTrack (*track))
            return Call::fail ("'" + call.strArg ("track") + "' is an audio track - track.set_input routes those");

        auto input = call.strArg ("input");

        // The words are turned into routing values before any device lookup: "none" in any case,
        // like a missing argument, becomes empty and clears the input, and "ALL" becomes "*". Only
        // another non-empty text must match a MIDI input, so the two words are never looked up as
        // device names.
        if (input.equalsIgnoreCase ("none"))
            input = {};
        else if (input.equalsIgnoreCase ("all"))
            input = "*";
        else if (input.isNotEmpty() && dawsession::findMidiInput (call.session.engine(), input) == nullptr)
            return Call::fail ("no MIDI input '" + input + "' (read daw_edit_state.midi_inputs)");

        if (! dawsession::setTrackMidiInput (*call.edit(), *track, input))
            return Call::fail ("could not route the MIDI input (no playback context?)");

        // The stored "*" is shown as "All Ins", so the user doesn't see the routing value.
        call.host.status (input.isEmpty() ? juce::String ("MIDI input cleared")
                                          : "MIDI input: " + (input == "*" ? juce::String ("All Ins") : input));
        return Call::ok();
    }

    juce::var trackSetMonitor (Call& call)
    {
        te::AudioTrack* track = nullptr;

        if (const auto refusal = namedTrack (call, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto mode = dawsession::monitorModeFromName (call.strArg ("monitor"));

        if (! mode)
            return Call::fail ("monitor must be in, auto or off");

        auto& edit = *call.edit();

        // Monitoring needs a routed input, so an input has to be set before this command can
        // succeed.
        if (! dawsession::trackCanMonitor (edit, *track))
            return Call::fail ("'" + call.strArg ("track") + "' has no input routed - nothing to monitor");

        if (takeInProgress (call.session))
            return Call::fail (stopRecordingFirst);

        call.beginStep ("monitor");

        // The answer is a number, and 0 means that no monitor mode was set. The edit's undo
        // manager is passed so that the change falls in the "monitor" step just opened.
        if (dawsession::setTrackMonitorMode (edit, *track, *mode, &edit.getUndoManager()) == 0)
            return Call::fail ("could not set the monitor mode");

        call.host.status (track->getName() + " monitor: " + dawsession::monitorModeName (*mode));
        return Call::ok();
    }

    juce::var audioInputConfigure (Call& call)
    {
        if (! call.hasArg ("channel"))
            return Call::fail ("needs a channel index");

        if (takeInProgress (call.session))
            return Call::fail (stopRecordingFirst);

        if (! dawcore::channelops::ensureInputs (call.session))
            return Call::fail (dawcore::channelops::noInputsWhy (call.session));

        // Only a numeric value is used as the index, with a fraction cut off (2.7 gives 2). Text
        // or a bool is not converted but becomes 0, and setAudioInChannel decides whether that
        // channel is acceptable.
        const auto channelArg = call.args.getProperty ("channel", 0);
        const int channel = channelArg.isInt() || channelArg.isInt64() || channelArg.isDouble() ? (int) channelArg : 0;
        // The whole argument object is handed over, so the settings for the channel are read in
        // setAudioInChannel and not here.
        const auto result = dawsession::setAudioInChannel (call.session.engine(), channel, call.args);

        if (! result.wasOk())
            return Call::fail (result.getErrorMessage());

        // The channel setup belongs to the engine's device, so the command works with no edit
        // open. The track views are told only when there is an edit whose tracks could show the
        // inputs.
        if (call.edit() != nullptr)
            call.host.tracksChanged();

        call.host.status ("Audio inputs reconfigured");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerInputSessionCases (SessionCaseTable& table)
{
    using namespace input_commands_detail;
    table[10792] = trackSetInput;
    table[11073] = trackSetMidiInput;
    table[11075] = trackSetMonitor;
    table[11072] = audioInputConfigure;
}
}
