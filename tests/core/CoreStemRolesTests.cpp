// The role a track is mixed as, chosen by the user on a headless session: told to the brain as
// the user's co-edit, kept as the role the brain knows, and said in a line; a word that is no
// role sets nothing.
#include "daw/core/StemRoles.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_stem_roles_tests
{
    class CoreStemRoles : public qtest::SessionTest {};
}

using namespace core_stem_roles_tests;

TEST_F (CoreStemRoles, AChosenRoleIsToldKeptAndSaid)
{
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Lead Vox", nullptr), nullptr);
    EXPECT_EQ (dawcore::stemroles::roleOf (*session, "Lead Vox"), "");
    const int before = dawsession::userEditCount().load();

    EXPECT_EQ (dawcore::stemroles::choose (*session, "Lead Vox", "keys"),
               juce::String::fromUTF8 ("Lead Vox \xe2\x80\x94 role: keys (what the engineer mixes it as)"));
    EXPECT_EQ (dawsession::userEditCount().load() - before, 1) << "the user's own edit";
    EXPECT_EQ (host.coedits, juce::StringArray ("/api/set_stem?stem=Lead%20Vox&tag=keys"));
    EXPECT_EQ (dawcore::stemroles::roleOf (*session, "Lead Vox"), "keys");
    EXPECT_EQ (session->mixResults().stemRoles["Lead Vox"], "keys");

    // A bus is named without its prefix.
    EXPECT_TRUE (dawcore::stemroles::choose (*session, "bus:Drums", "drums").startsWith (juce::String::fromUTF8 ("Drums \xe2\x80\x94 role: drums")));

    // No role, no id: nothing is told or kept.
    host.coedits.clear();
    EXPECT_EQ (dawcore::stemroles::choose (*session, "Lead Vox", "kazoo"), "");
    EXPECT_EQ (dawcore::stemroles::choose (*session, "", "keys"), "");
    EXPECT_TRUE (host.coedits.isEmpty());
    EXPECT_EQ (dawcore::stemroles::roleOf (*session, "Lead Vox"), "keys");
}

TEST (CoreStemRoleWords, TheRolesAndTheNamesLinesUse)
{
    EXPECT_EQ (dawcore::stemroles::words().joinIntoString (","), "vocal,drums,bass,guitar,keys,synth,fx,other");

    struct Case { const char* id; const char* shown; };
    for (const auto& c : { Case { "Vox", "Vox" }, Case { "bus:Drums", "Drums" }, Case { "return:A", "A" }, Case { "vca:Lead", "vca:Lead" } })
        EXPECT_EQ (dawcore::stemroles::displayName (c.id), c.shown) << c.id;
}
