// Mapping hardware controllers to parameters on the session: by number, or by learning the
// next one that moves (daw/core/MidiLearn.h). The mappings are the edit's: each map and unmap
// is one undo step; listening changes no edit.
#include "daw/commands/core/MidiDeviceArgs.h"
#include "daw/core/MidiLearn.h"
#include "daw/core/Session.h"

#include "daw/session/DawMidiLearn.h"

#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"

namespace midi_learn_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;
    using namespace mididevargs;

    const char* const noEdit = "no edit";
    const char* const learnNote = "waiting up to a minute for a hardware control to move; nothing is mapped until one does. "
                                  "midi_learn.listen {cancel: true} stops listening; the snapshot's midi_learn_listening says whether it still is";

    /** The MIDI-learn target a command names; the refusal when there is none. */
    te::AutomatableParameter::Ptr learnTarget (Call& call, juce::var& refusal)
    {
        // The returned Ptr counts a reference, which keeps the parameter alive while the command
        // works on it. On null the refusal is already filled in, so callers can return it as it
        // is.
        const auto track = call.strArg ("track"), param = call.strArg ("param");
        auto parameter = dawcore::midiLearnParam (call.session, track, param);

        if (parameter == nullptr)
            refusal = Call::fail ("no automatable param: " + param + " on " + track);

        return parameter;
    }

    // Maps a controller number to a parameter without waiting for hardware. The cc has no default
    // and must be given, while the channel falls back to 1.
    juce::var midiLearnMap (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        if (call.strArg ("track").isEmpty() || call.strArg ("param").isEmpty())
            return Call::fail ("midi_learn.map needs track + param");

        if (! call.hasArg ("cc"))
            return Call::fail ("midi_learn.map needs cc (0-127)");

        // Out-of-range numbers are clamped, not refused: cc 200 maps as 127 and channel 0 as 1.
        // The reply carries the clamped values, so the caller sees what was really mapped.
        const int cc = juce::jlimit (0, 127, (int) (double) call.args["cc"]);
        const int channel = call.hasArg ("channel") ? juce::jlimit (1, 16, (int) (double) call.args["channel"]) : 1;

        // The parameter is found before the undo step opens, so a wrong name leaves no empty step.
        juce::var refusal;
        auto parameter = learnTarget (call, refusal);

        if (parameter == nullptr)
            return refusal;

        call.beginStep ("MIDI learn map");
        // The mappings are keyed by the engine's controller ids, so the plain CC number is
        // converted first.
        dawsession::mapMidiControllerId (*edit, *parameter, te::ParameterControlMappings::controllerIDForCC (cc), channel);
        return with (Call::ok(), { { "cc", cc }, { "channel", channel } });
    }

    juce::var midiLearnUnmap (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        juce::var refusal;
        auto parameter = learnTarget (call, refusal);

        if (parameter == nullptr)
            return refusal;

        // Asked before the step opens, because an unmap with nothing to remove would otherwise add
        // an undo step that does nothing.
        if (! edit->getParameterControlMappings().isParameterMapped (*parameter))
            return Call::fail ("not mapped");

        call.beginStep ("MIDI learn unmap");
        dawsession::unmapMidiController (*edit, *parameter);
        return Call::ok();
    }

    // Starts or cancels learning. No undo step is opened here, since listening alone leaves the
    // edit as it was.
    juce::var midiLearnListen (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto& session = call.session;

        // Cancelling is handled before the target is looked up, so it needs neither track nor
        // param. An absent cancel and a false one both mean start.
        if (switchArg (call, "cancel").value_or (false))
        {
            // A target that is set is what marks the session as listening.
            if (session.midiLearn().target == nullptr)
                return Call::fail ("MIDI Learn is not listening");

            session.endMidiLearn ("MIDI Learn cancelled");
            // The snapshot reports whether learning is on, so it is owed after both the start and
            // the end.
            call.host.snapshotOwed (true);
            return with (Call::ok(), { { "listening", false } });
        }

        juce::var refusal;
        auto parameter = learnTarget (call, refusal);

        if (parameter == nullptr)
            return refusal;

        const auto track = call.strArg ("track"), param = call.strArg ("param");
        // The names go along with the parameter, as the caller wrote them, and the reply repeats
        // them.
        session.beginMidiLearn (*parameter, track, param);
        call.host.snapshotOwed (true);

        call.host.status ("MIDI Learn: move a hardware knob to map " + track + " " + param + juce::String::fromUTF8 ("\xe2\x80\xa6"));
        return with (Call::ok(), { { "listening", true }, { "track", track }, { "param", param }, { "note", learnNote } });
    }
}

namespace dawcmd
{
// These numbers select the learn commands; all three handlers resolve their parameter through
// learnTarget, except when a listen is cancelled.
void registerMidiLearnSessionCases (SessionCaseTable& table)
{
    using namespace midi_learn_session_commands_detail;

    table[10935] = midiLearnMap;
    table[10936] = midiLearnUnmap;
    table[10937] = midiLearnListen;
}
}
