// MIDI and step clips' miniatures (pitch range, loop repetitions, step cells, the lanes of a
// moved group) and what is drawn on every clip over the grid: the FX chip, the warp marks,
// the fade curves with their handles, the groove names the title bands show and the mark of
// an audio clip that keeps its seconds under a changing tempo map.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/ClipQueries.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/midi/MidiList.h"

#include <cmath>

namespace arrange_clip_decor_tests
{
    // Enables the clip's effects before it appends to their state, then adds a bare EFFECT node
    // that holds nothing but a type. Passing nullptr for the undo manager keeps the change out of
    // the undo history.
    void addEffect (te::AudioClipBase& clip, const juce::String& type)
    {
        clip.enableEffects (true, false);
        juce::ValueTree effect (te::IDs::EFFECT);
        effect.setProperty ("type", type, nullptr);
        clip.getClipEffectsState().appendChild (effect, nullptr);
    }
}

class AppArrangeClipDecor : public AppArrangeViewFixture
{
protected:
    // Start and end are in seconds on the edit's timeline. Under the fixture's 120 BPM, as the
    // first test sets it, 4 s hold 8 beats, which is how the note positions below relate to these
    // lengths.
    te::MidiClip& midi (int trackIndex, double start, double end)
    {
        auto clip = track (trackIndex).insertMIDIClip ("", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        return *clip;
    }

    // Finds a box by the identity of its clip, among MIDI boxes first and then step boxes. The
    // reference points into the view's own list, so look it up again after rebuildClips(), and
    // call that first for a clip added after the view was made.
    const ArrangeView::MidiBox& midiBoxOf (ArrangeView& v, const te::Clip* clip)
    {
        for (const auto* boxes : { &v.midiBoxes, &v.stepBoxes })
            for (const auto& box : *boxes)
                if (box.clip == clip)
                    return box;

        ADD_FAILURE() << "no box";
        return v.midiBoxes[0];
    }
};

using namespace arrange_clip_decor_tests;

//==============================================================================
TEST_F (AppArrangeClipDecor, PitchRangesAndLoopRepetitionsOfMidiClips)
{
    // Fixes 2 beats per second; the beat counts below depend on it.
    setBpm (120.0);
    auto& empty = midi (0, 0.0, 4.0);
    // With no notes there is nothing to measure, so a default octave from 60 to 72 is expected.
    EXPECT_EQ (ArrangeView::notePitchRange (empty), std::make_pair (60, 72));

    auto& repeated = midi (1, 0.0, 4.0);
    for (int i = 0; i < 4; ++i)
        repeated.getSequence().addNote (64, te::BeatPosition::fromBeats (i), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
    const auto range = ArrangeView::notePitchRange (repeated);
    // Four notes of the same pitch have a spread of 0, yet the range must still span 4 semitones,
    // so that a single pitch gets a usable row height. The check is on the spread, not on where
    // the range sits.
    EXPECT_EQ (range.second - range.first, 4);

    // The edges of the MIDI range.
    auto& edges = midi (0, 4.0, 8.0);
    edges.getSequence().addNote (1, {}, te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    edges.getSequence().addNote (127, {}, te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    // The range reaches past the lowest note, from 1 down to 0, but stops at 127 instead of going
    // beyond the last MIDI pitch.
    EXPECT_EQ (ArrangeView::notePitchRange (edges), std::make_pair (0, 127));

    // Looping over 2 beats in a 16-beat clip: only the note inside the loop, every 2 beats.
    auto& looped = midi (2 - 1, 8.0, 16.0);
    // This note starts at beat 0.5, inside the loop of beats 0 to 2, while the next one at beat 3
    // is outside it and must add no rectangle. The clip lasts 8 s, or 16 beats, so 16 / 2 = 8
    // repetitions give 8 rectangles.
    looped.getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
    looped.getSequence().addNote (67, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
    looped.setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    ASSERT_TRUE (looped.isLooping());

    auto& v = makeView (1000, 600);
    // The lower bound of 1 s keeps the time scale from being divided by a zero length. The other
    // tests pass the same value to the view's geometry methods.
    const double length = std::max (v.viewLen, 1.0);
    EXPECT_TRUE (v.noteRects (midiBoxOf (v, &empty), length).empty());
    const auto rects = v.noteRects (midiBoxOf (v, &looped), length);
    ASSERT_EQ (rects.size(), 8u) << "beats 0.5, 2.5 … 14.5";
    const auto w = v.noteWindow (looped);
    // Derives the scale from the clip's drawn width and its note window, so the spacing check
    // below holds at whatever zoom the view starts with.
    const double pxPerBeat = v.midiClipRect (midiBoxOf (v, &looped), length).getWidth() / w.length;

    for (size_t i = 1; i < rects.size(); ++i)
    {
        EXPECT_NEAR (rects[i].getX() - rects[i - 1].getX(), 2.0 * pxPerBeat, 0.01) << i;
        EXPECT_EQ (rects[i].getY(), rects[0].getY()) << "one pitch";
    }

    // At most 512 repetitions.
    looped.setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (0.25) });
    // The loop is now a quarter of a beat, so the older notes at 0.5 and 3 fall outside it. This
    // one, from 0.1 to 0.2, is the single note inside, which makes the number of rectangles equal
    // to the number of repetitions drawn.
    looped.getSequence().addNote (62, te::BeatPosition::fromBeats (0.1), te::BeatDuration::fromBeats (0.1), 100, 0, nullptr);
    looped.setEnd (te::TimePosition::fromSeconds (8.0 + 200.0), false);
    // The clip's end has moved, so the boxes are built anew and the box is looked up again below.
    v.rebuildClips();
    // A view from 0 to 220 s takes in the whole clip, which ends at 208 s. The count of 512
    // therefore comes from the cap and not from cutting at the view's edge.
    v.viewLen = 220.0;
    v.zoom = 1.0;
    v.viewStart = 0.0;
    EXPECT_EQ (v.noteRects (midiBoxOf (v, &looped), 220.0).size(), 512u) << "832 loops, 512 drawn";
}

TEST_F (AppArrangeClipDecor, StepCellsAndTheLanesOfAMovedGroup)
{
    setTrackCount (3);
    auto* steps = dynamic_cast<te::StepClip*> (track (0).insertNewClip (te::TrackItem::Type::step, "Beat",
                                                                       { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) }));
    ASSERT_NE (steps, nullptr);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (steps->insertNewChannel (i));
    // The pattern is held by value but still writes to the clip: the notes set through it further
    // down show up in the cells without fetching it again.
    auto pattern = steps->getPattern (0);
    pattern.setNumNotes (16);

    auto& v = makeView (1000, 600);
    double length = std::max (v.viewLen, 1.0);
    EXPECT_TRUE (v.stepCells (midiBoxOf (v, steps), length).empty()) << "no set steps";

    // The arguments are channel, step and value: steps 0 and 8 in row 0, step 4 in row 1. Cells
    // come out row by row, so index 0 is in the first row and index 2 in the second.
    pattern.setNote (0, 0, true);
    pattern.setNote (0, 8, true);
    pattern.setNote (1, 4, true);
    const auto cells = v.stepCells (midiBoxOf (v, steps), length);
    ASSERT_EQ (cells.size(), 3u);
    EXPECT_LT (cells[0].getY(), cells[2].getY()) << "row 0 above row 1";

    // 6 px wide: nothing.
    v.viewLen = 2000.0;
    // The length passed to the geometry methods has to follow viewLen, or the boxes would be
    // measured on a different scale from the view's.
    length = std::max (v.viewLen, 1.0);
    v.zoom = 1.0;
    // Guards the next check: if the clip were wider than this, an empty result would no longer be
    // explained by its size.
    ASSERT_LT (v.midiClipRect (midiBoxOf (v, steps), length).getWidth(), 7);
    EXPECT_TRUE (v.stepCells (midiBoxOf (v, steps), length).empty());
    v.viewLen = 32.0;
    length = 32.0;

    // A group of note clips moved below the last track lane stays in the track lanes.
    auto& a = midi (0, 6.0, 8.0);
    auto& b = midi (1, 6.0, 8.0);
    // Both clips were added after the view was made, so they have no boxes until this call. The
    // two references taken next stay valid because nothing rebuilds the boxes later in the test.
    v.rebuildClips();
    const auto& boxA = midiBoxOf (v, &a);
    const auto& boxB = midiBoxOf (v, &b);
    // Sets the state of a running move directly, with no mouse events: clip a is dragged from lane
    // 0 and b, on track 1, goes along with it.
    v.noteMoveClip = &a;
    v.groupMove = true;
    v.noteMoveFromLane = 0;
    v.groupSibs = { { &b, 6.0, 1, 0.0 } };

    struct Case
    {
        int target, laneA, laneB;
    };

    // The whole group shifts by one common offset, limited so that its lowest clip stays in the
    // last of three lanes. Target 2 would put a in lane 2 and b in lane 3, so the offset is cut
    // from 2 to 1 and they land in 1 and 2; target 7 ends the same way, and target 0 moves
    // nothing.
    for (const auto c : { Case { 1, 1, 2 }, Case { 2, 1, 2 }, Case { 7, 1, 2 }, Case { 0, 0, 1 } })
    {
        v.noteMoveTargetRow = c.target;
        const auto ra = v.drawnNoteRect (boxA, v.midiClipRect (boxA, length));
        const auto rb = v.drawnNoteRect (boxB, v.midiClipRect (boxB, length));
        // A clip's rectangle starts 2 px below the top of its lane.
        EXPECT_EQ (ra.getY(), v.laneTop (c.laneA) + 2) << c.target;
        EXPECT_EQ (rb.getY(), v.laneTop (c.laneB) + 2) << c.target;
    }

    // Moved alone: into the target when it is a track lane.
    v.groupMove = false;
    v.groupSibs.clear();
    v.noteMoveTargetRow = 2;
    EXPECT_EQ (v.drawnNoteRect (boxA, v.midiClipRect (boxA, length)).getY(), v.laneTop (2) + 2);
    v.noteMoveTargetRow = 9;
    // Unlike a group, a clip moved alone is not pulled back to the nearest lane: with row 9 as
    // target its rectangle stays exactly where it was.
    EXPECT_EQ (v.drawnNoteRect (boxA, v.midiClipRect (boxA, length)), v.midiClipRect (boxA, length));
    v.noteMoveClip = nullptr;
}

TEST_F (AppArrangeClipDecor, TheFxChipNeedsThirtyFivePixels)
{
    auto* clip = dynamic_cast<te::AudioClipBase*> (addWave (0, 2.0, 10.0));
    addEffect (*clip, "filter");
    addEffect (*clip, "reverb");
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);

    // Pins the threshold: a clip of 34 px gets width 0, which means no chip, and 35 px is the
    // first width that has one.
    EXPECT_EQ (ArrangeView::fxChipWidth (*clip, 34), 0);
    const int chip = ArrangeView::fxChipWidth (*clip, 35);
    const int text = (int) std::ceil (juce::Font (9.0f, juce::Font::bold).getStringWidthFloat ("FX 2"));
    // The label counts the two effects added above. The chip is the text plus 8 px but never under
    // 18: a text of 10 px gives 18, one of 20 px gives 28.
    EXPECT_EQ (chip, text <= 10 ? 18 : text + 8);
    auto* plain = dynamic_cast<te::AudioClipBase*> (addWave (1, 2.0, 10.0));
    // Without effects there is no chip, however wide the clip is.
    EXPECT_EQ (ArrangeView::fxChipWidth (*plain, 200), 0);

    // Painted: a dark chip at the right end of the band from 35 px on.
    for (const int width : { 34, 35 })
    {
        const double perPixel = v.visibleSeconds() / 992.0;
        // The extra 0.2 px keeps the end off an exact pixel boundary, where rounding could go
        // either way; the assertion below confirms the width that results.
        clip->setEnd (te::TimePosition::fromSeconds (2.0 + (width + 0.2) * perPixel), false);
        v.rebuildClips();
        auto& box = boxOf (v, clip);
        const auto r = v.drawnClipRect (box, length);
        ASSERT_EQ (r.getWidth(), width);
        const auto image = render (v);
        const int w = ArrangeView::fxChipWidth (*clip, r.getWidth());
        // Samples 1 px inside the left edge of the chip, which ends 3 px before the clip's right
        // edge. At 34 px the chip width is 0, so the minimum of 18 stands in and the pixel lies
        // where a chip would have been.
        const auto at = image.getPixelAt (r.getRight() - 3 - std::max (w, 18) + 1, r.getY() + 13);
        const auto band = v.clipLaneColour (0).withMultipliedBrightness (1.34f);
        // Compares two truth values: the pixel must match the band's colour at 34 px and must
        // differ from it at 35 px.
        EXPECT_EQ (near (at, band, 6), width == 34) << width << " " << at.toString();
    }
}

TEST_F (AppArrangeClipDecor, WarpMarksAreTheHandPlacedOnes)
{
    auto* clip = dynamic_cast<te::AudioClipBase*> (addWave (0, 2.0, 6.0));
    clip->setWarpTime (true);
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    auto& box = boxOf (v, clip);
    // Turning warp on already creates markers at the start and the end; they must not count as
    // placed by hand.
    ASSERT_GE (clip->getWarpTimeManager().getNumMarkers(), 2);
    EXPECT_TRUE (dawsession::handPlacedWarpSeconds (*clip).empty()) << "only the fixed start and end";
    EXPECT_TRUE (v.warpMarkXs (box, length).empty());

    auto& warp = clip->getWarpTimeManager();
    // A marker pairs a source time with a warped time. The marks report the second one, so this
    // gives 2.2 and not 2.0.
    warp.insertMarker ({ te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (2.2) });
    warp.insertMarker ({ te::TimePosition::fromSeconds (3.0), te::TimePosition::fromSeconds (3.5) });
    auto marks = dawsession::handPlacedWarpSeconds (*clip);
    ASSERT_EQ (marks.size(), 2u);
    EXPECT_NEAR (marks[0], 2.2, 1e-9);

    // After a groove only the markers it found are marked.
    clip->state.setProperty (storedids::grooveBase, "2.0:2.0;3.75:3.75", nullptr);
    marks = dawsession::handPlacedWarpSeconds (*clip);
    ASSERT_EQ (marks.size(), 1u);
    EXPECT_NEAR (marks[0], 2.2, 1e-9);
    clip->state.removeProperty (storedids::grooveBase, nullptr);
    EXPECT_EQ (dawsession::handPlacedWarpSeconds (*clip).size(), 2u);

    // Placed at clip start + warp time; pointing right, and left within 6 px of the right edge.
    const auto xs = v.warpMarkXs (box, length);
    ASSERT_EQ (xs.size(), 2u);
    EXPECT_EQ (xs[0], v.timeToX (2.0 + 2.2, length));
    const auto r = v.drawnClipRect (box, length);
    auto image = render (v);
    const auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    // A dark pixel 3 px to the right and none 3 px to the left shows which way the mark points.
    EXPECT_TRUE (dark (image.getPixelAt (xs[0] + 3, r.getY() + 4)));
    EXPECT_FALSE (dark (image.getPixelAt (xs[0] - 3, r.getY() + 4)));

    clip->setWarpTime (false);
    EXPECT_TRUE (dawsession::handPlacedWarpSeconds (*clip).empty()) << "warp off";
    clip->setWarpTime (true);
    const double perPixel = v.visibleSeconds() / 992.0;
    // Ends the clip about 3 px after the second mark, at 2.0 + 3.5 = 5.5 s. That is less than the
    // 6 px a mark pointing right needs, so it has to turn round.
    clip->setEnd (te::TimePosition::fromSeconds (2.0 + 3.5 + 3.0 * perPixel), false);
    v.rebuildClips();
    auto& shorter = boxOf (v, clip);
    const auto r2 = v.drawnClipRect (shorter, length);
    const int x = v.timeToX (2.0 + 3.5, length);
    ASSERT_LT (r2.getRight(), x + 6);
    image = render (v);
    EXPECT_TRUE (dark (image.getPixelAt (x - 3, r2.getY() + 4))) << "pointing left";
}

TEST_F (AppArrangeClipDecor, FadeCurvesAndHandles)
{
    // The curve laws as a table over g.
    struct Law
    {
        int type;
        float g, h;
    };
    const float half = juce::MathConstants<float>::halfPi;

    // Here g is the position along the fade from 0 to 1 and h the expected level. The S curve
    // blends the other two laws, weighting concave by 1 - g and convex by g: at 0.25 that is 0.75
    // * 0.076 + 0.25 * 0.383 = 0.153. Both ends are pinned too, with 0 giving 0 and 1 giving 1.
    for (const auto c : { Law { te::AudioFadeCurve::linear, 0.25f, 0.25f }, Law { te::AudioFadeCurve::convex, 0.5f, std::sin (0.5f * half) },
                          Law { te::AudioFadeCurve::concave, 0.5f, 1.0f - std::cos (0.5f * half) },
                          Law { te::AudioFadeCurve::sCurve, 0.25f, 0.75f * (1.0f - std::cos (0.25f * half)) + 0.25f * std::sin (0.25f * half) },
                          Law { te::AudioFadeCurve::sCurve, 1.0f, 1.0f }, Law { te::AudioFadeCurve::convex, 0.0f, 0.0f } })
        EXPECT_NEAR (ArrangeView::fadeShape (c.type, c.g), c.h, 1e-6f) << c.type << " at " << c.g;

    auto* clip = dynamic_cast<te::AudioClipBase*> (addWave (0, 2.0, 10.0));
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    auto& box = boxOf (v, clip);
    const auto r = v.drawnClipRect (box, length);
    // The handles begin 14 px down, just below the title band.
    const float t = (float) r.getY() + 14.0f;

    // Without fades: one square at the top of each edge.
    auto in = v.fadeHandles (box, true, length), out = v.fadeHandles (box, false, length);
    ASSERT_TRUE (in.has_value() && out.has_value());
    EXPECT_FALSE (in->present);
    EXPECT_EQ (in->edge, juce::Rectangle<float> ((float) r.getX(), t, 7.0f, 7.0f));
    EXPECT_EQ (out->edge, juce::Rectangle<float> ((float) r.getRight() - 7.0f, t, 7.0f, 7.0f));

    // Sets the hover by hand; the pointer is cleared again before the boxes are rebuilt at the end
    // of the test.
    v.hoverBox = &box;
    auto image = render (v);
    const auto fill = v.clipLaneColour (0).withMultipliedBrightness (1.34f);
    EXPECT_TRUE (near (image.getPixelAt (r.getX() + 3, (int) t + 3), fill, 3)) << image.getPixelAt (r.getX() + 3, (int) t + 3).toString();
    v.hoverBox = nullptr;
    image = render (v);
    EXPECT_FALSE (near (image.getPixelAt (r.getX() + 3, (int) t + 3), fill, 3)) << "only while hovered";

    // With fades: the square at the fade's end, one at the bottom of the edge, the diamond.
    clip->setFadeIn (te::TimeDuration::fromSeconds (2.0));
    struct Middle
    {
        te::AudioFadeCurve::Type type;
        float m;
    };

    // Each m is the curve's level halfway through the fade: sin(45°) = 0.7071 for convex, 1 -
    // cos(45°) = 0.2929 for concave, and 0.5 for the other two. The diamond sits that share of the
    // height above the clip's bottom, so it lies on the curve.
    for (const auto c : { Middle { te::AudioFadeCurve::convex, 0.70710677f }, Middle { te::AudioFadeCurve::concave, 0.29289323f },
                          Middle { te::AudioFadeCurve::linear, 0.5f }, Middle { te::AudioFadeCurve::sCurve, 0.5f } })
    {
        clip->setFadeInType (c.type);
        in = v.fadeHandles (box, true, length);
        ASSERT_TRUE (in.has_value() && in->present);
        const float e = (float) r.getX(), f = (float) v.timeToX (4.0, length), bt = (float) r.getBottom();
        EXPECT_EQ (in->fadeEnd, juce::Rectangle<float> (f - 3.5f, t, 7.0f, 7.0f));
        EXPECT_EQ (in->edge, juce::Rectangle<float> (e, bt - 7.0f, 7.0f, 7.0f));
        EXPECT_NEAR (in->middle.x, (e + f) / 2.0f, 1e-4f);
        EXPECT_NEAR (in->middle.y, bt - (bt - t) * c.m, 1e-3f) << (int) c.type;
    }

    // The curve in orange; none at all on a clip 24 px tall or 16 px wide.
    image = render (v);
    const auto orange = juce::Colour (0xffe8913a);
    bool seen = false;
    // Scans the pixel column at the middle of the fade from the title band down, so the test needs
    // no exact height for the curve. The wide tolerance of 40 admits pixels blended with what lies
    // beneath.
    for (int y = r.getY() + 14; y < r.getBottom() && ! seen; ++y)
        seen = near (image.getPixelAt (v.timeToX (3.0, length), y), orange, 40);
    EXPECT_TRUE (seen);

    // The clip is 3 px shorter than its lane, so 27 gives 24 px, which is too low for handles, and
    // 28 gives 25, the first height that has them. The new height takes effect without a rebuild.
    layout.heights[0] = 27;
    EXPECT_EQ (v.drawnClipRect (box, length).getHeight(), 24);
    EXPECT_FALSE (v.fadeHandles (box, true, length).has_value());
    layout.heights[0] = 28;
    EXPECT_TRUE (v.fadeHandles (box, true, length).has_value());
    const double perPixel = v.visibleSeconds() / 992.0;
    // The lane is back at a height that allows handles, so their absence here is due to the width
    // alone. The rebuild replaces the boxes, which is why the box is fetched from the list again.
    clip->setEnd (te::TimePosition::fromSeconds (2.0 + 16.2 * perPixel), false);
    v.rebuildClips();
    EXPECT_EQ (v.drawnClipRect (*v.clipBoxes[0], length).getWidth(), 16);
    EXPECT_FALSE (v.fadeHandles (*v.clipBoxes[0], true, length).has_value());
}

TEST_F (AppArrangeClipDecor, GrooveNamesOfEveryKindOfClip)
{
    auto* audio = addWave (0, 2.0, 4.0);
    // An audio clip's groove name is read from a property on its state, whereas the MIDI clip
    // below reports its groove template.
    audio->state.setProperty (storedids::grooveName, "swing 16", nullptr);
    auto& keys = midi (1, 0.0, 2.0);
    keys.setGrooveTemplate ("Basic 8th");
    auto* steps = track (1).insertNewClip (te::TrackItem::Type::step, "Beat", { te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (6.0) });

    EXPECT_EQ (dawsession::clipGrooveName (*audio), "swing 16");
    EXPECT_EQ (dawsession::clipGrooveName (keys), "Basic 8th");
    // A clip without a groove gives an empty name, and so does the audio clip once its property is
    // removed.
    EXPECT_EQ (dawsession::clipGrooveName (*steps), "");
    audio->state.removeProperty (storedids::grooveName, nullptr);
    EXPECT_EQ (dawsession::clipGrooveName (*audio), "");
}

TEST_F (AppArrangeClipDecor, AnAudioClipThatKeepsItsSecondsSaysSoUnderAChangingTempoMap)
{
    auto* plain = dynamic_cast<te::AudioClipBase*> (addWave (0, 0.0, 8.0));
    auto* warped = dynamic_cast<te::AudioClipBase*> (addWave (1, 0.0, 8.0));
    ASSERT_TRUE (plain != nullptr && warped != nullptr);
    dawsession::setClipWarp (edit(), *warped, true, 120.0);
    // Sets the end to 8 s after warping, so both clips cover the same span whatever warping did to
    // the length.
    warped->setEnd (te::TimePosition::fromSeconds (8.0), false);
    ASSERT_TRUE (warped->autoTempo.get());
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);

    // Rebuilds and paints the view, then returns the top 14 rows of both clips as raw pixels, row
    // by row: index 0 is the unwarped clip and index 1 the warped one. Boxes are looked up inside
    // because each rebuild replaces them.
    const auto titleBands = [&]
    {
        v.rebuildClips();
        const auto image = render (v);
        std::vector<std::vector<juce::uint32>> bands;

        for (auto* clip : { plain, warped })
        {
            const auto r = v.drawnClipRect (boxOf (v, clip), length).withHeight (14);
            std::vector<juce::uint32> pixels;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    pixels.push_back (image.getPixelAt (x, y).getARGB());
            bands.push_back (pixels);
        }

        return bands;
    };

    // One tempo: no clip says anything more. A change after both clips: the unwarped one's
    // band reads on past its name, the warped one's is as it was.
    const auto before = titleBands();
    // At 120 BPM beat 32 falls at 16 s, well past the end of both clips at 8 s. Their rectangles
    // therefore do not move, and a changed pixel means changed drawing.
    edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (32.0), 90.0, 0.0f);
    ASSERT_EQ (edit().tempoSequence.getNumTempos(), 2);
    const auto after = titleBands();

    // The pixel-by-pixel comparison needs bands of equal size, so this has to hold before the loop
    // indexes both.
    ASSERT_EQ (before[0].size(), after[0].size());
    ASSERT_EQ (before[1].size(), after[1].size());
    int plainChanged = 0;
    for (size_t i = 0; i < before[0].size(); ++i)
        plainChanged += before[0][i] != after[0][i] ? 1 : 0;
    // Asks for more than 30 changed pixels, enough for added lettering rather than a stray
    // difference, while the warped clip's band must match exactly.
    EXPECT_GT (plainChanged, 30) << "the unwarped clip's title says it keeps its seconds";
    EXPECT_EQ (before[1], after[1]) << "the warped clip's title is as it was";
}
