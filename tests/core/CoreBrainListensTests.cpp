// The brain listens on a headless session, the stand-in brain answering every request itself:
// Match Key, Tune Notes and Extract Groove land on their clips (measured on the rendered
// audio) and say what they did, a transpose to a key moves the audio clips and the song's
// key, and the readout's loudness is the mix as it plays. (What the window shows of it, the readout started by the window's timer and the
// reference card are the window's: tests/app/AppBrainListensTests.cpp.)

#include "tests/support/BrainSignals.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/RenderedAudio.h"

#include "daw/core/project/AudioDrop.h"
#include "daw/export/DawLoudness.h"
#include "daw/snapshot/SnapshotClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"

#include <cmath>

namespace core_brain_listens_tests
{
    namespace te = tracktion::engine;
    using namespace qtest::brainsignals;

    class CoreBrainListens : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>>
    {
    protected:
        juce::File signal (const juce::String& name, const juce::String& expression)
        {
            return qtest::brainsignals::write (home(), name, expression);
        }

        /** The command's reply as JSON text. */
        juce::String reply (const char* key, const juce::String& args) { return juce::JSON::toString (run (key, args), true); }

        bool finish() { return qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000); }

        te::AudioTrack& audioTrack (int index, const juce::String& name)
        {
            edit().ensureNumberOfAudioTracks (index + 1);
            auto& track = *te::getAudioTracks (edit())[index];
            track.setName (name);
            return track;
        }

        te::WaveAudioClip& place (te::AudioTrack& track, const juce::File& file, double start, double end)
        {
            const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) } };
            return *track.insertWaveClip (file.getFileNameWithoutExtension(), file, where, te::DeleteExistingClips::no);
        }

        /** A song in C minor with a track "Keys" playing the signal as its one clip, 0 to 4 s. */
        te::WaveAudioClip& keysInCMinorSong (const juce::String& expression)
        {
            edit().pitchSequence.getPitch (0)->setPitch (60);
            edit().pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
            return place (audioTrack (0, "Keys"), signal ("Keys.wav", expression), 0.0, 4.0);
        }

        juce::AudioBuffer<float> renderTrack (te::AudioTrack& track, double start, double end)
        {
            return qtest::renderedAudio (edit(), &track, start, end, home().getChildFile ("render.wav"));
        }

        /** The newest status line that starts with the prefix, once one came (10 s at most). */
        juce::String lineStarting (const juce::String& prefix)
        {
            juce::String found;
            qtest::pumpUntil ([&]
            {
                const juce::ScopedLock sl (host.lock);

                for (int i = host.lines.size(); --i >= 0;)
                    if (host.lines[i].startsWith (prefix))
                    {
                        found = host.lines[i];
                        return true;
                    }

                return false;
            }, 10000);
            return found;
        }
    };
}

using namespace core_brain_listens_tests;

TEST_F (CoreBrainListens, MatchKeyPitchesAnAMinorClipUpThreeSemitonesOntoASongInCMinor)
{
    auto& clip = keysInCMinorSong ("S.render_progression(9, True, bars=2)");
    auto& track = *dynamic_cast<te::AudioTrack*> (clip.getTrack());

    EXPECT_EQ (reply ("clip.match_key", R"({"track": "Keys", "clip": 0})"), R"({"ok": true})");
    ASSERT_TRUE (finish());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return std::abs (clip.getPitchChange() - 3.0f) < 1.0e-4f; }, 10000))
        << host.statusText() << " pitch " << clip.getPitchChange();
    EXPECT_EQ (lineStarting ("Match Key: "), juce::String::fromUTF8 ("Match Key: A min \xe2\x86\x92 C min, +3")) << host.statusText();

    // Heard: the chord's A (220 Hz) now sounds as C (261.6 Hz).
    const auto heard = renderTrack (track, 0.0, 1.5);
    const int a = 22050, n = 22050;
    EXPECT_GT (toneStrength (heard, a, n, 261.63, 44100.0), 4.0 * toneStrength (heard, a, n, 220.0, 44100.0));
}

TEST_F (CoreBrainListens, TuneNotesBringsANote40CentsFlatWithin5CentsOfItsPitch)
{
    auto& track = audioTrack (0, "Vox");
    // Three notes of A3 at 0.2, 1.0 and 1.8 s, the middle one 40 cents flat.
    place (track, signal ("Vox.wav", "S.notes_with_cents([0, -40, 0])[0]"), 0.0, 2.6);

    EXPECT_EQ (reply ("clip.pitch_correct", R"({"track": "Vox", "clip": 0, "min_cents": 10})"), R"({"ok": true})");
    ASSERT_TRUE (finish());
    const auto tuned = lineStarting ("tuned ");
    EXPECT_TRUE (tuned.startsWith ("tuned 1 of 3 notes (worst ")) << host.statusText();
    EXPECT_NEAR (tuned.fromFirstOccurrenceOf ("(worst ", false, false).getDoubleValue(), -40.0, 5.0) << tuned;

    const auto heard = renderTrack (track, 0.0, 2.6);
    const double hz = strongestNear (heard, (int) (1.15 * 44100), (int) (0.3 * 44100), 220.0, 44100.0);
    EXPECT_NEAR (centsBetween (hz, 220.0), 0.0, 5.0) << hz;
    const double before = strongestNear (renderTrack (track, 0.0, 2.6), (int) (0.35 * 44100), (int) (0.3 * 44100), 220.0, 44100.0);
    EXPECT_NEAR (centsBetween (before, 220.0), 0.0, 5.0) << before;
}

TEST_F (CoreBrainListens, AGrooveExtractedFromASwungDrumLoopMovesAStraightMidiClipsOffBeatsLate)
{
    auto& drums = audioTrack (0, "Drums");
    place (drums, signal ("Drums.wav", "S.sixteenths(120, bars=4, swing=0.4)"), 0.0, 8.0);

    // The song's tempo is not sure yet (no readout set it, nobody typed it): the clip's own
    // beats time the groove, and the status says so.
    run ("clip.extract_groove", R"({"track": "Drums", "clip": 0, "name": "Drum feel"})");
    ASSERT_TRUE (finish());
    const auto own = lineStarting ("extracted \"Drum feel\"");
    EXPECT_TRUE (own.startsWith ("extracted \"Drum feel\" at 120.")) << host.statusText();
    EXPECT_TRUE (own.endsWith (" BPM (the clip's own beats: the song's tempo is not sure yet)")) << own;

    // Once the song's tempo is the user's own, it times the groove.
    session->mixResults().userTempo = true;
    run ("clip.extract_groove", R"({"track": "Drums", "clip": 0, "name": "Song feel"})");
    ASSERT_TRUE (finish());
    EXPECT_EQ (lineStarting ("extracted \"Song feel\""), "extracted \"Song feel\" at 120.0 BPM (the song's tempo)") << host.statusText();
    session->mixResults().userTempo = false;

    // A straight MIDI clip of sixteenths takes the groove.
    auto& keys = audioTrack (1, "Keys");
    auto midi = keys.insertMIDIClip ("Straight", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, nullptr);
    ASSERT_NE (midi, nullptr);

    for (int k = 0; k < 8; ++k)
        midi->getSequence().addNote (60, te::BeatPosition::fromBeats (k * 0.25), te::BeatDuration::fromBeats (0.125), 100, 0, nullptr);

    EXPECT_TRUE ((bool) run ("clip.set_groove", R"({"track": "Keys", "clip": 0, "template": "Drum feel", "strength": 1})")["ok"]);
    const auto record = editsnapshot::clipRecord (*midi, 0);
    const auto* notes = record["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), 8);

    for (int k = 0; k < 8; ++k)
    {
        const double straight = k * 0.25;
        const double played = notes->getReference (k).getProperty ("play_beat", straight);

        if (k % 2 == 0)
            EXPECT_NEAR (played, straight, 0.01) << k;
        else
            EXPECT_GT (played - straight, 0.03) << k;     // swung late: 0.4 of half a step is 0.05 beats
    }
}

TEST_F (CoreBrainListens, TransposeToKeyMovesTheAudioClipsAndTheSongsKey)
{
    auto& clip = keysInCMinorSong ("S.render_progression(0, True, bars=2)");

    EXPECT_TRUE ((bool) run ("agent.transpose", R"({"tonic": "D#"})")["ok"]);
    ASSERT_TRUE (finish());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return std::abs (clip.getPitchChange() - 3.0f) < 1.0e-4f; }, 10000))
        << host.statusText() << " pitch " << clip.getPitchChange();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return edit().pitchSequence.getPitch (0)->getPitch() % 12 == 3; }, 10000));
    EXPECT_EQ ((int) edit().pitchSequence.getPitch (0)->getScale(), (int) te::Scale::minor);
    EXPECT_TRUE (lineStarting (juce::String::fromUTF8 ("transposed C min \xe2\x86\x92 D# min, +3")).isNotEmpty()) << host.statusText();
}

TEST_F (CoreBrainListens, TheReadoutsLoudnessIsTheMixAsItPlaysWithAMutedStemALateClipAndAMonoStemPannedAndTurnedDown)
{
    // Made stems through the drop path: a stereo bed, a mono stem panned left and 6 dB down,
    // a clip that starts at 11 s, and a loud stem that is muted.
    const auto bed = signal ("Bed.wav", "np.stack([S.pinkish(8, seed=4), S.pinkish(8, seed=5)], axis=1) * 0.5");
    const auto mono = signal ("Mono.wav", "S.click_chord_loop(110, bars=3) * 0.5");
    const auto late = signal ("Late.wav", "S.render_chords([(2, True)], bars=2) * 0.8");
    const auto loud = signal ("Loud.wav", "S.pinkish(8, seed=6) * 0.9");
    ASSERT_TRUE (link().ensure());

    for (const auto& [file, start] : { std::pair { bed, 0.0 }, { mono, 0.0 }, { late, 11.0 }, { loud, 0.0 } })
        ASSERT_TRUE (dawcore::drops::dropAudio (*session, file, { {}, start }).isObject()) << file.getFileName();

    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        return qtest::standInRequests (recordFile, "import").size() >= 4 && queues.registerQueue.isEmpty() && ! session->errands().isRunning();
    }, 60000)) << host.statusText();

    EXPECT_TRUE ((bool) run ("track.set_gain", R"({"track": "Mono", "gain_db": -6})")["ok"]);
    EXPECT_TRUE ((bool) run ("track.set_pan", R"({"track": "Mono", "pan": -0.5})")["ok"]);
    EXPECT_TRUE ((bool) run ("track.set_mute", R"({"track": "Loud", "muted": true})")["ok"]);

    // The brain hears the project as its latest snapshot has it.
    const auto snapshotShows = [&]
    {
        const auto states = qtest::standInRequests (recordFile, "edit_state");

        if (states.isEmpty())
            return false;

        bool muted = false, panned = false;

        if (auto* tracks = states.getLast()["tracks"].getArray())
            for (const auto& t : *tracks)
            {
                muted = muted || (t["name"].toString() == "Loud" && (bool) t["muted"]);
                panned = panned || (t["name"].toString() == "Mono" && std::abs ((double) t.getProperty ("pan", 0.0) + 0.5) < 0.01
                                    && std::abs ((double) t.getProperty ("gain_db", 0.0) + 6.0) < 0.01);
            }

        return muted && panned;
    };
    ASSERT_TRUE (qtest::pumpUntil (snapshotShows, 30000));
    runErrandToEnd ("readout");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().readoutLufsKnown; }, 10000)) << host.statusText();

    // The export's own measure of the mix.
    const auto mixFile = home().getChildFile ("mix.wav");
    qtest::renderedAudio (edit(), nullptr, 0.0, 20.0, mixFile);
    const auto exported = dawsession::measureLoudnessOfFile (mixFile);
    ASSERT_TRUE (exported.ok);
    EXPECT_NEAR (session->mixResults().readoutLufsI, exported.integratedLufs, 0.5);
}
