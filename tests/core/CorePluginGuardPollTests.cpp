// The session's lost-file poll with no window: each drained lost-map read is pinned on the
// session's own plug-ins, worded once per 30 s, and its records follow the plug-in instances
// and go with the session.
#include "daw/core/Session.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/LostMapReads.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/PluginGuardRing.h"
#include "tests/support/ProgramEngine.h"

using namespace plugin_guard_tests;

namespace core_lost_poll_tests
{
    /** A lost read as the bus-error handler records it: a ring record and the counter. */
    inline void recordLostRead (const juce::String& path, te::ExternalPlugin* running)
    {
        putRingRecord (path, running != nullptr ? identityOf (running) : 0);
        dawguard::g_foreignLostMapReads.fetch_add (1);
    }

    class CorePluginGuardPoll : public qtest::SessionTest
    {
    protected:
        std::unique_ptr<te::Engine> makeEngine() override { return qtest::programEngine(); }

        void SetUp() override
        {
            countBefore = dawguard::g_foreignLostMapReads.load();
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
            SessionTest::SetUp();
        }

        void TearDown() override
        {
            others.clear();
            SessionTest::TearDown();
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
            // Sessions of later tests must not find reads of these.
            dawguard::g_foreignLostMapReads.store (countBefore);
        }

        /** The session's track "Keys" hosts the plug-in; its poll settled and its host's
            notices and owed snapshots cleared. */
        te::ExternalPlugin* hostOn (dawcore::Session& s, qtest::KeepingHost& shown, const juce::String& plugin)
        {
            auto* hosted = hostTestPlugin (*s.edit(), trackOf (*s.edit(), 0, "Keys"), plugin);
            s.pluginPedal().refresh (s.edit());
            s.watchLostAudio();
            shown.notices.clear();
            shown.snapshotsOwed = 0;
            s.pluginFilesWatch().saidAt.clear();
            return hosted;
        }

        /** Another session on a folder of the home, shown by a host of its own (`shown`). */
        dawcore::Session& openOther (const juce::String& name, qtest::KeepingHost*& shown)
        {
            shown = &otherHosts.emplace_back();
            others.push_back (dawcore::Session::open (*engine, home().getChildFile (name), *shown));
            return *others.back();
        }

        static juce::String lastNotice (const qtest::KeepingHost& shown)
        {
            return shown.notices.isEmpty() ? juce::String() : shown.notices[shown.notices.size() - 1];
        }

        /** Before the sessions they show: they outlive them. */
        std::deque<qtest::KeepingHost> otherHosts;
        std::vector<std::unique_ptr<dawcore::Session>> others;
        unsigned int countBefore = 0;
    };

    const juce::String coreKickNotice = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 QTestCrash on Keys lost a file it was reading (kick.wav) \xe2\x80\x94 a drive unplugged, or its samples moved. "
        "It plays silence in its place; reload the plug-in once the file is back");
}

using namespace core_lost_poll_tests;

TEST_F (CorePluginGuardPoll, TheSameNoticeIsShownOnceIn30Seconds)
{
    auto* crash = hostOn (*session, host, "QTestCrash");
    ASSERT_NE (crash, nullptr);

    recordLostRead ("/home/u/kick.wav", crash);
    session->watchLostAudio();
    EXPECT_EQ (host.notices, juce::StringArray (coreKickNotice));
    EXPECT_GT (host.snapshotsOwed, 0);
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].owner, session.get());
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].plugin, crash);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].instance, crash->getAudioPluginInstance());
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].lost, juce::StringArray ("kick.wav"));
    EXPECT_FALSE (dawguard::g_pluginFilesLost[0].sharedCode);

    host.notices.clear();
    recordLostRead ("/home/u/kick.wav", crash);
    session->watchLostAudio();
    EXPECT_TRUE (host.notices.isEmpty()) << "shown less than 30 s ago";

    session->pluginFilesWatch().saidAt[coreKickNotice] -= dawcore::PluginFilesWatch::quietMs + 1;
    recordLostRead ("/home/u/kick.wav", crash);
    session->watchLostAudio();
    EXPECT_EQ (host.notices, juce::StringArray (coreKickNotice));
    EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u) << "one record per plug-in instance";
}

TEST_F (CorePluginGuardPoll, ACounterThatMovedWithoutARecordShowsTheGenericNotice)
{
    hostOn (*session, host, "QTestGain");

    dawguard::g_foreignLostMapReads.fetch_add (1);
    session->watchLostAudio();
    ASSERT_EQ (host.notices.size(), 1);
    EXPECT_TRUE (host.notices[0].startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0 a hosted plug-in lost files it was reading")));
    EXPECT_TRUE (host.notices[0].endsWith (" hosted now: QTestGain")) << host.notices[0];
    EXPECT_GT (host.snapshotsOwed, 0);
    EXPECT_TRUE (dawguard::g_pluginFilesLost.empty());

    // Nothing moved: the look does nothing.
    host.snapshotsOwed = 0;
    host.notices.clear();
    session->watchLostAudio();
    EXPECT_TRUE (host.notices.isEmpty());
    EXPECT_EQ (host.snapshotsOwed, 0);
}

TEST_F (CorePluginGuardPoll, ASessionOpenedLaterHandlesTheRecordsAgainstItsOwnEdit)
{
    auto* crash = hostOn (*session, host, "QTestCrash");
    recordLostRead ("/home/u/kick.wav", crash);
    session->watchLostAudio();
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

    // The second session's first look sees the record as new: it names a plug-in that this
    // session does not host, so the session leaves it alone.
    qtest::KeepingHost* shownSecond = nullptr;
    auto& second = openOther ("Two", shownSecond);
    auto& secondHost = *shownSecond;
    hostTestPlugin (*second.edit(), trackOf (*second.edit(), 0, "Keys"), "QTestGain");
    secondHost.notices.clear();
    second.pluginFilesWatch().readsSeen = 0;
    second.pluginFilesWatch().seqHandled = 0;
    second.watchLostAudio();
    EXPECT_EQ (second.pluginFilesWatch().seqHandled, dawsession::g_lostMapReadsSeen.back().seq);
    EXPECT_TRUE (secondHost.notices.isEmpty()) << secondHost.notices.joinIntoString (" | ");
    EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

    // A read without a running plug-in, whose path the second session's plug-in state names.
    auto* gain = hosted_test::hostedOn (trackOf (*second.edit(), 0, "Keys"));
    ASSERT_NE (gain, nullptr);
    const auto snare = home().getChildFile ("snare.wav").getFullPathName();
    gain->state.setProperty (te::IDs::pluginState, juce::Base64::toBase64 (snare.toRawUTF8(), (size_t) snare.getNumBytesAsUTF8()), nullptr);
    recordLostRead (snare, nullptr);
    second.watchLostAudio();
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 2u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[1].owner, &second);
    EXPECT_EQ (dawguard::g_pluginFilesLost[1].plugin, gain);
    EXPECT_TRUE (lastNotice (secondHost).startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0 QTestGain on Keys lost a file it was reading (snare.wav)")))
        << lastNotice (secondHost);

    // Closing a session takes its records with it.
    others.clear();
    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].owner, session.get());
}

TEST_F (CorePluginGuardPoll, ARecordGoesWhenItsPluginIsReloadedOrLeavesTheEdit)
{
    for (bool reload : { true, false })
    {
        SCOPED_TRACE (reload ? "reloaded" : "removed");
        qtest::KeepingHost* shownBy = nullptr;
        auto& s = openOther (reload ? "Reloaded" : "Removed", shownBy);
        auto& shown = *shownBy;
        auto* crash = hostOn (s, shown, "QTestCrash");
        ASSERT_NE (crash, nullptr);
        recordLostRead ("/home/u/kick.wav", crash);
        s.watchLostAudio();
        ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 1u);

        shown.snapshotsOwed = 0;
        s.watchLostAudio();
        EXPECT_EQ (dawguard::g_pluginFilesLost.size(), 1u) << "the instance is still there";
        EXPECT_EQ (shown.snapshotsOwed, 0);

        if (reload)
            crash->forceFullReinitialise();
        else
            crash->removeFromParent();

        s.watchLostAudio();
        EXPECT_TRUE (dawguard::g_pluginFilesLost.empty());
        EXPECT_GT (shown.snapshotsOwed, 0);
        others.clear();
    }
}
