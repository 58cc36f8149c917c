// The automation and modulator commands: writing, clearing and bending lanes, arming
// automation recording, handing held parameters back to their lanes, modulators on device
// parameters, and the arrangement's automation edit mode (the session's, the views show it). A lane is either a device lane of the
// track's device chain ("comp.threshold_db", "gain.gain_db" for the chain's fader) or the
// curve of one of the engine's automatable parameters (the track's volume and pan, rack
// macros, hosted plug-in parameters, instrument knobs and sends).
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace automation_session_commands_detail
{
    namespace te = tracktion::engine;
    using Call = dawcmd::Call;
    using LaneWrite = te::DeviceChainPlugin::LaneWrite;

    const char* const noEdit = "no edit";
    const char* const faderLane = "gain.gain_db";
    // Upper bound for t_s in automation.write. With largestValue it makes numArg refuse absurd
    // numbers before they reach a lane.
    constexpr double longestTimeS = 10000000.0;
    constexpr double largestValue = 1000000.0;
    // A nanosecond of tolerance on both ends of a replaced stretch. A point stored at 4 s that
    // reads back as 4.0000000005 after rounding still counts as lying on the end of a stretch from
    // 2 to 4, so it is replaced and does not stay beside the new one.
    constexpr double spanSlackS = 0.000000001;

    // The reply must already hold an object, since the pointer is used unchecked. Callers pass the
    // result of Call::ok().
    void put (juce::var& reply, const char* key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    /** Which lane a command means: a device lane of the chain (its target), or the engine
        parameter named by automationTrackParam. */
    struct Lane
    {
        // Decides how name is read: true makes it a target the device chain understands, false a
        // key for dawcore::automatableParam.
        bool device = false;
        juce::String name;
    };

    // The chain is asked first, and an empty answer sends the command to the engine's parameters.
    // A target of "comp.threshold_db" gives { true, "comp.threshold_db" }, while "pan" gives a
    // lane with device false. "volume" can go either way: on a track with a chain it becomes the
    // device lane "gain.gain_db", without one it stays an engine parameter.
    Lane laneOf (Call& call)
    {
        if (const auto chainLane = call.automationChainLane(); chainLane.isNotEmpty())
            return { true, chainLane };

        return { false, dawcmd::automationTrackParam (call.strArg ("target"), call.strArg ("param")) };
    }

    /** Opens an engine parameter's step: no user edit, and inside the assistant's turn the
        change joins the turn's transaction. */
    void beginEngineStep (const Call& call, const char* name)
    {
        if (! call.agentTurn)
            call.edit()->getUndoManager().beginNewTransaction (name);
    }

    // Tells the caller which old points the write removed. A merge removes none, so it reads
    // "none".
    juce::String writeModeName (LaneWrite mode)
    {
        return mode == LaneWrite::wholeLane ? "whole_lane" : mode == LaneWrite::stretch ? "stretch" : "none";
    }

    /** The values of a volume or send lane are decibels, turned into fader positions. */
    bool valuesAreDecibels (const juce::String& key)
    {
        // Works by exclusion: what is not a pan, macro, plug-in or instrument key counts as
        // decibels, which leaves "volume" and the "send:" keys. A new kind of engine parameter in
        // another unit has to be added here, or its values will be converted as if they were
        // levels. Device lanes never pass through this test.
        return key != "pan" && ! key.startsWith ("macro:") && ! key.startsWith ("plugin#") && ! key.startsWith ("instrument.");
    }

    // Picks the message from the key's prefix, so the caller learns what to do next: an instrument
    // key names the missing knob, a send key says the send must be made first, and the rest get
    // the list of accepted forms.
    juce::String noParamRefusal (const juce::String& key, const juce::String& track)
    {
        if (key.startsWith ("instrument."))
        {
            // Takes what follows the prefix: "instrument.cutoff" gives "cutoff".
            const auto knob = key.fromFirstOccurrenceOf ("instrument.", false, false);
            return "no knob '" + knob + "' on the instrument of " + track + " (instrument." + knob
                 + ": an id from the track's instrument_params; VESSOM and the Sampler)";
        }

        if (dawsession::isSendTarget (key))
            return track + " sends nothing to return " + dawsession::sendTargetReturn (key) + " (send.set makes the send first)";

        return "no automatable param (volume|pan|macro:<rack>#<i>|plugin#<i>.<param>|instrument.<knob>|send:<return>) on " + track;
    }

    void repaintArrangement (Call& call)
    {
        // Called after a lane or modulator has changed, so a refused command leaves without it.
        call.host.automationChanged();
    }

    te::DeviceChainPlugin* chainOf (Call& call, const juce::String& track)
    {
        return dawcore::chainFor (call.session, track);
    }

    //==============================================================================
    juce::var automationWrite (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return call.needs ("a track");

        const auto* points = call.args["points"].getArray();

        if (points == nullptr || points->isEmpty())
            return call.needs ("points [{t_s, value}]");

        // The absent argument has its own meaning, so there are three outcomes: no replace clears
        // the stretch the new points span, replace true clears the whole lane, and replace false
        // merges the points into what is there.
        const auto mode = ! call.hasArg ("replace") ? LaneWrite::stretch
                        : call.boolArg ("replace", false) ? LaneWrite::wholeLane : LaneWrite::merge;

        struct Read { double t, value, curve; };
        std::vector<Read> read;
        read.reserve ((size_t) points->size());

        // All points are read and checked before the lane is looked up or a step opened. One bad
        // point therefore refuses the whole command and leaves the lane as it was.
        for (const auto& point : *points)
        {
            Read r {};
            juce::String error;

            // Time and value are both required and range checked. A time below zero is refused
            // here, and t_s is tested first, so its error is the one reported when both are wrong.
            if (! dawcmd::numArg (point, "t_s", 0.0, longestTimeS, r.t, error)
                || ! dawcmd::numArg (point, "value", -largestValue, largestValue, r.value, error))
                return Call::fail ("automation.write: " + error);

            // The bend is optional and is clamped where time and value would be refused: absent
            // gives 0, and 3 becomes 1.
            const auto curve = point.getProperty ("curve", {});
            r.curve = curve.isVoid() ? 0.0 : juce::jlimit (-1.0, 1.0, (double) curve);

            // The clamp compares, and comparisons with NaN are false, so a NaN comes through it
            // unchanged and has to be caught afterwards. An infinity has already become 1 or -1.
            if (! std::isfinite (r.curve))
                r.curve = 0.0;

            read.push_back (r);
        }

        const auto lane = laneOf (call);

        if (lane.device)
        {
            auto* chain = chainOf (call, track);

            if (chain == nullptr)
                return Call::fail ("no device chain on " + track);

            // The chain takes its points as a var array, so the checked values are packed again.
            // It receives the clamped curve and not the raw argument.
            juce::Array<juce::var> given;

            for (auto& r : read)
            {
                // The var made from this pointer a few lines down takes ownership by reference
                // count, so there is no delete.
                auto* p = new juce::DynamicObject();
                p->setProperty ("t_s", r.t);
                p->setProperty ("value", r.value);
                p->setProperty ("curve", r.curve);
                given.add (juce::var (p));
            }

            // The step is opened before the write so that the new points and the removals belong
            // to one undo.
            call.beginStep ("automation " + lane.name);
            // Filled in by the chain through the pointer, as the chain does its own removing
            // according to mode.
            int replaced = 0;

            if (! chain->writeAutomation (lane.name, juce::var (given), mode, &replaced, true))
                return Call::fail ("not an automatable device param: " + lane.name);

            repaintArrangement (call);
            auto reply = Call::ok();
            put (reply, "param", lane.name);
            put (reply, "points", (int) read.size());
            put (reply, "replaced", replaced);
            put (reply, "replaced_what", writeModeName (mode));
            // Read back after the write, so it counts the old points that survived together with
            // the new ones, while "points" counts what the caller sent.
            put (reply, "lane_points", (int) chain->lanePoints (lane.name).size());
            return reply;
        }

        auto parameter = dawcore::automatableParam (call.session, track, lane.name);

        if (parameter == nullptr)
            return Call::fail (noParamRefusal (lane.name, track));

        const bool decibels = valuesAreDecibels (lane.name);
        auto* undo = &call.edit()->getUndoManager();
        // A reference to the parameter's own curve: the removals and additions below act on the
        // lane directly, and each is given the undo manager so it can be taken back.
        auto& curve = parameter->getCurve();

        beginEngineStep (call, "write automation");
        int replaced = 0;

        if (mode == LaneWrite::wholeLane)
        {
            // Counted before the clear, since the curve reports no points afterwards.
            replaced = curve.getNumPoints();
            curve.clear (undo);
        }
        else if (mode == LaneWrite::stretch)
        {
            // The span is the smallest and largest time given, so the points may come in any
            // order: times 5, 2 and 3 replace whatever lies from 2 to 5. A single point spans just
            // its own time and replaces only a point standing there. Starting from the front is
            // allowed because an empty list was refused earlier.
            double first = read.front().t, last = read.front().t;

            for (auto& r : read)
            {
                first = std::min (first, std::max (r.t, 0.0));
                last = std::max (last, std::max (r.t, 0.0));
            }

            // Runs from the last point to the first, because removing a point shifts the indexes
            // of those after it. Counting upwards would skip the neighbour of each removed point.
            for (int i = curve.getNumPoints(); --i >= 0;)
            {
                const double t = curve.getPointTime (i).inSeconds();

                // Both ends are inclusive, with the slack added, so rewriting the same stretch
                // does not pile points up at its edges.
                if (t >= first - spanSlackS && t <= last + spanSlackS)
                {
                    curve.removePoint (i, undo);
                    ++replaced;
                }
            }
        }

        // A point holds a value the parameter can take: one beyond its range (a pan of -7) is
        // taken to the range's end, as a knob turned past it stops there.
        const auto range = parameter->getValueRange();

        for (auto& r : read)
        {
            // The conversion comes before the clip, since the parameter's range is in the units it
            // stores. Clipping the decibel figure first would compare a level with a range of
            // fader positions.
            const double value = decibels ? te::decibelsToVolumeFaderPosition (r.value) : r.value;
            curve.addPoint (te::TimePosition::fromSeconds (std::max (r.t, 0.0)), range.clipValue ((float) value), (float) r.curve, undo);
        }

        repaintArrangement (call);
        auto reply = Call::ok();
        put (reply, "points", (int) read.size());
        put (reply, "replaced", replaced);
        put (reply, "replaced_what", writeModeName (mode));
        // The curve's count after the additions, old and new points together.
        put (reply, "lane_points", curve.getNumPoints());
        return reply;
    }

    juce::var automationClear (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return call.needs ("a track");

        // Without this check a bare call would mean the fader, because automationChainLane reads
        // an empty name as "volume", and the volume lane would be wiped unasked. automation.write
        // has no such check, so there an unnamed lane is the volume.
        if (call.strArg ("target").isEmpty() && call.strArg ("param").isEmpty())
            return call.needs ("the lane to clear: param (\"volume\" | \"pan\") or target (a device lane, e.g. \"comp.threshold_db\")");

        const auto lane = laneOf (call);

        if (lane.device)
        {
            auto* chain = chainOf (call, track);

            if (chain == nullptr)
                return Call::fail ("no device chain on " + track);

            call.beginStep ("clear automation " + lane.name);
            // The answer is ok whether or not the lane held points, so clearing twice is no error.
            chain->clearAutomation (lane.name);
            repaintArrangement (call);
            return Call::ok();
        }

        auto parameter = dawcore::automatableParam (call.session, track, lane.name);

        if (parameter == nullptr)
            return Call::fail ("no automatable param '" + lane.name + "' on " + track);

        beginEngineStep (call, "clear automation");
        // Passing the undo manager is what lets the removed points come back.
        parameter->getCurve().clear (&call.edit()->getUndoManager());
        repaintArrangement (call);
        return Call::ok();
    }

    juce::var automationSetCurve (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return call.needs ("a track");

        if (! call.hasArg ("index"))
            return call.needs ("index (the segment's first point)");

        // Rounds down: 2.7 means point 2, and -0.5 becomes -1, which the engine branch refuses as
        // out of range. Rounding towards zero would have turned it into point 0.
        const int index = (int) std::floor ((double) call.args["index"]);
        // An absent curve means 0, so a call with just an index straightens the segment.
        double curveIn = call.hasArg ("curve") ? (double) call.args["curve"] : 0.0;
        // The finite test comes first because a NaN would pass through the clamp.
        const float curve = (float) juce::jlimit (-1.0, 1.0, std::isfinite (curveIn) ? curveIn : 0.0);
        const auto lane = laneOf (call);

        // Shared ending of both branches. It holds index and curve after rounding and clamping, so
        // the reply states what was applied: a curve of 3 is answered as 1.
        auto answer = [&call, index, curve] (const juce::String& param)
        {
            repaintArrangement (call);
            auto reply = Call::ok();
            put (reply, "param", param);
            put (reply, "index", index);
            put (reply, "curve", curve);
            return reply;
        };

        if (lane.device)
        {
            auto* chain = chainOf (call, track);

            if (chain == nullptr)
                return Call::fail ("no device chain on " + track);

            call.beginStep ("bend automation " + lane.name);

            // The chain checks the index itself and answers false for a point it does not have.
            if (! chain->setLaneCurve (lane.name, index, curve))
                return Call::fail ("no point " + juce::String (index) + " on " + lane.name);

            return answer (lane.name);
        }

        auto parameter = dawcore::automatableParam (call.session, track, lane.name);

        if (parameter == nullptr)
            return Call::fail ("no automatable param (volume|pan|macro:<rack>#<i>|plugin#<i>.<param>) on " + track);

        auto& engineCurve = parameter->getCurve();

        // On an engine curve the index is checked here, before the step is opened. A lane with
        // three points accepts 0, 1 and 2.
        if (! juce::isPositiveAndBelow (index, engineCurve.getNumPoints()))
            return Call::fail ("no point " + juce::String (index) + " on " + lane.name);

        beginEngineStep (call, "bend automation");
        engineCurve.setCurveValue (index, curve, &call.edit()->getUndoManager());
        return answer (lane.name);
    }

    //==============================================================================
    /** Where a disarm ends the rides that run: where the host last saw the transport play,
        else where it stands. */
    double playedSeconds (Call& call)
    {
        // value_or evaluates its argument even when the host has a time to give, so the call's
        // edit must not be null. automationRecord tests for that before it gets here.
        return call.host.lastPlayedSeconds().value_or (call.edit()->getTransport().getPosition().inSeconds());
    }

    juce::var automationRecord (Call& call)
    {
        using Mode = te::AutomationMode;

        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        // Stands when the call names neither mode nor armed, and also supplies the mode for a
        // plain armed: true.
        const auto preferred = dawcore::preferredAutomationMode();
        Mode mode = preferred;

        if (call.hasArg ("mode"))
        {
            const auto text = call.strArg ("mode");

            // "off" is accepted as another word for read. An unknown word is refused before a
            // track has been touched.
            if (text == "read" || text == "off")    mode = Mode::read;
            else if (text == "touch")               mode = Mode::touch;
            else if (text == "latch")               mode = Mode::latch;
            else if (text == "write")               mode = Mode::write;
            else return Call::fail ("unknown automation mode '" + text + "' (read|touch|latch|write)");

            // armed: false wins over a named mode, so { mode: "latch", armed: false } sets read.
            // armed: true beside a mode changes nothing.
            if (call.hasArg ("armed") && ! call.boolArg ("armed", true))
                mode = Mode::read;
        }
        else if (call.hasArg ("armed"))
        {
            mode = call.boolArg ("armed", true) ? preferred : Mode::read;
        }

        // Worked out from the final mode and not from the argument: { mode: "read", armed: true }
        // is answered as armed false. The rides, the host and the reply all follow this one value.
        const bool armed = mode != Mode::read;

        if (call.hasArg ("track"))
        {
            const auto id = call.strArg ("track");
            auto* track = call.session.tracks().trackById (id);

            if (track == nullptr)
                return Call::fail ("no track " + id);

            // Changes this one track; the branch without a track sets the mode across the edit.
            track->setAutomationMode (mode);

            // Disarming must also end a ride still running on the track, and the time tells where
            // it stops. Arming leaves rides alone. The track was looked up by id, but the ride is
            // ended by name.
            if (! armed)
                dawcore::chainnodes::endRide (call.session, track->getName(), playedSeconds (call));

            call.host.automationArmChanged (track->getName(), armed);
        }
        else
        {
            // The assistant's own tracks are passed over and keep the mode they have.
            for (auto* track : te::getAudioTracks (*call.edit()))
                if (! dawsession::isAgentTrack (track))
                    track->setAutomationMode (mode);

            if (! armed)
                dawcore::chainnodes::endAllRides (call.session, playedSeconds (call));

            // An empty name tells the host that the change was not for a single track.
            call.host.automationArmChanged ({}, armed);
        }

        auto reply = Call::ok();
        put (reply, "armed", armed);
        put (reply, "mode", te::toString (mode));
        return reply;
    }

    juce::var automationReenable (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        // An empty track counts as none given, and then the lanes of all chains are handed back.
        if (! call.hasArg ("track") || call.strArg ("track").isEmpty())
        {
            const auto chains = dawcore::everyChain (call.session);
            int count = 0;

            // Counted in a pass before the clearing one, because clearOverrides empties the lists
            // the count comes from.
            for (auto* chain : chains)
                count += chain->overriddenTargets().size();

            // Each chain clears its list under its own lock: the audio thread reads it while lanes play.
            for (auto* chain : chains)
                chain->clearOverrides();

            repaintArrangement (call);
            auto reply = Call::ok();
            put (reply, "reenabled", count);
            return reply;
        }

        const auto track = call.strArg ("track");
        auto* chain = chainOf (call, track);

        if (chain == nullptr)
            return Call::fail ("no track " + track);

        // Taken before the clear for the same reason. A count of 0 is a normal answer and means
        // nothing was being held.
        const int count = chain->overriddenTargets().size();
        chain->clearOverrides();
        repaintArrangement (call);
        auto reply = Call::ok();
        put (reply, "reenabled", count);
        return reply;
    }

    //==============================================================================
    juce::var modifierAdd (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto track = call.strArg ("track");
        const auto target = call.strArg ("target");

        if (track.isEmpty() || target.isEmpty())
            return call.needs ("a track + a device target");

        auto* chain = chainOf (call, track);

        if (chain == nullptr)
            return Call::fail ("no device chain on " + track);

        // A caller sending many values during one drag sets same_gesture after the first, which
        // keeps the later calls in the step already open, so the drag is undone as a whole.
        if (! call.boolArg ("same_gesture", false))
            call.beginStep ("modifier " + target);

        // The chain gets the full argument object and picks out the modulator's settings itself;
        // here only track and target have been checked.
        if (! chain->addModifier (call.args))
        {
            // The chain's refusal gives no reason, so the target's prefix is used to explain it
            // and to name the command that can move such a parameter.
            const juce::String only ("a modulator rides a NATIVE device param only - ");

            if (target.startsWith ("instrument."))
                return Call::fail (only + target + " is a knob of the track's instrument: the synth's own mod matrix moves it inside a note "
                                                   "(instrument.set_modulation), and an automation lane across the song (automation.write {param})");

            if (target.startsWith ("macro:") || target.startsWith ("plugin#"))
                return Call::fail (only + target + " is a rack macro or hosted plug-in param, which takes an automation lane instead "
                                                   "(automation.write {target})");

            return Call::fail ("not a modulatable device param: " + target);
        }

        auto reply = Call::ok();
        put (reply, "target", target);

        // Stay void when the chain lists no modulator for the target, and go into the reply that
        // way.
        juce::var center, depth;

        // The reply reports what the chain stored, not what was asked for. The list is kept in a
        // local because getArray points into it, and the pointer must outlive the loop.
        const auto stored = chain->getModifiersVar();

        if (const auto* modifiers = stored.getArray())
            for (const auto& m : *modifiers)
                if (m["target"].toString() == target)
                {
                    // There is no break, so if several entries share the target the last one is
                    // reported.
                    center = m["center"];
                    depth = m["depth"];
                }

        put (reply, "center", center);
        put (reply, "depth", depth);
        repaintArrangement (call);
        return reply;
    }

    juce::var modifierClear (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return call.needs ("a track");

        auto* chain = chainOf (call, track);

        if (chain == nullptr)
            return Call::fail ("no device chain on " + track);

        call.beginStep ("clear modifier");
        // The target is optional: without one the chain receives an empty string and decides what
        // to clear.
        chain->clearModifier (call.strArg ("target"));
        repaintArrangement (call);
        return Call::ok();
    }

    //==============================================================================
    juce::var automationEditToggle (Call& call)
    {
        // Works on the session's view modes alone, so it needs no edit and opens no undo step.
        auto& modes = call.session.arrangeModes();
        // With "on" the call sets a state and may be repeated without effect; without it the mode
        // flips.
        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! modes.automationEdit;

        if (wanted == modes.automationEdit)
        {
            // Asked for on while draw mode had switched it on: it now stands on its own.
            if (wanted)
                modes.drawTurnedAutoOn = false;
        }
        else
        {
            // Reached only on a real change, so the host is not told of a switch that did not
            // happen.
            modes.setAutomationEdit (wanted);
            call.host.arrangeModesChanged();

            // The status line is for the user's own switch; during the assistant's turn it stays
            // quiet.
            if (! call.agentTurn)
            {
                const auto chord = call.host.keyChordFor (call.id);
                // The shortcut is mentioned when one is bound to this command, and left out when
                // the host returns none.
                call.host.statusNow (wanted ? "Automation Mode on" + (chord.isEmpty() ? juce::String() : " - " + chord + " switches it off")
                                            : juce::String ("Automation Mode off"));
            }
        }

        // Runs even when the mode was already as wanted, since that path may have changed
        // drawTurnedAutoOn.
        call.host.snapshotOwed (true);
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("on", modes.automationEdit);
        return reply;
    }
}

namespace dawcmd
{
// Ties the command numbers to their handlers. The order of the lines does not matter, but a number
// does: changing one sends its command to another function.
void registerAutomationSessionCases (SessionCaseTable& table)
{
    using namespace automation_session_commands_detail;

    table[10857] = automationWrite;
    table[10858] = automationClear;
    table[10859] = modifierAdd;
    table[10860] = modifierClear;
    table[10862] = automationRecord;
    table[10863] = automationSetCurve;
    table[10864] = automationReenable;
    table[10861] = automationEditToggle;
}
}

// Gives the chain's lane for a command, or an empty string when the lane is an engine parameter;
// laneOf turns that into its device flag. For { param: "volume" } the answer is "gain.gain_db" on
// a track with a chain and empty without one, while "send:A" and "pan" are empty on any track.
juce::String dawcmd::Call::automationChainLane() const
{
    // target takes precedence, and param is used only when target is empty.
    const auto target = strArg ("target");
    const auto lane = target.isNotEmpty() ? target : strArg ("param");

    // A lane outside the chain: an engine parameter of the track.
    for (auto* prefix : { "macro:", "plugin#", "instrument.", "send:" })
        if (lane.startsWith (prefix))
            return {};

    if (lane == "pan" || lane == "post_volume")
        return {};

    // The fader is the chain's gain device, on a track that has a chain.
    if (lane.isEmpty() || lane == "volume")
        return dawcore::chainFor (session, strArg ("track")) != nullptr ? juce::String (automation_session_commands_detail::faderLane)
                                                                        : juce::String();

    // Any other name is passed on unchecked as a device lane. A misspelt one is found later, when
    // the chain refuses the write.
    return lane;
}
