// Finishing the sounds of a pack.add call into the pack (on the sound factory's thread) and
// recording them in the pack's manifest (on the message thread).
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePacks.h"
#include "daw/platform/Trash.h"

#include <cmath>

namespace samplepacks
{
namespace
{
    // finishOne also starts its rate variable from this value before the render is read.
    constexpr double addedPackRate = 44100.0;

    // Rounds to the millisecond, so 100000 samples give 2.268 s. The rounding is at most 0.0005 s
    // off, well inside the 0.002 s that FileCheck allows when the pack is finished.
    double addedSeconds (const SoundEntry& entry)
    {
        return roundToDecimals ((double) entry.report.samples / addedPackRate, 3);
    }

    // Only entries with a file still waiting have incomingFile set: finishOne clears it after a
    // failed write and placeOne clears it after the move, so this can't touch a sound that is
    // already in place.
    void dropIncomingSounds (AddJob& job)
    {
        for (auto& entry : job.sounds)
            if (entry.incomingFile != juce::File())
            {
                entry.incomingFile.deleteFile();
                entry.incomingFile = juce::File();
            }
    }

    /** Reads, shapes, levels and writes one sound as its hidden incoming file; the entry's
        error when it cannot. */
    void finishOne (const AddJob& job, SoundEntry& entry, const soundfactory::Plan* plan, const soundfactory::Rendered* result)
    {
        // The result is null when the factory handed back fewer renders than the job has sounds.
        if (result == nullptr || ! result->ok)
        {
            entry.error = result == nullptr || result->error.isEmpty() ? juce::String ("did not render") : result->error;
            return;
        }

        juce::AudioBuffer<float> buffer;
        double rate = addedPackRate;

        // The null test comes first because the plans may be fewer than the sounds, and plan->file
        // is read right after it.
        if (plan == nullptr || ! samplefinish::readWhole (plan->file, buffer, rate))
        {
            entry.error = "the render could not be read back";
            return;
        }

        samplefinish::Options options;
        options.loop = entry.loop;
        options.wrapTail = entry.wrapTail;
        options.targetDbtp = -1.0;
        options.raiseToTarget = true;
        options.foldMono = true;

        // The tempo test keeps the division below away from zero. One-shots skip the block and
        // keep the default loopSamples.
        if (entry.loop && entry.bpm > 0.0)
        {
            // 16 beats at 120 BPM and 44100 Hz make 352800 samples; at 174 BPM the exact 243310.34
            // rounds to 243310. finishPackBeforeArchive later demands this same rounded count, so
            // the two roundings must stay alike.
            options.loopSamples = (juce::int64) std::llround (rate * entry.loopBeats * 60.0 / entry.bpm);
            // Positive when the render is too short, negative when it runs past the loop. Against
            // 352800, a render of 352799 gives 1 and is padded, while one of 400000 gives -47200
            // and goes to shape with its tail.
            const auto missing = options.loopSamples - buffer.getNumSamples();

            // A render a sample or two short of its loop (rounding in the renderer) is
            // padded with silence rather than refused.
            if (missing == 1 || missing == 2)
                buffer.setSize (buffer.getNumChannels(), (int) options.loopSamples, true, true);
        }

        entry.report = samplefinish::shape (buffer, rate, options);

        // Levelling runs only on audio that shape accepted. The test after it picks up the refusal
        // and copies its message to the entry.
        if (entry.report.ok)
            samplefinish::level (buffer, entry.report, options, samplefinish::peakBetweenSamples (buffer, entry.loop));

        if (! entry.report.ok)
        {
            entry.error = entry.report.error;
            return;
        }

        // The folder may already exist, which createDirectory counts as success. The packFile call
        // is used purely as a test; the writing goes by entry.wavFile.
        const auto folder = entry.wavFile.getParentDirectory();

        // A folder whose real place is outside the pack (through a link) is never written into.
        if (packFile (job.packDir, entry.packPath) == juce::File() || folder.createDirectory().failed() || ! folder.isDirectory())
        {
            entry.error = "could not make the folder " + folder.getFullPathName();
            return;
        }

        // "kick.wav" is first written as ".kick.incoming.wav" in the same folder, so the later
        // move stays on one volume. Until then an existing "kick.wav" is untouched, which is what
        // lets a cancel back out.
        entry.incomingFile = entry.wavFile.getSiblingFile ("." + entry.wavFile.getFileNameWithoutExtension() + ".incoming.wav");

        samplefinish::FileTags tags;
        tags.loop = entry.loop;
        tags.beats = entry.loopBeats;
        tags.bpm = entry.bpm;
        // A loop's pitch class is lifted into the octave from middle C: C (0) becomes 60 and A (9)
        // becomes 69. A loop without a key keeps -1 rather than turning into 59.
        tags.rootNote = entry.loop ? (entry.keyTonic < 0 ? -1 : entry.keyTonic + 60) : entry.rootNote;

        if (samplefinish::writeWav24 (entry.incomingFile, buffer, rate, tags))
        {
            // At this point only the hidden file exists. placeOne takes the flag back if the move
            // fails.
            entry.written = true;
            return;
        }

        // A partly written file is removed, and the field cleared so that a later cancel has
        // nothing to delete for this entry.
        entry.incomingFile.deleteFile();
        entry.incomingFile = juce::File();
        entry.error = "could not write " + entry.packPath;
    }

    /** Moves a written sound's incoming file onto its place and writes its preset; false
        (with the entry's error) when it could not be put in place. */
    bool placeOne (const AddJob& job, SoundEntry& entry, const soundfactory::Rendered* result)
    {
        // moveFileTo deletes a file already at the destination, so a sound overwritten under the
        // same path is replaced here. mergeAdd then leaves that path alone.
        const bool placed = entry.incomingFile.moveFileTo (entry.wavFile);

        if (! placed)
        {
            // Clearing the flag makes finishAdd list the sound as a failure, soundReply give its
            // error and mergeAdd skip it.
            entry.written = false;
            entry.incomingFile.deleteFile();
            entry.error = "could not put " + entry.packPath + " in place";
        }

        entry.incomingFile = juce::File();

        if (! placed)
            return false;

        const auto description = "the patch behind " + entry.wavFile.getFileName() + " (pack " + job.packDir.getFileName() + ")";

        // A missing preset doesn't fail the sound. The emptied path keeps the reply and the
        // manifest from naming a file that wasn't written.
        if (result == nullptr || ! writePresetFile (entry.presetFile, result->patch, description, entry.kind))
            entry.presetPath = {};

        return true;
    }

    /** A loop's beats (under the given key) and tempo, the key, and the root note with its
        name, each where the sound has it. */
    void putMusicalFacts (juce::DynamicObject& object, const SoundEntry& entry, const juce::Identifier& beatsKey)
    {
        if (entry.loop)
        {
            // The reply says "loop_beats" and the manifest "beats". finishPackBeforeArchive reads
            // "beats" and "bpm" back to check the loop's exact length, so the manifest's names
            // must not change alone.
            object.setProperty (beatsKey, entry.loopBeats);
            object.setProperty ("bpm", entry.bpm);
        }

        if (entry.key.isNotEmpty())
            object.setProperty ("key", entry.key);

        // Note 0 is a valid MIDI note, so absence is marked by -1 and the test includes zero.
        if (entry.rootNote >= 0)
        {
            object.setProperty ("root_note", entry.rootNote);
            object.setProperty ("root", noteName (entry.rootNote));
        }
    }

    // A sound that was placed gets its file facts, a failed one gets its error in their stead;
    // name, kind and left-out texts appear in both cases.
    juce::var soundReply (const SoundEntry& entry)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", entry.name);
        object->setProperty ("kind", entry.kind);

        if (entry.written)
        {
            object->setProperty ("file", entry.wavFile.getFullPathName());
            object->setProperty ("length_s", addedSeconds (entry));
            object->setProperty ("channels", entry.report.channels);
            // Levels carry one decimal here and two in the manifest, so -1.04 reads as -1.0 in the
            // reply.
            object->setProperty ("peak_dbtp", roundToDecimals (entry.report.truePeakDb, 1));
            object->setProperty ("rms_dbfs", roundToDecimals (entry.report.rmsDb, 1));

            putMusicalFacts (*object, entry, "loop_beats");

            object->setProperty ("finish", finishVar (entry.report, entry.loop, entry.wrapTail));

            if (entry.presetPath.isNotEmpty())
                object->setProperty ("preset_file", entry.presetFile.getFullPathName());
        }
        else
        {
            object->setProperty ("error", entry.error);
        }

        if (! entry.leftOut.isEmpty())
        {
            juce::Array<juce::var> texts;

            for (const auto& text : entry.leftOut)
                texts.add (text);

            object->setProperty ("left_out", texts);
        }

        return juce::var (object);
    }

    // Paths are stored relative to the pack folder, so the manifest stays right when the pack is
    // moved. FileCheck later compares the length and channels given here with the file itself.
    juce::var manifestEntry (const SoundEntry& entry)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", entry.name);
        object->setProperty ("kind", entry.kind);
        object->setProperty ("file", entry.packPath);
        object->setProperty ("loop", entry.loop);

        putMusicalFacts (*object, entry, "beats");

        object->setProperty ("length_s", addedSeconds (entry));
        object->setProperty ("channels", entry.report.channels);
        object->setProperty ("peak_dbtp", roundToDecimals (entry.report.truePeakDb, 2));
        object->setProperty ("rms_dbfs", roundToDecimals (entry.report.rmsDb, 2));

        if (entry.presetPath.isNotEmpty())
            object->setProperty ("preset", entry.presetPath);

        object->setProperty ("source", entry.source);

        if (entry.notes.isArray())
            object->setProperty ("notes", entry.notes);

        object->setProperty ("finish", finishVar (entry.report, entry.loop, entry.wrapTail));
        object->setProperty ("added", juce::Time::getCurrentTime().toISO8601 (true));
        return juce::var (object);
    }

    /** Whether the file is one this job has just put in the pack (a sound or a preset). */
    bool addedByJob (const AddJob& job, const juce::File& file)
    {
        // Paths are compared without case because "Kick.wav" and "kick.wav" can be one file on the
        // disk. A preset counts only while presetPath is set, since presetFile stays filled even
        // when no preset was written.
        for (const auto& entry : job.sounds)
            if (entry.written
                && (file.getFullPathName().equalsIgnoreCase (entry.wavFile.getFullPathName())
                    || (entry.presetPath.isNotEmpty() && file.getFullPathName().equalsIgnoreCase (entry.presetFile.getFullPathName()))))
                return true;

        return false;
    }

    /** Whether another entry of the manifest's sounds (not the one at `except`) names the
        file as its sound or its preset. */
    bool namedByAnother (const AddJob& job, const juce::Array<juce::var>& sounds, int except, const juce::File& file)
    {
        // The replaced row is still in the array at this point, so it must be skipped by index or
        // it would protect its own old file. Comparing resolved files rather than the stored texts
        // also matches two spellings of one path.
        for (int i = 0; i < sounds.size(); ++i)
            if (i != except)
                for (const auto* key : { "file", "preset" })
                    if (const auto other = packFile (job.packDir, sounds.getReference (i).getProperty (key, {}).toString());
                        other != juce::File() && other.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
                        return true;

        return false;
    }

    /** Moves a replaced entry's file to the Trash: only a path of the pack that is not the
        new one, names something there and is no other sound's; a path that leaves the pack
        moves nothing. */
    void trashReplaced (const AddJob& job, const juce::Array<juce::var>& sounds, int replaced, const juce::String& oldPath,
                        const juce::String& newPath)
    {
        // An equal path now holds the new sound, so moving it away would lose what was just added.
        // An empty new path, as when no preset was written, lets the old preset go on to the
        // checks below.
        if (oldPath.isEmpty() || oldPath.equalsIgnoreCase (newPath))
            return;

        const auto file = packFile (job.packDir, oldPath);

        // addedByJob is needed beside namedByAnother because sounds are merged one at a time: a
        // later sound of the job may already occupy this old path without having its row in the
        // manifest yet.
        if (file == juce::File() || ! file.exists() || addedByJob (job, file) || namedByAnother (job, sounds, replaced, file))
            return;

        trashcan::moveToTrash (file);
    }
}

// Works in two passes. The first writes each sound to a hidden file, the second moves them into
// place, so a cancel during the first leaves the pack's own sounds as they were. One failed sound
// doesn't stop the others. The results stay in the job, where mergeAdd reads them afterwards.
juce::var finishAdd (const std::shared_ptr<AddJob>& jobPtr, const std::vector<soundfactory::Plan>& plans,
                     const std::vector<soundfactory::Rendered>& rendered, int tookMs,
                     const std::atomic<bool>& cancelRender)
{
    auto& job = *jobPtr;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (size_t k = 0; k < job.sounds.size(); ++k)
    {
        if (cancelRender.load())
        {
            dropIncomingSounds (job);
            return {};
        }

        finishOne (job, job.sounds[k], k < plans.size() ? &plans[k] : nullptr, k < rendered.size() ? &rendered[k] : nullptr);
    }

    // Catches a cancel that arrived while the last sound was being finished, after the loop's own
    // test.
    if (cancelRender.load())
    {
        dropIncomingSounds (job);
        return {};
    }

    // From here on the sounds go into place; a cancel no longer stops it.
    juce::Array<juce::var> sounds;
    juce::StringArray failures;
    int added = 0;

    for (size_t k = 0; k < job.sounds.size(); ++k)
    {
        auto& entry = job.sounds[k];

        // A sound that failed in the first pass has written false and isn't moved. The test below
        // runs after placeOne, so it collects failures of both passes.
        if (entry.written && placeOne (job, entry, k < rendered.size() ? &rendered[k] : nullptr))
            ++added;

        if (! entry.written)
            failures.add (entry.name + ": " + entry.error);

        sounds.add (soundReply (entry));
    }

    auto* reply = new juce::DynamicObject();
    // One failure among three sounds makes "ok" false with an error starting "1 of 3", while
    // "added" still says 2 and those two stay in the pack.
    reply->setProperty ("ok", failures.isEmpty());

    if (! failures.isEmpty())
        reply->setProperty ("error", juce::String (failures.size()) + " of " + juce::String ((int) job.sounds.size())
                                         + " sounds were not added - " + failures.joinIntoString ("; "));

    reply->setProperty ("pack", job.packDir.getFileName());
    reply->setProperty ("folder", job.packDir.getFullPathName());
    reply->setProperty ("sounds", sounds);
    reply->setProperty ("added", added);
    // Adds the time spent finishing to the milliseconds the caller passed in.
    reply->setProperty ("took_ms", tookMs + (int) (juce::Time::getMillisecondCounterHiRes() - started));
    return juce::var (reply);
}

juce::String mergeAdd (const AddJob& job)
{
    juce::String error;
    // Read before the empty-job test, so an unreadable manifest is reported even when there is
    // nothing to merge.
    auto manifest = readManifest (job.packDir, error);

    if (manifest.isVoid())
        return error;

    if (job.sounds.empty())
        return {};

    // The array is shared with the manifest rather than copied, so edits through this pointer are
    // what writeManifest saves.
    auto* sounds = manifest.getProperty ("sounds", {}).getArray();
    bool anyWritten = false;

    for (const auto& entry : job.sounds)
    {
        if (! entry.written)
            continue;

        anyWritten = true;

        if (const int existing = rowIndex (manifest, "sounds", entry.name); existing >= 0)
        {
            // Copied because the row is removed below. Both trashReplaced calls must come before
            // that removal, while the index still points at the replaced row.
            const auto old = sounds->getReference (existing);
            trashReplaced (job, *sounds, existing, old.getProperty ("file", {}).toString(), entry.packPath);
            trashReplaced (job, *sounds, existing, old.getProperty ("preset", {}).toString(), entry.presetPath);
            sounds->remove (existing);
        }

        // A replaced sound moves to the end of the list instead of keeping its old position.
        sounds->add (manifestEntry (entry));
    }

    if (! anyWritten)
        return {};

    // The stamp vouched for the earlier contents, so the pack has to be finished again after a
    // change.
    manifest.getDynamicObject()->removeProperty ("finished");

    if (! writeManifest (job.packDir, manifest))
        return "the sounds are in the pack's folder, and its manifest could not be written";

    refresh();
    return {};
}
}
