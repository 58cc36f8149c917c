// Drum kits and sampler instruments from a sample pack: which of the pack's one-shots go on
// which pads at what gain, and which zone files an instrument's layers play.
#include "daw/content/SamplePackKits.h"

#include "daw/content/SamplePacks.h"
#include "daw/instruments/PlainKitSounds.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/SamplerPlugin.h"

#include <array>
#include <cmath>

namespace te = tracktion::engine;

namespace pack_kits_detail
{
    /** Where a further sound goes once its own pad note is taken, before 60 and up. */
    constexpr std::array<int, 16> spareNotes { 40, 43, 45, 48, 41, 47, 50, 44, 52, 53, 54, 55, 56, 57, 58, 59 };
    // The first three toms of a kit take these in order, as long as no other sound holds them.
    // They also appear in spareNotes, so a sound whose own note was taken can occupy one before a
    // tom is planned.
    constexpr std::array<int, 3> tomNotes { 41, 47, 50 };
    // The first value stands in for the kick's RMS level when the kit has no kick, or when its
    // first kick has no usable "rms_dbfs". The other two bound the gain a pad can be given.
    constexpr double noKickLevelDb = -11.0, lowestPadGainDb = -24.0, highestPadGainDb = 12.0;

    // The reference points into the manifest's own array: a juce::var shares its array by
    // reference count, so the array outlives the temporary that getProperty returns. It stays
    // valid only while the manifest does. A missing list reads as the static empty array, so
    // callers can loop without a check.
    const juce::Array<juce::var>& entriesOf (const juce::var& manifest, const char* list)
    {
        static const juce::Array<juce::var> none;
        const auto* rows = manifest.getProperty (list, {}).getArray();
        return rows != nullptr ? *rows : none;
    }

    juce::String textOf (const juce::var& entry, const char* key)
    {
        return entry.getProperty (key, {}).toString();
    }

    /** The last part of a manifest path: the name its file goes by. */
    juce::String fileNameOf (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    /** The file a manifest path names inside the pack when it opens as audio with a rate
        and some length; none otherwise (a path that leaves the pack included). */
    juce::File playableFile (const juce::File& packFolder, const juce::String& path)
    {
        const auto file = samplepacks::packFile (packFolder, path);
        // A file without a length above zero is answered exactly like a missing one, so the
        // planners need just one comparison with an empty juce::File.
        return file != juce::File() && dawsession::audioFileLengthSeconds (file) > 0.0 ? file : juce::File();
    }

    /** A MIDI note of the manifest, kept within 0..127 (the manifest is a file anyone can
        edit); the fallback when it holds no number. */
    int noteOr (const juce::var& value, int fallback)
    {
        double number = 0.0;
        // The limit is applied to the double before the cast, because casting a double beyond
        // int's range is undefined. 200 becomes 127, -5 becomes 0, and 60.9 is cut to 60.
        return samplepacks::isNumber (value, number) ? (int) juce::jlimit (0.0, 127.0, number) : fallback;
    }

    // Null means both an unknown kind and a known kind of another family. chooseKitSounds then
    // passes the entry over, while planKit gives a sound named by the caller no preferred note and
    // no balancing.
    const samplepacks::Kind* drumKindOf (const juce::var& entry)
    {
        const auto* kind = samplepacks::kindNamed (textOf (entry, "kind"));
        return kind != nullptr && juce::String (kind->family) == "drums" ? kind : nullptr;
    }

    bool isLoop (const juce::var& entry)
    {
        // Only a real JSON boolean counts: an entry whose "loop" is the number 1 or the text
        // "true" is treated as a one-shot.
        return entry.getProperty ("loop", false).isBool() && (bool) entry.getProperty ("loop", false);
    }

    /** The note a pad takes: the preferred one when free, else the first free spare note,
        else the first free note from 60 up; -1 when every note is taken. */
    int padNoteFor (int preferred, const std::array<bool, 128>& used)
    {
        // The range is tested before the array is indexed, so -1 can be passed for "no preference"
        // and leads straight to the spare notes.
        if (preferred >= 0 && preferred < 128 && ! used[(size_t) preferred])
            return preferred;

        for (auto note : spareNotes)
            if (! used[(size_t) note])
                return note;

        for (int note = 60; note < 128; ++note)
            if (! used[(size_t) note])
                return note;

        return -1;
    }

    // Without names this is lenient: loops and other families are passed over, and drums beyond
    // the limit go to leftOut. With names it is strict: the first unknown name or loop refuses the
    // whole kit, and leftOut stays empty.
    juce::String chooseKitSounds (const juce::File& packFolder, const juce::var& manifest, const juce::StringArray& names,
                                  juce::Array<juce::var>& chosen, juce::StringArray& leftOut)
    {
        const auto& sounds = entriesOf (manifest, "sounds");
        const auto pack = packFolder.getFileName();

        if (names.isEmpty())
        {
            for (const auto& entry : sounds)
            {
                if (drumKindOf (entry) == nullptr || isLoop (entry))
                    continue;

                if (chosen.size() < samplepacks::mostKitPads)
                    chosen.add (entry);
                else
                    leftOut.add (textOf (entry, "name"));
            }

            if (chosen.isEmpty())
                return "the pack " + pack + " has no drum one-shots to put on pads (kinds kick, snare, clap, rim, hat, "
                       "open_hat, tom, crash, ride, perc)";

            return {};
        }

        for (const auto& name : names)
        {
            const auto row = samplepacks::rowIndex (manifest, "sounds", name);

            if (row < 0)
                return "no sound '" + name.trim() + "' in the pack " + pack;

            if (isLoop (sounds[row]))
                return "'" + name.trim() + "' is a loop - a pad plays a one-shot";

            // A name given twice is added twice, and planKit then gives each copy a pad and a note
            // of its own. Sounds outside the drum family are accepted here too.
            chosen.add (sounds[row]);
        }

        // The count is checked after every name has been looked up, so an unknown name is reported
        // before an excess of names.
        if (chosen.size() > samplepacks::mostKitPads)
            return juce::String (chosen.size()) + " sounds: a kit has " + juce::String (samplepacks::mostKitPads) + " pads";

        return {};
    }
}

namespace samplepacks
{
using namespace pack_kits_detail;

// Works in three passes: choose the entries, find the kick's level, then give each entry its file,
// note, gain and choke group in order. A refusal in the last pass leaves the earlier pads in the
// vector, so pads is a plan only when the returned message is empty.
juce::String planKit (const juce::File& packFolder, const juce::var& manifest, const juce::StringArray& names,
                      std::vector<KitPad>& pads, juce::StringArray& leftOut)
{
    pads.clear();
    leftOut.clear();
    juce::Array<juce::var> chosen;

    if (auto refusal = chooseKitSounds (packFolder, manifest, names, chosen, leftOut); refusal.isNotEmpty())
        return refusal;

    // Every drum pad is balanced against the kit's first kick.
    double kickLevel = noKickLevelDb;

    // Only the first kick in the chosen order counts. The loop stops there even when that kick has
    // no numeric level, so a later kick never sets the reference.
    for (const auto& entry : chosen)
    {
        if (textOf (entry, "kind") == "kick")
        {
            if (! isNumber (entry.getProperty ("rms_dbfs", {}), kickLevel))
                kickLevel = noKickLevelDb;
            break;
        }
    }

    std::array<bool, 128> used {};

    for (const auto& entry : chosen)
    {
        KitPad pad;
        pad.soundName = textOf (entry, "name");
        pad.kind = textOf (entry, "kind");
        const auto path = textOf (entry, "file");
        pad.file = playableFile (packFolder, path);

        if (pad.file == juce::File())
            return "'" + pad.soundName + "': " + fileNameOf (path) + " is not in the pack's folder any more";

        const auto* drum = drumKindOf (entry);
        int preferred = drum != nullptr ? drum->drumNote : -1;

        // A fourth tom finds all three notes used and keeps the note of its kind as the
        // preference. If that is taken as well, padNoteFor moves it to a spare note.
        if (pad.kind == "tom")
            for (auto note : tomNotes)
                if (! used[(size_t) note])
                {
                    preferred = note;
                    break;
                }

        pad.note = padNoteFor (preferred, used);

        if (pad.note < 0)
            return "no pad is left for '" + pad.soundName + "'";

        used[(size_t) pad.note] = true;

        // Example: with the kick at -9 dB, a kit level of -6 dB and a sound at -20 dB, the gain is
        // -9 - 6 + 20 = 5 dB. For the first kick its own level cancels out, which leaves just its
        // kind's kit level. A sound that is no drum, or has no numeric level, stays at 0 dB.
        if (double rms = 0.0; drum != nullptr && isNumber (entry.getProperty ("rms_dbfs", {}), rms))
            pad.gainDb = juce::jlimit (lowestPadGainDb, highestPadGainDb, kickLevel + (double) drum->kitLevelDb - rms);

        pad.chokeGroup = pad.kind == "hat" || pad.kind == "open_hat" ? 1 : 0;
        pads.push_back (pad);
    }

    return {};
}

te::AudioTrack* buildKit (te::Edit& edit, const juce::String& trackName, const std::vector<KitPad>& pads, juce::String& error)
{
    auto* track = dawsession::addDrumTrack (edit, trackName, false);

    if (track == nullptr)
    {
        error = "could not make the kit's track";
        return nullptr;
    }

    auto* sampler = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));

    // The cast also gives null when the track has no instrument at all, so this one test covers
    // both cases.
    if (sampler == nullptr)
    {
        edit.deleteTrack (track);
        error = "could not make the kit's track";
        return nullptr;
    }

    for (const auto& pad : pads)
    {
        if (auto refusal = dawsession::samplerAddSoundAt (*sampler, pad.file.getFullPathName(), pad.note, pad.soundName);
            refusal.isNotEmpty())
        {
            edit.deleteTrack (track);
            error = "'" + pad.soundName + "': " + refusal;
            return nullptr;
        }

        // Gains and choke group are set by index, so this relies on the sound just added being the
        // last one in the sampler.
        const auto index = sampler->getNumSounds() - 1;
        sampler->setSoundGains (index, (float) pad.gainDb, 0.0f);

        if (pad.chokeGroup >= 1)
            sampler->setSoundChokeGroup (index, pad.chokeGroup);
    }

    return track;
}

juce::String planInstrument (const juce::File& packFolder, const juce::var& manifest, const juce::String& name,
                             std::vector<InstrumentZone>& zones)
{
    zones.clear();
    const auto& instruments = entriesOf (manifest, "instruments");
    const auto row = rowIndex (manifest, "instruments", name);

    if (row < 0)
    {
        juce::StringArray names;

        for (const auto& entry : instruments)
            names.add (textOf (entry, "name"));

        return "no instrument '" + name.trim() + "' in the pack " + packFolder.getFileName()
               + (names.isEmpty() ? juce::String (" - pack.multisample makes one") : " (it has: " + names.joinIntoString (", ") + ")");
    }

    const auto& entry = instruments[row];
    const auto instrumentName = textOf (entry, "name");

    if (const auto* rows = entry.getProperty ("zones", {}).getArray())
    {
        for (const auto& stored : *rows)
        {
            // Rows that are not objects are passed over rather than refused. An instrument with
            // nothing else in its list ends at the "has no zones" message below.
            if (! stored.isObject())
                continue;

            InstrumentZone zone;
            const auto path = textOf (stored, "file");
            zone.file = playableFile (packFolder, path);
            // A zone without note fields gets root 60 and the whole range 0 to 127.
            zone.rootNote = noteOr (stored.getProperty ("root_note", {}), 60);
            zone.loNote = noteOr (stored.getProperty ("lo_note", {}), 0);
            zone.hiNote = noteOr (stored.getProperty ("hi_note", {}), 127);

            if (zone.file == juce::File())
                return fileNameOf (path) + " is not in the pack's folder any more";

            zones.push_back (zone);
        }
    }

    if (zones.empty())
        return "the instrument '" + instrumentName + "' has no zones";

    // Counted after the files were opened, so a missing file is reported first. 16 zones pass and
    // 17 are refused.
    if ((int) zones.size() > mostInstrumentZones)
        return "the instrument '" + instrumentName + "' has more zones than a Sampler holds";

    return {};
}

te::AudioTrack* buildInstrument (te::Edit& edit, const juce::String& trackName, const std::vector<InstrumentZone>& zones,
                                 juce::String& error)
{
    auto* track = dawsession::addInstrumentTrack (edit, trackName, false);

    if (track == nullptr)
    {
        error = "could not make the instrument's track";
        return nullptr;
    }

    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::setTrackInstrument (edit, *track, "sampler", false));

    if (sampler == nullptr)
    {
        edit.deleteTrack (track);
        error = "could not make the Sampler";
        return nullptr;
    }

    for (const auto& zone : zones)
    {
        // Zones become layers in the order of the plan. The first refusal removes the track
        // together with the layers already added.
        if (auto refusal = sampler->addLayer (zone.file, zone.rootNote, zone.loNote, zone.hiNote, 1, 127, 0.0); refusal.isNotEmpty())
        {
            edit.deleteTrack (track);
            error = refusal;
            return nullptr;
        }
    }

    return track;
}
}
