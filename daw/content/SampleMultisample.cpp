// Finishing and filing a multisample instrument: the zone files with their common gain, the
// preset of the patch that played them, and the instrument's row in the pack's manifest.
#include "SampleMultisample.h"

#include "daw/app/WholeFile.h"
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"
#include "engine/io/JsonWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace samplepacks
{
namespace
{
    // Zone lengths in seconds are counted at this rate: 66150 samples are 1.5 s.
    constexpr double packRate = 44100.0;

    double zoneSeconds (const ZoneEntry& zone)
    {
        return roundToDecimals ((double) zone.report.samples / packRate, 3);
    }

    /** Side more than 60 dB below mid (or no mid at all) counts as no stereo content. */
    bool needsStereo (const juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() != 2)
            return false;

        const auto [mid, side] = samplefinish::detail::midAndSideEnergy (buffer);
        // The same 60 dB limit as the mono fold, seen from the other side. A buffer without any
        // mid returns true, since averaging its channels would leave silence.
        return side > mid * 1.0e-6 || mid <= 0.0;
    }

    // Deletes the hidden files written so far and forgets their paths, so a second call does
    // nothing. That matters when placeZones has cleaned up and failed then calls this again.
    void dropIncoming (MultiJob& job)
    {
        for (auto& zone : job.zones)
            if (zone.incomingFile != juce::File())
            {
                zone.incomingFile.deleteFile();
                zone.incomingFile = juce::File();
            }
    }

    // The common way out for every refusal that is not a cancel: it removes the incoming files,
    // marks the job so that mergeMultisample leaves the manifest alone, and builds the error
    // reply.
    juce::var failed (MultiJob& job, const juce::String& message, int renderMs)
    {
        dropIncoming (job);
        job.succeeded = false;
        job.failure = message;
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", false);
        reply->setProperty ("error", "the instrument " + job.instrumentName + " was not made - " + message);
        reply->setProperty ("pack", job.packDir.getFileName());
        reply->setProperty ("took_ms", renderMs);
        return juce::var (reply);
    }

    // Returns a reference to one function shared by all jobs, which lets the setter below replace
    // it. While it is empty, placeZones lets every zone through.
    std::function<bool (size_t)>& placingHook()
    {
        static std::function<bool (size_t)> hook;
        return hook;
    }

    /** One audio file of an older version of the instrument, renamed to a hidden name
        beside where it lived until the new zones are in place. */
    struct SetAside
    {
        juce::File original, hidden;
    };

    /** The first free hidden name for a set-aside file: "." + its name + ".previous", then
        ".previous-2", ".previous-3" ... so a file left by a run that was cut off is kept. */
    juce::File hiddenNameFor (const juce::File& file)
    {
        const auto base = "." + file.getFileName() + ".previous";

        for (int n = 1;; ++n)
        {
            const auto candidate = file.getSiblingFile (n == 1 ? base : base + "-" + juce::String (n));

            // The link test covers a link whose target is gone: it may not count as existing, yet
            // its name is taken.
            if (! candidate.exists() && ! candidate.isSymbolicLink())
                return candidate;
        }
    }

    /** Puts every set-aside file back under its own name. */
    void restoreSetAside (const std::vector<SetAside>& setAside)
    {
        for (const auto& file : setAside)
            file.hidden.moveFileTo (file.original);
    }

    /** Sets aside the audio files directly inside the folder that are not this run's
        incoming files: the zones of an earlier version of the instrument, whatever their
        notes, and any other audio lying there. False (with everything put back) when one
        cannot be renamed. */
    bool setAsideOlderZones (const MultiJob& job, std::vector<SetAside>& setAside)
    {
        juce::StringArray keep;

        // The incoming files lie in the same folder and end in .wav, so without this list they
        // would be set aside together with the old zones.
        for (const auto& zone : job.zones)
            keep.add (zone.incomingFile.getFileName());

        // Listed whole first: the renames below add names to the folder being read.
        juce::Array<juce::File> older;

        for (const auto& entry : juce::RangedDirectoryIterator (job.instrumentDir, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto extension = file.getFileExtension().trimCharactersAtStart (".");

            // The extension is compared without regard to case. Files already set aside end in
            // .previous or .previous-2, so leftovers of an earlier run are not picked up again.
            if (juce::StringArray { "wav", "aif", "aiff", "flac", "mp3", "ogg" }.contains (extension, true)
                && ! keep.contains (file.getFileName()))
                older.add (file);
        }

        for (const auto& file : older)
        {
            const auto hidden = hiddenNameFor (file);

            if (! file.moveFileTo (hidden))
            {
                // Files renamed before this one get their names back, and the list is emptied so
                // that nothing can restore them a second time.
                restoreSetAside (setAside);
                setAside.clear();
                return false;
            }

            setAside.push_back ({ file, hidden });
        }

        return true;
    }

    /** Moves each zone's incoming file onto its place, in zone order; on a failure the
        zones already placed and the incoming files are deleted and the set-aside files
        come back, so the folder holds what it held before. Empty when every zone is in
        place, else the failing zone's message. */
    juce::String placeZones (MultiJob& job, const std::vector<SetAside>& setAside)
    {
        for (size_t k = 0; k < job.zones.size(); ++k)
        {
            auto& zone = job.zones[k];
            const bool allowed = ! placingHook() || placingHook() (k);

            if (! allowed || ! zone.incomingFile.moveFileTo (zone.wavFile))
            {
                // The new zones have to go before the old files return: both can have the same
                // name, and deleting afterwards would remove the restored version.
                for (size_t placed = 0; placed < k; ++placed)
                    job.zones[placed].wavFile.deleteFile();

                dropIncoming (job);
                restoreSetAside (setAside);
                return "could not put " + zone.packPath + " in place";
            }

            // Once placed, the file is no longer incoming. Clearing the path keeps later cleanup
            // away from it.
            zone.incomingFile = juce::File();
        }

        return {};
    }

    juce::var zoneReply (const MultiJob& job, const ZoneEntry& zone)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", job.instrumentName + " " + noteName (zone.rootNote));
        // The reply gives the full path for direct use, whereas the manifest row in
        // mergeMultisample stores the path relative to the pack.
        object->setProperty ("file", zone.wavFile.getFullPathName());
        object->setProperty ("root_note", zone.rootNote);
        object->setProperty ("root", noteName (zone.rootNote));
        object->setProperty ("lo_note", zone.loNote);
        object->setProperty ("hi_note", zone.hiNote);
        object->setProperty ("length_s", zoneSeconds (zone));
        object->setProperty ("peak_dbtp", roundToDecimals (zone.report.truePeakDb, 1));
        return juce::var (object);
    }
}

double roundToDecimals (double value, int decimals)
{
    // The value is scaled, rounded with halves going away from zero, and scaled back: 1.23456 to 3
    // decimals becomes 1235 / 1000 = 1.235.
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

juce::String noteName (int note)
{
    // Sharps are used and note 60 is C3, so 36 is C1 and 61 is C#3. These names become part of the
    // zone file names, so changing the convention would rename the files of an instrument made
    // again.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

// Fills in the job's paths and zones without touching the disk. The zones cover notes 0 to 127
// with no gap or overlap, in rising order of root.
void layOutInstrument (MultiJob& job, const juce::File& packDir, const juce::String& name, int loNote, int hiNote,
                       int stepSemitones)
{
    job.packDir = packDir;
    job.instrumentName = name.trim();
    job.folderPath = "Instruments/" + job.instrumentName;
    job.instrumentDir = packDir.getChildFile (job.folderPath);
    const auto words = nameWords (job.instrumentName, {});
    job.presetPath = job.folderPath + "/" + words + ".vessom";
    job.presetFile = packDir.getChildFile (job.presetPath);
    job.zones.clear();

    // Integer division drops a remainder: 36 to 84 every 4 gives 12 steps and 13 zones, and 36 to
    // 85 gives the same with the last root at 84. The limits keep one zone when the range is
    // reversed and avoid dividing by zero.
    const int steps = std::max (0, (hiNote - loNote) / std::max (1, stepSemitones));

    for (int j = 0; j <= steps; ++j)
    {
        ZoneEntry zone;
        zone.rootNote = loNote + j * stepSemitones;
        zone.loNote = j == 0 ? 0 : job.zones.back().hiNote + 1;
        // Each new zone first reaches to the top of the keyboard and is shortened when the next
        // one arrives, so the last zone keeps 127.
        zone.hiNote = 127;

        if (j > 0)
        {
            auto& previous = job.zones.back();
            // The border lies halfway between the roots, and a note equally far from both goes to
            // the upper zone. For roots 36 and 40 the lower zone ends at 36 + 3 / 2 = 37 and the
            // upper one starts at 38.
            previous.hiNote = previous.rootNote + (zone.rootNote - previous.rootNote - 1) / 2;
            zone.loNote = previous.hiNote + 1;
        }

        zone.packPath = job.folderPath + "/" + words + "_" + noteName (zone.rootNote) + ".wav";
        zone.wavFile = packDir.getChildFile (zone.packPath);
        job.zones.push_back (zone);
    }
}

// Shapes every zone, settles channels and gain for the whole set, writes hidden files, and only
// then swaps them with the older audio. A void result means the run was cancelled; any other end
// gives an object with "ok". The manifest is left to mergeMultisample.
juce::var finishMultisample (const std::shared_ptr<MultiJob>& jobPtr, const std::vector<soundfactory::Plan>& plans,
                             const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                             const std::atomic<bool>& cancel)
{
    auto& job = *jobPtr;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    samplefinish::Options options;
    options.loop = false;
    options.loopSamples = 0;
    options.wrapTail = true;
    options.targetDbtp = -1.0;
    options.raiseToTarget = true;
    // Folding is switched off for the single zone because it is decided for the instrument as a
    // whole below; otherwise mono and stereo zones could be mixed.
    options.foldMono = false;

    // All zones are held in memory at once, since none can be levelled before the loudest peak of
    // the set is known.
    std::vector<juce::AudioBuffer<float>> buffers (job.zones.size());
    double rate = packRate;
    bool stereo = false;

    for (size_t k = 0; k < job.zones.size(); ++k)
    {
        // Nothing has been written at this point, so a cancel needs no cleanup.
        if (cancel.load())
            return {};

        auto& zone = job.zones[k];
        const auto root = noteName (zone.rootNote);

        // Zones, plans and renders are matched by index, so the three lists have to be in the same
        // order. A list that is too short is refused here or below instead of being read past its
        // end.
        if (k >= rendered.size())
            return failed (job, root + ": did not render", renderMs);

        if (! rendered[k].ok)
            return failed (job, root + ": " + rendered[k].error, renderMs);

        if (k >= plans.size() || ! samplefinish::readWhole (plans[k].file, buffers[k], rate))
            return failed (job, root + ": the render could not be read back", renderMs);

        zone.report = samplefinish::shape (buffers[k], rate, options);

        if (! zone.report.ok)
            return failed (job, root + ": " + zone.report.error, renderMs);

        // One zone with stereo content settles the question, and the rest need no test.
        if (! stereo)
            stereo = needsStereo (buffers[k]);
    }

    if (! stereo)
        for (auto& buffer : buffers)
            samplefinish::detail::foldToMono (buffer);

    double commonPeak = 0.0;

    // Measured after the fold, which can change the peaks. With zone peaks of 0.5 and 0.25 and a
    // ceiling of 0.891, both get a gain of 1.78; the quieter one ends near -7 dB and the balance
    // across the keys stays.
    for (const auto& buffer : buffers)
        commonPeak = std::max (commonPeak, samplefinish::peakBetweenSamples (buffer, false));

    // A folder whose real place is outside the pack (through a link) is never written into.
    if (packFile (job.packDir, job.folderPath) == juce::File() || job.instrumentDir.createDirectory().failed())
        return failed (job, "could not make the folder " + job.instrumentDir.getFullPathName(), renderMs);

    for (size_t k = 0; k < job.zones.size(); ++k)
    {
        if (cancel.load())
        {
            dropIncoming (job);
            return {};
        }

        auto& zone = job.zones[k];
        samplefinish::level (buffers[k], zone.report, options, commonPeak);
        // shape filled in the channel count before the common fold, so it is set again from the
        // buffer that is written.
        zone.report.channels = buffers[k].getNumChannels();
        // For Bass_C3.wav this is .Bass_C3.incoming.wav. Lying beside its target, it can be put in
        // place by a rename within the folder.
        zone.incomingFile = zone.wavFile.getSiblingFile ("." + zone.wavFile.getFileNameWithoutExtension() + ".incoming.wav");

        samplefinish::FileTags tags;
        tags.rootNote = zone.rootNote;

        if (! samplefinish::writeWav24 (zone.incomingFile, buffers[k], rate, tags))
            return failed (job, "could not write " + zone.packPath, renderMs);
    }

    // The last look at cancel. From here on the folder's visible files change, and the run goes
    // through to success or to a rollback.
    if (cancel.load())
    {
        dropIncoming (job);
        return {};
    }

    // The folder's older audio is set aside, not deleted: it comes back when placing fails
    // and goes to the Trash once the new zones are in place.
    std::vector<SetAside> setAside;

    if (! setAsideOlderZones (job, setAside))
        return failed (job, "could not put " + (job.zones.empty() ? job.folderPath : job.zones.front().packPath) + " in place", renderMs);

    if (const auto problem = placeZones (job, setAside); problem.isNotEmpty())
        return failed (job, problem, renderMs);

    // One that cannot go to the Trash stays as its hidden file, never deleted for good.
    for (const auto& file : setAside)
        trashcan::moveToTrash (file.hidden, file.original);

    // The first zone's patch stands for the instrument, because planMultisample gives every zone
    // the same preset, patch and track arguments.
    const auto patch = rendered.empty() ? juce::var() : rendered.front().patch;

    // A preset that cannot be written does not fail the instrument. Its path is emptied instead,
    // which leaves it out of both the reply and the manifest.
    if (! writePresetFile (job.presetFile, patch,
                           "the patch behind the instrument " + job.instrumentName + " (pack " + job.packDir.getFileName() + ")",
                           "instrument"))
        job.presetPath = {};

    job.succeeded = true;
    job.failure = {};
    // Every zone was levelled against the same peak, so the first zone's gain is that of all.
    job.gainDb = job.zones.empty() ? 0.0 : job.zones.front().report.gainDb;
    job.channelCount = stereo ? 2 : 1;

    juce::Array<juce::var> zones;

    for (const auto& zone : job.zones)
        zones.add (zoneReply (job, zone));

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("pack", job.packDir.getFileName());
    reply->setProperty ("instrument", job.instrumentName);
    reply->setProperty ("folder", job.instrumentDir.getFullPathName());
    reply->setProperty ("zones", zones);
    reply->setProperty ("gain_db", roundToDecimals (job.gainDb, 1));
    reply->setProperty ("channels", job.channelCount);

    if (job.presetPath.isNotEmpty())
        reply->setProperty ("preset_file", job.presetFile.getFullPathName());

    // The time adds the rendering, measured by the caller, to the finishing done here.
    reply->setProperty ("took_ms", renderMs + (int) (juce::Time::getMillisecondCounterHiRes() - started));
    reply->setProperty ("note", "every zone has the same gain, so the patch's own balance across the keys is kept; "
                                "a Sampler layer plays its file once (no loop), so a held note ends where its zone's file does");
    return juce::var (reply);
}

// Records a finished instrument in the pack's manifest, after finishMultisample has put its files
// in place. An empty result means that the row was written or that there was no successful job to
// record; otherwise it is the error text.
juce::String mergeMultisample (const MultiJob& job)
{
    if (! job.succeeded)
        return {};

    juce::String error;
    auto manifest = readManifest (job.packDir, error);

    if (manifest.isVoid())
        return error;

    // The pointer leads into the manifest's own array, so removing and adding rows through it
    // changes what writeManifest saves.
    auto* instruments = manifest.getProperty ("instruments", {}).getArray();

    // An older row of the same name is removed first, so replacing an instrument leaves one row,
    // now at the end of the list.
    if (const int existing = rowIndex (manifest, "instruments", job.instrumentName); existing >= 0)
        instruments->remove (existing);

    juce::Array<juce::var> zones;

    for (const auto& zone : job.zones)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("file", zone.packPath);
        row->setProperty ("root_note", zone.rootNote);
        row->setProperty ("lo_note", zone.loNote);
        row->setProperty ("hi_note", zone.hiNote);
        row->setProperty ("length_s", zoneSeconds (zone));
        row->setProperty ("peak_dbtp", roundToDecimals (zone.report.truePeakDb, 2));
        zones.add (juce::var (row));
    }

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("name", job.instrumentName);
    entry->setProperty ("folder", job.folderPath);

    if (job.presetPath.isNotEmpty())
        entry->setProperty ("preset", job.presetPath);

    entry->setProperty ("source", job.sourceText);
    entry->setProperty ("channels", job.channelCount);
    entry->setProperty ("gain_db", roundToDecimals (job.gainDb, 2));
    entry->setProperty ("zones", zones);
    entry->setProperty ("added", juce::Time::getCurrentTime().toISO8601 (true));
    instruments->add (juce::var (entry));
    // The contents have changed, so a "finished" entry made for the earlier contents is not
    // carried on.
    manifest.getDynamicObject()->removeProperty ("finished");

    // The files are already in place and are not rolled back here, which is why the message tells
    // the two outcomes apart.
    if (! writeManifest (job.packDir, manifest))
        return "the instrument is in the pack's folder, and its manifest could not be written";

    refresh();
    return {};
}

// The hook is asked with the zone's index before each move, and a false answer takes the same
// rollback path as a failed rename. An empty function switches it off.
void setZonePlacingHookForTesting (std::function<bool (size_t zoneIndex)> allow)
{
    placingHook() = std::move (allow);
}

bool writePresetFile (const juce::File& file, const juce::var& patch, const juce::String& description, const juce::String& tag)
{
    // A patch that is not an object, such as the void one used when there are no renders, writes
    // nothing. The caller treats false as having no preset.
    if (patch.getDynamicObject() == nullptr)
        return false;

    if (file.getParentDirectory().createDirectory().failed())
        return false;

    auto* object = new juce::DynamicObject();
    object->setProperty ("quorvel", "vessom-preset");
    object->setProperty ("format", 1);
    object->setProperty ("author", juce::String());
    object->setProperty ("description", description);
    object->setProperty ("tags", juce::Array<juce::var> { juce::var (tag) });
    object->setProperty ("patch", patch);
    return wholefile::write (file, tracktion::engine::json::toString (juce::var (object), false, 15) + "\n", "\n");
}
}

// Planning: the arguments checked, the zones laid out and one render plan made per zone.
#include "daw/content/SoundPlans.h"

namespace samplepacks
{
namespace multisample_planning
{
    // Serves both as the filter for unknown fields and as the list printed in the refusal, so a
    // new argument has to be added here before planMultisample will accept it.
    const juce::StringArray& multisampleKeys()
    {
        static const juce::StringArray keys { "pack", "name", "preset", "patch", "track", "lo_note", "hi_note",
                                              "step_semitones", "length_beats", "velocity", "bpm", "tail_s", "overwrite" };
        return keys;
    }

    /** Reads a whole-number argument into out (left at its default when absent); the
        refusal, or empty. */
    juce::String wholeArgument (const juce::var& args, const char* key, int lowest, int highest, int& out)
    {
        if (! args.hasProperty (key))
            return {};

        double value = 0.0;

        // A value with a fraction is refused and not rounded: 4.0 passes and 4.5 does not. The
        // range is tested on the double, so the cast below cannot overflow.
        if (! isNumber (args[key], value) || value < lowest || value != std::floor (value) || value > highest)
            return juce::String (key) + " is a whole number, " + juce::String (lowest) + ".." + juce::String (highest);

        out = (int) value;
        return {};
    }
}

// Returns the refusal, or empty when the plans are ready. The arguments are checked before the
// zones are laid out, and planFromArgs is called last, so an early refusal leaves plans as it was.
juce::String planMultisample (const juce::var& args, soundfactory::PlanContext& context,
                              std::vector<soundfactory::Plan>& plans, MultiJob& job)
{
    using namespace multisample_planning;
    const auto& keys = multisampleKeys();

    // A misspelt field is refused instead of being ignored, so it cannot silently leave a default
    // in force.
    if (auto* object = args.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (! keys.contains (property.name.toString()))
                return "no field '" + property.name.toString() + "' (pack.multisample takes " + keys.joinIntoString (", ") + ")";

    const auto packName = args.getProperty ("pack", {});

    if (! packName.isString() || packName.toString().trim().isEmpty())
        return "pack: the pack's name";

    juce::String error;
    const auto packDir = find (packName.toString(), error);

    if (error.isNotEmpty())
        return error;

    const auto manifest = readManifest (packDir, error);

    if (manifest.isVoid())
        return error;

    if (! args.getProperty ("name", {}).isString())
        return "name: the instrument's name";

    const auto name = args["name"].toString().trim();

    if (auto problem = nameProblem (name, "an instrument"); problem.isNotEmpty())
        return problem;

    if (args.hasProperty ("overwrite") && ! args["overwrite"].isBool())
        return "overwrite is true or false";

    // These defaults give 13 zones, with roots from 36 to 84, and stay within the limit of 16.
    int loNote = 36, hiNote = 84, step = 4, velocity = 100;

    // All four arguments are read before the loop starts, and the first refusal in this order is
    // the one returned.
    for (auto refusal : { wholeArgument (args, "lo_note", 0, 127, loNote), wholeArgument (args, "hi_note", 0, 127, hiNote),
                          wholeArgument (args, "step_semitones", 1, 24, step), wholeArgument (args, "velocity", 1, 127, velocity) })
        if (refusal.isNotEmpty())
            return refusal;

    if (hiNote < loNote)
        return "hi_note is below lo_note";

    double lengthBeats = 4.0;

    if (args.hasProperty ("length_beats") && (! isNumber (args["length_beats"], lengthBeats) || lengthBeats <= 0.0))
        return "length_beats is how long each zone's note is held (more than 0)";

    const int steps = (hiNote - loNote) / step;

    // There is one zone more than there are steps, so 15 steps still fit. Notes 0 to 127 every 8
    // make 16 zones and pass; every 4 they make 32 and are refused.
    if (steps >= 16)
        return juce::String (steps + 1) + " zones (" + juce::String (loNote) + ".." + juce::String (hiNote) + " every "
             + juce::String (step) + " semitones): a Sampler holds 16 - widen step_semitones or narrow the range";

    job.overwriteAllowed = (bool) args.getProperty ("overwrite", false);
    layOutInstrument (job, packDir, name, loNote, hiNote, step);

    // This follows the layout because it needs the instrument's folder. Either sign is enough: a
    // row in the manifest, or a folder without a row, as remains when the manifest could not be
    // written.
    if ((rowIndex (manifest, "instruments", name) >= 0 || job.instrumentDir.exists()) && ! job.overwriteAllowed)
        return "the pack " + packDir.getFileName() + " already has an instrument called '" + name
             + "' - another name, or overwrite: true to replace it";

    juce::Array<juce::var> sounds;

    for (const auto& zone : job.zones)
    {
        auto* sound = new juce::DynamicObject();
        sound->setProperty ("name", job.instrumentName + " " + noteName (zone.rootNote));

        // Only arguments that were given are passed on, so the planner can tell an absent one from
        // a set one.
        for (const auto* key : { "preset", "patch", "track", "bpm", "tail_s" })
            if (args.hasProperty (key))
                sound->setProperty (key, args[key]);

        auto* note = new juce::DynamicObject();
        note->setProperty ("pitch", zone.rootNote);
        note->setProperty ("start_beat", 0);
        note->setProperty ("length_beats", lengthBeats);
        note->setProperty ("velocity", velocity);
        sound->setProperty ("notes", juce::Array<juce::var> { juce::var (note) });
        sounds.add (juce::var (sound));
    }

    auto* request = new juce::DynamicObject();
    request->setProperty ("sounds", sounds);
    // plans may already hold entries of other requests; this index marks where the zones' own
    // plans begin.
    const auto first = plans.size();

    // The sounds are made here and unknown to the caller, so a prefix that counts them is removed:
    // "sound 3: no such preset" becomes "no such preset".
    if (auto refusal = soundfactory::planFromArgs (juce::var (request), context, plans); refusal.isNotEmpty())
        return refusal.startsWith ("sound ") && refusal.contains (": ") ? refusal.fromFirstOccurrenceOf (": ", false, false)
                                                                        : refusal;

    if (plans.size() > first)
        job.sourceText = sourceText (plans[first]);

    // Asks each render to hand back its patch, which finishMultisample needs for the preset file.
    for (auto i = first; i < plans.size(); ++i)
        plans[i].wantPatch = true;

    return {};
}
}
