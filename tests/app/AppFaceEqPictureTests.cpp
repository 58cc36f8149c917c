// The EQ face keeps its plot's picture (spectra, grids, curves, nodes and readout cards) in an
// image while nothing it is drawn from changes. After any change the face paints exactly what a
// face drawing everything afresh paints, and a paint with nothing changed draws from the image.
#include "tests/support/FaceEqFixture.h"

#include "daw/devices/faces/FaceReadouts.h"
#include "daw/look/PelPalette.h"
#include "tests/support/X11.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace
{
    using namespace faceeqtest;

    // Two tests here switch the theme through the static PelPalette::setTheme, and that setting
    // outlives the face that was painted with it.
    class AppFaceEqPicture : public EqFaceTest
    {
    protected:
        // Puts jade back before the base class tears down. GoogleTest runs this even when an
        // ASSERT has ended the test body early, so crimson does not carry over into the next test.
        void TearDown() override
        {
            PelPalette::setTheme (PelPalette::jade);
            EqFaceTest::TearDown();
        }
    };

    // The tests reach these bands by index, so order and values matter. Index 2 is the peak they
    // select, drag and expect at 450 Hz and -4 dB, and no other band has that gain; index 4 is the
    // side band.
    juce::Array<EqGraph::Band> pictureBands()
    {
        juce::Array<EqGraph::Band> out;
        out.add (band (0, "hpf", 40.0, 0.0, 0.7, 24));
        out.add (band (1, "low_shelf", 120.0, 3.0));
        out.add (band (2, "peak", 450.0, -4.0, 2.0));
        out.add (band (3, "notch", 1800.0, 0.0, 6.0));
        out.add (band (4, "peak", 5200.0, 2.5, 1.2, 6, "side"));
        out.add (band (5, "high_shelf", 11000.0, -2.0));
        return out;
    }

    // Uses no random numbers, so the same lift gives the same 360 values each time. The lift moves
    // the whole curve: the first value is -24 for a lift of 0 and -18 for a lift of 6.
    juce::Array<float> pictureSpectrum (float lift)
    {
        juce::Array<float> s;

        for (int i = 0; i < 360; ++i)
            s.add (-24.0f - 0.1f * (float) i + 5.0f * std::sin ((float) i * 0.17f) + lift);

        return s;
    }

    /** A face made afresh in the same state as `kept`: everything its picture is drawn from. */
    std::unique_ptr<EqGraph> eqPictureTwin (const EqGraph& kept)
    {
        // The twin has never been painted, so it has no earlier picture to draw from. State that
        // affects the painting has to be copied below, or the comparison fails once the kept face
        // differs from a new one. dragIndex is not copied; the drag test sets it on the twin
        // itself.
        auto fresh = std::make_unique<EqGraph>();
        fresh->setSize (kept.getWidth(), kept.getHeight());
        fresh->onSolo = kept.onSolo;
        fresh->onAdd = kept.onAdd;
        fresh->onAgentUndo = kept.onAgentUndo;
        fresh->sampleRate = kept.sampleRate;
        fresh->bands = kept.bands;
        fresh->spectrum = kept.spectrum;
        fresh->sideSpectrum = kept.sideSpectrum;
        fresh->showPiano = kept.showPiano;
        fresh->showSide = kept.showSide;
        fresh->selected = kept.selected;
        fresh->hover = kept.hover;
        fresh->mouseInside = kept.mouseInside;
        fresh->soloBand = kept.soloBand;
        fresh->agentBand = kept.agentBand;
        fresh->agentDelta = kept.agentDelta;
        fresh->frozen = kept.frozen;
        fresh->freezeSpectrum = kept.freezeSpectrum;
        // The peaks are taken over as they stand, so the twin needs no computeFreezePeaks call of
        // its own.
        fresh->freezePeaks = kept.freezePeaks;
        return fresh;
    }

    // Compares colours exactly, with no tolerance. The loops run over the size of a, so both
    // images must be equally large; eqPictureTwin sees to that by taking the kept face's size.
    int eqPictureDifferingPixels (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return differing;
    }
}

TEST_F (AppFaceEqPicture, EveryChangeItIsDrawnFromRepaintsItAndNothingElseDoes)
{
    struct Change
    {
        // Names the change in each failure message, since all changes run through the same checks.
        const char* what;
        std::function<void (EqGraph&)> apply;
        // True if the change must raise the build count, false if the count must stay as it was.
        bool redraws;
    };

    // The changes add up, because all are applied in turn to one face. The gain row entry, for
    // instance, lays out band 4's card as selected, which holds only after the entry that sets
    // selected to 4. Keep that in mind when reordering or inserting entries.
    const Change changes[] = {
        { "nothing changed", [] (EqGraph&) {}, false },
        { "the pointer over the foot", [] (EqGraph& f) { f.mouseInside = true; f.hover = devicegraphs::eqFaceLayout (f.getLocalBounds()).foot.getCentre().toFloat(); }, false },
        { "a readout's gain changed", [] (EqGraph& f) { f.bands.getReference (2).gain = -5.5; }, true },
        { "a band's glow changed", [] (EqGraph& f) { f.bands.getReference (1).glow = 0.6f; }, true },
        { "a band bypassed", [] (EqGraph& f) { f.bands.getReference (4).enabled = false; }, true },
        { "a new spectrum", [] (EqGraph& f) { f.spectrum = pictureSpectrum (6.0f); }, true },
        { "the selection moved", [] (EqGraph& f) { f.selected = 4; }, true },
        { "the pointer over a node", [] (EqGraph& f) { f.hover = f.nodePos (f.bands.getReference (3)); }, true },
        { "the pointer on the selected card's gain row",
          [] (EqGraph& f) { f.hover = f.layoutReadout (f.bands.getReference (4), true).secondRow.getCentre().toFloat(); }, true },
        { "the keys shown", [] (EqGraph& f) { f.showPiano = true; }, true },
        { "a band heard alone", [] (EqGraph& f) { f.soloBand = 2; }, true },
        { "the spectrum held", [] (EqGraph& f) { f.freezeSpectrum = pictureSpectrum (-3.0f); f.frozen = true; f.computeFreezePeaks(); }, true },
        { "the accent of another theme", [] (EqGraph&) { PelPalette::setTheme (PelPalette::crimson); }, true },
        { "the sample rate changed", [] (EqGraph& f) { f.sampleRate = 44100.0; }, true },
        { "the face resized", [] (EqGraph& f) { f.setSize (900, 360); }, true },
    };

    makeFace (1200, 480);
    face->setBands (pictureBands());
    face->setBackdrop (pictureSpectrum (0.0f), {});
    face->selected = 2;
    // Builds the pictures once, so that the first entry, which changes nothing, already finds them
    // in place.
    facekit::paint (*face);

    // Adds both counters, so a change counts as a redraw whichever of the two pictures it
    // rebuilds.
    const auto builds = [this] { return face->spectraPictureBuilds() + face->plotPictureBuilds(); };

    for (const auto& change : changes)
    {
        // Read before the change is applied, so a build counts whether it happens in the change
        // itself or in the paint after it.
        const auto before = builds();
        change.apply (*face);
        const auto kept = facekit::paint (*face);

        if (change.redraws)
            EXPECT_GT (builds(), before) << change.what;
        else
            EXPECT_EQ (builds(), before) << change.what;

        // A second paint with nothing changed draws from the kept pictures.
        const auto drawn = builds();
        const auto again = facekit::paint (*face);
        EXPECT_EQ (builds(), drawn) << change.what;

        // Made anew for each change, from the state the face has reached by then.
        auto twin = eqPictureTwin (*face);
        const auto fresh = facekit::paint (*twin);

        // Checks the paint right after the change and the repeat without one. The repeat must also
        // report the same texts, although it rebuilds no picture.
        for (const auto* painted : { &kept, &again })
        {
            EXPECT_EQ (eqPictureDifferingPixels (painted->image, fresh.image), 0) << change.what;
            // Ends the test on a mismatch, because the loop below indexes both lists by the size
            // of the fresh one.
            ASSERT_EQ (painted->texts.size(), fresh.texts.size()) << change.what;

            for (size_t i = 0; i < fresh.texts.size(); ++i)
                EXPECT_EQ (painted->texts[i].text, fresh.texts[i].text) << change.what << ": text " << i;
        }
    }
}

TEST_F (AppFaceEqPicture, ANewSpectrumIsDrawnUnderTheKeptLayerAndANodeDragRedrawsTheLayer)
{
    makeFace (1200, 480);
    face->setBands (pictureBands());
    face->setBackdrop (pictureSpectrum (0.0f), {});
    face->selected = 2;
    facekit::paint (*face);

    for (int step = 1; step <= 4; ++step)
    {
        // A new spectrum only: the screen is drawn again, the layer over it is kept.
        const auto layers = face->plotPictureBuilds(), screens = face->spectraPictureBuilds();
        // The lift grows with each step, so the spectrum differs from the one painted before, also
        // at step 1, which follows a lift of 0.
        face->setBackdrop (pictureSpectrum ((float) step), {});
        auto painted = facekit::paint (*face);
        EXPECT_EQ (face->plotPictureBuilds(), layers) << "step " << step;
        EXPECT_EQ (face->spectraPictureBuilds(), screens + 1) << "step " << step;
        EXPECT_EQ (eqPictureDifferingPixels (painted.image, facekit::paint (*eqPictureTwin (*face)).image), 0) << "step " << step;

        // A node dragged: the layer is drawn again, the screen is kept.
        face->bands.getReference (2).freq = 450.0 * std::pow (1.2, step);
        painted = facekit::paint (*face);
        // Both counts are still measured from the start of the step: one layer build for the node,
        // and no second screen build after the spectrum's.
        EXPECT_EQ (face->plotPictureBuilds(), layers + 1) << "step " << step;
        EXPECT_EQ (face->spectraPictureBuilds(), screens + 1) << "step " << step;
        const auto fresh = facekit::paint (*eqPictureTwin (*face));
        EXPECT_EQ (eqPictureDifferingPixels (painted.image, fresh.image), 0) << "step " << step;
        const auto label = devicegraphs::hud::freqLabel (face->bands.getReference (2).freq);
        EXPECT_GT (facekit::count (painted.texts, label), 0) << "step " << step;
        // Equal counts rule out a label drawn twice, once from the kept layer and once afresh.
        EXPECT_EQ (facekit::count (painted.texts, label), facekit::count (fresh.texts, label)) << "step " << step;
    }
}

TEST_F (AppFaceEqPicture, AReadoutWhoseValueChangedShowsTheNewValueFromEveryPaint)
{
    makeFace (1200, 480);
    face->setBands (pictureBands());
    face->selected = 2;
    // Makes sure the old label was on show, since its absence further down would prove nothing
    // otherwise.
    ASSERT_NE (facekit::find (facekit::paintedTexts (*face), devicegraphs::hud::gainLabel (-4.0)), nullptr);

    auto moved = pictureBands();
    // No other band has a gain of 3.5 or -4, so finding or missing either label can only come from
    // this band.
    moved.getReference (2).gain = 3.5;
    face->setBands (moved);

    // Two paints, because the first follows the change and the second follows a paint with nothing
    // changed; a stale card could show up in either.
    for (int paint = 0; paint < 2; ++paint)
    {
        const auto texts = facekit::paintedTexts (*face);
        EXPECT_NE (facekit::find (texts, devicegraphs::hud::gainLabel (3.5)), nullptr) << "paint " << paint;
        EXPECT_EQ (facekit::find (texts, devicegraphs::hud::gainLabel (-4.0)), nullptr) << "paint " << paint;
    }
}

TEST_F (AppFaceEqPicture, ANodeDragKeepsTheOtherCurvesInALayerAndPaintsAsAFreshFace)
{
    makeFace (1200, 480);
    face->setBands (pictureBands());
    face->setBackdrop (pictureSpectrum (0.0f), {});
    face->selected = 2;
    // Setting the index puts the face in its dragging state without mouse events.
    face->dragIndex = 2;
    facekit::paint (*face);
    const auto dragLayers = face->dragPictureBuilds();
    EXPECT_EQ (dragLayers, 1);

    // Paints the live face and a fresh twin in the same drag state, compares pixels and texts, and
    // hands back the live painting for further checks. The twin counts its own builds, so it does
    // not disturb the counters read from face.
    const auto sameAsFresh = [this] (const char* what)
    {
        const auto painted = facekit::paint (*face);
        auto twin = eqPictureTwin (*face);
        twin->dragIndex = face->dragIndex;
        const auto fresh = facekit::paint (*twin);
        EXPECT_EQ (eqPictureDifferingPixels (painted.image, fresh.image), 0) << what;
        EXPECT_EQ (painted.texts.size(), fresh.texts.size()) << what;

        // Stops at the shorter list. An ASSERT on the sizes is not possible here, because
        // GoogleTest allows it only in functions that return void.
        for (size_t i = 0; i < std::min (fresh.texts.size(), painted.texts.size()); ++i)
            EXPECT_EQ (painted.texts[i].text, fresh.texts[i].text) << what << ": text " << i;

        return painted;
    };

    for (int step = 1; step <= 4; ++step)
    {
        // The dragged band moves: the layer of the others is kept, its curve and card follow.
        auto& b = face->bands.getReference (2);
        // Steps 1 to 4 give 562.5, 703.1, 878.9 and 1098.6 Hz, with gains of -3, -2, -1 and 0 dB.
        b.freq = 450.0 * std::pow (1.25, step);
        b.gain = -4.0 + step;
        const auto cards = face->cardPictureBuilds();
        const auto painted = sameAsFresh ("drag step");
        EXPECT_EQ (face->dragPictureBuilds(), dragLayers) << "step " << step;
        EXPECT_GE (face->cardPictureBuilds(), cards + 1) << "step " << step << ": the moved band's card";
        EXPECT_LE (face->cardPictureBuilds(), cards + 2) << "step " << step << ": the other cards are kept";

        // Read again after the moved card was painted, so the next paint has to leave the count
        // exactly here.
        const auto kept = face->cardPictureBuilds();
        facekit::paint (*face);
        EXPECT_EQ (face->cardPictureBuilds(), kept) << "step " << step << ": nothing changed";

        if (step == 4)
            EXPECT_TRUE (qtest::x11::saveScreenshotImage (painted.image, "faces-171-eq-node-drag.png"));
        EXPECT_GT (facekit::count (painted.texts, devicegraphs::hud::freqLabel (b.freq)), 0) << "step " << step;
    }

    // What the kept layer shows changed under the drag: another band, the keys, the selection.
    const std::pair<const char*, std::function<void (EqGraph&)>> changes[] = {
        { "another band's gain", [] (EqGraph& f) { f.bands.getReference (4).gain = 5.0; } },
        { "the keys shown", [] (EqGraph& f) { f.showPiano = true; } },
        { "the selection", [] (EqGraph& f) { f.selected = 1; } },
        { "the accent", [] (EqGraph&) { PelPalette::setTheme (PelPalette::crimson); } },
    };

    // These changes add up as well, with dragIndex still 2. The selection entry therefore leaves
    // band 1 selected while band 2 is dragged. Each change must rebuild the drag layer exactly
    // once.
    for (const auto& [what, apply] : changes)
    {
        const auto before = face->dragPictureBuilds();
        apply (*face);
        sameAsFresh (what);
        EXPECT_EQ (face->dragPictureBuilds(), before + 1) << what;
    }

    // The drag ends: the face paints its whole layer again, as a fresh face does.
    face->dragIndex = -1;
    // Read after the drag index is cleared but before any paint, so the one build expected below
    // belongs to the first paint without a drag.
    const auto layers = face->plotPictureBuilds();
    sameAsFresh ("the drag ended");
    EXPECT_EQ (face->plotPictureBuilds(), layers + 1);
}
