// The brain listens through the real session window: a dropped loop sets the grid's tempo
// and key, the readout hears the mix as it plays, the clip menu's analyses answer on the
// status line and in the feed, and a reference fills its card and says so in the top bar.
// (Match Key, Tune Notes, Extract Groove, a transpose and the readout's loudness of the mix on
// a session alone are the core's: tests/core/CoreBrainListensTests.cpp.)

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "engine/devices/DeviceManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/HeardMix.h"
#include "daw/snapshot/SnapshotClips.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangeViewClipMenuIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/support/BrainSignals.h"
#include "tests/support/FeedListing.h"
#include "tests/support/ChildRun.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RenderedAudio.h"
#include "tests/support/TestPaths.h"

#include <cmath>

namespace te = tracktion::engine;

class AppBrainListens : public AppStandInBrainTest
{
protected:
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        scriptPath->set ({});      // the brain answers every request itself
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
    }

    /** A test signal of the brain's own tests (tools/brain/tests/signals.py), written as a WAV file. */
    juce::File signal (const juce::String& name, const juce::String& expression)
    {
        return qtest::brainsignals::write (home(), name, expression);
    }

    juce::var run (const char* key, const juce::String& args)
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    bool finish()   { return qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000); }

    /** Starts the errand once the errand thread is free, and waits for its end. */
    void errand (const juce::String& name)
    {
        ASSERT_TRUE (finish());
        ASSERT_TRUE (w->startAction (name)) << name;
        ASSERT_TRUE (finish()) << name;
    }

    te::AudioTrack& audioTrack (int index, const juce::String& name)
    {
        w->getEdit()->ensureNumberOfAudioTracks (index + 1);
        auto& track = *te::getAudioTracks (*w->getEdit())[index];
        track.setName (name);
        return track;
    }

    te::WaveAudioClip& place (te::AudioTrack& track, const juce::File& file, double start, double end)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) } };
        return *track.insertWaveClip (file.getFileNameWithoutExtension(), file, where, te::DeleteExistingClips::no);
    }

    /** The mix as an export renders it (the master's devices included), as a 32-bit file. */
    juce::File exportMix (double start, double end)
    {
        const auto file = home().getChildFile ("export.wav");
        dawsession::RenderOptions o;
        o.bitDepth = 32;
        o.start = start;
        o.end = end;
        juce::String error;
        o.error = &error;
        EXPECT_TRUE (dawsession::renderEditToFile (w->getEdit()->engine, *w->getEdit(), file, o)) << error;
        return file;
    }
};


TEST_F (AppBrainListens, ADropped98BpmLoopOnANewProjectAlignsTheGridAndShowsTheDetectedKey)
{
    const auto loop = signal ("Loop.wav", "S.click_chord_loop(98, bars=8, tonic=9, minor=True)");

    // As the program runs: the session timer reads the new song out (silent), then the loop
    // is dropped, registered and heard.
    noAutoBrain.reset();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->autoReadoutTicks < 0 && ! w->runThread.isThreadRunning(); }, 30000));
    EXPECT_FALSE (w->readoutSeen);
    w->dropAudioClip (loop, {}, 0.0, false, false, nullptr);

    auto& edit = *w->getEdit();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->gridTempoSettled; }, 60000)) << w->statusText;
    EXPECT_NEAR (edit.tempoSequence.getTempo (0)->getBpm(), 98.0, 0.5);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->gridKeySettled; }, 5000));
    EXPECT_EQ (w->readoutKeyText, "A min");
    EXPECT_EQ (edit.pitchSequence.getPitch (0)->getPitch() % 12, 9);
    EXPECT_EQ ((int) edit.pitchSequence.getPitch (0)->getScale(), (int) te::Scale::minor);
    EXPECT_TRUE (w->readoutLufsKnown);
    EXPECT_TRUE (w->readoutTiltKnown);
}

TEST_F (AppBrainListens, LoadReferenceFillsTheCardAndSaysSoInTheTopBarAndAFailedOneIsNotKept)
{
    auto& track = audioTrack (0, "Mix");
    const auto mix = signal ("Mix.wav", "S.pinkish(6) * 0.6");
    w->dropAudioClip (mix, "Mix", 0.0, false, false, nullptr);
    errand ("register");
    juce::ignoreUnused (track);

    w->referencePath = signal ("Bright.wav", "S.shelf_up(S.pinkish(6) * 0.6)").getFullPathName();
    w->referenceCard->setLoading();
    errand ("reference");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->referenceCard->matched; }, 10000)) << w->referenceCard->name;
    EXPECT_EQ (w->referenceCard->name, "Bright");
    ASSERT_EQ (w->referenceCard->bands.size(), 8u);
    EXPECT_NEAR (w->referenceCard->bands[7].deltaDb, 6.0, 1.0);
    EXPECT_NEAR (w->referenceCard->bands[2].deltaDb, 0.0, 1.0);
    EXPECT_EQ (w->idleDisplayText(), "reference loaded");
    EXPECT_TRUE (w->getEdit()->state.hasProperty (DawComponent::kRefPathProp));

    // A file that is no audio: the card says so, the top bar says why, the edit forgets it.
    const auto broken = home().getChildFile ("Broken.wav");
    broken.replaceWithText ("this is not audio");
    w->getEdit()->state.setProperty (DawComponent::kRefPathProp, broken.getFullPathName(), nullptr);
    w->referencePath = broken.getFullPathName();
    w->referenceCard->setLoading();
    errand ("reference");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->referenceCard->name == "load failed"; }, 10000)) << w->referenceCard->name;
    EXPECT_TRUE (w->idleDisplayText().startsWith ("reference failed: ")) << w->idleDisplayText();
    EXPECT_FALSE (w->getEdit()->state.hasProperty (DawComponent::kRefPathProp));
}

TEST_F (AppBrainListens, TheTopBarShowsTheNewerOfTheStatusAndTheShortMessageForFiveSeconds)
{
    juce::uint32 now = 1000000;
    DawComponent::clockMs = [&now] { return now; };
    const juce::ScopeGuard restore { [] { DawComponent::clockMs = [] { return juce::Time::getMillisecondCounter(); }; } };

    EXPECT_EQ (w->idleDisplayText(), "");
    w->setStatusBar ("advice ready");
    EXPECT_EQ (w->idleDisplayText(), "advice ready");
    now += 1000;
    w->sayStatus ("groove off");
    EXPECT_EQ (w->idleDisplayText(), "groove off");
    now += 1000;
    w->setStatusBar ("ready");
    EXPECT_EQ (w->idleDisplayText(), "ready");
    now += 5000;
    EXPECT_EQ (w->idleDisplayText(), "");
}

TEST_F (AppBrainListens, AnIdleProjectAfterADropOfStemsItIsUnsureOfSendsTheBrainNothingForAMinuteOfTicks)
{
    // Stems with no key to be sure of (and one with no beat): the readout stays unsure.
    const auto air = signal ("Air.wav", "S.pinkish(6, seed=1) * 0.2");
    const auto hats = signal ("Hats.wav", "S.sixteenths(100, bars=2)");
    const auto wash = signal ("Wash.wav", "S.pinkish(6, seed=2) * 0.1");

    noAutoBrain.reset();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->autoReadoutTicks < 0 && ! w->runThread.isThreadRunning(); }, 30000));
    w->dropAudioClip (air, {}, 0.0, false, false, nullptr);
    w->dropAudioClip (hats, {}, 11.0, false, false, nullptr);
    w->dropAudioClip (wash, {}, 2.0, false, false, nullptr);

    const auto imports = [&] { return qtest::standInRequests (record, "import"); };
    const auto registered = [&]
    {
        const juce::ScopedLock sl (w->registerLock);
        return w->registerQueue.isEmpty() && ! w->runThread.isThreadRunning();
    };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return imports().size() >= 3 && registered() && w->autoReadoutTicks < 0; }, 60000))
        << w->statusText;
    EXPECT_FALSE (w->gridKeySettled);

    // Each stem registered with its clip's start.
    for (const auto& params : imports())
        EXPECT_NEAR ((double) params.getProperty ("start_s", 0.0),
                     params["stem_id"].toString() == "Hats" ? 11.0 : params["stem_id"].toString() == "Wash" ? 2.0 : 0.0, 1.0e-6)
            << juce::JSON::toString (params, true);

    // The session timer driven by hand: the ticks of a span, each errand it starts run to its end.
    w->stopSessionTimer();
    const auto tickFor = [&] (int ticks)
    {
        for (int counted = 0; counted < ticks; counted += w->tickSpan)
        {
            w->timerCallback();
            qtest::pumpFor (1);   // kept: the tick's posted work runs; an errand it starts is waited for below

            if (w->runThread.isThreadRunning())
                ASSERT_TRUE (finish());
        }
    };

    tickFor (300);
    const int before = qtest::standInReceived (record).size();
    tickFor (1800);

    // A request of the test's own marks the end of what the brain received in that minute.
    ASSERT_TRUE (w->brain.request ("mcp_tools", juce::var (new juce::DynamicObject()), 10000).isObject());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return qtest::standInReceived (record).size() > before; }, 10000));
    const auto after = qtest::standInReceived (record);
    juce::StringArray seen;

    for (int i = before; i < after.size(); ++i)
        seen.add (after[i].getProperty ("method", "(reply)").toString());

    EXPECT_EQ (seen.joinIntoString (" "), "mcp_tools");
    EXPECT_EQ (imports().size(), 3);
}

TEST_F (AppBrainListens, ALoopDroppedOnANewProjectMovesTheSongOnlyToItsTrueTempoAndKey)
{
    // Made loops with known answers, each dropped on a new project as a user drops it: the
    // grid and key move only to the truth (or stay where they were, when the reading is
    // unsure), never an octave, a fifth or a relative key away.
    struct Case { const char* file; const char* expression; double bpm; int tonic; bool minor; bool named; };
    const Case cases[] {
        { "Beat 96bpm.wav", "S.drum_beat(96)", 96.0, -1, false, true },
        { "Groove.wav", "S.drum_beat(96)", 96.0, -1, false, false },
        { "Half.wav", "S.drum_beat(160, half_time=True)", 160.0, -1, false, false },
        { "Swing.wav", "S.drum_beat(100, swing=0.5)", 100.0, -1, false, false },
        { "Slow.wav", "S.drum_beat(70)", 70.0, -1, false, false },
        { "Fast.wav", "S.drum_beat(174)", 174.0, -1, false, false },
        { "Fast Half.wav", "S.drum_beat(174, half_time=True)", 174.0, -1, false, false },
        { "Bed.wav", "S.render_chords([(0, True)])", 120.0, 0, true, false },
        { "Loop.wav", "S.render_chords([(9, True), (5, False), (0, False), (7, False)])", 120.0, 9, true, false },
        { "Major.wav", "S.render_chords([(7, False), (2, False), (4, True), (0, False)])", 120.0, 7, false, false },
    };

    noAutoBrain.reset();
    int project = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto loop = signal (c.file, c.expression);
        w = std::make_unique<DawComponent> (folderInHome ("Song " + juce::String (++project)));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->autoReadoutTicks < 0 && ! w->runThread.isThreadRunning(); }, 30000));

        const auto readouts = [&] { return qtest::standInRequests (record, "boot_sync").size(); };
        const int before = readouts();
        w->dropAudioClip (loop, {}, 0.0, false, false, nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            const juce::ScopedLock sl (w->registerLock);
            return readouts() > before && w->registerQueue.isEmpty() && ! w->runThread.isThreadRunning() && w->autoReadoutTicks < 0;
        }, 60000)) << w->statusText;

        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the readout's posted steps ran";

        auto& edit = *w->getEdit();
        const double grid = edit.tempoSequence.getTempo (0)->getBpm();

        if (c.named)
            EXPECT_NEAR (grid, c.bpm, 0.01);
        else
            EXPECT_TRUE (std::abs (grid - 120.0) < 0.01 || std::abs (grid - c.bpm) < 1.0) << grid;

        auto* key = edit.pitchSequence.getPitch (0);
        const bool keySet = key->getPitch() % 12 != 0 || (int) key->getScale() != 0;

        if (keySet)
        {
            EXPECT_EQ (key->getPitch() % 12, c.tonic);
            EXPECT_EQ ((int) key->getScale(), (int) (c.minor ? te::Scale::minor : te::Scale::major));
        }

        // What the readout applied goes back with one Edit > Undo.
        if (keySet || std::abs (grid - 120.0) > 0.01)
        {
            ASSERT_TRUE (edit.getUndoManager().undo());
            EXPECT_NEAR (edit.tempoSequence.getTempo (0)->getBpm(), 120.0, 0.01);
            EXPECT_EQ (edit.pitchSequence.getPitch (0)->getPitch() % 12, 0);
            EXPECT_EQ ((int) edit.pitchSequence.getPitch (0)->getScale(), 0);
        }
    }
}

TEST_F (AppBrainListens, TuneNotesAndMatchKeyFromTheAudioClipsMenuAnswerOnTheStatusLineAndInTheFeed)
{
    w->getEdit()->pitchSequence.getPitch (0)->setPitch (60);
    w->getEdit()->pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
    auto& track = audioTrack (0, "Vox");
    auto& clip = place (track, signal ("Vox.wav", "S.notes_with_cents([0, -40, 0])[0]"), 0.0, 2.6);
    w->buildTrackUI();
    ASSERT_NE (w->arrangeView, nullptr);
    auto& view = *w->arrangeView;
    ASSERT_NE (w->engineerPanel, nullptr);

    // The audio clip's menu offers both.
    juce::PopupMenu menu = view.buildClipMenu (&clip, 0);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        items.add (it.getItem().text);
    EXPECT_TRUE (items.contains ("Tune Notes")) << items.joinIntoString ("|");
    EXPECT_TRUE (items.contains ("Match Key")) << items.joinIntoString ("|");

    struct Case { int id; const char* answerStart; };
    for (const auto& c : { Case { clipmenu::tuneNotes, "tuned " }, Case { clipmenu::matchKey, "Match Key" } })
    {
        SCOPED_TRACE (c.answerStart);
        const int fedBefore = qtest::feedTexts (*w->engineerPanel).size();
        view.noteMenuChosen (c.id, clip, 0);
        ASSERT_TRUE (finish());
        // An answer with a result or a reason: the status line says it and the feed keeps it.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return qtest::feedTexts (*w->engineerPanel).size() > fedBefore; }, 20000))
            << w->statusText;
        const auto fed = qtest::feedTexts (*w->engineerPanel);
        EXPECT_TRUE (fed[fed.size() - 1].contains (w->statusText)) << fed[fed.size() - 1] << " / " << w->statusText;
        EXPECT_FALSE (w->statusText.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6"))) << "an answer, not the progress: " << w->statusText;

        if (c.id == clipmenu::tuneNotes)
            EXPECT_TRUE (w->statusText.startsWith (c.answerStart)) << w->statusText;
    }
}

namespace brain_listens_detail
{
    /** The two ways the readout meets the song: stopped, and while it plays on the fake device. */
    struct ReadoutCase { const char* name; bool playing; };
}

using brain_listens_detail::ReadoutCase;

TEST_F (AppBrainListens, TheReadoutHearsTheTracksDevicesItsClipsPitchAndTheMastersDevicesAsTheExportPlaysThem)
{
    for (const auto& c : { ReadoutCase { "stopped", false }, ReadoutCase { "playing", true } })
    {
        SCOPED_TRACE (c.name);
        w.reset();
        w = std::make_unique<DawComponent> (folderInHome (juce::String ("Song ") + c.name));

        // A loop in A minor at 110 BPM through the drop path; then the track gets a gain
        // device, its clip is pitched up a fourth (A minor plays as D minor) and the master
        // gets a device of its own that turns it down.
        const auto loop = signal ("Chords.wav", "S.click_chord_loop(110, bars=8, tonic=9, minor=True) * 0.5");
        const auto importsBefore = qtest::standInRequests (record, "import").size();
        w->dropAudioClip (loop, {}, 0.0, false, false, nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            const juce::ScopedLock sl (w->registerLock);
            return qtest::standInRequests (record, "import").size() > importsBefore && w->registerQueue.isEmpty()
                   && ! w->runThread.isThreadRunning();
        }, 60000)) << w->statusText;
        ASSERT_TRUE (finish());

        EXPECT_TRUE ((bool) run ("device.add", R"({"track": "Chords", "type": "utility", "params": {"gain_db": 9}})")["ok"]);
        EXPECT_TRUE ((bool) run ("device.add", R"({"track": "master", "type": "utility", "params": {"gain_db": -3}})")["ok"]);
        auto* track = te::getAudioTracks (*w->getEdit())[0];
        ASSERT_NE (track, nullptr);
        auto* clip = dynamic_cast<te::WaveAudioClip*> (track->getClips()[0]);
        ASSERT_NE (clip, nullptr);
        EXPECT_TRUE ((bool) run ("clip.pitch", R"({"track": "Chords", "clip": 0, "semitones": 5})")["ok"]);
        const double end = clip->getEditTimeRange().getEnd().inSeconds();

        // Playing: the song plays on the fake device from 2 s, and keeps playing through
        // the readout; the blocks the device pulls meanwhile carry the song.
        qtest::FakeAudioIODevice* fake = nullptr;
        auto& transport = w->getEdit()->getTransport();
        if (c.playing)
        {
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = 48000.0;
            o.blockSize = 512;
            o.numInputChannels = 0;
            fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
            ASSERT_NE (fake, nullptr);
            transport.ensureContextAllocated();
            transport.setPosition (te::TimePosition::fromSeconds (2.0));
            transport.play (false);
            ASSERT_TRUE (qtest::pumpUntil ([&]
            {
                auto* context = transport.getCurrentPlaybackContext();
                return context != nullptr && ! context->isRestartPending();
            }, 5000));
        }

        w->readoutLufsKnown = false;
        w->readoutKeyText = {};
        ASSERT_TRUE (finish());
        ASSERT_TRUE (w->startAction ("readout"));
        // What the device plays while the readout renders and on, from the song's 2 s: at
        // least four seconds of it.
        juce::AudioBuffer<float> pulled (2, 48000 * 30);
        pulled.clear();
        int pulledFrames = 0, pulledWhileReading = 0;
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            const bool reading = w->runThread.isThreadRunning();

            if (fake != nullptr && pulledFrames + 512 <= pulled.getNumSamples() && fake->processBlock())
            {
                for (int ch = 0; ch < 2; ++ch)
                    pulled.copyFrom (ch, pulledFrames, fake->getOutputBuffer(), ch, 0, 512);

                pulledFrames += 512;
                pulledWhileReading += reading ? 512 : 0;
            }

            return ! reading && (fake == nullptr || pulledFrames >= 4 * 48000);
        }, 60000));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->readoutLufsKnown && w->readoutKeyText.isNotEmpty(); }, 20000)) << w->statusText;

        if (c.playing)
        {
            EXPECT_TRUE (transport.isPlaying()) << "the readout leaves the song playing";
            transport.stop (false, true);
            w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
        }

        // The export's own measure of the mix, and of the file as it lies on disk.
        const auto mixFile = exportMix (0.0, end);
        const auto exported = dawsession::measureLoudnessOfFile (mixFile);
        const auto raw = dawsession::measureLoudnessOfFile (loop);
        ASSERT_TRUE (exported.ok && raw.ok);
        ASSERT_GT (exported.integratedLufs - raw.integratedLufs, 4.0) << "the devices must be heard for this test to mean anything";

        EXPECT_NEAR (w->readoutLufsI, exported.integratedLufs, 0.5);

        if (c.playing)
        {
            // The live output during the readout is the song as the export plays it from 2 s:
            // the render beside it changed nothing of what was heard.
            double rate = 0.0;
            const auto mix = qtest::audio::read (mixFile, &rate);
            ASSERT_EQ (rate, 48000.0);
            const int span = std::min (pulledFrames, mix.getNumSamples() - 96000);
            ASSERT_GT (pulledWhileReading, 0) << "the device pulled nothing while the readout rendered";
            ASSERT_GT (span, 3 * 48000);
            const auto levelDb = [] (const juce::AudioBuffer<float>& b, int from, int frames)
            {
                double sum = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < frames; ++i)
                        sum += juce::square ((double) b.getSample (ch, from + i));
                return 10.0 * std::log10 (sum / (2.0 * frames) + 1.0e-20);
            };
            EXPECT_NEAR (levelDb (pulled, 0, span), levelDb (mix, 96000, span), 0.2)
                << "what the device played while the readout rendered differs from the song";
        }

        EXPECT_EQ (w->readoutKeyText, "D min");
        EXPECT_NEAR (w->readoutTempoBpm, 110.0, 1.0);
        // The heard render is the brain's for the request only.
        EXPECT_FALSE (dawexport::heardMixFile (&w->getSession()).exists());
    }
}

TEST_F (AppBrainListens, TheReferenceCardComparesTheReferenceWithTheMixThroughItsTrackAndMasterDevices)
{
    // The mix is the reference's own audio, turned down 8 dB by a device on its track and up
    // 2 dB by one on the master: the card must read the 6 dB the export lies under it, with
    // the bands matched.
    const auto mix = signal ("Mix.wav", "S.pinkish(6) * 0.6");
    w->dropAudioClip (mix, {}, 0.0, false, false, nullptr);
    errand ("register");
    EXPECT_TRUE ((bool) run ("device.add", R"({"track": "Mix", "type": "utility", "params": {"gain_db": -8}})")["ok"]);
    EXPECT_TRUE ((bool) run ("device.add", R"({"track": "master", "type": "utility", "params": {"gain_db": 2}})")["ok"]);

    w->referencePath = signal ("Same.wav", "S.pinkish(6) * 0.6").getFullPathName();
    w->referenceCard->setLoading();
    errand ("reference");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->referenceCard->matched; }, 20000)) << w->referenceCard->name;

    const auto exported = dawsession::measureLoudnessOfFile (exportMix (0.0, 6.0));
    const auto reference = dawsession::measureLoudnessOfFile (juce::File (w->referencePath));
    ASSERT_TRUE (exported.ok && reference.ok);
    ASSERT_NEAR (reference.integratedLufs - exported.integratedLufs, 6.0, 0.5);

    ASSERT_FALSE (w->referenceCard->loudnessDelta.isVoid());
    EXPECT_NEAR ((double) w->referenceCard->loudnessDelta, reference.integratedLufs - exported.integratedLufs, 0.5);
    EXPECT_TRUE (w->referenceCard->advice.contains ("bring the mix up ")) << w->referenceCard->advice;
    ASSERT_EQ (w->referenceCard->bands.size(), 8u);
    for (const auto& band : w->referenceCard->bands)
        EXPECT_NEAR (band.deltaDb, 0.0, 1.0) << band.band;
}
