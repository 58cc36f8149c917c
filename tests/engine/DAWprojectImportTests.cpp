// Importing DAWproject archives: real files written by another workstation, an archive
// made here, and files that are not DAWprojects.
#include "tests/support/TestPaths.h"
#include "engine/io/dawproject/DAWproject.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawproject_import_tests
{
    // One clip boiled down to what can be compared, whether it came from an edit or was written
    // out by hand. Times are seconds on the edit's timeline. A value of -1 in notes marks a clip
    // that is not MIDI, while 0 is a MIDI clip without notes, so the two can't pass for each
    // other.
    struct ExpectedClip
    {
        std::string track;
        double start, end;
        int notes;
        // Orders by track, then start, and ignores end and notes. Two clips of one track with the
        // same start have no settled order after sorting, so lists compared pairwise need distinct
        // starts within a track.
        bool operator< (const ExpectedClip& o) const { return std::tie (track, start) < std::tie (o.track, o.start); }
    };

    inline juce::File testDataFolder()
    {
        return qtest::sourceDir().getChildFile ("tests/data/dawproject");
    }

    /** Every file and folder below a folder, as relative paths. */
    inline juce::StringArray listing (const juce::File& folder)
    {
        // Only names are gathered, not contents or times, so comparing two listings shows files
        // that appeared or vanished but not a file that was rewritten in place.
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (folder));
        // The order in which a folder search returns its entries is not fixed. Sorting, with case
        // taken into account, lets two listings be compared with a plain ==, and puts a folder
        // directly before what it holds, as in "audio", "audio/kick.wav".
        names.sort (false);
        return names;
    }

    // Walks the tracks depth first and adds a parent's name before those of its children, so a
    // group comes out ahead of its members: Group, then Sub. The caller passes in the list, and
    // each level of the recursion appends to it.
    inline void collectTrackNames (const juce::XmlElement& parent, std::vector<std::string>& names)
    {
        for (auto* t : parent.getChildWithTagNameIterator ("Track"))
        {
            // A track without a Channel element is kept. Only the role "master" drops a name, and
            // the recursion below still runs for such a track, so tracks nested in it would be
            // listed.
            auto* channel = t->getChildByName ("Channel");
            if (channel == nullptr || channel->getStringAttribute ("role") != "master")
                names.push_back (t->getStringAttribute ("name").toStdString());
            collectTrackNames (*t, names);
        }
    }

    /** What the importer must make of the edit's clips, sorted by track and start. */
    inline std::vector<ExpectedClip> clipsOf (const te::Edit& edit)
    {
        std::vector<ExpectedClip> clips;
        for (auto* t : te::getAudioTracks (edit))
            for (auto* c : t->getClips())
            {
                // The cast decides the kind of clip: null means it is not MIDI and gives -1 in
                // place of a note count.
                auto* midi = dynamic_cast<te::MidiClip*> (c);
                clips.push_back ({ t->getName().toStdString(), c->getPosition().getStart().inSeconds(),
                                   c->getPosition().getEnd().inSeconds(), midi ? midi->getSequence().getNumNotes() : -1 });
            }
        std::sort (clips.begin(), clips.end());
        return clips;
    }

    // Takes the expected clips by value so that it can sort its own copy, which lets tests list
    // them in any order. The actual clips are not sorted here and must arrive sorted, as clipsOf
    // returns them. The ASSERT leaves only this helper, so the calling test carries on after a
    // mismatch in size.
    inline void expectSameClips (std::vector<ExpectedClip> expected, const std::vector<ExpectedClip>& actual, const juce::String& what)
    {
        std::sort (expected.begin(), expected.end());
        // The sizes must agree before the loop, because it indexes actual by the positions of
        // expected.
        ASSERT_EQ (expected.size(), actual.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (actual[i].track, expected[i].track) << what;
            EXPECT_NEAR (actual[i].start, expected[i].start, 1.0e-6) << what << " " << expected[i].track;
            EXPECT_NEAR (actual[i].end, expected[i].end, 1.0e-6) << what << " " << expected[i].track;
            EXPECT_EQ (actual[i].notes, expected[i].notes) << what << " " << expected[i].track;
        }
    }

    // Writes the entries as a zip in the order given and returns false when the file can't be
    // opened or written. The builder takes ownership of each stream, and each stream keeps its own
    // copy of the data (the true argument), so the caller's blocks need not outlive the call.
    inline bool writeZip (const juce::File& zip, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (auto& [name, data] : entries)
            builder.addEntry (new juce::MemoryInputStream (data, true), 6, name, juce::Time::getCurrentTime());
        // A FileOutputStream on an existing file starts writing at its end, so an old archive left
        // in place would keep its bytes in front of the new ones.
        zip.deleteFile();
        juce::FileOutputStream out (zip);
        return out.openedOk() && builder.writeToStream (out, nullptr);
    }

    // The byte count leaves out the terminating zero, so the archive entry holds exactly the text
    // and no stray null byte after the XML.
    inline juce::MemoryBlock textBlock (const juce::String& s)
    {
        return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
    }
}

using namespace dawproject_import_tests;

// Gives each test a fresh engine and a work folder below the temporary home. Tests keep their
// edits in local variables, so these are gone before TearDown destroys the engine they were made
// with.
class EngineDAWprojectImport : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below are built from home().
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelDAWprojectTests");
        work = home().getChildFile ("import");
        ASSERT_TRUE (work.createDirectory().wasOk());
        // Only a path: the folder is deliberately not created here. Tests rely on that, both to
        // see that an import without unpacking leaves it absent and to see that unpacking creates
        // it.
        audioFolder = work.getChildFile ("Imported");
    }

    // Tears down in the reverse order of SetUp, so the engine is gone before the base class deals
    // with the home folder it ran in.
    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    std::unique_ptr<te::Engine> engine;
    juce::File work, audioFolder;
};

// Checks the importer against a second, much simpler reading of the same project.xml. That reading
// handles only what these files use: one tempo, times in beats, and clips directly in a lane's
// Clips element. A data file that goes beyond this needs the reading extended too.
TEST_F (EngineDAWprojectImport, FilesFromAnotherWorkstationGiveTheirTracksAndClips)
{
    auto folder = testDataFolder();
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.dawproject");
    // Without any data files the loop would run zero times and the test would pass without having
    // checked anything, so it reports itself as skipped.
    if (files.isEmpty())
        GTEST_SKIP() << "no DAWproject test data in " << folder.getFullPathName();

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        // Taken before the archive is opened, so that the comparison at the end of the loop shows
        // whether the import wrote to its source file.
        auto before = file.getLastModificationTime();

        // What project.xml says, read here on its own: track names in structure order
        // (the master channel is the edit's master), and every clip of the arrangement,
        // whose times these files give in beats at one tempo.
        juce::ZipFile zip (file);
        // getEntry returns null for a name the archive lacks, and the next line dereferences the
        // result. The stream made from the entry belongs to the caller, hence the unique_ptr.
        ASSERT_NE (zip.getEntry ("project.xml"), nullptr);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*zip.getEntry ("project.xml")));
        auto xml = juce::parseXML (in->readEntireStreamAsString());
        ASSERT_NE (xml, nullptr);

        std::vector<std::string> names;
        collectTrackNames (*xml->getChildByName ("Structure"), names);

        // Lanes name their track by id, while the comparison goes by name. The map covers the
        // tracks directly under Structure, so the lookup below expects clips to lie on those.
        std::map<juce::String, std::string> trackNameForID;
        for (auto* t : xml->getChildByName ("Structure")->getChildWithTagNameIterator ("Track"))
            trackNameForID[t->getStringAttribute ("id")] = t->getStringAttribute ("name").toStdString();

        auto bpm = xml->getChildByName ("Transport")->getChildByName ("Tempo")->getDoubleAttribute ("value");
        auto* timeline = xml->getChildByName ("Arrangement")->getChildByName ("Lanes");
        // The conversion below treats every time as beats, so a file in another unit has to stop
        // here and not fail later with confusing positions.
        ASSERT_EQ (timeline->getStringAttribute ("timeUnit"), "beats");

        std::vector<ExpectedClip> expected;
        for (auto* lane : timeline->getChildWithTagNameIterator ("Lanes"))
            if (auto* clips = lane->getChildByName ("Clips"))
                for (auto* clip : clips->getChildWithTagNameIterator ("Clip"))
                {
                    auto time = clip->getDoubleAttribute ("time"), length = clip->getDoubleAttribute ("duration");
                    auto* notes = clip->getChildByName ("Notes");
                    // At a fixed tempo a beat lasts 60 / bpm seconds: a clip at beat 8 with 4
                    // beats at 120 BPM runs from 4 s to 6 s. The -1 for a clip without Notes
                    // matches what clipsOf gives for clips that are not MIDI.
                    expected.push_back ({ trackNameForID[lane->getStringAttribute ("track")], time * 60.0 / bpm,
                                          (time + length) * 60.0 / bpm, notes ? notes->getNumChildElements() : -1 });
                }

        // The first option turns unpacking off, so only the structure is imported and audio clips
        // merely point into audioFolder.
        auto edit = te::dawproject::parseDAWproject (*engine, file, { false, audioFolder, te::Edit::EditRole::forEditing });
        ASSERT_NE (edit, nullptr);

        std::vector<std::string> trackNames;
        for (auto* t : te::getAudioTracks (*edit))
            trackNames.push_back (t->getName().toStdString());
        // Compares order as well as content: the edit's tracks must follow the depth-first order
        // in which collectTrackNames visits the XML.
        EXPECT_EQ (trackNames, names);
        EXPECT_NEAR (edit->tempoSequence.getBpmAt (te::TimePosition()), bpm, 1.0e-9);
        expectSameClips (expected, clipsOf (*edit), file.getFileName());

        // The first track's fader follows its channel's linear volume.
        auto* channel = xml->getChildByName ("Structure")->getChildByName ("Track")->getChildByName ("Channel");
        auto gain = channel->getChildByName ("Volume")->getDoubleAttribute ("value");
        // A linear gain g is 20 log10 g in decibels, so 1.0 gives 0 dB and 0.5 about -6.02 dB. The
        // tolerance of 0.05 dB leaves room for rounding in the fader's own scale.
        EXPECT_NEAR (te::getAudioTracks (*edit)[0]->getVolumePlugin()->getVolumeDb(), 20.0 * std::log10 (gain), 0.05);

        EXPECT_FALSE (audioFolder.exists()) << "nothing is unpacked";
        EXPECT_EQ (file.getLastModificationTime(), before);
    }
}

/** An archive in the shape the format allows: timelines in beats and in seconds, a clip
    holding clips (as some programs export audio), notes, fades, a group track, the master
    channel and a reference that tries to leave the audio folder. 90 BPM: a beat is 2/3 s. */
class EngineDAWprojectMade : public EngineDAWprojectImport
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, as it creates the work folder that the archive and the
        // source files go into.
        EngineDAWprojectImport::SetUp();
        archive = work.getChildFile ("made.dawproject");
        auto sine = qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0, 1);
        auto kickSource = work.getChildFile ("kick-source.wav"), voxSource = work.getChildFile ("vox-source.wav");
        // Both files hold the same tone but differ in bit depth, so their bytes differ and one
        // can't be mistaken for the other when an unpacked file is compared with its source.
        ASSERT_TRUE (qtest::audio::write (kickSource, sine, 44100.0, 16));
        ASSERT_TRUE (qtest::audio::write (voxSource, sine, 44100.0, 24));
        kickSource.loadFileAsData (kick);
        voxSource.loadFileAsData (vox);

        ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (projectXml) },
                                          { "metadata.xml", textBlock ("<MetaData/>") },
                                          { "audio/kick.wav", kick },
                                          { "audio/vox.wav", vox } }));
    }

    juce::File archive;
    // The complete bytes of the two WAV files, headers included. They go into the archive, are
    // laid out on disk where a test needs the audio in place, and serve as the reference for what
    // unpacking writes.
    juce::MemoryBlock kick, vox;

    // Tests below depend on details of this text. The Vox lane names channel c3 where other lanes
    // name a track, and its clip must still land on Vox. That lane also sets its own unit,
    // seconds, where the others inherit beats from the top lanes. The first kick clip's warp maps
    // 1.5 beats to 1.0 s of audio, which at 90 BPM is exactly its natural speed. Changing a time
    // or id here means working out the expected values again.
    static constexpr const char* projectXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version="1.0">
  <Transport>
    <Tempo unit="bpm" value="90" id="tempo"/>
    <TimeSignature numerator="3" denominator="4" id="sig"/>
  </Transport>
  <Structure>
    <Track contentType="audio" id="t1" name="Drums">
      <Channel role="regular" id="c1">
        <Volume unit="linear" value="0.5" id="v1"/>
        <Pan unit="normalized" value="0.25" id="p1"/>
        <Mute value="true" id="m1"/>
      </Channel>
    </Track>
    <Track contentType="notes" id="t2" name="Keys"><Channel role="regular" id="c2"/></Track>
    <Track contentType="audio" id="t3" name="Vox"><Channel role="regular" id="c3"/></Track>
    <Track contentType="audio" id="t4" name="Evil"><Channel role="regular" id="c4"/></Track>
    <Track contentType="tracks" id="t5" name="Group">
      <Channel role="submix" id="c5"/>
      <Track contentType="audio" id="t6" name="Sub"><Channel role="regular" destination="c5" id="c6"/></Track>
    </Track>
    <Track contentType="audio notes" id="t7" name="Master">
      <Channel role="master" id="c7"><Volume unit="linear" value="0.5" id="v7"/></Channel>
    </Track>
  </Structure>
  <Arrangement id="arr">
    <Lanes timeUnit="beats" id="top">
      <Lanes track="t1" id="l1">
        <Clips id="cl1">
          <Clip time="4" duration="8" playStart="0">
            <Clips id="inner">
              <Clip time="2" duration="4" contentTimeUnit="beats" playStart="0.5" fadeTimeUnit="beats" fadeInTime="1" fadeOutTime="0.5">
                <Warps contentTimeUnit="seconds" timeUnit="beats">
                  <Audio channels="1" duration="1.0" sampleRate="44100"><File path="audio/kick.wav"/></Audio>
                  <Warp time="0" contentTime="0"/><Warp time="1.5" contentTime="1.0"/>
                </Warps>
              </Clip>
              <Clip time="6" duration="6" playStart="0">
                <Audio channels="1" duration="1.0" sampleRate="44100"><File path="audio/kick.wav"/></Audio>
              </Clip>
            </Clips>
          </Clip>
        </Clips>
      </Lanes>
      <Lanes track="t2" id="l2">
        <Clips id="cl2">
          <Clip time="8" duration="4" playStart="1" name="Chords">
            <Notes id="n2">
              <Note time="1.0" duration="0.5" channel="0" key="60" vel="0.5"/>
              <Note time="2.5" duration="1.0" channel="0" key="64" vel="1.0"/>
            </Notes>
          </Clip>
        </Clips>
      </Lanes>
      <Lanes track="c3" timeUnit="seconds" id="l3">
        <Clips id="cl3">
          <Clip time="3.0" duration="2.0" fadeTimeUnit="seconds" fadeInTime="0.25" fadeOutTime="0.5" name="Take" enable="false">
            <Audio channels="1" duration="1.0" sampleRate="44100"><File path="audio/vox.wav"/></Audio>
          </Clip>
        </Clips>
      </Lanes>
      <Lanes track="t4" id="l4">
        <Clips id="cl4">
          <Clip time="0" duration="4"><Audio><File path="audio/../../outside.wav"/></Audio></Clip>
          <Clip time="4" duration="4"><Audio><File path="/etc/passwd"/></Audio></Clip>
          <Clip time="8" duration="4"><Audio><File path="/etc/passwd" external="true"/></Audio></Clip>
        </Clips>
      </Lanes>
    </Lanes>
  </Arrangement>
</Project>
)";
};

TEST_F (EngineDAWprojectMade, TracksClipsAndMixComeOutWhereTheProjectPutsThem)
{
    // The workstation unpacks the audio itself before it calls the importer.
    ASSERT_TRUE (audioFolder.getChildFile ("audio").createDirectory().wasOk());
    ASSERT_TRUE (audioFolder.getChildFile ("audio/kick.wav").replaceWithData (kick.getData(), kick.getSize()));
    ASSERT_TRUE (audioFolder.getChildFile ("audio/vox.wav").replaceWithData (vox.getData(), vox.getSize()));
    // Taken after the audio has been laid out, so that any difference after the import comes from
    // the importer alone.
    auto filesBefore = listing (work);

    auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder, te::Edit::EditRole::forEditing });
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (listing (work), filesBefore) << "the importer writes nothing";

    std::vector<std::string> names;
    for (auto* t : te::getAudioTracks (*edit))
        names.push_back (t->getName().toStdString());
    // Evil keeps its track although none of its clips survive, Group comes before its child Sub,
    // and Master is missing because its channel becomes the edit's master.
    EXPECT_EQ (names, (std::vector<std::string> { "Drums", "Keys", "Vox", "Evil", "Group", "Sub" }));

    EXPECT_DOUBLE_EQ (edit->tempoSequence.getBpmAt (te::TimePosition()), 90.0);
    EXPECT_EQ (edit->tempoSequence.getTimeSig (0)->getStringTimeSig(), "3/4");

    // A beat is 2/3 s. Drums: the outer clip spans beats 4..12; its inner clips sit at
    // its content beats 2..6 and 6..12, i.e. beats 6..10 and 10..16, the second cut at 12.
    // Keys: beats 8..12. Vox: seconds 3..5. Evil: nothing it names may be played.
    const double b = 2.0 / 3.0;
    expectSameClips ({ { "Drums", 6 * b, 10 * b, -1 }, { "Drums", 10 * b, 12 * b, -1 },
                       { "Keys", 8 * b, 12 * b, 2 }, { "Vox", 3.0, 5.0, -1 } },
                     clipsOf (*edit), "made archive");

    auto tracks = te::getAudioTracks (*edit);
    auto* drums = dynamic_cast<te::WaveAudioClip*> (tracks[0]->getClips()[0]);
    ASSERT_NE (drums, nullptr);
    // The order of getClips is not relied on. Drums has clips starting at beat 6 (4 s) and beat 10
    // (6.67 s), so a start past 5 s means this is the second one and the wanted clip is the other.
    if (drums->getPosition().getStart().inSeconds() > 5.0)
        drums = dynamic_cast<te::WaveAudioClip*> (tracks[0]->getClips()[1]);
    EXPECT_EQ (drums->getOriginalFile(), audioFolder.getChildFile ("audio/kick.wav"));
    // playStart is 0.5 beats, a third of a second here. The clip's own fades are also given in
    // beats, so they scale with the tempo in the same way.
    EXPECT_NEAR (drums->getPosition().getOffset().inSeconds(), 0.5 * b, 1.0e-9);
    EXPECT_NEAR (drums->getFadeIn().inSeconds(), 1.0 * b, 1.0e-9);
    EXPECT_NEAR (drums->getFadeOut().inSeconds(), 0.5 * b, 1.0e-9);

    auto* keys = dynamic_cast<te::MidiClip*> (tracks[1]->getClips()[0]);
    ASSERT_NE (keys, nullptr);
    EXPECT_EQ (keys->getName(), "Chords");
    // The offset alone carries playStart. The notes keep their positions in the content, so the
    // first one stays at beat 1.0 and is heard right at the clip's start.
    EXPECT_NEAR (keys->getPosition().getOffset().inSeconds(), 1.0 * b, 1.0e-9);
    auto& notes = keys->getSequence().getNotes();
    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0]->getNoteNumber(), 60);
    EXPECT_DOUBLE_EQ (notes[0]->getStartBeat().inBeats(), 1.0);
    EXPECT_DOUBLE_EQ (notes[0]->getLengthBeats().inBeats(), 0.5);
    EXPECT_EQ (notes[0]->getVelocity(), 64);  // 0.5 of 127, rounded
    EXPECT_EQ (notes[1]->getVelocity(), 127);

    auto* take = dynamic_cast<te::WaveAudioClip*> (tracks[2]->getClips()[0]);
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->getName(), "Take");
    EXPECT_EQ (take->getOriginalFile(), audioFolder.getChildFile ("audio/vox.wav"));
    // This clip's fades are stated in seconds, so they must come through unscaled; read as beats,
    // 0.25 would become 0.167 s.
    EXPECT_NEAR (take->getFadeIn().inSeconds(), 0.25, 1.0e-9);
    EXPECT_NEAR (take->getFadeOut().inSeconds(), 0.5, 1.0e-9);
    EXPECT_TRUE (take->isMuted()) << "a disabled clip is muted";

    // Drums: linear 0.5 is 20 log10 0.5 dB; normalized pan 0.25 is a quarter from the left.
    EXPECT_NEAR (tracks[0]->getVolumePlugin()->getVolumeDb(), 20.0 * std::log10 (0.5), 0.05);
    // The file's pan runs from 0 to 1 and the plugin's from -1 to 1, so 0.25 becomes 2 × 0.25 - 1
    // = -0.5.
    EXPECT_NEAR (tracks[0]->getVolumePlugin()->getPan(), -0.5, 1.0e-6);
    EXPECT_TRUE (tracks[0]->isMuted (false));
    EXPECT_FALSE (tracks[1]->isMuted (false));
    // The value comes from channel c7 of the Master track, which exists in the edit only as this
    // plugin's setting.
    EXPECT_NEAR (edit->getMasterVolumePlugin()->getVolumeDb(), 20.0 * std::log10 (0.5), 0.05);

    EXPECT_FALSE (edit->getUndoManager().canUndo()) << "the import is the edit's starting point";
}

// Runs the import with unpacking on and an audio folder that doesn't exist yet. The listing is
// compared as a whole, so project.xml, metadata.xml or anything else left in the folder would fail
// the test. kick.wav is used by two clips and must still come out as one file.
TEST_F (EngineDAWprojectMade, UnpackingWritesOnlyTheReferencedAudioInsideTheFolder)
{
    auto edit = te::dawproject::parseDAWproject (*engine, archive, { true, audioFolder, te::Edit::EditRole::forEditing });
    ASSERT_NE (edit, nullptr);

    EXPECT_EQ (listing (audioFolder), juce::StringArray ({ "audio", "audio/kick.wav", "audio/vox.wav" }));
    juce::MemoryBlock written;
    ASSERT_TRUE (audioFolder.getChildFile ("audio/kick.wav").loadFileAsData (written));
    EXPECT_EQ (written, kick);
    // This is where "audio/../../outside.wav" leads when resolved from the Imported folder: up
    // from audio, up from Imported, into work. The check after it covers one level higher.
    EXPECT_FALSE (work.getChildFile ("outside.wav").exists());
    EXPECT_FALSE (home().getChildFile ("outside.wav").exists());
}

TEST_F (EngineDAWprojectImport, WhatIsNotADAWprojectGivesNothingAndWritesNothing)
{
    // Each case builds its own bad file through make, which returns false when the file couldn't
    // be written, so a failed setup isn't taken for a rejected import.
    struct Case { const char* what; std::function<bool (const juce::File&)> make; };
    const Case cases[] = {
        { "text file",            [] (const juce::File& f) { return f.replaceWithText ("just some text, not a zip"); } },
        { "empty file",           [] (const juce::File& f) { return f.create().wasOk(); } },
        { "truncated zip",        [] (const juce::File& f) {
              juce::MemoryOutputStream m;
              juce::ZipFile::Builder b;
              b.addEntry (new juce::MemoryInputStream (textBlock ("<Project/>"), true), 6, "project.xml", juce::Time());
              b.writeToStream (m, nullptr);
              // A zip keeps its directory at the end, so half of the bytes still begin like an
              // archive but have lost the list of entries.
              return f.replaceWithData (m.getData(), m.getDataSize() / 2); } },
        { "zip without project.xml", [] (const juce::File& f) {
              return writeZip (f, { { "metadata.xml", textBlock ("<MetaData/>") }, { "audio/a.wav", textBlock ("RIFF") } }); } },
        { "project.xml not XML",  [] (const juce::File& f) {
              return writeZip (f, { { "project.xml", textBlock ("<Project><Structure>") }, { "audio/a.wav", textBlock ("RIFF") } }); } },
        { "project.xml of another kind", [] (const juce::File& f) {
              return writeZip (f, { { "project.xml", textBlock ("<Song/>") } }); } },
        { "project.xml in a folder", [] (const juce::File& f) {
              // The entry must sit at the top of the archive; the same file name inside a folder
              // doesn't count.
              return writeZip (f, { { "inner/project.xml", textBlock ("<Project/>") } }); } },
    };

    for (auto& c : cases)
    {
        auto file = work.getChildFile ("bad.dawproject");
        // All cases share one file name. File::create leaves an existing file as it is, so without
        // this deletion the empty file case would test the text of the case before it.
        file.deleteFile();
        ASSERT_TRUE (c.make (file)) << c.what;
        // The listing already includes the bad file itself. What it must not gain is the Imported
        // folder or anything in it.
        auto before = listing (work);

        // Both modes are tried on the same file, as a rejected archive must not leave a folder
        // behind even when unpacking was asked for.
        for (bool unpack : { false, true })
        {
            auto edit = te::dawproject::parseDAWproject (*engine, file, { unpack, audioFolder, te::Edit::EditRole::forEditing });
            EXPECT_EQ (edit, nullptr) << c.what;
            EXPECT_EQ (listing (work), before) << c.what << (unpack ? " (unpacking)" : "");
        }
    }

    // These two paths never go through a zip at all: one doesn't exist and the other is a
    // directory. Both must give null, just like a file with bad content.
    EXPECT_EQ (te::dawproject::parseDAWproject (*engine, work.getChildFile ("missing.dawproject"), { false, audioFolder }), nullptr);
    EXPECT_EQ (te::dawproject::parseDAWproject (*engine, work, { false, audioFolder }), nullptr) << "a folder";
}

TEST_F (EngineDAWprojectImport, TempoChangesComeBeforeTheClipsAndMarkersFollowThem)
{
    // 120 BPM for beats 0..8 (4 s), then 60 BPM, held: beat 10 is at 6 s, beat 12 at 8 s
    // and beat 16 at 12 s.
    auto archive = work.getChildFile ("tempo.dawproject");
    // The tempo points are listed with beat 8 before beat 0 and the markers with Chorus before
    // Verse, so the importer can't rely on the order of the file.
    ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (R"(<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/><TimeSignature numerator="4" denominator="4"/></Transport>
  <Structure><Track id="a" name="A"><Channel role="regular" id="ca"/></Track></Structure>
  <Arrangement>
    <TempoAutomation unit="bpm" timeUnit="beats">
      <RealPoint time="8" value="60" interpolation="hold"/>
      <RealPoint time="0" value="120" interpolation="hold"/>
    </TempoAutomation>
    <TimeSignatureAutomation timeUnit="beats"><TimeSignaturePoint time="8" numerator="6" denominator="8"/></TimeSignatureAutomation>
    <Lanes timeUnit="beats">
      <Lanes track="a"><Clips><Clip time="12" duration="4"><Notes/></Clip></Clips></Lanes>
    </Lanes>
    <Markers><Marker time="10" name="Chorus"/><Marker time="4" name="Verse"/></Markers>
  </Arrangement>
</Project>)") } }));

    auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder });
    ASSERT_NE (edit, nullptr);

    // The change falls at 4 s, so 1 s and 5 s look at either side of it. The two signatures are
    // likewise read on either side of beat 8.
    EXPECT_DOUBLE_EQ (edit->tempoSequence.getBpmAt (te::TimePosition::fromSeconds (1.0)), 120.0);
    EXPECT_DOUBLE_EQ (edit->tempoSequence.getBpmAt (te::TimePosition::fromSeconds (5.0)), 60.0);
    EXPECT_EQ (edit->tempoSequence.getTimeSigAt (te::BeatPosition::fromBeats (9.0)).getStringTimeSig(), "6/8");
    EXPECT_EQ (edit->tempoSequence.getTimeSigAt (te::BeatPosition::fromBeats (1.0)).getStringTimeSig(), "4/4");
    // Beat 12 is 4 s for the first 8 beats plus 4 beats of 1 s each. Had the clip been placed
    // before the tempo change was in the map, it would lie at 6 s. The empty Notes element still
    // makes a MIDI clip, with 0 notes.
    expectSameClips ({ { "A", 8.0, 12.0, 0 } }, clipsOf (*edit), "tempo map");

    auto markers = edit->getMarkerManager().getMarkers();
    ASSERT_EQ (markers.size(), 2);
    std::vector<std::pair<std::string, double>> placed;
    for (auto* m : markers)
        placed.emplace_back (m->getName().toStdString(), m->getPosition().getStart().inSeconds());
    // The marker manager's order isn't part of what is tested, so the markers are put in order of
    // time before they are checked by index.
    std::sort (placed.begin(), placed.end(), [] (auto& x, auto& y) { return x.second < y.second; });
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0].first, "Verse");
    EXPECT_NEAR (placed[0].second, 2.0, 1.0e-9);
    EXPECT_EQ (placed[1].first, "Chorus");
    // Chorus tells the tempo map apart from a flat tempo: beat 10 is 4 s + 2 s = 6 s, but would be
    // 5 s at 120 BPM throughout. Verse, before the change, is at 2 s either way.
    EXPECT_NEAR (placed[1].second, 6.0, 1.0e-9);
}

TEST_F (EngineDAWprojectImport, ClipsMayShareContentByReferenceAndAReferenceLoopEnds)
{
    // 120 BPM: a beat is 0.5 s. Track B's clip plays the notes of track A's by reference;
    // track C's clip refers to a clip list that refers back to itself.
    auto archive = work.getChildFile ("shared.dawproject");
    ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (R"(<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/></Transport>
  <Structure>
    <Track id="a" name="A"/><Track id="b" name="B"/><Track id="c" name="C"/>
  </Structure>
  <Arrangement>
    <Lanes timeUnit="beats">
      <Lanes track="a"><Clips><Clip time="0" duration="4">
        <Notes id="shared"><Note time="0" duration="1" key="60" vel="1"/><Note time="1" duration="1" key="62" vel="1"/></Notes>
      </Clip></Clips></Lanes>
      <Lanes track="b"><Clips><Clip time="8" duration="4" reference="shared"/></Clips></Lanes>
      <Lanes track="c"><Clips id="loop"><Clip time="0" duration="4" reference="loop"/></Clips></Lanes>
    </Lanes>
  </Arrangement>
</Project>)") } }));

    auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder });
    ASSERT_NE (edit, nullptr);
    // C has no entry because following its reference leads back to the same list and never reaches
    // any content. That this line is reached at all shows that the search ends. B gets both notes
    // of the shared list at its own place, beats 8 to 12.
    expectSameClips ({ { "A", 0.0, 2.0, 2 }, { "B", 4.0, 6.0, 2 } }, clipsOf (*edit), "references");
}

TEST_F (EngineDAWprojectImport, ALoopOverANestedClipIsTheEnginesLoopedClipAndItsWarpsItsMarkers)
{
    // 120 BPM: a beat is 0.5 s. Track A loops beats 1..3 of a nested clip that shows its
    // audio from beat 1 on, warped 4 beats (2 s) to 1.5 s of the file; the outer clip starts
    // at beat 4 and plays from beat 2 of its content. Track B's notes loop over a nested clip
    // of notes; track C holds notes in the lanes of a clip.
    auto archive = work.getChildFile ("loops.dawproject");
    ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (R"(<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/></Transport>
  <Structure><Track id="a" name="A"/><Track id="b" name="B"/><Track id="c" name="C"/></Structure>
  <Arrangement>
    <Lanes timeUnit="beats">
      <Lanes track="a"><Clips><Clip time="4" duration="10" contentTimeUnit="beats" playStart="2" loopStart="1" loopEnd="3">
        <Clips><Clip time="1" duration="4" contentTimeUnit="beats" playStart="0">
          <Warps timeUnit="beats" contentTimeUnit="seconds">
            <Audio channels="1" sampleRate="44100" duration="1.5"><File path="audio/a.wav"/></Audio>
            <Warp time="0" contentTime="0"/><Warp time="4" contentTime="1.5"/>
          </Warps></Clip></Clips></Clip></Clips></Lanes>
      <Lanes track="b"><Clips><Clip time="0" duration="8" loopStart="0" loopEnd="2">
        <Clips><Clip time="0" duration="2"><Notes><Note time="0" duration="1" key="60" vel="1" channel="0"/></Notes></Clip></Clips>
      </Clip></Clips></Lanes>
      <Lanes track="c"><Clips><Clip time="2" duration="4"><Lanes><Notes><Note time="1" duration="1" key="64" vel="1" channel="0"/></Notes></Lanes></Clip></Clips></Lanes>
    </Lanes>
  </Arrangement>
</Project>)") } }));
    // The archive holds only project.xml and unpacking is off, so the audio has to be put where
    // the clip will look for it. Its length of 1.5 s matches the content time of the last warp
    // point.
    ASSERT_TRUE (audioFolder.getChildFile ("audio").createDirectory().wasOk());
    ASSERT_TRUE (qtest::audio::write (audioFolder.getChildFile ("audio/a.wav"), qtest::audio::sine (440.0, 0.5f, 1.5, 44100.0, 1), 44100.0, 16));

    auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder });
    ASSERT_NE (edit, nullptr);
    // Each looped clip comes out as one clip over its full length, not as one per pass: A covers
    // beats 4 to 14 and B beats 0 to 8. B's count of 1 is the single note of its loop, not the
    // four times it sounds.
    expectSameClips ({ { "A", 2.0, 7.0, -1 }, { "B", 0.0, 4.0, 1 }, { "C", 1.0, 3.0, 1 } }, clipsOf (*edit), "loops");

    auto tracks = te::getAudioTracks (*edit);
    auto* audio = dynamic_cast<te::WaveAudioClip*> (tracks[0]->getClips()[0]);
    ASSERT_NE (audio, nullptr);
    ASSERT_TRUE (audio->isLooping());
    // The nested clip's content starts at outer beat 1: the loop is its content 0..1 s, and
    // the outer clip's start (content beat 2) is half a second into the loop.
    EXPECT_NEAR (audio->getLoopRange().getStart().inSeconds(), 0.0, 1.0e-9);
    // The loop's 2 beats are measured at the edit's tempo, so they last 1 s, although the warp
    // takes only 0.75 s of the file for them.
    EXPECT_NEAR (audio->getLoopRange().getEnd().inSeconds(), 1.0, 1.0e-9);
    // playStart 2 less loopStart 1 leaves one beat, which is 0.5 s.
    EXPECT_NEAR (audio->getPosition().getOffset().inSeconds(), 0.5, 1.0e-9);
    ASSERT_TRUE (audio->warpTime.get());
    const auto markers = audio->getWarpTimeManager().getMarkers();
    // Markers are read by index below, so the count has to hold first. The second one pairs beat 4
    // (2 s) with 1.5 s in the file.
    ASSERT_EQ (markers.size(), 2);
    EXPECT_NEAR (markers[1].warpTime.inSeconds(), 2.0, 1.0e-9);
    EXPECT_NEAR (markers[1].sourceTime.inSeconds(), 1.5, 1.0e-9);

    auto* notes = dynamic_cast<te::MidiClip*> (tracks[1]->getClips()[0]);
    ASSERT_NE (notes, nullptr);
    EXPECT_TRUE (notes->isLooping());
    EXPECT_NEAR (notes->getLoopRangeBeats().getLength().inBeats(), 2.0, 1.0e-9);
}

TEST_F (EngineDAWprojectImport, ValuesPastWhatAnEditHoldsAreLeftOutAndSaid)
{
    // said is the full text of the expected note, or null when the import must stay silent; clips
    // is the number left on track A. The last case is the control: it shows that the same
    // surrounding XML gives a clip when the values fit.
    struct Case { const char* what; const char* arrangement; const char* said; int clips; };
    const Case cases[] = {
        { "a clip a trillion beats long", R"(<Lanes track="a"><Clips><Clip time="0" duration="1e12"><Notes/></Clip></Clips></Lanes>)",
          "a clip on A lasts 1e12 beats, longer than a day, and was left out", 0 },
        { "a clip far out", R"(<Lanes track="a"><Clips><Clip time="1e300" duration="4"><Notes/></Clip></Clips></Lanes>)",
          "a clip on A starts past the last time an edit holds (a week) and was left out", 0 },
        { "a clip at no number", R"(<Lanes track="a"><Clips><Clip time="NaN" duration="4"><Notes/></Clip></Clips></Lanes>)",
          "a clip on A has a time (\"NaN\") that is not a number and was left out", 0 },
        { "a clip that fits", R"(<Lanes track="a"><Clips><Clip time="0" duration="4"><Notes/></Clip></Clips></Lanes>)", nullptr, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto archive = work.getChildFile ("bounds.dawproject");
        ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (juce::String (R"(<Project version="1.0">
  <Structure><Track id="a" name="A"/></Structure>
  <Arrangement><Lanes timeUnit="beats">)") + c.arrangement + R"(</Lanes></Arrangement>
</Project>)") } }));

        te::dawproject::ImportReport report;
        auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder }, report);
        // A value out of range costs only its own clip. The edit and its track must still be
        // there, which the next line relies on when it takes the first track.
        ASSERT_NE (edit, nullptr);
        EXPECT_EQ (te::getAudioTracks (*edit)[0]->getClips().size(), c.clips);
        // contains compares whole entries, so the wording of a note has to match exactly,
        // including how the number or the quoted text is printed. The report is printed on failure
        // to show what was said instead.
        if (c.said != nullptr)
            EXPECT_TRUE (report.notes.contains (c.said)) << report.notes.joinIntoString ("\n");
        else
            EXPECT_TRUE (report.notes.isEmpty()) << report.notes.joinIntoString ("\n");
    }
}

TEST_F (EngineDAWprojectImport, ALoopOverSeveralNestedClipsPlaysThemOnEachPass)
{
    // 120 BPM: a loop of 4 beats (2 s) over two nested clips of a beat each, at beats 0 and
    // 2, in a clip 7 beats long: the pair on each of the two passes, the second cut at 3.5 s.
    auto archive = work.getChildFile ("passes.dawproject");
    ASSERT_TRUE (writeZip (archive, { { "project.xml", textBlock (R"(<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/></Transport>
  <Structure><Track id="a" name="A"/></Structure>
  <Arrangement>
    <Lanes timeUnit="beats">
      <Lanes track="a"><Clips><Clip time="0" duration="7" loopStart="0" loopEnd="4">
        <Clips>
          <Clip time="0" duration="1"><Notes><Note time="0" duration="1" key="60" vel="1" channel="0"/></Notes></Clip>
          <Clip time="2" duration="1"><Notes><Note time="0" duration="1" key="62" vel="1" channel="0"/></Notes></Clip>
        </Clips>
      </Clip></Clips></Lanes>
    </Lanes>
  </Arrangement>
</Project>)") } }));

    te::dawproject::ImportReport report;
    auto edit = te::dawproject::parseDAWproject (*engine, archive, { false, audioFolder }, report);
    ASSERT_NE (edit, nullptr);
    // Unlike a loop over a single nested clip, this one is laid out as separate clips. The second
    // pass starts at beat 4, so its clips lie at beats 4 to 5 and 6 to 7, the last one ending
    // exactly where the outer clip does.
    expectSameClips ({ { "A", 0.0, 0.5, 1 }, { "A", 1.0, 1.5, 1 }, { "A", 2.0, 2.5, 1 }, { "A", 3.0, 3.5, 1 } }, clipsOf (*edit), "passes");
    // Laying out the passes loses nothing, so there must be nothing to report.
    EXPECT_TRUE (report.notes.isEmpty()) << report.notes.joinIntoString ("\n");
}
