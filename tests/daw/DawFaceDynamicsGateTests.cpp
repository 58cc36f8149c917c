// The gate's face: its scale floor and line drags, the double-clicks, the words and their
// controls, the tape and law box, its live samples with the flash and the idle limit, and its
// tooltips.
#include "daw/devices/DeviceChainGate.h"
#include "daw/devices/faces/GateGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceDynamicsGate : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            log.clear();
            face = std::make_unique<GateGraph>();
            face->hero = hero;
            face->setSize (w, h);
            face->onThreshold = [this] (double v, bool final) { log.add ("threshold " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onHysteresis = [this] (double v, bool final) { log.add ("hyst " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onCharacter = [this] (int i) { log.add ("character " + juce::String (i)); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        /** A point on a level's line in the middle of the tape. */
        juce::Point<float> onLine (double level) const
        {
            const auto l = face->layout();
            return { (float) l.tapePlot.getCentreX(), face->levelY (l, level) };
        }

        std::unique_ptr<GateGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceDynamicsGate, CharacterValuesComeFromTheEngineTable)
{
    makeFace();
    const float offsets[] = { 8.0f, 4.36f, 0.31f, 0.1f };
    const float hysteresis[] = { 7.266f, 11.75f, 5.936f, 1.074f };
    const float ceilings[] = { 4.599f, 0.7737f, 0.0f, 17.81f };

    for (int c = 0; c < 4; ++c)
    {
        face->character = c;
        EXPECT_FLOAT_EQ (face->lawOffset(), offsets[c]);
        EXPECT_FLOAT_EQ (face->ownHysteresis(), hysteresis[c]);
        EXPECT_FLOAT_EQ (face->gainCeiling(), ceilings[c]);
        EXPECT_FLOAT_EQ (face->ownHysteresis(), (float) gatelaw::kCharacters[c].extraHysteresisDb);
    }

    face->character = 9;   // treated as the nearest end
    EXPECT_FLOAT_EQ (face->lawOffset(), 0.1f);
}

TEST_F (DawFaceDynamicsGate, FloorFollowsTheCloseLevelAndFreezesDuringADrag)
{
    makeFace();
    face->character = 3;   // own hysteresis 1.074

    // Close levels of -55 and -50 dB.
    const std::tuple<double, float, double> cases[] = { { -55.0 + 1.074, -80.0f, -61.0 }, { -50.0 + 1.074, -60.0f, -60.0 } };

    for (const auto& [threshold, floor, axis] : cases)
    {
        face->thresholdDb = threshold;
        face->hysteresisDb = 0.0;
        EXPECT_FLOAT_EQ (face->scaleFloor(), floor) << threshold;
        EXPECT_NEAR (face->lawInputStart(), axis, 1.0e-9) << threshold;
    }

    // From -50 (floor -60): a drag of the close line down past -54 keeps the -60 floor.
    face->thresholdDb = -50.0 + 1.074;
    const auto from = onLine (face->closeLevel());
    const auto plotH = (float) face->layout().tapePlot.getHeight();
    face->mouseDown (facekit::event (*face, from, from));
    ASSERT_TRUE (face->draggingClose);
    EXPECT_FLOAT_EQ (face->frozenFloor, -60.0f);
    const auto to = from + juce::Point<float> (0.0f, plotH * 10.0f / 60.0f);   // 10 dB more HYST
    face->mouseDrag (facekit::event (*face, to, from, 1, true));
    EXPECT_NEAR (face->hysteresisDb, 10.0, 1.0e-4);
    EXPECT_LT (face->closeLevel(), -54.0);
    EXPECT_FLOAT_EQ (face->scaleFloor(), -60.0f);
    face->mouseUp (facekit::event (*face, to, from, 1, true, {}));
    EXPECT_FLOAT_EQ (face->frozenFloor, 0.0f);
    EXPECT_FLOAT_EQ (face->scaleFloor(), -80.0f);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "hyst 10.00 step", "hyst 10.00 final" }));
}

TEST_F (DawFaceDynamicsGate, LineDragsKeepTheirRanges)
{
    makeFace();
    face->character = 0;   // own hysteresis 7.266
    face->thresholdDb = -30.0;
    face->hysteresisDb = 4.0;
    const auto plotH = (float) face->layout().tapePlot.getHeight();

    // Dragging the close line up past the own hysteresis leaves HYST at 0.
    facekit::drag (*face, onLine (face->closeLevel()), onLine (face->closeLevel()) - juce::Point<float> (0.0f, plotH * 0.3f));
    EXPECT_DOUBLE_EQ (face->hysteresisDb, 0.0);
    EXPECT_NEAR (face->closeLevel(), -30.0 - 7.266, 1.0e-4);
    EXPECT_EQ (log.last(), "hyst 0.00 final");
    EXPECT_EQ (log.count ("hyst"), 5);

    // The threshold: down a quarter plot is a quarter of the floor; never below -80 or above 0.
    struct Case { double start; float plots; };
    const Case cases[] = { { -30.0, 0.25f }, { -10.0, -0.5f }, { -70.0, 0.5f } };

    for (const auto& c : cases)
    {
        face->thresholdDb = c.start;
        face->hysteresisDb = 20.0;   // the close line well away
        const auto floor = face->scaleFloor();
        log.clear();
        const auto from = onLine (face->thresholdDb);
        face->mouseDown (facekit::event (*face, from, from));
        ASSERT_TRUE (face->draggingThreshold) << c.start;
        const auto to = from + juce::Point<float> (0.0f, c.plots * plotH);
        face->mouseDrag (facekit::event (*face, to, from, 1, true));
        face->mouseUp (facekit::event (*face, to, from, 1, true, {}));
        EXPECT_NEAR (face->thresholdDb, juce::jlimit (-80.0, 0.0, c.start + (double) c.plots * floor), 1.0e-3) << c.start;
        EXPECT_EQ (log.lines.size(), 2u);
        EXPECT_TRUE (log.last().endsWith ("final"));
    }
}

TEST_F (DawFaceDynamicsGate, DoubleClicksResetTheLineUnderThePointer)
{
    makeFace();
    face->character = 3;   // own hysteresis 1.074: the lines overlap at HYST 0
    face->thresholdDb = -30.0;
    face->hysteresisDb = 0.0;
    const auto overlap = onLine (face->thresholdDb);
    ASSERT_TRUE (face->closeHit (face->layout(), overlap));
    ASSERT_TRUE (face->thresholdHit (face->layout(), overlap));
    facekit::doubleClick (*face, overlap);
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "hyst 0.00 final" }));
    EXPECT_DOUBLE_EQ (face->thresholdDb, -30.0);

    face->hysteresisDb = 12.0;
    log.clear();
    facekit::doubleClick (*face, onLine (face->closeLevel()));
    EXPECT_EQ (log.last(), "hyst 0.00 final");
    face->hysteresisDb = 12.0;
    facekit::doubleClick (*face, onLine (face->thresholdDb));
    EXPECT_EQ (log.last(), "threshold -40.00 final");
    EXPECT_DOUBLE_EQ (face->thresholdDb, -40.0);

    log.clear();
    const auto l = face->layout();
    facekit::doubleClick (*face, l.words[1].getCentre().toFloat());
    EXPECT_TRUE (log.lines.empty());
    facekit::doubleClick (*face, l.lawBox.getCentre().toFloat());
    EXPECT_EQ (log.last(), "zoom");
}

TEST_F (DawFaceDynamicsGate, WordsPickAndControlsSpeak)
{
    makeFace();
    const auto l = face->layout();

    for (int i = 0; i < 4; ++i)
    {
        face->character = i;   // already lit: still sent
        facekit::click (*face, l.words[(size_t) i].getCentre().toFloat());
        EXPECT_EQ (log.last(), "character " + juce::String (i));
        EXPECT_EQ (face->wordAt (l.words[(size_t) i].getCentre()), i);
    }

    face->character = 2;
    const auto controls = face->faceControls();
    ASSERT_EQ (controls.size(), 4u);
    const char* names[] = { "Character: CLASSIC", "Character: CLEAN", "Character: VOCAL, on", "Character: GUITAR" };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (controls[i].name, names[i]);
        EXPECT_EQ (controls[i].area, l.words[i]);
    }

    log.clear();
    controls[0].press();
    EXPECT_EQ (face->character, 0);
    EXPECT_EQ (log.last(), "character 0");

    // The words sit left to right, each wide enough for its text in the face's own font.
    juce::Font font (l.wordFont, juce::Font::bold);
    font.setExtraKerningFactor (0.08f);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE ((float) l.words[(size_t) i].getWidth(), font.getStringWidthFloat (gateWord (i)));

        if (i > 0)
            EXPECT_GT (l.words[(size_t) i].getX(), l.words[(size_t) i - 1].getRight());
    }
}

TEST_F (DawFaceDynamicsGate, TapeLawBoxAndLabel)
{
    makeFace();
    face->thresholdDb = -42.0;
    face->hysteresisDb = 3.02;
    face->character = 1;   // own hysteresis 11.75: the close level is -56.77

    // Fewer than two samples: only background, lines and label; the label reads the close level.
    face->addSample (-20.0f, 0.0f, true, false);
    auto painted = facekit::paint (*face);
    EXPECT_NE (facekit::find (painted.texts, "CLOSE -56.8 dB"), nullptr);

    // Beat lines follow the transport only with a tempo: without one the tape does not change
    // as the transport moves.
    auto tapeAt = [this] (double tempo, double seconds)
    {
        face->tempoBpm = tempo;
        face->transportSeconds = seconds;
        return facekit::paint (*face).image;
    };

    auto samePicture = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    EXPECT_TRUE (samePicture (tapeAt (0.0, 1.0), tapeAt (0.0, 3.3)));
    EXPECT_FALSE (samePicture (tapeAt (120.0, 1.0), tapeAt (120.0, 1.3)));
    face->tempoBpm = 0.0;

    // A range of 0 dB still gives the law box a gain axis down to -1 dB.
    face->rangeDb = 0.0;
    EXPECT_DOUBLE_EQ (face->lawGainFloor(), -1.0);
    face->rangeDb = -30.0;
    EXPECT_DOUBLE_EQ (face->lawGainFloor(), -30.0);

    // The gain law: open above the threshold, falling below it, never under the range.
    face->ratio = 4.0;
    face->character = 2;   // offset 0.31, ceiling 0
    const std::pair<double, double> gains[] = { { -42.0, 0.0 }, { -30.0, 0.0 }, { -45.0, 0.31 - 9.0 }, { -80.0, -30.0 } };

    for (const auto& [level, gain] : gains)
        EXPECT_NEAR (face->gainAt (level), gain, 1.0e-5) << level;

    // Pixels: the tape over an open run is brighter than over a shut run at the same level.
    makeFace();
    face->thresholdDb = -50.0;
    face->tempoBpm = 0.0;

    for (int i = 0; i < 120; ++i)
        face->addSample (-12.0f, 0.0f, i >= 60, false);

    const auto l = face->layout();
    const auto image = facekit::paint (*face).image;
    const auto y = (int) face->levelY (l, -30.0);
    const auto w = (float) l.tapePlot.getWidth() / 120.0f;
    const auto shutX = (int) ((float) l.tapePlot.getRight() - 90.0f * w);
    const auto openX = (int) ((float) l.tapePlot.getRight() - 30.0f * w);
    const auto shut = image.getPixelAt (shutX, y);
    const auto openPixel = image.getPixelAt (openX, y);
    EXPECT_GT (openPixel.getBrightness(), shut.getBrightness() + 0.1f);
}

TEST_F (DawFaceDynamicsGate, SamplesFlashHoldAndGoIdle)
{
    makeFace();

    // A triggered opening flashes 1 and decays by 0.7 per tick: under 0.02 after eleven ticks.
    face->addSample (-60.0f, -20.0f, false, false);
    face->addSample (-10.0f, 0.0f, true, true);
    EXPECT_NEAR (face->flash, 0.7f, 1.0e-6);

    for (int i = 2; i <= 11; ++i)
    {
        face->addSample (-10.0f, 0.0f, true, true);   // still open: no new flash
        EXPECT_NEAR (face->flash, std::pow (0.7f, (float) i), 1.0e-6) << i;
    }

    EXPECT_LT (face->flash, 0.02f);
    EXPECT_GT (std::pow (0.7f, 10.0f), 0.02f);

    // The held level falls 1.8 dB per sample; attenuation is -gain, at least 0.
    face->addSample (-30.0f, -6.0f, false, false);
    EXPECT_FLOAT_EQ (face->heldLevelDb, -11.8f);
    EXPECT_FLOAT_EQ (face->attenuationHistory.getLast(), 6.0f);
    face->addSample (-30.0f, 2.0f, false, false);
    EXPECT_FLOAT_EQ (face->attenuationHistory.getLast(), 0.0f);

    for (int i = 0; i < 200; ++i)
        face->addSample (-30.0f, -6.0f, false, false);

    EXPECT_EQ (face->levelHistory.size(), 120);
    EXPECT_EQ (face->attenuationHistory.size(), 120);
    EXPECT_EQ (face->openHistory.size(), 120);

    // Disabled: shut and no attenuation.
    face->enabled = false;
    face->addSample (-10.0f, -8.0f, true, true);
    EXPECT_FALSE (face->openHistory.getLast());
    EXPECT_FLOAT_EQ (face->attenuationHistory.getLast(), 0.0f);
    face->enabled = true;

    // Idle: after 122 quiet samples nothing repaints; any other repaints the tape and column.
    makeFace();
    const auto repaints = facekit::countRepaints (*face);
    int painted = 0;

    for (int i = 0; i < 200; ++i)
    {
        const auto before = *repaints;
        face->addSample (-100.0f, 0.0f, false, false);
        painted += *repaints > before ? 1 : 0;
    }

    EXPECT_EQ (painted, 122);
    const std::tuple<float, float, bool> active[] = { { -70.0f, 0.0f, false }, { -100.0f, -1.0f, false }, { -100.0f, 0.0f, true } };

    for (const auto& [level, gain, isOpen] : active)
    {
        for (int i = 0; i < 130; ++i)
            face->addSample (-100.0f, 0.0f, false, false);

        const auto before = *repaints;
        face->addSample (level, gain, isOpen, false);
        EXPECT_EQ (*repaints - before, 2) << level;
        EXPECT_EQ (face->idleTicks, 0);
    }

    face->setCachedComponentImage (nullptr);

    // setParams: not the threshold while dragged, nor HYST while the close line is; repaints
    // only for a new character.
    makeFace();
    const auto counted = facekit::countRepaints (*face);
    const auto installed = *counted;
    face->setParams (-35.0, 3.0, 2.0, -20.0, 0);
    EXPECT_EQ (*counted, installed);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -35.0);
    EXPECT_DOUBLE_EQ (face->rangeDb, -20.0);
    face->setParams (-35.0, 3.0, 2.0, -20.0, 7);
    EXPECT_EQ (face->character, 3);
    EXPECT_EQ (*counted, installed + 1);
    face->draggingThreshold = true;
    face->setParams (-20.0, 5.0, 4.0, -10.0, 3);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -35.0);
    EXPECT_DOUBLE_EQ (face->hysteresisDb, 4.0);
    EXPECT_DOUBLE_EQ (face->ratio, 5.0);
    face->draggingThreshold = false;
    face->draggingClose = true;
    face->setParams (-20.0, 5.0, 9.0, -10.0, 3);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -20.0);
    EXPECT_DOUBLE_EQ (face->hysteresisDb, 4.0);
    face->draggingClose = false;
    face->setCachedComponentImage (nullptr);

    // Deck moves: keys compared by their ending.
    face->setLiveParam ("gate#0.threshold_db", -44.0);
    face->setLiveParam ("hysteresis_db", 6.0);
    face->setLiveParam ("attack_ms", 3.0);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -44.0);
    EXPECT_DOUBLE_EQ (face->hysteresisDb, 6.0);
}

TEST_F (DawFaceDynamicsGate, TooltipsInHeroOnly)
{
    makeFace();
    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.words[1].getCentre()),
               juce::String (juce::CharPointer_UTF8 ("CLEAN \xe2\x80\x94 a softer slope and the widest margin before it shuts - "
                                                     "for material that must not chatter.")));
    face->hysteresisDb = 20.0;
    EXPECT_EQ (face->tooltipAt (onLine (face->thresholdDb).toInt()),
               "Open\nThe threshold: the level that opens the gate. Drag; double-click for -40 dB.");
    EXPECT_TRUE (face->tooltipAt (onLine (face->closeLevel()).toInt()).startsWith ("Close -67.3 dB\nThe level the gate shuts at"));
    EXPECT_TRUE (face->tooltipAt (l.lawBox.getCentre()).startsWith ("The law\n"));
    EXPECT_TRUE (face->tooltipAt (l.numberRow.getCentre()).startsWith ("Open or shut"));

    face->hero = false;

    for (auto p : { l.words[1].getCentre(), l.lawBox.getCentre(), l.tapePlot.getCentre() })
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());
}
