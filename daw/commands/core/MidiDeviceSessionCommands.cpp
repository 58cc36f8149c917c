// The MIDI hardware and remote commands that run on the session alone: one MIDI input's
// settings, a track's MIDI output, MIDI clock / timecode / MMC, the control surfaces (attached
// to the session's edit) and the OSC remote (the session's bridge). Device settings, sync,
// surfaces and OSC belong to the engine, not the edit: only the MIDI output makes an undo step. Arming a track's inputs is a recording command
// (RecordingSessionCommands.cpp), MIDI learn has its own unit (MidiLearnSessionCommands.cpp).
#include "daw/commands/core/MidiDeviceArgs.h"
#include "daw/core/Session.h"

#include "daw/session/DawInputs.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace midi_device_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    const char* const noEdit = "no edit";
    // Goes into the OSC reply when another session than the called one applied the settings.
    const char* const backgroundNote = "this project is in the background: the project on screen is the one that listens";
    using namespace mididevargs;

    // Changes one MIDI input's settings. The whole argument object is handed on, and the reply is
    // then read back from the device, so it shows the values in force rather than those asked for.
    juce::var midiInputSet (Call& call)
    {
        const auto device = call.strArg ("device");

        if (device.isEmpty())
            return Call::fail ("midi_input.set needs device (a midi_inputs[].name)");

        auto& engine = call.session.engine();
        const auto result = dawsession::setMidiInputSettings (engine, device, call.args);

        if (! result.wasOk())
            return Call::fail (result.getErrorMessage());

        auto reply = Call::ok();

        // The device is looked up again by name after the change; when it is not found the reply
        // is a plain ok without the setting fields.
        if (auto* input = dawsession::findMidiInput (engine, device))
        {
            const auto info = dawsession::midiInputInfo (*input);
            reply = with (reply, { { "record_mode", info.recordMode },
                                   { "input_quantize", info.inputQuantise },
                                   { "note_low", info.noteLow },
                                   { "note_high", info.noteHigh } });
        }

        return reply;
    }


    // Routes a MIDI track's notes to an output device. Edit, track, track kind and device are
    // checked in that order, and only then does the undo step open, so a refusal changes nothing.
    juce::var midiOutputSet (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            return Call::fail ("no track " + call.strArg ("track"));

        const auto device = call.strArg ("device");

        // "none" is let through on an audio track too, in any letter case and with spaces around
        // it, so a routing can be cleared there.
        if (! dawsession::isMidiTrack (*track) && ! device.trim().equalsIgnoreCase ("none"))
            return Call::fail (track->getName() + " is an audio track " + dash() + " a MIDI output routes a MIDI track's notes");

        if (const auto problem = dawsession::midiOutputProblem (call.session.engine(), device); problem.isNotEmpty())
            return Call::fail ("midi_output.set: " + problem);

        call.beginStep ("set MIDI output");
        dawsession::setTrackMidiOutput (*track, device);
        // The name comes from the track after the change, not from the argument.
        return with (Call::ok(), { { "midi_output", dawsession::trackMidiOutputName (*track) } });
    }


    // Binds or switches a control surface. The two ports and the switch stay optional all the way
    // down to setControlSurface, which can therefore tell a key that was left out from one that
    // was given.
    juce::var controlSurfaceSet (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("no control surface name");

        const auto enabled = switchArg (call, "enabled");
        // An empty port name is a given value here, unlike an absent one, and it skips the check
        // against the connected devices below.
        const auto midiIn = textArg (call, "midi_in"), midiOut = textArg (call, "midi_out");
        auto& engine = call.session.engine();

        // Both ports are checked before anything is set, so a wrong midi_out does not leave a new
        // midi_in behind.
        if (midiIn && midiIn->isNotEmpty())
            if (const auto names = namesOf (dawsession::midiInputs (engine)); ! names.contains (*midiIn))
                return Call::fail (Call::notConnectedRefusal (call.key, "midi_in", *midiIn, true, names));

        if (midiOut && midiOut->isNotEmpty())
            if (const auto names = namesOf (dawsession::midiOutputs (engine)); ! names.contains (*midiOut))
                return Call::fail (Call::notConnectedRefusal (call.key, "midi_out", *midiOut, false, names));

        if (! dawsession::setControlSurface (engine, name, enabled, midiIn, midiOut))
            return Call::fail ("no control surface named " + name);

        // Attached again, so that a new binding takes effect.
        call.session.attachSurfaces (true);

        call.host.status ("Control surface: " + name
                          + (midiIn && midiIn->isNotEmpty() ? " -> " + *midiIn : juce::String (" unbound")));
        return Call::ok();
    }


    /** Stores the OSC settings where both sessions read them, and has the applying session
        start or stop its bridge; false when it should listen and could not. */
    bool storeAndApplyOsc (dawcore::Session& session, dawcore::Session& applier, const dawsession::OscConfig& config)
    {
        // applyOsc takes no settings of its own, so they have to be stored before it is called.
        dawsession::setOscConfig (session.engine(), config);

        // The comparison avoids storing twice when the called session is also the one that
        // applies.
        if (&applier != &session)
            dawsession::setOscConfig (applier.engine(), config);

        return applier.applyOsc();
    }

    // Switches the OSC remote or moves its port. The present settings are kept first, the asked
    // ones tried, and if the port cannot be opened the kept ones are stored and applied again.
    juce::var oscSet (Call& call)
    {
        auto& session = call.session;
        const auto [wasEnabled, wasPort] = dawsession::getOscConfig (session.engine());
        const dawsession::OscConfig kept { wasEnabled, wasPort };
        // Starting from the kept settings lets a call change just the switch or just the port.
        auto asked = kept;

        if (call.hasArg ("enabled"))
            asked.enabled = (bool) call.args["enabled"];

        if (call.hasArg ("port"))
        {
            // The range is tested on the double, before the conversion to int, so a huge number or
            // a NaN becomes -1 and is refused below instead of converting to some odd port. 8000.9
            // is accepted as 8000.
            const auto port = (double) call.args["port"];
            asked.port = port >= 1024 && port <= 65535 ? (int) port : -1;
        }

        if (asked.port < 1024 || asked.port > 65535)
            return Call::fail ("osc.set: port must be 1024-65535");

        // A session whose window is in the background never listens: the project on screen does.
        auto* owner = call.host.remoteOwner();
        // With no remote owner the called session applies the settings itself.
        auto& applier = owner != nullptr ? *owner : session;

        if (storeAndApplyOsc (session, applier, asked))
        {
            call.host.status ("OSC remote: " + (asked.enabled ? "on, port " + juce::String (asked.port) : juce::String ("off")));
            auto reply = Call::ok();
            return &applier != &session ? with (reply, { { "note", backgroundNote } }) : reply;
        }

        // Rolls back. If OSC was on at port 9000 and 9001 is taken, 9000 is stored and opened
        // again; should that fail as well, the remote is stored as off with its port remembered.
        if (! storeAndApplyOsc (session, applier, kept))
            storeAndApplyOsc (session, applier, { false, kept.port });

        const auto text = "OSC remote: could not listen on 127.0.0.1:" + juce::String (asked.port) + " (the port is in use) - "
                        + (kept.enabled ? "still listening on port " + juce::String (kept.port) : juce::String ("it stays off"));
        call.host.status (text);
        return Call::fail ("osc.set: " + text);
    }

    // Words the status line from the switches that were given. Clock on, timecode off and no mmc
    // for device "Synth" reads "MIDI clock on, MTC off -> Synth"; clock and timecode on with no
    // device reads "MIDI clock/MTC on (all outputs)".
    juce::String syncStatus (const juce::String& device, std::optional<bool> clock, std::optional<bool> timecode, std::optional<bool> mmc)
    {
        juce::StringArray on, off;

        // A switch that was not given joins neither list, so the text does not claim a change for
        // it.
        for (auto& [word, value] : { std::pair { "clock", clock }, std::pair { "MTC", timecode }, std::pair { "MMC", mmc } })
            if (value)
                (*value ? on : off).add (word);

        if (on.isEmpty() && off.isEmpty())
            return "MIDI sync: no change";

        juce::StringArray parts;

        if (! on.isEmpty())
            parts.add (on.joinIntoString ("/") + " on");

        if (! off.isEmpty())
            parts.add (off.joinIntoString ("/") + " off");

        return "MIDI " + parts.joinIntoString (", ") + (device.isNotEmpty() ? " -> " + device : juce::String (" (all outputs)"));
    }

    // Sets clock, timecode and MMC on one named output, or on all of them when device is empty.
    // Switches left out travel on as empty optionals.
    juce::var midiSyncSet (Call& call)
    {
        const auto device = call.strArg ("device");
        const auto clock = switchArg (call, "clock"), timecode = switchArg (call, "timecode"), mmc = switchArg (call, "mmc");

        auto& engine = call.session.engine();
        const auto names = namesOf (dawsession::midiOutputs (engine));
        // Both refusals below use this text; the cut keeps a long list of devices from swelling
        // the message.
        const auto listing = names.isEmpty() ? juce::String ("no MIDI output is connected")
                                             : "the MIDI outputs are " + names.joinIntoString (", ").substring (0, listedNamesCut);

        // Tested before the empty list, so a caller who named a device gets that name quoted back
        // even when no output is connected.
        if (device.isNotEmpty() && ! names.contains (device))
            return Call::fail ("midi_sync.set: no MIDI output is named \"" + device.substring (0, quotedNameCut) + "\" - " + listing);

        if (names.isEmpty())
            return Call::fail ("midi_sync.set: " + listing + ", so there is nothing to send clock, timecode or MMC to");

        const int touched = dawsession::setMidiSync (engine, device, clock, timecode, mmc);
        call.host.status (syncStatus (device, clock, timecode, mmc));
        return with (Call::ok(), { { "touched", touched } });
    }
}

namespace dawcmd
{
// Each handler takes the call and gives back its reply, so a new command needs a function of that
// shape and a free number.
void registerMidiDeviceSessionCases (SessionCaseTable& table)
{
    using namespace midi_device_session_commands_detail;

    table[10902] = midiInputSet;
    table[10903] = midiOutputSet;
    table[10938] = midiSyncSet;
    table[10939] = controlSurfaceSet;
    table[10940] = oscSet;
}
}
