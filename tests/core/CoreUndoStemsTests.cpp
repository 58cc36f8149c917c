// What the brain holds of the tracks after an undo or redo changed the track list, on a
// headless session: a removed track's stem taken out and brought back by the redo, a rename
// given back to a stem the brain had taken out exchanging the two, and a plain rename carried.
#include "daw/core/TrackStructure.h"
#include "daw/core/UndoStems.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/CoreSessionFixture.h"

#include <vector>

namespace core_undo_stems_detail
{
    namespace te = tracktion::engine;

    /** "Kick" and "Vox", both stems the brain holds. */
    class CoreUndoStems : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            setTrackCount (2);
            tracktion::engine::getAudioTracks (edit())[0]->setName ("Kick");
            tracktion::engine::getAudioTracks (edit())[1]->setName ("Vox");
            held().addArray ({ "Kick", "Vox" });
            edit().getUndoManager().clearUndoHistory();
        }

        juce::StringArray& held()      { return session->brainLink().brainStemNames; }
        juce::StringArray& takenOut()  { return session->mixResults().takenOutStems; }
        std::map<juce::String, juce::String> stems()  { return dawcore::trackstructure::stemTrackNames (edit()); }

        /** Tells the brain of the step since `before`; the co-edits it sent, and the renames
            carried as "old>new" (" stem back" when the new name was a stem taken out). */
        juce::StringArray told (const std::map<juce::String, juce::String>& before, bool expectTold = true)
        {
            host.coedits.clear();
            const bool any = dawcore::undostems::tellBrain (*session, before, [this] (const juce::String& old, const juce::String& now, bool back)
            {
                carried.add (old + ">" + now + (back ? " stem back" : ""));
            });
            EXPECT_EQ (any, expectTold);
            return host.coedits;
        }

        juce::StringArray carried;
    };
}

using namespace core_undo_stems_detail;

TEST_F (CoreUndoStems, ATrackTheUndoRemovedLeavesTheMixAndTheRedoBringsItBack)
{
    edit().getUndoManager().beginNewTransaction ("add track");
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Pad", nullptr), nullptr);
    held().add ("Pad");

    const auto with = stems();
    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    EXPECT_EQ (told (with), juce::StringArray ("/api/set_stem?stem=Pad&excluded=true"));
    EXPECT_TRUE (takenOut().contains ("Pad"));
    EXPECT_FALSE (held().contains ("Pad"));

    const auto without = stems();
    edit().redo();
    EXPECT_EQ (told (without), juce::StringArray ("/api/set_stem?stem=Pad&excluded=false"));
    EXPECT_TRUE (held().contains ("Pad"));
    EXPECT_FALSE (takenOut().contains ("Pad"));
    EXPECT_TRUE (carried.isEmpty());

    // Nothing changed: nothing is told.
    EXPECT_TRUE (told (stems(), false).isEmpty());
}

TEST_F (CoreUndoStems, ARenameGivenBackToAStemTakenOutExchangesTheTwoAndTheFocusFollows)
{
    edit().getUndoManager().beginNewTransaction ("rename track");
    trackNamed ("Vox")->setName ("Lead");
    held().removeString ("Vox");
    held().add ("Lead");
    takenOut().add ("Vox");
    session->selection().focused = "Lead";
    session->selection().selected = { "Kick", "Lead" };

    const auto before = stems();
    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    ASSERT_NE (trackNamed ("Vox"), nullptr);

    EXPECT_EQ (told (before), juce::StringArray ({ "/api/set_stem?stem=Lead&excluded=true", "/api/set_stem?stem=Vox&excluded=false" }));
    EXPECT_TRUE (held().contains ("Vox"));
    EXPECT_FALSE (held().contains ("Lead"));
    EXPECT_TRUE (takenOut().contains ("Lead"));
    EXPECT_FALSE (takenOut().contains ("Vox"));
    EXPECT_EQ (carried, juce::StringArray ("Lead>Vox stem back"));
    EXPECT_EQ (session->selection().focused, "Vox") << "the focus follows the track to its name";
    EXPECT_EQ (session->selection().selected.joinIntoString (","), "Kick,Vox");
}

TEST_F (CoreUndoStems, APlainRenameGivenBackIsCarriedWithNoCoedit)
{
    edit().getUndoManager().beginNewTransaction ("rename track");
    trackNamed ("Kick")->setName ("Bd");
    const auto before = stems();
    edit().getUndoManager().beginNewTransaction();
    edit().undo();

    EXPECT_TRUE (told (before).isEmpty());
    EXPECT_EQ (carried, juce::StringArray ("Bd>Kick"));
    EXPECT_TRUE (takenOut().isEmpty());
}
