// Plug-in editor windows: opening, bringing to the front, the cascade, keys routed to the
// session window, automatic closing when the plug-in goes, and the editor shots.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/look/Alerts.h"
#include "daw/plugins/FxWindow.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginPreviews.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/MessageLoop.h"

namespace editor_windows_tests
{
    namespace te = tracktion::engine;

    class AppEditorWindows : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        te::ExternalPlugin* gain = nullptr;
        te::ExternalPlugin* synth = nullptr;

        void SetUp() override
        {
            HostedPluginsWindowTest::SetUp();
            dawpreview::memCache().clear();
            dawpreview::failedSet().clear();
            gain = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestGain");
            synth = plugin_guard_tests::hostTestPlugin (edit(), *keys, "QTestSynth");
            ASSERT_NE (gain, nullptr);
            ASSERT_NE (synth, nullptr);
            ASSERT_NE (gain->getAudioPluginInstance(), nullptr);
            ASSERT_NE (synth->getAudioPluginInstance(), nullptr);
        }

        DawComponent::EditorWindow* record (int index) { return w->editorWindows[(size_t) index].get(); }
    };
}

using namespace editor_windows_tests;

TEST_F (AppEditorWindows, AnExternalEditorOpensOnceAtItsSizeRaisedToTheLeast)
{
    w->openExternalPluginWindow (gain);
    ASSERT_EQ (w->editorWindows.size(), 1u);

    auto* r = record (0);
    EXPECT_EQ (r->id, 1);
    EXPECT_EQ (r->window->getName(), "QTestGain");
    EXPECT_EQ (r->name, "QTestGain");
    EXPECT_TRUE (r->ownEditor);
    EXPECT_TRUE (r->hosted);
    EXPECT_EQ (r->processor, gain->getAudioPluginInstance());
    ASSERT_NE (r->window->getContentComponent(), nullptr);
    EXPECT_EQ (r->window->getContentComponent()->getWidth(), 200) << "its editor is 150 wide";
    EXPECT_EQ (r->window->getContentComponent()->getHeight(), 120) << "its editor is 100 high";

    w->openExternalPluginWindow (gain);
    EXPECT_EQ (w->editorWindows.size(), 1u) << "the open window comes to the front instead";

    // The synth has no editor of its own: the generic one, no native view.
    w->openExternalPluginWindow (synth);
    ASSERT_EQ (w->editorWindows.size(), 2u);
    EXPECT_EQ (record (1)->id, 2);
    EXPECT_FALSE (record (1)->ownEditor);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (record (1)->window->getContentComponent()), nullptr);
}

TEST_F (AppEditorWindows, TheThirdWindowCascadesFiftySixPixels)
{
    w->openExternalPluginWindow (gain);
    w->openExternalPluginWindow (synth);
    auto* third = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestGain");
    ASSERT_NE (third, nullptr);
    w->openExternalPluginWindow (third);
    ASSERT_EQ (w->editorWindows.size(), 3u);

    // Where a window of that size sits when only centred.
    FxWindow centred ("probe");
    centred.setUsingNativeTitleBar (true);
    centred.centreWithSize (record (2)->window->getWidth(), record (2)->window->getHeight());
    EXPECT_EQ (record (2)->window->getPosition() - centred.getPosition(), juce::Point<int> (56, 56));
}

TEST_F (AppEditorWindows, KeysInAPluginWindowReachTheSessionWindow)
{
    w->openExternalPluginWindow (gain);
    auto& window = *record (0)->window;

    // Ctrl+/ opens the window's command palette.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('/', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->commandPalette != nullptr; }, 3000));
    w->commandPalette.reset();

    // A typing key plays a note on the focused MIDI track.
    w->focusNode ("Keys");
    w->computerKeyboard.setOn (true);
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('a', 0, 'a')));
    te::MidiMessageArray taken;
    keys->takeLiveMidiMessages (taken);
    bool played = false;
    for (auto& m : taken)
        played = played || (m.message.isNoteOn() && m.message.getNoteNumber() == 60);
    EXPECT_TRUE (played);
    w->computerKeyboard.panic();

    // Ctrl+W closes it, with its shot: taken as it closes, or, when the window lies under
    // another at that moment (other programs' windows share this display), its last whole one.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->captureEditorShot (*record (0)); }, 8000));
    dawpreview::memCache().clear();
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('w', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->editorWindows.empty(); }, 3000));
    EXPECT_TRUE (dawpreview::memCache().count ("QTestGain") > 0) << "shot as it closed";
}

TEST_F (AppEditorWindows, AWindowHiddenAsItClosesKeepsItsLastWholeShot)
{
    w->openExternalPluginWindow (gain);
    auto& window = *record (0)->window;
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->captureEditorShot (*record (0)); }, 8000));

    // Off the screen the shot taken as it closes fails; the last whole one is stored instead.
    window.setVisible (false);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->captureEditorShot (*record (0)); }, 5000)) << "the window left the screen";
    dawpreview::memCache().clear();
    w->closeEditorWindow (record (0)->id);
    EXPECT_TRUE (w->editorWindows.empty());
    EXPECT_TRUE (dawpreview::memCache().count ("QTestGain") > 0);
}

TEST_F (AppEditorWindows, WindowsOfPluginsThatGoOrAreRemadeCloseAtTheNextProcessChange)
{
    struct Case { const char* what; bool follows; bool stays; };
    for (auto c : { Case { "removed", true, false }, Case { "reinitialised", true, false }, Case { "reinitialised, not following", false, true } })
    {
        auto* plugin = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestGain");
        ASSERT_NE (plugin, nullptr);

        if (c.follows)
            w->openExternalPluginWindow (plugin);
        else
            w->showEditorWindow ("probe", new juce::Component(), plugin, {}, false, false, 200, 120, plugin->getAudioPluginInstance());
        ASSERT_EQ (w->editorWindows.size(), 1u) << c.what;

        if (juce::String (c.what) == "removed")
        {
            const int index = bass->pluginList.indexOf (plugin);
            runOk ("plugin.remove", "{\"track\":\"Bass\",\"plugin\":" + juce::String (index) + ",\"name\":\"QTestGain\"}");
        }
        else
            plugin->forceFullReinitialise();

        if (c.stays)
        {
            // What the change and the window's next tick would close, it leaves (the close the
            // change posts has run ahead of this look).
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
            w->closePluginEditorIfOrphaned();
            EXPECT_EQ (w->editorWindows.size(), 1u) << c.what;
        }
        else
        {
            EXPECT_TRUE (qtest::pumpUntil ([this] { return w->editorWindows.empty(); }, 5000)) << c.what;
        }
        w->editorWindows.clear();
    }
}

TEST_F (AppEditorWindows, ShotsAreTakenAfterOpeningAndAtClosing)
{
    // A window closed at once is shot once, at closing; its timer then finds no record.
    w->openExternalPluginWindow (synth);
    const int id = record (0)->id;
    w->closeEditorWindow (id);
    EXPECT_TRUE (w->editorWindows.empty());
    auto shot = dawpreview::getCached ("QTestSynth");
    ASSERT_TRUE (shot.isValid()) << "the generic editor is shot at half scale";
    dawpreview::memCache().clear();
    qtest::pumpFor (1000);   // kept: the shot's timer would have fired in this time, and it is to find nothing
    EXPECT_FALSE (dawpreview::memCache().count ("QTestSynth")) << "the timer's shot found nothing";

    // An empty key is never shot.
    w->showEditorWindow ("no key", new juce::Label ({}, "content"), synth, {}, false, false, 200, 120, nullptr);
    record (0)->window->getContentComponent()->setSize (200, 120);
    w->closeEditorWindow (record (0)->id);
    EXPECT_TRUE (dawpreview::memCache().empty());

    // The native editor of QTestGain: after 900 ms its picture is in the cache and on disk.
    dawpreview::forget ("QTestGain");
    w->openExternalPluginWindow (gain);
    ASSERT_TRUE (qtest::pumpUntil ([] { return dawpreview::memCache().count ("QTestGain") > 0; }, 8000));
    auto picture = dawpreview::getCached ("QTestGain");
    EXPECT_FALSE (dawpreview::looksBlank (picture));
    // The plug-in's own painting is in it: its first band is blue.
    const auto band = picture.getPixelAt (10, 10);
    EXPECT_GT ((int) band.getBlue(), 150);
    EXPECT_LT ((int) band.getRed(), 80);
    auto file = dawpreview::cacheDir().getChildFile ("QTestGain.png");
    EXPECT_EQ (file, dawpreview::cacheFileFor ("QTestGain"));
    ASSERT_TRUE (file.existsAsFile());
    auto stored = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (stored.isValid());
    EXPECT_LE (stored.getHeight(), dawpreview::maxHeight);
    w->closeEditorWindow (record (0)->id);

    // QTestCrash's editor paints one colour: its shots are dropped.
    auto* crash = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestCrash");
    ASSERT_NE (crash, nullptr);
    ASSERT_NE (crash->getAudioPluginInstance(), nullptr);
    w->openExternalPluginWindow (crash);
    ASSERT_EQ (w->editorWindows.size(), 1u);
    EXPECT_TRUE (record (0)->ownEditor);
    qtest::pumpFor (1100);   // kept: the shot is taken on a timer after the window opens, which nothing marks
    w->closeEditorWindow (record (0)->id);
    EXPECT_FALSE (dawpreview::getCached ("QTestCrash").isValid());
}

TEST_F (AppEditorWindows, ANativeEditorUnderAnotherWindowIsShotAsItself)
{
    // A window of one colour over the whole screen, raised over the editor once it is shown:
    // what the display shows there is the cover, and the shot must not take it for the editor.
    struct Cover final : juce::Component
    {
        void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour (0xff808080)); }
    } cover;

    dawpreview::forget ("QTestGain");
    w->openExternalPluginWindow (gain);
    ASSERT_EQ (w->editorWindows.size(), 1u);
    cover.setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
    cover.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    cover.setVisible (true);
    cover.toFront (false);

    ASSERT_TRUE (qtest::pumpUntil ([] { return dawpreview::memCache().count ("QTestGain") > 0; }, 8000));
    const auto band = dawpreview::getCached ("QTestGain").getPixelAt (10, 10);
    EXPECT_GT ((int) band.getBlue(), 150) << "the plug-in's own first band, not the cover";
    EXPECT_LT ((int) band.getRed(), 80);
    w->closeEditorWindow (record (0)->id);
    cover.removeFromDesktop();
}

TEST_F (AppEditorWindows, AnEditorOpenWhenARunEndedIsAskedAboutBeforeItOpensAgain)
{
    const auto paths = dawguard::defaultPaths();
    const auto openFile = dawguard::openEditorsFile (paths);
    auto openNames = [&] { return juce::JSON::toString (juce::JSON::parse (openFile.loadFileAsString()), true); };

    // While a plug-in's own editor is open it is named in the open-editors file; the generic
    // editor of a plug-in without one is not; closing the window takes the name out again.
    w->openExternalPluginWindow (gain);
    w->openExternalPluginWindow (synth);
    ASSERT_EQ (w->editorWindows.size(), 2u);
    ASSERT_TRUE (openFile.existsAsFile());
    EXPECT_EQ (openNames(), R"(["QTestGain"])");
    w->closeEditorWindow (record (0)->id);
    EXPECT_FALSE (openFile.existsAsFile());
    w->editorWindows.clear();

    // A run ended with the editor open: the next start puts it on the crash list.
    w->openExternalPluginWindow (gain);
    ASSERT_TRUE (openFile.existsAsFile());
    const auto leftBehind = openFile.loadFileAsString();
    w->editorWindows.clear();
    ASSERT_TRUE (openFile.replaceWithText (leftBehind));
    EXPECT_EQ (dawguard::takeEditorsLeftOpen (paths), juce::StringArray ({ "QTestGain" }));
    EXPECT_FALSE (openFile.existsAsFile());
    EXPECT_TRUE (dawguard::editorCrashedBefore (paths, "qtestgain"));
    EXPECT_TRUE (dawguard::takeEditorsLeftOpen (paths).isEmpty()) << "taken once";
    EXPECT_TRUE (dawguard::editorCrashedBefore (paths, "QTestGain")) << "kept until the user opens it";

    // Opening it asks first; Cancel opens nothing and keeps the mark.
    std::vector<dawalerts::Shown> asked;
    int answer = 0;
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)> reply)
    {
        asked.push_back (shown);
        reply (answer);
    });

    w->openExternalPluginWindow (gain);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! asked.empty(); }, 3000));
    EXPECT_EQ (asked[0].title, "Open QTestGain's window?");
    EXPECT_TRUE (asked[0].text.contains ("was open when Quorvel last ended")) << asked[0].text;
    ASSERT_EQ (asked[0].buttons.size(), 2u);
    EXPECT_EQ (asked[0].buttons[0].text, "Open");
    qtest::pumpFor (200);   // kept short: while asked, nothing opens
    EXPECT_TRUE (w->editorWindows.empty());
    EXPECT_TRUE (dawguard::editorCrashedBefore (paths, "QTestGain"));

    // Open: the window opens and the mark goes.
    answer = 1;
    w->openExternalPluginWindow (gain);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->editorWindows.size() == 1u; }, 3000));
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_FALSE (dawguard::editorCrashedBefore (paths, "QTestGain"));
    EXPECT_FALSE (dawguard::editorCrashesFile (paths).existsAsFile());

    // The generic editor of the synth is never asked about.
    w->editorWindows.clear();
    ASSERT_TRUE (openFile.replaceWithText (R"(["QTestSynth"])"));
    dawguard::takeEditorsLeftOpen (paths);
    w->openExternalPluginWindow (synth);
    EXPECT_EQ (w->editorWindows.size(), 1u);
    EXPECT_EQ (asked.size(), 2u);
    dawalerts::setResponder ({});
}
