// The sampler sound and layer commands. A kit's sounds live either on the engine's
// multi-sound sampler (addressed by index or note) or on a promoted drum rack's pad chains
// (addressed by note only); the workstation's own sampler takes parameters, a crop and
// key/velocity layers, on the track itself or on one drum pad. Every range is checked before
// anything changes.
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/instruments/PlainKitSounds.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawRackDrumPads.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

#include <cmath>

namespace sampler_commands_detail
{
    using Call = dawcmd::Call;
    using namespace instrumentargs;
    namespace te = tracktion::engine;

    // Both ends are inclusive. The bounds are whole numbers but are compared with a double, so a
    // pan of 0.5 fits -1..1.
    struct Range
    {
        const char* key;
        int low, high;
    };

    constexpr Range soundRanges[] { { "gain_db", -24, 12 }, { "pan", -1, 1 }, { "tune", -48, 48 }, { "choke", 0, 16 } };
    // Velocities start at 1 because in MIDI a note-on with velocity 0 means note-off.
    constexpr Range layerRanges[] { { "lo_note", 0, 127 }, { "hi_note", 0, 127 }, { "root_note", 0, 127 }, { "lo_vel", 1, 127 },
                                    { "hi_vel", 1, 127 },  { "gain_db", -24, 12 }, { "key_fade", 0, 24 },  { "vel_fade", 0, 64 } };

    /** The first present key outside its range, as the range refusal; empty when all fit. */
    template <size_t n>
    juce::String rangeRefusal (const Call& call, const Range (&ranges)[n], const juce::String& prefix)
    {
        for (auto& range : ranges)
        {
            // An absent key is no error, so a call may name just the settings it wants to change.
            if (! call.hasArg (range.key))
                continue;

            const auto value = (double) call.args[range.key];

            // Written as a negated "inside" test so that NaN is refused too; asking whether the
            // value is below or above would let it through. A gain_db of 15 for set_sound reads
            // "sampler.set_sound: gain_db is -24..12 (got 15.00) - nothing was changed". That
            // promise holds because callers run this before they open an undo step.
            if (! (value >= range.low && value <= range.high))
                return prefix + range.key + " is " + juce::String (range.low) + ".." + juce::String (range.high) + " (got "
                     + juce::String (value, 2) + ") - nothing was changed";
        }

        return {};
    }

    // Null means that the track has no promoted rack, or that its instance has no rack type to
    // give. The commands ask this before kitOf, so a rack takes precedence over a kit.
    te::RackType* drumRackOf (te::AudioTrack& track)
    {
        auto* instance = dawsession::drumRackInstance (track);
        return instance != nullptr ? instance->getRackType().get() : nullptr;
    }

    // The cast gives null both for a track without an instrument and for one whose instrument is
    // of another type, so callers need a single test.
    te::SamplerPlugin* kitOf (te::AudioTrack& track)
    {
        return dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (track));
    }

    juce::String kitPadsText (const te::SamplerPlugin& kit)
    {
        return "(the kit has " + juce::String (kit.getNumSounds()) + " pads)";
    }

    /** A decibel or pan figure rounded to what it means (0.01). */
    double hundredths (double value)
    {
        // Hides the noise of float storage: 0.1 held as a float reads about 0.1000000015 as a
        // double and comes out as 0.1. In the same way -3.14159 becomes -3.14.
        return std::round (value * 100.0) / 100.0;
    }

    /** The kit pad's settings as they now stand, read back from the kit. */
    juce::var kitPadReply (const te::SamplerPlugin& kit, int sound)
    {
        // `sound` must already be a valid index. The values are read after the writes, so any
        // clamping done on the way shows in the reply.
        auto reply = Call::ok();
        setKey (reply, "sound", sound);
        setKey (reply, "note", kit.getKeyNote (sound));
        setKey (reply, "gain_db", hundredths (kit.getSoundGainDb (sound)));
        setKey (reply, "pan", hundredths (kit.getSoundPan (sound)));
        setKey (reply, "tune", hundredths (kit.getSoundFineTune (sound)));
        setKey (reply, "choke", kit.getSoundChokeGroup (sound));
        setKey (reply, "open_ended", kit.isSoundOpenEnded (sound));
        return reply;
    }

    /** A drum rack pad's answer: its note and each setting the call wrote, as written (the
        ranges are checked before, so the values stand as given). */
    juce::var rackPadReply (const Call& call)
    {
        auto reply = Call::ok();
        setKey (reply, "note", noteArg (call));

        // Settings that the call did not name are left out of the reply, so a missing key means
        // "not touched", not zero.
        for (const char* key : { "gain_db", "pan", "tune" })
            if (call.hasArg (key))
                setKey (reply, key, hundredths ((double) call.args[key]));

        // The fraction is cut off, so a choke of 3.7 is reported as 3.
        if (call.hasArg ("choke"))
            setKey (reply, "choke", (int) (double) call.args["choke"]);

        if (call.hasArg ("open_ended"))
            setKey (reply, "open_ended", (bool) call.args["open_ended"]);

        return reply;
    }

    //==============================================================================
    juce::var addSound (Call& call)
    {
        // The pattern shared by these commands: trackOf returns null when it cannot give a track
        // and leaves the answer in `refusal`, which is passed back as it stands.
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        const auto path = call.strArg ("path");

        // existingFile answers with an empty File when there is nothing usable at the path, and
        // that is what the comparison looks for.
        if (existingFile (path) == juce::File())
            return Call::fail ("sample not found: " + path);

        if (! call.hasArg ("note"))
            return Call::fail ("sampler.add_sound needs note (0-127): the pad's MIDI note");

        int note = -1;

        // intArg reports trouble as text. Here only the fact that there is some text counts, as
        // the command words its own message with the value it was given.
        if (call.intArg ("note", -1, 0, 127, note).isNotEmpty())
            return Call::fail ("sampler.add_sound: note is 0-127 (got " + call.strArg ("note") + ")");

        const auto name = call.strArg ("name");

        if (auto* rack = drumRackOf (*track))
        {
            // Opened once the path and note have passed, so a bad argument leaves no empty undo
            // step behind. The rack can still refuse the pad after this point, and its text is
            // returned as it is.
            call.beginStep ("load sample");

            if (auto error = dawsession::drumRackAddPad (*call.edit(), *rack, note, path, name); error.isNotEmpty())
                return Call::fail (error);

            auto reply = Call::ok();
            setKey (reply, "note", note);
            return reply;
        }

        if (auto* kit = kitOf (*track))
        {
            call.beginStep ("load sample");

            if (auto error = dawsession::samplerAddSoundAt (*kit, path, note, name); error.isNotEmpty())
                return Call::fail (error);

            auto reply = Call::ok();
            // Relies on the new sound being added at the end of the kit: with 16 sounds after the
            // call, the new one has index 15.
            setKey (reply, "sound", kit->getNumSounds() - 1);
            setKey (reply, "note", note);
            return reply;
        }

        // The escape bytes are a UTF-8 dash, hence the utf8 wrapper. The space after them matters,
        // because a hex digit in that place would be read as part of the last escape.
        return Call::fail (utf8 ("track has no keyzone sampler \xe2\x80\x94 use track.set_instrument {instrument:\"drums\"} for a kit, "
                                 "or instrument.load_sample for a pitched sampler"));
    }

    juce::var setSound (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        // Runs before the choice between rack and kit, so the same limits hold for both and one
        // bad value stops the call before any setting is written.
        if (auto problem = rangeRefusal (call, soundRanges, "sampler.set_sound: "); problem.isNotEmpty())
            return Call::fail (problem);

        if (auto* rack = drumRackOf (*track))
        {
            if (! call.hasArg ("note"))
                return Call::fail ("a promoted drum rack addresses pads by note");

            call.beginStep ("balance kit sound");

            // The whole argument object goes to the rack, which picks out the settings itself. The
            // kit branch below reads them one by one.
            if (auto error = dawsession::drumRackSetPad (*rack, noteArg (call), call.args); error.isNotEmpty())
                return Call::fail (error);

            return rackPadReply (call);
        }

        auto* kit = kitOf (*track);

        if (kit == nullptr)
            return Call::fail ("track has no keyzone sampler");

        // Turns the index or the note in the arguments into a kit position. A negative result
        // means that no pad matches and must not reach the kit's setters.
        const int sound = dawsession::samplerSoundIndex (*kit, call.args);

        if (sound < 0)
            return Call::fail ("no pad at that index/note (sounds: 0.." + juce::String (kit->getNumSounds() - 1) + ")");

        // The kit takes gain and pan in one call, so whichever is missing is filled in with its
        // present value. A call with just pan 0.5 on a sound at -6 dB writes -6 and 0.5.
        const auto gainDb = call.hasArg ("gain_db") ? (double) call.args["gain_db"] : (double) kit->getSoundGainDb (sound);
        const auto pan = call.hasArg ("pan") ? (double) call.args["pan"] : (double) kit->getSoundPan (sound);

        call.beginStep ("balance kit sound");
        // Values from the call have been checked already, but one read back from the kit has not.
        // The clamp therefore works on stored values: a sound kept at 15 dB would be written back
        // at 12 even if the call named only pan.
        kit->setSoundGains (sound, (float) juce::jlimit (-24.0, 12.0, gainDb), (float) juce::jlimit (-1.0, 1.0, pan));

        if (call.hasArg ("open_ended"))
            kit->setSoundOpenEnded (sound, (bool) call.args["open_ended"]);

        // A choke group is a whole number and loses its fraction, while tune below keeps its own.
        if (call.hasArg ("choke"))
            kit->setSoundChokeGroup (sound, (int) (double) call.args["choke"]);

        if (call.hasArg ("tune"))
            kit->setSoundFineTune (sound, (float) (double) call.args["tune"]);

        return kitPadReply (*kit, sound);
    }

    juce::var replaceSound (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        const auto path = call.strArg ("path");
        const auto name = call.strArg ("name");

        if (auto* rack = drumRackOf (*track))
        {
            if (! call.hasArg ("note"))
                return Call::fail ("a promoted drum rack addresses pads by note");

            // The rack branch makes its own file check, so that a missing sample is reported
            // before the undo step is opened.
            if (existingFile (path) == juce::File())
                return Call::fail ("sample not found: " + path);

            call.beginStep ("swap pad sample");

            if (auto error = dawsession::drumRackReplacePad (*rack, noteArg (call), path, name); error.isNotEmpty())
                return Call::fail (error);

            call.host.tracksChanged();
            return Call::ok();
        }

        auto* kit = kitOf (*track);

        if (kit == nullptr)
            return Call::fail (utf8 ("track has no keyzone sampler \xe2\x80\x94 use track.set_instrument {instrument:\"drums\"} for a kit"));

        const int sound = dawsession::samplerSoundIndex (*kit, call.args);

        if (sound < 0)
            return Call::fail ("no pad at that index/note " + kitPadsText (*kit));

        const auto file = existingFile (path);

        if (file == juce::File())
            return Call::fail ("sample not found: " + path);

        const auto seconds = dawsession::audioFileLengthSeconds (file);

        // Negated so that zero, a negative length and NaN all count as unreadable. Since this
        // comes before the first write, a file that cannot be read leaves the pad with its old
        // sample.
        if (! (seconds > 0.0))
            return Call::fail ("could not read audio from: " + path);

        call.beginStep ("swap pad sample");
        kit->setSoundMedia (sound, file.getFullPathName());
        // The excerpt is reset to the full length of the new file. Without this the pad would keep
        // start and length values that were chosen for the previous sample.
        kit->setSoundExcerpt (sound, 0.0, seconds);
        // Without a given name the pad is called after the file, so "Kick 01.wav" becomes "Kick
        // 01". The note is not written anywhere in this branch, so the pad stays on its key.
        kit->setSoundName (sound, name.isNotEmpty() ? name : file.getFileNameWithoutExtension());
        call.host.tracksChanged();

        auto reply = Call::ok();
        setKey (reply, "sound", sound);
        setKey (reply, "note", kit->getKeyNote (sound));
        setKey (reply, "name", kit->getSoundName (sound));
        return reply;
    }

    juce::var removeSound (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        if (auto* rack = drumRackOf (*track))
        {
            if (! call.hasArg ("note"))
                return Call::fail ("a promoted drum rack addresses pads by note");

            call.beginStep ("remove pad");

            if (auto error = dawsession::drumRackRemovePad (*rack, noteArg (call)); error.isNotEmpty())
                return Call::fail (error);

            call.host.tracksChanged();
            return Call::ok();
        }

        auto* kit = kitOf (*track);

        if (kit == nullptr)
            return Call::fail ("track has no keyzone sampler");

        const int sound = dawsession::samplerSoundIndex (*kit, call.args);

        if (sound < 0)
            return Call::fail ("no pad at that index/note " + kitPadsText (*kit));

        // Read before the removal, because afterwards this index no longer stands for the removed
        // sound.
        const auto removed = kit->getSoundName (sound);
        call.beginStep ("remove pad");
        kit->removeSound (sound);
        call.host.tracksChanged();

        auto reply = Call::ok();
        setKey (reply, "removed", removed);
        setKey (reply, "pads", kit->getNumSounds());
        return reply;
    }

    //==============================================================================
    bool isWordParam (const juce::String& name)
    {
        // These parameters may be given as text. samplerSet uses this to let a word past its
        // number check, while text for any other parameter has to parse as a number.
        return name == "mode" || name == "filter_type" || name == "lfo_shape" || name == "lfo_target";
    }

    juce::var samplerReply (te::AudioTrack& track, te::SimplerPlugin& sampler)
    {
        auto reply = Call::ok();
        setKey (reply, "track", track.getName());
        setKey (reply, "sampler", sampler.getSamplerVar());
        return reply;
    }

    juce::var samplerSet (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        const auto param = call.strArg ("param");
        // "enabled" is the plugin's own on/off state and not one of the sampler's named
        // parameters, so it skips the name test and has its own branch below.
        const bool enabled = param == "enabled";

        if (! enabled && ! te::SimplerPlugin::isParamName (param))
            return Call::fail ("unknown sampler param: " + param + " (params: "
                               + te::SimplerPlugin::paramNames().joinIntoString (", ") + ", enabled)");

        if (! call.hasArg ("value"))
            return Call::fail ("missing value");

        const auto value = call.args["value"];

        if (enabled && ! value.isBool())
            return Call::fail ("sampler.set enabled: value is true or false");

        // Booleans pass, words pass for the word parameters, and everything else must be a number.
        // The huge limits only keep out nonsense: the true range of a parameter is judged by
        // paramProblem further down. `number` itself is not used afterwards, as the value is
        // written in the form it was given.
        if (! value.isBool() && ! (isWordParam (param) && value.isString()))
        {
            double number = 0.0;
            juce::String error;

            if (! call.numArg ("value", -1.0e9, 1.0e9, number, error))
                return Call::fail ("sampler.set " + param + ": " + error);
        }

        auto* sampler = samplerTarget (call, *track, refusal);

        // A null sampler comes in two kinds. If samplerTarget left an object in `refusal`, that is
        // the more exact answer and is returned; otherwise the track simply has no sampler.
        if (sampler == nullptr)
            return refusal.isObject() ? refusal : Call::fail ("no sampler instrument on this track (instrument.load_sample first)");

        if (enabled)
        {
            const bool on = (bool) value;

            // Asking for the state it is already in opens no undo step and sends no notice, but
            // still gets the full reply.
            if (on != sampler->isEnabled())
            {
                call.beginStep (on ? "sampler on" : "sampler off");
                sampler->setEnabled (on);

                call.host.devicesChanged (track->getName());
            }

            auto reply = Call::ok();
            setKey (reply, "track", track->getName());
            setKey (reply, "enabled", sampler->isEnabled());
            setKey (reply, "sampler", sampler->getSamplerVar());
            return reply;
        }

        if (auto problem = sampler->paramProblem (param, value); problem.isNotEmpty())
            return Call::fail ("sampler.set " + problem + " - nothing was changed");

        double guessedBpm = 0.0;
        const bool warpOn = param == "warp_on" && (bool) value;
        // A missing property reads as 0.0, so an unset tempo and a stored 0 are treated alike.
        const bool warpBpmUnset = ! ((double) sampler->state[te::SimplerPlugin::warpBpmProp()] > 0.0);

        if (warpOn && warpBpmUnset)
        {
            // The guess is made before the undo step is opened, so an unknown tempo refuses the
            // call with nothing changed. `guessedBpm` stays at 0 in every other case, and that is
            // how the write below knows whether there is a tempo to store.
            guessedBpm = dawsession::guessSampleBpm (*sampler, *call.edit());

            if (! (guessedBpm > 0.0))
                return Call::fail ("sampler.set warp_on: the sample's tempo is not known (no BPM in its name, and its length is no "
                                   "whole number of bars) - give it with sampler.set {param: \"warp_bpm\", value: <bpm>} first");
        }

        call.beginStep ("set sampler " + param);

        // Stored ahead of warp_on itself, so the sampler already has a tempo when warping is
        // switched on.
        if (guessedBpm > 0.0)
            sampler->setWarpBpm (guessedBpm);

        auto written = value;

        // A warp_bpm of 0 or less that paramProblem accepted is a request to work the tempo out. A
        // value of 120 is written as 120, a value of 0 is replaced by the guess.
        if (param == "warp_bpm" && ! ((double) value > 0.0))
            written = dawsession::guessSampleBpm (*sampler, *call.edit());

        if (! sampler->setParamByName (param, written))
            return Call::fail ("unknown sampler param: " + param);

        return samplerReply (*track, *sampler);
    }

    juce::var samplerCrop (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        auto* sampler = samplerTarget (call, *track, refusal);

        // The refusal is tested before the pointer here, so the test that follows can cover both a
        // missing sampler and one without a sample in a single message.
        if (refusal.isObject())
            return refusal;

        if (sampler == nullptr || ! sampler->hasSample())
            return Call::fail ("no sampler instrument with a sample on this track");

        call.beginStep ("crop sample");
        juce::File written;

        // The cropped audio goes to the "samples" folder of the session, and `written` brings back
        // the file for the reply. It is read only after the error test has passed.
        if (auto error = dawsession::cropSampler (*sampler, call.session.folder().getChildFile ("samples"), &written);
            error.isNotEmpty())
            return Call::fail (error);

        call.host.tracksChanged();

        auto reply = Call::ok();
        setKey (reply, "track", track->getName());
        setKey (reply, "path", written.getFullPathName());
        setKey (reply, "sampler", sampler->getSamplerVar());
        return reply;
    }

    //==============================================================================
    juce::var layersReply (te::AudioTrack& track, te::SimplerPlugin& sampler, int index)
    {
        auto reply = Call::ok();
        setKey (reply, "track", track.getName());

        // A negative index means that no single layer is singled out, and the key is left out of
        // the reply. Adding a layer passes the new position, editing passes -1.
        if (index >= 0)
            setKey (reply, "index", index);

        setKey (reply, "layers", sampler.getLayersVar());
        return reply;
    }

    // Cuts off the fraction, so 60.9 becomes 60. Callers check the ranges on the uncut value
    // first, so 127.5 has been refused before it could turn into 127.
    int layerInt (const Call& call, const char* key, int fallback)
    {
        return call.hasArg (key) ? (int) (double) call.args[key] : fallback;
    }

    juce::var addLayer (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        const auto path = call.strArg ("path");
        const auto file = existingFile (path);

        if (file == juce::File())
            return Call::fail ("sample not found: " + path);

        if (auto problem = rangeRefusal (call, layerRanges, {}); problem.isNotEmpty())
            return Call::fail (problem);

        auto* sampler = samplerTarget (call, *track, refusal);

        if (sampler == nullptr)
            return refusal.isObject() ? refusal : Call::fail ("no sampler instrument on this track (instrument.load_sample first)");

        // With neither bound given the layer covers the whole keyboard, 0 to 127.
        const int lo = juce::jlimit (0, 127, layerInt (call, "lo_note", 0));
        const int hi = juce::jlimit (0, 127, layerInt (call, "hi_note", 127));
        // A given root wins. Without one, a layer over the whole keyboard gets 60 and a narrower
        // one gets its lower bound: 36..40 gives 36, and 0..40 gives 0. With the bounds swapped,
        // as in 50..40, std::min still picks the lower one, 40.
        const int root = call.hasArg ("root_note") ? layerInt (call, "root_note", 60) : (lo < 1 && hi >= 127 ? 60 : std::min (lo, hi));

        call.beginStep ("add sample layer");
        int index = -1;

        // Left out, the velocities span 1..127, the gain is 0 dB and both fades are 0. `index` is
        // filled in through the pointer, and layersReply leaves it out if it is still -1.
        if (auto error = sampler->addLayer (file, root, lo, hi, layerInt (call, "lo_vel", 1), layerInt (call, "hi_vel", 127),
                                            call.hasArg ("gain_db") ? (double) call.args["gain_db"] : 0.0, &index,
                                            layerInt (call, "key_fade", 0), layerInt (call, "vel_fade", 0));
            error.isNotEmpty())
            return Call::fail (error);

        call.host.tracksChanged();
        return layersReply (*track, *sampler, index);
    }

    /** sampler.set_layer and sampler.remove_layer. */
    juce::var editLayer (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        if (! call.hasArg ("index"))
            return Call::fail ("missing index");

        // Applies to removal as well, so a remove call that carries an out-of-range layer setting
        // is refused even though removal does not use it.
        if (auto problem = rangeRefusal (call, layerRanges, {}); problem.isNotEmpty())
            return Call::fail (problem);

        auto* sampler = samplerTarget (call, *track, refusal);

        if (sampler == nullptr)
            return refusal.isObject() ? refusal : Call::fail ("no sampler instrument on this track");

        // Both commands arrive through the same handler and differ only in the key. Any key other
        // than this exact one is treated as set_layer, so a renamed command has to be changed here
        // too.
        const bool remove = call.key == "sampler.remove_layer";
        const int index = (int) (double) call.args["index"];
        call.beginStep (remove ? "remove sample layer" : "set sample layer");

        // The index is not tested here. removeLayer and setLayer answer with an error text, which
        // is returned as the refusal.
        if (auto error = remove ? sampler->removeLayer (index) : sampler->setLayer (index, call.args); error.isNotEmpty())
            return Call::fail (error);

        call.host.tracksChanged();
        // The reply carries the full list of layers, so the caller can take positions from it
        // after a removal and need not rely on old ones.
        return layersReply (*track, *sampler, -1);
    }
}

namespace dawcmd
{
void registerSamplerSessionCases (SessionCaseTable& table)
{
    table[10893] = sampler_commands_detail::addSound;
    table[10894] = sampler_commands_detail::setSound;
    table[10895] = sampler_commands_detail::replaceSound;
    table[10896] = sampler_commands_detail::removeSound;
    table[10955] = sampler_commands_detail::samplerSet;
    table[11050] = sampler_commands_detail::samplerCrop;
    table[11051] = sampler_commands_detail::addLayer;
    // The set and remove commands share editLayer, which tells them apart by the call's key and
    // not by this number.
    table[11052] = sampler_commands_detail::editLayer;
    table[11053] = sampler_commands_detail::editLayer;
}
}
