// The lane colour palette on the component itself (its size, swatches, outlines, strip and
// clicks, painted under the display) and what a pick recolours in the edit and its history.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackPalette.h"
#include "daw/session/DawTrackVerbs.h"

namespace
{
    using namespace app_routing;

    // The palette is built without a window and driven by made-up mouse events, then checked by
    // its bounds, its strip text and a snapshot of its pixels. The picks skip the palette and call
    // applyPickedColour on the window, reading the lanes' colours and the undo history. Both
    // halves meet in groupFamilyNames: its count sizes the palette, and its names are what a pick
    // recolours when the family is asked for.
    class AppTrackVerbsPalette : public AppTrackVerbsTest
    {
    protected:
        // The palette is both the event's component and its originator, so `at` is in the
        // palette's own coordinates. With `down` false the event is a move, which hovers and picks
        // nothing.
        static void click (TrackColourPalette& palette, juce::Point<int> at, bool down = true)
        {
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &palette, &palette, juce::Time(), at.toFloat(), juce::Time(), 1, false);
            if (down)
                palette.mouseDown (e);
            else
                palette.mouseMove (e);
        }

        static juce::Colour pixel (const juce::Image& image, juce::Point<int> at)
        {
            return image.getPixelAt (at.x, at.y);
        }
    };
}

TEST_F (AppTrackVerbsPalette, ItsSizeAndStripFollowTheLanesGroup)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");

    const auto alone = dawsession::groupFamilyNames (window(), "Vox");
    // The palette is told only how many names the family has, not which ones.
    TrackColourPalette single (juce::Colours::red, alone.size());
    EXPECT_EQ (single.getBounds(), juce::Rectangle<int> (0, 0, 396, 182));
    EXPECT_TRUE (single.stripText().isEmpty());

    const auto family = dawsession::groupFamilyNames (window(), "Kick");
    TrackColourPalette grouped (juce::Colours::red, family.size());
    // The strip adds 28 to the height, 182 + 28 = 210; the three tracks it counts are the bus and
    // its two lanes.
    EXPECT_EQ (grouped.getBounds(), juce::Rectangle<int> (0, 0, 396, 210));
    EXPECT_EQ (grouped.stripText(), "Color all 3 tracks in group");

    // At y 200 the click falls between 182 and 210, on the strip, so it switches applyToFamily and
    // puts a mark before the text.
    click (grouped, { 200, 200 });
    EXPECT_TRUE (grouped.applyToFamily);
    EXPECT_EQ (grouped.stripText(), juce::String::fromUTF8 ("\xe2\x9c\x93 Color all 3 tracks in group"));

    // Below the skin row of a lane in no group nothing is hit.
    bool picked = false;
    single.onPick = [&] (juce::Colour, bool) { picked = true; };
    click (single, { 200, 178 });
    EXPECT_FALSE (picked);
    EXPECT_FALSE (single.applyToFamily);
}

TEST_F (AppTrackVerbsPalette, SwatchesPaintTheirColoursAndTheCurrentOneIsOutlined)
{
    const auto current = TrackColourPalette::swatchColour (15);
    TrackColourPalette palette (current, 0);
    // Sent as a move, so swatch 3 is only hovered; it is left out of the pixels compared below.
    click (palette, TrackColourPalette::swatchBounds (3).getCentre(), false);
    EXPECT_EQ (palette.hovered, 3);

    // At scale 1 one image pixel is one unit of the component, so swatchBounds can be used on the
    // image directly.
    const auto image = palette.createComponentSnapshot (palette.getLocalBounds(), true, 1.0f);

    for (const int i : { 0, 13, 15, 69, 70, 76 })
        EXPECT_EQ (pixel (image, TrackColourPalette::swatchBounds (i).getCentre()), TrackColourPalette::swatchColour (i)) << i;

    EXPECT_EQ (TrackColourPalette::swatchColour (70), juce::Colour (0xff20bd86));
    // Swatch 70 starts at y 154: five rows of 28 and a gap of 14 above it.
    EXPECT_EQ (TrackColourPalette::swatchBounds (70).getY(), 28 * 5 + 14);

    // The current swatch carries the wide outline; a plain swatch's edge is the background.
    const auto ring = [&] (int i) { auto r = TrackColourPalette::swatchBounds (i); return pixel (image, { r.getX() - 2, r.getCentreY() }); };
    // This point lies near the right edge of the 396 wide palette, beside the swatches, and gives
    // the plain background to compare with.
    const auto background = pixel (image, { 394, 60 });
    EXPECT_NE (ring (15), background);
    EXPECT_EQ (ring (20), background);
}

TEST_F (AppTrackVerbsPalette, APickRecoloursTheSelectionOrTheFamilyInOneStep)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");
    te::DeviceChainPlugin* chain = nullptr;
    dawsession::addBlankAudioTrack (song.edit(), "Bass", &chain);
    auto& um = song.edit().getUndoManager();
    const juce::Colour blue (0xff1a2f96), green (0xff3dc300);

    um.clearUndoHistory();
    // Vox, the lane picked on, is in the selection, so all four lanes change and the history has
    // one step in the plural.
    window().selectedTrackNames = juce::StringArray ("Kick", "Snare", "Vox", "Bass");
    dawsession::applyPickedColour (window(), "Vox", {}, blue, false);
    for (auto* name : { "Kick", "Snare", "Vox", "Bass" })
        EXPECT_EQ (song.track (name)->getColour(), blue) << name;
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "recolour tracks");

    // A lane outside the selection is recoloured alone.
    window().selectedTrackNames = juce::StringArray ("Snare", "Vox");
    um.clearUndoHistory();
    dawsession::applyPickedColour (window(), "Bass", {}, green, false);
    EXPECT_EQ (song.track ("Bass")->getColour(), green);
    EXPECT_EQ (song.track ("Vox")->getColour(), blue);
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "recolour track");

    um.clearUndoHistory();
    const auto family = dawsession::groupFamilyNames (window(), "Snare");
    // Snare is still selected together with Vox, yet Vox stays blue: with the last argument true,
    // the family is recoloured and not the selection.
    dawsession::applyPickedColour (window(), "Snare", family, juce::Colours::orange, true);
    for (auto* name : { "bus:Drums", "Kick", "Snare" })
        EXPECT_EQ (dawsession::freezeTargetByName (song.edit(), name)->getColour(), juce::Colours::orange) << name;
    EXPECT_EQ (song.track ("Vox")->getColour(), blue);
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "recolour tracks");
    // One undo takes back the whole family's step, and Kick has the blue of the first pick again.
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (song.track ("Kick")->getColour(), blue);
}

TEST_F (AppTrackVerbsPalette, TheUsersOwnDoorsOpenNothingInTheNoDialogMode)
{
    // In this mode a dialog that would open is counted in dialogsSkipped instead.
    window().noDialogs = true;
    const int onScreen = juce::Desktop::getInstance().getNumComponents();
    // Without a colour or a name these commands would ask the user, so both succeed and the count
    // reaches 2.
    EXPECT_EQ (errorOf (song.run ("track.set_colour", R"({"track":"Vox"})")), "<ok>");
    EXPECT_EQ (errorOf (song.run ("track.rename", R"({"track":"Vox"})")), "<ok>");
    EXPECT_EQ (window().dialogsSkipped, 2);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), onScreen) << "no call-out box opened";

    // During an agent's turn there is nobody to ask, so the same calls fail and name the missing
    // argument.
    EXPECT_EQ (errorOf (runAsAgent ("track.set_colour", R"({"track":"Vox"})")), "track.set_colour needs colour: \"#rrggbb\"");
    EXPECT_EQ (errorOf (runAsAgent ("track.rename", R"({"track":"Vox"})")), "track.rename needs name: the track's new name");
}
