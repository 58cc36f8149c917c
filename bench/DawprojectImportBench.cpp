// Importing a DAWproject file of 64 tracks and 2000 clips (audio clips of the archive's
// WAVs and note clips, with volumes, pans, an equaliser and a compressor on each track)
// into a new project, against loading the edit that import writes. Both sides must give an
// edit with the same tracks and clips.
#include "bench/Compare.h"
#include "bench/TreeCompare.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawprojectImport.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

namespace dawproject_import_bench
{
    namespace te = tracktion::engine;

    // Clip c belongs to track c % trackCount. Since 2000 = 31 * 64 + 16, tracks 0 to 15 get 32
    // clips and the rest get 31. projectXml() builds the file from these two numbers and
    // sameEdit() checks the import against them.
    constexpr int trackCount = 64, clipCount = 2000;

    // The folder is made on the first call and shared by the archive, the tone, the kept project
    // and the numbered imports.
    juce::File folder()
    {
        static auto f = qtest::makeTempFolder ("quorvel-dawproject-bench");
        return f;
    }

    // The native nodes are registered once, on the first call and before the engine is handed out,
    // so no import or load here runs without them.
    te::Engine& engine()
    {
        static te::Engine e ("QuorvelDawprojectBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    juce::File archive()    { return folder().getChildFile ("Big.dawproject"); }
    juce::File kept()       { return folder().getChildFile ("Kept project"); }

    // Holds the edit of the latest loadIt() so that sameEdit() can read it after the timing. The
    // tear-down empties it while the engine still exists.
    std::unique_ptr<te::Edit>& loadedEdit()
    {
        static std::unique_ptr<te::Edit> e;
        return e;
    }

    // Even tracks are audio and odd ones notes. The Clips elements find their track by its id
    // ("t5"), so the ids in both loops must match, as must the WAV paths and the entry names
    // setUp() gives the archive.
    juce::String projectXml()
    {
        juce::MemoryOutputStream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1.0\"><Application name=\"bench\" version=\"1\"/>"
               "<Transport><Tempo unit=\"bpm\" value=\"120\"/><TimeSignature numerator=\"4\" denominator=\"4\"/></Transport><Structure>";

        for (int t = 0; t < trackCount; ++t)
            xml << "<Track contentType=\"" << (t % 2 == 0 ? "audio" : "notes") << "\" loaded=\"true\" id=\"t" << t << "\" name=\"Track "
                << t << "\"><Channel audioChannels=\"2\" role=\"regular\" id=\"c" << t << "\"><Devices>"
                   "<Equalizer deviceName=\"EQ\" deviceRole=\"audioFX\" id=\"e" << t << "\"><Band type=\"bell\">"
                   "<Freq unit=\"hertz\" value=\"1000\"/><Gain unit=\"decibel\" value=\"-3\"/><Q unit=\"linear\" value=\"1\"/></Band></Equalizer>"
                   "<Compressor deviceName=\"Comp\" deviceRole=\"audioFX\" id=\"k" << t << "\"><Ratio unit=\"linear\" value=\"3\"/>"
                   "<Threshold unit=\"decibel\" value=\"-20\"/></Compressor></Devices>"
                   "<Pan unit=\"normalized\" value=\"0.4\"/><Volume unit=\"linear\" value=\"0.5\"/></Channel></Track>";

        xml << "</Structure><Arrangement id=\"arrangement\"><Lanes timeUnit=\"beats\" id=\"top\">";

        for (int t = 0; t < trackCount; ++t)
        {
            xml << "<Clips track=\"t" << t << "\" id=\"clips" << t << "\">";
            // Stepping by trackCount deals the clips out in turn: track 3 takes clips 3, 67, 131
            // and so on.
            for (int c = t; c < clipCount; c += trackCount)
            {
                // The whole-number division gives the clip's place within its track, so clip 131
                // is number 2 of track 3 and starts at beat 8. Clips start four beats apart and
                // last two or four, so none overlap.
                const auto beat = juce::String ((c / trackCount) * 4);
                // At 120 bpm the two beats of an audio clip last one second, the length declared
                // for its WAV.
                if (t % 2 == 0)
                    xml << "<Clip time=\"" << beat << "\" duration=\"2\"><Audio channels=\"1\" sampleRate=\"44100\" duration=\"1\">"
                           "<File path=\"audio/t" << t << ".wav\"/></Audio></Clip>";
                else
                    xml << "<Clip time=\"" << beat << "\" duration=\"4\"><Notes>"
                           "<Note time=\"0\" duration=\"1\" channel=\"0\" key=\"60\" vel=\"0.8\"/>"
                           "<Note time=\"1\" duration=\"1\" channel=\"0\" key=\"64\" vel=\"0.8\"/>"
                           "<Note time=\"2\" duration=\"1\" channel=\"0\" key=\"67\" vel=\"0.8\"/></Notes></Clip>";
            }
            xml << "</Clips>";
        }

        xml << "</Lanes></Arrangement></Project>";
        return xml.toString();
    }

    void setUp()
    {
        const auto wav = folder().getChildFile ("tone.wav");
        qtest::audio::write (wav, qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0, 1), 44100.0, 16);

        juce::ZipFile::Builder builder;
        const auto text = projectXml();
        // The builder owns the stream, which keeps its own copy of the text.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6, "project.xml",
                          juce::Time::getCurrentTime());
        // Only the even tracks refer to a WAV. Each gets its own entry of the same tone, stored
        // uncompressed (level 0).
        for (int t = 0; t < trackCount; t += 2)
            builder.addFile (wav, 0, "audio/t" + juce::String (t) + ".wav");

        // A FileOutputStream appends to a file that exists, so an older archive has to go first.
        archive().deleteFile();
        juce::FileOutputStream out (archive());
        builder.writeToStream (out, nullptr);
        // The import below reads the archive while this stream is still open, so the buffered
        // bytes must reach the disk before it.
        out.flush();

        kept().deleteRecursively();
        dawsession::importDawproject (engine(), archive(), kept(), nullptr);
    }

    /** Each import goes into a new folder (the import refuses a folder that holds a
        project); the last one is the one compared. */
    int importsMade = 0;
    juce::File lastImported;

    // Numbers start at 1 and are never reused, which lets the tear-down find each folder again by
    // counting up to importsMade.
    void importIt()
    {
        lastImported = folder().getChildFile ("Imported project " + juce::String (++importsMade));
        juce::StringArray names;
        dawsession::importDawproject (engine(), archive(), lastImported, &names);
    }

    void loadIt()
    {
        // The new edit is loaded before the assignment destroys the previous one, so from the
        // second run on this also includes freeing an edit.
        loadedEdit() = te::loadEditFromFile (engine(), kept().getChildFile ("session.tracktionedit"));
    }

    /** The import's edit (read back from its file) and the loaded one hold the same tracks
        and clips, and as many as the file has. */
    benchcmp::SameResult sameEdit()
    {
        auto fromImport = te::loadEditFromFile (engine(), lastImported.getChildFile ("session.tracktionedit"));
        // Both edits are dereferenced below, so a failed load has to end the check here.
        if (fromImport == nullptr || loadedEdit() == nullptr)
            return benchcmp::SameResult().differ ("an edit did not load");

        // Agreement is decided by totals: the import against the file's constants first, then the
        // loaded edit against the import.
        int tracks = 0, clips = 0;
        for (auto* t : te::getAudioTracks (*fromImport))
        {
            ++tracks;
            clips += t->getClips().size();
        }

        auto result = benchcmp::SameResult::agree().figure ("tracks", tracks).figure ("clips", clips);
        if (tracks != trackCount || clips != clipCount)
            return result.differ ("the import made " + std::to_string (tracks) + " tracks and " + std::to_string (clips) + " clips");

        int loadedClips = 0;
        for (auto* t : te::getAudioTracks (*loadedEdit()))
            loadedClips += t->getClips().size();
        if (loadedClips != clips || te::getAudioTracks (*loadedEdit()).size() != tracks)
            return result.differ ("the loaded edit holds " + std::to_string (loadedClips) + " clips");

        return result;
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "dawproject_import_64_tracks_2000_clips_vs_edit_load", setUp, importIt, loadIt, 5 };
        c.sameResult = sameEdit;
        // The edit is released before the engine that it was loaded with, and the import folders
        // are then removed.
        c.tearDown = []
        {
            loadedEdit().reset();
            for (int i = 1; i <= importsMade; ++i)
                folder().getChildFile ("Imported project " + juce::String (i)).deleteRecursively();
        };
        return c;
    }

    // Runs during static initialisation. It only hands over function pointers, so the engine and
    // the temporary folder are not created until setUp() runs.
    const bool registered = benchcmp::add (comparison());
}
