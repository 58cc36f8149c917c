// The command palette: its placement and rows, the search, disabled commands and the keys,
// scrolling, closing, running "Add MIDI Track", the shortcut column; the command that opens
// it with the snapshot key; and the wiring of the window's and the splash's look-and-feel.
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Splash.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/CommandPalette.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/LookKit.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

namespace
{
    /** A command target over the whole catalogue that reports chosen commands disabled. */
    struct PaletteTestTarget : public juce::ApplicationCommandTarget
    {
        std::set<int> disabled;
        juce::Array<int> performed;

        ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

        void getAllCommands (juce::Array<juce::CommandID>& ids) override
        {
            for (const auto& s : dawcmd::specs())
                ids.add (s.id);
        }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("c", "c", "c", 0);
            info.setActive (disabled.count (id) == 0);
        }

        bool perform (const InvocationInfo& i) override
        {
            performed.add (i.commandID);
            return true;
        }
    };

    struct PaletteBench
    {
        PaletteBench()
        {
            manager.registerAllCommandsForTarget (&target);
            manager.setFirstCommandTarget (&target);
            palette = std::make_unique<CommandPalette> (manager);
            palette->setSize (540, 330);
            palette->onInvoke = [this] (int id) { invoked.add (id); return juce::var(); };
            palette->onDismiss = [this] { ++dismissed; };
        }

        /** Types the text: the field reports the change through a posted message, handled
            before the marker posted after it. */
        void search (const juce::String& text)
        {
            palette->search.setText (text, juce::sendNotification);
            qtest::runOnMessageThread ([] {});
        }

        juce::StringArray titles() const
        {
            juce::StringArray t;

            for (auto* row : palette->rows)
                t.add (juce::String::fromUTF8 (row->title));

            return t;
        }

        juce::Image painted()
        {
            juce::Image image (juce::Image::ARGB, palette->getWidth(), palette->getHeight(), true);
            juce::Graphics g (image);
            palette->paint (g);
            return image;
        }

        PaletteTestTarget target;
        juce::ApplicationCommandManager manager;
        std::unique_ptr<CommandPalette> palette;
        juce::Array<int> invoked;
        int dismissed = 0;
    };

    int paletteIdOf (const char* key) { return dawcmd::idForKey (key); }
}

TEST (AppCommandPalette, PlacementAndRowGeometry)
{
    const struct { int pw, ph; juce::Rectangle<int> bounds; } cases[] = {
        { 500, 600, { 30, 48, 440, 330 } }, { 250, 300, { 30, 48, 240, 220 } }, { 1000, 900, { 230, 48, 540, 330 } },
        { 800, 100, { 130, 48, 540, 108 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CommandPalette::placementFor (c.pw, c.ph), c.bounds) << c.pw << " x " << c.ph;

    PaletteBench bench;
    EXPECT_EQ (bench.palette->visibleRows(), 12);
    EXPECT_EQ (bench.palette->search.getBounds(), juce::Rectangle<int> (8, 6, 524, 24));
    const struct { juce::Point<int> p; int row; } hits[] = {
        { { 20, 38 }, 0 }, { { 20, 61 }, 0 }, { { 20, 62 }, 1 }, { { 20, 38 + 24 * 11 + 5 }, 11 }, { { 20, 37 }, -1 },
        { { 2, 50 }, -1 }, { { 537, 50 }, -1 }, { { 20, 38 + 24 * 12 + 1 }, -1 },
    };

    for (const auto& h : hits)
        EXPECT_EQ (bench.palette->rowAt (h.p), h.row) << h.p.toString();
}

TEST (AppCommandPalette, SearchMatchesEveryWordInCatalogueOrder)
{
    PaletteBench bench;
    EXPECT_EQ ((int) bench.palette->rows.size(), (int) dawcmd::specs().size() - 6);
    EXPECT_EQ (dawcmd::specs().size(), 353u);

    for (auto* row : bench.palette->rows)
        EXPECT_FALSE (juce::String (row->key).endsWith ("_tape") || juce::String (row->key) == "view.clip_scope"
                      || juce::String (row->key) == "view.od_scope") << row->key;

    bench.search ("add midi");
    const auto addMidi = bench.titles();
    EXPECT_EQ (addMidi.size(), 11);
    EXPECT_EQ (addMidi[0], "Add MIDI Track");
    bench.search ("midi add");
    EXPECT_EQ (bench.titles(), addMidi);

    bench.search ("addmidi");
    EXPECT_TRUE (bench.palette->rows.empty());
    const auto empty = bench.painted();
    EXPECT_TRUE (lookkit::varied (empty, { 150, 150, 240, 40 })) << "the no-match line is painted";

    bench.search ("recording");
    ASSERT_EQ (bench.palette->rows.size(), 13u);
    EXPECT_EQ (bench.titles()[0], "Configure Audio Inputs");
    int last = -1;

    for (auto* row : bench.palette->rows)
    {
        EXPECT_STREQ (row->category, "Recording");
        const int at = (int) (row - dawcmd::specs().data());
        EXPECT_GT (at, last);
        last = at;
    }
}

TEST (AppCommandPalette, DisabledRowsAreSkippedAndNeverRun)
{
    PaletteBench bench;
    bench.search ("add midi");
    ASSERT_GE (bench.palette->rows.size(), 4u);
    const int first = bench.palette->rows[0]->id, third = bench.palette->rows[2]->id;
    bench.target.disabled = { first, third };
    bench.search ("add midi ");
    EXPECT_EQ (bench.palette->selected, 1);
    EXPECT_FALSE (bench.palette->enabledFlags[0]);
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (bench.palette->selected, 3);
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (bench.palette->selected, 1);
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (bench.palette->selected, 1);

    for (auto* row : bench.palette->rows)
        bench.target.disabled.insert (row->id);

    bench.search ("add midi");
    EXPECT_EQ (bench.palette->selected, 0);
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    bench.palette->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, 45.0f }, {}, 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, bench.palette.get(), bench.palette.get(), juce::Time(),
                                                { 30.0f, 45.0f }, juce::Time(), 1, false));
    EXPECT_TRUE (bench.invoked.isEmpty());
    EXPECT_EQ (bench.dismissed, 0);

    // Escape closes without running anything; Return runs the selected row after closing.
    bench.target.disabled.clear();
    bench.search ({});
    bench.search ("add midi");
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (bench.dismissed, 1);
    EXPECT_TRUE (bench.invoked.isEmpty());
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (bench.dismissed, 2);
    EXPECT_EQ (bench.invoked, juce::Array<int> { paletteIdOf ("track.add_midi") });
}

TEST (AppCommandPalette, TheDownArrowScrollsByOneRowPastTheLastVisible)
{
    PaletteBench bench;

    for (int i = 0; i < 11; ++i)
        bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    bench.painted();
    EXPECT_EQ (bench.palette->selected, 11);
    EXPECT_EQ (bench.palette->scrollTop, 0);
    bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    bench.painted();
    EXPECT_EQ (bench.palette->scrollTop, 1);

    // Selecting a row above the window scrolls it to the top.
    for (int i = 0; i < 5; ++i)
        bench.palette->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    bench.painted();
    EXPECT_EQ (bench.palette->scrollTop, 6);
    bench.palette->selected = 2;
    bench.painted();
    EXPECT_EQ (bench.palette->scrollTop, 2);
}

namespace
{
    class AppCommandPaletteWindow : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            w->setSize (1000, 900);
        }

        void TearDown() override
        {
            w.reset();
            TempHomeTest::TearDown();
        }

        CommandPalette* palette() const { return dynamic_cast<CommandPalette*> (w->commandPalette.get()); }

        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), args.isEmpty() ? juce::var() : juce::JSON::parse (args));
        }

        bool snapshotSaysOpen() const
        {
            const auto snapshot = w->buildEditSnapshot (true);
            return snapshot.getDynamicObject()->hasProperty ("command_palette_open")
                && (bool) snapshot["command_palette_open"];
        }

        std::unique_ptr<DawComponent> w;
    };
}

TEST_F (AppCommandPaletteWindow, OpensReplacesClosesAndRunsAddMidiTrack)
{
    w->showCommandPalette();
    const juce::Component::SafePointer<CommandPalette> first (palette());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (230, 48, 540, 330));
    EXPECT_EQ (first->getParentComponent(), w.get());
    EXPECT_TRUE (first->isCurrentlyModal (false));

    w->showCommandPalette();
    EXPECT_EQ (first, nullptr) << "a second palette replaces the first";
    ASSERT_NE (palette(), nullptr);

    // The shortcut column writes the command's last key (the extra Ctrl+Shift+"?") as key texts do.
    const auto keys = w->commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (paletteIdOf ("view.command_palette"));
    ASSERT_FALSE (keys.isEmpty());
    EXPECT_EQ (palette()->shortcutText (paletteIdOf ("view.command_palette")), dawui::keyPressText (keys.getLast()));
    EXPECT_EQ (dawui::keyPressText (keys.getLast()), "Ctrl+Shift+?");

    // The window's gaining the focus leaves it open; a click outside closes it without running
    // anything; so does Escape in its search field.
    const int tracks = w->getEdit()->getTrackList().size();
    const auto mods = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
    palette()->inputAttemptWhenModal();
    qtest::runOnMessageThread ([] {});
    ASSERT_NE (palette(), nullptr);
    juce::ModifierKeys::currentModifiers = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    palette()->inputAttemptWhenModal();
    juce::ModifierKeys::currentModifiers = mods;
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->commandPalette == nullptr; }, 3000));
    w->showCommandPalette();
    palette()->search.setText ("add midi", juce::sendNotification);
    qtest::runOnMessageThread ([] {});
    palette()->search.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->commandPalette == nullptr; }, 3000));
    EXPECT_EQ (w->getEdit()->getTrackList().size(), tracks);

    w->showCommandPalette();
    palette()->search.setText ("add midi", juce::sendNotification);
    qtest::runOnMessageThread ([] {});
    ASSERT_EQ (juce::String (palette()->rows[0]->key), "track.add_midi");
    palette()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->commandPalette == nullptr; }, 3000));
    EXPECT_EQ (w->getEdit()->getTrackList().size(), tracks + 1);
    EXPECT_TRUE (w->statusText.contains ("drop an instrument on it")) << w->statusText;
}

TEST_F (AppCommandPaletteWindow, TheCommandOpensAndClosesItAndTheSnapshotSaysSo)
{
    const auto scratch = folderInHome ("Scratch");
    ASSERT_TRUE (qtest::audio::write (scratch.getChildFile ("song.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    w = std::make_unique<DawComponent> (scratch);
    w->setSize (1000, 900);
    ASSERT_TRUE (w->isScratch());
    const int undoSteps = w->getEdit()->getUndoManager().getUndoDescriptions().size();

    auto reply = run ("view.command_palette", R"({"on":true})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_NE (palette(), nullptr);
    EXPECT_TRUE (snapshotSaysOpen());

    reply = run ("view.command_palette", R"({"on":true})");
    EXPECT_TRUE ((bool) reply["open"]) << "on keeps an open palette";
    reply = run ("view.command_palette", {});
    EXPECT_FALSE ((bool) reply["open"]) << "no argument toggles";
    EXPECT_FALSE (snapshotSaysOpen());
    reply = run ("view.command_palette", {});
    EXPECT_TRUE ((bool) reply["open"]);

    reply = run ("view.command_palette", R"({"on":false})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_FALSE ((bool) reply["open"]);
    EXPECT_EQ (palette(), nullptr);
    EXPECT_FALSE (w->buildEditSnapshot (true).getDynamicObject()->hasProperty ("command_palette_open"));

    EXPECT_TRUE (w->isScratch());
    EXPECT_FALSE (scratch.getChildFile (".quorvel.lock").exists());
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescriptions().size(), undoSteps);
}

namespace
{
    class AppLookWiring : public qtest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            if (app != nullptr)
                app->applyTheme (0, false);

            app.reset();
            window.reset();
            PelPalette::setTheme (PelPalette::jade);
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            TempHomeTest::TearDown();
        }

        std::unique_ptr<PelvaronDawApplication> app;
        std::unique_ptr<DawComponent> window;
    };
}

TEST_F (AppLookWiring, TheFrontWindowFollowsTheThemeAndTheSplashInstallsTheLook)
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    qsplash::show ("9.9.9");
    auto* splash = qsplash::current();
    ASSERT_NE (splash, nullptr);
    EXPECT_NE (dynamic_cast<PelvaronLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &qsplash::processLookAndFeel());

    const auto image = splash->createComponentSnapshot (splash->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (lookkit::varied (image, { 167, 48, 146, 128 }));
    EXPECT_TRUE (lookkit::allOf (image, { 26, 48, 140, 128 }, PelPalette::bg));
    qtest::x11::saveScreenshotImage (image, "look-splash.png");
    qsplash::release();
    ASSERT_TRUE (qtest::pumpUntil ([] { return qsplash::current() == nullptr; }, 3000));

    app = std::make_unique<PelvaronDawApplication>();
    app->registerApplicationCommands();
    window = std::make_unique<DawComponent> (folderInHome ("Song"));
    app->showWindow (window.get());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &window->lookAndFeel);
    app->applyTheme (3, false);
    EXPECT_EQ (window->lookAndFeel.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffe05548u);
}
