// Plug-in preview pictures: the store and its size limit, blank detection, the files and
// the memory cache, failed keys, and the window's requests with their off-screen mount.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/app/Prefs.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/plugins/PluginPreviews.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"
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

TEST_F (AppPluginPreviewsRequests, ANativeEditorOffScreenFailsAndRefreshTriesAgain)
{
    w->requestPluginPreview (indexOf (gain), "QTestGain");
    ASSERT_NE (w->previewMount, nullptr) << "mounted off screen";
    EXPECT_EQ (w->previewPlugin.get(), gain);
    EXPECT_EQ (w->previewMount->getScreenPosition(), juce::Point<int> (-30000, -30000));

    // A second request while the mount exists is dropped.
    w->requestPluginPreview (indexOf (synth), "QTestSynth");
    EXPECT_FALSE (dawpreview::getCached ("QTestSynth").isValid());

    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->previewMount == nullptr; }, 5000));
    EXPECT_EQ (w->previewPlugin, nullptr);
    EXPECT_TRUE (dawpreview::captureFailed ("QTestGain")) << "X11 cannot read a window off the screen";
    EXPECT_FALSE (dawpreview::getCached ("QTestGain").isValid());

    // "Refresh preview" forgets the failure and mounts again.
    ASSERT_NE (w->deviceView->onRefreshPreview, nullptr);
    w->deviceView->onRefreshPreview (indexOf (gain), "QTestGain");
    EXPECT_FALSE (dawpreview::captureFailed ("QTestGain"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->previewMount != nullptr; }, 3000));

    // Opening an editor from the track meanwhile ends the request: nothing is stored or marked.
    w->openPluginEditor (bass, indexOf (gain));
    EXPECT_EQ (w->previewMount, nullptr);
    EXPECT_EQ (w->previewPlugin, nullptr);
    ASSERT_EQ (w->editorWindows.size(), 1u);
    dawpreview::memCache().clear();
    w->editorWindows.clear();
    qtest::pumpFor (1000);
    EXPECT_FALSE (dawpreview::captureFailed ("QTestGain"));
    EXPECT_FALSE (dawpreview::memCache().count ("QTestGain"));
}

TEST_F (AppPluginPreviewsRequests, AMountedEditorGoesBeforeItsInstance)
{
    // Only this request: the dock's own boxes of Bass would ask for the picture again once
    // the mount is gone, and that mount, off screen, would fail.
    w->deviceView->onRequestPreview = nullptr;
    w->requestPluginPreview (indexOf (gain), "QTestGain");
    ASSERT_NE (w->previewMount, nullptr);
    ASSERT_NE (w->previewMount->editor, nullptr);

    gain->forceFullReinitialise();
    EXPECT_EQ (w->previewMount->editor, nullptr) << "the editor went with the old instance";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->previewMount == nullptr; }, 5000));
    EXPECT_FALSE (dawpreview::captureFailed ("QTestGain"));
    EXPECT_FALSE (dawpreview::getCached ("QTestGain").isValid());
}
