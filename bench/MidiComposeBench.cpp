// Writing music through the commands: a batch of 512 notes into a clip that already holds
// 10 000 (the batch settles overlaps over every note of the clip) against adding the same
// notes through the MIDI list alone; and programming a step beat of 60 rows × 512 steps
// against switching the same cells on through the step pattern directly.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/TempHome.h"

#include <memory>
#include <stdexcept>

namespace midi_compose_bench
{
    namespace te = tracktion::engine;

    // The limits depend on each other. Rows become notes 30 to 89, so 60 rows stay inside the MIDI
    // range of 0 to 127, and a batch of 512 notes half a beat apart covers 256 beats.
    constexpr int heldNotes = 10000, batchNotes = 512, rows = 60, steps = 512;

    struct Rig
    {
        // Members are destroyed in reverse order, so declaring the home before the window lets the
        // window go first if closeRig has not run.
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        // These three point at clips inside the window's edit and own nothing, so they are valid
        // only while `window` is open.
        te::MidiClip* commandClip = nullptr;
        te::MidiClip* bareClip = nullptr;
        te::StepClip* bareSteps = nullptr;
        juce::var stepArgs;
        /** The batches of each run, as midi.add_notes arguments; the next run of each side. */
        std::vector<juce::var> batchArgs;
        // Each counter indexes batchArgs for its own side, so both sides add the same batches in
        // the same order however the runs are interleaved.
        size_t commandRun = 0, bareRun = 0;
        juce::String stepTrack;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    /** A window on a fresh project; each comparison opens its own and closes it after. */
    void openRig()
    {
        // Expects a closed rig: assigning `home` first would otherwise remove the old home while
        // the old window still worked in it.
        auto& r = rig();
        r.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = r.home->home().getChildFile ("Bench");
        folder.createDirectory();
        r.window = std::make_unique<DawComponent> (folder);
    }

    void closeRig()
    {
        auto& r = rig();
        // The borrowed clip pointers and the counters are cleared before the window that owns the
        // clips goes. The home is released last because the project folder lies inside it.
        r.commandClip = r.bareClip = nullptr;
        r.bareSteps = nullptr;
        r.batchArgs.clear();
        r.commandRun = r.bareRun = 0;
        r.stepArgs = juce::var();
        r.window.reset();
        r.home.reset();
    }

    juce::var invoke (const char* key, const juce::var& args)
    {
        // The key is looked up on each call, so a timed run pays for that lookup and for the
        // command's reading of its arguments, as well as for the edit itself.
        return rig().window->invokeCommand (dawcmd::idForKey (key), args);
    }

    juce::var parse (const juce::String& json)
    {
        return juce::JSON::parse (json);
    }

    /** A MIDI track with one long clip holding the 10 000 notes (low pitches, sixteenths). */
    te::MidiClip* clipWithHeldNotes (const juce::String& name)
    {
        // The name is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
        // The reply's track id, not the name, addresses the track from here on.
        auto track = invoke ("track.add_midi", parse ("{\"name\":\"" + name + "\",\"instrument\":\"none\"}"))["track"].toString();
        auto reply = invoke ("midi.add_clip", parse ("{\"track\":\"" + track + "\",\"length_s\":172000}"));
        auto* clip = DawComponent::midiClipByIndex (rig().window->trackById (track), (int) reply["clip"]);

        if (clip == nullptr)
            throw std::runtime_error ("no clip for the held notes");

        // Pitches run from 24 to 71 and repeat after 48 notes, which is 12 beats, so no two notes
        // of one pitch overlap. The last note ends at beat 2500. The null undo manager keeps this
        // filling out of the undo history.
        for (int i = 0; i < heldNotes; ++i)
            clip->getSequence().addNote (24 + i % 48, te::BeatPosition::fromBeats (i * 0.25), te::BeatDuration::fromBeats (0.25),
                                         100, 0, nullptr);

        return clip;
    }

    /** Batch `run`: high pitches, so nothing of it overlaps what is held, and each run after
        the one before, so that every run adds 512 notes to the same kind of clip. */
    juce::var batch (int run)
    {
        // Pitches run from 80 to 119, above the held 24 to 71, and one pitch returns after 40
        // notes, or 20 beats. Run 0 fills beats 0 to 256 and run 1 starts at 256, so batches do
        // not overlap each other either.
        juce::Array<juce::var> notes;

        for (int i = 0; i < batchNotes; ++i)
        {
            auto* n = new juce::DynamicObject();
            n->setProperty ("pitch", 80 + i % 40);
            n->setProperty ("start_beat", run * batchNotes * 0.5 + i * 0.5);
            n->setProperty ("length_beats", 0.5);
            n->setProperty ("velocity", 90);
            // The var takes a counted reference to the new object, which frees it with the last
            // var that holds it.
            notes.add (juce::var (n));
        }

        return notes;
    }

    // Reads the same note objects the command receives, so the peer also pays for the property
    // lookups. `notes` must hold an array, because getArray gives null for anything else.
    void addBare (te::MidiClip& clip, const juce::var& notes, juce::UndoManager* um)
    {
        for (auto& n : *notes.getArray())
            clip.getSequence().addNote ((int) n["pitch"], te::BeatPosition::fromBeats ((double) n["start_beat"]),
                                        te::BeatDuration::fromBeats ((double) n["length_beats"]), (int) n["velocity"], 0, um);
    }

    // Compares by index, so it demands the same order in both lists as well as the same notes.
    // Equal counts are established first, which keeps index i valid in both. Beats may differ by
    // 1e-9 to allow for rounding on the way through a command.
    benchcmp::SameResult sameNotes (te::MidiClip& a, te::MidiClip& b)
    {
        auto r = benchcmp::SameResult::agree().figure ("notes", a.getSequence().getNumNotes());

        if (a.getSequence().getNumNotes() != b.getSequence().getNumNotes())
            return r.differ ("the clips hold " + std::to_string (a.getSequence().getNumNotes()) + " and "
                             + std::to_string (b.getSequence().getNumNotes()) + " notes");

        for (int i = 0; i < a.getSequence().getNumNotes(); ++i)
        {
            auto* x = a.getSequence().getNotes()[i];
            auto* y = b.getSequence().getNotes()[i];

            if (x->getNoteNumber() != y->getNoteNumber() || x->getVelocity() != y->getVelocity()
                || std::abs (x->getStartBeat().inBeats() - y->getStartBeat().inBeats()) > 1e-9
                || std::abs (x->getLengthBeats().inBeats() - y->getLengthBeats().inBeats()) > 1e-9)
                return r.differ ("note " + std::to_string (i) + " differs");
        }

        return r;
    }

    // The initialiser registers the comparison before main runs. It only stores the functions: no
    // window opens until the set-up function is called.
    const bool notesRegistered = benchcmp::add ({
        "midi_compose_add_notes_512_into_10000_vs_bare_add",
        []
        {
            openRig();
            auto& r = rig();
            r.commandClip = clipWithHeldNotes ("Command");
            r.bareClip = clipWithHeldNotes ("Bare");

            // One untimed run, one warm-up and the timed repeats of each side.
            for (int run = 0; run < 8; ++run)
            {
                // The arguments are built here so that making 512 objects is not timed. Clip 0 is
                // the clip just added to the track "Command". More runs need more batches, since
                // `at` throws when a side asks for a ninth.
                auto* args = new juce::DynamicObject();
                args->setProperty ("track", "Command");
                args->setProperty ("clip", 0);
                args->setProperty ("notes", batch (run));
                r.batchArgs.push_back (juce::var (args));
            }
        },
        []
        {
            auto& r = rig();
            // The counter moves on with every call, so a run adds fresh notes instead of landing
            // on those of the run before.
            auto reply = invoke ("midi.add_notes", r.batchArgs.at (r.commandRun++));

            if ((int) reply["added"] != batchNotes)
                throw std::runtime_error ("midi.add_notes did not add the batch");
        },
        []
        {
            auto& r = rig();
            // Unlike the filling of the clip, this passes the edit's undo manager, so the bare
            // side's time includes recording the additions for undo.
            addBare (*r.bareClip, r.batchArgs.at (r.bareRun++)["notes"], &r.window->getEdit()->getUndoManager());
        },
        5, closeRig,
        [] { return sameNotes (*rig().commandClip, *rig().bareClip); } });

    /** Every cell of 60 rows × 512 steps, as step.program's rows. */
    juce::var fullBeat()
    {
        // Lists 60 × 512 = 30,720 cells, each row naming its note and the indices 0 to 511 of the
        // steps that are on.
        juce::Array<juce::var> list;

        for (int row = 0; row < rows; ++row)
        {
            juce::Array<juce::var> cells;

            for (int s = 0; s < steps; ++s)
                cells.add (s);

            auto* o = new juce::DynamicObject();
            o->setProperty ("note", 30 + row);
            o->setProperty ("steps", cells);
            list.add (juce::var (o));
        }

        return list;
    }

    const bool stepsRegistered = benchcmp::add ({
        "midi_compose_step_program_60x512_vs_bare_pattern_cells",
        []
        {
            openRig();
            auto& r = rig();
            r.stepTrack = invoke ("track.add_midi", parse (R"({"name":"Steps"})"))["track"].toString();
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", r.stepTrack);
            args->setProperty ("num_steps", steps);
            args->setProperty ("beats", fullBeat());
            // The same arguments serve every run, so programming the beat again must leave the
            // same 30,720 cells on.
            r.stepArgs = juce::var (args);

            // The peer's clip: the same rows, made once.
            auto bareTrack = invoke ("track.add_midi", parse (R"({"name":"Bare steps"})"))["track"].toString();
            invoke ("step.program", parse ("{\"track\":\"" + bareTrack + "\",\"num_steps\":512,\"beats\":" + juce::JSON::toString (fullBeat(), true) + "}"));
            r.bareSteps = dawsession::trackStepClip (*r.window->trackById (bareTrack));

            // The bare side writes to rows 0 to 59 by index, so the clip must already have exactly
            // that many channels before timing starts.
            if (r.bareSteps == nullptr || r.bareSteps->getNumChannels() != rows)
                throw std::runtime_error ("no step clip for the peer");
        },
        []
        {
            auto reply = invoke ("step.program", rig().stepArgs);

            if ((int) reply["channels"] != rows)
                throw std::runtime_error ("step.program did not program every row");
        },
        []
        {
            // Clearing first makes each run switch the cells from off to on. Without it, later
            // runs would only set cells that were on already.
            auto pattern = rig().bareSteps->getPattern (0);
            pattern.clear();

            for (int row = 0; row < rows; ++row)
                for (int s = 0; s < steps; ++s)
                    pattern.setNote (row, s, true);
        },
        5, closeRig,
        []
        {
            auto& r = rig();
            // The rig keeps only the track id for this side, so the clip is looked up after the
            // runs and may be absent if no run made one.
            auto* programmed = dawsession::trackStepClip (*r.window->trackById (r.stepTrack));
            auto result = benchcmp::SameResult::agree();

            if (programmed == nullptr)
                return result.differ ("step.program made no clip");

            const int on = programmed->getPattern (0).countNotesOn(), bareOn = r.bareSteps->getPattern (0).countNotesOn();
            result.figure ("cells_on", on);

            // Both sides must have all 30,720 cells on. Comparing them only with each other would
            // let two equally incomplete patterns pass.
            if (on != rows * steps || bareOn != on)
                result.differ ("cells on: " + std::to_string (on) + " and " + std::to_string (bareOn));

            return result;
        } });
}
