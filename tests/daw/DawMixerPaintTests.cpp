// How a strip looks, read off painted pictures: its colour rules, the IN and OUT pills, the
// gain reduction, the RMS body, the scale, the name under the rename field, the outlines, the
// FROZEN tag, the compact captions, the VCA's scale, the master's card, the history wall and
// the assistant's glow on the strip and its chips.
#include "tests/support/MixerPaintFixture.h"

#include "daw/mixer/StripPainters.h"

#include "engine/model/EditTracks.h"

using namespace app_mixer_paint;

namespace
{
    class DawMixerPaint : public PaintTest
    {
    protected:
        /** Where the peak-bar painter puts a pill's bar, as it computes it. */
        struct Pill
        {
            int barX = 0, barWidth = 0, barY = 0, numberX = 0, numberWidth = 0, captionX = 0;
        };

        static Pill pillOf (const ChannelStrip& s, juce::Rectangle<int> area)
        {
            Pill p;
            const int inset = juce::roundToInt (area.getHeight() * 0.3f);
            int cx = area.getX() + inset, cw = juce::jmax (area.getWidth() - 2 * inset, 0);
            p.captionX = cx;

            if (s.compactionLevel < 5)
            {
                const int k = juce::jmin (cw, 17);
                cx += k;
                cw -= k;
            }

            const int r = juce::jmin (cw / 2, 34);
            p.numberX = cx + cw - r;
            p.numberWidth = r;
            p.barX = cx;
            p.barWidth = cw - r - 4;
            p.barY = area.getY() + (area.getHeight() - 4) / 2;
            return p;
        }
    };
}

TEST_F (DawMixerPaint, TheColourRules)
{
    // The head ink.
    struct Ink { juce::uint32 head, ink; };
    for (auto c : { Ink { 0xffffffff, 0xff141618 }, Ink { 0xff000000, 0xffffffff }, Ink { 0xff808080, 0xff141618 } })
        EXPECT_EQ (ChannelStrip::headInk (juce::Colour (c.head)).getARGB(), c.ink) << juce::String::toHexString ((int) c.head);

    // The master with a master track of no colour takes the accent.
    auto master = masterStrip();
    master->masterTrack = ret;   // stands for the edit's master track
    ret->setColour (juce::Colours::transparentBlack);
    EXPECT_EQ (master->rawHeadColour(), PelPalette::accent);

    // A track of no colour inside a group takes the group's, darkened.
    auto kickStrip = trackStrip (kick, kickChain);
    kick->setColour (juce::Colours::transparentBlack);
    drums->setColour (juce::Colour (0xff3070d0));
    kickStrip->groupTrack = drums;
    EXPECT_EQ (kickStrip->rawHeadColour(), juce::Colour (0xff3070d0).darker (0.15f));

    // A dark strip's head stripe is nearly grey and dimmed to 0.8 of the lit one.
    lead->setColour (juce::Colour (0xffff0000));
    auto s = leadStrip();
    place (*s);
    const juce::Point<int> at (s->getWidth() - 6, 14);
    const auto lit = picture (*s).getPixelAt (at.x, at.y);
    s->setDisplayActive (false);
    const auto dark = picture (*s).getPixelAt (at.x, at.y);
    EXPECT_GT (lit.getSaturation(), 0.8f);
    EXPECT_NEAR (dark.getSaturation(), 0.06f, 0.015f);
    EXPECT_NEAR (dark.getBrightness() / lit.getBrightness(), 0.8f, 0.02f);

    // Black is brightened in steps of 0.25 until it reads, eight at most.
    const auto ink = inkOnStripSlab (juce::Colours::black, 0.46f);
    std::vector<juce::Colour> steps { juce::Colours::black };
    while (steps.size() < 9)
        steps.push_back (steps.back().brighter (0.25f));
    const auto found = std::find (steps.begin(), steps.end(), ink);
    ASSERT_NE (found, steps.end()) << "black brightened by 0.25 at most eight times";
    const auto k = (size_t) (found - steps.begin());
    for (size_t i = 0; i < k; ++i)
        EXPECT_LT (steps[i].getPerceivedBrightness(), 0.46f) << "stopped late at " << k;
    EXPECT_TRUE (k == 8 || ink.getPerceivedBrightness() >= 0.46f) << k;

    // The lamp takes the head ink for both states and loses its bright ink.
    s->setDisplayActive (true);
    s->powerLamp.brightInk = true;
    s->updateLampBar();
    EXPECT_FALSE (s->powerLamp.brightInk);
    EXPECT_EQ (s->powerLamp.offInk, ChannelStrip::headInk (s->selectedHeadColour()));
    EXPECT_EQ (s->powerLamp.onInk, s->powerLamp.offInk);
}

TEST_F (DawMixerPaint, ThePillsGainReductionAndRmsBody)
{
    auto s = leadStrip();
    place (*s);
    ASSERT_FALSE (s->inBarArea.isEmpty());
    ASSERT_FALSE (s->outBarArea.isEmpty());
    ASSERT_LT (s->compactionLevel, 5);
    const auto in = pillOf (*s, s->inBarArea), out = pillOf (*s, s->outBarArea);
    const juce::Colour numberLight (0xffe8ecef), numberRed (0xffe05c5c);

    // The IN pill by level: the bar's colour halfway along its fill, the number's colour.
    struct Case { float db; bool bar; juce::uint32 barColour, number; };
    for (auto c : { Case { -100.0f, false, 0, 0xffe8ecef }, Case { 0.0f, true, 0xffe8913a, 0xffe8ecef },
                    Case { 0.1f, true, 0xffe0524c, 0xffe05c5c } })
    {
        s->inPeak = c.db;
        const auto image = picture (*s);
        const juce::Rectangle<int> barRow (in.barX, in.barY + 1, in.barWidth, 2);
        const juce::Rectangle<int> number (in.numberX, s->inBarArea.getY(), in.numberWidth, s->inBarArea.getHeight());

        if (c.bar)
        {
            const int fill = (int) (mixerlooks::dbPosition (c.db) * (float) in.barWidth);
            EXPECT_EQ (image.getPixelAt (in.barX + fill / 2, in.barY + 2).getARGB(), c.barColour) << c.db;
        }
        else
        {
            EXPECT_EQ (count (image, barRow, [] (juce::Colour p) { return p.getBrightness() > 0.3f; }), 0) << "no bar at " << c.db;
        }

        EXPECT_GT (near (image, number, juce::Colour (c.number), 10), 0) << "number at " << c.db;
        EXPECT_EQ (near (image, number, c.number == 0xffe8ecef ? numberRed : numberLight, 10), 0) << "number at " << c.db;
    }

    // The clip latch shows its mark at the OUT bar's right end, never on the IN pill.
    s->inPeak = s->outPeak = -20.0f;
    s->clipLatched = true;
    auto image = picture (*s);
    EXPECT_EQ (image.getPixelAt (out.barX + out.barWidth - 2, out.barY + 2).getARGB(), numberRed.getARGB());
    EXPECT_GT (distance (image.getPixelAt (in.barX + in.barWidth - 2, in.barY + 2), numberRed), 60);
    s->clipLatched = false;

    // Gain reduction: a well alone at 0.05 dB; 18 dB fills the span.
    ASSERT_TRUE (s->chipsShowGr);
    ASSERT_FALSE (s->grArea.isEmpty());
    const auto gr = s->grArea;
    const int top = gr.getY() + 6, span = gr.getHeight() - 12;
    struct Gr { float db; float filled; };
    for (auto c : { Gr { 0.05f, 0.0f }, Gr { 9.0f, 0.5f }, Gr { 30.0f, 1.0f } })
    {
        s->gainReductionDb = c.db;
        image = picture (*s);
        const auto column = gr.withTrimmedLeft (2).withWidth (1);
        auto amberRows = [&] (int from, int to) { return count (image, column.withY (from).withBottom (to), amberish); };

        if (c.filled == 0.0f)
        {
            EXPECT_EQ (amberRows (gr.getY(), gr.getBottom()), 0) << c.db;
            continue;
        }

        const int bottom = top + (int) (span * c.filled);
        EXPECT_GT (amberRows (top, top + 4), 2) << "the first block at " << c.db;
        EXPECT_GT (amberRows (bottom - 10, bottom), 2) << "blocks down to the fill at " << c.db;
        EXPECT_EQ (amberRows (bottom + 2, gr.getBottom()), 0) << "nothing below the fill at " << c.db;
    }
    s->gainReductionDb = 0.0f;

    // The RMS body is drawn above -59 dB only (the peaks at the floor draw no bars).
    s->fader.setVisible (false);
    s->rmsL = s->rmsR = -100.0f;
    const auto none = picture (*s);
    s->rmsL = s->rmsR = -59.0f;
    const auto at59 = picture (*s);
    s->rmsL = s->rmsR = -20.0f;
    const auto at20 = picture (*s);
    auto differing = [&] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = s->meterArea.getY(); y < s->meterArea.getBottom(); ++y)
            for (int x = s->meterArea.getX(); x < s->meterArea.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    EXPECT_EQ (differing (none, at59), 0);
    EXPECT_GT (differing (none, at20), 100);
}

TEST_F (DawMixerPaint, TheMeterScaleDropsCrowdedMarks)
{
    struct Case { int height, margin; };
    for (auto c : { Case { 400, 6 }, Case { 120, 6 }, Case { 60, 0 }, Case { 30, 6 } })
    {
        const juce::Rectangle<int> meter (10, 20, 40, c.height);
        const auto marks = ChannelStrip::meterScaleMarks (meter, c.margin);
        ASSERT_FALSE (marks.empty());
        EXPECT_EQ (marks.front().first, 0) << "0 dB first at " << c.height;
        const float base = (float) (meter.getBottom() - c.margin), span = (float) (c.height - 2 * c.margin);

        for (int v : { 0, 6, -6, -12, -18, -24, -36, -48, -60 })
        {
            const int row = juce::roundToInt (base - span * mixerlooks::dbPosition (v));
            bool drawn = false, crowded = false;
            for (const auto& [db, y] : marks)
            {
                drawn = drawn || db == v;
                crowded = crowded || (db != v && std::abs (y - row) <= 12);
            }
            if (drawn)
                for (const auto& [db, y] : marks)
                    EXPECT_TRUE (db == v || std::abs (y - row) > 12) << v << " and " << db << " at " << c.height;
            else
                EXPECT_TRUE (crowded) << v << " dropped without a neighbour at " << c.height;
        }
    }
    EXPECT_EQ (ChannelStrip::meterScaleMarks ({ 0, 0, 40, 400 }, 6).size(), 9u) << "a tall meter keeps them all";
}

TEST_F (DawMixerPaint, NameOutlinesDropFrozenAndCompaction)
{
    auto s = leadStrip();
    place (*s);
    s->onRename = [] (const juce::String&) {};
    const auto nameArea = s->headBarLayout()[4];

    // Under the rename field the name is not painted: the name area is as with no name.
    auto paintOnly = [] (ChannelStrip& strip)
    {
        juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
        juce::Graphics g (image);
        strip.paint (g);
        return image;
    };
    const auto named = paintOnly (*s);
    s->startRename();
    ASSERT_TRUE (s->isRenaming());
    const auto renaming = paintOnly (*s);
    s->renameField().cancel();
    s->displayName = {};
    const auto unnamed = paintOnly (*s);
    s->displayName = "Lead Vox";
    auto same = [&nameArea] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = nameArea.getY(); y < nameArea.getBottom(); ++y)
            for (int x = nameArea.getX(); x < nameArea.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_FALSE (same (named, unnamed));
    EXPECT_TRUE (same (renaming, unnamed));

    // The selection outline: brighter when focused; the drop highlight in the accent.
    const juce::Point<int> edge (3, 300);
    const auto plain = picture (*s).getPixelAt (edge.x, edge.y);
    s->selected = true;
    const auto selected = picture (*s).getPixelAt (edge.x, edge.y);
    s->focused = true;
    const auto focused = picture (*s).getPixelAt (edge.x, edge.y);
    EXPECT_GT (selected.getBrightness(), plain.getBrightness() + 0.1f);
    EXPECT_GT (focused.getBrightness(), selected.getBrightness() + 0.1f);
    EXPECT_LT (focused.getSaturation(), 0.1f) << "white";
    s->selected = s->focused = false;
    s->dropHover = true;
    EXPECT_LE (distance (picture (*s).getPixelAt (2, 300), PelPalette::accent), 40);
    s->dropHover = false;

    // A frozen strip: a black band on the -30 dB row with the tag in its colour.
    s->frozenBy = "bus:Drums";
    const auto m = s->meterArea;
    const float base = (float) (m.getBottom() - s->scaleMargin()), span = (float) (m.getHeight() - 2 * s->scaleMargin());
    const int bandY = (int) std::ceil (base - span * 30.0f / 66.0f - 6.0f);
    const auto frozen = picture (*s);
    EXPECT_GT (near (frozen, { m.getX(), bandY, m.getWidth(), 11 }, juce::Colour (0xff53dac2), 30), 5);
    EXPECT_LT (frozen.getPixelAt (m.getX() + 1, bandY + 1).getBrightness(), 0.15f);
    s->frozenBy = {};
    EXPECT_EQ (near (picture (*s), { m.getX(), bandY, m.getWidth(), 11 }, juce::Colour (0xff53dac2), 30), 0);

    // From compaction level 5 the pills and the VOL cell lose their captions.
    auto captionPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        return count (image, area, [] (juce::Colour c) { return c.getBrightness() > 0.4f; });
    };
    auto master = masterStrip();
    int compactHeight = 0;
    for (int height = 400; height >= 120 && compactHeight == 0; height -= 10)
    {
        place (*s, 1, height);
        place (*master, 1, height);
        if (s->compactionLevel >= 5 && master->compactionLevel >= 5)
            compactHeight = height;
    }
    ASSERT_GT (compactHeight, 0) << "no height compacts both strips to level 5";
    for (int height : { 600, compactHeight })
    {
        place (*s, 1, height);
        place (*master, 1, height);
        s->inPeak = -100.0f;
        ASSERT_FALSE (s->inBarArea.isEmpty()) << height;
        ASSERT_FALSE (master->readoutArea.isEmpty()) << height;
        const auto pill = pillOf (*s, s->inBarArea);
        const auto captionArea = juce::Rectangle<int> (pill.captionX, s->inBarArea.getY(), 17, s->inBarArea.getHeight());
        const auto box = master->readoutArea.reduced (2);
        const auto volCaption = box.withTop (box.getBottom() - juce::jmin (box.getHeight(), 10));
        const bool compact = height == compactHeight;
        EXPECT_EQ (captionPixels (picture (*s), captionArea) > 0, ! compact) << height;
        EXPECT_EQ (near (picture (*master), volCaption, PelPalette::textFaint, 20) > 0, ! compact)
            << "the grey caption under the green value at " << height;
    }
}

TEST_F (DawMixerPaint, TheVcaScaleMasterCardAndHistoryWall)
{
    // The VCA: its scale beside the fader, no meter.
    float gain = 0.0f;
    auto vca = vcaStrip (gain);
    vca->widthMode = 0;
    vca->setBounds (0, 0, 56, 500);
    vca->resized();
    EXPECT_TRUE (vca->meterArea.isEmpty());
    ASSERT_FALSE (vca->scaleArea.isEmpty());
    const auto vcaImage = picture (*vca);
    EXPECT_GT (count (vcaImage, vca->scaleArea, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }), 10);

    // The master's card is lit more than a track's at the same spot.
    auto master = masterStrip();
    auto kickStrip = trackStrip (kick, kickChain);
    place (*master);
    place (*kickStrip);
    EXPECT_GT (picture (*master).getPixelAt (3, 400).getBrightness(), picture (*kickStrip).getPixelAt (3, 400).getBrightness());

    // The history wall: the LCD background, the lines from the oldest entry on the left.
    auto s = leadStrip();
    place (*s);
    s->setLevelHistoryShown (true);
    ASSERT_FALSE (s->historyArea.isEmpty());
    const auto w = s->historyArea;
    const int zeroRow = w.getY() + (int) (w.getHeight() * 6.0f / 66.0f);
    const auto leftEnd = juce::Rectangle<int> (w.getX(), zeroRow, 4, w.getHeight() / 3);
    const auto rightEnd = juce::Rectangle<int> (w.getRight() - 4, zeroRow, 4, w.getHeight() / 3);
    const auto quiet = picture (*s);
    auto changed = [&quiet] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y) != quiet.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    EXPECT_EQ (picture (*s).getPixelAt (w.getX() + 3, w.getY() + 2), PelPalette::lcd);

    struct Case { int loudSlot; bool left; };
    for (auto c : { Case { 100, true }, Case { 99, false } })
    {
        std::fill (s->levelHistory.begin(), s->levelHistory.end(), -100.0f);
        std::fill (s->peakHistory.begin(), s->peakHistory.end(), -100.0f);
        s->historyIndex = 100;
        s->levelHistory[(size_t) c.loudSlot] = 0.0f;
        s->peakHistory[(size_t) c.loudSlot] = 0.0f;
        const auto image = picture (*s);
        EXPECT_EQ (changed (image, leftEnd) > 3, c.left) << c.loudSlot;
        EXPECT_EQ (changed (image, rightEnd) > 3, ! c.left) << c.loudSlot;
    }
}

TEST_F (DawMixerPaint, TheGlowLightsChipsAndRepaintsWhatGlows)
{
    leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "eq"}, {"type": "eq"}]})"));
    auto s = leadStrip();
    place (*s);
    ASSERT_EQ (s->chips.size(), 1u);
    ASSERT_EQ (s->chips[0].count, 3);
    const auto chip = s->chips[0].area;
    const juce::Point<int> lamp (chip.getX() + 8, juce::roundToInt (chip.getY() + chip.getHeight() * 0.5f));
    auto& glow = agentglow::Registry::global();
    const auto unlit = picture (*s).getPixelAt (lamp.x, lamp.y);
    EXPECT_FALSE (amberish (unlit));

    // Any of the three devices lights the chip.
    for (int n = 0; n < 3; ++n)
    {
        glow.forgetScope (nullptr);
        glow.touch ("device:Lead Vox:eq#" + juce::String (n), nullptr);
        EXPECT_TRUE (amberish (picture (*s).getPixelAt (lamp.x, lamp.y))) << n;
    }

    // The repaints of the session timer's sweep.
    juce::Array<juce::Rectangle<int>> repainted;
    s->onGlowRepaint = [&repainted] (juce::Rectangle<int> area) { repainted.add (area); };
    struct Case { const char* key; juce::Rectangle<int> area; };
    const Case cases[] = { { "track:Lead Vox", s->getLocalBounds() }, { "fader:Lead Vox", s->getLocalBounds() },
                           { "device:Lead Vox:eq#0", s->rackArea }, { "device:Lead Vox:eq#1", {} }, { "track:Kick", {} },
                           { nullptr, {} } };
    for (const auto& c : cases)
    {
        glow.forgetScope (nullptr);
        if (c.key != nullptr)
            glow.touch (c.key, nullptr);
        repainted.clear();
        s->repaintIfGlowing();
        if (c.area.isEmpty())
            EXPECT_TRUE (repainted.isEmpty()) << (c.key != nullptr ? c.key : "nothing");
        else
            EXPECT_EQ (repainted, juce::Array<juce::Rectangle<int>> (c.area)) << c.key;
    }
}

TEST_F (DawMixerPaint, TheKeptCardPictureFollowsTheRackTheThemeAndTheSize)
{
    // The card and what never moves on it are drawn once for every strip of one layout: a
    // strip whose rack, theme or size differs must not be shown another one's picture.
    auto lead = leadStrip();
    auto kickStrip = trackStrip (kick, kickChain);
    place (*lead);
    place (*kickStrip);
    ASSERT_FALSE (lead->chips.empty());
    ASSERT_EQ (lead->chips[0].area, lead->rackSlots[0]);
    ASSERT_TRUE (kickStrip->chips.empty());
    ASSERT_EQ (lead->rackSlots[0], kickStrip->rackSlots[0]);
    const auto slot = lead->rackSlots[0];
    const auto wellPixels = [&slot] (const juce::Image& image) { return near (image, slot.reduced (3), PelPalette::lcd, 2); };

    // An occupied slot is a dark well; the same slot empty on the other strip is not.
    const auto leadPicture = picture (*lead);
    EXPECT_GT (wellPixels (leadPicture), slot.getWidth() * slot.getHeight() / 4);
    EXPECT_LT (wellPixels (picture (*kickStrip)), slot.getWidth() * slot.getHeight() / 20);

    // Emptied, the lead's slot paints as the kick's does.
    leadChain->setChain (juce::JSON::parse (R"({"entries": []})"));
    lead->refreshChainChips (true);
    lead->resized();
    ASSERT_TRUE (lead->chips.empty());
    const auto emptied = picture (*lead), kickPicture = picture (*kickStrip);
    for (int y = slot.getY(); y < slot.getBottom(); ++y)
        for (int x = slot.getX(); x < slot.getRight(); ++x)
            ASSERT_EQ (emptied.getPixelAt (x, y), kickPicture.getPixelAt (x, y)) << x << ", " << y;

    // Another theme's display colour reaches the meter's wells.
    const juce::Point<int> inWell (kickStrip->meterArea.getX() + 2, kickStrip->meterArea.getY() + 10);
    PelPalette::setTheme (PelPalette::crimson);
    EXPECT_LE (distance (picture (*kickStrip).getPixelAt (inWell.x, inWell.y), PelPalette::lcd), 2);
    PelPalette::setTheme (PelPalette::jade);
    EXPECT_LE (distance (picture (*kickStrip).getPixelAt (inWell.x, inWell.y), PelPalette::lcd), 2);

    // A shorter strip gets a card of its own height.
    place (*kickStrip, 1, 500);
    const auto shorter = picture (*kickStrip);
    // Its last rows are the card's shadow, not the body of a taller card.
    EXPECT_LT (shorter.getPixelAt (kickStrip->getWidth() / 2, 499).getAlpha(), 255);
    EXPECT_EQ (shorter.getPixelAt (kickStrip->getWidth() / 2, 490).getAlpha(), 255);
    EXPECT_LE (distance (shorter.getPixelAt (inWell.x, inWell.y), PelPalette::lcd), 2);
}

TEST_F (DawMixerPaint, ScaleLabelsCarryTheirSigns)
{
    struct Case { int db; const char* label; };
    for (auto c : { Case { 6, "+6" }, Case { 0, "0" }, Case { -6, "\xe2\x88\x92" "6" }, Case { -12, "\xe2\x88\x92" "12" },
                    Case { -60, "\xe2\x88\x92" "60" } })
        EXPECT_EQ (ChannelStrip::scaleLabel (c.db), juce::String::fromUTF8 (c.label)) << c.db;

    // Squeezed at most to the painter's limit, the widest label fits the meter scale's box.
    const juce::Font font (11.0f);
    EXPECT_LE (font.getStringWidthFloat (ChannelStrip::scaleLabel (-48)) * 0.6f, 22.0f - 6.0f);
}
