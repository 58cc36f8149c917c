// The MIDI commands the session window runs: MIDI tracks with the window's own track node,
// quantising the clip open in the piano roll and auditioning a note (its row flashes in the piano roll). Each case finds its target, refuses with the
// exact text and hands the edit work to the session's MIDI operations. The others run on the
// session (daw/commands/core/MidiSessionCommands.cpp).
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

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
}

namespace dawcmd
{
void registerMidiCases (CaseTable& table)
{
    using namespace midi_commands_detail;

    table[10884] = trackAddMidi;
    table[10890] = midiQuantize;
    table[11076] = noteAudition;
}
}
