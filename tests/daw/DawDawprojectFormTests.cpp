// Importing DAWproject files written with the format's own elements the way other programs
// write them: each project description is checked against the format's schema first, then
// imported into a new project folder whose saved edit is read back.
#include "tests/support/DawprojectForm.h"
#include "tests/support/LyingWav.h"
#include "engine/graph/TrackFreeze.h"
#include "engine/model/PluginManager.h"

#include "engine/graph/TrackMidiSequence.h"
#include "engine/model/PluginManager.h"

// Covers the two ways a timeline gets its track: its own track attribute, or the one inherited
// from the Lanes around it. The timelines are written in a different order from the tracks (t2,
// t1, t3), so a clip placed by position instead of by name would land on the wrong track.
TEST_F (DawDawprojectForm, ClipsTimelinesNamingTheirTrackPlaceTheirClipsOnIt)
{
    using namespace dawproject_form_tests;

    // As a mixing program exports: the clips' timelines sit directly under the
    // arrangement's top timeline and name their tracks themselves, beside one that
    // inherits its track from the lanes around it.
    const auto xml = formProject (formTrack ("t1", "Kick") + formTrack ("t2", "Snare") + formTrack ("t3", "Keys", {}, "notes"),
                                  "<Clips track=\"t2\" id=\"k2\">" + formAudioClip (4.0, 2.0, "audio/snare.wav") + "</Clips>"
                                  "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/kick.wav")
                                  + formAudioClip (8.0, 1.0, "audio/kick.wav") + "</Clips>"
                                  "<Lanes track=\"t3\" id=\"l3\"><Clips id=\"k3\"><Clip time=\"2\" duration=\"2\">"
                                  "<Notes id=\"n3\"><Note time=\"0\" duration=\"1\" channel=\"0\" key=\"60\" vel=\"0.8\"/></Notes>"
                                  "</Clip></Clips></Lanes>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Placed.dawproject"), xml,
                                   { { "audio/kick.wav", formWav() }, { "audio/snare.wav", formWav() } });
    juce::File project;
    auto edit = importAndOpen (file, project);
    ASSERT_NE (edit, nullptr);

    struct Expected { const char* track; double start, end; const char* file; };
    // The file counts in beats, the edit in seconds, at 0.5 s a beat. The second kick clip lies at
    // beat 8 for 1 beat, so it runs from 4.0 to 4.5 s; the notes clip at beat 2 for 2 beats runs
    // from 1.0 to 2.0 s. A null file marks a row that must be a MIDI clip.
    const Expected expected[] = { { "Kick", 0.0, 1.0, "audio/kick.wav" }, { "Kick", 4.0, 4.5, "audio/kick.wav" },
                                  { "Snare", 2.0, 3.0, "audio/snare.wav" }, { "Keys", 1.0, 2.0, nullptr } };
    // Counts the rows already handled for each track, which gives the index of the clip to
    // compare: the first Kick row takes clip 0, the second clip 1. Rows of one track must
    // therefore stand in the order of its clips.
    std::map<juce::String, int> seen;

    for (const auto& e : expected)
    {
        SCOPED_TRACE (juce::String (e.track) + " at " + juce::String (e.start));
        auto* track = formTrackNamed (*edit, e.track);
        ASSERT_NE (track, nullptr);
        const auto index = seen[e.track]++;
        ASSERT_LT (index, track->getClips().size());
        auto* clip = track->getClips()[index];
        EXPECT_NEAR (clip->getPosition().getStart().inSeconds(), e.start, 1.0e-6);
        EXPECT_NEAR (clip->getPosition().getEnd().inSeconds(), e.end, 1.0e-6);

        if (e.file != nullptr)
        {
            auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);
            ASSERT_NE (wave, nullptr);
            EXPECT_EQ (wave->getOriginalFile(), project.getChildFile ("Imported").getChildFile (e.file));
            EXPECT_TRUE (wave->getOriginalFile().existsAsFile());
        }
        else
        {
            auto* midi = dynamic_cast<te::MidiClip*> (clip);
            ASSERT_NE (midi, nullptr);
            EXPECT_EQ (midi->getSequence().getNumNotes(), 1);
        }
    }

    // The rows above would not notice a clip too many, so the final counts must match as well:
    // Kick 2, Snare 1, Keys 1.
    for (const auto& [name, count] : seen)
        EXPECT_EQ (formTrackNamed (*edit, name)->getClips().size(), count) << name;
}

TEST_F (DawDawprojectForm, NotesAndAudioStraightOnATimelinePlayOnTheTrackItNames)
{
    using namespace dawproject_form_tests;

    // No clip around them: notes and audio that name their track, on the top timeline and
    // inside a track's lanes.
    const auto xml = formProject (formTrack ("t1", "Keys", {}, "notes") + formTrack ("t2", "Loop"),
                                  "<Notes track=\"t1\" id=\"n1\"><Note time=\"1\" duration=\"2\" channel=\"0\" key=\"60\" vel=\"0.8\"/>"
                                  "<Note time=\"4\" duration=\"2\" channel=\"0\" key=\"62\" vel=\"0.8\"/></Notes>"
                                  "<Lanes track=\"t2\" id=\"l2\"><Audio channels=\"1\" sampleRate=\"44100\" duration=\"1.5\">"
                                  "<File path=\"audio/loop.wav\"/></Audio></Lanes>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Bare.dawproject"), xml, { { "audio/loop.wav", formWav (1.5) } });
    juce::File project;
    auto edit = importAndOpen (file, project);
    ASSERT_NE (edit, nullptr);

    auto* keys = formTrackNamed (*edit, "Keys");
    ASSERT_EQ (keys->getClips().size(), 1);
    auto* notes = dynamic_cast<te::MidiClip*> (keys->getClips()[0]);
    ASSERT_NE (notes, nullptr);
    // The bare notes are wrapped in one clip that starts with the timeline, not with the first
    // note: that note lies at beat 1 (0.5 s), yet the clip starts at 0.
    EXPECT_NEAR (notes->getPosition().getStart().inSeconds(), 0.0, 1.0e-6);
    EXPECT_NEAR (notes->getPosition().getEnd().inSeconds(), 3.0, 1.0e-6) << "to the end of the last note, 6 beats";
    ASSERT_EQ (notes->getSequence().getNumNotes(), 2);
    EXPECT_NEAR (notes->getSequence().getNotes()[1]->getStartBeat().inBeats(), 4.0, 1.0e-6);

    auto* loop = formTrackNamed (*edit, "Loop");
    ASSERT_EQ (loop->getClips().size(), 1);
    auto* wave = dynamic_cast<te::WaveAudioClip*> (loop->getClips()[0]);
    ASSERT_NE (wave, nullptr);
    EXPECT_NEAR (wave->getPosition().getStart().inSeconds(), 0.0, 1.0e-6);
    // The Audio element's duration is in seconds, unlike the beats around it: 1.5 stays 1.5 s,
    // where 1.5 beats would end at 0.75 s.
    EXPECT_NEAR (wave->getPosition().getEnd().inSeconds(), 1.5, 1.0e-6);
    EXPECT_EQ (wave->getOriginalFile(), project.getChildFile ("Imported/audio/loop.wav"));
}

// Follows media named by paths outside the archive through a whole life: copied in by the import,
// referenced from the saved edit, then loaded again after the project folder has been copied
// elsewhere and the original deleted. The five clips give two that play, two that wait for their
// file and one that gets no audio clip.
TEST_F (DawDawprojectForm, MediaBesideTheFileAreCopiedInAndTheProjectFolderTravelsWithThem)
{
    using namespace dawproject_form_tests;

    // Beside the file: one present, one in a folder there, one missing, one that climbs out
    // of the file's folder, one reached through a link that leads out of it.
    const auto songs = folderInHome ("Songs");
    const auto outside = folderInHome ("Elsewhere");
    ASSERT_TRUE (songs.getChildFile ("loops").createDirectory().wasOk());
    ASSERT_TRUE (songs.getChildFile ("loops/beat.wav").replaceWithData (formWav().getData(), formWav().getSize()));
    ASSERT_TRUE (songs.getChildFile ("vox.wav").replaceWithData (formWav().getData(), formWav().getSize()));
    ASSERT_TRUE (outside.getChildFile ("secret.wav").replaceWithData (formWav().getData(), formWav().getSize()));
    // By spelling, linked/secret.wav stays inside the songs folder; only following the link shows
    // that it lies in Elsewhere. Checking the text of the path alone would not tell.
    ASSERT_TRUE (outside.createSymbolicLink (songs.getChildFile ("linked"), true));

    const auto xml = formProject (formTrack ("t1", "Vox") + formTrack ("t2", "Beat") + formTrack ("t3", "Odd"),
                                  "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "vox.wav", true) + "</Clips>"
                                  "<Clips track=\"t2\" id=\"k2\">" + formAudioClip (0.0, 2.0, "./loops/../loops/beat.wav", true)
                                  + formAudioClip (4.0, 2.0, "gone.wav", true) + "</Clips>"
                                  "<Clips track=\"t3\" id=\"k3\">" + formAudioClip (0.0, 2.0, "../Elsewhere/secret.wav", true)
                                  + formAudioClip (4.0, 2.0, "linked/secret.wav", true) + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (songs.getChildFile ("Beside.dawproject"), xml);
    dawsession::DawprojectImportReport report;
    juce::File project;
    {
        // The edit lives just inside this block, so it is destroyed before the project folder is
        // copied and deleted.
        auto edit = importAndOpen (file, project, &report);
        ASSERT_NE (edit, nullptr);
    }

    auto missing = report.missingMedia;
    missing.sort (false);
    EXPECT_EQ (missing, juce::StringArray ({ "../Elsewhere/secret.wav", "gone.wav", "linked/secret.wav" }));
    const auto imported = project.getChildFile ("Imported");
    EXPECT_TRUE (imported.getChildFile ("external/vox.wav").existsAsFile());
    // The path in the file is ./loops/../loops/beat.wav. Its dot segments cancel out without
    // leaving the folder, so it is accepted and stored in its short form.
    EXPECT_TRUE (imported.getChildFile ("external/loops/beat.wav").existsAsFile());
    EXPECT_FALSE (imported.getChildFile ("external/secret.wav").exists());
    // Counts every file below Imported, so a copy of the refused media under some other name or
    // folder would show up too.
    EXPECT_EQ (imported.findChildFiles (juce::File::findFiles, true).size(), 2);

    // The edit names its media relative to itself: a copy of the folder elsewhere plays its
    // own copies, even when the original folder and the media beside the file are gone.
    const auto editText = project.getChildFile ("session.tracktionedit").loadFileAsString();
    EXPECT_FALSE (editText.contains (project.getFullPathName())) << "no absolute path into the project folder";
    EXPECT_FALSE (editText.contains (songs.getFullPathName()));

    const auto copy = home().getChildFile ("Moved/Beside");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (project.copyDirectoryTo (copy));
    ASSERT_TRUE (project.deleteRecursively());
    ASSERT_TRUE (songs.getChildFile ("vox.wav").deleteFile());

    auto moved = dawsession::loadEditForProject (*engine, copy.getChildFile ("session.tracktionedit"), copy, nullptr);
    ASSERT_NE (moved, nullptr);
    // The missing ones keep their clips, waiting in "Imported" for their files; the one
    // whose path climbs out of the file's folder names nothing and has none.
    juce::StringArray playing, waiting;
    for (auto* track : te::getAudioTracks (*moved))
        for (auto* clip : track->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
            {
                const auto source = wave->getOriginalFile();
                EXPECT_TRUE (source.isAChildOf (copy.getChildFile ("Imported"))) << source.getFullPathName();
                (source.existsAsFile() ? playing : waiting).add (track->getName() + ":" + source.getFileName());
            }
    // Lists follow track order and then clip order. Four of the five clips appear: Odd:secret.wav
    // is the one reached through the link, while ../Elsewhere/secret.wav left no audio clip
    // behind.
    EXPECT_EQ (playing, juce::StringArray ({ "Vox:vox.wav", "Beat:beat.wav" }));
    EXPECT_EQ (waiting, juce::StringArray ({ "Beat:gone.wav", "Odd:secret.wav" }));
}

// Feeds the importer one file for each way of being unreadable and compares the start of the
// message with that cause's own sentence. The end of the test turns to a readable archive with
// entries that climb out, where the import succeeds and names what it left.
TEST_F (DawDawprojectForm, EachCauseOfAnUnreadableFileHasItsOwnSentence)
{
    using namespace dawproject_form_tests;
    const auto good = formProject (formTrack ("t1", "Kick"), {});
    QTEST_EXPECT_VALID_DAWPROJECT (good);
    // A valid archive, read back as bytes so that the Cut case can write its first half. Zip keeps
    // its list of entries at the end, which is why half the bytes lose that list while the start
    // still looks like a zip.
    const auto whole = formArchive (home().getChildFile ("whole.zip"), good, { { "audio/kick.wav", formWav() } });
    juce::MemoryBlock wholeBytes;
    ASSERT_TRUE (whole.loadFileAsData (wholeBytes));

    struct Case { const char* name; std::function<void (const juce::File&)> make; const char* cause; };
    const Case cases[] = {
        { "Text.dawproject", [] (const juce::File& f) { f.replaceWithText ("a letter, not a project"); }, "It is not a zip archive." },
        { "Cut.dawproject", [&] (const juce::File& f) { f.replaceWithData (wholeBytes.getData(), wholeBytes.getSize() / 2); },
          "Its zip archive is cut short or damaged: the archive's list of entries is missing." },
        { "Bare.dawproject", [] (const juce::File& f) {
              // Built by hand, as formArchive takes a project's XML and this archive must have
              // none. 11 is the length of the text; the stream does not copy it, which suits a
              // literal, and the builder takes ownership of the stream.
              juce::ZipFile::Builder b;
              b.addEntry (new juce::MemoryInputStream ("<MetaData/>", 11, false), 6, "metadata.xml", juce::Time());
              juce::FileOutputStream out (f);
              b.writeToStream (out, nullptr); },
          "The archive holds no project.xml." },
        { "Broken.dawproject", [] (const juce::File& f) { formArchive (f, "<Project version=\"1.0\"><Structure>"); },
          "Its project.xml does not parse as XML (" },
        { "Song.dawproject", [] (const juce::File& f) { formArchive (f, "<Song version=\"1.0\"/>"); },
          "Its project.xml is not a DAWproject description: its root element is <Song>, not <Project>." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = home().getChildFile (c.name);
        c.make (file);
        const auto folder = dawsession::freeFolderBeside (file);
        const auto result = dawsession::importDawproject (*engine, file, folder, nullptr);
        const auto start = juce::String::fromUTF8 ("couldn't read ") + c.name
                           + juce::String::fromUTF8 (" \xe2\x80\x94 is it a .dawproject? ") + c.cause;
        // Start and end are compared apart because the parse error's own text follows the opening
        // bracket in the Broken case. The closing full stop must be there for each cause.
        EXPECT_TRUE (result.getErrorMessage().startsWith (start)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().endsWith (".")) << result.getErrorMessage();
        // A failed import must leave no folder behind, not even an empty one.
        EXPECT_FALSE (folder.exists());
    }

    // An archive's media entry whose path leaves the folder is named, not unpacked.
    const auto naming = formProject (formTrack ("t1", "Kick"), "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/kick.wav")
                                     + formAudioClip (4.0, 2.0, "../escape.wav") + formAudioClip (8.0, 2.0, "audio/../../up.wav") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (naming);
    const auto climbing = formArchive (home().getChildFile ("Climbing.dawproject"), naming,
                                       { { "audio/kick.wav", formWav() }, { "../escape.wav", formWav() },
                                         { "audio/../../up.wav", formWav() } });
    dawsession::DawprojectImportReport report;
    const auto project = dawsession::freeFolderBeside (climbing);
    ASSERT_TRUE (dawsession::importDawproject (*engine, climbing, project, nullptr, &report).wasOk());
    // Both entries climb one level out: the first at once, the second by entering audio and going
    // up twice. They are reported under the names they bear in the archive, and they do not make
    // the import fail.
    EXPECT_EQ (report.skippedEntries, juce::StringArray ({ "../escape.wav", "audio/../../up.wav" }));
    EXPECT_FALSE (home().getChildFile ("escape.wav").exists());
    EXPECT_TRUE (project.getChildFile ("Imported/audio/kick.wav").existsAsFile());
}

// Four built-in devices and one absent plug-in go in, seven chain entries come out. The importer
// splits what one device of the chain cannot hold: each EQ band becomes its own entry, and gains
// without a matching field become utility entries placed before or after the device they belong
// to.
TEST_F (DawDawprojectForm, BuiltInDevicesBecomeTheChainsOwnWithTheirSettingsAndPlugInsNotHereAreNamed)
{
    using namespace dawproject_form_tests;

    auto real = [] (const char* tag, const char* unit, double value)
    {
        return juce::String ("<") + tag + " unit=\"" + unit + "\" value=\"" + juce::String (value) + "\"/>";
    };

    // Semitones are note numbers: 81 is 880 Hz, 105 is 3520 Hz.
    const auto devices = "<Devices>"
        "<Equalizer deviceName=\"EQ\" deviceRole=\"audioFX\" id=\"eq1\"><Enabled value=\"true\"/>"
          "<Band type=\"bell\">" + real ("Freq", "hertz", 1200.0) + real ("Gain", "decibel", -4.5) + real ("Q", "linear", 2.0) + "</Band>"
          "<Band type=\"highShelf\">" + real ("Freq", "semitones", 105.0) + real ("Gain", "decibel", 3.0) + real ("Q", "linear", 0.7)
          + "<Enabled value=\"false\"/></Band>" + real ("OutputGain", "decibel", -2.0) +
        "</Equalizer>"
        "<Compressor deviceName=\"Comp\" deviceRole=\"audioFX\" id=\"cp1\">"
          + real ("Attack", "seconds", 0.005) + real ("InputGain", "decibel", 2.0) + real ("OutputGain", "decibel", 1.5)
          + real ("Ratio", "linear", 3.0) + real ("Release", "seconds", 0.2) + real ("Threshold", "decibel", -20.0) +
        "</Compressor>"
        "<Vst3Plugin deviceName=\"Nowhere Verb\" deviceRole=\"audioFX\" deviceID=\"ABCDEF0123456789ABCDEF0123456789\" id=\"vs1\">"
          "<State path=\"plugins/verb.vstpreset\"/></Vst3Plugin>"
        "<NoiseGate deviceName=\"Gate\" deviceRole=\"audioFX\" id=\"gt1\">"
          + real ("Attack", "seconds", 0.002) + real ("Range", "decibel", -40.0) + real ("Ratio", "linear", 10.0)
          + real ("Release", "seconds", 0.05) + real ("Threshold", "decibel", -50.0) +
        "</NoiseGate>"
        "<Limiter deviceName=\"Limit\" deviceRole=\"audioFX\" id=\"lm1\">"
          + real ("InputGain", "decibel", 3.0) + real ("OutputGain", "decibel", -1.0) + real ("Release", "seconds", 0.3)
          + real ("Threshold", "decibel", -2.0) +
        "</Limiter>"
      "</Devices>";
    const auto xml = formProject (formTrack ("t1", "Bass", devices), {});
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Devices.dawproject"), xml, { { "plugins/verb.vstpreset", formWav (0.01) } });
    dawsession::DawprojectImportReport report;
    juce::File project;
    auto edit = importAndOpen (file, project, &report);
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (report.leftBehind, juce::StringArray ({ "Nowhere Verb (VST3) on Bass" }));

    auto* chain = formTrackNamed (*edit, "Bass")->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    juce::Array<juce::var> devicesMade;
    const auto stored = chain->getChainVar();
    ASSERT_TRUE (stored["entries"].isArray());
    // The chain also stores the track's fader as a gain entry, which no device in the file stands
    // for; it is left out so that the rest lines up with the expected rows.
    for (const auto& entry : *stored["entries"].getArray())
        if (entry["type"].toString() != "gain")
            devicesMade.add (entry);

    struct Expected { const char* type; std::vector<std::pair<const char*, juce::var>> fields; };
    // Units change on the way: times go from seconds to milliseconds (0.005 to 5), semitones to
    // hertz (440 * 2^((105 - 69) / 12) = 3520). The EQ's output gain follows its bands as a
    // utility, the compressor's input gain comes before it, and its output gain becomes makeup.
    // The limiter folds both gains in: 3 - 1 = 2 dB of gain, and the ceiling moves from -2 to -2 -
    // 1 = -3. An input at 0 dB leaves at -3 either way.
    const Expected expected[] = {
        { "eq", { { "shape", "peak" }, { "freq_hz", 1200.0 }, { "gain_db", -4.5 }, { "q", 2.0 }, { "enabled", true } } },
        { "eq", { { "shape", "high_shelf" }, { "freq_hz", 3520.0 }, { "gain_db", 3.0 }, { "q", 0.7 }, { "enabled", false } } },
        { "utility", { { "gain_db", -2.0 } } },
        { "utility", { { "gain_db", 2.0 } } },
        { "comp", { { "threshold_db", -20.0 }, { "ratio", 3.0 }, { "attack_ms", 5.0 }, { "release_ms", 200.0 }, { "makeup_db", 1.5 } } },
        { "gate", { { "threshold_db", -50.0 }, { "ratio", 10.0 }, { "attack_ms", 2.0 }, { "release_ms", 50.0 }, { "range_db", -40.0 } } },
        { "limiter", { { "gain_db", 2.0 }, { "ceiling_dbtp", -3.0 }, { "release_ms", 300.0 } } },
    };

    ASSERT_EQ (devicesMade.size(), (int) std::size (expected)) << juce::JSON::toString (chain->getChainVar());
    for (int i = 0; i < devicesMade.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (juce::String (i) + " " + e.type);
        EXPECT_EQ (devicesMade[i]["type"].toString(), e.type);
        for (const auto& [key, value] : e.fields)
        {
            // Names and switches must match exactly and are compared as text; numbers get a
            // tolerance, having passed through text and unit conversion.
            if (value.isString() || value.isBool())
                EXPECT_EQ (devicesMade[i][key].toString(), value.toString()) << key;
            else
                EXPECT_NEAR ((double) devicesMade[i][key], (double) value, 1.0e-6) << key;
        }
    }
}

// Four automated targets cover linear and held interpolation. Positions in the file are beats,
// read back here mostly in seconds, and values move to the engine's own scales: gain to decibels,
// pan from 0..1 to -1..1, mute to 0 or 1.
TEST_F (DawDawprojectForm, VolumePanAndTempoAutomationBecomeCurvesWithTheirInterpolation)
{
    using namespace dawproject_form_tests;

    const auto channel = juce::String ("<Mute value=\"false\" id=\"m1\"/><Pan unit=\"normalized\" value=\"0.5\" id=\"p1\"/>"
                                       "<Volume unit=\"linear\" value=\"1\" id=\"v1\"/>");
    const auto lanes = juce::String (
        "<Lanes track=\"t1\" id=\"l1\">"
          "<Points unit=\"linear\" id=\"a1\"><Target parameter=\"v1\"/>"
            "<RealPoint time=\"0\" value=\"1\" interpolation=\"linear\"/><RealPoint time=\"4\" value=\"0.5\" interpolation=\"linear\"/></Points>"
          "<Points unit=\"normalized\" id=\"a2\"><Target parameter=\"p1\"/>"
            "<RealPoint time=\"0\" value=\"0.25\" interpolation=\"hold\"/><RealPoint time=\"2\" value=\"1\" interpolation=\"linear\"/>"
            "<RealPoint time=\"6\" value=\"0.5\" interpolation=\"linear\"/></Points>"
          "<Points id=\"a3\"><Target parameter=\"m1\"/><BoolPoint time=\"0\" value=\"false\"/><BoolPoint time=\"2\" value=\"true\"/></Points>"
        "</Lanes>");
    const auto tempo = juce::String ("<TempoAutomation unit=\"bpm\" id=\"ta\"><Target parameter=\"tempo\"/>"
                                     "<RealPoint time=\"0\" value=\"120\" interpolation=\"hold\"/>"
                                     "<RealPoint time=\"8\" value=\"120\" interpolation=\"linear\"/>"
                                     "<RealPoint time=\"16\" value=\"90\" interpolation=\"hold\"/></TempoAutomation>");
    const auto xml = formProject (formTrack ("t1", "Keys", channel), lanes, tempo);
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Moves.dawproject"), xml);
    dawsession::DawprojectImportReport report;
    juce::File project;
    auto edit = importAndOpen (file, project, &report);
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (report.leftBehind.isEmpty()) << report.leftBehind.joinIntoString ("; ");

    // The tempo: held at 120 for two bars, then a ramp down to 90 over the next two.
    auto& tempos = edit->tempoSequence;
    // 3.9 s is beat 7.8, just before the ramp begins at beat 8.
    EXPECT_NEAR (tempos.getBpmAt (te::TimePosition::fromSeconds (3.9)), 120.0, 1.0e-6);
    // Beat 12 is halfway along the ramp. Its time is asked from the tempo sequence, because from
    // beat 8 on the beats grow longer than 0.5 s. The wide bounds leave the exact shape of the
    // ramp open and still fail if the tempo stays at 120 or jumps to 90.
    const auto rampMiddle = tempos.toTime (te::BeatPosition::fromBeats (12.0)).inSeconds();
    EXPECT_GT (tempos.getBpmAt (te::TimePosition::fromSeconds (rampMiddle)), 91.0);
    EXPECT_LT (tempos.getBpmAt (te::TimePosition::fromSeconds (rampMiddle)), 119.0);
    EXPECT_NEAR (tempos.getBpmAt (tempos.toTime (te::BeatPosition::fromBeats (17.0))), 90.0, 1.0e-6);

    // The volume on the fader's lane in dB, the pan on the track's pan curve; times are the
    // beats' times at 120 BPM.
    auto* keys = formTrackNamed (*edit, "Keys");
    auto* chain = keys->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    const auto volume = chain->lanePoints ("gain.gain_db");
    // At least two, not exactly two: a ramp in gain is a curve in decibels and may need points in
    // between. The ends are fixed: gain 1 is 0 dB at beat 0, gain 0.5 is 20 * log10 (0.5) =
    // -6.0206 dB at beat 4, which is 2 s.
    ASSERT_GE (volume.size(), 2u);
    EXPECT_NEAR (volume.front().time, 0.0, 1.0e-6);
    EXPECT_NEAR (volume.front().value, 0.0, 1.0e-4);
    EXPECT_NEAR (volume.back().time, 2.0, 1.0e-6);
    EXPECT_NEAR (volume.back().value, -6.0206, 1.0e-3);

    // The ramp is in gain, as the unit "linear" says: halfway it is at gain 0.75 (-2.5 dB),
    // not at the -3.0 dB a ramp in decibels would give.
    for (const auto& [seconds, gain] : { std::pair { 0.5, 0.875 }, std::pair { 1.0, 0.75 }, std::pair { 1.5, 0.625 } })
    {
        float played = 0.0f;
        ASSERT_TRUE (chain->playedLaneValue ("gain.gain_db", seconds, played));
        // 0.25 dB is tight enough to tell the two ramps apart at each point. They are closest at
        // 0.5 s, where gain 0.875 is -1.16 dB and a ramp in decibels would be at -1.51.
        EXPECT_NEAR (played, juce::Decibels::gainToDecibels (gain), 0.25) << seconds << " s";
    }

    auto& pan = keys->getVolumePlugin()->panParam->getCurve();
    struct At { double seconds; float value; };
    // Normalised pan p becomes 2p - 1: 0.25 is -0.5, 1 stays 1, 0.5 is the centre at 0. The first
    // point holds until beat 2 (1.0 s), so 0.99 s still reads -0.5; from there the line falls to 0
    // at beat 6 (3.0 s), passing 0.5 at 2.0 s. After the last point the value stays.
    const At heard[] = { { 0.0, -0.5f }, { 0.5, -0.5f }, { 0.99, -0.5f }, { 1.0, 1.0f }, { 2.0, 0.5f }, { 3.0, 0.0f }, { 4.0, 0.0f } };
    for (const auto& at : heard)
        EXPECT_NEAR (pan.getValueAt (te::TimePosition::fromSeconds (at.seconds)), at.value, 0.01) << at.seconds << " s";

    // The mute: off until beat 2, then on, held (no ramp between).
    auto mute = keys->getVolumePlugin()->getAutomatableParameterByID ("mute");
    ASSERT_NE (mute, nullptr);
    const At muted[] = { { 0.0, 0.0f }, { 0.5, 0.0f }, { 0.99, 0.0f }, { 1.0, 1.0f }, { 3.0, 1.0f } };
    for (const auto& at : muted)
        EXPECT_NEAR (mute->getCurve().getValueAt (te::TimePosition::fromSeconds (at.seconds)), at.value, 1.0e-4) << at.seconds << " s";
}

// Checks note details in the model and again in the events played from it. The second Lead clip
// has no notes of its own, just a reference to the id of the first clip's, and must come out equal
// but independent.
TEST_F (DawDawprojectForm, NotesKeepTheirChannelAndReleaseAndAnAliasClipArrivesAsItsOwnCopy)
{
    using namespace dawproject_form_tests;

    const auto xml = formProject (formTrack ("t1", "Lead", {}, "notes") + formTrack ("t2", "Pad", {}, "notes"),
        "<Lanes track=\"t1\" id=\"l1\"><Clips id=\"k1\">"
          "<Clip time=\"0\" duration=\"4\" name=\"Riff\"><Notes id=\"shared\">"
            "<Note time=\"0\" duration=\"1\" channel=\"9\" key=\"36\" vel=\"1\" rel=\"0.5\"/>"
            "<Note time=\"1\" duration=\"1\" channel=\"9\" key=\"38\" vel=\"0.5\"/></Notes></Clip>"
          "<Clip time=\"4\" duration=\"4\" name=\"Riff again\" reference=\"shared\"/>"
        "</Clips></Lanes>"
        "<Lanes track=\"t2\" id=\"l2\"><Clips id=\"k2\"><Clip time=\"0\" duration=\"4\" name=\"Mixed\"><Notes id=\"n2\">"
            "<Note time=\"0\" duration=\"1\" channel=\"2\" key=\"60\" vel=\"0.8\"/>"
            "<Note time=\"0\" duration=\"1\" channel=\"3\" key=\"64\" vel=\"0.8\"/></Notes></Clip></Clips></Lanes>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Notes.dawproject"), xml);
    dawsession::DawprojectImportReport report;
    juce::File project;
    auto edit = importAndOpen (file, project, &report);
    ASSERT_NE (edit, nullptr);

    auto* lead = formTrackNamed (*edit, "Lead");
    ASSERT_EQ (lead->getClips().size(), 2);
    for (auto* clip : lead->getClips())
    {
        auto* midi = dynamic_cast<te::MidiClip*> (clip);
        ASSERT_NE (midi, nullptr);
        // The file counts channels from 0, the engine from 1, so 9 becomes 10. Velocities go from
        // 0..1 to 0..127: 1 gives 127, 0.5 gives 63.5, rounded to 64, and a note without a release
        // velocity gets 0.
        EXPECT_EQ (midi->getSequence().getMidiChannel(), 10);
        ASSERT_EQ (midi->getSequence().getNumNotes(), 2);
        EXPECT_EQ (midi->getSequence().getNotes()[0]->getVelocity(), 127);
        EXPECT_EQ (midi->getSequence().getNotes()[0]->getReleaseVelocity(), 64);
        EXPECT_EQ (midi->getSequence().getNotes()[1]->getReleaseVelocity(), 0);
    }

    // As played: on channel 10, the first note ending with its release velocity.
    {
        constexpr double rate = 48000.0;
        te::TrackMidiSequence played;
        played.addClip (*dynamic_cast<te::MidiClip*> (lead->getClips()[0]), edit->tempoSequence, rate);
        played.finalise();
        te::MidiMessageArray block;
        // One block of 2 s, 96000 samples, covers both notes, which end at beats 1 and 2 (0.5 and
        // 1.0 s). The two note-offs come out in that order.
        played.addEventsForBlock (0, (int) (2.0 * rate), rate, block);
        juce::Array<int> offVelocities;
        for (auto& m : block)
        {
            EXPECT_EQ (m.message.getChannel(), 10);
            if (m.message.isNoteOff())
                offVelocities.add (m.message.getVelocity());
        }
        EXPECT_EQ (offVelocities, juce::Array<int> ({ 64, 0 }));
    }

    // The copy is the alias's own: changing one clip's notes leaves the other's.
    auto* first = dynamic_cast<te::MidiClip*> (lead->getClips()[0]);
    auto* second = dynamic_cast<te::MidiClip*> (lead->getClips()[1]);
    first->getSequence().getNotes()[0]->setNoteNumber (40, nullptr);
    // The pitch was 36 in both; if the clips shared their notes, the change to 40 would show here.
    EXPECT_EQ (second->getSequence().getNotes()[0]->getNoteNumber(), 36);

    auto* pad = dynamic_cast<te::MidiClip*> (formTrackNamed (*edit, "Pad")->getClips()[0]);
    ASSERT_NE (pad, nullptr);
    // The clip plays on one channel, though its notes lie on 2 and 3 in the file. It takes the
    // first note's, 2 + 1 = 3, and the report must say so, because the other note changes channel.
    EXPECT_EQ (pad->getSequence().getMidiChannel(), 3);

    EXPECT_TRUE (report.notes.contains ("1 clip that shares another's content arrived with its own copy: editing one does not "
                                        "change the other")) << report.notes.joinIntoString ("\n");
    EXPECT_TRUE (report.notes.contains ("the notes of \"Mixed\" on Pad are on 2 MIDI channels and play on channel 3"))
        << report.notes.joinIntoString ("\n");
}

// The counterpart of the absent plug-in above: here the plug-in can be loaded, but its state
// cannot. The device must still arrive, with a note in the report and nothing listed as left
// behind.
TEST_F (DawDawprojectForm, APlugInInstalledHereIsHostedAndAStateItCannotTakeIsSaid)
{
    using namespace dawproject_form_tests;
    juce::OwnedArray<juce::PluginDescription> found;
    if (auto* format = engine->getPluginManager().findFormat ("VST3"))
        format->findAllTypesForFile (found, qtest::testPluginsDir().getChildFile ("QTestGain.vst3").getFullPathName());
    // Leaving here also keeps the code below from dereferencing getFirst, which is null for an
    // empty array.
    if (found.isEmpty())
        GTEST_SKIP() << "the test plug-in QTestGain was not built";
    // Registered by hand in place of a scan. The Vst3Plugin element below carries no deviceID, so
    // the name is what connects it to this entry.
    engine->getPluginManager().knownPluginList.addType (*found.getFirst());

    const auto xml = formProject (formTrack ("t1", "Bass", "<Devices><Vst3Plugin deviceName=\"QTestGain\" deviceRole=\"audioFX\" "
                                                           "id=\"vs1\"><State path=\"plugins/gain.vstpreset\"/></Vst3Plugin></Devices>"), {});
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    // WAV bytes under a preset's name: the archive entry exists, but it is not a VST3 preset.
    const auto file = formArchive (home().getChildFile ("Hosted.dawproject"), xml, { { "plugins/gain.vstpreset", formWav (0.01) } });

    dawsession::DawprojectImportReport report;
    juce::File project;
    auto edit = importAndOpen (file, project, &report);
    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (report.leftBehind.isEmpty()) << report.leftBehind.joinIntoString ("; ");

    int hosted = 0;
    for (auto* plugin : formTrackNamed (*edit, "Bass")->pluginList)
        hosted += plugin->getName() == "QTestGain" ? 1 : 0;
    EXPECT_EQ (hosted, 1);
    EXPECT_TRUE (report.notes.contains ("QTestGain on Bass is hosted with its own settings: the file's state for it could not be read"))
        << report.notes.joinIntoString ("\n");
}

// Media beside the file must exist, be readable audio whose chunks fit the file, and stay within
// the import's budget. Each refused file here fails one of the last two conditions, and the report
// keeps such files apart from the missing ones.
TEST_F (DawDawprojectForm, MediaBesideTheFileAreJudgedAndBudgetedAsTheArchivesOwnAre)
{
    using namespace dawproject_form_tests;

    // Beside the file: two good takes, chunks that claim gigabytes, and a file of no audio.
    const auto songs = folderInHome ("Judged");
    ASSERT_TRUE (songs.getChildFile ("vox.wav").replaceWithData (formWav().getData(), formWav().getSize()));
    ASSERT_TRUE (songs.getChildFile ("pad.wav").replaceWithData (formWav().getData(), formWav().getSize()));
    // The claimed sizes are 2 GiB and 16 bytes short of 4 GiB. Held in a signed 32-bit number they
    // would turn negative (-2147483648 and -16) and pass a plain comparison with the file's
    // length.
    qtest::writeWavWithLyingChunk (songs.getChildFile ("bext.wav"), "bext", 0x80000000u);
    qtest::writeWavWithLyingChunk (songs.getChildFile ("list.wav"), "LIST", 0xfffffff0u);
    ASSERT_TRUE (songs.getChildFile ("notes.wav").replaceWithText ("no audio here"));

    struct Case { const char* path; const char* why; };
    const Case refused[] = {
        { "bext.wav", "\"bext\" chunk runs past the end" },
        { "list.wav", "\"LIST\" chunk runs past the end" },
        { "notes.wav", "" },
        { "pad.wav", "past what the import may copy" },
    };

    juce::String clips;
    double at = 0.0;
    // pad.wav comes last, so vox.wav takes its share of the budget first. The clips start at beats
    // 0, 2, 4, 6 and 8, each 1 beat long.
    for (const auto* path : { "vox.wav", "bext.wav", "list.wav", "notes.wav", "pad.wav" })
    {
        clips << formAudioClip (at, 1.0, path, true);
        at += 2.0;
    }

    const auto xml = formProject (formTrack ("t1", "Vox"), "<Clips track=\"t1\" id=\"k1\">" + clips + "</Clips>");
    const auto file = formArchive (songs.getChildFile ("Judged.dawproject"), xml);

    // Room for one good take: the second goes past the budget.
    const auto budgetBefore = dawsession::dawprojectUnpackLimit;
    // vox.wav uses 1 of the 1.5 file sizes; the half left is too little for pad.wav, which is as
    // large.
    dawsession::dawprojectUnpackLimit = (juce::int64) formWav().getSize() * 3 / 2;
    dawsession::DawprojectImportReport report;
    juce::File project;
    {
        auto edit = importAndOpen (file, project, &report);
        // The limit is a global that outlives this test. It goes back before the assertion, since
        // a failing ASSERT returns at once and would skip anything after it.
        dawsession::dawprojectUnpackLimit = budgetBefore;
        ASSERT_NE (edit, nullptr);
    }

    EXPECT_TRUE (report.missingMedia.isEmpty()) << report.missingMedia.joinIntoString (", ");
    ASSERT_EQ (report.refusedMedia.size(), (int) std::size (refused)) << report.refusedMedia.joinIntoString ("; ");
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.path);
        const auto said = report.refusedMedia.joinIntoString ("; ");
        EXPECT_TRUE (said.contains (juce::String (c.path) + " (" )) << said;
        EXPECT_TRUE (said.contains (c.why)) << said;
        EXPECT_FALSE (project.getChildFile ("Imported/external").getChildFile (c.path).exists()) << "not copied";
    }

    const auto copied = project.getChildFile ("Imported/external/vox.wav");
    ASSERT_TRUE (copied.existsAsFile());
    EXPECT_EQ (copied.getSize(), (juce::int64) formWav().getSize());
    // One file in all: no part of a refused one may stay, even elsewhere in the folder.
    EXPECT_EQ (project.getChildFile ("Imported").findChildFiles (juce::File::findFiles, true).size(), 1);
}

// The far clips come in at beats 40000 and 131072, so the edit is over 65536 s long while Vox ends
// at beat 8. Both the range chosen for the freeze and the file written from it are measured.
TEST_F (DawDawprojectForm, AFreezeOfAShortTrackBesideFarOutClipsBroughtInRendersItsOwnSpan)
{
    using namespace dawproject_form_tests;

    // Another program's project holds a clip 65 536 s out on one track (and 20 000 s out on
    // another): freezing the 4-s track beside them writes its 4 s, not the edit's length.
    const auto xml = formProject (formTrack ("t1", "Vox") + formTrack ("t2", "Far") + formTrack ("t3", "Farther"),
                                  "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 8.0, "audio/vox.wav") + "</Clips>"
                                  "<Clips track=\"t2\" id=\"k2\">" + formAudioClip (40000.0, 2.0, "audio/far.wav") + "</Clips>"
                                  "<Clips track=\"t3\" id=\"k3\">" + formAudioClip (131072.0, 2.0, "audio/far.wav") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("FarOut.dawproject"), xml,
                                   { { "audio/vox.wav", formWav (4.0) }, { "audio/far.wav", formWav() } });
    juce::File project;
    auto edit = importAndOpen (file, project);
    ASSERT_NE (edit, nullptr);
    // Without this length the rest would prove nothing, as a render of the whole edit would be
    // short too.
    ASSERT_GE (edit->getLength().inSeconds(), 65536.0) << "the far clip came in where it lies";

    auto* vox = formTrackNamed (*edit, "Vox");
    ASSERT_NE (vox, nullptr);
    const auto range = te::track_freeze::freezeContentRange (*vox, te::FreezeType::individualFreeze);
    EXPECT_NEAR (range.getStart().inSeconds(), 0.0, 1.0e-6);
    EXPECT_NEAR (range.getEnd().inSeconds(), 4.0, 1.0e-6);

    te::track_freeze::FreezeRender render;
    ASSERT_TRUE (te::track_freeze::freezeTrack (*vox, te::FreezeType::individualFreeze, &render)) << render.error;
    const auto frozen = te::track_freeze::getFreezeFile (*vox);
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; true has it deleted also when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (frozen.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
    // A tail may follow the content, up to the cap, so the length is checked as a range and not as
    // one number.
    EXPECT_GE (seconds, 4.0 - 0.01);
    EXPECT_LE (seconds, 4.0 + te::track_freeze::freezeTailCapSeconds) << "never the edit's end";
    // Even mono 16-bit audio at 44.1 kHz would take 65536 * 44100 * 2 bytes, about 5.8 GB, for the
    // edit's full length.
    EXPECT_LT (frozen.getSize(), (juce::int64) 64 * 1024 * 1024);
}
