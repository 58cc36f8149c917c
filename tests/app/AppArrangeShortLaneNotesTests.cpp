// A MIDI clip's notes in lanes of every height, down to the smallest a lane can be: each
// note's bar is painted at its time, inside the clip, higher notes above lower ones.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/timeline/ClipPaint.h"
#include "engine/model/midi/MidiList.h"

namespace arrange_short_lane_notes_tests
{
    /** The rows of column x inside r that show the ink (or something near it). */
    std::vector<int> shortLaneInkRows (const juce::Image& image, int x, juce::Rectangle<int> r, juce::Colour ink)
    {
        std::vector<int> rows;

        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto p = image.getPixelAt (x, y);
            const int d = std::abs (p.getRed() - ink.getRed()) + std::abs (p.getGreen() - ink.getGreen())
                          + std::abs (p.getBlue() - ink.getBlue());

            if (d <= 36)
                rows.push_back (y);
        }

        return rows;
    }
}

class AppArrangeShortLaneNotes : public AppArrangeViewFixture {};

using namespace arrange_short_lane_notes_tests;

TEST_F (AppArrangeShortLaneNotes, EveryNoteIsDrawnScaledToTheLanesHeight)
{
    setBpm (120.0);
    // 16 notes, one every beat, half a beat long, from 24 to 108 with far leaps between
    // neighbours.
    constexpr int count = 16;
    int pitches[count];

    for (int i = 0; i < count; ++i)
        pitches[i] = 24 + ((i * 7) % count) * 84 / (count - 1);

    auto clip = track (0).insertMIDIClip ("Wide", { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (9.0) });
    ASSERT_NE (clip, nullptr);

    for (int i = 0; i < count; ++i)
        clip->getSequence().addNote (pitches[i], te::BeatPosition::fromBeats (i), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);

    auto& v = makeView (1000, 700);

    for (const int laneHeight : { LaneLayout::minLaneHeight, 26, 30, 36, 44, 60, LaneLayout::newLaneHeight })
    {
        SCOPED_TRACE ("lane " + std::to_string (laneHeight) + " px");
        layout.heights[0] = laneHeight;
        v.rebuildClips();
        const double length = std::max (v.viewLen, 1.0);
        const ArrangeView::MidiBox* box = nullptr;

        for (const auto& b : v.midiBoxes)
            if (b.clip == clip.get())
                box = &b;

        ASSERT_NE (box, nullptr);
        const auto r = v.drawnNoteRect (*box, v.midiClipRect (*box, length));
        ASSERT_EQ (r.getHeight(), laneHeight - 3);
        const auto image = render (v);
        const auto ink = clippaint::ink (v.clipLaneColour (0), v.laneTrackSelected (0));
        const double pxPerBeat = r.getWidth() / 16.0;
        double previousCentre = 0.0;

        for (int i = 0; i < count; ++i)
        {
            const int x = r.getX() + (int) std::lround ((i + 0.25) * pxPerBeat);
            // Below the title band where the clip has one.
            const auto rows = shortLaneInkRows (image, x, r.withTrimmedTop (ArrangeView::noteClipBand (r.getHeight()) + 1), ink);
            ASSERT_FALSE (rows.empty()) << "note " << i << " (pitch " << pitches[i] << ") is not drawn at x " << x;

            // One bar: its rows touch, and no other note lies at this time.
            EXPECT_EQ (rows.back() - rows.front() + 1, (int) rows.size()) << "note " << i;
            const double centre = (rows.front() + rows.back()) / 2.0;

            // Scaled to the lane: the highest note at the top, the lowest at the bottom, and a
            // higher note never below a lower one.
            if (pitches[i] == 108)
                EXPECT_LE (rows.front(), r.getY() + r.getHeight() / 2) << "the highest note sits in the upper half";
            if (pitches[i] == 24)
                EXPECT_GE (rows.back(), r.getY() + r.getHeight() / 2) << "the lowest note sits in the lower half";

            if (i > 0)
            {
                if (pitches[i] > pitches[i - 1])
                    EXPECT_LE (centre, previousCentre) << "note " << i << " is higher than the one before";
                else
                    EXPECT_GE (centre, previousCentre) << "note " << i << " is lower than the one before";
            }

            previousCentre = centre;
        }
    }
}
