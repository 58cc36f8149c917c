// The device dock's side of the clipboard commands on a headless session, with a dock of the
// test's own over a real chain: a bare clip.copy, clip.cut and clip.paste take the dock's
// selection (a hosted plug-in's state is its own), each in its own step with its status line
// and reply; a cut that the chain refuses is no cut; while the engineer works a paste is
// refused and a cut left to the clips; with nothing for the dock the clips' clipboard serves.
#include "daw/core/DockClipboard.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceClipboard.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/CoreSessionFixture.h"

#include <atomic>

namespace core_dock_clipboard_tests
{
    namespace te = tracktion::engine;

    /** The dock over a channel's chain: the selection is indexes of its built-in devices (the
        fader left out) and whether a hosted plug-in's box is selected too. */
    struct ChainDock : dawcore::dockclipboard::Dock
    {
        ChainDock (te::DeviceChainPlugin& n, juce::String id) : node (n), id (std::move (id)) {}

        juce::String channel() const override   { return id; }
        bool hasSelection() const override      { return ! selected.isEmpty() || pluginSelected; }

        int copySelection (bool cut) override
        {
            std::vector<DeviceClipboard::Item> items;

            for (const int index : selected)
                items.push_back ({ qtest::chains::entryAt (node, index).clone(), {} });

            DeviceClipboard::instance().fill (std::move (items), cut);
            return DeviceClipboard::instance().size();
        }

        int pasteClipboard() override
        {
            if (refuses)
                return 0;

            auto chain = node.getChainVar().clone();

            for (const auto& entry : DeviceClipboard::instance().entries())
                chain["entries"].getArray()->add (entry.clone());

            node.setChainUndoable (chain);
            return DeviceClipboard::instance().size();
        }

        bool removeSelectedDevices() override
        {
            pluginSelected = false;

            if (refuses)
                return true;   // the chain tries and keeps its devices

            juce::Array<juce::var> kept;
            const auto held = node.getChainVar();
            int index = 0;

            for (const auto& entry : *held["entries"].getArray())
                if (entry["type"].toString() == "gain" || ! selected.contains (index++))
                    kept.add (entry.clone());

            auto chain = node.getChainVar().clone();
            chain.getDynamicObject()->setProperty ("entries", kept);
            node.setChainUndoable (chain);
            selected.clear();
            return true;
        }

        int shownDeviceCount() const override   { return node.getChainEntryCount(); }

        te::DeviceChainPlugin& node;
        juce::String id;
        juce::Array<int> selected;
        bool pluginSelected = false;
        /** The chain refuses what it is asked (a frozen track's). */
        bool refuses = false;
    };

    /** A host that shows the test's dock, and whose errands hold the errand thread until let go. */
    struct DockHost : qtest::KeepingHost
    {
        dawcore::dockclipboard::Dock* dock = nullptr;
        juce::WaitableEvent letGo;
        std::atomic<bool> working { false };

        bool showsDeviceDock() const override   { return dock != nullptr; }

        std::optional<juce::var> dockClipboard (DockClipboard act, dawcmd::Call& call) override
        {
            return dock != nullptr ? dawcore::dockclipboard::run (act, call, *dock) : std::nullopt;
        }

        bool runErrand (const juce::String&) override
        {
            working = true;
            letGo.wait (20000);
            working = false;
            return true;
        }
    };

    class CoreDockClipboard : public qtest::SessionTestWith<DockHost>
    {
    protected:
        void SetUp() override
        {
            SessionTestWith::SetUp();
            DeviceClipboard::instance().clear();
            te::DeviceChainPlugin* node = nullptr;
            ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "Vox", &node), nullptr);
            ASSERT_NE (node, nullptr);
            qtest::chains::setDevicesOf (*node, R"({"entries": [{"type": "eq"}, {"type": "comp", "ratio": 3}, {"type": "limiter"}]})");
            dock = std::make_unique<ChainDock> (*node, "Vox");
            host.dock = dock.get();
            edit().getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            host.letGo.signal();

            if (session != nullptr)
                session->errands().thread().waitForThreadToExit (10000);

            host.dock = nullptr;
            dock.reset();
            DeviceClipboard::instance().clear();
            SessionTestWith::TearDown();
        }

        juce::String devices() const                 { return qtest::chains::devicesOf (dock->node); }
        juce::String lastLine() const                { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }
        juce::String undoName() const                { return edit().getUndoManager().getUndoDescription(); }
        static juce::String text (const juce::var& v) { return juce::JSON::toString (v, true); }

        /** The engineer's errand holds the session's errand thread. */
        void engineerWorks()
        {
            ASSERT_TRUE (session->errands().start ("readout"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return host.working.load(); }, 10000));
        }

        std::unique_ptr<ChainDock> dock;
    };
}

using namespace core_dock_clipboard_tests;

//==============================================================================
TEST_F (CoreDockClipboard, CopyAndPasteTakeTheSelectedDevicesEachInItsOwnStep)
{
    dock->selected = { 0, 2 };
    EXPECT_EQ (text (ok ("clip.copy")), R"({"ok": true, "copied": "device", "count": 2})");
    EXPECT_EQ (lastLine(), "2 devices copied");
    EXPECT_EQ (DeviceClipboard::instance().size(), 2);
    EXPECT_FALSE (DeviceClipboard::instance().heldFromCut());
    EXPECT_EQ (devices(), "eq comp limiter") << "a copy leaves the chain";

    EXPECT_EQ (text (ok ("clip.paste")), R"({"ok": true, "pasted": "device", "count": 2})");
    EXPECT_EQ (lastLine(), "2 devices pasted");
    EXPECT_EQ (devices(), "eq comp limiter eq limiter");
    EXPECT_EQ (undoName(), "paste devices");

    // One device: its step and line in the singular.
    dock->selected = { 1 };
    ok ("clip.copy");
    EXPECT_EQ (lastLine(), "1 device copied");
    ok ("clip.paste");
    EXPECT_EQ (lastLine(), "1 device pasted");
    EXPECT_EQ (undoName(), "paste device");

    // Nothing the chain takes: nothing pasted, and the reply says so.
    dock->refuses = true;
    EXPECT_EQ (refused ("clip.paste"), "nothing pasted");
}

TEST_F (CoreDockClipboard, ACutRemovesWhatItCopiedAndARefusedOneIsNoCut)
{
    dock->selected = { 1 };
    dock->pluginSelected = true;
    EXPECT_EQ (text (ok ("clip.cut")), R"({"ok": true, "cut": "device", "count": 1})");
    EXPECT_EQ (lastLine(), "1 device cut");
    EXPECT_EQ (devices(), "eq limiter");
    EXPECT_EQ (undoName(), "cut device");
    EXPECT_TRUE (DeviceClipboard::instance().heldFromCut());
    EXPECT_FALSE (dock->pluginSelected) << "the hosted plug-in left the selection before the removal";

    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_EQ (devices(), "eq comp limiter");

    dock->selected = { 0, 1 };
    dock->refuses = true;
    EXPECT_EQ (refused ("clip.cut"), "device not removed");
    EXPECT_EQ (devices(), "eq comp limiter");
}

TEST_F (CoreDockClipboard, AHostedPlugInAloneCopiesNothing)
{
    dock->pluginSelected = true;

    for (const char* key : { "clip.copy", "clip.cut" })
    {
        SCOPED_TRACE (key);
        host.lines.clear();
        const auto reply = ok (key);
        EXPECT_EQ ((int) reply["count"], 0) << text (reply);
        EXPECT_EQ (lastLine(), "nothing copied: a hosted plug-in's state is its own");
        EXPECT_EQ (devices(), "eq comp limiter");
    }

    // The assistant's copy of nothing is refused.
    auto& undo = edit().getUndoManager();
    session->turns().gate.begin (undo, 1, "clip.copy");
    EXPECT_EQ (refused ("clip.copy"), "clip.copy: nothing copied - a hosted plug-in's state is its own");
    session->turns().gate.closeTurn (&undo);
}

TEST_F (CoreDockClipboard, WhileTheEngineerWorksAPasteIsRefusedAndACutLeftToTheClips)
{
    dock->selected = { 0 };
    ok ("clip.copy");
    engineerWorks();

    EXPECT_TRUE (refused ("clip.paste").startsWith ("the copied device can't be pasted while the engineer is working"));
    EXPECT_EQ (devices(), "eq comp limiter");

    host.lines.clear();
    const auto cut = ok ("clip.cut");
    EXPECT_FALSE (cut.hasProperty ("cut")) << text (cut);
    EXPECT_EQ (devices(), "eq comp limiter");
    EXPECT_EQ (DeviceClipboard::instance().size(), 1) << "the copy stays";

    // A copy still goes: it changes nothing.
    dock->selected = { 1, 2 };
    EXPECT_EQ ((int) ok ("clip.copy")["count"], 2);
}

TEST_F (CoreDockClipboard, WithNothingForTheDockTheClipsClipboardServes)
{
    // Nothing selected: the copy is the clips' (none here), and the device clipboard stays empty.
    const auto copied = ok ("clip.copy");
    EXPECT_FALSE (copied.hasProperty ("copied")) << text (copied);
    EXPECT_TRUE (DeviceClipboard::instance().isEmpty());

    // Nothing copied: the paste is not the dock's.
    const auto pasted = run ("clip.paste");
    EXPECT_NE (pasted["pasted"].toString(), "device") << text (pasted);
    EXPECT_EQ (devices(), "eq comp limiter");
}
