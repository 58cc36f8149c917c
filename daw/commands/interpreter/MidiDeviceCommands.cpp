// MIDI hardware and remote control in the session window: arming a MIDI track's inputs,
// control surfaces, the OSC remote, and mapping hardware controllers to parameters (by number,
// or by learning the next one that moves). Surfaces and OSC belong to the engine, not the
// edit: only the mappings make undo steps. One input's settings, a track's MIDI output and
// MIDI sync run on the session (daw/commands/core/MidiDeviceSessionCommands.cpp).
#include "daw/commands/core/MidiDeviceArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/remote/OscBridge.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

namespace midi_device_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    const char* const noEdit = "no edit";
    // Sent with a reply that goes out as soon as listening begins, before any control has moved.
    // The caller cannot learn the outcome from that reply and has to read the snapshot.
    const char* const learnNote = "waiting up to a minute for a hardware control to move; nothing is mapped until one does. "
                                  "midi_learn.listen {cancel: true} stops listening; the snapshot's midi_learn_listening says whether it still is";
    const char* const backgroundNote = "this project is in the background: the project on screen is the one that listens";
    using namespace mididevargs;

    /** The MIDI-learn target a command names; the refusal when there is none. */
    te::AutomatableParameter::Ptr learnTarget (Call& call, juce::var& refusal)
    {
        const auto track = call.strArg ("track"), param = call.strArg ("param");
        auto parameter = call.window.midiLearnParam (track, param);

        // Callers test the returned pointer and hand the refusal on as their own reply; it is left
        // untouched when the parameter is found.
        if (parameter == nullptr)
            refusal = Call::fail ("no automatable param: " + param + " on " + track);

        return parameter;
    }

    //==============================================================================
    juce::var midiInputArm (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        auto* track = call.window.trackById (call.strArg ("track"));

        if (track == nullptr)
            return Call::fail ("no track " + call.strArg ("track"));

        if (! dawsession::isMidiTrack (*track))
            return Call::fail (track->getName() + " is an audio track " + dash() + " MIDI input arms a MIDI track (track.add_midi)");

        auto& engine = call.window.getEngine();
        // Runs before the arming, so that the inputs are enabled by the time the track looks for
        // one.
        dawsession::enableMidiInputs (engine);

        const bool on = switchArg (call, "on").value_or (true);
        const bool touched = dawsession::armTrackForMidi (*edit, *track, on, false, false);

        // Touching no input is a failure only when arming. Disarming a track that had nothing
        // armed succeeds, and the reply then says armed: false.
        if (on && ! touched)
            return Call::fail ("no MIDI input to arm (connect a MIDI device)");

        // The track is the user's to arm now: following the selection forgets it.
        const auto name = track->getName();

        // Both notes hold the track by name. The implicit arm is forgotten only when the user
        // arms, while a pending follow is dropped on disarming too, so that it cannot arm the
        // track again afterwards.
        if (on && call.window.implicitArmTrackName == name)
            call.window.implicitArmTrackName.clear();

        if (call.window.midiFollowPending == name)
            call.window.midiFollowPending.clear();

        if (call.window.arrangeView != nullptr)
            call.window.arrangeView->repaint();

        return with (Call::ok(), { { "armed", on && touched } });
    }

    // Checks the port names against what is connected before storing anything, so a refusal over a
    // port leaves the surface's settings as they were. An argument that was not passed stays an
    // empty optional and is handed on as such.
    juce::var controlSurfaceSet (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("no control surface name");

        const auto enabled = switchArg (call, "enabled");
        const auto midiIn = textArg (call, "midi_in"), midiOut = textArg (call, "midi_out");
        auto& engine = call.window.getEngine();

        // An empty name skips the check, since it asks for no port and could never be found in the
        // list of connected ones.
        if (midiIn && midiIn->isNotEmpty())
            if (const auto names = namesOf (dawsession::midiInputs (engine)); ! names.contains (*midiIn))
                return Call::fail (Call::notConnectedRefusal (call.key, "midi_in", *midiIn, true, names));

        if (midiOut && midiOut->isNotEmpty())
            if (const auto names = namesOf (dawsession::midiOutputs (engine)); ! names.contains (*midiOut))
                return Call::fail (Call::notConnectedRefusal (call.key, "midi_out", *midiOut, false, names));

        if (! dawsession::setControlSurface (engine, name, enabled, midiIn, midiOut))
            return Call::fail ("no control surface named " + name);

        // Attached again, so that a new binding takes effect.
        if (auto* edit = call.edit())
        {
            // The same edit is detached and then made current again. With no edit open there is
            // nothing to attach to, and the stored settings are the whole effect.
            dawsession::detachControlSurfaces (engine, edit);
            engine.getExternalControllerManager().setCurrentEdit (edit, &call.window.selectionManager);
        }

        call.host.status ("Control surface: " + name
                          + (midiIn && midiIn->isNotEmpty() ? " -> " + *midiIn : juce::String (" unbound")));
        return Call::ok();
    }

    /** Stores the OSC settings where both windows read them, and has the applying window
        start or stop its bridge; false when it should listen and could not. */
    bool storeAndApplyOsc (DawComponent& window, DawComponent& applier, const dawsession::OscConfig& config)
    {
        // The settings are stored before applyOscConfig runs, because that call is given none and
        // has to find them in place. When another window applies them, its engine gets the same
        // copy, so the two cannot disagree.
        dawsession::setOscConfig (window.getEngine(), config);

        if (&applier != &window)
            dawsession::setOscConfig (applier.getEngine(), config);

        return applier.applyOscConfig();
    }

    // Starts from the stored settings and changes only what was passed, so {enabled: true} alone
    // keeps the port. If the new settings cannot be applied, the former ones are put back.
    juce::var oscSet (Call& call)
    {
        auto& window = call.window;
        const auto [wasEnabled, wasPort] = dawsession::getOscConfig (window.getEngine());
        const dawsession::OscConfig kept { wasEnabled, wasPort };
        auto asked = kept;

        if (call.hasArg ("enabled"))
            asked.enabled = (bool) call.args["enabled"];

        if (call.hasArg ("port"))
        {
            const auto port = (double) call.args["port"];
            // The range is tested on the double, so a huge number never reaches the cast to int.
            // 9000.7 becomes 9000, while 80 and 70000 both become -1 and are refused by the next
            // test, which also covers a stored port when none was passed.
            asked.port = port >= 1024 && port <= 65535 ? (int) port : -1;
        }

        if (asked.port < 1024 || asked.port > 65535)
            return Call::fail ("osc.set: port must be 1024-65535");

        // A window in the background never listens: the project on screen does.
        auto* front = DawComponent::frontProject;
        // A background window hands the work to the project in front. With no front project known
        // it applies the settings itself.
        auto& applier = window.isBehindAnotherWindow() && front != nullptr ? *front : window;

        if (storeAndApplyOsc (window, applier, asked))
        {
            call.host.status ("OSC remote: " + (asked.enabled ? "on, port " + juce::String (asked.port) : juce::String ("off")));
            auto reply = Call::ok();
            return &applier != &window ? with (reply, { { "note", backgroundNote } }) : reply;
        }

        // Going back can fail as well. Then the remote is stored as off with its former port, so
        // the settings do not go on asking for a bridge that could not start. With port 9000 kept
        // and 9001 refused, 9000 is tried again first, and off comes only after that.
        if (! storeAndApplyOsc (window, applier, kept))
            storeAndApplyOsc (window, applier, { false, kept.port });

        const auto text = "OSC remote: could not listen on 127.0.0.1:" + juce::String (asked.port) + " (the port is in use) - "
                        + (kept.enabled ? "still listening on port " + juce::String (kept.port) : juce::String ("it stays off"));
        call.host.status (text);
        return Call::fail ("osc.set: " + text);
    }

    //==============================================================================
    juce::var midiLearnMap (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        if (call.strArg ("track").isEmpty() || call.strArg ("param").isEmpty())
            return Call::fail ("midi_learn.map needs track + param");

        if (! call.hasArg ("cc"))
            return Call::fail ("midi_learn.map needs cc (0-127)");

        // Numbers out of range are clamped rather than refused: cc 200 maps 127 and channel 0 maps
        // 1. The reply carries the clamped values, so the caller can see what was really mapped. A
        // missing channel means 1.
        const int cc = juce::jlimit (0, 127, (int) (double) call.args["cc"]);
        const int channel = call.hasArg ("channel") ? juce::jlimit (1, 16, (int) (double) call.args["channel"]) : 1;

        juce::var refusal;
        auto parameter = learnTarget (call, refusal);

        if (parameter == nullptr)
            return refusal;

        // The undo step begins after the last refusal, so a command that maps nothing does not
        // begin one.
        call.beginStep ("MIDI learn map");
        // The mapping is stored under the engine's controller ID for the CC, not under the bare CC
        // number.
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

        // Tested before the step begins, because removing a mapping that does not exist would
        // leave the user a step with nothing to undo.
        if (! edit->getParameterControlMappings().isParameterMapped (*parameter))
            return Call::fail ("not mapped");

        call.beginStep ("MIDI learn unmap");
        dawsession::unmapMidiController (*edit, *parameter);
        return Call::ok();
    }

    juce::var midiLearnListen (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        auto& window = call.window;

        // Cancelling is handled before the target is looked up, so it needs neither track nor
        // param. It fails when nothing is listening.
        if (switchArg (call, "cancel").value_or (false))
        {
            if (window.midiLearnTarget == nullptr)
                return Call::fail ("MIDI Learn is not listening");

            window.endMidiLearn ("MIDI Learn cancelled");
            window.markSnapshotOwed (true);
            return with (Call::ok(), { { "listening", false } });
        }

        juce::var refusal;
        auto parameter = learnTarget (call, refusal);

        if (parameter == nullptr)
            return refusal;

        const auto track = call.strArg ("track"), param = call.strArg ("param");
        // No undo step begins here, as listening changes no mapping yet. The two names are kept as
        // the caller wrote them, beside the parameter they led to.
        window.beginMidiLearn (*parameter);
        window.midiLearnTrack = track;
        window.midiLearnParamText = param;
        // The snapshot reports whether learning is listening, so it has to be renewed on starting
        // as well as on cancelling.
        window.markSnapshotOwed (true);

        call.host.status ("MIDI Learn: move a hardware knob to map " + track + " " + param + juce::String::fromUTF8 ("\xe2\x80\xa6"));
        return with (Call::ok(), { { "listening", true }, { "track", track }, { "param", param }, { "note", learnNote } });
    }
}

namespace dawcmd
{
// The numbers must stay unique among all registering functions, since a second assignment under
// the same key replaces the first handler.
void registerMidiDeviceCases (CaseTable& table)
{
    using namespace midi_device_commands_detail;
    table[10901] = midiInputArm;
    table[10939] = controlSurfaceSet;
    table[10940] = oscSet;
    table[10935] = midiLearnMap;
    table[10936] = midiLearnUnmap;
    table[10937] = midiLearnListen;
}
}
