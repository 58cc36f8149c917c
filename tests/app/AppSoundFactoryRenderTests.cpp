// Rendered sounds read back: the scratch edit's clip and range, the file's format, trimming,
// loops, silence, ranges of the song with its tempo map, track copies, failed sounds and the
// reply's keys; and the window's completions: the waiting agent request, an abandoned one,
// the menu's own render, pack jobs and the panels' player.
#include "tests/app/AppSoundFactoryFixture.h"

#include "daw/content/ScratchRender.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/export/DawRenderToFile.h"

#include "engine/model/PluginList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/AudioGen.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/StatusLines.h"
#include "tests/support/X11.h"

namespace
{
namespace sfrender
{
    using namespace app_sound_factory_fixture;

    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;

        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());

        return keys;
    }

    /** The RMS of the file's samples from..to seconds (both channels). */
    float rmsOf (const juce::AudioBuffer<float>& audio, double from, double to, double rate = 44100.0)
    {
        const int a = juce::jlimit (0, audio.getNumSamples(), (int) (from * rate));
        const int b = juce::jlimit (a, audio.getNumSamples(), (int) (to * rate));

        if (b <= a)
            return 0.0f;

        double sum = 0.0;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = a; i < b; ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);

        return (float) std::sqrt (sum / ((b - a) * std::max (1, audio.getNumChannels())));
    }
}

class AppSoundFactoryRender : public sfrender::SoundFactoryTest
{
protected:
    std::vector<soundfactory::Plan> planned (DawComponent& w, const juce::String& args)
    {
        soundfactory::PlanContext context;
        context.edit = w.getEdit();
        context.factory = &w.soundFactoryForRenders();
        context.bpm = 120.0;
        context.findTrack = [&w] (const juce::String& id) { return w.trackById (id); };
        context.rendersFolder = soundfactory::rendersDir();
        context.stamp = "20261220-050000-1";
        std::vector<soundfactory::Plan> plans;
        EXPECT_EQ (soundfactory::planFromArgs (juce::JSON::parse (args), context, plans), "") << args;
        return plans;
    }

    /** The plan's scratch edit, built on the factory's engine (message thread). */
    static std::shared_ptr<soundfactory::Built> scratchOf (DawComponent& w, const soundfactory::Plan& plan)
    {
        auto built = std::make_shared<soundfactory::Built>();
        soundfactory::buildScratch (w.soundFactoryForRenders().getEngine(), plan, *built);
        return built;
    }
};
}

TEST_F (AppSoundFactoryRender, OneShotsAreTrimmedAndLoopsKeepTheirLength)
{
    auto w = openSong();

    // The scratch edits: one C3 at 120 bpm, and a loop of 4 beats.
    const auto plans = planned (*w, R"({"sounds": [{"preset": "SOFT KEYS"}, {"preset": "SOFT KEYS", "loop_beats": 4}]})");
    ASSERT_EQ (plans.size(), 2u);

    {
        auto shot = scratchOf (*w, plans[0]);
        ASSERT_EQ (shot->error, "");
        ASSERT_NE (shot->track, nullptr);
        ASSERT_EQ (shot->track->getClips().size(), 1);
        EXPECT_NEAR (shot->track->getClips()[0]->getPosition().getLength().inSeconds(), 0.5, 1e-9);
        EXPECT_DOUBLE_EQ (shot->startS, 0.0);
        const auto tail = std::max (std::min (dawsession::exportTailSeconds (*shot->edit, 30.0), 10.0), 0.05);
        EXPECT_NEAR (shot->endS, 0.5 + tail, 1e-9);
        EXPECT_GE (shot->endS, 0.55);
        EXPECT_TRUE (shot->trimTail);
        EXPECT_EQ (shot->edit->getMasterVolumePlugin()->getVolumeDb(), 0.0f);

        auto loop = scratchOf (*w, plans[1]);
        ASSERT_NE (loop->track, nullptr);
        EXPECT_NEAR (loop->track->getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-9);
        EXPECT_DOUBLE_EQ (loop->endS, 2.0);
        EXPECT_FALSE (loop->trimTail);
    }

    const auto reply = renderAndWait (*w, R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 120},
                                                          {"preset": "SOFT KEYS", "loop_beats": 4, "bpm": 120}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ ((int) reply["rendered"], 2);

    const juce::File shotFile (reply["sounds"][0]["file"].toString()), loopFile (reply["sounds"][1]["file"].toString());
    double rate = 0.0;
    const auto shot = qtest::audio::read (shotFile, &rate);
    EXPECT_EQ (rate, 44100.0);
    const auto shotSeconds = shot.getNumSamples() / 44100.0;
    EXPECT_GT (shotSeconds, 0.5);
    EXPECT_LT (shotSeconds, 10.6) << "trimmed to its quiet end";
    EXPECT_NEAR ((double) reply["sounds"][0]["length_s"], std::round (shotSeconds * 1000.0) / 1000.0, 1e-9);
    EXPECT_GT (sfrender::rmsOf (shot, 0.0, 0.45), 0.003f) << "the note sounds";
    const auto peak = qtest::audio::peak (shot);
    EXPECT_NEAR ((double) reply["sounds"][0]["peak_dbfs"], std::round (200.0 * std::log10 (peak)) / 10.0, 0.051);

    const auto loop = qtest::audio::read (loopFile);
    EXPECT_EQ (loop.getNumSamples(), 88200) << "0 to 2 s, no tail, no trim";
    EXPECT_DOUBLE_EQ ((double) reply["sounds"][1]["loop_beats"], 4.0);

    if (qtest::tools::hasSox())
    {
        EXPECT_EQ (qtest::tools::soxi ("-r", shotFile), "44100");
        EXPECT_EQ (qtest::tools::soxi ("-b", shotFile), "32");
        EXPECT_EQ (qtest::tools::soxi ("-e", shotFile), "Floating Point PCM");
    }
}

TEST_F (AppSoundFactoryRender, RepliesSaySilenceRootNotesRangesAndWhatATrackCopyLeftOut)
{
    auto w = openSong();
    auto& edit = *w->getEdit();

    // A song with a tempo change and a part on "Keys" from 1 to 3 s, with a hosted effect.
    edit.tempoSequence.getTempo (0)->setBpm (90.0);
    edit.tempoSequence.insertTempo (te::BeatPosition::fromBeats (4.0), 150.0, 0.0f);
    ASSERT_EQ (edit.tempoSequence.getTempos().size(), 2);
    addClip (*keys, 1.0, 3.0, 57);
    keys->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                       .setProperty (te::IDs::filename, "/nowhere/Tape.vst3", nullptr)
                                       .setProperty (te::IDs::name, "Tape", nullptr)
                                       .setProperty (te::IDs::pluginFormat, "VST3", nullptr), -1);

    const auto rangePlans = planned (*w, R"({"sounds": [{"track": "Keys", "start_s": 0.5, "end_s": 3.0}]})");
    ASSERT_EQ (rangePlans.size(), 1u);
    {
        auto built = scratchOf (*w, rangePlans[0]);
        ASSERT_EQ (built->error, "");
        EXPECT_EQ (built->edit->tempoSequence.getTempos().size(), 2) << "the song's tempo map, not one bpm";
        EXPECT_DOUBLE_EQ (built->edit->tempoSequence.getTempo (0)->getBpm(), 90.0);
        EXPECT_DOUBLE_EQ (built->startS, 0.5);
        EXPECT_DOUBLE_EQ (built->endS, 3.0);
        EXPECT_FALSE (built->trimTail);
        EXPECT_EQ (built->track->getName(), "sound");
    }

    const auto reply = renderAndWait (*w, R"({"sounds": [
        {"preset": "SOFT KEYS", "name": "quiet", "patch": {"knobs": {"masterLevel": -100}}},
        {"preset": "SOFT KEYS", "name": "chord", "notes": [{"pitch": 60}, {"pitch": 64}]},
        {"track": "Keys", "start_s": 0.5, "end_s": 3.0, "kind": "bass"}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    EXPECT_EQ (sfrender::keysOf (reply).joinIntoString (","), "ok,sounds,rendered,took_ms,sample_rate_hz,note");
    EXPECT_EQ ((int) reply["sample_rate_hz"], 44100);
    EXPECT_EQ (reply["note"].toString(), "a track is rendered ALONE: its instrument, its devices, its fader, pan and lanes - not its sends, "
                                         "its group or the master; anything in left_out is not in the file");

    const auto& quiet = reply["sounds"][0];
    EXPECT_EQ (sfrender::keysOf (quiet).joinIntoString (","), "name,source,preset,root_note,file,length_s,peak_dbfs,silent,notes,bpm,app_ms");
    EXPECT_TRUE (quiet["peak_dbfs"].isVoid());
    EXPECT_TRUE ((bool) quiet["silent"]);
    EXPECT_EQ ((int) quiet["root_note"], 60);
    EXPECT_EQ (qtest::audio::peak (qtest::audio::read (juce::File (quiet["file"].toString()))), 0.0f);

    const auto& chord = reply["sounds"][1];
    EXPECT_FALSE (chord.hasProperty ("root_note"));
    EXPECT_EQ ((int) chord["notes"], 2);
    EXPECT_FALSE (chord["peak_dbfs"].isVoid());

    const auto& range = reply["sounds"][2];
    EXPECT_EQ (sfrender::keysOf (range).joinIntoString (","),
               "name,source,track,kind,file,length_s,peak_dbfs,start_s,end_s,left_out,app_ms");
    EXPECT_EQ (range["left_out"][0].toString(), "Tape");
    EXPECT_EQ (range["kind"].toString(), "bass");
    const auto part = qtest::audio::read (juce::File (range["file"].toString()));
    EXPECT_NEAR (part.getNumSamples() / 44100.0, 2.5, 0.01);
    EXPECT_LT (sfrender::rmsOf (part, 0.0, 0.45), 1e-4f) << "nothing plays before the part starts at 1 s";
    EXPECT_GT (sfrender::rmsOf (part, 0.55, 1.0), 0.003f) << "the part's note plays from 1 s";
}

TEST_F (AppSoundFactoryRender, FailedSoundsAreNamedAndTheOthersStillRender)
{
    auto w = openSong();
    auto& factory = w->soundFactoryForRenders();
    const auto badPatch = juce::JSON::parse (R"({"knobs": {"noSuchKnob": 1}})");

    dawsession::SynthPatchWrite strict;
    strict.apply = false;
    const auto message = dawsession::synthApplyPatch (*factory.getSpareSynth(), badPatch, nullptr, strict, nullptr);
    ASSERT_NE (message, "");

    auto plans = planned (*w, R"({"sounds": [{"patch": {"knobs": {"ampRelease": 0.1}}, "name": "a"}, {"patch": {"knobs": {"ampRelease": 0.1}}, "name": "b"},
                                        {"patch": {"knobs": {"ampRelease": 0.1}}, "name": "c"}]})");
    ASSERT_EQ (plans.size(), 3u);
    plans[0].patch = badPatch;
    plans[2].patch = badPatch;

    juce::var reply;
    factory.submit (plans, [&reply] (const juce::var& r) { reply = r; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! reply.isVoid(); }, 60000));

    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ ((int) reply["rendered"], 1);
    EXPECT_EQ (reply["error"].toString(), "2 of 3 sounds did not render - a: " + message + "; c: " + message);
    EXPECT_EQ (sfrender::keysOf (reply).joinIntoString (","), "ok,error,sounds,rendered,took_ms,sample_rate_hz");
    EXPECT_EQ (reply["sounds"][0]["error"].toString(), message);
    EXPECT_FALSE (reply["sounds"][0].hasProperty ("file"));
    EXPECT_TRUE (juce::File (reply["sounds"][1]["file"].toString()).existsAsFile());
    EXPECT_FALSE (plans[0].file.existsAsFile());
}

TEST_F (AppSoundFactoryRender, TheWindowAnswersTheWaitingRequestAndForgetsAnAbandonedOne)
{
    auto w = openSong();
    w->sayStatus ("before the render");

    // A held agent request gets the render's whole reply; the status line stays.
    juce::var answered;
    dawagent::BrainRequest request;
    request.id = renderId();
    request.key = "sound.render";
    request.args = juce::JSON::parse (R"({"sounds": [{"preset": "SOFT KEYS", "name": "held"}]})");
    request.turn = 1;
    request.number = 41;
    request.reply = [&answered] (const juce::var& r) { answered = r; };
    dawsession::agentTurnActiveFlag() = true;
    w->performBrainCommand (request);
    dawsession::agentTurnActiveFlag() = false;
    ASSERT_EQ (w->soundRequests.size(), 1u);
    ASSERT_EQ (w->soundWaiters.size(), 1u);
    EXPECT_TRUE (answered.isVoid()) << "held until the render ends";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! answered.isVoid(); }, 60000));
    EXPECT_TRUE ((bool) answered["ok"]) << juce::JSON::toString (answered);
    EXPECT_EQ ((int) answered["rendered"], 1);
    EXPECT_EQ (answered["sounds"][0]["name"].toString(), "held");
    EXPECT_EQ ((int) answered["sample_rate_hz"], 44100);
    EXPECT_EQ (w->statusText, "before the render");
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    // An abandoned request: the job is forgotten, nothing answers, its files go.
    juce::var late;
    request.number = 42;
    request.args = juce::JSON::parse (R"({"sounds": [{"preset": "SOFT KEYS", "name": "gone", "loop_beats": 110, "bpm": 110}]})");
    request.reply = [&late] (const juce::var& r) { late = r; };
    dawsession::agentTurnActiveFlag() = true;
    w->performBrainCommand (request);
    dawsession::agentTurnActiveFlag() = false;
    ASSERT_EQ (w->soundJobs.size(), 1u);
    const auto folder = soundfactory::rendersDir();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! folder.findChildFiles (juce::File::findFiles, false, "*gone.exporting.wav").isEmpty(); }, 60000));
    w->forgetBrainRequest (42);
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    bool flushed = false;
    w->soundFactoryForRenders().submit ({}, [&flushed] (const juce::var&) { flushed = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return flushed; }, 60000));
    qtest::pumpFor (50);
    EXPECT_TRUE (late.isVoid());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*gone*").isEmpty());
    EXPECT_EQ (w->statusText, "before the render");
}

TEST_F (AppSoundFactoryRender, TheMenusRenderPlaysTheSelectedTrackAndTicketsCount)
{
    auto w = openSong();

    w->focusedNode = "Audio 1";
    EXPECT_EQ (call (*w, "{}", false)["error"].toString(), "select an instrument track to render its sound");

    w->focusedNode = "Keys";
    const auto first = call (*w, "{}", false);
    ASSERT_TRUE ((bool) first["ok"]) << juce::JSON::toString (first);
    EXPECT_EQ (juce::JSON::toString (first, true),
               "{\"ok\": true, \"deferred\": \"sound\", \"rendering\": true, \"ticket\": " + juce::String ((int) first["ticket"]) + "}");
    const int ticket = first["ticket"];
    ASSERT_EQ (w->soundJobs.count (ticket), 1u);

    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText.startsWith ("rendered "); }, 60000));
    EXPECT_TRUE (w->statusText.startsWith ("rendered Keys (")) << w->statusText;

    // The status strip as the window shows it.
    w->setSize (1400, 800);
    const auto strip = w->createComponentSnapshot ({ 0, 0, 1400, 38 }, true);
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (strip, strip.getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (w->createComponentSnapshot (w->getLocalBounds(), true), "sound-render-status.png"));
    EXPECT_TRUE (w->soundJobs.empty());
    ASSERT_NE (w->browser, nullptr);
    const auto files = renderFiles (soundfactory::rendersDir());
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (w->browser->auditioningFile() == files[0] || w->browser->auditionPending (files[0])) << "the user's own sound plays";

    const auto second = call (*w, R"({"sounds": [{"preset": "SOFT KEYS"}]})");
    EXPECT_EQ ((int) second["ticket"], ticket + 1);
}

TEST_F (AppSoundFactoryRender, PackJobsAndThePanelsPlayerReportInTheStatusLine)
{
    auto w = openSong();
    const juce::String warn = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");

    // A merge error turns a success into a failure and the snapshot is owed.
    juce::var answered;
    w->soundWaiters[3] = [&answered] (const juce::var& r) { answered = r; };
    w->soundRequests[77] = 3;
    w->soundJobs[3] = 9;
    w->freshSnapshotOwed = false;
    w->packJobFinished (3, juce::JSON::parse (R"({"ok": true, "pack": "Drums"})"), "the manifest could not be written");
    EXPECT_FALSE ((bool) answered["ok"]);
    EXPECT_EQ (answered["error"].toString(), "the manifest could not be written");
    EXPECT_TRUE (w->freshSnapshotOwed.load());
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    // Without a waiter: the status line.
    w->packJobFinished (4, juce::JSON::parse (R"({"ok": true, "pack": "Drums"})"), {});
    EXPECT_EQ (w->statusText, "added to the sample pack Drums");
    w->packJobFinished (5, juce::JSON::parse (R"({"ok": false, "error": "no room"})"), {});
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, warn + "no room"));
    w->packJobFinished (6, juce::JSON::parse (R"({"ok": false})"), {});
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, warn + "the pack was not changed"));

    // The panels' player says when a render is gone.
    ASSERT_NE (w->playRenderedForPanels, nullptr);
    w->playRenderedForPanels (home().getChildFile ("pruned.wav").getFullPathName());
    EXPECT_EQ (w->statusText, "that render is no longer kept - render the sound again");
}

TEST_F (AppSoundFactoryRender, TheWindowStopsItsFactoryWithItsWorkersAndWhenItCloses)
{
    auto w = openSong();
    const auto folder = soundfactory::rendersDir();
    const auto longSound = R"({"sounds": [{"preset": "SOFT KEYS", "name": "long", "loop_beats": 110, "bpm": 110}]})";
    const auto rendering = [&folder] { return ! folder.findChildFiles (juce::File::findFiles, false, "*long.exporting.wav").isEmpty(); };

    // Stopping the workers stops a render under way: nothing completes, nothing is left.
    ASSERT_TRUE ((bool) call (*w, longSound)["ok"]);
    ASSERT_TRUE (qtest::pumpUntil (rendering, 60000));
    EXPECT_TRUE (w->stopWorkers (4000));
    ASSERT_NE (w->soundFactory, nullptr);
    EXPECT_FALSE (w->soundFactory->isRunning());
    qtest::pumpFor (50);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty());
    EXPECT_EQ (w->soundJobs.size(), 1u) << "the ticket stays until the window goes";

    // A window closed while its factory renders takes the factory and its settings folder with it.
    ASSERT_TRUE ((bool) call (*w, longSound)["ok"]);
    ASSERT_TRUE (qtest::pumpUntil (rendering, 60000));
    w.reset();
    qtest::pumpFor (50);
    EXPECT_TRUE (tempFolder.getChildFile ("Quorvel-sound-factory").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty());
}
