// The stock drum kit on disk and in the engine's sampler, with no window: the first write,
// repairs of a damaged or outdated folder, loading one sound a key with the hats choking each
// other, heard on rendered samples; and opening a project writes it.
#include "daw/instruments/DrumSynth.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/core/Session.h"
#include "daw/session/DawHealing.h"

#include "engine/plugins/SamplerPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/engine/SamplerTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/ProjectFolders.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace core_stock_drum_kit_tests
{
    namespace te = tracktion::engine;

    // Expected length in sample frames for a piece at 44100 Hz. The counts are exact, not rounded
    // durations: the kick's 24255 frames are 0.55 s, while the cowbell's 15434 are one frame short
    // of 0.35 s.
    struct StockKitFrames { const char* name; juce::int64 frames; };

    // Fourteen pieces. The name doubles as the file name once ".wav" is added, so a renamed piece
    // has to be renamed here too.
    constexpr StockKitFrames stockKitFrames[] {
        { "Kick", 24255 }, { "Snare", 12348 }, { "Clap", 14994 }, { "Rim", 3969 }, { "Closed Hat", 3969 },
        { "Pedal Hat", 3087 }, { "Open Hat", 18522 }, { "Low Tom", 19845 }, { "Mid Tom", 19845 },
        { "High Tom", 19845 }, { "Crash", 70560 }, { "Ride", 39690 }, { "Tambourine", 12348 }, { "Cowbell", 15434 },
    };

    // Reads the whole file, header included, so two equal blocks mean identical files and not
    // merely the same audio.
    juce::MemoryBlock stockKitBytes (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    /** Every file of the folder with its bytes. */
    std::map<juce::String, juce::MemoryBlock> stockKitContents (const juce::File& dir)
    {
        // Keyed by the bare file name rather than the path, so that the contents of two different
        // folders can be compared with one ==. Subfolders are not searched.
        std::map<juce::String, juce::MemoryBlock> all;
        for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            all[f.getFileName()] = stockKitBytes (f);
        return all;
    }

    /** Puts every file's modification time an hour back, so a rewrite shows. */
    void stockKitAgeFiles (const juce::File& dir)
    {
        // An hour is twice the half hour that stockKitRewritten allows, so an aged file and one
        // just written fall clearly on either side, even where the file system keeps coarse times.
        const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0);
        for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            f.setLastModificationTime (old);
    }

    // Tells something only after stockKitAgeFiles has run on the folder: a file that was never
    // aged also counts as rewritten while it is under half an hour old.
    bool stockKitRewritten (const juce::File& f)
    {
        return f.getLastModificationTime() > juce::Time::getCurrentTime() - juce::RelativeTime::minutes (30.0);
    }
}

using namespace core_stock_drum_kit_tests;

class CoreStockDrumKit : public qtest::TempHomeTest
{
protected:
    // The default folder suits tests that need one kit; a second name gives a separate folder to
    // compare it with.
    juce::File kit (const juce::String& name = "kit") { return folderInHome (name); }
};

TEST_F (CoreStockDrumKit, AnEmptyFolderGetsTheWholeKit)
{
    const auto dir = kit();
    EXPECT_TRUE (dawsession::synthDrumKit (dir));

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);

    for (auto& piece : stockKitFrames)
    {
        const auto file = dir.getChildFile (juce::String (piece.name) + ".wav");
        // createReaderFor hands over ownership and gives null for a file it cannot parse, so the
        // ASSERT that follows must stop the test before the reader is used.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << piece.name;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->lengthInSamples, piece.frames) << piece.name;
        EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty()) << piece.name << " carries no metadata";

        juce::AudioBuffer<float> samples (1, (int) piece.frames);
        reader->read (&samples, 0, (int) piece.frames, 0, true, false);
        // The last frame must be exactly zero, so that a sound played to its end stops without a
        // click.
        EXPECT_EQ (samples.getSample (0, (int) piece.frames - 1), 0.0f) << piece.name;
        // The allowance covers 16-bit rounding: one step is 1/32768, about 3.1e-5, so a peak at
        // the ceiling may read back slightly above it.
        EXPECT_LE (samples.getMagnitude (0, 0, (int) piece.frames), (float) dawsession::drumsynth::peakCeiling + 1.0e-4f);
    }

    // Where the peak guard did not act, the RMS is the row's level − 11 dBFS.
    for (auto& row : dawsession::drumKitPieces())
    {
        auto piece = dawsession::drumsynth::renderPiece (row.name, 0);
        dawsession::drumsynth::finalise (piece, row.levelDb);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dir.getChildFile (row.name + ".wav")));
        juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
        const auto peak = samples.getMagnitude (0, 0, samples.getNumSamples());
        const auto rmsDb = juce::Decibels::gainToDecibels ((double) samples.getRMSLevel (0, 0, samples.getNumSamples()));
        // A peak clearly under the ceiling shows that nothing was held back, so the level must
        // match within 0.05 dB: a row at -6 dB would read -17 dBFS. At the ceiling the guard can
        // only have lowered the level, so just the upper bound is tested.
        if (peak < (float) dawsession::drumsynth::peakCeiling - 1.0e-3f)
            EXPECT_NEAR (rmsDb, row.levelDb - 11.0, 0.05) << row.name;
        else
            EXPECT_LT (rmsDb, row.levelDb - 11.0 + 0.05) << row.name;
    }

    EXPECT_EQ (stockKitBytes (dir.getChildFile ("Hat.wav")), stockKitBytes (dir.getChildFile ("Closed Hat.wav")));
    EXPECT_EQ (stockKitBytes (dir.getChildFile ("kit.version")).toString(), "2");
    // Fourteen pieces, the Hat.wav copy and kit.version make 16; a leftover temporary file would
    // break the count.
    EXPECT_EQ (stockKitContents (dir).size(), 16u);

    const auto other = kit ("other");
    dawsession::synthDrumKit (other);
    EXPECT_EQ (stockKitContents (other), stockKitContents (dir)) << "every machine renders the same kit";
}

TEST_F (CoreStockDrumKit, ACurrentFolderRepairsOnlyWhatIsDamaged)
{
    const auto dir = kit();
    dawsession::synthDrumKit (dir);
    const auto first = stockKitContents (dir);
    const auto snare = dir.getChildFile ("Snare.wav");

    // Ten characters of text have no WAV header, so the file exists but cannot be read as a sound.
    ASSERT_TRUE (snare.replaceWithText ("0123456789"));
    // The ageing comes after the damage: writing the text gave the snare a fresh time, which would
    // pass for a repair.
    stockKitAgeFiles (dir);
    dawsession::synthDrumKit (dir);

    EXPECT_EQ (stockKitContents (dir), first) << "the snare is rendered again with its own seed";
    for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_EQ (stockKitRewritten (f), f == snare) << f.getFileName();

    // An older kit is rendered anew, even its usable pieces.
    ASSERT_TRUE (dir.getChildFile ("kit.version").replaceWithText ("1"));
    // Aged again, since the snare still has the fresh time of the first repair and the version
    // file that of the line above.
    stockKitAgeFiles (dir);
    dawsession::synthDrumKit (dir);
    EXPECT_EQ (stockKitContents (dir), first);
    for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (stockKitRewritten (f)) << f.getFileName();

    // Without a version the hat copy is made again from the closed hat.
    ASSERT_TRUE (dir.getChildFile ("kit.version").deleteFile());
    // The fourteen pieces stay intact here, so only the hat copy and the version file have to come
    // back for the contents to match the first write.
    ASSERT_TRUE (dir.getChildFile ("Hat.wav").replaceWithText ("stale"));
    dawsession::synthDrumKit (dir);
    EXPECT_EQ (stockKitContents (dir), first);
}

// Adds an engine, an edit with one audio track and a sampler on it, so that a loaded kit can be
// both inspected and rendered.
class CoreStockDrumKitSampler : public CoreStockDrumKit
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the engine lives wholly within the
        // time the test's home exists.
        CoreStockDrumKit::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelStockKit");
        edit = render_graph_test::makeEdit (*engine, 1);
        track = te::getAudioTracks (*edit)[0];
        sampler = sampler_test::addSampler (*track);
        ASSERT_NE (sampler, nullptr);
    }

    void TearDown() override
    {
        // Taken down from the inside out: the sampler belongs to the edit, and the edit refers to
        // the engine, so the engine has to outlive it.
        sampler = nullptr;
        edit.reset();
        engine.reset();
        CoreStockDrumKit::TearDown();
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    // Both raw pointers are borrowed from the edit and are valid only while it lives.
    te::AudioTrack* track = nullptr;
    te::SamplerPlugin* sampler = nullptr;
};

TEST_F (CoreStockDrumKitSampler, LoadingPutsEachPieceOnItsKey)
{
    const auto dir = kit();
    // Two sounds on keys 60 and 61 are there beforehand. The count of 14 afterwards, not 16, shows
    // that loading replaces what the sampler held.
    sampler_test::addKeySound (*sampler, sampler_test::writeTone (home(), "tone", 440.0), 60);
    sampler_test::addKeySound (*sampler, sampler_test::writeTone (home(), "tone2", 220.0), 61);

    EXPECT_EQ (dawsession::loadDrumKit (*sampler, dir), 14);
    ASSERT_EQ (sampler->getNumSounds(), 14);

    // The sampler's sounds must follow the order of the piece table, since the loop matches sound
    // i with row i.
    const auto& rows = dawsession::drumKitPieces();
    for (int i = 0; i < 14; ++i)
    {
        const auto& row = rows[(size_t) i];
        EXPECT_EQ (sampler->getSoundName (i), row.name);
        EXPECT_EQ (sampler->getKeyNote (i), row.note);
        EXPECT_EQ (sampler->getMinKey (i), row.note);
        EXPECT_EQ (sampler->getMaxKey (i), row.note);
        // Open-ended sounds ring past the end of their note. The choke test depends on it, as its
        // open hat note lasts only 0.05 s.
        EXPECT_TRUE (sampler->isSoundOpenEnded (i));
        // The hats on 42, 44 and 46 share choke group 1, so each can cut the others; the remaining
        // pieces have group 0 and ring freely.
        EXPECT_EQ (sampler->getSoundChokeGroup (i), (row.note == 42 || row.note == 44 || row.note == 46) ? 1 : 0) << row.name;
        EXPECT_EQ (sampler->getSoundMedia (i), dir.getChildFile (row.name + ".wav").getFullPathName());
    }
    EXPECT_EQ (sampler->getSoundName (0), "Kick");
    EXPECT_EQ (sampler->getSoundName (13), "Cowbell");

    // A piece that cannot be read (a folder the kit cannot replace) is left out quietly.
    ASSERT_TRUE (dir.getChildFile ("Cowbell.wav").deleteFile());
    // Creating a file inside turns Cowbell.wav into a folder that is not empty, which a plain
    // delete cannot remove, so the repair fails for this piece alone.
    ASSERT_TRUE (dir.getChildFile ("Cowbell.wav").getChildFile ("inside").create());
    EXPECT_EQ (dawsession::loadDrumKit (*sampler, dir), 13);
    EXPECT_EQ (sampler->getNumSounds(), 13);
    EXPECT_EQ (sampler->getSoundName (12), "Tambourine");
}

TEST_F (CoreStockDrumKitSampler, AClosedHatChokesTheOpenHat)
{
    dawsession::loadDrumKit (*sampler, kit());
    const auto rate = sampler_test::rate;
    const auto closedAt = sampler_test::sampleAt (0.1);
    // The closed hat starts at 0.1 s and lasts 3969 frames, 0.09 s; with 0.01 s of margin the
    // silence is measured from 0.2 s. The open hat's 18522 frames last 0.42 s, so unchoked it
    // would still sound up to the end of the window at 0.35 s.
    const auto quietFrom = closedAt + (int) (0.09 * rate) + (int) (0.01 * rate);
    const auto to = sampler_test::sampleAt (0.35);

    sampler_test::addNotes (*track, { { 46, 0.0, 0.05 } });
    const auto alone = render_graph_test::render (*edit, to, 512);
    // Without this the first open hat would stay on the track and sound together with the second
    // take's.
    sampler_test::clearClips (*track);
    sampler_test::addNotes (*track, { { 46, 0.0, 0.05 }, { 42, 0.1, 0.05 } });
    const auto choked = render_graph_test::render (*edit, to, 512);

    EXPECT_GT (alone.getMagnitude (0, quietFrom, to - quietFrom), 1.0e-3f) << "the open hat rings on by itself";
    EXPECT_GT (choked.getMagnitude (0, closedAt, 200), 1.0e-3f) << "the closed hat sounds";
    EXPECT_GT (choked.getMagnitude (0, 0, closedAt), 1.0e-3f);
    // Exactly zero, not just quiet: by now the closed hat has ended and nothing of the open hat
    // may remain.
    EXPECT_EQ (choked.getMagnitude (0, quietFrom, to - quietFrom), 0.0f) << "the open hat was cut";
}

class CoreStockDrumKitOpening : public qtest::projectfolders::EngineHomeTest
{
};

TEST_F (CoreStockDrumKitOpening, OpeningAProjectWritesTheKitAndAFolderWithoutAnEditDoesNot)
{
    const auto kitDir = dawsession::drumKitDir();
    // An ASSERT ahead of any opening, so that a wrong folder ends the test before a session could
    // write a kit outside the test's home.
    ASSERT_TRUE (kitDir.isAChildOf (home())) << "the kit lives in the test's own home";
    dawcore::NullHost host;

    {
        // The session gets an edit even though the folder holds no edit file, so having an edit is
        // not what triggers the kit. The block closes the session before the folder is looked at.
        auto session = dawcore::Session::open (*engine, folder ("New"), host);
        ASSERT_NE (session, nullptr);
        ASSERT_NE (session->edit(), nullptr);
    }
    EXPECT_FALSE (kitDir.getChildFile ("kit.version").exists()) << "no edit file, no kit";

    const auto project = folder ("Song");
    // An empty file is enough: its presence under this name makes the difference between the two
    // openings.
    ASSERT_TRUE (project.getChildFile ("session.tracktionedit").create());
    {
        auto session = dawcore::Session::open (*engine, project, host);
        ASSERT_NE (session, nullptr);
        ASSERT_NE (session->edit(), nullptr);
    }
    EXPECT_EQ (kitDir.getChildFile ("kit.version").loadFileAsString(), "2");
    for (auto& piece : dawsession::drumKitPieces())
        EXPECT_TRUE (dawsession::isUsableKitSample (kitDir.getChildFile (piece.name + ".wav"))) << piece.name;
}
