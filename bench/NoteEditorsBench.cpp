// The note editors' gesture and frame work: on a 32-bar clip of 10000 notes with 2000 of them
// selected, one marquee step, one group-drag step, the overlap pass of a release, the
// selection prune of a press and one paint in a 1480 x 600 piano roll; and one paint and one playing tick of
// a step grid of 60 channels x 512 steps. Each is measured against the 60 Hz frame (the
// grid's tick also against its 30 Hz tick), with reading the clip's note count as the
// reference side.
#include "bench/Compare.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawStepClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/playback/TransportControl.h"

#include <cstdio>
#include <stdexcept>

namespace note_editors_bench
{
    namespace te = tracktion::engine;

    // Registers seven comparisons that drive the real piano roll and step grid by calling their
    // mouse, paint and timer handlers directly. They share one Rig: each set-up builds it through
    // ensureBuilt if it is empty, and release empties it again as the tear-down. No press is sent,
    // so the marquee and drag set-ups write the view's gesture fields themselves before a step can
    // run. make joins set-up, work, reference and printed figures into one comparison.
    constexpr int numNotes = 10000, numSelected = 2000, gridChannels = 60, gridSteps = 512;
    constexpr double frameMs = 1000.0 / 60.0, tickMs = 1000.0 / 30.0;

    // Kept outside the Rig, so release does not end it. The Rig is constructed first and would be
    // destroyed after the engine at exit, so the edit must already be gone by then.
    te::Engine& engine()
    {
        static te::Engine e ("QuorvelNoteEditorsBench");
        return e;
    }

    // edit owns what clip, beat and chosen point to, so these are valid only until it is reset.
    // The views are declared after it and so are destroyed before it.
    struct Rig
    {
        std::unique_ptr<te::Edit> edit;
        te::MidiClip* clip = nullptr;
        te::StepClip* beat = nullptr;
        std::unique_ptr<PianoRollView> roll;
        std::unique_ptr<StepGridView> grid;
        juce::Image image { juce::Image::ARGB, 1480, 600, true };
        juce::Array<te::MidiNote*> chosen;
        int dragStep = 0;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 now, down, now, 1, true);
    }

    void ensureBuilt()
    {
        auto& r = rig();

        if (r.roll != nullptr)
            return;

        r.edit = te::createEmptyEdit (engine(), juce::File());
        r.edit->ensureNumberOfAudioTracks (2);
        auto& track = *te::getAudioTracks (*r.edit)[0];
        r.clip = track.insertMIDIClip ("Bench", { te::TimePosition(), te::TimePosition::fromSeconds (64.0) }).get();    // 128 beats
        auto& seq = r.clip->getSequence();
        juce::Random random (108);

        // Pitches run from 36 to 83 and starts from beat 0 to 127.875 in eighths of a beat. That
        // is 49152 places for 10000 notes of up to half a beat, close enough for notes to overlap
        // on one pitch.
        for (int i = 0; i < numNotes; ++i)
            seq.addNote (36 + random.nextInt (48), te::BeatPosition::fromBeats (random.nextInt (128 * 8) * 0.125),
                         te::BeatDuration::fromBeats (0.125 * (1 + random.nextInt (4))), 100, 0, nullptr);

        r.roll = std::make_unique<PianoRollView> (*r.edit, *r.clip);
        // No real button is down behind the made-up events, so the view is told that one is.
        r.roll->mouseButtonsHeld = [] { return true; };
        r.roll->setBounds (0, 0, 1480, 600);
        r.roll->vZoom = 5.0 / 12.0;
        // setBounds has already laid the view out, but before vZoom was changed, so the layout is
        // run again.
        r.roll->resized();
        r.roll->setTopPitchF (100.0);

        for (int i = 0; i < numSelected; ++i)
            r.chosen.add (seq.getNotes()[i * (numNotes / numSelected)]);

        auto* drums = te::getAudioTracks (*r.edit)[1];
        drums->setName ("Drums");
        r.beat = dawsession::ensureStepClip (*drums, gridSteps);

        // Channels take turns at filling every step, every second or every third: 512, 256 or 171
        // cells, 18780 in all.
        for (int ch = 0; ch < gridChannels; ++ch)
            for (int s = 0; s < gridSteps; s += 1 + (ch % 3))
                dawsession::setStepCell (*r.beat, 30 + ch, s, true, 40 + (s % 80), 0.5 + (s % 4) * 0.25, s % 5 == 0 ? 0.5f : -1.0f);

        r.grid = std::make_unique<StepGridView> (*r.edit, *drums, *r.beat);
        r.grid->setBounds (0, 0, 1480, 600);
    }

    // The views go first, since they were made on references to the edit and its clips.
    void release()
    {
        auto& r = rig();
        r.roll.reset();
        r.grid.reset();
        r.chosen.clear();
        r.edit.reset();
    }

    /** A marquee over a quarter of the roll, added to the 2000 selected notes. */
    void marqueeSetUp()
    {
        ensureBuilt();
        auto& v = *rig().roll;
        v.selection = rig().chosen;
        v.selectionAtPress = rig().chosen;
        v.dragNote = nullptr;
        v.gestureLost = false;
        v.marqueeActive = true;
        v.pressPoint = { 100.0f, 70.0f };
        v.mouseDrag (event (v, { 700.0f, 400.0f }, v.pressPoint));

        // The set-up makes the drag once itself, to prove that the rectangle reaches notes outside
        // the 2000 before any step is measured.
        if (v.selection.size() <= numSelected)
            throw std::runtime_error ("the marquee took in no further notes");
    }

    void marqueeStep()
    {
        auto& v = *rig().roll;
        v.mouseDrag (event (v, { 700.0f, 400.0f }, v.pressPoint));
    }

    void checkDragRecords()
    {
        auto& v = *rig().roll;

        // With fewer records the step would move fewer notes than its name says.
        if (v.dragRefs.size() != numSelected)
            throw std::runtime_error ("the drag holds " + std::to_string (v.dragRefs.size()) + " records");
    }

    /** A body drag of the 2000 selected notes, one step moving them a beat sideways. */
    void dragSetUp()
    {
        ensureBuilt();
        auto& v = *rig().roll;
        v.selection = rig().chosen;
        v.dragNote = rig().chosen[1000];
        v.resizingEnd = v.trimmingStart = false;
        v.marqueeActive = false;
        v.noteGestureOpen = true;
        v.captureDragRefs();
        v.dragGrabOffset = 0.0;
        checkDragRecords();
    }

    void dragStep()
    {
        auto& r = rig();
        auto& v = *r.roll;
        // Alternates between beats 40 and 41, so each run has a real move to make; a fixed target
        // would leave the second run nothing to shift.
        const double target = 40.0 + (r.dragStep++ % 2);
        const float x = v.beatToX (target);
        v.mouseDrag (event (v, { x, 300.0f }, { x - 50.0f, 300.0f }));
    }

    void overlapPass()
    {
        auto& v = *rig().roll;
        v.resolveOverlaps (rig().chosen);
    }

    void pruneAtPress()
    {
        auto& v = *rig().roll;

        // The selection is refilled each round because pruning may shorten it, and that copy is
        // part of the time. The count of 10 must match the perRun given at registration.
        for (int i = 0; i < 10; ++i)
        {
            v.selection = rig().chosen;
            v.pruneSelection();
        }
    }

    void rollPaint()
    {
        auto& r = rig();
        r.roll->selection = r.chosen;
        juce::Graphics g (r.image);
        r.roll->paintEntireComponent (g, false);
    }

    void gridPaint()
    {
        auto& r = rig();
        juce::Graphics g (r.image);
        r.grid->paintEntireComponent (g, false);
    }

    void gridTick()
    {
        auto& r = rig();
        // Nothing here starts playback, so the position is moved on 10 ms by hand to give the tick
        // a new place.
        r.edit->getTransport().setPosition (te::TimePosition::fromSeconds (r.edit->getTransport().getPosition().inSeconds() + 0.01));
        r.grid->timerCallback();
    }

    // volatile, so the compiler has to keep the write, and with it the read of the count that
    // feeds it.
    volatile int sink = 0;

    void reference()
    {
        sink = rig().clip->getSequence().getNotes().size();
    }

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work,
                               int perRun, bool tick)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), reference, 5 };
        c.budgetOnly = "a gesture step, pass or frame is measured against the 60 Hz frame (and the grid's tick against "
                       "its 30 Hz tick); reading the note count is the reference, and the two make no common result";
        // With the rig dropped after each comparison, notes moved by one are not met by the next.
        c.tearDown = release;
        c.figures = [tag, perRun, tick] (double quorvelMs, double)
        {
            // For 20 ms measured with perRun 10, own is 2 ms, or 0.12 frames.
            const double own = quorvelMs / perRun;
            std::printf ("note_editors.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("note_editors.%s_frames %.4f\n", tag.c_str(), own / frameMs);

            if (tick)
                std::printf ("note_editors.%s_ticks %.4f\n", tag.c_str(), own / tickMs);
        };
        return c;
    }

    // The bool only gives the call a place to run during static initialisation; no engine or view
    // is built until the set-up.
    const bool marqueeRegistered = benchcmp::add (make ("note_editors_roll_marquee_step_10000_notes_vs_count", "roll_marquee_step",
                                                        marqueeSetUp, marqueeStep, 1, false));
    const bool dragRegistered = benchcmp::add (make ("note_editors_roll_group_drag_step_2000_of_10000_vs_count", "roll_group_drag_step",
                                                     dragSetUp, dragStep, 1, false));
    const bool overlapRegistered = benchcmp::add (make ("note_editors_roll_overlap_pass_10000_notes_vs_count", "roll_overlap_pass",
                                                        [] { ensureBuilt(); }, overlapPass, 1, false));
    const bool pruneRegistered = benchcmp::add (make ("note_editors_roll_prune_2000_of_10000_vs_count", "roll_prune_selection",
                                                      [] { ensureBuilt(); }, pruneAtPress, 10, false));
    const bool rollPaintRegistered = benchcmp::add (make ("note_editors_roll_paint_2000_of_10000_vs_count", "roll_paint",
                                                          [] { ensureBuilt(); }, rollPaint, 1, false));
    const bool paintRegistered = benchcmp::add (make ("note_editors_step_grid_paint_60x512_vs_count", "grid_paint",
                                                      [] { ensureBuilt(); }, gridPaint, 1, false));
    const bool tickRegistered = benchcmp::add (make ("note_editors_step_grid_tick_playing_60x512_vs_count", "grid_tick_playing",
                                                     [] { ensureBuilt(); }, gridTick, 1, true));
}
