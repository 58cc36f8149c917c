// The palette and its themes, the track, bus and swatch colours, the text factor with its
// steps, scaled bounds and holder, the meter-style file; the compiled-in fonts and brand
// marks with the checked resource lookup; and the small console painters.
#include "daw/app/LookFiles.h"
#include "daw/look/BrandMarks.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelFonts.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"
#include "daw/look/VessomSkin.h"
#include "daw/session/DawTrackPalette.h"
#include "tests/support/LookKit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
    // Checks the palette, text factor, embedded resources and console painters against fixed
    // values and small off-screen paintings. The theme and the text factor are global, so tests
    // that change them hold this guard as a local, and its destructor puts back jade and a factor
    // of 1. The painter tests draw into images through lookkit and then ask where ink lies, how
    // bright it is or whether it varies, instead of comparing with stored pictures.
    struct LookPaletteReset
    {
        // Runs whenever the test body is left, so the values are restored on an early return as
        // well.
        ~LookPaletteReset()
        {
            PelPalette::setTheme (PelPalette::jade);
            textscale::set (1.0f);
        }
    };
}

TEST (DawLookPalette, ThemesChangeTheirFiveColoursOnly)
{
    LookPaletteReset reset;
    PelPalette::setTheme (PelPalette::steel);
    EXPECT_EQ (PelPalette::accent.getARGB(), 0xffdae6edu);
    EXPECT_EQ (PelPalette::laneBg.getARGB(), 0xff1c1f20u);
    EXPECT_EQ (PelPalette::bg.getARGB(), 0xff141618u);

    // Theme 9 must give the same colours as theme 0, so a number outside the themes falls back
    // instead of reading past a table. Setting steel first in each round makes sure the colours
    // really change and are not left over from the round before.
    for (int theme : { 0, 9 })
    {
        PelPalette::setTheme (PelPalette::steel);
        PelPalette::setTheme ((PelPalette::Theme) theme);
        EXPECT_EQ (PelPalette::accent.getARGB(), 0xff20bd86u) << theme;
        EXPECT_EQ (PelPalette::lcdText.getARGB(), 0xff46e9aeu) << theme;
        EXPECT_EQ (PelPalette::laneBg.getARGB(), 0xff19231fu) << theme;
    }
}

// Track colours repeat every 16 and wrap in both directions: 16 gives colour 0 and -1 gives colour
// 15. A plain remainder would not do for the latter, as -1 % 16 is -1 in C++.
TEST (DawLookPalette, TrackBusAndSwatchColoursComeFromTheirTables)
{
    EXPECT_EQ (PelPalette::trackColour (16), PelPalette::trackColour (0));
    EXPECT_EQ (PelPalette::trackColour (0).getARGB(), 0xff9aa6f4u);
    EXPECT_EQ (PelPalette::trackColour (-1), PelPalette::trackColour (15));
    EXPECT_EQ (PelPalette::trackColour (15).getARGB(), 0xffc9b28cu);

    // The family colour follows the name's text hash, so it is the same in every run.
    const struct { const char* family; juce::uint32 argb; } families[] = {
        { "", 0xfff2a83b }, { "Drums", 0xffb8e2ea }, { "Vocals", 0xffe85a4f },
    };

    for (const auto& f : families)
        EXPECT_EQ (PelPalette::busFamilyColour (f.family).getARGB(), f.argb) << f.family;

    // Bus families take their colour from the track colours; the hash of this name selects entry
    // 13.
    EXPECT_EQ (PelPalette::busFamilyColour ("Drums"), PelPalette::trackColour (13));

    const struct { int index; juce::uint32 argb; } swatches[] = { { 0, 0xffff94a6 }, { 13, 0xffffffff }, { 69, 0xff3c3c3c } };

    for (const auto& s : swatches)
    {
        EXPECT_EQ (PelPalette::swatchColour (s.index).getARGB(), s.argb) << s.index;
        EXPECT_EQ (TrackColourPalette::swatchColour (s.index), PelPalette::swatchColour (s.index)) << s.index;
    }

    // The lane colour popup shows the seventy swatches, then the seven theme accents.
    for (int i = 0; i < TrackColourPalette::trackSwatches; ++i)
        EXPECT_EQ (TrackColourPalette::swatchColour (i), PelPalette::swatchColour (i)) << i;

    // Indices past the swatches go on into the accents: 70 is the first and 76 the seventh, the
    // same value the steel theme has as its accent.
    EXPECT_EQ (TrackColourPalette::swatchColour (70).getARGB(), 0xff20bd86u);
    EXPECT_EQ (TrackColourPalette::swatchColour (76).getARGB(), 0xffdae6edu);
}

TEST (DawLookPalette, TextFactorIsClampedAndSteps)
{
    LookPaletteReset reset;
    const struct { float given, stored; } sets[] = { { 0.5f, 1.0f }, { 2.0f, 1.75f }, { 1.2f, 1.2f } };

    for (const auto& s : sets)
    {
        textscale::set (s.given);
        EXPECT_FLOAT_EQ (textscale::get(), s.stored) << s.given;
        // The reference must name one lasting object, so that a caller holding it sees later
        // changes of the factor.
        EXPECT_EQ (&textscale::factorRef(), &textscale::factorRef());
        EXPECT_FLOAT_EQ (textscale::factorRef(), s.stored);
    }

    // At either end a step stays where it is. From 1.2, which lies between two steps, up goes to
    // 1.3 and down to 1.15, so the search is for the nearest step in the given direction.
    const struct { float from; int direction; float to; } steps[] = {
        { 1.0f, +1, 1.15f }, { 1.75f, +1, 1.75f }, { 1.0f, -1, 1.0f }, { 1.2f, +1, 1.3f }, { 1.2f, -1, 1.15f },
    };

    for (const auto& s : steps)
        EXPECT_FLOAT_EQ (textscale::nextStep (s.from, s.direction), s.to) << s.from << " " << s.direction;
}

// A component is laid out at its unscaled size and enlarged by its transform, so its own bounds
// are smaller than the area it covers.
TEST (DawLookPalette, ScaledBoundsAndHolderFollowTheFactor)
{
    LookPaletteReset reset;
    juce::Component c;
    textscale::set (1.5f);
    textscale::setScaledBounds (c, { 10, 20, 300, 150 });
    // 300 / 1.5 = 200 and 150 / 1.5 = 100. The bounds start at 0, 0 because the transform carries
    // the position too: the far corner lands at 200 × 1.5 + 10 = 310 and 100 × 1.5 + 20 = 170.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    auto p0 = juce::Point<float> (0.0f, 0.0f).transformedBy (c.getTransform());
    auto p1 = juce::Point<float> (200.0f, 100.0f).transformedBy (c.getTransform());
    EXPECT_EQ (p0, juce::Point<float> (10.0f, 20.0f));
    EXPECT_EQ (p1, juce::Point<float> (310.0f, 170.0f));

    // Back at factor 1 the same component must lose the transform set above and take the area as
    // its plain bounds, or it would be shifted and enlarged twice.
    textscale::set (1.0f);
    textscale::setScaledBounds (c, { 10, 20, 300, 150 });
    EXPECT_TRUE (c.getTransform().isIdentity());
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (10, 20, 300, 150));

    textscale::set (1.15f);
    auto content = std::make_unique<juce::Component>();
    content->setSize (400, 300);
    // Taken before the move, since the holder receives the unique_ptr and content is empty
    // afterwards.
    auto* inside = content.get();
    textscale::Holder holder (std::move (content));
    // The holder takes the enlarged size, 400 × 1.15 = 460 and 300 × 1.15 = 345, while the content
    // inside keeps its own 400.
    EXPECT_EQ (holder.getWidth(), 460);
    EXPECT_EQ (holder.getHeight(), 345);
    EXPECT_EQ (inside->getParentComponent(), &holder);
    EXPECT_EQ (inside->getWidth(), 400);
}

class DawLookMeterFile : public qtest::TempHomeTest {};

// Both functions must name the same file, and it has to sit beside the theme file.
TEST_F (DawLookMeterFile, IsTheLookFileInTheSettingsFolder)
{
    EXPECT_EQ (meterStyleFile(), lookfiles::meterStyleFile());
    EXPECT_EQ (meterStyleFile().getFileName(), "ui-meters.txt");
    EXPECT_EQ (meterStyleFile().getParentDirectory(), lookfiles::themeFile().getParentDirectory());
}

// Compares each embedded resource byte for byte with its file in the source tree, so changing a
// file without embedding it again fails here.
TEST (DawBrandMarks, ResourcesAreTheCommittedFilesAndTheLookupChecksNames)
{
    const auto resources = qtest::sourceDir().getChildFile ("daw/look/resources");
    const struct { const char* name; const char* file; } table[] = {
        { "RajdhaniMedium_ttf", "Rajdhani-Medium.ttf" }, { "RajdhaniSemiBold_ttf", "Rajdhani-SemiBold.ttf" },
        { "QuorvelMark_png", "QuorvelMark.png" }, { "QuorvelMarkGlass_png", "QuorvelMarkGlass.png" },
        { "QuorvelMarkSolid_png", "QuorvelMarkSolid.png" },
    };

    // Asserted, not just expected, because the loop indexes the name arrays up to 4.
    ASSERT_EQ (pelfonts::namedResourceListSize, 5);

    for (int i = 0; i < 5; ++i)
    {
        const auto& row = table[i];
        EXPECT_STREQ (pelfonts::namedResourceList[i], row.name);
        EXPECT_STREQ (pelfonts::originalFilenames[i], row.file);
        EXPECT_STREQ (pelfonts::getNamedResourceOriginalFilename (row.name), row.file);

        juce::MemoryBlock committed;
        ASSERT_TRUE (resources.getChildFile (row.file).loadFileAsData (committed)) << row.file;
        // A value no resource can have, so a lookup that finds the data but does not set the size
        // fails.
        int size = -1;
        const char* data = pelfonts::getNamedResource (row.name, size);
        ASSERT_NE (data, nullptr) << row.name;
        EXPECT_EQ ((size_t) size, committed.getSize()) << row.name;
        EXPECT_EQ (std::memcmp (data, committed.getData(), committed.getSize()), 0) << row.name;
    }

    EXPECT_EQ (pelfonts::RajdhaniMedium_ttfSize, 357884);
    EXPECT_EQ (pelfonts::RajdhaniSemiBold_ttfSize, 363500);

    // "QuorvelMark_qOg" has the hash of "QuorvelMark_png": the names must agree byte for byte.
    auto hashOf = [] (const char* s) { juce::uint32 h = 0; for (; *s != 0; ++s) h = 31 * h + (juce::uint8) *s; return h; };
    // The names differ only in their last three letters, and those collide: 31 × 112 + 110 for
    // \"pn\" and 31 × 113 + 79 for \"qO\" are both 3582. Asserted so that the lookup below is
    // known to meet a real collision.
    ASSERT_EQ (hashOf ("QuorvelMark_qOg"), hashOf ("QuorvelMark_png"));

    for (const char* bad : { "", "QuorvelMark_qOg", "Nothing_png" })
    {
        // Starts away from 0 to show that a failed lookup sets the size itself.
        int size = 7;
        EXPECT_EQ (pelfonts::getNamedResource (bad, size), nullptr) << bad;
        EXPECT_EQ (size, 0) << bad;
    }

    int size = 7;
    EXPECT_EQ (pelfonts::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (pelfonts::getNamedResourceOriginalFilename ("Nothing_png"), nullptr);
    EXPECT_EQ (pelfonts::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (DawBrandMarks, MarksDecodeAndDrawOnlyWhereTheyFit)
{
    EXPECT_EQ (hw::quorvelMark().getBounds(), juce::Rectangle<int> (0, 0, 480, 422));
    EXPECT_EQ (hw::brandmark::glassMask (false).getBounds(), juce::Rectangle<int> (0, 0, 474, 416));
    EXPECT_EQ (hw::brandmark::glassMask (true).getBounds(), juce::Rectangle<int> (0, 0, 474, 416));

    // An area with no height must leave the image untouched.
    const auto flat = lookkit::paintInto (100, 100, [] (juce::Graphics& g)
                                          { hw::drawQuorvelGlassMark (g, { 10.0f, 10.0f, 80.0f, 0.0f }, juce::Colours::red, juce::Colours::white); });
    EXPECT_EQ (lookkit::inked (flat, flat.getBounds()), 0);

    // In a tall narrow area the mark is fitted to the width and centred vertically.
    const auto tall = lookkit::paintInto (100, 400, [] (juce::Graphics& g)
                                          { hw::drawQuorvelMark (g, { 0.0f, 0.0f, 100.0f, 400.0f }, juce::Colours::red); });
    // The width decides the fit: 100 × 422 / 480 is about 87.9 high, which centred in 400 covers
    // rows 156 to 243. Rounding top down and bottom up keeps partly covered edge rows inside the
    // band, so the areas above and below can be required to be empty.
    const float fittedHeight = 100.0f * 422.0f / 480.0f;
    const int top = (int) std::floor ((400.0f - fittedHeight) / 2.0f), bottom = (int) std::ceil ((400.0f + fittedHeight) / 2.0f);
    EXPECT_GT (lookkit::inked (tall, { 0, top, 100, bottom - top }), 500);
    EXPECT_EQ (lookkit::inked (tall, { 0, 0, 100, top }), 0);
    EXPECT_EQ (lookkit::inked (tall, { 0, bottom, 100, 400 - bottom }), 0);

    // A very small mark still blurs and sheens.
    EXPECT_GE (hw::brandmark::blurBoxRadius (4.5f * 0.1f), 1);
    EXPECT_GE (hw::brandmark::blurBoxRadius (30.0f * 0.1f), 1);
    EXPECT_FLOAT_EQ (hw::brandmark::sheenOffset (30.0f), 0.75f);

    const auto glass = lookkit::paintInto (146, 128, [] (juce::Graphics& g)
                                           { hw::drawQuorvelGlassMark (g, { 0.0f, 0.0f, 146.0f, 128.0f }, PelPalette::accent, PelPalette::lcdText); });
    EXPECT_TRUE (lookkit::varied (glass, glass.getBounds()));
}

TEST (DawLookPainters, KeysLampsBarsAndGlyphs)
{
    const juce::Colour ground (0xff405060);
    // Paints one key over an opaque ground, so brightness and pixel colours can be compared
    // between its states.
    auto key = [&] (bool hover, bool down, bool on)
    {
        return lookkit::paintInto (40, 20, [=] (juce::Graphics& g) { hw::raisedButton (g, { 0.0f, 0.0f, 40.0f, 20.0f }, hover, down, on, 3.0f); }, ground);
    };

    const auto plain = key (false, false, false), hovered = key (true, false, false);
    // The strip covers rows 2 to 6, the upper part of the key, where hovering must brighten it.
    EXPECT_GT (lookkit::meanBrightness (hovered, { 4, 2, 32, 5 }), lookkit::meanBrightness (plain, { 4, 2, 32, 5 }));
    // A key that is on looks pressed: at its centre it has the same colour as one held down, and a
    // different one from a key at rest.
    EXPECT_TRUE (key (false, false, true).getPixelAt (20, 10) == key (false, true, false).getPixelAt (20, 10));
    EXPECT_NE (key (false, false, true).getPixelAt (20, 10), plain.getPixelAt (20, 10));

    // Lamps: off inks only inside; on reaches 4 px outside but not 6.
    const juce::Rectangle<float> lamp (20.0f, 20.0f, 10.0f, 10.0f);
    const auto off = lookkit::paintInto (50, 50, [&] (juce::Graphics& g) { hw::ledSquare (g, lamp, false, juce::Colours::red); });
    const auto on = lookkit::paintInto (50, 50, [&] (juce::Graphics& g) { hw::ledSquare (g, lamp, true, juce::Colours::red); });
    // All ink less the ink inside the lamp's square leaves what was spilled outside, which must be
    // none.
    EXPECT_EQ (lookkit::inked (off, off.getBounds()) - lookkit::inked (off, { 20, 20, 10, 10 }), 0);
    EXPECT_GT (off.getPixelAt (25, 25).getAlpha(), 0);
    // The lamp covers pixels 20 to 29, so 16 is the fourth pixel outside it, while 14 and 35 are
    // the sixth on either side.
    EXPECT_GT (on.getPixelAt (25, 16).getAlpha(), 0);
    EXPECT_GT (on.getPixelAt (16, 25).getAlpha(), 0);
    EXPECT_EQ (on.getPixelAt (25, 14).getAlpha(), 0);
    EXPECT_EQ (on.getPixelAt (35, 25).getAlpha(), 0);

    // Title bars: insets wider than the bar leave only the bar's colours; no width, nothing.
    const auto bar = lookkit::paintInto (60, 20, [] (juce::Graphics& g) { hw::titleBar (g, { 0, 0, 60, 20 }, "Caption", true, 40, 40); });
    // The reference has no caption. Insets of 40 + 40 exceed the width of 60, so the captioned bar
    // must match it in the middle.
    const auto bare = lookkit::paintInto (60, 20, [] (juce::Graphics& g) { hw::titleBar (g, { 0, 0, 60, 20 }, {}, true, 40, 40); });
    EXPECT_TRUE (bar.getPixelAt (30, 10) == bare.getPixelAt (30, 10));
    EXPECT_TRUE (lookkit::allOf (bar, { 3, 3, 54, 14 }, juce::Colour (0xff1b1e20)));
    const auto none = lookkit::paintInto (60, 20, [] (juce::Graphics& g) { hw::titleBar (g, { 0, 0, 0, 20 }, "Caption", true, 0, 0); });
    EXPECT_EQ (lookkit::inked (none, none.getBounds()), 0);

    // The headphones glyph keeps its proportions and sits in the middle of a wide area.
    const auto phones = lookkit::paintInto (100, 20, [] (juce::Graphics& g) { hw::headphones (g, { 0.0f, 0.0f, 100.0f, 20.0f }, juce::Colours::white); });
    const auto columns = lookkit::inkedColumns (phones);
    // Stops here if no column has ink, as the checks on position and length would then mean
    // nothing.
    ASSERT_GE (columns.getStart(), 0);
    // Columns 0 to 99 have their middle at 49.5; the 1.5 leaves room for soft edges.
    EXPECT_NEAR ((columns.getStart() + columns.getEnd()) / 2.0, 49.5, 1.5);
    // The design box with its ear pieces is 14.08 wide and 11.9 high: about 24 px at 20 px.
    EXPECT_GE (columns.getLength(), 21);
    // A glyph stretched to fill the area would span close to 100 columns and break this bound.
    EXPECT_LE (columns.getLength(), 25);

    const auto glass = wheelzoom::magnifierImage();
    EXPECT_EQ (glass.getBounds(), juce::Rectangle<int> (0, 0, 44, 44));
    EXPECT_GT (lookkit::inked (glass, glass.getBounds()), 100);
    // Two calls must return the same object, so the cursor is made once and shared.
    EXPECT_EQ (&wheelzoom::magnifierCursor(), &wheelzoom::magnifierCursor());
}
