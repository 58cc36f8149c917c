// The session window's side of rescue saves: the unsaved-edits bit its timer keeps, the
// version its temporary-version autosave puts on disk and the standing copy its target gives
// while its freeze render runs. The built-in state flushed before a copy, the standing copy while
// another thread may change the edit and the hosted plug-in states flushed at the pace their cost
// allows are the core's tests (tests/core/CoreRescueSaveTests.cpp).
#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/app/RescueSave.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/RescueState.h"
#include "daw/window/DawComponent.h"
#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <thread>

namespace te = tracktion::engine;

namespace rescue_window_tests
{
    /** A built-in plug-in that keeps a pending value in its object until it is flushed. */
    struct PendingStatePlugin : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestPendingState";
        explicit PendingStatePlugin (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override     { return "Pending"; }
        juce::String getPluginType() override     { return xmlTypeName; }
        void flushPluginStateToValueTree() override { state.setProperty ("pending", pending, nullptr); }
        int pending = 0;
    };

    template <typename PluginType>
    PluginType* addPlugin (DawComponent& window)
    {
        auto& edit = *window.getEdit();
        window.getEngine().getPluginManager().createBuiltInType<PluginType>();
        auto tracks = te::getAudioTracks (edit);
        auto track = tracks.isEmpty() ? edit.insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (edit), nullptr, false)
                                      : juce::ReferenceCountedObjectPtr<te::AudioTrack> (tracks.getFirst());
        auto p = track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, PluginType::xmlTypeName, nullptr), 0);
        return dynamic_cast<PluginType*> (p.get());
    }

    unsigned int bitOf (const DawComponent& window)
    {
        const int slot = rescuesave::slotOf (&window);
        return slot < 0 ? 0u : 1u << slot;
    }
}

using namespace rescue_window_tests;

class AppRescueWindow : public qtest::TempHomeTest {};

TEST_F (AppRescueWindow, TimerKeepsTheUnsavedBitAndAutosaveStoresTheVersionOnDisk)
{
    crashreport::g_unsavedEdits.store (0);
    auto window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->armed; }, 10000)) << "the posted load settled";
    auto* edit = window->getEdit();
    ASSERT_NE (edit, nullptr);
    const auto bit = bitOf (*window);
    ASSERT_NE (bit, 0u);
    edit->resetChangedStatus();
    qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) == 0; }, 10000);
    EXPECT_EQ (crashreport::g_unsavedEdits.load() & bit, 0u);

    edit->state.setProperty ("qorMark", 1, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000))
        << "the session timer sets the bit after an edit";

    ASSERT_TRUE (window->saveSession());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) == 0; }, 10000))
        << "a save clears it";

    edit->state.setProperty ("qorMark", 2, nullptr);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000));

    window->autosaveTempVersion();
    ASSERT_TRUE (window->settleTempVersion (10000, false));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return window->versionOnDiskCell()->load() == window->editVersion(); }, 10000))
        << "the written copy's answer reaches the window";
    EXPECT_EQ (crashreport::g_unsavedEdits.load() & bit, 0u) << "the temporary version holds every change";
    rescuesave::Copy copy;
    EXPECT_FALSE (window->rescueCopy (true, copy)) << "a rescue right after the autosave has nothing to write";
    qtest::pumpFor (100);   // kept short: the bit is clear already and is to stay so under the running timer
    EXPECT_EQ (crashreport::g_unsavedEdits.load() & bit, 0u) << "the timer keeps it clear";

    window.reset();
    crashreport::g_unsavedEdits.store (0);
}

TEST_F (AppRescueWindow, AWindowWithoutASlotNeverSetsABit)
{
    crashreport::g_unsavedEdits.store (0);
    char tokens[32];
    for (auto& t : tokens)
        rescuesave::add (&t, nullptr);

    auto window = std::make_unique<DawComponent> (folderInHome ("ThirtyThird"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->armed; }, 10000)) << "the posted load settled";
    EXPECT_EQ (rescuesave::slotOf (window.get()), -1);
    window->getEdit()->state.setProperty ("qorMark", 1, nullptr);
    window->noteUnsavedEditsBit();
    qtest::pumpFor (100);   // kept short: a window with no slot has no bit to set, so nothing is to arrive
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0u);

    window.reset();
    for (auto& t : tokens)
        rescuesave::remove (&t);
}

TEST_F (AppRescueWindow, TheWindowsCopyDuringItsFreezeRenderIsTheStandingOne)
{
    auto window = std::make_unique<DawComponent> (folderInHome ("Frozen"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->armed; }, 10000)) << "the posted load settled";
    window->getEdit()->state.setProperty ("qorMark", 1, nullptr);

    struct Case { bool standingNewer; bool expectCopy; };
    for (auto c : { Case { false, false }, Case { true, true } })
    {
        window->dropStandingCopy();
        if (c.standingNewer)
        {
            window->getEdit()->state.setProperty ("qorMark", 2, nullptr);
            window->refreshStandingCopy (true);
        }

        window->getSession().renderLabel() = "a track freeze";
        window->getEdit()->state.setProperty ("qorMark", 3, nullptr);
        rescuesave::Copy whileFrozen;
        EXPECT_EQ (window->rescueCopy (true, whileFrozen), c.expectCopy);

        if (c.expectCopy)
        {
            EXPECT_TRUE (whileFrozen.standing);
            EXPECT_EQ ((int) whileFrozen.tree["qorMark"], 2) << "the standing copy, not the live edit";
        }
        window->getSession().renderLabel() = nullptr;
    }
}

namespace rescue_window_tests
{
    /** Calls the guard's rescue request from a worker thread, as the SIGBUS handler does on
        a plug-in's or the audio thread, while this (message) thread keeps answering. */
    void saveBeforeZerosFromAWorker (unsigned long long regionStart)
    {
        std::atomic<bool> finished { false };
        std::thread worker ([&]
        {
            crashreport::saveBeforeZeros (reinterpret_cast<void*> (regionStart + 16), regionStart, regionStart + 65536);
            finished = true;
        });
        qtest::pumpUntil ([&] { return finished.load(); }, 8000);
        worker.join();
    }

    juce::ValueTree readBinaryTree (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
    }
}

TEST_F (AppRescueWindow, RescueBeforeZerosWritesTheLiveEditOrKeepsItInTheRescuedFolder)
{
    crashreport::g_unsavedEdits.store (0);
    const auto folder = folderInHome ("Drive");
    auto window = std::make_unique<DawComponent> (folder);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->armed; }, 10000)) << "the posted load settled";
    auto* edit = window->getEdit();
    auto* plugin = addPlugin<PendingStatePlugin> (*window);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (window->saveSession());
    const auto bit = bitOf (*window);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) == 0; }, 10000));

    // No window holds unsaved work: nothing is asked.
    const auto askedBefore = crashreport::g_rescueAsked.load();
    saveBeforeZerosFromAWorker (0x10000000);
    EXPECT_EQ (crashreport::g_rescueAsked.load(), askedBefore);

    edit->state.setProperty ("qorMark", 7, nullptr);
    plugin->pending = 99;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000));

    crashreport::g_rescueSavedAt.store (0);
    saveBeforeZerosFromAWorker (0x20000000);
    EXPECT_EQ (crashreport::g_rescueAsked.load(), askedBefore + 1);
    const auto inPlace = folder.getChildFile (".tmp_session");
    const auto written = readBinaryTree (inPlace);
    EXPECT_TRUE (written.isEquivalentTo (edit->state));
    EXPECT_EQ ((int) written.getChildWithName (te::IDs::TRACK).getChildWithName (te::IDs::PLUGIN)["pending"], 99)
        << "the pending built-in state reached the copy";
    EXPECT_GT (crashreport::g_rescueSavedAt.load(), 0);
    EXPECT_EQ (juce::String (crashreport::g_rescueSavedProject), folder.getFullPathName());

    // A second fault in the same mapping within 30 s asks no second rescue.
    saveBeforeZerosFromAWorker (0x20000000);
    EXPECT_EQ (crashreport::g_rescueAsked.load(), askedBefore + 1);

    // On the rescue thread itself the request returns at once: it cannot wait for itself.
    {
        const auto rescueThreadBefore = crashreport::g_rescueThread;
        const bool knownBefore = crashreport::g_rescueThreadKnown.load();
        std::atomic<bool> finished { false };
        std::thread rescuer ([&]
        {
            crashreport::g_rescueThread = ::pthread_self();
            crashreport::g_rescueThreadKnown.store (true);
            crashreport::saveBeforeZeros (reinterpret_cast<void*> (0x28000010ull), 0x28000000ull, 0x28010000ull);
            crashreport::g_rescueThread = rescueThreadBefore;
            crashreport::g_rescueThreadKnown.store (knownBefore);
            finished = true;
        });
        rescuer.join();   // no message pumping: only a request that was never made leaves the count alone
        EXPECT_TRUE (finished.load());
        EXPECT_EQ (crashreport::g_rescueAsked.load(), askedBefore + 1);
    }

    // The drive goes: the copy and its record are kept in the settings folder, then adopted
    // when the folder is back.
    const auto away = home().getChildFile ("DriveAway");
    ASSERT_TRUE (folder.moveFileTo (away));
    edit->state.setProperty ("qorMark", 8, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return (crashreport::g_unsavedEdits.load() & bit) != 0; }, 10000));
    saveBeforeZerosFromAWorker (0x30000000);
    EXPECT_EQ (crashreport::g_rescueAsked.load(), askedBefore + 2);

    const auto rescued = rescuesave::rescuedFolder();
    EXPECT_EQ (rescued.findChildFiles (juce::File::findFiles, false, "*.tracktionedit").size(), 1);
    EXPECT_EQ (rescued.findChildFiles (juce::File::findFiles, false, "*.json").size(), 1);
    EXPECT_TRUE (rescued.findChildFiles (juce::File::findFiles, false, ".quorvel-rescue-writing-*").isEmpty());
    EXPECT_FALSE (folder.exists()) << "nothing recreated the vanished folder";

    window.reset();
    ASSERT_TRUE (away.moveFileTo (folder));
    EXPECT_EQ (dawsession::adoptRescuedSnapshots (folder), 1);
    EXPECT_TRUE (rescued.findChildFiles (juce::File::findFiles, false, "*.tracktionedit").isEmpty());
    crashreport::g_unsavedEdits.store (0);
    crashreport::g_rescueSavedAt.store (0);   // later crash logs of this process print no rescue line
}
