/*
 * Runs the application's self-check in a child process, sends the stored identifiers through a
 * ValueTree's XML form and back, and probes the crash reporter's bounded copy. Only the first test
 * needs the temporary home: it hands that home's variables to the child and afterwards looks for
 * anything left there. The other two work in memory and need no fixture.
 */
#include "daw/app/CrashReporter.h"
#include "daw/app/StoredIds.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"

#include <juce_data_structures/juce_data_structures.h>

class DawSelfCheck : public qtest::TempHomeTest {};

TEST_F (DawSelfCheck, PrintsBuildNumberAndWritesNothing)
{
    qtest::ChildRun::Environment env;
    for (auto& [k, v] : tempHome->variables())
        env[k] = v;
    env["DISPLAY"] = std::nullopt; // no window may be needed

    // Split at the space, the second text gives two arguments, so --self-check must also be
    // honoured when it is not the first one.
    for (auto* args : { "--self-check", "--verbose --self-check" })
    {
        auto argv = juce::StringArray::fromTokens (args, " ", "");
        std::vector<std::string> list;
        for (auto& a : argv) list.push_back (a.toStdString());

        auto r = qtest::ChildRun::run (qtest::appPath(), list, env, 60000);
        // Without a started child the exit code and output mean nothing, so only this check ends
        // the test at once.
        ASSERT_TRUE (r.started);
        EXPECT_FALSE (r.timedOut);
        EXPECT_EQ (r.exitCode, 0) << r.err;
        EXPECT_EQ (r.out, "quorvel-self-check 1963\n");
    }

    // The recursive search takes directories as well as files, so even an empty folder made by
    // either run fails here.
    EXPECT_TRUE (home().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
    for (auto& name : qtest::ScopedTempHome::quorvelPathVariables())
        EXPECT_FALSE (juce::File (juce::SystemStats::getEnvironmentVariable (name, {})).exists()) << name;
}

TEST (DawStoredIds, SurviveTheEditFileByExactName)
{
    const juce::Identifier ids[] = {
        storedids::qorChains, storedids::chain, storedids::chainName, storedids::chainMute,
        storedids::chainSolo, storedids::chainStashDb, storedids::chainStashed, storedids::chainTail,
        storedids::trackKind, storedids::colourSlot, storedids::brainSource, storedids::deckAlt,
        storedids::deckAltClip, storedids::outputTarget, storedids::preGroupColour, storedids::drumRack,
        storedids::sourceBpm, storedids::arrangedFrom, storedids::preDeck, storedids::preDeckType,
        storedids::preDeckAbsent, storedids::preDeckPadRegion, storedids::slotTakeRearm,
        storedids::deckLoopHeld, storedids::view, storedids::referencePath, storedids::quarantineOff,
        dawsession::kGrooveBaseProp, dawsession::kGrooveNameProp, dawsession::kGrooveStrProp,
        dawsession::kGrooveWarpWasOn, dawsession::kRoutingUidProp,
    };

    // Each must be usable both as an element type and as an attribute of the XML edit file.
    juce::ValueTree root ("EDIT");
    for (auto& id : ids)
    {
        // Each value is built from its own name, so swapped properties would show up in the
        // comparison below.
        root.setProperty (id, id.toString() + "-value", nullptr);
        root.appendChild (juce::ValueTree (id), nullptr);
    }

    auto back = juce::ValueTree::fromXml (root.toXmlString());
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (back.isEquivalentTo (root));

    juce::StringArray texts;
    for (auto& id : ids)
        texts.add (id.toString());
    // False keeps the comparison case-sensitive: names that differ only in case stay two entries,
    // while an exact repeat makes the count fall short.
    texts.removeDuplicates (false);
    EXPECT_EQ (texts.size(), (int) std::size (ids)) << "two stored identifiers share a text";
}

TEST (DawCrashState, BoundedCopyNeverSplitsACharacter)
{
    // Six bytes hold five characters and the terminator, so of the eight letters only a to e
    // remain.
    char small[6];
    crashreport::copyBounded (small, "abcdefgh");
    EXPECT_STREQ (small, "abcde");

    crashreport::copyBounded (small, "abcd\xc3\xa9");           // é would need bytes 5 and 6
    EXPECT_STREQ (small, "abcd");

    crashreport::copyBounded (small, "ab\xe2\x82\xac");         // € fits exactly
    EXPECT_STREQ (small, "ab\xe2\x82\xac");

    // The buffer still holds the previous text, so an empty result shows that a null source writes
    // a terminator.
    crashreport::copyBounded (small, nullptr);
    EXPECT_STREQ (small, "");

}
