// The MIDI hardware commands that run on the session alone: one MIDI input's settings, a
// track's MIDI output, and MIDI clock / timecode / MMC. Device settings and sync belong to the
// engine, not the edit: only the MIDI output makes an undo step. Arming a track's inputs,
// control surfaces, the OSC remote and MIDI learn are the session window's
// (daw/commands/interpreter/MidiDeviceCommands.cpp).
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
    using namespace mididevargs;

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


    juce::var midiOutputSet (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            return Call::fail ("no track " + call.strArg ("track"));

        const auto device = call.strArg ("device");

        if (! dawsession::isMidiTrack (*track) && ! device.trim().equalsIgnoreCase ("none"))
            return Call::fail (track->getName() + " is an audio track " + dash() + " a MIDI output routes a MIDI track's notes");

        if (const auto problem = dawsession::midiOutputProblem (call.session.engine(), device); problem.isNotEmpty())
            return Call::fail ("midi_output.set: " + problem);

        call.beginStep ("set MIDI output");
        dawsession::setTrackMidiOutput (*track, device);
        return with (Call::ok(), { { "midi_output", dawsession::trackMidiOutputName (*track) } });
    }


    juce::String syncStatus (const juce::String& device, std::optional<bool> clock, std::optional<bool> timecode, std::optional<bool> mmc)
    {
        juce::StringArray on, off;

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

    juce::var midiSyncSet (Call& call)
    {
        const auto device = call.strArg ("device");
        const auto clock = switchArg (call, "clock"), timecode = switchArg (call, "timecode"), mmc = switchArg (call, "mmc");

        auto& engine = call.session.engine();
        const auto names = namesOf (dawsession::midiOutputs (engine));
        const auto listing = names.isEmpty() ? juce::String ("no MIDI output is connected")
                                             : "the MIDI outputs are " + names.joinIntoString (", ").substring (0, listedNamesCut);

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
void registerMidiDeviceSessionCases (SessionCaseTable& table)
{
    using namespace midi_device_session_commands_detail;

    table[10902] = midiInputSet;
    table[10903] = midiOutputSet;
    table[10938] = midiSyncSet;
}
}
