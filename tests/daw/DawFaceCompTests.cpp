// The compressor's face: its words and tips, threshold drags, ratio wheel, double-clicks and
// hit test, its live histories, its law and deck, and the texts it paints for speech.
#include "daw/devices/DeviceChainComp.h"
#include "daw/devices/faces/CompGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    /** A compressor face of a given size with every callback logging into `log`. */
    class DawFaceComp : public qtest::TempHomeTest
    {
    protected:
        // Replaces the face with a fresh one and empties the log, so a test that calls this twice
        // starts again from the face's default settings. The callbacks capture the fixture and
        // write into its log, which lets a test check the order, the count and the rounding of
        // what the face sends.
        void makeFace (int w, int h, bool hero = false)
        {
            log.clear();
            face = std::make_unique<CompGraph>();
            face->hero = hero;
            face->setSize (w, h);
            // The suffix separates the running edits of a gesture from the edit that closes it.
            // Counting "threshold" alone takes in both kinds, so the expected totals below are
            // steps plus finals.
            face->onThreshold = [this] (double v, bool final) { log.add ("threshold " + juce::String (v, 1) + (final ? " final" : " step")); };
            face->onRatio = [this] (double v, bool final) { log.add ("ratio " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onCharacter = [this] (int i) { log.add ("character " + juce::String (i)); };
            face->onMode = [this] (juce::String m) { log.add ("mode " + m); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        static juce::Point<float> centreOf (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

        std::unique_ptr<CompGraph> face;
        facekit::CallLog log;
    };

    // Builds the parameter object of a compressor entry. With `halves` it also carries a "mid" and
    // a "side" object, and their presence decides whether side mode reads the side half. The
    // returned var holds the DynamicObject by reference count, so the raw `new` needs no delete.
    juce::var faceCompEntry (bool halves)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("type", "comp");
        entry->setProperty ("style", 0);

        if (halves)
        {
            for (const char* half : { "mid", "side" })
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("threshold_db", -20.0);
                o->setProperty ("ratio", 3.0);
                entry->setProperty (half, juce::var (o));
            }
        }

        return juce::var (entry);
    }
}

TEST_F (DawFaceComp, WordsPickAndTipsSpeakOnlyInHero)
{
    makeFace (900, 300);
    const auto l = face->layout();

    // The six character words have the indices 0 to 5, and wordAt must give the same index that
    // the callback sends.
    for (int i = 0; i < 6; ++i)
    {
        face->character = i;   // already lit: the pick is still sent
        facekit::click (*face, centreOf (l.characterWords[i]));
        EXPECT_EQ (log.last(), "character " + juce::String (i));
        EXPECT_EQ (face->wordAt (l.characterWords[i].getCentre()), i);
    }

    // Here the lit word differs from the clicked one, which shows that the face moves its own
    // `character` as well as reporting the pick.
    face->character = 0;
    facekit::click (*face, centreOf (l.characterWords[3]));
    EXPECT_EQ (face->character, 3);

    const std::pair<juce::Rectangle<int>, const char*> channels[] = { { l.stereoWord, "stereo" }, { l.midWord, "mid" }, { l.sideWord, "side" } };

    for (const auto& [word, name] : channels)
    {
        facekit::click (*face, centreOf (word));
        EXPECT_EQ (log.last(), juce::String ("mode ") + name);
        EXPECT_EQ (face->mode, name);
        facekit::click (*face, centreOf (word));   // lit: sent again
        // The log is not cleared between channels, but each name differs, so two entries per name
        // are exactly the two clicks above.
        EXPECT_EQ (log.count (juce::String ("mode ") + name), 2);
    }

    log.clear();
    // A press on a word that travels four pixels before its release is not taken as a click, so
    // nothing is sent.
    facekit::drag (*face, centreOf (l.characterWords[1]), centreOf (l.characterWords[1]) + juce::Point<float> (4.0f, 0.0f));
    EXPECT_TRUE (log.lines.empty());

    // Tips: nothing outside hero, the table's texts in it.
    const auto dot = face->handlePos (false).toInt();
    // Six pixels in and three up from the corner of the history, clear of the threshold bar, so
    // the tip read below is the plot's own and not the bar's.
    const juce::Point<int> historySpot (l.historyPlot.getX() + 6, l.historyPlot.getBottom() - 3);
    const juce::Point<int> meterSpot = l.meterCard.getCentre();

    for (const auto p : { l.characterWords[0].getCentre(), l.sideWord.getCentre(), dot, historySpot, meterSpot })
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());

    face->hero = true;
    // The extra decimal shows the rounding in the tips: -12.34 must read as "-12.3 dB" on the dot
    // and on the bar alike.
    face->threshold = -12.34;
    // The areas are read again after `hero` changes, so the checks do not assume that both states
    // share one layout.
    const auto hl = face->layout();
    EXPECT_EQ (face->tooltipAt (hl.characterWords[0].getCentre()),
               juce::String::fromUTF8 ("CLEAN — the compressor's character. Picking one sets the ratio, attack, release and knee it is heard at."));
    EXPECT_EQ (face->tooltipAt (hl.sideWord.getCentre()), juce::String::fromUTF8 ("SIDE — compress the sides."));
    EXPECT_EQ (face->tooltipAt (hl.stereoWord.getCentre()), juce::String::fromUTF8 ("STEREO — compress left and right together."));
    EXPECT_EQ (face->tooltipAt (historySpot),
               "The last seven seconds: the input, the output (the line), the reduction (red) and the threshold. The wheel sets the ratio.");
    EXPECT_EQ (face->tooltipAt (meterSpot), "Gain reduction now, and the input and output levels.");
    EXPECT_EQ (face->tooltipAt (face->handlePos (false).toInt()), "Threshold -12.3 dB. Drag to move it, double-click for -18 dB.");
    EXPECT_EQ (face->tooltipAt (face->handlePos (true).toInt()), "Threshold -12.3 dB. Drag to move it, double-click for -18 dB.");
    EXPECT_EQ (face->tooltipAt ({ hl.lawPlot.getX() + 3, hl.lawPlot.getY() + 3 }), "The law: output level against input. The wheel sets the ratio.");
    EXPECT_EQ (face->zoneTipAt (meterSpot), face->tooltipAt (meterSpot));
}

TEST_F (DawFaceComp, ThresholdDragsMoveFortyEightDecibelsAPlot)
{
    makeFace (900, 300);
    const auto l = face->layout();
    // Below 16 px of width the law plot ignores drags, so the rest of this test would mean nothing
    // on a narrower plot.
    ASSERT_GE (l.lawPlot.getWidth(), 16);

    // The drag adds to the value held at the press. One plot width is 48 dB, so four even steps of
    // 12 dB give -42, -30, -18 and -6, and the release sends -6 once more as the final edit: five
    // entries in all.
    face->threshold = -54.0;
    const auto from = face->handlePos (false);
    facekit::drag (*face, from, from + juce::Point<float> ((float) l.lawPlot.getWidth(), 0.0f), 4);
    EXPECT_EQ (log.count ("threshold"), 5);
    EXPECT_EQ (log.count ("threshold -6.0 final"), 1);
    EXPECT_EQ (log.lines[0], "threshold -42.0 step");
    EXPECT_EQ (log.last(), "threshold -6.0 final");
    EXPECT_FALSE (face->dragging);

    log.clear();
    // Forty pixels left of the bar's handle is still on the line, and lineHit confirms that the
    // bar can be grabbed away from its handle.
    const auto bar = face->handlePos (true) - juce::Point<float> (40.0f, 0.0f);
    ASSERT_TRUE (face->lineHit (bar));
    facekit::drag (*face, bar, bar - juce::Point<float> (0.0f, (float) l.historyPlot.getHeight() * 0.5f), 2);
    EXPECT_EQ (log.last(), "threshold 0.0 final");   // -6 + 24 clamped to 0
    // The first of the two steps is a quarter of the plot height, or 12 dB. From -6 that would be
    // +6, so the limit of 0 already holds before the drag is complete.
    EXPECT_EQ (log.lines[0], "threshold 0.0 step");

    log.clear();
    face->threshold = -30.0;
    // This grabs the same bar near the left edge of the history. Dragging down lowers the
    // threshold, the opposite of the upward drag before it.
    const auto bar2 = juce::Point<float> ((float) l.historyPlot.getX() + 20.0f, face->handlePos (true).y);
    facekit::drag (*face, bar2, bar2 + juce::Point<float> (0.0f, (float) l.historyPlot.getHeight()), 3);
    EXPECT_EQ (log.last(), "threshold -60.0 final");   // -30 - 48 clamped to -60

    // While a drag runs the live feed leaves the threshold alone.
    face->threshold = -20.0;
    const auto dot = face->handlePos (false);
    // The press is sent without a release, so the face stays in its dragging state while the live
    // value arrives.
    face->mouseDown (facekit::event (*face, dot, dot));
    ASSERT_TRUE (face->dragging);
    face->setLiveParam ("mid_threshold_db", -3.0);
    EXPECT_EQ (face->threshold, -20.0);
    face->mouseUp (facekit::event (*face, dot, dot, 1, false, {}));
    // The same call as during the drag now goes through, so the release is what lifts the lock.
    // Keys with the "mid_" and the "side_" prefix both land in the face's single set of values.
    face->setLiveParam ("mid_threshold_db", -3.0);
    EXPECT_EQ (face->threshold, -3.0);
    face->setLiveParam ("side_makeup_db", 4.0);
    EXPECT_EQ (face->makeup, 4.0);

    // A law plot under 16 px ignores the drag; the release still commits what is held.
    makeFace (400, 60);
    // Confirms that this size really gives the narrow law plot. Without that, the single entry
    // expected below would test an ordinary drag.
    ASSERT_LT (face->layout().lawPlot.getWidth(), 16);
    const auto small = face->handlePos (false);
    facekit::drag (*face, small, small + juce::Point<float> (30.0f, 0.0f), 3);
    // No step is logged, and the release alone sends the fresh face's untouched threshold of -18.
    EXPECT_EQ (log.count ("threshold"), 1);
    EXPECT_EQ (log.last(), "threshold -18.0 final");
}

TEST_F (DawFaceComp, TheWheelSetsTheRatioAndCommitsOnceItRests)
{
    makeFace (900, 300);
    const auto l = face->layout();
    const auto overLaw = centreOf (l.lawPlot);

    // One unit down takes the fresh face to 1.6. The step is not a fixed amount: half a unit adds
    // 0.3 at a ratio of 1.0, yet six whole units lift 1.6 to the limit of 10, where 0.6 a unit
    // would end at 5.2.
    facekit::wheel (*face, overLaw, 0.0f, -1.0f);
    EXPECT_NEAR (face->ratio, 1.6, 1.0e-9);
    EXPECT_EQ (log.last(), "ratio 1.60 step");

    for (int i = 0; i < 6; ++i)
        facekit::wheel (*face, centreOf (l.historyPlot), 0.0f, 1.0f);

    EXPECT_EQ (face->ratio, 10.0);

    for (int i = 0; i < 6; ++i)
        facekit::wheel (*face, overLaw, 0.0f, -1.0f);

    // Six units down from 10 end on the lower limit of 1.0, so the half unit that follows starts
    // from a known value.
    EXPECT_EQ (face->ratio, 1.0);
    facekit::wheel (*face, overLaw, 0.0f, 0.5f);
    // Taken right after the last step that counts, so the wait measured further down cannot come
    // out longer than it was.
    const auto lastStep = juce::Time::getMillisecondCounterHiRes();
    EXPECT_NEAR (face->ratio, 1.3, 1.0e-9);
    // One step down, six up, six down and the half unit make 14. Steps that leave the ratio
    // sitting on a limit are therefore logged too.
    EXPECT_EQ (log.count ("ratio"), 14);
    EXPECT_EQ (log.count ("ratio 1.30 final"), 0);

    // Sideways wheel movement and wheels outside the plots change nothing.
    facekit::wheel (*face, overLaw, 1.0f, 0.3f);
    facekit::wheel (*face, centreOf (l.meterCard), 0.0f, 1.0f);
    EXPECT_NEAR (face->ratio, 1.3, 1.0e-9);
    EXPECT_EQ (log.count ("ratio"), 14);

    // While the run lasts the feed leaves the ratio alone; then one final edit comes.
    ASSERT_TRUE (face->wheelRunning());
    face->setLiveParam ("ratio", 7.0);
    EXPECT_NEAR (face->ratio, 1.3, 1.0e-9);
    // The closing edit arrives only while messages are being handled, so the test pumps them, for
    // five seconds at most. The count then goes from 14 to 15, which rules out a second final edit
    // up to that point.
    ASSERT_TRUE (facekit::pumpUntil ([this] { return log.count ("ratio 1.30 final") == 1; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastStep, 300.0);
    EXPECT_EQ (log.count ("ratio"), 15);
    EXPECT_FALSE (face->wheelRunning());
    // Once the run is over the feed may write the ratio again, here through the key of the side
    // half.
    face->setLiveParam ("side_ratio", 7.0);
    EXPECT_EQ (face->ratio, 7.0);
}

TEST_F (DawFaceComp, DoubleClicksResetOrZoomAndClicksElsewhereGoToTheBox)
{
    makeFace (900, 300);
    // Any value other than -18 would do: it makes the reset visible and shows that the
    // double-click sends it as a final edit.
    face->threshold = -7.0;
    facekit::doubleClick (*face, face->handlePos (false));
    EXPECT_EQ (face->threshold, -18.0);
    EXPECT_EQ (log.last(), "threshold -18.0 final");

    face->threshold = -7.0;
    facekit::doubleClick (*face, face->handlePos (true) - juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (face->threshold, -18.0);

    log.clear();
    // With no threshold callback the dot has nothing to reset, so the same double-click zooms and
    // leaves the value at -7.
    face->onThreshold = nullptr;
    face->threshold = -7.0;
    facekit::doubleClick (*face, face->handlePos (false));
    EXPECT_EQ (face->threshold, -7.0);
    EXPECT_EQ (log.last(), "zoom");

    const auto l = face->layout();
    const juce::Point<int> pad (2, 2);
    // A point between the last character word and STEREO. The check that follows makes sure the
    // gap is wide enough for the point not to land on a word.
    const juce::Point<int> headerGap (l.characterWords[5].getRight() + 20, l.header.getCentreY());
    ASSERT_LT (headerGap.x, l.stereoWord.getX());

    for (const auto p : { pad, headerGap })
    {
        // Where hitTest returns false, JUCE passes the mouse to whatever lies behind, here the
        // box. The double-clicks are sent straight to the face and so still zoom: these two and
        // the one on the dot make three.
        EXPECT_FALSE (face->hitTest (p.x, p.y)) << p.toString();
        facekit::doubleClick (*face, p.toFloat());
    }

    EXPECT_EQ (log.count ("zoom"), 3);

    for (const auto p : { l.lawPlot.getCentre(), l.historyPlot.getCentre(), l.meterCard.getCentre(), l.midWord.getCentre(),
                          face->handlePos (false).toInt() })
        EXPECT_TRUE (face->hitTest (p.x, p.y)) << p.toString();
}

TEST_F (DawFaceComp, SamplesFillTheHistoriesAndTheHalvesChooseTheReadings)
{
    makeFace (600, 240);

    // The arguments are the input, the reduction, the side's reduction and the side's input. Each
    // sample has its own reduction, so the ends of the history tell which samples were kept.
    for (int i = 0; i < 250; ++i)
        face->addSample (-10.0f, -(float) i / 100.0f, -0.5f, -40.0f);

    EXPECT_EQ (face->grHistory.size(), 220);
    EXPECT_EQ (face->grSideHistory.size(), 220);
    EXPECT_EQ (face->inputHistory.size(), 220);
    // The histories hold 220 samples and drop the oldest. Of 250, the first 30 are gone, so the
    // front is sample 30 at -0.30 and the back is sample 249 at -2.49.
    EXPECT_FLOAT_EQ (face->grHistory.getFirst(), -0.3f);
    EXPECT_FLOAT_EQ (face->grHistory.getLast(), -2.49f);

    face->enabled = false;
    // A sample that reaches a disabled face empties all three histories instead of adding to them.
    face->addSample (-10.0f, -3.0f, 0.0f, -120.0f);
    EXPECT_TRUE (face->grHistory.isEmpty());
    EXPECT_TRUE (face->grSideHistory.isEmpty());
    EXPECT_TRUE (face->inputHistory.isEmpty());

    face->enabled = true;
    // The kept input falls by at most 1.8 dB a sample but rises at once: -30 followed by -50 gives
    // -31.8, then -33.6, and the next -20 is taken as it is.
    face->addSample (-30.0f, 0.0f, 0.0f, -120.0f);
    face->addSample (-50.0f, 0.0f, 0.0f, -120.0f);
    face->addSample (-50.0f, 0.0f, 0.0f, -120.0f);
    face->addSample (-20.0f, 0.0f, 0.0f, -120.0f);
    ASSERT_EQ (face->inputHistory.size(), 4);
    EXPECT_FLOAT_EQ (face->inputHistory[0], -30.0f);
    EXPECT_FLOAT_EQ (face->inputHistory[1], -31.8f);
    EXPECT_NEAR (face->inputHistory[2], -33.6f, 1.0e-4);
    EXPECT_FLOAT_EQ (face->inputHistory[3], -20.0f);

    // Side mode reads the side half only when the entry has its halves.
    struct Case { bool halves; const char* mode; float input; const char* gr; };
    // The four arguments of the samples below all differ, so the values expected here show which
    // half was read: -20 and -6 belong to the side, -10 and -3 to the other reading.
    const Case cases[] = { { true, "side", -20.0f, "-6.0" }, { false, "side", -10.0f, "-3.0" }, { true, "mid", -10.0f, "-3.0" } };

    for (const auto& c : cases)
    {
        makeFace (600, 240);
        face->params = faceCompEntry (c.halves);
        face->mode = c.mode;
        const auto repaints = facekit::countRepaints (*face);
        // Read after the counter is installed, because installing it asks for a repaint of its
        // own.
        const auto before = *repaints;
        face->addSample (-10.0f, -3.0f, -6.0f, -20.0f);
        face->addSample (-10.0f, -3.0f, -6.0f, -20.0f);
        EXPECT_EQ (*repaints - before, 2);   // every sample repaints
        face->setCachedComponentImage (nullptr);
        EXPECT_FLOAT_EQ (face->inputHistory.getLast(), c.input) << c.mode << c.halves;
        const auto texts = facekit::paintedTexts (*face);
        const auto* gr = facekit::find (texts, c.gr);
        // Stops the test before the next line would read through a null pointer when the text was
        // not painted.
        ASSERT_NE (gr, nullptr) << c.mode << c.halves;
        EXPECT_TRUE (face->layout().grValue.contains (gr->area.getCentre()));
    }
}

TEST_F (DawFaceComp, TheLawTheDotsAndTheDeckFollowTheSettings)
{
    makeFace (900, 300, true);

    // The law's points come from the chain engine's static law of the face's style and knee.
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("style", 2);
    entry->setProperty ("knee_db", 6.0);
    entry->setProperty ("mix", 0.5);
    face->params = juce::var (entry);
    const auto g = monitorchain::compStaticDb (2, -20.0f, 4.0f, 6.0f, 10.0f);
    // The expected output is a parallel mix worked out in amplitude. The compressed path carries 3
    // dB of makeup plus the reduction `g`, is weighted by the mix of 0.5 and added to half of the
    // dry signal. The sum goes back to decibels on top of the -10 dB input.
    const auto expected = -10.0 + 20.0 * std::log10 (0.5 * std::pow (10.0, (3.0 + g) / 20.0) + 0.5);
    EXPECT_NEAR (compFaceLawOut (face->params, "stereo", -20.0, 4.0, 3.0, -10.0), expected, 1.0e-9);
    // At exactly -3 the makeup would cancel the reduction and the output would equal the input
    // whatever the mix. A lower value makes sure the formula is really put to the test.
    EXPECT_LT (g, -3.0f);

    // Thresholds beyond the axis put the dots at its ends; the tip and the tag keep the value.
    const auto l = face->layout();
    face->params = juce::var();
    face->threshold = 0.0;
    const auto atTop = face->handlePos (false);
    face->threshold = 6.0;
    EXPECT_EQ (face->handlePos (false), atTop);
    EXPECT_FLOAT_EQ (face->handlePos (true).y, (float) l.historyPlot.getY());
    EXPECT_TRUE (face->tooltipAt (face->handlePos (false).toInt()).startsWith ("Threshold 6.0 dB."));

    face->threshold = -60.0;
    // The dot lies on both axes of the law, so the low end puts it in the bottom left corner. On
    // the history only the height changes.
    EXPECT_EQ (face->handlePos (false), juce::Point<float> ((float) l.lawPlot.getX(), (float) l.lawPlot.getBottom()));
    EXPECT_FLOAT_EQ (face->handlePos (true).y, (float) l.historyPlot.getBottom());
    const auto dot = face->handlePos (false);
    face->mouseDown (facekit::event (*face, dot, dot));
    ASSERT_TRUE (face->dragging);
    // The tag with the value is painted only while the threshold is held, so it must be there
    // between the press and the release and gone afterwards.
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "-60.0"), nullptr);
    face->mouseUp (facekit::event (*face, dot, dot, 1, false, {}));
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "-60.0"), nullptr);

    // One sample: the ladders show it.
    face->threshold = -18.0;
    // The threshold is set before the first picture, so the new sample is the only change between
    // the two.
    const auto before = facekit::paint (*face).image;
    face->addSample (-3.0f, -2.0f, 0.0f, -120.0f);
    const auto after = facekit::paint (*face).image;
    bool ladderChanged = false;

    // Comparing the whole centre column of the input ladder avoids assuming how high the level
    // reaches.
    for (int y = l.inLadder.getY(); y < l.inLadder.getBottom(); ++y)
        ladderChanged = ladderChanged || before.getPixelAt (l.inLadder.getCentreX(), y) != after.getPixelAt (l.inLadder.getCentreX(), y);

    EXPECT_TRUE (ladderChanged);

    // The deck: the compressor's keys first in their order, then the others, in equal columns.
    makeFace (600, 240);
    // The keys are handed over out of order on purpose of the check: the slots must come back in
    // the order of the list below, each with its own caption.
    const juce::StringArray keys { "mix", "lookahead_ms", "attack_ms", "ratio", "threshold_db", "release_ms", "knee_db", "makeup_db" };
    const juce::StringArray captions { "MIX", "LOOK", "ATTACK", "RATIO", "THRESH", "RELEASE", "KNEE", "MAKEUP" };
    facekit::fillDeck (*face, keys, captions, [] (const juce::String& key) { return key == "ratio" ? juce::String ("AUTO") : juce::String ("12.4"); });
    const auto slots = face->faceSlots();
    const juce::StringArray order { "threshold_db", "ratio", "attack_ms", "release_ms", "knee_db", "makeup_db", "mix", "lookahead_ms" };
    ASSERT_EQ (slots.size(), order.size());
    const auto deck = face->layout().deck;
    ASSERT_FALSE (deck.isEmpty());
    // Whole-number division: pixels that do not divide evenly stay unused at the right, and the
    // expected columns must be cut the same way.
    const int column = deck.getWidth() / order.size();

    for (int i = 0; i < order.size(); ++i)
    {
        const auto expectedSlot = faceColumn (order[i], captions[keys.indexOf (order[i])],
                                              { deck.getX() + i * column, deck.getY(), column, deck.getHeight() },
                                              face->layout().deckKnob, face->layout().deckCaptionHeight, face->layout().deckValueHeight);
        EXPECT_EQ (slots[i].key, order[i]);
        EXPECT_EQ (slots[i].caption, expectedSlot.caption);
        EXPECT_EQ (slots[i].knobArea, expectedSlot.knobArea) << i;
        EXPECT_EQ (slots[i].valueArea, expectedSlot.valueArea) << i;
        EXPECT_EQ (slots[i].captionArea, expectedSlot.captionArea) << i;
    }

    const auto texts = facekit::paintedTexts (*face);
    const auto* autoText = facekit::find (texts, "AUTO");
    ASSERT_NE (autoText, nullptr);
    // Text that is not a number is painted unchanged, and it must sit in the second slot because
    // the ratio comes second in the deck.
    EXPECT_EQ (autoText->area, slots[1].valueArea);
    // The same raw "12.4" is shown by the rules of its key: times are rounded to whole
    // milliseconds, decibels keep one decimal.
    EXPECT_NE (facekit::find (texts, "12 ms"), nullptr);   // 12.4 in the deck's units
    EXPECT_NE (facekit::find (texts, "12.4 dB"), nullptr);
}

TEST_F (DawFaceComp, AHeroFacePaintsItsSpokenTexts)
{
    makeFace (1200, 480, true);

    for (int i = 0; i < 40; ++i)
        face->addSample (-12.0f, -4.0f, 0.0f, -120.0f);

    const auto texts = facekit::paintedTexts (*face);

    for (const auto& word : compCharacterWords())
        EXPECT_NE (facekit::find (texts, word), nullptr) << word;

    for (const char* word : { "STEREO", "MID", "SIDE", "GR", "IN", "OUT", "-4.0" })
        EXPECT_NE (facekit::find (texts, word), nullptr) << word;

    const auto* gr = facekit::find (texts, "GR");
    ASSERT_NE (gr, nullptr);
    // The tip is looked up at the centre of the painted text, so a text and its explanation must
    // cover the same spot.
    EXPECT_EQ (face->zoneTipAt (gr->area.getCentre()), "Gain reduction now, and the input and output levels.");
    EXPECT_EQ (face->zoneTipAt (facekit::find (texts, "SIDE")->area.getCentre()),
               juce::String::fromUTF8 ("SIDE — compress the sides."));
}

TEST_F (DawFaceComp, HoverLightsTheWordUnderThePointer)
{
    makeFace (900, 300);
    const auto l = face->layout();
    face->mouseMove (facekit::event (*face, centreOf (l.midWord), centreOf (l.midWord), 0, false, {}));
    // Channel words continue the numbering of the six character words, which puts MID at 7. That
    // leaves -1 for a pointer that is over no word.
    EXPECT_EQ (face->hoverWord, 7);
    EXPECT_EQ (face->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    face->mouseMove (facekit::event (*face, centreOf (l.characterWords[2]), centreOf (l.characterWords[2]), 0, false, {}));
    EXPECT_EQ (face->hoverWord, 2);
    face->mouseMove (facekit::event (*face, { 2.0f, 2.0f }, { 2.0f, 2.0f }, 0, false, {}));
    EXPECT_EQ (face->hoverWord, -1);
    EXPECT_EQ (face->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // The dot is no word, yet it shows the hand as well because it can be dragged.
    face->mouseMove (facekit::event (*face, face->handlePos (false), face->handlePos (false), 0, false, {}));
    EXPECT_EQ (face->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Set by hand so that the exit has something to clear, since the earlier moves had already
    // brought it back to -1.
    face->hoverWord = 4;
    face->mouseExit (facekit::event (*face, { 2.0f, 2.0f }, { 2.0f, 2.0f }, 0, false, {}));
    EXPECT_EQ (face->hoverWord, -1);
}
