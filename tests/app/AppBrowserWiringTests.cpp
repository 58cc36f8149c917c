// The session window's answers to its file browser: tempo, key, grooves and plug-ins, the
// instrument, sampler, plug-in, groove and peek actions, the mixer wall's group callbacks, the
// browser's preferences and snapshot key, and the launcher's prehear through the preview.
// (The plug-ins the browser lists are the session's: tests/core/CoreLibraryTests.cpp; a file's
// tempo, a key read from its text and the song's key: tests/core/CoreBrowserOpsTests.cpp.)
#include "tests/app/AppClipFixture.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawBrowserQueries.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <cmath>

namespace browser_wiring_tests
{
    juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

    class AppBrowserWiring : public AppClipFixture
    {
    protected:
        std::vector<te::GrooveTemplate> savedPool;
        juce::Array<juce::PluginDescription> savedPlugins;
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            AppClipFixture::SetUp();
            auto& pool = pool_();
            for (int i = 0; i < pool.getNumTemplates(); ++i)
                savedPool.push_back (*pool.getTemplate (i));
            savedPlugins = known().getTypes();
            savedPrefs = dawprefs::live();
        }

        void TearDown() override
        {
            auto& pool = pool_();
            while (pool.getNumTemplates() > 0)
                pool.deleteTemplate (pool.getNumTemplates() - 1);
            for (auto& t : savedPool)
                pool.updateTemplate (pool.getNumTemplates(), t);
            known().clear();
            for (auto& d : savedPlugins)
                known().addType (d);
            dawprefs::live() = savedPrefs;
            AppClipFixture::TearDown();
        }

        te::GrooveTemplateManager& pool_()  { return w->getEngine().getGrooveTemplateManager(); }
        juce::KnownPluginList& known()       { return w->getEngine().getPluginManager().knownPluginList; }
        FileBrowserPanel& b()                { return *w->browser; }

        void addGroove (const juce::String& name, int perBeat, int notes)
        {
            te::GrooveTemplate t;
            t.setName (name);
            t.setNotesPerBeat (perBeat);
            t.setNumberOfNotes (notes);
            t.setLatenessProportion (1, 0.3f, 1.0f);
            pool_().updateTemplate (pool_().getNumTemplates(), t);
        }

        juce::File tone (const juce::String& name, double seconds = 1.0)
        {
            auto f = home().getChildFile (name);
            EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.4f, seconds, 44100.0), 44100.0, 16));
            return f;
        }

        /** An instrument row as the Devices tab makes it. */
        static FileBrowserPanel::ItemList::Item deviceRow (FileBrowserPanel&, const juce::String& label)
        {
            FileBrowserPanel::ItemList::Item r;
            r.label = label;
            r.key = label == "Drum Kit" ? "drums" : label == "Sampler" ? "sampler" : "synth";
            r.drag = "pelbrowser:instrument:" + r.key;
            r.addable = true;
            return r;
        }

        /** Runs a browser action that posts its work, and waits for the track count to grow. */
        void addAndWait (const std::function<void()>& act)
        {
            const int before = te::getAudioTracks (edit()).size();
            act();
            ASSERT_TRUE (qtest::pumpUntil ([&] { return te::getAudioTracks (edit()).size() > before; }, 5000));
        }

        /** The status line once what was posted to it has been shown. */
        juce::String status()
        {
            EXPECT_TRUE (qtest::runOnMessageThread ([] {}));
            return w->statusText;
        }
    };
}

using namespace browser_wiring_tests;

TEST_F (AppBrowserWiring, TempoKeyGrooveAndRackPresetAnswers)
{
    struct Bpm { const char* name; double seconds, song, answer; };
    const Bpm bpms[] = {
        { "loop.wav", 2.0, 120.0, 120.0 }, { "loop.wav", 8.0, 120.0, 120.0 }, { "loop.wav", 3.0, 90.0, 80.0 },
        { "hit.wav", 0.5, 120.0, 0.0 },    { "loop.wav", 1.5, 100.0, 0.0 },   { "Beat 93bpm.wav", 0.5, 120.0, 93.0 },
        { "Beat 93bpm.wav", 70.0, 120.0, 93.0 }, { "long.wav", 61.0, 120.0, 0.0 },
    };

    for (const auto& c : bpms)
    {
        setBpm (c.song);
        EXPECT_NEAR (b().bpmForFile (home().getChildFile (c.name), c.seconds), c.answer, 1.0e-6) << c.name << " " << c.seconds;
    }

    EXPECT_NEAR (b().songTempo(), 120.0, 1.0e-6);
    EXPECT_TRUE (b().bpmIsTagged (home().getChildFile ("Beat 93bpm.wav")));
    EXPECT_FALSE (b().bpmIsTagged (home().getChildFile ("loop.wav")));

    // A key and its relative minor share the index.
    EXPECT_EQ (b().keyForFile (home().getChildFile ("Pad C major.wav")).index, 0);
    EXPECT_EQ (b().keyForFile (home().getChildFile ("Bass Em.wav")).index, 7);
    EXPECT_EQ (b().keyForFile (home().getChildFile ("Bass.wav")).index, -1);
    ASSERT_TRUE (w->projectKeyText().isEmpty());
    w->readoutKeyText = "A minor";
    EXPECT_EQ (b().songKey().index, 0);
    w->readoutKeyText = "F# minor";
    EXPECT_EQ (b().songKey().label, "F#m");
    w->readoutKeyText = {};
    EXPECT_EQ (b().songKey().index, -1);

    // Groove shapes.
    addGroove ("Test Sixteens", 4, 16);
    addGroove ("Test Fives", 5, 10);
    EXPECT_EQ (b().grooveDetail ("Test Sixteens"), u8 ("16ths \xc2\xb7 16"));
    EXPECT_EQ (b().grooveDetail ("Test Fives"), u8 ("5/beat \xc2\xb7 10"));
    EXPECT_EQ (b().grooveDetail ("No Such Groove"), juce::String());
    EXPECT_TRUE (b().grooveNames().contains ("Test Fives"));

    // Rack presets are read once per window.
    const auto first = b().rackPresetNames();
    ASSERT_TRUE (w->rackPresetNames.has_value());
    w->rackPresetNames = juce::StringArray { "Only Cached" };
    EXPECT_EQ (b().rackPresetNames(), juce::StringArray { "Only Cached" });
}

TEST_F (AppBrowserWiring, InstrumentsFromTheDevicesList)
{
    setBpm (120.0);
    juce::StringArray names;

    struct Case { const char* label; const char* stem; const char* undo; const char* status; };
    const Case cases[] = {
        { "Drum Kit", "Drums", "add drum track", "Drum kit added - the stock kit is on its pads; drop samples onto a pad to swap it" },
        { "Drum Kit", "Drums", "add drum track", "Drum kit added - the stock kit is on its pads; drop samples onto a pad to swap it" },
        { "Sampler", "Sampler", "add MIDI track", "Sampler added - drop a sample from the browser onto it" },
        { "Synth (4OSC)", "Instrument", "add MIDI track",
          "Synth track added - editing in the piano roll (double-click the clip to reopen)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        addAndWait ([&] { b().devicesList.onActivate (deviceRow (b(), c.label)); });
        auto* t = te::getAudioTracks (edit()).getLast();
        EXPECT_TRUE (t->getName().startsWith (c.stem));
        EXPECT_FALSE (names.contains (t->getName())) << "named apart";
        names.add (t->getName());
        EXPECT_EQ (undoName(), c.undo);
        EXPECT_EQ (status(), c.status);
        ASSERT_EQ (t->getClips().size(), 1);
        auto* clip = dynamic_cast<te::MidiClip*> (t->getClips()[0]);
        ASSERT_NE (clip, nullptr);
        EXPECT_NEAR (clip->getPosition().getStart().inSeconds(), 0.0, 1.0e-9);
        EXPECT_NEAR (clip->getPosition().getEnd().inSeconds(), 8.0, 1.0e-6) << "16 beats at 120";
        EXPECT_EQ (clip->getSequence().getNumNotes(), 0);
        EXPECT_EQ (w->focusedNode, t->getName());
    }

    // During an agent turn the add joins the turn's step.
    const auto before = undoName();
    dawsession::agentTurnActiveFlag() = true;
    addAndWait ([&] { b().devicesList.onActivate (deviceRow (b(), "Synth (4OSC)")); });
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (undoName(), before);
}

TEST_F (AppBrowserWiring, SamplerPluginGrooveAndPeekActions)
{
    // "Add as Sampler Instrument".
    const auto kick = tone ("Kick Hard.wav");
    addAndWait ([&] { b().fileMenu (kick).choose (6); });
    EXPECT_EQ (status(), "Sampler instrument added: Kick Hard");
    EXPECT_EQ (te::getAudioTracks (edit()).getLast()->getName(), "Kick Hard");

    const auto bad = home().getChildFile ("Broken.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    const int tracks = te::getAudioTracks (edit()).size();
    addAndWait ([&] { b().onAddSampler (bad); });
    EXPECT_FALSE (status().startsWith ("Sampler instrument added")) << status();
    EXPECT_TRUE (status().isNotEmpty());
    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracks + 1) << "the track stays";

    // A plug-in needs a focused track.
    w->focusedNode = {};
    b().onAddPlugin ("Verb");
    EXPECT_EQ (status(), "Select a track to host the plug-in on");

    // Grooves: nothing selected; a MIDI clip; in use; taken off; export failing.
    addGroove ("Test Swing", 2, 16);
    b().groovesList.onActivate ({ {}, {}, {}, "Test Swing" });
    EXPECT_EQ (status(), "select a clip first, or drag the groove onto one");

    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    auto clip = keys->insertMIDIClip ("Riff", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    view().rebuildClips();
    view().selectNoteClip (clip.get());
    b().grooveMenu ("Test Swing").choose (1);
    EXPECT_EQ (status(), "groove: Test Swing");
    EXPECT_EQ (undoName(), "set clip groove");
    EXPECT_EQ (clip->getGrooveTemplate(), "Test Swing");
    EXPECT_EQ (dawsession::groovesInUse (edit()), juce::StringArray { "Test Swing" });
    EXPECT_EQ (b().groovesInSong(), juce::StringArray { "Test Swing" });

    b().grooveMenu ("Test Swing").choose (3);
    EXPECT_EQ (status(), u8 ("\"Test Swing\" is still used by 1 clip \xe2\x80\x94 take it off them first (Groove \xe2\x96\xb8 None)"));
    EXPECT_TRUE (b().grooveNames().contains ("Test Swing"));
    ASSERT_TRUE (dawsession::setClipGroove (*clip, {}, 1.0, nullptr));
    EXPECT_EQ (dawsession::clipsUsingGroove (edit(), "Test Swing"), 0);
    b().grooveMenu ("Test Swing").choose (3);
    EXPECT_EQ (status(), "removed \"Test Swing\" from the pool");
    EXPECT_FALSE (b().grooveNames().contains ("Test Swing"));

    b().grooveMenu ("No Such Groove").choose (2);
    EXPECT_TRUE (status().isNotEmpty());
    EXPECT_FALSE (status().startsWith ("exported to"));

    // Trusting a quarantined plug-in moves it out of QUARANTINED at once.
    const auto paths = dawguard::defaultPaths();
    dawguard::saveQuarantine (paths, { "Crashy" });
    w->refreshPluginBrowser();
    ASSERT_TRUE (b().getQuarantined().contains ("Crashy"));
    b().trustMenu ("Crashy").choose (1);
    EXPECT_FALSE (b().getQuarantined().contains ("Crashy"));

    // A cancelled or vanished peek folder does nothing.
    juce::File answer;
    b().chooseFolder = [&answer] (std::function<void (const juce::File&)> done) { done (answer); };
    w->statusText = "unchanged";
    w->chooseProjectToPeek();
    EXPECT_EQ (b().lastFolderTitle, "Browse another project folder");
    answer = home().getChildFile ("Removed Project");
    w->chooseProjectToPeek();
    EXPECT_EQ (status(), "unchanged");
    EXPECT_EQ (b().peekDir, juce::File());
}

TEST_F (AppBrowserWiring, MixerWallGroupCallbacks)
{
    w->foldedGroups.clear();
    w->mixerWall.onBracketClick ("Drums");
    EXPECT_TRUE (w->foldedGroups.contains ("Drums"));
    w->mixerWall.onBracketClick ("Drums");
    EXPECT_FALSE (w->foldedGroups.contains ("Drums"));

    ASSERT_NE (w->trackHeads, nullptr);
    w->trackHeads->groupFocusActive = true;
    w->mixerWall.onGroupFocus ("Drums");
    EXPECT_EQ (w->focusedGroup, "Drums");
    EXPECT_FALSE (w->trackHeads->groupFocusActive) << "not set by the header column";

    // The same name again changes nothing more.
    w->trackHeads->groupFocusActive = true;
    w->mixerWall.onGroupFocus ("Drums");
    EXPECT_TRUE (w->trackHeads->groupFocusActive);
    w->mixerWall.onGroupFocus ({});
    EXPECT_EQ (w->focusedGroup, juce::String());
}

TEST_F (AppBrowserWiring, PreferencesSnapshotAndSlotAudition)
{
    const auto kick = tone ("kick.wav", 5.0);
    b().setCueOn (true);
    b().preview (kick, true, 0.0, 1.0f, -1.0);
    ASSERT_TRUE (qtest::pumpUntil ([this, &kick] { return b().auditioningFile() == kick; }, 10000));

    auto snapshot = juce::var (new juce::DynamicObject());
    w->appendViewState (snapshot);
    EXPECT_EQ (snapshot["auditioning"].toString(), "kick.wav");

    // Preferences with the cue off stop the preview; the lists lose their play hint.
    dawprefs::live().browserCue = false;
    dawprefs::live().browserRawPreview = true;
    w->applyLivePrefs();
    EXPECT_EQ (b().auditioningFile(), juce::File());
    EXPECT_FALSE (b().cueOn || b().treeList.cueOn || b().searchList.cueOn || b().libraryList.cueOn);
    EXPECT_TRUE (b().rawPreview);
    auto after = juce::var (new juce::DynamicObject());
    w->appendViewState (after);
    EXPECT_FALSE (after.hasProperty ("auditioning"));

    b().setCueOn (true);
    b().rawPreview = false;
    w->capturePrefsFromUi();
    EXPECT_TRUE (dawprefs::live().browserCue);
    EXPECT_FALSE (dawprefs::live().browserRawPreview);

    // The launcher's prehear.
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    expectOk (run ("slot.set_clip", R"({"track":"Keys","source":"midi","scene":0})"));
    expectOk (run ("slot.set_clip", R"({"track":"Audio 1","scene":0,"source":")" + wav.getFullPathName() + R"("})"));
    expectOk (run ("slot.set_clip", R"({"track":"Audio 2","scene":0,"source":")" + kick.getFullPathName() + R"("})"));
    // A pad loaded on an unnamed lane names it after its file.
    const auto padArgs = [this] (int i) { return R"({"track":")" + track (i).getName() + R"(","scene":0})"; };
    auto* pad = dynamic_cast<te::AudioClipBase*> (track (0).getClipSlotList().getSlot (0)->getClip());
    ASSERT_NE (pad, nullptr);
    auto* gone = dynamic_cast<te::AudioClipBase*> (track (1).getClipSlotList().getSlot (0)->getClip());
    ASSERT_NE (gone, nullptr);
    ASSERT_TRUE (gone->getOriginalFile().deleteFile());

    struct Case { const char* args; const char* error; };
    const Case refusals[] = {
        { R"({"track":"Keys","scene":0})", "no audio clip in that slot (MIDI has no source to prehear)" },
    };

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("slot.audition", c.args)), c.error) << c.args;

    EXPECT_EQ (errorOf (run ("slot.audition", padArgs (1))), "the slot clip's source file is missing");

    const auto first = run ("slot.audition", padArgs (0));
    expectOk (first);
    EXPECT_TRUE ((bool) first["playing"]);
    EXPECT_EQ (first["previewed"].toString(), "whole source file");
    const auto second = run ("slot.audition", padArgs (0));
    expectOk (second);
    EXPECT_FALSE ((bool) second["playing"]);
    EXPECT_EQ (second["note"].toString(), "the prehear was playing: this call stopped it");

    // The clip's gain and transposition reach the preview.
    pad->setGainDB (-6.0f);
    pad->setPitchChange (3.0f);
    expectOk (run ("slot.audition", padArgs (0)));
    EXPECT_NEAR (b().previewGain, std::pow (10.0, -6.0 / 20.0), 1.0e-5);
    EXPECT_NEAR (b().previewSemitones, 3.0, 1.0e-9);

    // Without a device nothing starts; without the browser the old answer stays.
    b().stopPreview();
    b().unbindPreview();
    EXPECT_EQ (errorOf (run ("slot.audition", padArgs (0))),
               "slot.audition: the preview player could not start (no audio output device?)");
    w->browser.reset();
    EXPECT_EQ (errorOf (run ("slot.audition", padArgs (0))), "no browser (the preview player lives there)");
}

TEST_F (AppBrowserWiring, WindowScreenshotWithThePreviewStrip)
{
    const auto folder = w->getProjectFolder();
    const juce::File files[] = { folder.getChildFile ("Kick 120bpm.wav"), folder.getChildFile ("Pad Am.wav"),
                                 folder.getChildFile ("Riser.wav") };
    // Drum hits: a decaying tone every quarter second, louder on the beat.
    juce::AudioBuffer<float> hits (2, 88200);
    for (int i = 0; i < hits.getNumSamples(); ++i)
    {
        const int inHit = i % 11025;
        const float level = (i / 11025) % 2 == 0 ? 0.9f : 0.45f;
        const float v = level * std::exp (-(float) inHit / 1800.0f) * std::sin ((float) i * 0.045f);
        hits.setSample (0, i, v);
        hits.setSample (1, i, v);
    }
    for (const auto& f : files)
        ASSERT_TRUE (qtest::audio::write (f, hits, 44100.0, 16));

    w->setSize (1400, 860);
    w->browserShown = true;
    w->updateView();
    b().setCueOn (false);
    b().showTab (0);
    b().preview (files[0], false, 0.0, 1.0f, -1.0);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return b().thumbnail->isFullyLoaded(); }, 5000));
    w->resized();
    // The project folder is listed again with its new files.
    b().openFolders.addIfNotAlreadyThere (folder.getFullPathName());
    b().dirListings.erase (folder.getFullPathName());
    b().rebuildTree();
    qtest::pumpUntil ([this]
    {
        for (const auto& r : b().treeList.items)
            if (r.label.startsWith ("Riser"))
                return true;
        if (! b().dirJobBusy)
            b().rebuildTree();
        return false;
    }, 5000);
    ASSERT_TRUE (b().previewStrip.isVisible());
    ASSERT_GT (b().previewStrip.getWidth(), 100);

    juce::Image picture (juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    {
        juce::Graphics g (picture);
        w->paintEntireComponent (g, false);
    }
    const auto strip = b().previewStrip.getBounds() + b().getPosition();
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (picture, strip));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "browser-preview-strip-window.png"));

    // The waveform is drawn in the accent colour inside the well.
    const auto well = b().previewStrip.waveArea() + strip.getPosition();
    int accentPixels = 0;
    for (int x = well.getX(); x < well.getRight(); ++x)
        for (int y = well.getY(); y < well.getBottom(); ++y)
            if (picture.getPixelAt (x, y).getGreen() > 120 && picture.getPixelAt (x, y).getRed() < 90)
                ++accentPixels;
    EXPECT_GT (accentPixels, well.getWidth()) << "the waveform shows";

    // The Library tab with a peeked project's tracks.
    b().setPeekProject ("Other Song", folder, { { "Vox 2", "eq", files[1] }, { "Bass", "no devices", files[2] } });
    b().showTab (3);
    juce::Image library (juce::Image::ARGB, b().getWidth(), b().getHeight(), true);
    {
        juce::Graphics g (library);
        b().paintEntireComponent (g, false);
    }
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (library, "browser-library-peek.png"));
}
