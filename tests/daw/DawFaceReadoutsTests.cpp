// The EQ-family faces' readout helpers (texts, band colours, the readout card, the key strip)
// and the faces' band magnitude law.
#include "daw/devices/faces/FaceReadouts.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceReadouts : public qtest::TempHomeTest {};

    // Negative read-outs are written with the minus sign U+2212 and not the ASCII hyphen, so an
    // expected text typed with a hyphen would not match.
    juce::String faceReadoutsMinus (const char* rest)
    {
        return juce::String::charToString ((juce::juce_wchar) 0x2212) + rest;
    }

    // Paints the key strip on an image that reaches 10 pixels past the plot and returns the noted
    // labels. The shared recorder pointer is cleared before the local recorder goes away.
    facekit::Texts faceReadoutsKeyboard (juce::Rectangle<int> plot)
    {
        juce::Image image (juce::Image::ARGB, plot.getRight() + 10, plot.getBottom() + 10, true);
        juce::Graphics g (image);
        FaceTextRecorder recorder;
        FaceTextRecorder::current() = &recorder;
        hud::paintKeyboard (g, plot);
        FaceTextRecorder::current() = nullptr;
        return recorder.items;
    }
}

TEST_F (DawFaceReadouts, FrequencyGainAndNoteTexts)
{
    // Trailing zeros are dropped and at most two decimals kept. The unit is chosen before
    // rounding: 999.6 is still below 1000, so it reads 1000 Hz and not 1 kHz.
    const std::pair<double, const char*> freqs[] = { { 250.4, "250 Hz" },   { 1000.0, "1 kHz" },  { 1500.0, "1.5 kHz" },
                                                     { 2350.0, "2.35 kHz" }, { 12000.0, "12 kHz" }, { 999.6, "1000 Hz" },
                                                     { 10000.0, "10 kHz" },  { 20.0, "20 Hz" },     { 1234.5, "1.23 kHz" } };

    for (const auto& [hz, text] : freqs)
        EXPECT_EQ (hud::freqLabel (hz), text) << hz;

    EXPECT_EQ (hud::gainLabel (3.0), "+3.0 dB");
    EXPECT_EQ (hud::gainLabel (0.0), "+0.0 dB");
    EXPECT_EQ (hud::gainLabel (-1.5), faceReadoutsMinus ("1.5 dB"));
    // The sign follows the value and not the rounded digits, so -0.04 keeps its minus in front of
    // 0.0.
    EXPECT_EQ (hud::gainLabel (-0.04), faceReadoutsMinus ("0.0 dB"));

    // Zero and negative frequencies have no logarithm to take a note from, so they give an empty
    // name.
    EXPECT_EQ (noteName (0.0), "");
    EXPECT_EQ (noteName (-440.0), "");
    // Octaves count from C-2 at MIDI note 0, which puts note 60 at C3 and 440 Hz, note 69, at A3.
    EXPECT_EQ (noteName (261.6256), "C3");
    EXPECT_EQ (noteName (440.0), "A3");
    EXPECT_EQ (noteName (8.1758), "C-2");     // MIDI note 0
    // Below note 0 the octave must round down and not towards zero: note -1 is the B of octave -3,
    // and note -9 is pitch class 3, D#, of the same octave.
    EXPECT_EQ (noteName (7.7), "B-3");        // MIDI note -1
    EXPECT_EQ (noteName (5.0), "D#-3");       // MIDI note -9
    EXPECT_EQ (hud::noteLabel (440.0, true), "A3 +0c");
    EXPECT_EQ (hud::noteLabel (466.16, false), "A#3");
    EXPECT_EQ (hud::noteLabel (0.0, true), "");
    // A tenth of a semitone below 440 Hz is 10 cents flat, still nearest to A3, and is written
    // with the same minus sign as the gains.
    EXPECT_EQ (hud::noteLabel (440.0 * std::pow (2.0, -0.1 / 12.0), true), "A3 " + faceReadoutsMinus ("10c"));

    EXPECT_EQ (dynBandColour (0), juce::Colour (0xff49c9d6));
    // The palette has six colours and wraps both ways: -1 and -7 both land on entry 5, and 13 on
    // entry 1. A plain remainder would be negative for the first two.
    EXPECT_EQ (dynBandColour (6), dynBandColour (0));
    EXPECT_EQ (dynBandColour (-1), juce::Colour (0xff5b9be8));
    EXPECT_EQ (dynBandColour (-7), juce::Colour (0xff5b9be8));
    EXPECT_EQ (dynBandColour (13), juce::Colour (0xffe8685c));
}

TEST_F (DawFaceReadouts, TheReadoutCardStaysInsideThePlot)
{
    const int seven[] = { 30, 30, 30, 30, 30, 30, 40 };
    const juce::Rectangle<int> plot (0, 0, 800, 400);

    // Without cells the card is centred on the anchor, 400 - 120 / 2 = 340, and its bottom edge
    // stays 14 pixels above the anchor.
    const auto small = hud::stackLayout (plot, 400.0f, 200.0f, true, false, seven, 7, 120, 0, 1.0f);
    EXPECT_EQ (small.cellCount, 0);
    EXPECT_EQ (small.card.getHeight(), 24);
    EXPECT_EQ (small.card, juce::Rectangle<int> (340, 200 - 14 - 24, 120, 24));

    // Seven widths go in and six cells come out: the last takes the widths of entries six and
    // seven, 30 + 40 = 70. The card widens from 120 to their sum, 220.
    const auto large = hud::stackLayout (plot, 400.0f, 200.0f, true, true, seven, 7, 120, 0, 1.0f);
    ASSERT_EQ (large.cellCount, 6);
    EXPECT_EQ (large.card.getWidth(), 220);
    EXPECT_EQ (large.card.getHeight(), 45);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (large.cells[i].getWidth(), 30) << i;

    EXPECT_EQ (large.cells[5].getWidth(), 70);
    EXPECT_EQ (large.cells[5].getRight(), large.card.getRight());
    EXPECT_EQ (large.cells[0].getY(), large.card.getY() + 30);

    // A card that fits neither side stays on its preferred side, pushed inside the plot.
    const juce::Rectangle<int> shallow (0, 100, 800, 60);
    // This plot spans y 100 to 160. Above the anchor the card would start at 130 - 14 - 20 = 96,
    // so it is pushed down to 102, two pixels inside the top edge.
    const auto above = hud::stackLayout (shallow, 400.0f, 130.0f, true, false, nullptr, 0, 120, 0, 1.0f);
    EXPECT_EQ (above.card.getY(), 102);
    const auto below = hud::stackLayout (shallow, 400.0f, 130.0f, false, false, nullptr, 0, 120, 0, 1.0f);
    // Below the anchor the card would span 144 to 164, past the plot's end, so it moves up to 120
    // and leaves 20 pixels free under it.
    EXPECT_EQ (below.card.getY(), 160 - 20 - 20);

    // On a plot lower than the card plus 22 px the top is plot.y + 2 on either side.
    for (bool preferAbove : { true, false })
        EXPECT_EQ (hud::stackLayout ({ 0, 100, 800, 41 }, 400.0f, 120.0f, preferAbove, false, nullptr, 0, 120, 0, 1.0f).card.getY(),
                   102);

    // With room only below, a card that prefers above goes below.
    const auto flipped = hud::stackLayout (plot, 400.0f, 10.0f, true, false, nullptr, 0, 120, 0, 1.0f);
    // Above the anchor at y = 10 the card would start at -24, whereas 14 pixels below it there is
    // ample room.
    EXPECT_EQ (flipped.card.getY(), 10 + 14);

    // Horizontal limits: the left edge at plot.x + 2; the centre at right - W / 2 - 30.
    EXPECT_EQ (hud::stackLayout (plot, -50.0f, 200.0f, true, false, nullptr, 0, 121, 0, 1.0f).card.getX(), 2);
    // An odd width of 121 brings out the integer halves: the centre is held at 800 - 60 - 30 =
    // 710, so the card starts at 650.
    const auto rightEdge = hud::stackLayout (plot, 800.0f, 200.0f, true, false, nullptr, 0, 121, 0, 1.0f);
    EXPECT_EQ (rightEdge.card.getX() + 121 / 2, 800 - 121 / 2 - 30);

    // The one-cell card of a compact plot is at least as wide as its text rows.
    const int one[] = { 38 };
    const auto compact = hud::stackLayout ({ 0, 0, 600, 150 }, 300.0f, 100.0f, true, true, one, 1, 120, 0, 1.0f);
    ASSERT_EQ (compact.cellCount, 1);
    // The single cell asks for 38 pixels, less than the text rows need. Those take five sevenths
    // of 120, which integer division makes 85, and the cell is stretched to match.
    EXPECT_EQ (compact.card.getWidth(), 120 * 5 / 7);
    EXPECT_EQ (compact.cells[0].getWidth(), compact.card.getWidth());

    // The last argument scales the card and its fonts alike: 120 becomes 180 and a row font of
    // 12.5 becomes 18.75.
    const auto scaled = hud::stackLayout (plot, 400.0f, 200.0f, true, true, one, 1, 120, 0, 1.5f);
    EXPECT_EQ (scaled.card.getWidth(), 180);
    EXPECT_FLOAT_EQ (scaled.rowFonts[0], 12.5f * 1.5f);

    // The key strip labels its Cs from C0 to C9 on a wide plot and none on a narrow one.
    const auto wide = faceReadoutsKeyboard ({ 0, 0, 1000, 300 });
    // Stops here when the count is wrong, since the loop below reads ten entries.
    ASSERT_EQ (wide.size(), 10u);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (wide[(size_t) i].text, "C" + juce::String (i));

    EXPECT_EQ (wide[0].area.getHeight(), 14);
    EXPECT_TRUE (faceReadoutsKeyboard ({ 0, 0, 500, 300 }).empty());
}

TEST_F (DawFaceReadouts, BandsBecomeCascadesOfSections)
{
    // The caller owns the array and eqBandCascade returns how many entries it filled; entries past
    // that count may still hold an earlier call's sections.
    EqCascadeSection s[8];
    // A slope of 24 needs two second-order sections. Their q values are those of a fourth-order
    // Butterworth filter, 1 / (2 cos (pi / 8)) = 0.5412 and 1 / (2 cos (3 pi / 8)) = 1.3066, and
    // the band's own 0.7 is not used.
    ASSERT_EQ (eqBandCascade ("hpf", 1000.0, 0.0, 0.7, 24, s), 2);
    EXPECT_EQ (s[0].shape, "hpf2");
    EXPECT_NEAR (s[0].q, 0.5412, 1.0e-4);
    EXPECT_NEAR (s[1].q, 1.3066, 1.0e-4);
    EXPECT_EQ (s[1].freq, 1000.0);
    EXPECT_EQ (s[1].gain, 0.0);

    // A single section takes the band's own q. A slope of 18 also gives one, as 18 / 12 leaves no
    // second whole section, and 6 falls back to the shape named hpf.
    ASSERT_EQ (eqBandCascade ("hpf", 1000.0, 0.0, 0.9, 12, s), 1);
    EXPECT_EQ (s[0].shape, "hpf2");
    EXPECT_NEAR (s[0].q, 0.9, 1.0e-12);
    EXPECT_EQ (eqBandCascade ("lpf", 1000.0, 0.0, 0.9, 18, s), 1);
    EXPECT_EQ (s[0].shape, "lpf2");
    ASSERT_EQ (eqBandCascade ("hpf", 1000.0, 0.0, 0.9, 6, s), 1);
    EXPECT_EQ (s[0].shape, "hpf");

    // The tilt's 6 dB is split into -3 below and +3 above the frequency, so the ends of the band
    // lie 6 dB apart.
    ASSERT_EQ (eqBandCascade ("tilt_shelf", 800.0, 6.0, 0.7, 12, s), 2);
    EXPECT_EQ (s[0].shape, "low_shelf");
    EXPECT_EQ (s[0].gain, -3.0);
    EXPECT_EQ (s[1].shape, "high_shelf");
    EXPECT_EQ (s[1].gain, 3.0);

    // A slope of 120 asks for ten sections, but eight is the limit and the size of the array. The
    // q values still follow the full order of 20, hence the 40 in the angle.
    ASSERT_EQ (eqBandCascade ("lpf", 1000.0, 0.0, 0.7, 120, s), 8);

    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (s[k].q, 1.0 / (2.0 * std::cos ((2 * k + 1) * juce::MathConstants<double>::pi / 40.0)), 1.0e-12) << k;

    // The slope does not apply to a peak: 48 still gives one section with the band's own q.
    ASSERT_EQ (eqBandCascade ("peak", 1000.0, 4.0, 2.0, 48, s), 1);
    EXPECT_EQ (s[0].q, 2.0);

    EXPECT_NEAR (eqBandMagDb ("peak", 1000.0, 4.5, 1.2, 12, 48000.0, 1000.0), 4.5, 0.01);
    // The two q values multiply to 0.7071, so the cascade is 3.01 dB down at its corner. An octave
    // lower, a fourth-order slope gives 10 log10 (1 + 2^8) = 24.1 dB of loss.
    EXPECT_NEAR (eqBandMagDb ("hpf", 1000.0, 0.0, 0.7, 24, 48000.0, 1000.0), -3.01, 0.05);
    EXPECT_NEAR (eqBandMagDb ("hpf", 1000.0, 0.0, 0.7, 24, 48000.0, 500.0), -24.1, 0.5);
    // A notch at its centre, and a high-pass at 0 Hz, have no finite level in dB. The result is
    // floored at -120, so a curve drawn from it keeps finite points.
    EXPECT_GE (eqSectionMagDb ("notch", 48000.0, 1000.0, 1000.0, 4.0, 0.0), -120.0);
    EXPECT_GE (eqSectionMagDb ("hpf2", 48000.0, 0.0, 1000.0, 0.7, 0.0), -120.0);
    EXPECT_NEAR (eqSectionMagDb ("hpf2", 48000.0, 0.0, 1000.0, 0.7, 0.0), -120.0, 1.0e-9);
}
