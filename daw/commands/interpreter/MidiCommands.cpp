// The MIDI commands the session window runs: MIDI tracks with the window's own track node,
// quantising the clip open in the piano roll, a MIDI clip at the selection, the step grid,
// the track arpeggiator and auditioning a note. Each case finds its target, refuses with the
// exact text and hands the edit work to the session's MIDI operations. The others run on the
// session (daw/commands/core/MidiSessionCommands.cpp).
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawMidiClips.h"
#include "daw/session/DawMidiCurves.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawStepClips.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace midi_commands_detail
{
    namespace te = tracktion::engine;
    using Call = DawComponent::CommandCall;
    using namespace midiargs;

    void repaintTimeline (Call& call)
    {
        if (auto* view = call.window.arrangeView.get())
            view->repaint();
    }

    juce::String silentText (te::AudioTrack& track)
    {
        return dawsession::silentClipNote (track);
    }

    /** The MIDI track a step command names, or none with the refusal to answer (an audio
        track holds no step clip). */
    te::AudioTrack* stepTrackOf (Call& call, juce::var& refusal)
    {
        auto* track = namedTrack (call, refusal);

        if (track != nullptr && ! dawsession::isMidiTrack (*track))
        {
            refusal = Call::fail (track->getName() + " is an audio track " + dash()
                                  + " a step clip goes on a MIDI track (track.add_drum_kit)");
            return nullptr;
        }

        return track;
    }

    //==============================================================================
    juce::var trackAddMidi (Call& call)
    {
        // The window keeps the track's chain node and name, repaints and selects it.
        auto& window = call.window;
        trackargs::MidiTrackHooks hooks;
        hooks.uniqueName = [&window] (const juce::String& name) { return window.uniqueStemName (name); };
        hooks.added = [&window] (te::AudioTrack& track)
        {
            window.registerTrackNode (&track);
            window.trackNames.addIfNotAlreadyThere (track.getName());
            window.editChangedMark = true;
        };
        hooks.shown = [&window] { window.updateView(); };
        hooks.select = [&window] (const juce::String& name) { window.selectNode (name); };
        return trackargs::addMidiTrack (call, hooks);
    }

    juce::var midiQuantize (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        // The bare form quantises the clip open in the piano roll to the roll's grid; the
        // named form runs on the session.
        if (call.strArg ("track").isEmpty() && ! call.hasArg ("grid"))
        {
            auto* roll = call.window.pianoRoll.get();

            if (roll == nullptr || dynamic_cast<te::MidiClip*> (call.window.pianoRollClip.get()) == nullptr)
                return Call::fail ("open a MIDI clip to quantize");

            beginUncountedStep (call, "quantize MIDI");
            const int moved = dawsession::quantizeNotes (roll->clip, roll->gridBeats, 1.0, 0.0, &edit->getUndoManager());
            roll->normaliseOverlaps();
            roll->repaint();
            repaintTimeline (call);

            auto reply = Call::ok();
            put (reply, "moved", moved);
            return reply;
        }

        return quantizeNamedClip (call);
    }
    juce::var midiInsertAtSelection (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        call.beginStep ("insert MIDI clip");

        auto& window = call.window;
        const bool wasNested = window.nestedGesture;
        window.nestedGesture = true;
        const auto restore = juce::ScopeGuard { [&window, wasNested] { window.nestedGesture = wasNested; } };

        if (auto* view = window.arrangeView.get(); view != nullptr && view->insertMidiAtSelection (-1, 0.0))
            return Call::ok();

        const double at = std::max (edit->getTransport().getPosition().inSeconds(), 0.0);

        if (! window.createMidiClipAt (window.focusedNode, at, 0.0))
            return Call::fail ("select a time range on a MIDI track (or select a MIDI track) first");

        return Call::ok();
    }

    juce::var noteAudition (Call& call)
    {
        juce::var refusal;
        auto* track = namedTrack (call, refusal);

        if (track == nullptr)
            return refusal;

        if (! dawsession::isMidiTrack (*track) || dawsession::trackInstrument (*track) == nullptr)
            return Call::fail (track->getName() + " has no instrument to play a note on (a MIDI track with an instrument - "
                                                  "track.set_instrument)");

        const int note = intOr (call, "note", -1);

        if (! juce::isPositiveAndBelow (note, 128))
            return Call::fail ("note.audition needs a note 0-127");

        const int velocity = std::clamp (intOr (call, "velocity", 110), 1, 127);
        track->playGuideNote (note, 1, velocity, true, false, true);
        call.window.flashPianoRollRow (track, note);

        auto reply = Call::ok();
        put (reply, "track", track->getName());
        put (reply, "note", note);
        put (reply, "velocity", velocity);
        return reply;
    }

    //==============================================================================
    juce::var stepProgram (Call& call)
    {
        juce::var refusal;
        auto* track = stepTrackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        int steps = 16;

        if (call.hasArg ("num_steps"))
        {
            double n = 0;
            juce::String error;

            if (! call.numArg ("num_steps", dawsession::fewestPatternSteps, dawsession::mostPatternSteps, n, error))
                return Call::fail ("step.program: " + error);

            steps = (int) n;
        }

        const auto rows = call.args.getProperty ("beats", {});

        if (! rows.isArray())
            return call.needs ("beats: a list of rows ([{note, steps: [0, 4, 8, 12]}]) - or [] to clear the grid");

        const bool hadClip = dawsession::trackStepClip (*track) != nullptr;
        call.beginStep ("program step beat");

        juce::Array<int> leftOut;
        int cleared = 0;
        const int channels = dawsession::programStepBeat (*track, rows, steps, &leftOut, &cleared);

        if (auto* view = call.window.arrangeView.get())
        {
            if (! hadClip)
                view->rebuildClips();

            view->repaint();
        }

        auto reply = Call::ok();
        put (reply, "channels", channels);
        put (reply, "cleared", cleared);

        if (! leftOut.isEmpty())
        {
            juce::Array<juce::var> notes;

            for (int n : leftOut)
                notes.add (n);

            put (reply, "left_out", notes);
            put (reply, "note", "a step clip holds " + juce::String (te::StepClip::maxNumChannels)
                                + " rows: these notes found none and were not programmed");
        }

        if (const auto silent = silentText (*track); silent.isNotEmpty())
            put (reply, "silent", silent);

        return reply;
    }

    juce::var stepSetCell (Call& call)
    {
        juce::var refusal;
        auto* track = stepTrackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        if (! call.hasArg ("note"))
            return call.needs ("note: the row's MIDI note (36 = kick)");

        if (! call.hasArg ("step"))
            return call.needs ("step: the cell's index in the pattern (0 = the first sixteenth)");

        double noteValue = 0, stepValue = 0;
        juce::String error;

        if (! call.numArg ("note", 0.0, 127.0, noteValue, error) || ! call.numArg ("step", 0.0, 511.0, stepValue, error))
            return Call::fail ("step.set_cell: " + error);

        const int note = (int) noteValue, step = (int) stepValue;
        const bool on = boolOr (call, "on", true);
        te::StepClip* clip = nullptr;

        if (call.hasArg ("clip"))
        {
            const int index = intOr (call, "clip", -1);
            clip = dynamic_cast<te::StepClip*> (track->getClips()[index]);

            if (clip == nullptr)
                return Call::fail ("step.set_cell: clip " + juce::String (index) + " on " + track->getName() + " is not a step clip");
        }
        else
        {
            clip = dawsession::trackStepClip (*track);
        }

        const int numSteps = clip != nullptr ? dawsession::stepClipNumSteps (*clip) : 16;

        if (step >= numSteps)
            return Call::fail ("step.set_cell: step " + juce::String (step) + " is past the pattern's end - it has "
                               + juce::String (numSteps) + " steps (0-" + juce::String (numSteps - 1)
                               + "); step.program {num_steps} makes it longer");

        if (! on && (clip == nullptr || dawsession::stepChannelFor (*clip, note, false) < 0))
        {
            return Call::stepCellReply (*track, -1, false, false,
                                        "no row plays note " + juce::String (note) + " there: the cell was already off");
        }

        const int velocity = call.hasArg ("velocity") ? intOr (call, "velocity", -1) : -1;
        const double gate = call.hasArg ("gate") ? numberOr (call, "gate", -1.0) : -1.0;
        const float probability = call.hasArg ("probability") ? (float) numberOr (call, "probability", -1.0) : -1.0f;

        if (! boolOr (call, "same_gesture", false))
            call.beginStep ("set step cell");

        const bool made = clip == nullptr;

        if (made)
            clip = dawsession::ensureStepClip (*track, 16);

        if (clip == nullptr)
            return Call::fail ("couldn't create a step clip");

        const int channel = dawsession::setStepCell (*clip, note, step, on, velocity, gate, probability);

        if (auto* view = call.window.arrangeView.get())
        {
            if (made)
                view->rebuildClips();

            view->repaint();
        }

        if (auto* grid = call.window.stepGrid.get())
            grid->repaint();

        if (channel < 0)
            return Call::fail ("no row for note " + juce::String (note) + ": a step clip holds "
                               + juce::String (te::StepClip::maxNumChannels) + " rows and every one is another note's");

        return Call::stepCellReply (*track, channel, on, true, {});
    }

    juce::var trackSetArp (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail (noEdit);

        const auto id = call.strArg ("track");
        auto* track = call.window.trackById (id);

        if (track == nullptr)
            return Call::fail (id == "master" || id.startsWith ("return:") ? "MIDI FX go on instrument tracks, not " + id
                                                                            : "no track " + id);

        const bool on = boolOr (call, "on", true);

        if (on)
            if (const auto problem = te::ArpPlugin::paramsProblem (call.args); problem.isNotEmpty())
                return Call::fail (problem + " - nothing was changed");

        call.beginStep ("set arpeggiator");
        auto* existing = dawsession::trackArp (*track);

        if (on && existing == nullptr && ! dawsession::isMidiTrack (*track))
            return Call::fail (id + " is an audio track " + dash() + " MIDI FX go on MIDI tracks (track.add_midi); drop the "
                                    "Arpeggiator in the empty space below the tracks for a new one");

        if (! on && existing != nullptr)
            call.window.cutNotesLeftBy (*existing, *track);

        juce::StringArray unknown;
        auto* arp = dawsession::setTrackArp (*track, on, call.args, &unknown);

        if (on && arp == nullptr)
            return Call::fail ("could not create the arpeggiator on " + id);

        if ((arp == nullptr) != (existing == nullptr))
            call.host.tracksChanged();

        auto reply = Call::ok();
        put (reply, "enabled", arp != nullptr);

        if (arp != nullptr)
            put (reply, "arp", arp->getArpVar());

        if (! unknown.isEmpty())
            put (reply, "unknown_params", unknown.joinIntoString (", "));

        return reply;
    }

}

namespace dawcmd
{
void registerMidiCases (CaseTable& table)
{
    using namespace midi_commands_detail;

    table[10884] = trackAddMidi;
    table[10890] = midiQuantize;
    table[11024] = midiInsertAtSelection;
    table[11076] = noteAudition;
    table[10907] = stepProgram;
    table[10908] = stepSetCell;
    table[10910] = trackSetArp;
}
}
