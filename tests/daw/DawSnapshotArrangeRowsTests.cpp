// Arrange rows and colour ordinals: which tracks stand as rows, in which order, under which
// bus header, and each track's place in the colour palette.

#include "daw/app/StoredIds.h"
#include "daw/snapshot/ArrangeRows.h"
#include "engine/model/TrackOutput.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

class DawSnapshotArrangeRows : public qtest::EditTest
{
protected:
    /** Names the edit's tracks in order, adding tracks as needed. */
    void nameTracks (const juce::StringArray& names)
    {
        edit->ensureNumberOfAudioTracks (names.size());
        for (int i = 0; i < names.size(); ++i)
            track (i).setName (names[i]);
    }

    te::AudioTrack& named (const juce::String& name)
    {
        for (auto* t : te::getAudioTracks (*edit))
            if (t->getName() == name)
                return *t;
        ADD_FAILURE() << name.toStdString();
        return track (0);
    }

    /** Rows as "name" for ordinary rows, "[bus]" for headers and "  name" for members. */
    juce::String rowsText (const juce::StringArray& folded)
    {
        juce::StringArray out;
        for (auto& r : dawsession::arrangeRows (*edit, folded))
        {
            EXPECT_EQ (r.bus.isNotEmpty(), r.isBusHeader || r.indent > 0);
            out.add (r.isBusHeader ? "[" + r.bus + "]" : (r.indent > 0 ? "  " : "") + r.track->getName());
        }
        return out.joinIntoString ("|");
    }
};

TEST_F (DawSnapshotArrangeRows, BusMembersGatherUnderTheirHeaderWhereTheFirstMemberStands)
{
    nameTracks ({ "A", "B", "bus:drums", "C", "D", "return:1", "sink:null" });
    named ("B").getOutput().setOutputToTrack (&named ("bus:drums"));
    named ("C").getOutput().setOutputToTrack (&named ("bus:drums"));

    EXPECT_EQ (rowsText ({}), "A|[drums]|  B|  C|D");
    EXPECT_EQ (rowsText ({ "drums" }), "A|[drums]|D");
    // Folding another bus, or a differently cased id, changes nothing.
    EXPECT_EQ (rowsText ({ "Drums", "keys" }), "A|[drums]|  B|  C|D");
}

TEST_F (DawSnapshotArrangeRows, ReturnsSinksAndUnusedBusesNeverStandAsRows)
{
    nameTracks ({ "bus:empty", "return:2", "Lead", "sink:null", "bus:vox", "Pad" });
    // A return routed into a bus is still no row; the bus's header comes with its first member.
    named ("return:2").getOutput().setOutputToTrack (&named ("bus:vox"));
    named ("Pad").getOutput().setOutputToTrack (&named ("bus:vox"));
    // A track routed into a track that is not a bus stays an ordinary row.
    named ("Lead").getOutput().setOutputToTrack (&named ("return:2"));

    EXPECT_EQ (rowsText ({}), "Lead|[vox]|  Pad");
}

TEST_F (DawSnapshotArrangeRows, TheBusIsReadFromTheDestinationsCurrentName)
{
    // "bus:x" is renamed after routing: the member's bus is read from its destination's
    // name, so it follows the rename; a destination that no longer starts with "bus:" frees it.
    nameTracks ({ "M", "bus:x" });
    named ("M").getOutput().setOutputToTrack (&named ("bus:x"));
    EXPECT_EQ (rowsText ({}), "[x]|  M");
    named ("bus:x").setName ("plain");
    EXPECT_EQ (rowsText ({}), "M|plain");
}

TEST_F (DawSnapshotArrangeRows, ColourOrdinalsCountOrdinaryTracksOrTakeTheStampedSlot)
{
    nameTracks ({ "A", "bus:1", "return:1", "B", "C" });

    struct Case { const char* name; int expected; };
    // Ordinary tracks before each one, buses and returns not counted: A 0, B 1, C 2; a bus
    // counts the ordinary tracks before it too.
    const Case cases[] = { { "A", 0 }, { "bus:1", 1 }, { "return:1", 1 }, { "B", 1 }, { "C", 2 } };
    for (auto& c : cases)
        EXPECT_EQ (dawsession::trackColourOrdinal (*edit, named (c.name)), c.expected) << c.name;

    named ("C").state.setProperty (storedids::colourSlot, -2, nullptr);
    EXPECT_EQ (dawsession::trackColourOrdinal (*edit, named ("C")), 0);
    named ("B").state.setProperty (storedids::colourSlot, 7, nullptr);
    EXPECT_EQ (dawsession::trackColourOrdinal (*edit, named ("B")), 7);
}
