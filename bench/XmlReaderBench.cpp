// The project's XML reader (libexpat) against the reading it replaced (the old nesting
// guard's walk, then JUCE's reader): opening an edit file of 200 tracks of 2000 MIDI clips
// each into its state, and reading the 40 MB project.xml of a DAWproject archive. Goal: no
// slower (ratio at most 1.0), with the same tree.
#include "bench/Compare.h"
#include "bench/BenchProjectEdit.h"
#include "bench/OldXmlGuard.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/io/SafeParse.h"
#include "engine/io/SurrogatePairs.h"
#include "engine/io/XmlWriter.h"
#include "engine/io/dawproject/DAWproject.h"
#include "engine/model/Edit.h"
#include "tests/support/TempHome.h"

namespace xml_reader_bench
{
    namespace te = tracktion::engine;

    // Together these make 400,000 clips, the number sameEdit demands.
    constexpr int trackCount = 200, clipCount = 2000;
    // This is 41,943,040 bytes, a floor and not an exact size: projectXml stops growing at the
    // first lane that reaches it.
    constexpr size_t projectXmlBytes = 40 * 1024 * 1024;

    // The name is made once and shared by both comparisons. The directory is created again on each
    // call because tidy may have removed it after the comparison before, and the next one would
    // then have nowhere to write.
    juce::File folder()
    {
        static auto f = qtest::makeTempFolder ("quorvel-xml-reader-bench");
        f.createDirectory();
        return f;
    }

    /** Once a comparison is done with its files: the folder goes when nothing is left in it. */
    void tidy (const juce::File& file)
    {
        // The file has to go before the children are counted, or the folder would never look
        // empty. While the other comparison still has files here, the count is above zero and the
        // folder stays.
        file.deleteFile();
        if (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            folder().deleteFile();
    }

    // Built on first use and not during static initialisation. The second static is initialised
    // after the engine and only once, so the native nodes are registered a single time however
    // often this is called.
    te::Engine& engine()
    {
        static te::Engine e ("QuorvelXmlReaderBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    const te::ProjectItemID editID { 1, 1 };

    juce::File editFile()   { return folder().getChildFile ("Big.tracktionedit"); }
    juce::File archive()    { return folder().getChildFile ("Big.dawproject"); }

    // The four holders keep what the last run of each side read, so that the comparison can look
    // at it after the runs. Each tearDown empties its pair, since the trees are large.
    juce::ValueTree& ourTree()      { static juce::ValueTree t; return t; }
    juce::ValueTree& theirTree()    { static juce::ValueTree t; return t; }
    std::unique_ptr<juce::XmlElement>& ourXml()     { static std::unique_ptr<juce::XmlElement> x; return x; }
    std::unique_ptr<juce::XmlElement>& theirXml()   { static std::unique_ptr<juce::XmlElement> x; return x; }

    /** What the program read outside XML with before: the guard's walk, then JUCE's reader,
        then the joining of surrogate references the guard found. */
    std::unique_ptr<juce::XmlElement> oldRead (const juce::String& text)
    {
        // The pointer looks into the storage of text, so it is good only while text lives
        // unchanged. The guard reports surrogate references through its last argument, and text it
        // refuses gives null.
        const auto* p = text.toRawUTF8();
        bool surrogateReferences = false;
        if (bench_old_xml_guard::scanXml (p, std::strlen (p), surrogateReferences).failed())
            return {};

        // Joining needs a parsed tree, so it comes after the parse, and it is skipped when the
        // guard saw no such reference. A failed parse is passed on as null.
        auto xml = juce::parseXML (text);
        if (xml != nullptr && surrogateReferences)
            te::surrogates::joinIn (*xml);
        return xml;
    }

    //==============================================================================
    /** An edit file as the program saves it, of 200 tracks of 2000 MIDI clips: a small edit
        saved for real gives the track and clip states that are copied. */
    void makeEdit()
    {
        const auto small = folder().getChildFile ("Small.tracktionedit");
        benchprojects::saveProjectEdit (engine(), small, 1, 1);
        auto state = te::safeParseValueTree (small);

        // The first MIDICLIP found two levels down becomes the clip template and its parent the
        // track template. The isValid test makes later matches leave both alone.
        juce::ValueTree trackTemplate, clipTemplate;
        for (const auto& child : state)
            for (const auto& grandChild : child)
                if (grandChild.hasType ("MIDICLIP") && ! trackTemplate.isValid())
                {
                    trackTemplate = child;
                    clipTemplate = grandChild;
                }

        jassert (trackTemplate.isValid());
        // The index is taken before the removal, so that the copies go in where the template
        // stood.
        const auto at = state.indexOf (trackTemplate);
        state.removeChild (trackTemplate, nullptr);
        // The clip is taken out of the track template so that each copy starts without it. Both
        // nodes live on after removal because the ValueTree handles still refer to them.
        trackTemplate.removeChild (clipTemplate, nullptr);

        // One counter serves tracks and clips, so no two copies share an id. Each track uses 2001
        // of them, which makes the range 100000 to 500199.
        int nextID = 100000;
        // Counts down because each track is inserted at the same index and pushes the earlier ones
        // along: Track 200 goes in first and Track 1 last, which leaves them in rising order.
        for (int t = trackCount; --t >= 0;)
        {
            auto track = trackTemplate.createCopy();
            track.setProperty ("name", "Track " + juce::String (t + 1), nullptr);
            track.setProperty ("id", nextID++, nullptr);

            for (int c = 0; c < clipCount; ++c)
            {
                auto clip = clipTemplate.createCopy();
                clip.setProperty ("name", "Clip " + juce::String (c), nullptr);
                clip.setProperty ("start", c * 2.0, nullptr);
                clip.setProperty ("id", nextID++, nullptr);
                track.appendChild (clip, nullptr);
            }

            state.addChild (track, at, nullptr);
        }

        te::xml::writeTo (state, editFile());
    }

    void openOurs()
    {
        ourTree() = te::loadEditFromFile (engine(), editFile(), editID);
    }

    void openTheirs()
    {
        // As the edit loader read the file before: its bytes as a string, the guard, JUCE's reader.
        juce::MemoryBlock data;
        editFile().loadFileAsData (data);
        auto xml = oldRead (data.toString());
        // A failed read stores an invalid tree in place of an earlier result, and sameEdit reports
        // that.
        theirTree() = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    benchcmp::SameResult sameEdit()
    {
        auto r = benchcmp::SameResult::agree().figure ("bytes", (double) editFile().getSize());
        if (! theirTree().isValid() || ! ourTree().isValid())
            return r.differ ("a side read no edit");

        // Clips are counted as well as compared, because two readers that dropped the same clips
        // would still agree with each other.
        int clips = 0;
        for (const auto& track : ourTree())
            for (const auto& clip : track)
                clips += clip.hasType ("MIDICLIP") ? 1 : 0;
        r.figure ("clips", clips);

        if (clips != trackCount * clipCount)
            return r.differ ("the edit holds " + std::to_string (clips) + " clips");
        if (! ourTree().isEquivalentTo (theirTree()))
            return r.differ ("the readers read different trees");
        return r;
    }

    benchcmp::Comparison editComparison()
    {
        benchcmp::Comparison c { "edit_open_200x2000_ms", makeEdit, openOurs, openTheirs, 3 };
        c.sameResult = sameEdit;
        // The small edit is deleted before tidy runs, as tidy removes the folder only when nothing
        // else is left in it.
        c.tearDown = [] { ourTree() = {}; theirTree() = {}; folder().getChildFile ("Small.tracktionedit").deleteFile(); tidy (editFile()); };
        return c;
    }

    //==============================================================================
    /** A DAWproject description of about 40 MB: tracks with their channels and devices, and
        note clips of sixteen notes each. */
    juce::String projectXml()
    {
        juce::MemoryOutputStream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1.0\"><Application name=\"bench\" version=\"1\"/>"
               "<Transport><Tempo unit=\"bpm\" value=\"120\"/><TimeSignature numerator=\"4\" denominator=\"4\"/></Transport><Structure>";

        constexpr int tracks = 100;
        // The escaped ampersand in each name gives both readers an entity to decode. The ids t0 to
        // t99 are the ones the Clips lanes refer to below.
        for (int t = 0; t < tracks; ++t)
            xml << "<Track contentType=\"notes\" loaded=\"true\" id=\"t" << t << "\" name=\"Track " << t
                << " &amp; more\"><Channel audioChannels=\"2\" role=\"regular\" id=\"c" << t << "\"><Devices>"
                   "<Equalizer deviceName=\"EQ\" deviceRole=\"audioFX\" id=\"e" << t << "\"><Band type=\"bell\">"
                   "<Freq unit=\"hertz\" value=\"1000\"/><Gain unit=\"decibel\" value=\"-3\"/><Q unit=\"linear\" value=\"1\"/></Band></Equalizer>"
                   "</Devices><Pan unit=\"normalized\" value=\"0.4\"/><Volume unit=\"linear\" value=\"0.5\"/></Channel></Track>\n";

        xml << "</Structure><Arrangement id=\"arrangement\"><Lanes timeUnit=\"beats\" id=\"top\">\n";

        // The lanes go round the tracks, so after t99 comes t0 again and a track can own several.
        // The size is tested only between lanes, so the text may pass the limit by up to one lane
        // of 800 notes.
        for (int t = 0; xml.getDataSize() < projectXmlBytes; t = (t + 1) % tracks)
        {
            xml << "  <Clips track=\"t" << t << "\">\n";
            for (int c = 0; c < 50; ++c)
            {
                xml << "    <Clip time=\"" << c * 4 << "\" duration=\"4\" name=\"Riff " << c << "\"><Notes>\n";
                // Sixteen notes of 0.25 fill the clip's duration of 4 exactly. The keys stay
                // within 48 to 71: n = 3 gives 48 + 21 = 69, and n = 4 wraps to 48 + 4 = 52.
                for (int n = 0; n < 16; ++n)
                    xml << "      <Note time=\"" << n * 0.25 << "\" duration=\"0.25\" channel=\"0\" key=\"" << 48 + (n * 7) % 24
                        << "\" vel=\"0.8\" rel=\"0.5\"/>\n";
                xml << "    </Notes></Clip>\n";
            }
            xml << "  </Clips>\n";
        }

        xml << "</Lanes></Arrangement></Project>\n";
        return xml.toString();
    }

    void makeArchive()
    {
        const auto text = projectXml();
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the true makes the stream keep its own
        // copy of the text.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6, "project.xml",
                          juce::Time::getCurrentTime());
        // A FileOutputStream on an existing file starts at its end, so an old archive must go
        // first or the new one would be appended to it.
        archive().deleteFile();
        juce::FileOutputStream out (archive());
        builder.writeToStream (out, nullptr);
    }

    void readOurs()
    {
        ourXml() = te::dawproject::readProjectXml (archive());
    }

    void readTheirs()
    {
        // As readProjectXml read it before: the whole entry unpacked into memory, then read.
        juce::ZipFile zip (archive());
        // Cleared first, so that a read that fails below leaves null and not the tree of an
        // earlier run.
        theirXml().reset();
        if (auto* entry = zip.getEntry ("project.xml"))
        {
            // The copy may take one byte more than the 256 MB allowed. An entry of exactly
            // 268,435,456 bytes is accepted, while a longer one returns 268,435,457 and is
            // refused.
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
            juce::MemoryOutputStream text;
            if (in != nullptr && text.writeFromInputStream (*in, (juce::int64) 256 * 1024 * 1024 + 1) <= (juce::int64) 256 * 1024 * 1024)
                if (auto xml = oldRead (text.toString()); xml != nullptr && xml->hasTagName ("Project"))
                    theirXml() = std::move (xml);
        }
    }

    benchcmp::Comparison dawprojectComparison()
    {
        benchcmp::Comparison c { "dawproject_read_40mb_ms", makeArchive, readOurs, readTheirs, 5 };
        c.sameResult = []
        {
            auto r = benchcmp::SameResult::agree().figure ("archive_bytes", (double) archive().getSize());
            if (ourXml() == nullptr || theirXml() == nullptr)
                return r.differ ("a side read no project");
            r.figure ("clips_lanes", ourXml()->getChildByName ("Arrangement")->getChildByName ("Lanes")->getNumChildElements());
            // The false means that the order of attributes counts too, so the trees must match in
            // that as well.
            if (! ourXml()->isEquivalentTo (theirXml().get(), false))
                return r.differ ("the readers read different trees");
            return r;
        };
        c.tearDown = [] { ourXml().reset(); theirXml().reset(); tidy (archive()); };
        return c;
    }

    // Initialising these constants registers the comparisons at program start. Building a
    // comparison only stores its functions, so no edit or archive is written by that.
    const bool editRegistered = benchcmp::add (editComparison());
    const bool dawprojectRegistered = benchcmp::add (dawprojectComparison());
}
