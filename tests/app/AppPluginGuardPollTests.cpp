// The session window's lost-file poll: each drained lost-map read is pinned on the window's
// own plug-ins, worded once per 30 s, and its records follow the plug-in instances.
#include "AppPluginGuardSupport.h"

#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginLostFiles.h"
#include "tests/support/GtestFixtures.h"

using namespace plugin_guard_tests;

namespace lost_poll_tests
{
    /** A lost read as the bus-error handler records it: a ring record and the counter. */
    inline void recordLostRead (const juce::String& path, te::ExternalPlugin* running)
    {
        // A null plug-in is recorded as identity 0, a read made while no plug-in was running, so
        // the poll must find its owner by other means. The record goes in before the counter
        // moves: a counter that moved with no record behind it is the case of the generic notice.
        putRingRecord (path, running != nullptr ? identityOf (running) : 0);
        dawguard::g_foreignLostMapReads.fetch_add (1);
    }

    // The counter, the list of reads seen, the records and the ring belong to the process, not to
    // a window. Each test therefore starts and ends with the lists empty, while the counter, which
    // is never zeroed here, is put back to its earlier value.
    class AppPluginGuardPoll : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            countBefore = dawguard::g_foreignLostMapReads.load();
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
        }

        void TearDown() override
        {
            // Windows go first: destroying one removes its own records from g_pluginFilesLost, and
            // the base teardown must not run while a window is still open.
            windows.clear();
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
            // Windows of later tests must not find reads of these.
            dawguard::g_foreignLostMapReads.store (countBefore);
            TempHomeTest::TearDown();
        }

        /** A window whose track "Keys" hosts the plug-in, its poll settled. */
        DawComponent& windowHosting (const juce::String& folder, const juce::String& plugin, te::ExternalPlugin*& hosted)
        {
            // The plug-in is added after the window has opened, so the pedal is refreshed by hand.
            // The caller gets null in hosted if the hosting failed.
            windows.push_back (openWindow (folderInHome (folder)));
            auto& w = *windows.back();
            hosted = hostTestPlugin (*w.getEdit(), trackOf (*w.getEdit(), 0, "Keys"), plugin);
            w.refreshPluginPedal();
            settle (w);
            return w;
        }

        static void settle (DawComponent& w)
        {
            // The tick comes first, so that it takes in any movement the counter already shows;
            // then its effects are wiped. Cleared the other way round, a notice from this tick
            // could start the 30 s limit before the test's own read.
            w.watchLostAudio();
            w.noticeText = {};
            w.lostNoticeShownAt.clear();
            w.freshSnapshotOwed = false;
        }

        // Held by pointer, so the references windowHosting returned stay valid when the vector
        // grows.
        std::vector<std::unique_ptr<DawComponent>> windows;
        unsigned int countBefore = 0;
    };

    // The whole wording matters twice: it is compared in full, and it is the key under which
    // lostNoticeShownAt keeps the time of the last showing. It names the file without its folder.
    const juce::String kickNotice = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 QTestCrash on Keys lost a file it was reading (kick.wav) \xe2\x80\x94 a drive unplugged, or its samples moved. "
        "It plays silence in its place; reload the plug-in once the file is back");
}

using namespace lost_poll_tests;

// Three reads of one file by one plug-in: the first is shown, the second comes at once and is held
// back, the third comes after the limit and is shown again. All three share one record.
TEST_F (AppPluginGuardPoll, TheSameNoticeIsShownOnceIn30Seconds)
{
    te::ExternalPlugin* crash = nullptr;
    auto& w = windowHosting ("Song", "QTestCrash", crash);
    ASSERT_NE (crash, nullptr);

    recordLostRead ("/home/u/kick.wav", crash);
    w.watchLostAudio();
    EXPECT_EQ (w.noticeText, kickNotice);
    EXPECT_TRUE (w.freshSnapshotOwed.load());
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);
    // The record keeps the window, the plug-in and the plug-in's current instance. The instance is
    // what later tells a reloaded plug-in from the one that lost the file. The path
    // /home/u/kick.wav is stored as kick.wav.
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].owner, &w);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].plugin, crash);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].instance, crash->getAudioPluginInstance());
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].lost, juce::StringArray ("kick.wav"));
    EXPECT_FALSE (dawguard::g_pluginFilesLost[0].sharedCode);

    // Emptied by hand, so that a repeated notice would show up as text again.
    w.noticeText = {};
    recordLostRead ("/home/u/kick.wav", crash);
    w.watchLostAudio();
    EXPECT_TRUE (w.noticeText.isEmpty()) << "shown less than 30 s ago";

    // Instead of waiting, the time of the last showing is moved back by 30001 ms, just past the
    // limit of 30000.
    w.lostNoticeShownAt[kickNotice] -= 30001;
    recordLostRead ("/home/u/kick.wav", crash);
    w.watchLostAudio();
    EXPECT_EQ (w.noticeText, kickNotice);
    EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u) << "one record per plug-in instance";
}

// With the counter up by one and the ring empty, no plug-in can be blamed. The notice lists what
// the window hosts, and no record is added.
TEST_F (AppPluginGuardPoll, ACounterThatMovedWithoutARecordShowsTheGenericNotice)
{
    te::ExternalPlugin* gain = nullptr;
    auto& w = windowHosting ("Song", "QTestGain", gain);

    dawguard::g_foreignLostMapReads.fetch_add (1);
    w.watchLostAudio();
    EXPECT_TRUE (w.noticeText.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0 a hosted plug-in lost files it was reading")));
    EXPECT_TRUE (w.noticeText.endsWith (" hosted now: QTestGain")) << w.noticeText;
    EXPECT_TRUE (w.freshSnapshotOwed.load());
    EXPECT_TRUE (dawguard::g_pluginFilesLost.empty());

    // Nothing moved: the tick does nothing.
    w.freshSnapshotOwed = false;
    w.noticeText = {};
    w.watchLostAudio();
    EXPECT_TRUE (w.noticeText.isEmpty());
    EXPECT_FALSE (w.freshSnapshotOwed.load());
}

TEST_F (AppPluginGuardPoll, AWindowOpenedLaterHandlesTheRecordsAgainstItsOwnEdit)
{
    te::ExternalPlugin* crash = nullptr;
    auto& first = windowHosting ("One", "QTestCrash", crash);
    recordLostRead ("/home/u/kick.wav", crash);
    first.watchLostAudio();
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

    // The second window's first tick sees the record as new: it names a plug-in that this
    // window does not host, so the window leaves it alone.
    windows.push_back (openWindow (folderInHome ("Two")));
    auto& second = *windows.back();
    hostTestPlugin (*second.getEdit(), trackOf (*second.getEdit(), 0, "Keys"), "QTestGain");
    second.noticeText = {};
    // Both marks go back to zero, so the next tick finds the counter moved and the first window's
    // read not yet handled by this window.
    second.lostReadsSeen = 0;
    second.lostReadSeqHandled = 0;
    second.watchLostAudio();
    // A read that belongs to another window still counts as handled here, so later ticks pass over
    // it.
    EXPECT_EQ (second.lostReadSeqHandled, dawsession::g_lostMapReadsSeen.back().seq);
    EXPECT_TRUE (second.noticeText.isEmpty()) << second.noticeText;
    EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

    // A read without a running plug-in, whose path the second window's plug-in state names.
    auto* gain = hosted_test::hostedOn (trackOf (*second.getEdit(), 0, "Keys"));
    const auto snare = home().getChildFile ("snare.wav").getFullPathName();
    // The state holds the path's bytes in Base64, so the path is not readable in the property
    // itself; the match depends on the decoded bytes.
    gain->state.setProperty (te::IDs::pluginState, juce::Base64::toBase64 (snare.toRawUTF8(), (size_t) snare.getNumBytesAsUTF8()), nullptr);
    recordLostRead (snare, nullptr);
    second.watchLostAudio();
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 2u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[1].owner, &second);
    EXPECT_EQ (dawguard::g_pluginFilesLost[1].plugin, gain);
    EXPECT_TRUE (second.noticeText.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0 QTestGain on Keys lost a file it was reading (snare.wav)")));

    // Destroying a window takes its records with it.
    windows.pop_back();
    // The reference second dangles from here on, so only the first window's record and address are
    // compared.
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].owner, &first);
}

// A record lasts as long as the plug-in instance it names. Both ways of ending that instance are
// tried, each in a window of its own.
TEST_F (AppPluginGuardPoll, ARecordGoesWhenItsPluginIsReloadedOrLeavesTheEdit)
{
    for (bool reload : { true, false })
    {
        SCOPED_TRACE (reload ? "reloaded" : "removed");
        te::ExternalPlugin* crash = nullptr;
        auto& w = windowHosting (reload ? "Reloaded" : "Removed", "QTestCrash", crash);
        recordLostRead ("/home/u/kick.wav", crash);
        w.watchLostAudio();
        ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

        // A tick with nothing changed comes first: it keeps the record and asks for no snapshot,
        // so the flag seen at the end can only come from the plug-in's going.
        w.freshSnapshotOwed = false;
        w.watchLostAudio();
        EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u) << "the instance is still there";
        EXPECT_FALSE (w.freshSnapshotOwed.load());

        // A reload keeps the same ExternalPlugin and replaces the instance inside it, so a check
        // of the plug-in pointer alone would miss it. Removal takes the plug-in out of the edit,
        // and crash is not used after that.
        if (reload)
            crash->forceFullReinitialise();
        else
            crash->removeFromParent();

        // No new read is recorded before this tick: the missing instance alone makes it drop the
        // record and owe a snapshot.
        w.watchLostAudio();
        EXPECT_TRUE (dawguard::g_pluginFilesLost.empty());
        EXPECT_TRUE (w.freshSnapshotOwed.load());
        windows.clear();
    }
}
