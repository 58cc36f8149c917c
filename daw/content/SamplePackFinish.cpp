// Finishing a sample pack: every file its manifest names is checked against what the
// manifest says, the pack's unlisted audio is named, the manifest is stamped finished (or
// loses its stamp), README.txt lists what the pack holds and, when asked, a zip archive of
// the pack is written beside its folder. The archive is read by other programs, so what it
// holds follows the pack walk and never the manifest's word.
#include "SamplePackFinish.h"
#include "SamplePacks.h"

#include "daw/app/WholeFile.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace samplepacks
{
namespace pack_finish_detail
{
    // Limits the list in the reply, not the count: with 55 problems the reply lists 40 and its
    // error still says 55.
    constexpr int mostProblemsListed = 40;
    // 0.002 s is about 88 samples at 44.1 kHz, which leaves room for manifest lengths rounded to
    // three decimals.
    constexpr double packRate = 44100.0, rateTolerance = 0.5, lengthTolerance = 0.002;
    constexpr int packBits = 24, archiveLevel = 6, archiveBufferBytes = 16384;

    // What the zip format JUCE writes can hold: 32-bit sizes and offsets, a 16-bit count.
    constexpr juce::int64 zipMostBytes = (juce::int64) 0xffffffff;
    constexpr int zipMostEntries = 0xffff;

    // Zero means that the zip format's own limit applies.
    juce::int64 mostBytesForTesting = 0;
    int mostEntriesForTesting = 0;
    std::function<void (int)> archiveGateForTesting;

    juce::int64 mostArchiveBytes()  { return mostBytesForTesting > 0 ? mostBytesForTesting : zipMostBytes; }
    int mostArchiveEntries()        { return mostEntriesForTesting > 0 ? mostEntriesForTesting : zipMostEntries; }

    // Gives an empty shared array when the key is absent or not a list, so callers can loop
    // without a test. Otherwise the reference points into the object and is good only while the
    // object keeps that list.
    const juce::Array<juce::var>& listOf (const juce::var& object, const char* key)
    {
        static const juce::Array<juce::var> none;
        const auto* rows = object.getProperty (key, {}).getArray();
        return rows != nullptr ? *rows : none;
    }

    /** A whole number of the entry, the fallback when it is absent or not whole. */
    int wholeOf (const juce::var& entry, const char* key, int fallback)
    {
        double value = 0.0;

        // 16.0 gives 16, and 2.5 gives the fallback. The bound of 1.0e9 keeps the cast inside the
        // range of int, and NaN fails the comparison with its own floor.
        if (! isNumber (entry.getProperty (key, {}), value) || value != std::floor (value) || std::abs (value) > 1.0e9)
            return fallback;

        return (int) value;
    }

    // Zero stands for "not given" as well; the callers use the value only when it is above zero.
    double numberOf (const juce::var& entry, const char* key)
    {
        double value = 0.0;
        return isNumber (entry.getProperty (key, {}), value) ? value : 0.0;
    }

    // Only a real boolean counts: an entry with 1 or the text "true" is taken as a one-shot.
    bool isLoop (const juce::var& entry)
    {
        const auto loop = entry.getProperty ("loop", {});
        return loop.isBool() && (bool) loop;
    }

    /** A rate as the standard library prints a double by default (6 significant digits). */
    juce::String rateText (double rate)
    {
        // 48000.0 prints as "48000" and 44099.6 as "44099.6", so a fractional rate shows in the
        // problem text.
        std::ostringstream text;
        text << rate;
        return juce::String (text.str());
    }

    /** The sample rate an AIFF file's header holds, an 80-bit floating-point number that the
        framework's reader rounds down to whole hertz (so 44099.6 would read as 44099); the
        reader's rate for every other file. */
    double headerRate (const juce::File& file, const juce::AudioFormatReader& reader)
    {
        if (! reader.getFormatName().containsIgnoreCase ("AIFF"))
            return reader.sampleRate;

        juce::FileInputStream in (file);
        char id[4] {};

        if (! in.openedOk() || in.read (id, 4) != 4 || std::memcmp (id, "FORM", 4) != 0)
            return reader.sampleRate;

        // Skips the container's 4-byte size and 4-byte form type, which leaves the stream at the
        // first chunk.
        in.skipNextBytes (8);

        while (in.read (id, 4) == 4)
        {
            // AIFF sizes are big-endian and leave out the chunk's own 8 header bytes.
            const auto size = (juce::uint32) in.readIntBigEndian();

            // 18 bytes are the channel count (2), frame count (4), bit depth (2) and rate (10).
            // The first three are the 8 bytes skipped below.
            if (std::memcmp (id, "COMM", 4) == 0 && size >= 18)
            {
                juce::uint8 bytes[10] {};
                in.skipNextBytes (8);

                if (in.read (bytes, 10) != 10)
                    break;

                // The low 15 bits are the exponent with a bias of 16383. For 44100 Hz the first
                // two bytes are 40 0E, so 16398 - 16383 gives 15.
                const int exponent = (((bytes[0] & 0x7f) << 8) | bytes[1]) - 16383;
                juce::uint64 mantissa = 0;

                for (int i = 2; i < 10; ++i)
                    mantissa = (mantissa << 8) | bytes[i];

                // The mantissa has its leading one stored explicitly with 63 bits after it, hence
                // the 63. For 44100 the mantissa is 44100 times 2^48, and scaling by 15 - 63 = -48
                // gives 44100 back.
                const double rate = std::ldexp ((double) mantissa, exponent - 63);
                // A negative or non-finite rate falls back to what the reader reported.
                return (bytes[0] & 0x80) != 0 || ! std::isfinite (rate) ? reader.sampleRate : rate;
            }

            // Chunks are padded to an even length, so one of 5 bytes takes 6. Without the pad byte
            // the next chunk id would be read one byte off. The sum is made in 64 bits because a
            // size can fill all 32.
            in.skipNextBytes ((juce::int64) size + (size & 1));
        }

        return reader.sampleRate;
    }

    /** The file check: each file the manifest names, against the format, length and channels
        the manifest gives it. Problems and the byte count gather here. */
    struct FileCheck
    {
        explicit FileCheck (const juce::File& packFolder) : folder (packFolder)
        {
            tracktion::engine::registerAudioFormats (formats);
        }

        /** Checks one file; its length in samples, or 0 when it is not there or holds none. */
        juce::int64 check (const juce::String& path, int channels, const juce::String& name, double lengthSeconds)
        {
            const auto prefix = name + ": " + path;
            const auto file = packFile (folder, path);

            // A path that packFile won't resolve inside the pack is reported just like a missing
            // file.
            if (file == juce::File() || ! file.existsAsFile())
            {
                problems.add (prefix + " is not on the disk");
                return 0;
            }

            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr || reader->lengthInSamples <= 0)
            {
                problems.add (prefix + " cannot be read as audio");
                return 0;
            }

            // Counts only files that opened as audio, and counts a file twice when two entries
            // name it.
            bytes += file.getSize();
            const auto rate = headerRate (file, *reader);

            // Checking goes on after a mismatch, so one file can add several problems.
            if ((int) reader->bitsPerSample != packBits || std::abs (rate - packRate) > rateTolerance)
                problems.add (prefix + " is " + juce::String ((int) reader->bitsPerSample) + "-bit " + rateText (rate)
                              + " Hz, not 24-bit 44100");

            if (lengthSeconds > 0.0)
            {
                // A rate of zero gives 0 seconds, which then shows up as a length mismatch instead
                // of a division by zero.
                const double seconds = rate > 0.0 ? (double) reader->lengthInSamples / rate : 0.0;

                if (std::abs (seconds - lengthSeconds) > lengthTolerance)
                    problems.add (prefix + " is " + juce::String (seconds, 3) + " s, the manifest says "
                                  + juce::String (lengthSeconds, 3));
            }

            if (channels > 0 && (int) reader->numChannels != channels)
                problems.add (prefix + " has " + juce::String ((int) reader->numChannels) + " channels, the manifest says "
                              + juce::String (channels));

            // The length is returned even when problems were noted, so the caller can still
            // compare a loop with its beats.
            return reader->lengthInSamples;
        }

        const juce::File folder;
        juce::AudioFormatManager formats;
        juce::StringArray problems;
        juce::int64 bytes = 0;
    };

    // The file list is taken by value, so sorting it here, without regard to case, leaves the
    // caller's order alone.
    juce::String readmeText (const juce::File& packFolder, const juce::var& manifest, int oneShots, int loops,
                             int instruments, int zones, juce::StringArray files)
    {
        juce::String text;
        text << packFolder.getFileName() << "\n";

        if (const auto description = manifest.getProperty ("description", {}).toString(); description.isNotEmpty())
            text << description << "\n";

        text << "\n"
             << oneShots << " one-shots, " << loops << " loops, " << instruments << " instruments (" << zones << " zones)\n"
             << "24-bit, 44.1 kHz. Loops carry their tempo and key in their names and in the files.\n"
             << "Presets/ holds the VESSOM patch each sound was made with.\n"
             << "\n";

        files.sort (true);

        for (const auto& file : files)
            text << file << "\n";

        return text;
    }

    /** The stream an archive is written through: it passes bytes on until the archive would
        reach the most a zip of 32-bit offsets holds, and from then on refuses them. */
    class BoundedStream final : public juce::OutputStream
    {
    public:
        // Keeps references to the target and the watch, so both must outlive the stream.
        BoundedStream (juce::OutputStream& target, juce::int64 mostBytes, const ArchiveWatch& archiveWatch)
            : out (target), most (mostBytes), watch (archiveWatch) {}

        void flush() override                           { out.flush(); }
        // Seeking is refused because the byte count that getPosition reports and the limit is
        // tested against only runs forward.
        bool setPosition (juce::int64) override         { return false; }
        juce::int64 getPosition() override              { return written; }

        bool write (const void* data, size_t bytes) override
        {
            // The builder writes each file whole after compressing it: the files before the
            // one being written are the progress.
            if (watch.cancel != nullptr && watch.cancel->load())
            {
                // The flag stays set after this call, so writeArchive sees the stop whatever the
                // builder makes of the false return.
                failed = true;
                return false;
            }

            // With 4 files and a fraction of 0.5 this reports 2. The watch hears only changes, and
            // since reported starts at -1 the first write reports 0. The files test keeps an empty
            // archive out of this.
            if (files > 0)
                if (const int begun = juce::jlimit (0, files, (int) std::floor (fraction * files)); begun != reported)
                {
                    reported = begun;

                    if (archiveGateForTesting != nullptr)
                        archiveGateForTesting (begun);

                    if (watch.progress != nullptr)
                        watch.progress (begun, files);
                }

            // Once set, tooLong refuses smaller writes too. With a limit of 100 and 90 bytes
            // written, a block of 20 is refused and so is a later one of 5; accepting it would
            // leave a gap in the archive. Reaching the limit exactly is allowed.
            if (tooLong || written + (juce::int64) bytes > most)
            {
                tooLong = true;
                return false;
            }

            if (! out.write (data, bytes))
            {
                failed = true;
                return false;
            }

            written += (juce::int64) bytes;
            return true;
        }

        bool tooLong = false, failed = false;
        double fraction = 0.0;      // the builder's progress
        int files = 0, reported = -1;

    private:
        juce::OutputStream& out;
        const juce::int64 most;
        const ArchiveWatch& watch;
        juce::int64 written = 0;
    };

    /** Builds the archive of the pack folder and puts it in place of the old one; false
        (the old archive left whole) when it cannot. Entries are the pack folder's name, "/"
        and the walk's path inside the pack: never absolute, never "..", never a link. */
    bool writeArchive (const juce::File& packFolder, const juce::File& archive, const ArchiveWatch& watch)
    {
        const auto root = packFolder.getFileName();
        const auto mostBytes = mostArchiveBytes();
        juce::ZipFile::Builder builder;
        int entries = 0;
        bool fits = true;

        // Entries are only gathered here. The builder opens and compresses the files later, in
        // writeToStream.
        walkFiles (packFolder, [&] (const juce::String& relative, const juce::File& file)
        {
            // Hidden files stay out, and so does a path with "\" in it, which other
            // systems read as a folder separator.
            if (relative.fromLastOccurrenceOf ("/", false, false).startsWithChar ('.') || relative.containsChar ('\\'))
                return;

            // The count is raised before the comparison, so 65535 files pass and the next one
            // doesn't. Hidden files returned earlier and aren't counted.
            if (file.getSize() > mostBytes || ++entries > mostArchiveEntries())
            {
                fits = false;
                return;
            }

            if (fits)
                builder.addFile (file, archiveLevel, root + "/" + relative);
        });

        // Nothing has been written yet, so a pack that is too large leaves the old archive
        // untouched.
        if (! fits)
            return false;

        // "Drums.zip" is built as ".Drums.zip.writing" beside it, so the rename stays on one
        // volume. A leftover is deleted first because FileOutputStream opens an existing file at
        // its end and would append.
        const auto temporary = archive.getSiblingFile ("." + archive.getFileName() + ".writing");
        temporary.deleteFile();
        bool written = false;

        {
            // The inner block closes the file before it is renamed or deleted below.
            juce::FileOutputStream file (temporary, archiveBufferBytes);

            if (file.openedOk())
            {
                BoundedStream bounded (file, mostBytes, watch);
                bounded.files = entries;
                // The builder updates the fraction while it writes, and the stream reads it on
                // each write to work out the progress.
                written = builder.writeToStream (bounded, &bounded.fraction) && ! bounded.tooLong && ! bounded.failed;
                // The last buffered bytes may reach the disk only here, so the status is read
                // after the flush; a full disk can show up this late.
                file.flush();
                written = written && file.getStatus().wasOk();
            }
        }

        // Cancel is tested once more for a request that came after the last write. On POSIX
        // systems rename replaces the old archive in one step, so readers see either the old file
        // or the new one.
        if (written && (watch.cancel == nullptr || ! watch.cancel->load())
            && std::rename (temporary.getFullPathName().toRawUTF8(), archive.getFullPathName().toRawUTF8()) == 0)
        {
            // The stream reports files begun, which can stop short of the total, so the full count
            // is sent once the archive is in place.
            if (watch.progress != nullptr)
                watch.progress (entries, entries);

            return true;
        }

        temporary.deleteFile();
        return false;
    }
}

using namespace pack_finish_detail;

void setArchiveGateForTesting (std::function<void (int begun)> gate)
{
    // An empty function switches the gate off again. It is called from the stream's write, on the
    // thread that builds the archive, and holds up the writing until it returns.
    archiveGateForTesting = std::move (gate);
}

// Zero or a negative value brings the zip format's own limit back.
void setArchiveLimitsForTesting (juce::int64 mostBytes, int mostEntries)
{
    mostBytesForTesting = mostBytes;
    mostEntriesForTesting = mostEntries;
}

// The ending is appended, not swapped in, so "Kit 1.5" gives "Kit 1.5.zip". The archive lies
// beside the folder, so walking the pack doesn't meet it.
juce::File archiveOf (const juce::File& packFolder)
{
    return packFolder.getSiblingFile (packFolder.getFileName() + ".zip");
}

// Empty on success. A cancel, a pack over the limits and a disk error all give the same message.
juce::String writePackArchive (const juce::File& packFolder, const ArchiveWatch& watch)
{
    const auto archive = archiveOf (packFolder);
    return writeArchive (packFolder, archive, watch) ? juce::String() : "could not write " + archive.getFullPathName();
}

// To be called once writePackArchive has succeeded. It also does the refresh that
// finishPackBeforeArchive leaves out when an archive is owed.
void archiveWritten (const juce::File& packFolder, juce::var& reply)
{
    if (auto* object = reply.getDynamicObject())
        object->setProperty ("zip", archiveOf (packFolder).getFullPathName());

    refresh();
}

// Runs the three steps in one go: check and stamp, write the archive, complete the reply. A caller
// that needs progress or cancel can call the steps itself and pass its own watch.
juce::String finishPack (const juce::File& packFolder, bool zip, juce::var& reply)
{
    bool archiveOwed = false;

    if (auto error = finishPackBeforeArchive (packFolder, zip, reply, archiveOwed); error.isNotEmpty() || ! archiveOwed)
        return error;

    if (auto error = writePackArchive (packFolder, {}); error.isNotEmpty())
    {
        // The reply already said the pack was fine, so it is emptied when the archive fails. The
        // stamp and README.txt written before it stay.
        reply = juce::var();
        return error;
    }

    archiveWritten (packFolder, reply);
    return {};
}

// The returned text covers only a manifest that can't be read or written. Problems with the pack's
// files return empty text and appear in the reply, with "ok" false.
juce::String finishPackBeforeArchive (const juce::File& packFolder, bool zip, juce::var& reply, bool& archiveOwed)
{
    archiveOwed = false;

    juce::String error;
    auto manifest = readManifest (packFolder, error);

    if (manifest.isVoid())
        return error;

    FileCheck checks (packFolder);
    juce::StringArray files;
    int oneShots = 0, loops = 0, instruments = 0, zones = 0;

    for (const auto& entry : listOf (manifest, "sounds"))
    {
        const auto file = entry.getProperty ("file", {}).toString();
        const auto name = entry.getProperty ("name", {}).toString();
        const auto samples = checks.check (file, wholeOf (entry, "channels", 0), name, numberOf (entry, "length_s"));
        files.add (file);

        if (! isLoop (entry))
        {
            ++oneShots;
            continue;
        }

        ++loops;
        const double bpm = numberOf (entry, "bpm");
        const int beats = wholeOf (entry, "beats", 0);

        // No tolerance applies to loops: 8 beats at 140 BPM must be 151200 samples, and 151199 is
        // a problem. The test on samples avoids a second complaint about a file that is missing or
        // unreadable.
        if (samples > 0 && bpm > 0.0 && beats > 0 && samples != std::llround (beats * 60.0 / bpm * packRate))
            checks.problems.add (name + ": " + file + " is not exactly " + juce::String (beats) + " beats at " + tempoText (bpm)
                                 + " BPM");
    }

    for (const auto& instrument : listOf (manifest, "instruments"))
    {
        ++instruments;
        const auto name = instrument.getProperty ("name", {}).toString();
        const int channels = wholeOf (instrument, "channels", 0);

        for (const auto& zone : listOf (instrument, "zones"))
        {
            const auto file = zone.getProperty ("file", {}).toString();
            // Zones are checked against their instrument's channel count, and their problems carry
            // the instrument's name.
            checks.check (file, channels, name, numberOf (zone, "length_s"));
            files.add (file);
            ++zones;
        }
    }

    // Unlisted audio counts as a problem like the others, so it also withholds the stamp and the
    // archive.
    for (const auto& stray : strays (packFolder, manifest))
        checks.problems.add ("not in the manifest: " + stray);

    // Built even when there are problems, because the reply takes its counts from here.
    auto* stamp = new juce::DynamicObject();
    stamp->setProperty ("at", juce::Time::getCurrentTime().toISO8601 (true));
    stamp->setProperty ("one_shots", oneShots);
    stamp->setProperty ("loops", loops);
    stamp->setProperty ("instruments", instruments);
    // Counts the names in the manifest, including files that are missing and repeats of one file.
    stamp->setProperty ("files", files.size());
    stamp->setProperty ("bytes", checks.bytes);
    const juce::var finished (stamp);
    const auto& problems = checks.problems;

    if (auto* object = manifest.getDynamicObject())
    {
        // A failed check also takes away the stamp of an earlier, successful finish.
        if (problems.isEmpty())
            object->setProperty ("finished", finished);
        else
            object->removeProperty ("finished");
    }

    if (! writeManifest (packFolder, manifest))
        return "could not write " + packFolder.getChildFile ("pack.json").getFullPathName();

    // Written before any archive is built, so the zip holds the current README.txt and manifest.
    wholefile::write (packFolder.getChildFile ("README.txt"),
                      readmeText (packFolder, manifest, oneShots, loops, instruments, zones, files), "\n");

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", problems.isEmpty());
    answer->setProperty ("pack", packFolder.getFileName());
    answer->setProperty ("folder", packFolder.getFullPathName());

    for (const auto* key : { "one_shots", "loops", "instruments", "files", "bytes" })
        answer->setProperty (key, finished[key]);

    // Shares the object with answer, so the properties set through answer below appear in the
    // reply too.
    juce::var filled (answer);

    if (! problems.isEmpty())
    {
        juce::Array<juce::var> listed;

        for (int i = 0; i < juce::jmin (problems.size(), mostProblemsListed); ++i)
            listed.add (problems[i]);

        answer->setProperty ("problems", listed);
        answer->setProperty ("error", "the pack " + packFolder.getFileName() + " does not hold what its manifest says ("
                                          + juce::String (problems.size()) + " problem" + (problems.size() == 1 ? "" : "s")
                                          + ": " + problems[0] + ")");
    }
    else if (zip)
    {
        // An archive is owed only for a pack without problems. The early return skips the refresh,
        // which archiveWritten does once the zip exists.
        archiveOwed = true;
        reply = filled;
        return {};
    }

    refresh();
    reply = filled;
    return {};
}

} // namespace samplepacks
