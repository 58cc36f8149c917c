/*
 * Turns a call that adds sounds to a sample pack into one sound factory plan and one job entry per
 * sound, or into a refusal text. planAdd goes over the sounds twice: first it checks the fields
 * they were given, then soundfactory::planFromArgs makes the plans, and the second pass holds each
 * plan against the pack's rules for loops, names and files. A file's name carries the key, tempo
 * or root note, so fileStem builds it and nameReadsWrong reads it back before it is accepted.
 * namesAddWouldReplace lists the manifest entries that a call's overwrite would hit.
 */
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundFactoryRecords.h"
#include "daw/content/SoundPlans.h"
#include "daw/session/DawNameTempoKey.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace samplepacks
{
// A tempo as text with at most two decimals and no trailing zeros: 120.0 gives "120", 92.5 gives
// "92.5", 92.333 gives "92.33". File names and refusals both use it, so they show a tempo alike.
juce::String tempoText (double bpm)
{
    const double whole = std::round (bpm);
    if (std::abs (bpm - whole) < 1e-6)
        return juce::String ((juce::int64) whole);

    // A value just off a whole number still gets here: 119.999 becomes "120.00". Trimming stops at
    // the point, which keeps the zero of 120 itself, and the bare point is dropped afterwards.
    auto text = juce::String (bpm, 2);
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

// Where a sound comes from, for its manifest entry. A track wins over a preset, and " + patch" is
// added when a patch lies over either; with neither, the patch is the whole source and stands
// alone.
juce::String sourceText (const soundfactory::Plan& plan)
{
    const auto overPatch = plan.patch.isObject() ? juce::String (" + patch") : juce::String();
    if (plan.fromTrack)
        return "track:" + plan.track + overPatch;
    if (plan.preset.isEmpty())
        return "patch";
    return "preset:" + plan.preset + overPatch;
}
}

namespace samplepacks
{
namespace add_planning
{
    constexpr int mostSoundsInACall = 16;

    // Refusals count sounds from 1, so index 0 reads "sound 1".
    juce::String labelOf (int index)
    {
        return "sound " + juce::String (index + 1);
    }

    /** A key's pitch class 0..11 from its letter (A 9, B 11, C 0, ...), -1 for none. */
    int letterPitch (juce::juce_wchar letter)
    {
        switch (letter)
        {
            case 'A': return 9;
            case 'B': return 11;
            case 'C': return 0;
            case 'D': return 2;
            case 'E': return 4;
            case 'F': return 5;
            case 'G': return 7;
            default:  return -1;
        }
    }

    // Two values that are not keys count as the same, so a loop given no key matches a file name
    // that reads as none; a key and a non-key differ.
    bool sameKey (const dawsession::MusicalKey& a, const dawsession::MusicalKey& b)
    {
        if (! a.isKey() || ! b.isKey())
            return a.isKey() == b.isKey();

        return a.tonic == b.tonic && a.minor == b.minor;
    }

    /** The pitch every note of the plan plays, or -1 when they play several or there are none. */
    int singlePitch (const soundfactory::Plan& plan)
    {
        if (plan.notes.empty())
            return -1;

        // A chord of 60 and 64 gives -1, and fileStem then leaves the note out of the name; a
        // pitch repeated several times still counts as one.
        for (const auto& note : plan.notes)
            if (note.pitch != plan.notes.front().pitch)
                return -1;

        return plan.notes.front().pitch;
    }

    /** The name of the manifest's other sound (not called `name`) whose file is `packPath`,
        both ignoring case; empty for none. */
    juce::String otherSoundWithFile (const juce::var& manifest, const juce::String& name, const juce::String& packPath)
    {
        // A manifest whose "sounds" is missing or not a list gives a null pointer here and so
        // counts as having no other sound.
        if (auto* sounds = manifest.getProperty ("sounds", {}).getArray())
            for (const auto& entry : *sounds)
            {
                const auto entryName = entry.getProperty ("name", {}).toString().trim();

                if (! entryName.equalsIgnoreCase (name)
                    && entry.getProperty ("file", {}).toString().trim().equalsIgnoreCase (packPath))
                    return entryName;
            }

        return {};
    }
}

// The plan's notes as [pitch, start beat, length in beats, velocity] rows for the entry; notes
// after the first 64 are left out.
juce::var notesVar (const soundfactory::Plan& plan)
{
    juce::Array<juce::var> notes;

    for (size_t i = 0; i < plan.notes.size() && i < 64; ++i)
    {
        const auto& note = plan.notes[i];
        notes.add (juce::Array<juce::var> { note.pitch, note.startBeat, note.lengthBeats, note.velocity });
    }

    return notes;
}

// Reads a key as people write it and answers the short form used in file names: "F# major" gives
// "F#maj", "Bbm" gives "Bbm", "a minor" gives "Am". Text that is not a key gives an empty string
// and leaves `key` untouched; `key` may be null when only the token is wanted.
juce::String keyToken (const juce::String& text, dawsession::MusicalKey* key)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    const auto letter = juce::CharacterFunctions::toUpperCase (trimmed[0]);
    int pitch = add_planning::letterPitch (letter);

    if (pitch < 0)
        return {};

    juce::String accidental;

    // In a one-letter text this reads the terminator, so neither branch is taken. Only one
    // accidental is consumed: the second # of "F##" stays in the mode text and gets the key
    // refused.
    if (trimmed[1] == '#')
    {
        accidental = "#";
        ++pitch;
    }
    else if (trimmed[1] == 'b')
    {
        accidental = "b";
        --pitch;
    }

    const auto mode = trimmed.substring (1 + accidental.length()).trim().toLowerCase();
    bool minor = false;

    if (mode == "m" || mode == "min" || mode == "minor")
        minor = true;
    else if (! (mode.isEmpty() || mode == "maj" || mode == "major"))
        return {};

    if (key != nullptr)
    {
        // The pitch can be -1 (Cb) to 12 (B#) here. Adding 12 before the second remainder brings
        // -1 to 11, which % alone would leave negative.
        key->tonic = ((pitch % 12) + 12) % 12;
        key->minor = minor;
    }

    return juce::String::charToString (letter) + accidental + (minor ? "m" : "maj");
}

// The file name without its extension, joined by underscores. A loop reads kind, "Loop", name
// words, key if any, then tempo, as in "..._Loop_..._Am_92.5bpm"; a one-shot ends in its root
// note, such as C3 for 60, or in nothing when rootNote is negative. nameWords also gets the kind's
// file word.
juce::String fileStem (const juce::String& kind, const juce::String& name, bool isLoop, double bpm,
                       const juce::String& keyToken, int rootNote)
{
    const auto* facts = kindNamed (kind);
    const juce::String fileWord = facts != nullptr ? facts->fileWord : kind;
    auto stem = fileWord;

    if (isLoop)
        stem << "_Loop";

    if (const auto words = nameWords (name, fileWord); words.isNotEmpty())
        stem << "_" << words;

    if (isLoop)
    {
        if (keyToken.isNotEmpty())
            stem << "_" << keyToken;

        stem << "_" << tempoText (bpm) << "bpm";
    }
    else if (rootNote >= 0)
    {
        stem << "_" << juce::MidiMessage::getMidiNoteName (rootNote, true, true, 3);
    }

    return stem;
}

// Runs the finished name through the file name parsers of dawsession and answers a refusal when
// they find something else than was meant; empty means the name reads right. A one-shot must show
// neither tempo nor key, a loop must show exactly its own.
juce::String nameReadsWrong (const juce::String& stem, bool isLoop, double bpm, const juce::String& keyToken)
{
    const auto fileName = stem + ".wav";
    const double tempo = dawsession::bpmFromFilename (fileName);
    const auto read = dawsession::keyFromFilename (fileName);
    const auto opening = "its file's name (" + fileName + ")";

    if (! isLoop)
    {
        if (tempo > 0.0)
            return opening + " would read as a " + tempoText (tempo) + " BPM loop in the browser - rename it";

        if (read.isKey())
            return opening + " would read as the key " + read.label() + " in the browser - rename it";

        return {};
    }

    // The name carries two decimals, so a correct reading can be off by up to 0.005 (92.333 is
    // read as 92.33); 0.006 lets that rounding through and little more.
    if (std::abs (tempo - bpm) > 0.006)
        return opening + " reads as " + (tempo > 0.0 ? tempoText (tempo) + " BPM" : juce::String ("no tempo")) + ", not "
             + tempoText (bpm) + " - rename it";

    dawsession::MusicalKey expected;
    // The parameter hides the function of the same name, hence the qualified call. An empty token
    // leaves `expected` as it was constructed.
    samplepacks::keyToken (keyToken, &expected);

    if (add_planning::sameKey (read, expected))
        return {};

    return opening + " reads as " + (read.isKey() ? "the key " + read.label() : juce::String ("no key"))
         + (expected.isKey() ? ", not " + expected.label() : juce::String (" where none was given")) + " - rename it";
}

// Folder under "Loops/" by the kind's family; an unknown kind or any other family lands in Synths.
juce::String loopFolderFor (const juce::String& kind)
{
    const auto* facts = kindNamed (kind);
    const juce::String family = facts != nullptr ? facts->family : "";

    if (family == "drums")
        return "Drums";
    if (family == "bass")
        return "Bass";
    if (family == "fx")
        return "FX";
    return "Synths";
}

// Fills `plans` and `job.sounds` in step, one of each per sound in the call's order, and answers
// empty when accepted. On a refusal both may already hold the sounds handled before it, so their
// contents count only when the answer is empty.
juce::String planAdd (const juce::var& args, soundfactory::PlanContext& context, std::vector<soundfactory::Plan>& plans,
                      AddJob& job)
{
    const auto packName = args.getProperty ("pack", {});

    if (! packName.isString() || packName.toString().trim().isEmpty())
        return "pack: the pack's name (pack.create makes one, pack.list says what there is)";

    juce::String error;
    job.packDir = find (packName.toString(), error);

    if (error.isNotEmpty())
        return error;

    const auto manifest = readManifest (job.packDir, error);

    if (manifest.isVoid())
        return error;

    if (args.hasProperty ("overwrite") && ! args["overwrite"].isBool())
        return "overwrite is true or false";

    job.overwriteAllowed = (bool) args.getProperty ("overwrite", false);

    const auto* sounds = args.getProperty ("sounds", {}).getArray();

    if (sounds != nullptr && sounds->size() > add_planning::mostSoundsInACall)
        return juce::String (sounds->size()) + " sounds in one call: the most is " + juce::String (add_planning::mostSoundsInACall)
             + " - send them in several calls";

    if (sounds == nullptr || sounds->isEmpty())
        return "sounds: [ { name, kind, preset | patch | track, notes?, loop_beats?, ... } ] required - one entry a sound, up to "
             + juce::String (add_planning::mostSoundsInACall) + " (kinds: " + kindList() + ")";

    juce::StringArray names;
    juce::Array<juce::var> forPlanner;
    std::vector<const Kind*> kindsGiven;

    for (int i = 0; i < sounds->size(); ++i)
    {
        const auto& sound = sounds->getReference (i);
        const auto label = add_planning::labelOf (i);

        if (! sound.isObject())
            return label + ": an object { name, kind, preset | patch | track, ... }";

        // Checked before toString is used below, which would quietly turn a number into text.
        for (const auto* key : { "name", "kind", "key", "tail" })
            if (sound.hasProperty (key) && ! sound[key].isString())
                return label + ": " + key + " is text";

        const auto name = sound.getProperty ("name", {}).toString().trim();

        if (auto problem = nameProblem (name, "a sound"); problem.isNotEmpty())
            return label + ": " + problem;

        // Case is ignored, so "Deep" and "deep" clash within one call.
        if (names.contains (name, true))
            return label + ": two sounds in this call are called '" + name + "'";

        names.add (name);
        const auto kindText = sound.getProperty ("kind", {}).toString().trim();
        const auto* kind = kindNamed (kindText);

        if (kind == nullptr)
            return label + ": kind " + (kindText.isEmpty() ? juce::String ("is required") : "'" + kindText + "' is not one")
                 + " (kinds: " + kindList() + ")";

        kindsGiven.push_back (kind);

        if (sound.hasProperty ("tail"))
            if (const auto tail = sound["tail"].toString().trim(); tail != "wrap" && tail != "cut")
                return label + ": tail is \"wrap\" (what rings past the loop's end is folded onto its start) or \"cut\"";

        // Kind, key and tail are handled here, so the planner gets each sound without them. This
        // list, `names` and `kindsGiven` grow by one entry per sound, which lets the second pass
        // use the same index for all of them.
        forPlanner.add (without (sound, { "kind", "key", "tail" }));
    }

    auto* request = new juce::DynamicObject();
    request->setProperty ("sounds", forPlanner);
    // `plans` may already hold entries, so sound i's plan is looked up at first + i. This relies
    // on planFromArgs appending one plan per sound, in order.
    const auto first = plans.size();

    if (auto refusal = soundfactory::planFromArgs (juce::var (request), context, plans); refusal.isNotEmpty())
        return refusal;

    juce::StringArray stems;

    for (int i = 0; i < sounds->size(); ++i)
    {
        const auto& sound = sounds->getReference (i);
        const auto label = add_planning::labelOf (i);
        const auto* kind = kindsGiven[(size_t) i];
        auto& plan = plans[first + (size_t) i];

        SoundEntry entry;
        entry.name = names[i];
        entry.kind = kind->word;
        // The plan decides what is a loop, not the kind: a length above zero makes one, and the
        // checks below depend on it.
        entry.loop = plan.loopBeats > 0.0;
        entry.source = sourceText (plan);
        entry.leftOut = plan.leftOut;

        if (! plan.isRange)
            entry.notes = notesVar (plan);

        if (kind->loopOnly && ! entry.loop)
            return label + ": kind '" + kind->word + "' is a whole beat - give loop_beats (a single hit is kick, snare, hat ...)";

        if (sound.hasProperty ("tail") && ! entry.loop)
            return label + ": tail is a loop's (give loop_beats) - a one-shot ends in a fade";

        if (sound.hasProperty ("key") && ! entry.loop)
            return label + ": key is a loop's - a one-shot of a pitched kind carries the note it was played at";

        if (entry.loop)
        {
            const double beats = plan.loopBeats;

            // The second test catches a tiny positive length: 0.0000001 lies within the tolerance
            // of a whole number but rounds to 0 beats.
            if (std::abs (beats - std::round (beats)) > 1e-6 || std::round (beats) < 1.0)
                return label + ": a pack's loop is whole beats (loop_beats " + juce::String (beats) + ")";

            if (plan.bpm < 40.0 || plan.bpm > 220.0)
                return label + ": a pack's loop is 40-220 BPM - what a file's name can carry (bpm " + tempoText (plan.bpm) + ")";

            entry.loopBeats = (int) std::round (beats);
            entry.bpm = plan.bpm;
            // The first pass let only "wrap" and "cut" through, so anything but "cut", a missing
            // tail included, means wrap.
            entry.wrapTail = sound.getProperty ("tail", "wrap").toString().trim() != "cut";

            if (sound.hasProperty ("key"))
            {
                dawsession::MusicalKey key;
                entry.key = keyToken (sound["key"].toString(), &key);

                if (entry.key.isEmpty())
                    return label + ": key '" + sound["key"].toString() + "' is not a key (A minor, F# major, Bbm ...)";

                entry.keyTonic = key.tonic;
            }

            plan.loopTail = entry.wrapTail;
        }
        else if (kind->pitched && ! plan.isRange)
        {
            // Only a pitched one-shot with a single pitch gets a root note.
            entry.rootNote = add_planning::singlePitch (plan);
        }

        // The stem needs the loop flag, tempo, key and root note, so it is built only once they
        // are all settled.
        const auto stem = fileStem (entry.kind, entry.name, entry.loop, entry.bpm, entry.key, entry.rootNote);

        if (auto wrong = nameReadsWrong (stem, entry.loop, entry.bpm, entry.key); wrong.isNotEmpty())
            return label + ": " + wrong;

        // Different names can still end in one stem. Stems must differ even between loops and
        // one-shots, since their presets all share the Presets folder.
        if (stems.contains (stem, true))
            return label + ": '" + entry.name + "' would be the same file as another sound of this call (" + stem + ".wav)";

        stems.add (stem);
        entry.packPath = (entry.loop ? "Loops/" + loopFolderFor (entry.kind) : "One Shots/" + juce::String (kind->oneShotFolder))
                       + "/" + stem + ".wav";
        entry.presetPath = "Presets/" + stem + ".vessom";
        entry.wavFile = job.packDir.getChildFile (entry.packPath);
        entry.presetFile = job.packDir.getChildFile (entry.presetPath);

        if (rowIndex (manifest, "sounds", entry.name) >= 0 && ! job.overwriteAllowed)
            return label + ": the pack " + job.packDir.getFileName() + " already has a sound called '" + entry.name
                 + "' - another name, or overwrite: true to replace it";

        // Another sound's file is never taken over, whatever overwrite says: two entries
        // would then name one file.
        if (const auto other = add_planning::otherSoundWithFile (manifest, entry.name, entry.packPath); other.isNotEmpty())
            return label + ": '" + entry.name + "' would be the same file as the sound '" + other + "' in the pack (" + stem
                 + ".wav)";

        // Catches a file on disk even when no manifest entry names it.
        if (entry.wavFile.existsAsFile() && ! job.overwriteAllowed)
            return label + ": " + entry.packPath + " is already in the pack - another name, or overwrite: true to replace it";

        plan.wantPatch = true;
        plan.name = entry.name;
        // The entry is moved from here, so nothing may read it afterwards.
        job.sounds.push_back (std::move (entry));
    }

    return {};
}

// The names of the entries a call would replace, in the manifest's spelling rather than the
// call's. The list is empty unless overwrite is really true, and also when the pack or its
// manifest cannot be read, so an empty list does not prove the call valid.
juce::StringArray namesAddWouldReplace (const juce::var& args)
{
    juce::StringArray names;

    if (! args.getProperty ("overwrite", {}).isBool() || ! (bool) args["overwrite"])
        return names;

    juce::String error;
    const auto folder = find (args.getProperty ("pack", {}).toString(), error);

    if (error.isNotEmpty())
        return names;

    const auto manifest = readManifest (folder, error);

    if (manifest.isVoid())
        return names;

    const auto nameOfRow = [&manifest] (const char* list, int row)
    {
        return manifest[list][row].getProperty ("name", {}).toString();
    };

    // A text name without "sounds" is taken as a call for one instrument and looked up in the
    // other list; with both present, the sounds count.
    if (args.getProperty ("name", {}).isString() && ! args.hasProperty ("sounds"))
    {
        if (const int row = rowIndex (manifest, "instruments", args["name"].toString()); row >= 0)
            names.add (nameOfRow ("instruments", row));

        return names;
    }

    // Sounds without a text name are passed over rather than refused, and two that match the same
    // entry list it once.
    if (auto* sounds = args.getProperty ("sounds", {}).getArray())
        for (const auto& sound : *sounds)
            if (sound.getProperty ("name", {}).isString())
                if (const int row = rowIndex (manifest, "sounds", sound["name"].toString()); row >= 0)
                    names.addIfNotAlreadyThere (nameOfRow ("sounds", row));

    return names;
}
}
