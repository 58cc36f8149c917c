// Plug-in preview pictures: the store and its size limit, blank detection, the files and
// the memory cache, failed keys, and the window's requests with their off-screen mount.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/app/Prefs.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/plugins/PluginPreviews.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"

namespace plugin_previews_tests
{
    namespace te = tracktion::engine;

    juce::Image flat (int w, int h, juce::Colour c = juce::Colour (0xff336699))
    {
        juce::Image picture (juce::Image::ARGB, w, h, true);
        picture.clear (picture.getBounds(), c);
        return picture;
    }

    void clearPreviews()
    {
        dawpreview::memCache().clear();
        dawpreview::failedSet().clear();
        dawpreview::cacheDir().deleteRecursively();
    }

    class AppPluginPreviewsStore : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override    { TempHomeTest::SetUp(); clearPreviews(); }
        void TearDown() override { clearPreviews(); TempHomeTest::TearDown(); }
    };

    class AppPluginPreviewsRequests : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        te::ExternalPlugin* gain = nullptr;
        te::ExternalPlugin* synth = nullptr;
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            HostedPluginsWindowTest::SetUp();
            savedPrefs = dawprefs::live();
            clearPreviews();
            gain = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestGain");
            synth = plugin_guard_tests::hostTestPlugin (edit(), *bass, "QTestSynth");
            ASSERT_NE (gain, nullptr);
            ASSERT_NE (synth, nullptr);
            w->focusNode ("Bass");
        }

        void TearDown() override
        {
            dawprefs::live() = savedPrefs;
            w.reset();
            clearPreviews();
            HostedPluginsWindowTest::TearDown();
        }

        int indexOf (te::Plugin* p) { return bass->pluginList.indexOf (p); }
    };
}

using namespace plugin_previews_tests;

TEST_F (AppPluginPreviewsStore, TallPicturesAreStoredAtMostFourHundredFortyHigh)
{
    struct Case { int w, h, storedW, storedH; };
    for (auto c : { Case { 1000, 880, 500, 440 }, Case { 1, 900, 1, 440 }, Case { 300, 440, 300, 440 }, Case { 90, 60, 90, 60 } })
    {
        const auto key = "K" + juce::String (c.w) + "x" + juce::String (c.h);
        dawpreview::store (key, flat (c.w, c.h));
        auto inMemory = dawpreview::getCached (key);
        auto onDisk = juce::ImageFileFormat::loadFrom (dawpreview::cacheFileFor (key));
        for (auto& picture : { inMemory, onDisk })
        {
            ASSERT_TRUE (picture.isValid()) << key;
            EXPECT_EQ (picture.getWidth(), c.storedW) << key;
            EXPECT_EQ (picture.getHeight(), c.storedH) << key;
        }
    }

    dawpreview::store ("invalid", {});
    EXPECT_FALSE (dawpreview::cacheFileFor ("invalid").exists());
    EXPECT_EQ (dawpreview::memCache().count ("invalid"), 0u);
}

TEST_F (AppPluginPreviewsStore, BlankMeansAtMostTwoGridSamplesDiffer)
{
    // The grid samples of a 240 × 240 picture lie at x = 10, 30, ... and y = 10, 30, ...
    auto labelled = [] (int samples)
    {
        auto picture = flat (240, 240);
        for (int i = 0; i < samples; ++i)
            picture.setPixelAt (10 + 20 * i, 10, juce::Colours::white);
        return picture;
    };

    struct Case { const char* what; juce::Image picture; bool blank; };
    const Case cases[] = {
        { "flat", flat (240, 240), true },
        { "two samples differ", labelled (2), true },
        { "three samples differ", labelled (3), false },
        { "seven pixels wide", flat (7, 100), true },
        { "invalid", juce::Image(), true },
        { "a small difference is plain", [] { auto p = flat (240, 240); p.clear ({ 0, 0, 240, 120 }, juce::Colour (0xff36689a)); return p; }(), true },
        { "halves", [] { auto p = flat (240, 240); p.clear ({ 0, 0, 240, 120 }, juce::Colours::black); return p; }(), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawpreview::looksBlank (c.picture), c.blank) << c.what;
}

TEST_F (AppPluginPreviewsStore, FilesOutliveTheMemoryAndForgetDropsEverything)
{
    const juce::String key ("Odd: name/with*chars?");
    dawpreview::store (key, flat (40, 30));
    const auto file = dawpreview::cacheFileFor (key);
    EXPECT_EQ (file.getFileName(), juce::File::createLegalFileName (key) + ".png");
    EXPECT_EQ (file.getParentDirectory(), dawpreview::cacheDir());
    ASSERT_TRUE (file.existsAsFile());

    // The next run: read from disk once, then from memory.
    dawpreview::memCache().clear();
    EXPECT_TRUE (dawpreview::getCached (key).isValid());
    ASSERT_TRUE (file.moveFileTo (file.getSiblingFile ("moved.png")));
    EXPECT_TRUE (dawpreview::getCached (key).isValid()) << "answered from memory";
    ASSERT_TRUE (file.getSiblingFile ("moved.png").moveFileTo (file));

    dawpreview::markFailed (key);
    EXPECT_TRUE (dawpreview::captureFailed (key));
    dawpreview::forget (key);
    EXPECT_FALSE (dawpreview::captureFailed (key));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (dawpreview::getCached (key).isValid());

    // A file that does not load stays and answers nothing.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("not a picture");
    EXPECT_FALSE (dawpreview::getCached (key).isValid());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (AppPluginPreviewsRequests, AGenericEditorIsShotAtHalfScale)
{
    ASSERT_NE (synth->getAudioPluginInstance(), nullptr);
    juce::GenericAudioProcessorEditor probe (*synth->getAudioPluginInstance());

    w->requestPluginPreview (indexOf (synth), "QTestSynth");
    auto picture = dawpreview::getCached ("QTestSynth");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), probe.getWidth() / 2);
    EXPECT_TRUE (dawpreview::cacheFileFor ("QTestSynth").existsAsFile());
    EXPECT_EQ (w->previewMount, nullptr);
}

TEST_F (AppPluginPreviewsRequests, RequestsThatMustNotRunDoNothing)
{
    struct Case { const char* what; std::function<void()> arrange; std::function<void()> undo; };
    const Case cases[] = {
        { "previews off", [] { dawprefs::live().plugin_previews = false; }, [] { dawprefs::live().plugin_previews = true; } },
        { "quarantined", [this] { runOk ("plugin.quarantine", R"({"name":"QTestSynth"})"); },
                         [this] { runOk ("plugin.trust", R"({"name":"QTestSynth"})"); } },
        { "its window is open", [this] { w->openExternalPluginWindow (synth); },
                                [this] { w->closeEditorWindow (w->editorWindows.front()->id); dawpreview::forget ("QTestSynth"); } },
        { "another key", [] {}, [] {} },
    };

    for (auto& c : cases)
    {
        c.arrange();
        const juce::String key = juce::String (c.what) == "another key" ? "QTestSynthX" : "QTestSynth";
        dawpreview::memCache().erase (key);
        w->requestPluginPreview (indexOf (synth), key);
        EXPECT_FALSE (dawpreview::getCached (key).isValid()) << c.what;
        EXPECT_FALSE (dawpreview::captureFailed (key)) << c.what;
        c.undo();
    }

    // With previews off pictures already cached are still answered.
    dawpreview::store ("QTestSynth", flat (40, 40));
    dawprefs::live().plugin_previews = false;
    EXPECT_TRUE (dawpreview::getCached ("QTestSynth").isValid());
    ASSERT_NE (w->deviceView, nullptr);
    ASSERT_NE (w->deviceView->pluginPreview, nullptr);
    EXPECT_TRUE (w->deviceView->pluginPreview ("QTestSynth").isValid());
}

TEST_F (AppPluginPreviewsRequests, APluginsOwnEditorIsNeverOpenedForAPicture)
{
    // QTestGain has an editor of its own: asked for, refreshed, or shown in the dock, no
    // editor of it is made in the program, nothing is mounted, stored or marked failed.
    auto* instance = gain->getAudioPluginInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (gain->hasEditor());

    w->requestPluginPreview (indexOf (gain), "QTestGain");
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    EXPECT_EQ (w->previewMount, nullptr);
    EXPECT_EQ (w->previewPlugin, nullptr);

    ASSERT_NE (w->deviceView->onRefreshPreview, nullptr);
    w->deviceView->onRefreshPreview (indexOf (gain), "QTestGain");
    qtest::pumpFor (1000);   // kept: a capture would come on its timer in this time, and none is to come
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    EXPECT_EQ (w->previewMount, nullptr);
    EXPECT_FALSE (dawpreview::getCached ("QTestGain").isValid());
    EXPECT_FALSE (dawpreview::captureFailed ("QTestGain"));
    EXPECT_FALSE (dawpreview::cacheFileFor ("QTestGain").exists());

    // A picture taken before stays and is shown.
    dawpreview::store ("QTestGain", flat (60, 40, juce::Colours::orange));
    EXPECT_TRUE (w->deviceView->pluginPreview ("QTestGain").isValid());

    // The editor the user opens runs as before.
    w->openPluginEditor (bass, indexOf (gain));
    EXPECT_EQ (w->editorWindows.size(), 1u);
    w->editorWindows.clear();
}

TEST_F (AppPluginPreviewsRequests, AnLv2PluginWhoseGlEditorCrashesIsPicturedPlainAndHeard)
{
    // Debian's x42 equaliser: its GL editor, shown in a process without a GL display (as
    // under Xvfb), crashes in its own timer. With "Dock pictures" on, the dock shows its box
    // without opening that editor, and the plug-in plays.
    constexpr const char* eqUri = "http://gareus.org/oss/lv2/fil4#stereo";
    if (! juce::File ("/usr/lib/lv2/fil4.lv2/fil4UI_gl.so").existsAsFile())
    {
        ADD_FAILURE() << "the package x42-plugins is not installed (tools/setup.sh installs it)";
        return;
    }

    dawprefs::live().plugin_previews = true;
    auto d = hosted_test::describe (w->getEngine(), "LV2", eqUri);
    ASSERT_TRUE (d.has_value());
    w->getEngine().getPluginManager().knownPluginList.addType (*d);

    // Bass plays a sine through the equaliser alone.
    for (auto* p : { (te::Plugin*) gain, (te::Plugin*) synth })
        p->removeFromParent();
    const int n = (int) render_graph_test::rate;
    render_graph_test::addClip (*bass, render_graph_test::writeSource (home(), "sine", qtest::audio::sine (440.0, 0.25f, 1.0, render_graph_test::rate)), 0.0, 1.0);
    const auto dry = render_graph_test::render (edit(), n, 480);

    auto reply = runOk ("plugin.add", juce::String (R"({"track":"Bass","name":")") + d->name + R"("})");
    auto* eq = dynamic_cast<te::ExternalPlugin*> (bass->pluginList[(int) reply["plugin"]]);
    ASSERT_NE (eq, nullptr);
    ASSERT_NE (eq->getAudioPluginInstance(), nullptr);
    ASSERT_TRUE (eq->hasEditor());

    // The dock builds its box of the equaliser, which asks for its picture.
    w->focusNode ("Bass");
    ASSERT_NE (w->deviceView, nullptr);
    w->deviceView->scheduleRebuild();
    // Kept: the box's ask and a capture would come on their timers in these times, and none
    // is to open the editor.
    qtest::pumpFor (2000);
    w->requestPluginPreview (bass->pluginList.indexOf (eq), eq->getName());
    qtest::pumpFor (1500);

    EXPECT_EQ (eq->getAudioPluginInstance()->getActiveEditor(), nullptr) << "its editor was not opened";
    EXPECT_EQ (w->previewMount, nullptr);
    EXPECT_FALSE (dawpreview::getCached (eq->getName()).isValid()) << "the box is drawn plain";

    // Heard: the equaliser at its flat default passes the sine at its level.
    const auto wet = render_graph_test::render (edit(), n, 480);
    EXPECT_GT (qtest::audio::peak (wet), 0.1f);
    EXPECT_NEAR (hosted_test::gainDb (wet, dry, n / 4, n), 0.0, 0.5);
}
