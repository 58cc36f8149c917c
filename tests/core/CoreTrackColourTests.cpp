// Track colours on a headless session: track.set_colour checks its colour and its track, and a
// group's bus recolours every lane of its group as one step.
#include "daw/core/ChannelOps.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawFreezeRefusal.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/TrackOutput.h"

namespace core_track_colour_tests
{
    namespace te = tracktion::engine;

    /** "Kick" and "Snare" play into the group "bus:Drums"; "Vox" plays alone. */
    class CoreTrackColours : public qtest::SessionTest
    {
    protected:
        // Builds the group by routing: a track belongs to "bus:Drums" because its output goes to
        // that bus's track, so the bus is made before its members.
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A fatal failure in the base set-up only returns from that function, so without this
            // check the lines below would go on with a session that may not be there.
            if (HasFatalFailure())
                return;

            auto* bus = dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr);

            for (auto* name : { "Kick", "Snare", "Vox" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            for (auto* name : { "Kick", "Snare" })
                trackNamed (name)->getOutput().setOutputToTrack (bus);

            // Building the song is no step of the test's, so the undo lists below hold only what
            // the test did.
            edit().getUndoManager().clearUndoHistory();
        }

        // Gives "<ok>" for a success, so one text comparison covers both outcomes and an
        // unexpected refusal shows its reason.
        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }
    };
}

using namespace core_track_colour_tests;

TEST_F (CoreTrackColours, ColoursAreCheckedAndAGroupRecoloursItsFamilyInOneStep)
{
    auto& um = edit().getUndoManager();

    // The # may be left out and the case of the digits does not matter; both spellings give the
    // same opaque colour.
    for (auto* colour : { "#12AB9f", "12ab9F" })
    {
        EXPECT_EQ (errorOf (run ("track.set_colour", juce::String (R"({"track":"Vox","colour":")") + colour + "\"}")), "<ok>");
        EXPECT_EQ (trackNamed ("Vox")->getColour(), juce::Colour (0xff12ab9f)) << colour;
    }

    // Five digits instead of six: the colour is refused, and the message repeats it as it was
    // given.
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Vox","colour":"#12ab9"})")),
               "track.set_colour: colour must be \"#rrggbb\" (got \"#12ab9\")");
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"colour":"#123456"})")), "needs a track");
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Nope","colour":"#123456"})")), "no track Nope");
    // A bus named without its prefix is not taken as the bus; the refusal tells how to address it.
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Drums","colour":"#123456"})")),
               "no track Drums (a bus is addressed as bus:Drums)");
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Vox"})")), "track.set_colour needs colour: \"#rrggbb\"")
        << "a session with no window has no palette to open";

    um.clearUndoHistory();
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"bus:Drums","colour":"#ff0000"})")), "<ok>");

    // The lookup by freezeTargetByName finds the bus by its prefixed name as well as the member
    // tracks.
    for (auto* name : { "bus:Drums", "Kick", "Snare" })
        EXPECT_EQ (dawsession::freezeTargetByName (edit(), name)->getColour(), juce::Colour (0xffff0000)) << name;

    EXPECT_EQ (trackNamed ("Vox")->getColour(), juce::Colour (0xff12ab9f));
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "recolour track");
    // Asked from a member, the family still starts with the bus and holds the asking track itself;
    // a track in no group has an empty family.
    EXPECT_EQ (dawcore::channelops::groupFamilyNames (edit(), "Snare").joinIntoString (","), "bus:Drums,Kick,Snare");
    EXPECT_TRUE (dawcore::channelops::groupFamilyNames (edit(), "Vox").isEmpty());
    // Two recolours of Vox and one of the group. The group counts once although three lanes
    // changed, and the refused calls do not count.
    EXPECT_EQ (host.colourChanges, 3) << "each recolour tells the host once";
}

TEST_F (CoreTrackColours, AColourlessCallOpensTheHostsPaletteForTheUserOnly)
{
    // With no palette to offer the colour is asked for.
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Vox"})")), "track.set_colour needs colour: \"#rrggbb\"");
    // The host was asked for a palette and offered none; only then did the command ask for the
    // colour.
    EXPECT_EQ (host.palettesOffered.joinIntoString (","), "Vox");

    host.hasDoors = true;
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Vox"})")), "<ok>");
    // The expected text is taken from the same wrong track with a colour given, so both ways must
    // refuse it with the same words.
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Nope"})")), errorOf (run ("track.set_colour", R"({"track":"Nope","colour":"#112233"})")))
        << "a wrong track is refused before any palette";
    EXPECT_EQ (host.palettesOffered.joinIntoString (","), "Vox,Vox");

    // While a turn is active the palette is not offered, even though the host now has one, and the
    // colour has to be given. The flag is set back afterwards, and the list still holds the two
    // earlier offers.
    session->turns().active() = true;
    EXPECT_EQ (errorOf (run ("track.set_colour", R"({"track":"Vox"})")), "track.set_colour needs colour: \"#rrggbb\"")
        << "the palette is the user's own door";
    session->turns().active() = false;
    EXPECT_EQ (host.palettesOffered.size(), 2);
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "opening the palette changes nothing";
}

TEST_F (CoreTrackColours, AMembersColourGoesToItsWholeGroupInAStepOfItsOwn)
{
    auto& um = edit().getUndoManager();
    // Set on the tracks directly and then dropped from the history, so these two colours are
    // outside what the undo below can reach.
    trackNamed ("Kick")->setColour (juce::Colour (0xff3366cc));
    trackNamed ("Vox")->setColour (juce::Colour (0xff12ab9f));
    um.clearUndoHistory();

    // An open step of the user's: the group's colours never join it.
    um.beginNewTransaction ("move clip");
    // A transaction becomes a step only once something is done in it; the rename gives "move clip"
    // its content, so that it shows up in the list.
    trackNamed ("Vox")->setName ("Lead");
    // Hands Kick's colour to the bus and to Snare. It has to open a step of its own, or undoing
    // the colours would take the rename back too.
    dawcore::channelops::colourGroup (*session, "Kick", trackNamed ("Kick")->getColour());

    for (auto* name : { "bus:Drums", "Kick", "Snare" })
        EXPECT_EQ (dawsession::freezeTargetByName (edit(), name)->getColour(), juce::Colour (0xff3366cc)) << name;

    EXPECT_EQ (trackNamed ("Lead")->getColour(), juce::Colour (0xff12ab9f)) << "a track outside the group keeps its colour";
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "recolour track|move clip") << "newest first";
    EXPECT_EQ (host.colourChanges, 1);

    um.undo();
    // Snare had no colour of its own before, which reads as a transparent one.
    EXPECT_TRUE (trackNamed ("Snare")->getColour().isTransparent()) << "one undo takes the group's colours back";
    EXPECT_EQ (trackNamed ("Kick")->getColour(), juce::Colour (0xff3366cc));

    // A track in no group: nothing in the edit changes.
    um.clearUndoHistory();
    // The colour passed in is not set even on Lead itself, since only the lanes of a group are
    // recoloured.
    dawcore::channelops::colourGroup (*session, "Lead", juce::Colour (0xff000000));
    EXPECT_EQ (trackNamed ("Lead")->getColour(), juce::Colour (0xff12ab9f));
}
