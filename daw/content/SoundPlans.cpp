// The planner of rendered sounds: checks each sound of a request against its contract, says
// in the assistant's own terms what is wrong, and turns it into a plan the factory renders
// without looking at the song again.
#include "daw/content/SoundPlans.h"
#include "daw/content/SoundFactory.h"

#include "daw/content/SamplePacks.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace sound_plans_detail
{
    using soundfactory::Plan;

    // isSoundKey accepts exactly these keys, and keyList prints them in the refusal of an unknown
    // one. A field that planOne is to read has to be listed here first, or the sound is refused
    // before the field is looked at. The match is case-sensitive.
    const char* const soundKeys[] = { "name", "preset", "patch", "track", "notes", "bpm",
                                      "loop_beats", "start_s", "end_s", "tail_s", "kind" };

    juce::String keyList()
    {
        juce::StringArray keys;

        for (const auto* key : soundKeys)
            keys.add (key);

        return keys.joinIntoString (", ");
    }

    bool isSoundKey (const juce::String& key)
    {
        for (const auto* known : soundKeys)
            if (key == known)
                return true;

        return false;
    }

    /** The sound holds the key with a value (a JSON null counts as absent). */
    bool has (const juce::var& sound, const char* key)
    {
        return sound.hasProperty (key) && ! sound[key].isVoid();
    }

    /** A finite number (texts are no numbers). */
    bool number (const juce::var& value, double& out)
    {
        return samplepacks::isNumber (value, out);
    }

    std::vector<te::AutomationCurve::Point> curvePoints (te::AutomatableParameter& parameter)
    {
        return parameter.getCurve().getPoints();
    }

    // Appends to out, with times in seconds; a null parameter adds nothing, so its curve stays
    // empty in the snapshot.
    void copyCurve (te::AutomatableParameter* parameter, std::vector<dawsession::TrackSnapshot::CurvePoint>& out)
    {
        if (parameter == nullptr)
            return;

        for (const auto& point : curvePoints (*parameter))
            out.push_back ({ point.time.inSeconds(), point.value, point.curve });
    }

    /** The reduced copy of a track: its sound alone, without sends, routing or group. */
    void copyTrack (te::AudioTrack& track, te::Plugin* instrument, Plan& plan)
    {
        auto& snap = plan.snapshot;
        snap.name = track.getName();
        snap.kind = "midi";

        // Clips go along only for a range; a sound with notes carries what it plays in plan.notes.
        // Muted clips are dropped here, though planOne counts them in the span when no range is
        // given, so their stretch stays part of the sound's length. A ValueTree shares its data by
        // reference, and createCopy cuts the plan loose from later changes to the song.
        if (plan.isRange)
            for (auto* clip : track.getClips())
                if (clip != nullptr && ! clip->isMuted())
                    snap.clips.add (clip->state.createCopy());

        if (auto* volume = track.getVolumePlugin())
        {
            snap.volumeDb = volume->getVolumeDb();
            snap.pan = volume->getPan();

            // The current volume and pan are taken for any track sound, their automation only for
            // a range, whose times are positions in the song.
            if (plan.isRange)
            {
                copyCurve (volume->volParam.get(), snap.volumeCurve);
                copyCurve (volume->panParam.get(), snap.panCurve);
            }
        }

        // Only the first device chain of the track goes into the snapshot; further ones are passed
        // over.
        bool chainTaken = false;

        for (auto* plugin : track.pluginList)
        {
            if (plugin == nullptr)
                continue;

            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
            {
                if (chainTaken)
                    continue;

                chainTaken = true;
                dawsession::snapshotChain (snap, *chain, plan.isRange);
                continue;
            }

            // Skipped without an entry in leftOut, unlike the hosted plug-ins and racks below,
            // which are reported by name. Volume and pan have been read above.
            if (dynamic_cast<te::AuxSendPlugin*> (plugin) != nullptr || dawsession::isTrackBuiltInPlugin (*plugin))
                continue;

            if (dynamic_cast<te::ExternalPlugin*> (plugin) != nullptr)
            {
                plan.leftOut.add (plugin->getName());
                continue;
            }

            if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            {
                // The rack type can be null; the rack's own name then stands in for it.
                const auto type = rack->getRackType();
                plan.leftOut.add ("rack " + (type != nullptr ? type->getName() : rack->getName()));
                continue;
            }

            // A disabled effect is left out of the copy, but the instrument is kept even when
            // disabled, since without it the copy has nothing to play the notes.
            if (plugin->isEnabled() || plugin == instrument)
            {
                // Has to come before the copy: the plugin's live state may not be in its ValueTree
                // yet, and createCopy takes what the tree holds at that moment.
                plugin->flushPluginStateToValueTree();
                snap.pluginStates.add (plugin->state.createCopy());
            }
        }
    }

    /** Plans one sound; the refusal (with the label where it has one), or empty. */
    juce::String planOne (const juce::var& sound, const juce::String& label, const soundfactory::PlanContext& context,
                          juce::StringArray& namesGiven, Plan& plan, double& length)
    {
        using dawsession::SynthPatchWrite;

        if (! sound.isObject())
            return label + ": an object { preset | patch | track, notes?, ... }";

        // An unknown field is refused rather than ignored, so a misspelt one is answered with the
        // list of valid fields instead of rendering a sound that quietly lacks it.
        for (const auto& property : sound.getDynamicObject()->getProperties())
            if (! isSoundKey (property.name.toString()))
                return label + ": no field '" + property.name.toString() + "' (a sound has " + keyList() + ")";

        // toString would turn a number into text, so the type is checked before the values are
        // read below. A JSON null in one of these fields is refused as well.
        for (const auto* key : { "name", "preset", "track", "kind" })
            if (sound.hasProperty (key) && ! sound[key].isString())
                return label + ": " + key + " is a name (text)";

        if (sound.hasProperty ("kind"))
        {
            const auto text = sound["kind"].toString().trim();
            // Without a kindOf function, any text that isn't blank passes, trimmed and in lower
            // case: " Kick " becomes "kick". With one, its empty answer is what marks an unknown
            // kind.
            const auto kind = context.kindOf != nullptr ? context.kindOf (text) : text.toLowerCase();

            if (kind.isEmpty())
                return label + ": kind '" + text + "' is not a kind of sound (" + context.kinds + ")";

            plan.kind = kind;
        }

        // A missing field reads as empty text, so a blank preset or track name counts as not
        // given.
        const auto presetName = sound["preset"].toString().trim();
        const auto trackName = sound["track"].toString().trim();
        // The patch alone is read through has: "patch": null means no patch, while a null in name
        // or notes is refused as the wrong type.
        const bool hasPatch = has (sound, "patch");

        if (presetName.isNotEmpty() && trackName.isNotEmpty())
            return label + ": give one source - a preset or a track, not both (a patch may be laid over either)";

        // What passes is a preset, a track or a patch alone, or a patch over either of the first
        // two. In the combined cases plan.source stays "preset" or "track".
        if (presetName.isEmpty() && trackName.isEmpty() && ! hasPatch)
            return label + ": needs a source - preset: a VESSOM preset's name, patch: { set, knobs, routes }, or track: a track's name";

        // This comes before the source is looked at, so a track sound without a patch needs the
        // spare synth too. The refusal has no label because it concerns the factory, not this one
        // sound.
        auto* spare = context.factory != nullptr ? context.factory->getSpareSynth() : nullptr;

        if (spare == nullptr)
            return "the sound factory has no synth to check a patch against";

        // Tries a patch on the spare synth with apply off and hands back the refusal text, empty
        // when the patch is accepted. Presets are tried with reset on, a laid-over patch with it
        // off. The list of skipped knobs is local and dropped on return, so lenient skips are not
        // reported.
        const auto tryPatch = [spare] (const juce::var& patch, bool reset, bool strict)
        {
            SynthPatchWrite check;
            check.reset = reset;
            check.strict = strict;
            check.apply = false;
            juce::StringArray skipped;
            check.unknownKnobs = &skipped;
            return dawsession::synthApplyPatch (*spare, patch, nullptr, check, nullptr);
        };

        if (presetName.isNotEmpty())
        {
            juce::String error;
            auto ref = vessompresets::find (presetName, error);

            if (ref.name.isEmpty())
            {
                // A preset saved a moment ago is found after a rescan.
                vessompresets::refresh();
                error.clear();
                ref = vessompresets::find (presetName, error);
            }

            if (ref.name.isEmpty())
                return label + ": " + error;

            // patchOf reports failure through error alone, so text left from a lookup must not be
            // taken for its answer.
            error.clear();
            const auto patch = vessompresets::patchOf (ref, error);

            if (error.isNotEmpty())
                return label + ": " + error;

            // The flag used for this check travels in the plan, so that a user preset is applied
            // as leniently at the render as it was tried here.
            plan.presetStrict = ! ref.user;

            if (const auto message = tryPatch (patch, true, plan.presetStrict); message.isNotEmpty())
                return label + ": '" + ref.id() + "': " + message;

            plan.source = "preset";
            plan.preset = ref.id();
            plan.presetPatch = patch;
            plan.name = ref.name;
        }

        if (hasPatch)
        {
            // A var holding an object shares it by reference; the deep clone keeps the plan, which
            // goes to another thread, apart from the request.
            plan.patch = sound["patch"].clone();

            // Tried strictly and by itself on the spare synth, not on top of the preset or the
            // track's own patch.
            if (const auto message = tryPatch (plan.patch, false, true); message.isNotEmpty())
                return label + ": patch: " + message;

            if (plan.source.isEmpty())
            {
                plan.source = "patch";
                plan.name = "patch";
            }
        }

        te::AudioTrack* track = nullptr;
        te::Plugin* instrument = nullptr;

        if (trackName.isNotEmpty())
        {
            // Without a findTrack function, any track name is answered as unknown.
            track = context.findTrack != nullptr ? context.findTrack (trackName) : nullptr;

            if (track == nullptr)
                return label + ": no track '" + trackName + "'";

            instrument = dawsession::trackInstrument (*track);

            if (instrument == nullptr)
                return label + ": '" + trackName + "' has no instrument - a track of audio is already measured by the engine's own "
                               "tools (analyze_stem, describe_region); sound.render renders an INSTRUMENT track";

            // copyTrack leaves hosted plug-ins and racks out of the snapshot, so an instrument of
            // either kind has to be refused here and below; otherwise the copy would have no
            // instrument.
            if (dynamic_cast<te::ExternalPlugin*> (instrument) != nullptr)
                return label + ": the instrument on '" + trackName + "' is a hosted plug-in (" + instrument->getName()
                     + ") - it is not built a second time here; track.bounce prints that track";

            if (dynamic_cast<te::RackInstance*> (instrument) != nullptr)
                return label + ": the instrument on '" + trackName + "' is a Drum Rack - not rendered here yet; track.bounce prints "
                               "that track";

            auto* synth = dynamic_cast<te::FourOscPlugin*> (instrument);

            // Another built-in instrument is fine as long as no patch is given; its trackPatch
            // then stays void.
            if (synth == nullptr && hasPatch)
                return label + ": a patch is VESSOM's, and the instrument on '" + trackName + "' is " + instrument->getName();

            plan.source = "track";
            plan.track = track->getName();
            plan.name = track->getName();
            plan.fromTrack = true;

            if (synth != nullptr)
                plan.trackPatch = dawsession::synthPatchVar (*synth);
        }

        // Timing
        double value = 0.0;
        // The limits below apply to a tempo given in the sound; the context's tempo is taken as it
        // is.
        plan.bpm = context.bpm;

        if (sound.hasProperty ("bpm"))
        {
            if (! number (sound["bpm"], value) || value < 20.0 || value > 400.0)
                return label + ": bpm is a tempo, 20..400";

            plan.bpm = value;
        }

        if (sound.hasProperty ("tail_s"))
        {
            if (! number (sound["tail_s"], value) || value < 0.0 || value > soundfactory::mostTailS)
                return label + ": tail_s is the most to keep after the last note, 0.." + juce::String ((int) soundfactory::mostTailS)
                     + " seconds";

            // The tail isn't part of length, so neither the limit for one sound nor the one for
            // the whole call counts it.
            plan.tailS = value;
        }

        // One of the two keys is enough, so a lone start_s isn't overlooked: it is refused next to
        // notes or loop_beats, or further down because end_s is missing.
        const bool rangeGiven = sound.hasProperty ("start_s") || sound.hasProperty ("end_s");

        if (sound.hasProperty ("loop_beats"))
        {
            if (! number (sound["loop_beats"], value) || value <= 0.0)
                return label + ": loop_beats is the loop's length in beats (more than 0)";

            if (rangeGiven)
                return label + ": give a range of the song (start_s + end_s) or a loop length (loop_beats), not both";

            // A loop's length comes from this and the tempo, not from its notes: 8 beats at 120
            // bpm give 8 * 60 / 120 = 4 s.
            plan.loopBeats = value;
        }

        if (sound.hasProperty ("notes"))
        {
            const auto& notes = sound["notes"];

            if (! notes.isArray() || notes.size() == 0)
                return label + ": notes: [ { pitch, start_beat?, length_beats?, velocity? } ] (leave notes out for one C3)";

            if (notes.size() > soundfactory::mostNotes)
                return label + ": " + juce::String (notes.size()) + " notes - the most a sound takes is "
                     + juce::String (soundfactory::mostNotes);

            if (rangeGiven)
                return label + ": start_s / end_s are a range of a TRACK's own part - with notes, the notes say what plays";

            for (const auto& given : *notes.getArray())
            {
                double pitch = 0.0;

                // Fractions are refused, not rounded: 60.0 passes, 60.5 doesn't. The range is
                // checked next, before the cast to int.
                if (! given.isObject() || ! number (given["pitch"], pitch) || pitch != std::floor (pitch))
                    return label + ": every note needs a pitch (a whole MIDI note number, 0-127)";

                if (pitch < 0.0 || pitch > 127.0)
                    return label + ": pitch " + juce::String ((juce::int64) pitch) + " is off the keyboard (0-127; 60 is middle C)";

                soundfactory::Note note;
                note.pitch = (int) pitch;

                if (given.hasProperty ("start_beat"))
                {
                    if (! number (given["start_beat"], value) || value < 0.0)
                        return label + ": a note's start_beat is 0 or more";

                    note.startBeat = value;
                }

                if (given.hasProperty ("length_beats"))
                {
                    if (! number (given["length_beats"], value) || value <= 0.0)
                        return label + ": a note's length_beats is more than 0";

                    note.lengthBeats = value;
                }

                if (given.hasProperty ("velocity"))
                {
                    if (! number (given["velocity"], value) || value < 1.0 || value > 127.0)
                        return label + ": a note's velocity is 1-127";

                    // The fraction is cut off, so 99.9 becomes 99. As the range was checked first,
                    // the result stays within 1..127; 0.5 was refused and can't turn into 0.
                    note.velocity = (int) value;
                }

                plan.notes.push_back (note);
            }
        }
        else if (plan.fromTrack && plan.loopBeats <= 0.0)
        {
            double start = 0.0, end = 0.0;

            if (rangeGiven)
            {
                if (! number (sound["start_s"], start) || ! number (sound["end_s"], end))
                    return label + ": a range of the song is start_s AND end_s, in seconds";

                // Written as a negated "less than", so an empty range with start equal to end is
                // refused too.
                if (start < 0.0 || ! (start < end))
                    return label + ": the range must run forwards from 0 or later (start_s < end_s)";
            }
            else
            {
                // The span of the track's clips, muted ones included.
                bool any = false;

                for (auto* clip : track->getClips())
                {
                    if (clip == nullptr)
                        continue;

                    const auto position = clip->getPosition();
                    // The first clip sets both ends; starting from the initial 0 would make each
                    // span begin at 0. Clips at 4..8 s and 6..10 s give 4..10 s.
                    start = any ? std::min (start, position.getStart().inSeconds()) : position.getStart().inSeconds();
                    end = any ? std::max (end, position.getEnd().inSeconds()) : position.getEnd().inSeconds();
                    any = true;
                }

                if (! any)
                    return label + ": '" + trackName + "' has no clips to play - give notes: [ { pitch, ... } ] to hear its instrument";
            }

            // copyTrack reads this flag to decide on clips and automation, so it must be set
            // before the track is copied further down.
            plan.isRange = true;
            plan.startS = start;
            plan.endS = end;

            // A detached copy, so later tempo changes in the song don't reach the plan. Without an
            // edit in the context the tree stays invalid.
            if (context.edit != nullptr)
                plan.tempoState = context.edit->tempoSequence.state.createCopy();
        }
        else
        {
            if (rangeGiven)
                return label + ": start_s / end_s are a range of a TRACK's own part";

            // Reached by presets and patches without notes, and by a track given loop_beats but no
            // notes: one default note, pitch 60, one beat long, velocity 100.
            plan.notes.push_back ({});
        }

        // Length, without the tail
        if (plan.isRange)
            length = plan.endS - plan.startS;
        else if (plan.loopBeats > 0.0)
            length = plan.loopBeats * 60.0 / plan.bpm;
        else
        {
            length = 0.0;

            // The note that ends last decides, not the one that starts last. At 120 bpm, a note at
            // beat 0 lasting 4 beats ends at 2 s and one at beat 2 lasting 1 beat ends at 1.5 s,
            // so the length is 2 s.
            for (const auto& note : plan.notes)
                length = std::max (length, (note.startBeat + note.lengthBeats) * 60.0 / plan.bpm);
        }

        if (length > soundfactory::mostSoundS)
            return label + ": " + juce::String (length, 1) + " s - a sound is at most " + juce::String ((int) soundfactory::mostSoundS)
                 + " s (a longer stretch of a track is track.bounce, or session.export)";

        // Left until the checks are through, so a refused sound costs no copying of clips and
        // plugin states. The track isn't null here, since fromTrack is set only after it was
        // found.
        if (plan.fromTrack)
            copyTrack (*track, instrument, plan);

        // Name, unique in the call ignoring case
        if (sound["name"].isString() && sound["name"].toString().trim().isNotEmpty())
            plan.name = sound["name"].toString().trim();

        // The number is added to the original name, not to the last attempt: three sounds called
        // "Kick" become "Kick", "Kick 2" and "Kick 3". A "kick" after "Kick" becomes "kick 2".
        const auto base = plan.name;

        for (int k = 2; namesGiven.contains (plan.name, true); ++k)
            plan.name = base + " " + juce::String (k);

        namesGiven.add (plan.name);
        return {};
    }
}

//==============================================================================
juce::String soundfactory::slug (const juce::String& name)
{
    juce::String out;

    // Anything but ASCII letters and digits turns into a dash, path separators and accented
    // letters included, so the result can serve as part of a file name. "Deep Kick #2!" gives
    // "deep-kick--2-" here and "deep-kick-2" at the end.
    for (auto c : name.trim())
        out += (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) ? juce::CharacterFunctions::toLowerCase (c)
                                                                          : (juce::juce_wchar) '-';

    // One pass isn't enough for longer runs: it turns "---" into "--", so it repeats until no
    // double dash is left.
    while (out.contains ("--"))
        out = out.replace ("--", "-");

    out = out.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
    // A name made up of symbols alone leaves nothing after trimming and becomes "sound".
    return out.isEmpty() ? juce::String ("sound") : out.substring (0, 40);
}

// Answers an empty text when all sounds were planned, else the first refusal. Plans are appended
// as they succeed, so after a refusal the vector may hold the sounds before it; callers have to go
// by the returned text, not by whether plans is empty.
juce::String soundfactory::planFromArgs (const juce::var& args, const PlanContext& context, std::vector<Plan>& plans)
{
    using namespace sound_plans_detail;

    const auto& sounds = args["sounds"];

    if (! sounds.isArray() || sounds.size() == 0)
        return "sounds: [ { preset | patch | track, notes?, ... } ] required - one entry a sound, up to " + juce::String (mostSounds);

    if (sounds.size() > mostSounds)
        return juce::String (sounds.size()) + " sounds in one call: the most is " + juce::String (mostSounds)
             + " - send them in several calls";

    juce::StringArray namesGiven;
    double total = 0.0;
    int j = 0;

    for (const auto& sound : *sounds.getArray())
    {
        ++j;
        Plan plan;
        double length = 0.0;

        if (auto refusal = planOne (sound, "sound " + juce::String (j), context, namesGiven, plan, length); refusal.isNotEmpty())
            return refusal;

        // The number keeps files apart when names differ but slugs don't: "Kick!" and "Kick?" both
        // give "kick", yet end in "-01-kick.wav" and "-02-kick.wav". isRenderName recognises this
        // pattern, and pruneRenders deletes only files that match it, so the two have to change
        // together.
        plan.file = context.rendersFolder.getChildFile (context.stamp + "-" + juce::String (j).paddedLeft ('0', 2) + "-"
                                                        + slug (plan.name) + ".wav");
        // The plan is moved from here on; its length was handed out separately and is still there
        // for the total.
        plans.push_back (std::move (plan));
        total += length;
    }

    // Checked once all sounds are planned, so on this refusal plans already holds the whole call.
    // A total exactly at the limit passes.
    if (total > mostCallS)
        return juce::String (total) + " s of sound in one call: the most is " + juce::String ((int) mostCallS) + " s";

    return {};
}
