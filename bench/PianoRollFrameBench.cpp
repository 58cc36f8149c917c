// The piano roll's frame work on a 32-bar clip of 10000 notes in a roll of 1200 x 700: one
// full paint with the whole clip in view and one with two bars in view, one timer tick while
// the transport moves, and the frame a moving playhead costs (the tick and the whole repaint
// it asks for). Each is measured once on a plain instrument track and once on a track whose
// drum rack has 16 pads (the roll then shows the pads' rows and reads them on every tick),
// against the 60 Hz frame, with reading the clip's note count as the reference side.
#include "bench/Compare.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawNativeNodes.h"
#include "tests/support/DrumPads.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/playback/TransportControl.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace piano_roll_frame_bench
{
    namespace te = tracktion::engine;

    constexpr int numNotes = 10000, numPads = 16, width = 1200, height = 700;
    constexpr double clipBeats = 128.0, frameMs = 1000.0 / 60.0;

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelPianoRollFrameBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    struct Rig
    {
        std::unique_ptr<te::Edit> edit;
        te::MidiClip* clip = nullptr;
        std::unique_ptr<PianoRollView> roll;
        juce::Image image { juce::Image::ARGB, width, height, true };
        bool drums = false;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    void release()
    {
        auto& r = rig();
        r.roll.reset();
        r.clip = nullptr;
        r.edit.reset();
    }

    /** Builds the edit and the roll, with or without a 16-pad drum rack on the clip's track. */
    void build (bool drums)
    {
        auto& r = rig();

        if (r.roll != nullptr && r.drums == drums)
            return;

        release();
        r.drums = drums;
        r.edit = te::createEmptyEdit (engine(), juce::File());
        r.edit->ensureNumberOfAudioTracks (1);
        auto& track = *te::getAudioTracks (*r.edit)[0];
        // 32 bars of 4/4 at 120 bpm.
        r.clip = track.insertMIDIClip ("Bench", { te::TimePosition(), te::TimePosition::fromSeconds (clipBeats / 2.0) }).get();
        auto& seq = r.clip->getSequence();
        juce::Random random (107);

        // The drum rows' pitches (36 to 51) are among the notes' so either mode draws them.
        for (int i = 0; i < numNotes; ++i)
            seq.addNote (36 + random.nextInt (48), te::BeatPosition::fromBeats (random.nextInt ((int) clipBeats * 8) * 0.125),
                         te::BeatDuration::fromBeats (0.125 * (1 + random.nextInt (4))), 100, 0, nullptr);

        if (drums)
            app_drum_pads::addDrumRack (*r.edit, track, { 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51 });

        r.roll = std::make_unique<PianoRollView> (*r.edit, *r.clip);
        r.roll->mouseButtonsHeld = [] { return false; };
        r.roll->setBounds (0, 0, width, height);
        r.roll->resized();

        if (r.roll->drumRows.size() != (size_t) (drums ? numPads : 0))
            throw std::runtime_error ("the roll shows " + std::to_string (r.roll->drumRows.size()) + " drum rows");
    }

    /** The whole clip in view, or two bars of it from bar 16. */
    void showBars (bool twoBars)
    {
        auto& v = *rig().roll;
        v.hZoom = twoBars ? clipBeats / 8.0 : 1.0;
        v.scrollBeats = twoBars ? 60.0 : 0.0;
        v.clampView();
        v.repaint();

        const auto grid = v.gridArea();
        const double shown = v.xToBeat ((float) grid.getRight()) - v.xToBeat ((float) grid.getX());
        const double wanted = twoBars ? 8.0 : clipBeats;

        if (std::abs (shown - wanted) > 0.5)
            throw std::runtime_error ("the roll shows " + std::to_string (shown) + " beats, not " + std::to_string (wanted));
    }

    void paint()
    {
        auto& r = rig();
        juce::Graphics g (r.image);
        r.roll->paintEntireComponent (g, false);
    }

    /** Moves the transport by a tenth of a beat within the clip, as playback would. */
    void step()
    {
        auto& transport = rig().edit->getTransport();
        const double next = std::fmod (transport.getPosition().inSeconds() + 0.05, clipBeats / 2.0 - 1.0);
        transport.setPosition (te::TimePosition::fromSeconds (next));
    }

    void tick()
    {
        step();
        rig().roll->timerCallback();
    }

    void tickAndPaint()
    {
        tick();
        paint();
    }

    /** The set-up of a tick: a moving transport makes the tick ask for a repaint. */
    void checkTickRepaints()
    {
        auto& v = *rig().roll;
        const double before = v.lastPlayheadSec;
        tick();

        if (v.lastPlayheadSec == before)
            throw std::runtime_error ("the tick did not follow the moving transport");
    }

    volatile int sink = 0;

    void reference()
    {
        sink = rig().clip->getSequence().getNotes().size();
    }

    benchcmp::Comparison make (std::string name, std::string tag, std::function<void()> setUp, std::function<void()> work)
    {
        benchcmp::Comparison c { std::move (name), std::move (setUp), std::move (work), reference, 5 };
        c.budgetOnly = "a paint or tick is measured against the 60 Hz frame; reading the note count is the reference, "
                       "and the two make no common result";
        c.tearDown = release;
        c.figures = [tag] (double quorvelMs, double)
        {
            std::printf ("piano_roll_frame.%s_ms %.4f\n", tag.c_str(), quorvelMs);
            std::printf ("piano_roll_frame.%s_frames %.4f\n", tag.c_str(), quorvelMs / frameMs);
        };
        return c;
    }

    bool registerAll()
    {
        for (const bool drums : { false, true })
        {
            const std::string kind = drums ? "drum_kit_16_pads" : "instrument";

            benchcmp::add (make ("piano_roll_paint_whole_clip_10000_notes_" + kind + "_vs_count", "paint_whole_clip_" + kind,
                                 [drums] { build (drums); showBars (false); }, paint));
            benchcmp::add (make ("piano_roll_paint_two_bars_10000_notes_" + kind + "_vs_count", "paint_two_bars_" + kind,
                                 [drums] { build (drums); showBars (true); }, paint));
            benchcmp::add (make ("piano_roll_tick_playing_10000_notes_" + kind + "_vs_count", "tick_playing_" + kind,
                                 [drums] { build (drums); showBars (false); checkTickRepaints(); }, tick));
            benchcmp::add (make ("piano_roll_playhead_frame_10000_notes_" + kind + "_vs_count", "playhead_frame_" + kind,
                                 [drums] { build (drums); showBars (false); checkTickRepaints(); }, tickAndPaint));
        }

        return true;
    }

    const bool registered = registerAll();
}
