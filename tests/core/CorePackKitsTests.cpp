// Drum kits and sampler instruments from a sample pack, through pack.build_kit and
// pack.build_instrument on a session with no window: which one-shot lands on which pad at what gain, hats that cut each
// other off (heard in a render), the layers of an instrument's zones, one undo step each,
// and every refusal before a track is made; manifest paths that leave the pack count as
// files that are gone.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/SamplePackKits.h"
#include "daw/content/SamplePacks.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/SamplerPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace core_pack_kits_tests
{
    namespace te = tracktion::engine;

    /** A pack "P" with hand-written WAV files and manifest entries, and a session to build in. */
    class PackKitsFixture : public qtest::SessionTest
    {
    protected:
        // The base class goes first because it sets up the session the tests run in. A failed
        // ASSERT here makes googletest skip the test body, so no test runs with an invalid pack
        // folder.
        void SetUp() override
        {
            SessionTest::SetUp();
            ASSERT_EQ (samplepacks::create ("P", ""), "");
            juce::String error;
            pack = samplepacks::find ("P", error);
            ASSERT_TRUE (pack.isDirectory()) << error;
        }

        // The turn flag is shared beyond this object, so it is cleared before the next test can
        // see it. The pack list is refreshed last, once the base class has finished its own
        // teardown.
        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            SessionTest::TearDown();
            samplepacks::refresh();
        }

        /** Writes 24-bit noise at 44100 Hz to the path inside the pack. */
        void writeWav (const juce::String& path, double seconds = 0.2, float level = 0.5f)
        {
            // getChildFile resolves "..", so "../Outside.wav" lands beside the pack folder. The
            // refusal tests use this to place a real file outside the pack.
            const auto file = pack.getChildFile (path);
            file.getParentDirectory().createDirectory();
            // A failed ASSERT leaves only this helper: the calling test is marked as failed but
            // carries on.
            ASSERT_TRUE (qtest::audio::write (file, qtest::audio::noise (level, seconds, 44100.0, 1), 44100.0, 24));
        }

        /** A sound entry; rms below -900 leaves "rms_dbfs" out. */
        static juce::var sound (const juce::String& name, const juce::String& kind, const juce::String& file,
                                double rms = -1000.0, bool loop = false)
        {
            // The raw pointer is handed to the returned var, which keeps the object alive by
            // reference count, so nothing here deletes it.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", name);
            entry->setProperty ("kind", kind);
            entry->setProperty ("file", file);
            entry->setProperty ("loop", loop);

            // The default of -1000 stands for "no level measured". Leaving the property out,
            // rather than writing a very low number, lets tests reach the path for sounds without
            // a level.
            if (rms > -900.0)
                entry->setProperty ("rms_dbfs", rms);

            return juce::var (entry);
        }

        /** A one-shot with its file written under One Shots/. */
        juce::var oneShot (const juce::String& name, const juce::String& kind, double rms = -1000.0)
        {
            // "Hit 1" of kind "kick" becomes One Shots/kick/Hit_1.wav. The folder is the kind as
            // given, and the manifest entry gets the same path as the file. Use sound() instead
            // when an entry should have no file.
            const auto path = "One Shots/" + kind + "/" + name.replaceCharacter (' ', '_') + ".wav";
            writeWav (path);
            return sound (name, kind, path, rms);
        }

        // Replaces both lists as a whole. A call that passes sounds alone also empties the
        // instruments, so nothing carries over from an earlier call in the same test.
        void setEntries (const juce::Array<juce::var>& sounds, const juce::Array<juce::var>& instruments = {})
        {
            juce::String error;
            // The manifest is read back first so that its other properties survive; just the two
            // lists are swapped before it is written again.
            auto manifest = samplepacks::readManifest (pack, error);
            ASSERT_TRUE (manifest.isObject()) << error;
            manifest.getDynamicObject()->setProperty ("sounds", sounds);
            manifest.getDynamicObject()->setProperty ("instruments", instruments);
            ASSERT_TRUE (samplepacks::writeManifest (pack, manifest));
        }

        // Reads from disk at each call, so it shows what setEntries wrote last.
        juce::var manifest()
        {
            juce::String error;
            return samplepacks::readManifest (pack, error);
        }

        // Runs a command as the assistant by default, or as the user when turn is false. The flag
        // is set just for the call and cleared straight after, so direct calls that follow in the
        // test are outside a turn.
        juce::var run (const char* key, const juce::String& args, bool turn = true)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = session->run (key, juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        int trackCount()   { return te::getAudioTracks (edit()).size(); }

        juce::File pack;

        /** The user's selected tracks, joined with commas. */
        juce::String selectedNames() const  { return session->selection().selected.joinIntoString (","); }
    };

    // Two empty suites over one fixture. Both have a test named RefusalsComeBeforeAnyTrack, which
    // works because the suite names differ.
    class CorePackKits : public PackKitsFixture {};
    class CorePackInstruments : public PackKitsFixture {};

    TEST_F (CorePackKits, PadsAreBalancedAgainstTheKickOnANewTrackInOneUndoStep)
    {
        // The kick's level is the reference, and the other kinds aim below it: a snare by 3 dB, a
        // clap by 5. Crack gets -9 - 3 + 14 = 2.0. Flat gets -9 - 5 + 13.96 = -0.04, picked so
        // that rounding to one decimal could show a minus zero. Groove is a loop and gets no pad.
        setEntries ({ oneShot ("Punchy", "kick", -9.0), oneShot ("Crack", "snare", -14.0),
                      sound ("Groove", "drums", "Loops/Drums/Groove.wav", -12.0, true), oneShot ("Flat", "clap", -13.96) });
        const int before = trackCount();

        // Runs as the user, which is why the new track is expected to be selected further down.
        // The pack is asked for as "p" and comes back as "P".
        const auto reply = run ("pack.build_kit", R"({"pack": "p"})", false);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        // The order of the keys is checked too. There is no left_out key here, since each drum
        // one-shot found a pad.
        EXPECT_EQ (packtest::keysOf (reply).joinIntoString (","), "pads,ok,track,pack");
        EXPECT_EQ (juce::JSON::toString (reply["pads"], true),
                   R"([{"note": 36, "sound": "Punchy", "kind": "kick", "gain_db": 0.0}, )"
                   R"({"note": 38, "sound": "Crack", "kind": "snare", "gain_db": 2.0}, )"
                   R"({"note": 39, "sound": "Flat", "kind": "clap", "gain_db": 0.0}])") << "-0.04 dB reads 0.0, not -0.0";
        EXPECT_EQ (reply["track"].toString(), "P Kit");
        EXPECT_EQ (reply["pack"].toString(), "P");

        auto* track = trackNamed ("P Kit");
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (trackCount(), before + 1);
        auto* sampler = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));
        ASSERT_NE (sampler, nullptr);
        ASSERT_EQ (sampler->getNumSounds(), 3) << "an empty kit, not the stock one, gets the pads";
        EXPECT_EQ (sampler->getKeyNote (0), 36);
        EXPECT_EQ (sampler->getSoundName (0), "Punchy");
        EXPECT_EQ (sampler->getSoundFile (0), pack.getChildFile ("One Shots/kick/Punchy.wav"));
        EXPECT_EQ (sampler->getKeyNote (1), 38);
        // The sampler returns the gain as a float, hence the tolerance instead of an exact match.
        EXPECT_NEAR (sampler->getSoundGainDb (1), 2.0f, 1e-4f);
        EXPECT_EQ (sampler->getSoundChokeGroup (1), 0);

        EXPECT_TRUE (host.saw ("added \"P Kit\" from the sample pack P")) << host.statusText();
        EXPECT_EQ (selectedNames(), "P Kit");

        auto& undo = edit().getUndoManager();
        // Must be read before undo(), after which the description would belong to whatever step
        // came earlier.
        EXPECT_EQ (undo.getUndoDescription(), "drum kit from sample pack");
        undo.undo();
        EXPECT_EQ (trackNamed ("P Kit"), nullptr) << "one undo step takes the whole kit";
        EXPECT_EQ (trackCount(), before);

        // A name of its own; in the assistant's turn nothing is selected for the user.
        const auto named = run ("pack.build_kit", R"({"pack": "P", "name": "  Drums A  "})");
        // The given name is trimmed, and it replaces the default made from the pack's name.
        EXPECT_EQ (named["track"].toString(), "Drums A");
        EXPECT_FALSE (session->selection().selected.contains ("Drums A")) << selectedNames();
    }

    // Tests the plan alone, without making a track, so notes and gains can be checked unrounded.
    TEST_F (CorePackKits, NotesAndGainsFollowTheKindsAndThePadsTakenBefore)
    {
        struct Sound { const char* name; const char* kind; double rms; };
        struct Case
        {
            const char* what;
            std::vector<Sound> sounds;
            juce::StringArray asked;
            std::vector<int> notes;
            std::vector<double> gains;
        };
        // Below the -900 limit in sound(), so these entries are written without a level.
        constexpr double none = -1000.0;
        // A kind's own note is used while it is free. A second kick finds 36 taken and goes to 40,
        // or to 43 if a perc already has 40; a fourth tom goes to 40 after 41, 47 and 50. For
        // gains, the quiet snare works out at -10 - 3 + 33 = 20 dB and is held at 12. With no kick
        // level the reference is -11, so a snare at -20 gets -11 - 3 + 20 = 6. Names asked for are
        // trimmed, matched without case, and placed in the order asked.
        const Case cases[] = {
            { "two kicks", { { "K1", "kick", -10 }, { "K2", "kick", -12 } }, {}, { 36, 40 }, { 0.0, 2.0 } },
            { "a perc takes 40 first", { { "Shaker", "perc", none }, { "K1", "kick", none }, { "K2", "kick", none } }, {},
              { 40, 36, 43 }, { 0.0, 0.0, 0.0 } },
            { "four toms", { { "T1", "tom", none }, { "T2", "tom", none }, { "T3", "tom", none }, { "T4", "tom", none } }, {},
              { 41, 47, 50, 40 }, { 0.0, 0.0, 0.0, 0.0 } },
            { "a loud hat is held at -24", { { "K", "kick", -20 }, { "H", "hat", -4 } }, {}, { 36, 42 }, { 0.0, -24.0 } },
            { "a quiet snare is held at +12", { { "K", "kick", -10 }, { "S", "snare", -33 } }, {}, { 36, 38 }, { 0.0, 12.0 } },
            { "no kick: the kick level is -11", { { "S", "snare", -20 }, { "C", "clap", -16 } }, {}, { 38, 39 }, { 6.0, 0.0 } },
            { "a kick without a level", { { "K", "kick", none }, { "R", "ride", -30 } }, {}, { 36, 51 }, { 0.0, 4.0 } },
            { "a bass named explicitly", { { "K", "kick", -9 }, { "Deep", "bass", -9 } }, { "deep ", "K" }, { 40, 36 },
              { 0.0, 0.0 } },
            { "a name given twice", { { "K", "kick", -9 } }, { "K", "k" }, { 36, 40 }, { 0.0, 0.0 } },
            { "hats choke, by kind", { { "H", "hat", none }, { "O", "open_hat", none } }, {}, { 42, 46 }, { 0.0, 0.0 } },
        };

        for (const auto& c : cases)
        {
            juce::Array<juce::var> entries;
            // oneShot also writes the WAV, which the plan needs: it refuses a sound whose file is
            // missing.
            for (const auto& s : c.sounds)
                entries.add (oneShot (s.name, s.kind, s.rms));
            setEntries (entries);

            std::vector<samplepacks::KitPad> pads;
            juce::StringArray leftOut;
            // An empty list of asked names means every drum one-shot in the manifest. The empty
            // string returned means there was no error.
            ASSERT_EQ (samplepacks::planKit (pack, manifest(), c.asked, pads, leftOut), "") << c.what;
            // The sizes have to agree before the loop below indexes notes and gains by pad.
            ASSERT_EQ (pads.size(), c.notes.size()) << c.what;
            EXPECT_TRUE (leftOut.isEmpty()) << c.what;

            for (size_t i = 0; i < pads.size(); ++i)
            {
                EXPECT_EQ (pads[i].note, c.notes[i]) << c.what << " pad " << i;
                EXPECT_NEAR (pads[i].gainDb, c.gains[i], 1e-9) << c.what << " pad " << i;
                // "hat" is contained in both hat and open_hat, and in no other kind used here, so
                // both must share group 1 and the rest stay in group 0.
                EXPECT_EQ (pads[i].chokeGroup, pads[i].kind.contains ("hat") ? 1 : 0) << c.what;
                EXPECT_TRUE (pads[i].file.existsAsFile()) << c.what;
            }
        }
    }

    TEST_F (CorePackKits, TwentyOneShotsFillSixteenPadsAndNameTheRestInManifestOrder)
    {
        const char* const kinds[] = { "kick", "snare", "clap", "rim", "hat" };
        juce::Array<juce::var> entries;
        // No file is written for this loop, yet the build succeeds: an entry that is not going on
        // a pad does not have its file checked.
        entries.add (sound ("Groove", "drums", "Loops/Drums/Groove.wav", -12.0, true));
        entries.add (oneShot ("Deep", "bass"));

        // Twenty hits over five kinds make four of each, more than the kinds have notes of their
        // own. Filling sixteen pads therefore relies on the spare notes as well.
        for (int i = 0; i < 20; ++i)
            entries.add (oneShot ("Hit " + juce::String (i + 1), kinds[i % 5]));

        setEntries (entries);
        const auto reply = run ("pack.build_kit", R"({"pack": "P"})");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        // left_out appears in the reply when some sounds found no pad; the first kit test, where
        // all fitted, has no such key.
        EXPECT_EQ (packtest::keysOf (reply).joinIntoString (","), "pads,left_out,ok,track,pack");
        EXPECT_EQ (reply["pads"].size(), 16);
        EXPECT_EQ (reply["pads"][0]["sound"].toString(), "Hit 1") << "loops and bass one-shots stay off a kit of every drum";
        // Pads are handed out in manifest order, so the first sixteen hits fit and 17 to 20
        // remain. The loop and the bass are not listed, as they were never candidates.
        EXPECT_EQ (packtest::textsOf (reply["left_out"]).joinIntoString (","), "Hit 17,Hit 18,Hit 19,Hit 20");

        auto* sampler = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*trackNamed ("P Kit")));
        ASSERT_NE (sampler, nullptr);
        EXPECT_EQ (sampler->getNumSounds(), 16);
    }

    TEST_F (CorePackKits, RefusalsComeBeforeAnyTrack)
    {
        // Lands beside the pack folder as a real, readable file, so the refusals below are about
        // where it lies and not about whether it exists.
        writeWav ("../Outside.wav");
        // Four ways for a file to count as gone: Gone was never written, Away climbs out with
        // "..", Rooted has an absolute path, and Linked sits inside the pack but is a link to the
        // outside file.
        setEntries ({ oneShot ("Punchy", "kick"), sound ("Groove", "drums", "Loops/Drums/Groove.wav", -12.0, true),
                      sound ("Gone", "snare", "One Shots/snare/Gone.wav"),
                      sound ("Away", "snare", "../Outside.wav"),
                      sound ("Rooted", "snare", pack.getSiblingFile ("Outside.wav").getFullPathName()),
                      sound ("Linked", "snare", "One Shots/snare/Linked.wav") });
        // No snare file has been written here, so the folder must be made before a link can be put
        // into it.
        pack.getChildFile ("One Shots/snare").createDirectory();
        ASSERT_TRUE (pack.getSiblingFile ("Outside.wav").createSymbolicLink (pack.getChildFile ("One Shots/snare/Linked.wav"), true));
        // The same valid name seventeen times. Repeats are allowed, so the only thing wrong with
        // the request is that it is one over the sixteen pads.
        juce::StringArray seventeen;
        for (int i = 0; i < 17; ++i)
            seventeen.add ("\"Punchy\"");

        struct Case { juce::String args; bool turn; juce::String error; };
        // A blank pack name gets a different message in and out of the assistant's turn. With no
        // sounds given, the manifest is walked in order: Punchy is fine, and Gone is the first to
        // fail, so the error names it. One bad sound refuses the whole kit, as Punchy with Rooted
        // shows.
        const Case cases[] = {
            { R"({})", true, "pack.build_kit: pack: the pack's name" },
            { R"({"pack": " "})", false, "ask the engineer to put a sample pack on a track - or drag its files from the browser" },
            { R"({"pack": "P", "name": 4})", true, "pack.build_kit: name is the new track's name (text)" },
            { R"({"pack": "Q"})", true, "pack.build_kit: no pack 'Q' (packs: P)" },
            { R"({"pack": "P", "sounds": []})", true,
              "pack.build_kit: sounds is a list of the pack's one-shots, by name (leave it out for every drum one-shot)" },
            { R"({"pack": "P", "sounds": "Punchy"})", true,
              "pack.build_kit: sounds is a list of the pack's one-shots, by name (leave it out for every drum one-shot)" },
            { R"({"pack": "P", "sounds": ["Punchy", 3]})", true, "pack.build_kit: sounds is a list of names" },
            { R"({"pack": "P", "sounds": ["Snap"]})", true, "pack.build_kit: no sound 'Snap' in the pack P" },
            { R"({"pack": "P", "sounds": ["groove"]})", true, "pack.build_kit: 'groove' is a loop - a pad plays a one-shot" },
            { "{\"pack\": \"P\", \"sounds\": [" + seventeen.joinIntoString (",") + "]}", true,
              "pack.build_kit: 17 sounds: a kit has 16 pads" },
            { R"({"pack": "P"})", true, "pack.build_kit: 'Gone': Gone.wav is not in the pack's folder any more" },
            { R"({"pack": "P", "sounds": ["Away"]})", true,
              "pack.build_kit: 'Away': Outside.wav is not in the pack's folder any more" },
            { R"({"pack": "P", "sounds": ["Punchy", "Rooted"]})", true,
              "pack.build_kit: 'Rooted': Outside.wav is not in the pack's folder any more" },
            { R"({"pack": "P", "sounds": ["Linked"]})", true,
              "pack.build_kit: 'Linked': Linked.wav is not in the pack's folder any more" },
        };

        // Taken once, before all the cases, so a track left behind by one of them would fail the
        // later ones too.
        const int before = trackCount();

        for (const auto& c : cases)
        {
            const auto reply = run ("pack.build_kit", c.args, c.turn);
            EXPECT_FALSE ((bool) reply["ok"]) << c.args;
            EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
            EXPECT_EQ (trackCount(), before) << c.args;
        }

        ASSERT_TRUE (pack.getSiblingFile ("Outside.wav").existsAsFile()) << "the outside file is real: only the path is refused";

        // Deep has its file and could be asked for by name, but a bass is not among the kinds a
        // kit picks up by itself, so this pack offers nothing to build from.
        setEntries ({ sound ("Groove", "drums", "Loops/Drums/Groove.wav", -12.0, true), oneShot ("Deep", "bass") });
        const auto loopsOnly = run ("pack.build_kit", R"({"pack": "P"})");
        EXPECT_EQ (loopsOnly["error"].toString(),
                   "pack.build_kit: the pack P has no drum one-shots to put on pads (kinds kick, snare, clap, rim, hat, "
                   "open_hat, tom, crash, ride, perc)");
        EXPECT_EQ (trackCount(), before);
    }

    TEST_F (CorePackKits, AFailedBuildTakesItsTrackAwayAgain)
    {
        setEntries ({ oneShot ("Punchy", "kick"), oneShot ("Crack", "snare") });
        std::vector<samplepacks::KitPad> pads;
        juce::StringArray leftOut;
        ASSERT_EQ (samplepacks::planKit (pack, manifest(), {}, pads, leftOut), "");
        // The plan checks that files exist, so the file has to go after planning for the build
        // itself to fail. Crack is the second pad, which means the failure comes after the kit has
        // been started.
        ASSERT_TRUE (pads[1].file.deleteFile());

        const int before = trackCount();
        juce::String error;
        // A failed build returns null and puts the reason in error; the track count below shows
        // that it also cleans up after itself.
        EXPECT_EQ (samplepacks::buildKit (edit(), "P Kit", pads, error), nullptr);
        EXPECT_EQ (error, "'Crack': cannot read audio file " + pads[1].file.getFullPathName());
        EXPECT_EQ (trackCount(), before);
    }

    TEST_F (CorePackKits, AHatCutsOffTheOpenHatInARender)
    {
        // The closed hat lasts 0.03 s and the open one 1.5 s, longer than the 1.2 s render.
        // Anything heard well after the closed hat's start at 0.25 s can therefore come only from
        // the open hat.
        writeWav ("One Shots/hat/Closed.wav", 0.03, 0.5f);
        writeWav ("One Shots/open_hat/Open.wav", 1.5, 0.5f);
        setEntries ({ sound ("Closed", "hat", "One Shots/hat/Closed.wav"), sound ("Open", "open_hat", "One Shots/open_hat/Open.wav") });
        const auto reply = run ("pack.build_kit", R"({"pack": "P"})");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

        auto* track = trackNamed ("P Kit");
        auto* sampler = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));
        ASSERT_NE (sampler, nullptr);
        EXPECT_EQ (sampler->getSoundChokeGroup (0), 1);
        EXPECT_EQ (sampler->getSoundChokeGroup (1), 1);
        // Sounds may not be ready as soon as the kit is built. Rendering before both are playable
        // could give silence, which would look like a successful choke.
        ASSERT_TRUE (qtest::pumpUntil ([sampler] { return sampler->isSoundPlayable (0) && sampler->isSoundPlayable (1); }, 10000));

        // The open hat at 0 s, the closed hat 0.25 s later.
        auto& tempo = edit().tempoSequence;
        // Notes are placed in beats but the test thinks in seconds, so the conversion goes through
        // the edit's own tempo. At 120 beats per minute, for example, 0.25 s would be 0.5 beats.
        const auto beatsAt = [&tempo] (double s) { return tempo.toBeats (te::TimePosition::fromSeconds (s)).inBeats(); };
        auto clip = track->insertMIDIClip ("Hats", { te::TimePosition(), te::TimePosition::fromSeconds (1.2) });
        ASSERT_NE (clip, nullptr);
        // Held for 1.0 s, past the end of the 0.45 to 0.9 s window measured below, so silence
        // there cannot be put down to the note ending.
        clip->getSequence().addNote (46, te::BeatPosition(), te::BeatDuration::fromBeats (beatsAt (1.0)), 100, 0, nullptr);
        clip->getSequence().addNote (42, te::BeatPosition::fromBeats (beatsAt (0.25)), te::BeatDuration::fromBeats (beatsAt (0.1)),
                                     100, 0, nullptr);

        const auto render = [this] (const char* name)
        {
            dawsession::RenderOptions o;
            juce::String error;
            o.sampleRate = 44100.0;
            o.start = 0.0;
            o.end = 1.2;
            o.bitDepth = 32;
            // Points at a local of this lambda, which is fine because the render finishes before
            // the lambda returns.
            o.error = &error;
            const auto file = home().getChildFile ("out").getChildFile (name);
            file.getParentDirectory().createDirectory();
            // EXPECT and not ASSERT, since ASSERT needs a function returning void and this one
            // returns the audio.
            EXPECT_TRUE (dawsession::renderEditToFile (*engine, edit(), file, o)) << error;
            return qtest::audio::read (file);
        };
        const auto levelBetween = [] (const juce::AudioBuffer<float>& b, double from, double to)
        {
            // Seconds become sample positions, so 0.05 to 0.2 s is about 2205 to 8820. The end is
            // held to the buffer's length, and a window that lies wholly past it gives 0 instead
            // of reading out of bounds.
            const int start = (int) (from * 44100.0), end = juce::jmin ((int) (to * 44100.0), b.getNumSamples());
            return end > start ? b.getRMSLevel (0, start, end - start) : 0.0f;
        };

        const auto choked = render ("choked.wav");
        // More than one second of audio must exist. Otherwise the window up to 0.9 s could be
        // missing, read as 0, and pass the quiet check below for the wrong reason.
        ASSERT_GT (choked.getNumSamples(), 44100);
        EXPECT_GT (levelBetween (choked, 0.05, 0.2), 0.02f) << "the open hat sounds before the closed one";
        EXPECT_LT (levelBetween (choked, 0.45, 0.9), 0.002f) << "the closed hat cut the open one off";

        // The control run: same clip, same sounds, with just the choke groups removed. If the open
        // hat now rings on, the earlier silence came from the choke and not from the notes or
        // files.
        sampler->setSoundChokeGroup (0, 0);
        sampler->setSoundChokeGroup (1, 0);
        const auto ringing = render ("ringing.wav");
        EXPECT_GT (levelBetween (ringing, 0.45, 0.9), 0.02f) << "without the choke group the open hat rings on";
    }

    TEST_F (CorePackInstruments, OneLayerPerZoneOnANewTrackInOneUndoStep)
    {
        juce::Array<juce::var> zones;
        // The ranges 0-53, 54-65 and 66-127 cover the keyboard with no gap or overlap. The borders
        // lie midway between roots: 54 is halfway from 48 to 60 and belongs to the upper zone.
        const int roots[] = { 48, 60, 72 }, los[] = { 0, 54, 66 }, his[] = { 53, 65, 127 };

        for (int i = 0; i < 3; ++i)
        {
            const auto path = "Instruments/Warm Keys/Warm_Keys_" + juce::String (roots[i]) + ".wav";
            writeWav (path);
            zones.add (juce::JSON::parse ("{\"file\": \"" + path + "\", \"root_note\": " + juce::String (roots[i]) + ", \"lo_note\": "
                                          + juce::String (los[i]) + ", \"hi_note\": " + juce::String (his[i]) + "}"));
        }

        auto* instrument = new juce::DynamicObject();
        instrument->setProperty ("name", "Warm Keys");
        instrument->setProperty ("zones", zones);
        // Wrapping the raw pointer in a var hands over its ownership.
        setEntries ({}, { juce::var (instrument) });
        const int before = trackCount();

        const auto reply = run ("pack.build_instrument", R"({"pack": "P", "instrument": " warm keys "})", false);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        EXPECT_EQ (packtest::keysOf (reply).joinIntoString (","), "zones,lo_root_note,hi_root_note,ok,track,pack");
        EXPECT_EQ ((int) reply["zones"], 3);
        EXPECT_EQ ((int) reply["lo_root_note"], 48);
        EXPECT_EQ ((int) reply["hi_root_note"], 72);
        EXPECT_EQ (reply["track"].toString(), "warm keys") << "the instrument's name as asked, trimmed";
        EXPECT_TRUE (host.saw ("added \"warm keys\" from the sample pack P")) << host.statusText();

        auto* track = trackNamed ("warm keys");
        ASSERT_NE (track, nullptr);
        // An instrument is built on a SimplerPlugin with layers, whereas a kit uses a
        // SamplerPlugin with one sound per pad.
        auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*track));
        ASSERT_NE (sampler, nullptr);
        const auto layers = sampler->getLayersVar();
        ASSERT_EQ (layers.size(), 3);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ ((int) layers[i]["root_note"], roots[i]);
            EXPECT_EQ ((int) layers[i]["lo_note"], los[i]);
            EXPECT_EQ ((int) layers[i]["hi_note"], his[i]);
            // The zones say nothing about velocity, so each layer is expected to answer to the
            // full range of 1 to 127.
            EXPECT_EQ ((int) layers[i]["lo_vel"], 1);
            EXPECT_EQ ((int) layers[i]["hi_vel"], 127);
            EXPECT_EQ (juce::File (layers[i]["source"].toString()),
                       pack.getChildFile ("Instruments/Warm Keys/Warm_Keys_" + juce::String (roots[i]) + ".wav"));
        }

        auto& undo = edit().getUndoManager();
        EXPECT_EQ (undo.getUndoDescription(), "instrument from sample pack");
        // The track and its three layers go in a single undo, so the count is back where it
        // started.
        undo.undo();
        EXPECT_EQ (trackCount(), before);

        const auto named = run ("pack.build_instrument", R"({"pack": "P", "instrument": "Warm Keys", "name": "Keys"})");
        EXPECT_EQ (named["track"].toString(), "Keys");
    }

    TEST_F (CorePackInstruments, NotesOutOfRangeInTheManifestAreKeptWithinTheKeyboard)
    {
        writeWav ("Instruments/Odd/Odd_60.wav");
        auto* instrument = new juce::DynamicObject();
        instrument->setProperty ("name", "Odd");
        // Each number is out of range in its own way: 1e20 does not even fit in an int, so it has
        // to be limited before it is converted, -5 is below the lowest note and 300 above the
        // highest. They end up as 127, 0 and 127, and the build goes ahead instead of refusing.
        instrument->setProperty ("zones", juce::JSON::parse (
            R"([{"file": "Instruments/Odd/Odd_60.wav", "root_note": 1e20, "lo_note": -5, "hi_note": 300}])"));
        setEntries ({}, { juce::var (instrument) });

        const auto reply = run ("pack.build_instrument", R"({"pack": "P", "instrument": "Odd"})", false);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        auto* track = trackNamed ("Odd");
        ASSERT_NE (track, nullptr);
        auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*track));
        ASSERT_NE (sampler, nullptr);
        const auto layers = sampler->getLayersVar();
        ASSERT_EQ (layers.size(), 1);
        EXPECT_EQ ((int) layers[0]["root_note"], 127);
        EXPECT_EQ ((int) layers[0]["lo_note"], 0);
        EXPECT_EQ ((int) layers[0]["hi_note"], 127);
    }

    TEST_F (CorePackInstruments, RefusalsComeBeforeAnyTrack)
    {
        writeWav ("Instruments/Keys/Keys_60.wav");
        writeWav ("../Outside.wav");
        // Builds an instrument entry whose zones have a file and no notes. The path goes through
        // JSON::toString so that quotes or backslashes in an absolute path are escaped before
        // parsing.
        const auto instrumentOf = [] (const juce::String& name, const juce::StringArray& files)
        {
            juce::Array<juce::var> zones;
            for (const auto& file : files)
                zones.add (juce::JSON::parse ("{\"file\": " + juce::JSON::toString (file) + "}"));
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", name);
            entry->setProperty ("zones", zones);
            return juce::var (entry);
        };
        // The one file exists, so the instrument "Big" can be refused for its number of zones and
        // not for a missing file.
        juce::StringArray seventeen;
        for (int i = 0; i < 17; ++i)
            seventeen.add ("Instruments/Keys/Keys_60.wav");

        const int before = trackCount();
        // Runs one refusal in the assistant's turn and compares the whole message, then checks
        // that the track count has not moved since the start of the test.
        const auto refuses = [&] (const juce::String& args, const juce::String& error)
        {
            const auto reply = run ("pack.build_instrument", args);
            EXPECT_FALSE ((bool) reply["ok"]) << args;
            EXPECT_EQ (reply["error"].toString(), error) << args;
            EXPECT_EQ (trackCount(), before) << args;
        };

        // Has to run before setEntries: with no instruments at all the message points to
        // pack.multisample, while the same name further down gets the list of what the pack has.
        refuses (R"({"pack": "P", "instrument": "X"})", "pack.build_instrument: no instrument 'X' in the pack P - pack.multisample makes one");

        // Keys_72.wav is never written, so Warm Keys has one good zone and one missing. That is
        // enough to refuse the whole instrument.
        setEntries ({}, { instrumentOf ("Warm Keys", { "Instruments/Keys/Keys_60.wav", "Instruments/Keys/Keys_72.wav" }),
                          instrumentOf ("Pad", {}), instrumentOf ("Big", seventeen),
                          instrumentOf ("Away", { "../Outside.wav" }),
                          instrumentOf ("Rooted", { pack.getSiblingFile ("Outside.wav").getFullPathName() }) });

        refuses (R"({"pack": "P"})", "pack.build_instrument: instrument: the instrument's name (pack.read lists them)");
        refuses (R"({"pack": "P", "instrument": "  "})", "pack.build_instrument: instrument: the instrument's name (pack.read lists them)");
        refuses (R"({"pack": "P", "instrument": "X"})",
                 "pack.build_instrument: no instrument 'X' in the pack P (it has: Warm Keys, Pad, Big, Away, Rooted)");
        refuses (R"({"pack": "P", "instrument": "warm keys"})", "pack.build_instrument: Keys_72.wav is not in the pack's folder any more");
        refuses (R"({"pack": "P", "instrument": "Pad"})", "pack.build_instrument: the instrument 'Pad' has no zones");
        refuses (R"({"pack": "P", "instrument": "Big"})", "pack.build_instrument: the instrument 'Big' has more zones than a Sampler holds");
        refuses (R"({"pack": "P", "instrument": "Away"})", "pack.build_instrument: Outside.wav is not in the pack's folder any more");
        refuses (R"({"pack": "P", "instrument": "Rooted"})", "pack.build_instrument: Outside.wav is not in the pack's folder any more");
        // Pad has no zones either, but the error is about the name: the type of the argument is
        // checked before the instrument's contents.
        refuses (R"({"pack": "P", "instrument": "Pad", "name": true})", "pack.build_instrument: name is the new track's name (text)");

        // A zone file deleted after planning: the layer is refused and the track goes again.
        std::vector<samplepacks::InstrumentZone> zones { { pack.getChildFile ("Instruments/Keys/Keys_60.wav") },
                                                         { pack.getChildFile ("Instruments/Keys/Keys_72.wav") } };
        juce::String error;
        // Calling the build directly passes by the plan's file check, so the missing second file
        // is met while the layers are being loaded.
        EXPECT_EQ (samplepacks::buildInstrument (edit(), "Keys", zones, error), nullptr);
        EXPECT_EQ (error, "sample not found: " + zones[1].file.getFullPathName());
        EXPECT_EQ (trackCount(), before);
    }
}
