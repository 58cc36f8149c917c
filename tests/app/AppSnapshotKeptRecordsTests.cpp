// The session window's snapshot built from what changed, with what only the window feeds it:
// its selection, which the records kept read as one built from nothing does (every other edit
// and a one-track edit's single record are tested headless:
// tests/core/CoreSnapshotKeptRecordsTests.cpp).

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/snapshot/SnapshotRecordCache.h"
#include "daw/window/DawComponent.h"
#include "engine/model/Edit.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/KeptRecords.h"

class AppSnapshotKeptRecords : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        window = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_NE (window->getEdit(), nullptr);
        window->stopSessionTimer();

        qtest::keptrecords::makeStartingEdit ([this] (const char* key, qtest::keptrecords::Args args) { run (key, args); });

        pump();
    }

    void TearDown() override
    {
        window.reset();
        dawprefs::live() = savedPrefs;
        TempHomeTest::TearDown();
    }

    juce::var run (const char* key, qtest::keptrecords::Args args)
    {
        auto reply = window->invokeCommand (dawcmd::idForKey (key), qtest::keptrecords::argsOf (args));
        EXPECT_TRUE ((bool) reply.getProperty ("ok", false)) << key << ": " << juce::JSON::toString (reply, true);
        return reply;
    }

    static void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** The window's snapshot with its kept records, and one built from nothing (a cache of
        its own, written with no kept text): the two lines. */
    std::pair<juce::String, juce::String> keptAndFromNothing()
    {
        auto kept = qtest::keptrecords::lineOf (window->buildEditSnapshot (true));

        auto cache = window->snapshotRecords;
        window->snapshotRecords = std::make_shared<snapshotcache::RecordCache>();
        auto fresh = qtest::keptrecords::lineOf (window->buildEditSnapshot (true).clone());
        window->snapshotRecords = cache;
        return { kept, fresh };
    }

    std::unique_ptr<DawComponent> window;
    dawprefs::Prefs savedPrefs;
};

TEST_F (AppSnapshotKeptRecords, TheWindowsSelectionKeepsTheRecordsItDoesNotArm)
{
    // The window's build reads its selection and the track it arms for MIDI by itself.
    window->buildEditSnapshot (true);
    ASSERT_NE (window->snapshotRecords, nullptr);
    auto& kept = *window->snapshotRecords;

    struct Case { const char* key; const char* track; int mostRebuilt; };   // -1: any number
    const Case cases[] = {
        // A selection changes no record but those of the tracks it arms for MIDI by itself
        // and the one it leaves.
        { "track.select", "Keys 1", 2 },
        { "track.select_all", nullptr, -1 },
    };

    for (const auto& c : cases)
    {
        const int builtThen = kept.recordsBuilt;

        if (c.track != nullptr)
            run (c.key, { { "track", c.track } });
        else
            run (c.key, {});

        pump();
        const auto [keptText, fresh] = keptAndFromNothing();
        ASSERT_GT (fresh.length(), 1000) << c.key;
        EXPECT_TRUE (keptText == fresh) << c.key << ": the kept snapshot is not the one built from nothing";
        EXPECT_TRUE (fresh.contains ("\"selection\"")) << c.key;
        if (c.mostRebuilt >= 0)
            EXPECT_LE (kept.recordsBuilt - builtThen, c.mostRebuilt) << c.key;
    }
}
