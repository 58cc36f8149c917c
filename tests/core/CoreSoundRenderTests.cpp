// Rendered sounds read back on a session with no window, where sound.render answers once its
// renders have ended: the scratch edit's clip and range, the file's format, trimming, loops,
// silence, ranges of the song with its tempo map, track copies, failed sounds, the reply's
// keys, and the renders folder pruned before a job writes.
#include "tests/core/CoreSoundFactoryFixture.h"
#include "tests/support/PackTestSupport.h"

#include "daw/content/ScratchRender.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SoundFileTools.h"

#include <cmath>

namespace core_sound_render_tests
{
    namespace te = tracktion::engine;

    using packtest::keysOf;

    /** The RMS of the file's samples from..to seconds (both channels). */
    float rmsOf (const juce::AudioBuffer<float>& audio, double from, double to, double rate = 44100.0)
    {
        // Both ends are clamped to the buffer, and the end also to the start, so a range past the
        // file or a reversed one becomes empty instead of reading out of bounds.
        const int a = juce::jlimit (0, audio.getNumSamples(), (int) (from * rate));
        const int b = juce::jlimit (a, audio.getNumSamples(), (int) (to * rate));

        // An empty range answers 0 here, because the mean below would otherwise divide by zero.
        if (b <= a)
            return 0.0f;

        double sum = 0.0;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = a; i < b; ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);

        // One mean over both channels together, not an average of per-channel values. The max
        // keeps the divisor above zero for a buffer without channels.
        return (float) std::sqrt (sum / ((b - a) * std::max (1, audio.getNumChannels())));
    }

    // Gives the tests two ways in: renderAndWait runs the whole command and returns its reply,
    // while planned and scratchOf stop earlier, so that a test can look at the scratch edit before
    // anything is rendered.
    class CoreSoundRender : public qtest::SongSoundFactoryTest
    {
    protected:
        void TearDown() override
        {
            // The base tears down first, so the refresh works from the state that teardown leaves
            // and not from this test's.
            SongSoundFactoryTest::TearDown();
            samplepacks::refresh();
        }

        /** sound.render in an agent turn: on a session no window shows, its whole reply once
            the renders have ended. */
        juce::var renderAndWait (const juce::String& args)
        {
            // The flag is up only while the command runs and comes down before the reply is
            // checked, so later commands of the same test do not count as part of an agent turn.
            dawsession::agentTurnActiveFlag() = true;
            auto reply = session->run ("sound.render", juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
            // value. The reply is printed because a deferred one carries no finished sounds to
            // look at.
            EXPECT_FALSE (reply.hasProperty ("deferred")) << juce::JSON::toString (reply, true);
            return reply;
        }

        std::vector<soundfactory::Plan> planned (const juce::String& args)
        {
            soundfactory::PlanContext context;
            context.edit = session->edit();
            context.factory = &planFactory();
            // Fixed at 120 bpm so that the tests can work out lengths by hand: a beat is 60 / 120
            // = 0.5 s.
            context.bpm = 120.0;
            context.findTrack = sessionTracks();
            context.rendersFolder = soundfactory::rendersDir();
            context.stamp = "20261220-050000-1";
            std::vector<soundfactory::Plan> plans;
            // planFromArgs returns its error as text, empty when it succeeds, and fills the plans
            // through the last argument.
            EXPECT_EQ (soundfactory::planFromArgs (juce::JSON::parse (args), context, plans), "") << args;
            return plans;
        }

        /** The plan's scratch edit, built on the factory's engine (message thread). */
        std::shared_ptr<soundfactory::Built> scratchOf (const soundfactory::Plan& plan)
        {
            auto built = std::make_shared<soundfactory::Built>();
            // The result is filled in place and a failure is left in its error field, so a test
            // checks error or track before it reads the edit.
            soundfactory::buildScratch (planFactory().getEngine(), plan, *built);
            return built;
        }

    };
}

using namespace core_sound_render_tests;

TEST_F (CoreSoundRender, OneShotsAreTrimmedAndLoopsKeepTheirLength)
{

    // The scratch edits: one C3 at 120 bpm, and a loop of 4 beats.
    const auto plans = planned (R"({"sounds": [{"preset": "SOFT KEYS"}, {"preset": "SOFT KEYS", "loop_beats": 4}]})");
    ASSERT_EQ (plans.size(), 2u);

    {
        auto shot = scratchOf (plans[0]);
        ASSERT_EQ (shot->error, "");
        ASSERT_NE (shot->track, nullptr);
        ASSERT_EQ (shot->track->getClips().size(), 1);
        // Without notes or a length the sound is a single beat: 0.5 s at 120 bpm.
        EXPECT_NEAR (shot->track->getClips()[0]->getPosition().getLength().inSeconds(), 0.5, 1e-9);
        EXPECT_DOUBLE_EQ (shot->startS, 0.0);
        // The expected tail is the edit's own export tail held between 0.05 and 10 s. A tail of 0
        // gives an end of 0.55 s, and one of 14 s gives 10.5 s.
        const auto tail = std::max (std::min (dawsession::exportTailSeconds (*shot->edit, 30.0), 10.0), 0.05);
        EXPECT_NEAR (shot->endS, 0.5 + tail, 1e-9);
        EXPECT_GE (shot->endS, 0.55);
        EXPECT_TRUE (shot->trimTail);
        EXPECT_EQ (shot->edit->getMasterVolumePlugin()->getVolumeDb(), 0.0f);

        auto loop = scratchOf (plans[1]);
        ASSERT_NE (loop->track, nullptr);
        // 4 beats of 0.5 s each. The loop ends exactly there, with no tail added, since a longer
        // or trimmed file would no longer repeat in time.
        EXPECT_NEAR (loop->track->getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-9);
        EXPECT_DOUBLE_EQ (loop->endS, 2.0);
        EXPECT_FALSE (loop->trimTail);
    }

    const auto reply = renderAndWait (R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 120},
                                                          {"preset": "SOFT KEYS", "loop_beats": 4, "bpm": 120}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ ((int) reply["rendered"], 2);

    const juce::File shotFile (reply["sounds"][0]["file"].toString()), loopFile (reply["sounds"][1]["file"].toString());
    double rate = 0.0;
    const auto shot = qtest::audio::read (shotFile, &rate);
    EXPECT_EQ (rate, 44100.0);
    const auto shotSeconds = shot.getNumSamples() / 44100.0;
    EXPECT_GT (shotSeconds, 0.5);
    // The bound is the 0.5 s note plus the longest tail of 10 s, with 0.1 s to spare.
    EXPECT_LT (shotSeconds, 10.6) << "trimmed to its quiet end";
    // The reply gives the length rounded to milliseconds, so the file's length is rounded the same
    // way first: 1.23456 s becomes 1.235.
    EXPECT_NEAR ((double) reply["sounds"][0]["length_s"], std::round (shotSeconds * 1000.0) / 1000.0, 1e-9);
    // The window stops at 0.45 s to stay inside the 0.5 s note, clear of its release.
    EXPECT_GT (rmsOf (shot, 0.0, 0.45), 0.003f) << "the note sounds";
    const auto peak = qtest::audio::peak (shot);
    // This is 20 * log10 (peak) rounded to one decimal: a peak of 0.5 gives -60.2, rounded to -60,
    // so -6.0 dBFS. The tolerance allows half a step of that rounding but not a whole one.
    EXPECT_NEAR ((double) reply["sounds"][0]["peak_dbfs"], std::round (200.0 * std::log10 (peak)) / 10.0, 0.051);

    const auto loop = qtest::audio::read (loopFile);
    EXPECT_EQ (loop.getNumSamples(), 88200) << "0 to 2 s, no tail, no trim";
    EXPECT_DOUBLE_EQ ((double) reply["sounds"][1]["loop_beats"], 4.0);

    // The header is checked with an outside reader only where SoX is installed; the checks above
    // do not depend on it.
    if (qtest::tools::hasSox())
    {
        EXPECT_EQ (qtest::tools::soxi ("-r", shotFile), "44100");
        EXPECT_EQ (qtest::tools::soxi ("-b", shotFile), "32");
        EXPECT_EQ (qtest::tools::soxi ("-e", shotFile), "Floating Point PCM");
    }
}

TEST_F (CoreSoundRender, RepliesSaySilenceRootNotesRangesAndWhatATrackCopyLeftOut)
{
    auto& edit = *session->edit();

    // A song with a tempo change and a part on "Keys" from 1 to 3 s, with a hosted effect.
    edit.tempoSequence.getTempo (0)->setBpm (90.0);
    // Beat 4 comes no later than 4 * 60 / 90 = 2.67 s, so the tempo change lies inside the range
    // of 0.5 to 3 s rendered below.
    edit.tempoSequence.insertTempo (te::BeatPosition::fromBeats (4.0), 150.0, 0.0f);
    ASSERT_EQ (edit.tempoSequence.getTempos().size(), 2);
    addClip (*keys, 1.0, 3.0, 57);
    // The effect is described by its state alone and its path leads to no plugin, so the test
    // needs none installed. Its name is what left_out must report; -1 appends it to the end of the
    // list.
    keys->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                       .setProperty (te::IDs::filename, "/nowhere/Tape.vst3", nullptr)
                                       .setProperty (te::IDs::name, "Tape", nullptr)
                                       .setProperty (te::IDs::pluginFormat, "VST3", nullptr), -1);

    const auto rangePlans = planned (R"({"sounds": [{"track": "Keys", "start_s": 0.5, "end_s": 3.0}]})");
    ASSERT_EQ (rangePlans.size(), 1u);
    {
        auto built = scratchOf (rangePlans[0]);
        ASSERT_EQ (built->error, "");
        EXPECT_EQ (built->edit->tempoSequence.getTempos().size(), 2) << "the song's tempo map, not one bpm";
        EXPECT_DOUBLE_EQ (built->edit->tempoSequence.getTempo (0)->getBpm(), 90.0);
        // The range keeps the song's own times: the scratch edit is not shifted to begin at 0.
        EXPECT_DOUBLE_EQ (built->startS, 0.5);
        EXPECT_DOUBLE_EQ (built->endS, 3.0);
        EXPECT_FALSE (built->trimTail);
        EXPECT_EQ (built->track->getName(), "sound");
    }

    // One job with three kinds of entry: a silent sound, a chord without a single root, and a copy
    // of a track.
    const auto reply = renderAndWait (R"({"sounds": [
        {"preset": "SOFT KEYS", "name": "quiet", "patch": {"knobs": {"masterLevel": -100}}},
        {"preset": "SOFT KEYS", "name": "chord", "notes": [{"pitch": 60}, {"pitch": 64}]},
        {"track": "Keys", "start_s": 0.5, "end_s": 3.0, "kind": "bass"}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    // The joined text checks the order of the keys as well as their names, so a key added, dropped
    // or moved fails here.
    EXPECT_EQ (keysOf (reply).joinIntoString (","), "ok,sounds,rendered,took_ms,sample_rate_hz,note");
    EXPECT_EQ ((int) reply["sample_rate_hz"], 44100);
    EXPECT_EQ (reply["note"].toString(), "a track is rendered ALONE: its instrument, its devices, its fader, pan and lanes - not its sends, "
                                         "its group or the master; anything in left_out is not in the file");

    const auto& quiet = reply["sounds"][0];
    EXPECT_EQ (keysOf (quiet).joinIntoString (","), "name,source,preset,root_note,file,length_s,peak_dbfs,silent,notes,bpm,app_ms");
    // Silence has no level in decibels, as the logarithm of 0 is minus infinity, so the peak is
    // left void and the silent key says why.
    EXPECT_TRUE (quiet["peak_dbfs"].isVoid());
    EXPECT_TRUE ((bool) quiet["silent"]);
    EXPECT_EQ ((int) quiet["root_note"], 60);
    // Compared with exactly 0: the patch must give digital silence, not merely a very low level.
    EXPECT_EQ (qtest::audio::peak (qtest::audio::read (juce::File (quiet["file"].toString()))), 0.0f);

    const auto& chord = reply["sounds"][1];
    // Two pitches leave no one note to call the root, so the key is absent rather than set to the
    // first.
    EXPECT_FALSE (chord.hasProperty ("root_note"));
    EXPECT_EQ ((int) chord["notes"], 2);
    EXPECT_FALSE (chord["peak_dbfs"].isVoid());

    const auto& range = reply["sounds"][2];
    EXPECT_EQ (keysOf (range).joinIntoString (","),
               "name,source,track,kind,file,length_s,peak_dbfs,start_s,end_s,left_out,app_ms");
    EXPECT_EQ (range["left_out"][0].toString(), "Tape");
    EXPECT_EQ (range["kind"].toString(), "bass");
    const auto part = qtest::audio::read (juce::File (range["file"].toString()));
    // 3.0 - 0.5 = 2.5 s.
    EXPECT_NEAR (part.getNumSamples() / 44100.0, 2.5, 0.01);
    // File time starts at the range's start, so the part at 1 s of the song begins at 0.5 s of the
    // file. The two windows end at 0.45 s and begin at 0.55 s to keep clear of the onset.
    EXPECT_LT (rmsOf (part, 0.0, 0.45), 1e-4f) << "nothing plays before the part starts at 1 s";
    EXPECT_GT (rmsOf (part, 0.55, 1.0), 0.003f) << "the part's note plays from 1 s";
}

TEST_F (CoreSoundRender, FailedSoundsAreNamedAndTheOthersStillRender)
{
    auto& factory = planFactory();
    const auto badPatch = juce::JSON::parse (R"({"knobs": {"noSuchKnob": 1}})");

    dawsession::SynthPatchWrite strict;
    // With apply off the spare synth is asked only for its message, which then serves as the
    // expected text, so the test does not repeat the wording.
    strict.apply = false;
    const auto message = dawsession::synthApplyPatch (*factory.getSpareSynth(), badPatch, nullptr, strict, nullptr);
    ASSERT_NE (message, "");

    auto plans = planned (R"({"sounds": [{"patch": {"knobs": {"ampRelease": 0.1}}, "name": "a"}, {"patch": {"knobs": {"ampRelease": 0.1}}, "name": "b"},
                                        {"patch": {"knobs": {"ampRelease": 0.1}}, "name": "c"}]})");
    ASSERT_EQ (plans.size(), 3u);
    // The bad patch goes in after planning, so it is the job that meets the failure and not
    // planFromArgs.
    plans[0].patch = badPatch;
    plans[2].patch = badPatch;

    juce::var reply;
    factory.submit (plans, [&reply] (const juce::var& r) { reply = r; });
    // The reply arrives through the callback while the message loop is pumped. The ASSERT ends the
    // test on a timeout, before the void reply is read.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! reply.isVoid(); }, 60000));

    // One failed sound is enough to make ok false, even though another rendered and has its file.
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ ((int) reply["rendered"], 1);
    EXPECT_EQ (reply["error"].toString(), "2 of 3 sounds did not render - a: " + message + "; c: " + message);
    EXPECT_EQ (keysOf (reply).joinIntoString (","), "ok,error,sounds,rendered,took_ms,sample_rate_hz");
    EXPECT_EQ (reply["sounds"][0]["error"].toString(), message);
    EXPECT_FALSE (reply["sounds"][0].hasProperty ("file"));
    EXPECT_TRUE (juce::File (reply["sounds"][1]["file"].toString()).existsAsFile());
    EXPECT_FALSE (plans[0].file.existsAsFile());
}

TEST_F (CoreSoundRender, PruningKeepsTheNewestFactoryRendersAndNothingElse)
{
    const auto folder = soundfactory::rendersDir();
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> recent;

    for (int i = 0; i < 401; ++i)
    {
        // The seconds repeat after 60 files, so it is the index that keeps the names apart.
        auto file = folder.getChildFile ("20261219-1200" + juce::String (i % 60).paddedLeft ('0', 2) + "-" + juce::String (i) + "-01-bass.wav");
        ASSERT_TRUE (file.replaceWithText ("x"));
        // Index 0 is the newest and index 400 the oldest, at 401 minutes or under 7 hours. None of
        // these is near the age limit of 7 days, so only the limit on their number can remove one.
        file.setLastModificationTime (now - juce::RelativeTime::minutes (i + 1));
        recent.add (file);
    }

    const auto old = folder.getChildFile ("pack-20261211-100000-9-03-old-kick.wav");
    const auto text = folder.getChildFile ("notes.txt");
    const auto user = folder.getChildFile ("keep me.wav");
    // A folder with a render's name: pruning must look at what an entry is, not only at its name.
    const auto sub = folder.getChildFile ("20261211-100000-9-03-sub.wav");

    // These share one age, past the limit, so the name alone decides which of them goes.
    for (const auto& f : { old, text, user })
    {
        ASSERT_TRUE (f.replaceWithText ("x"));
        f.setLastModificationTime (now - juce::RelativeTime::days (8));
    }

    ASSERT_TRUE (sub.createDirectory());

    // The next job prunes before it writes its own file.
    const auto reply = renderAndWait (R"({"sounds": [{"preset": "SOFT KEYS"}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    // Of 402 renders, one goes for its age and one for the count, which leaves 400; the job then
    // adds its own.
    EXPECT_EQ (renderFiles (folder).size(), 401);
    EXPECT_FALSE (recent.getLast().exists()) << "the oldest of 401 goes";
    EXPECT_TRUE (recent[399].existsAsFile());
    EXPECT_FALSE (old.exists()) << "older than 7 days";
    EXPECT_TRUE (text.existsAsFile());
    EXPECT_TRUE (user.existsAsFile()) << "a WAV file the factory did not name stays";
    EXPECT_TRUE (sub.isDirectory());

    // The cases differ from a valid name in one point each: a one-digit number, a capital letter,
    // the extension's case, a stray prefix, and a name part that starts with a dash. Dashes inside
    // or at the end of that part are accepted.
    struct NameCase { const char* name; bool render; };
    for (const auto& c : { NameCase { "20261219-120000-3-01-bass.wav", true }, NameCase { "pack-20261219-120000-3-12-a-b-.wav", true },
                           NameCase { "20261219-120000-3-1-bass.wav", false }, NameCase { "20261219-120000-3-01-Bass.wav", false },
                           NameCase { "20261219-120000-3-01-bass.WAV", false }, NameCase { "x20261219-120000-3-01-bass.wav", false },
                           NameCase { "20261219-120000-3-01--bass.wav", false } })
        EXPECT_EQ (soundfactory::isRenderName (c.name), c.render) << c.name;
}

TEST_F (CoreSoundRender, APackJobOnASessionNoWindowShowsEndsBeforeItIsAnswered)
{
    // create answers with an error text, empty when the pack was made.
    ASSERT_EQ (samplepacks::create ("P", {}), juce::String());
    juce::String error;
    const auto pack = samplepacks::find ("P", error);
    ASSERT_TRUE (pack.isDirectory()) << error;

    dawsession::agentTurnActiveFlag() = true;
    const auto reply = session->run ("pack.multisample", juce::JSON::parse (R"({"pack": "P", "name": "Warm Keys", "preset": "SOFT KEYS",
                                                                              "lo_note": 60, "hi_note": 64, "length_beats": 0.5,
                                                                              "tail_s": 0.3})"));
    dawsession::agentTurnActiveFlag() = false;

    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    EXPECT_FALSE (reply.hasProperty ("deferred")) << "the answer is the finished job's, not a ticket";

    // The folder keeps the space of the instrument's name while the files use underscores. Notes
    // 60 and 64 become C3 and E3, one file each.
    EXPECT_EQ (packtest::fileNames (pack.getChildFile ("Instruments/Warm Keys")).joinIntoString (" "),
               "Warm_Keys.vessom Warm_Keys_C3.wav Warm_Keys_E3.wav");

    const auto manifest = samplepacks::readManifest (pack, error);
    ASSERT_EQ (manifest["instruments"].size(), 1) << error;
    EXPECT_EQ (manifest["instruments"][0]["name"].toString(), "Warm Keys");
    EXPECT_EQ (manifest["instruments"][0]["zones"].size(), 2);

    // The zone file holds the rendered note, not silence.
    const auto zone = qtest::audio::read (pack.getChildFile ("Instruments/Warm Keys/Warm_Keys_C3.wav"));
    EXPECT_GT (qtest::audio::peak (zone), 0.01f);
}
