// The rows the Engineer feed shows for the assistant's moves and for the steps of a plan it
// proposes, and a catalogue command in plain words, read from the brain's moves and steps
// and from the session's tracks.

#include "daw/core/brain/PlanRows.h"

#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/core/TrackIndex.h"
#include "daw/core/brain/MoveTexts.h"
#include "daw/devices/DeviceParamWrites.h"
#include "engine/io/JsonWriter.h"
#include "engine/model/AudioTrack.h"

#include <cmath>
#include <utility>

namespace plan_rows_detail
{
    // Flattens the brain's nested moves and plan steps into feed rows. A plan is walked step by
    // step; a proposal step becomes one row for each action, built the same way as a move already
    // made, while any other step becomes a single row. Command steps take their verb from the
    // plain-words description of the command, which also yields an object and detail lines for
    // callers that want them. Track names and colours are looked up in the session, and nothing in
    // the session is changed.
    const juce::String planEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String planRowDot = juce::String::fromUTF8 ("  \xc2\xb7  ");

    /** A value as a row or detail shows it: objects and arrays as one-line JSON, cut to `most`. */
    juce::String planArgText (const juce::var& value, int most)
    {
        auto text = value.isObject() || value.isArray() ? tracktion::engine::json::toString (value, true, 15) : value.toString();
        // The ellipsis comes on top of the limit, so a cut text is one character longer than
        // `most`.
        return text.length() > most ? text.substring (0, most) + planEllipsis : text;
    }

    juce::String planNameOrCount (const juce::var& items, const char* nameKey, const juce::String& fallback)
    {
        // Only a list of exactly one is named. Anything that isn't an array has size 0 and reads
        // "0 sounds".
        if (items.isArray() && items.size() == 1)
        {
            const auto name = items[0][nameKey].toString();
            return name.isNotEmpty() ? name : fallback;
        }

        return juce::String (items.size()) + " sounds";
    }

    /** The colour (ARGB) the session's host shows for the track of that name. */
    juce::uint32 shownColour (dawcore::Session& session, const juce::String& name)
    {
        auto* track = session.tracks().trackByExactName (name);
        // The host has the last word on the colour; it is offered the track's own, or 0 when no
        // track has that exact name.
        return session.host().shownTrackColour (name, track != nullptr ? track->getColour().getARGB() : 0u);
    }
}

namespace dawcore
{
    namespace planrows
    {
        using namespace plan_rows_detail;

        void describeCommand (const juce::String& key, const juce::var& args, juce::String& verb, juce::String& object,
                              juce::StringArray& details)
        {
            // The key splits at its first dot: "track.set_gain" gives the area "track" and the
            // rest "set_gain", from which the verb "set" and the noun "gain" follow.
            const auto area = key.upToFirstOccurrenceOf (".", false, false);
            const auto rest = key.fromFirstOccurrenceOf (".", false, false);
            const auto arg = [&args] (const char* name) { return args[name].toString(); };

            // The "set_" test needs the underscore; a bare "set", as in "device.set", reaches the
            // last branch, which takes the text up to the first underscore and gives "set" as
            // well.
            if (rest.startsWith ("set_"))                                 verb = "set";
            else if (rest.startsWith ("add"))                             verb = "add";
            else if (rest.startsWith ("remove") || rest.startsWith ("delete")) verb = "remove";
            else                                                          verb = rest.upToFirstOccurrenceOf ("_", false, false);

            auto target = arg ("track");
            auto noun = (rest.startsWith ("set_") ? rest.substring (4) : rest).replaceCharacter ('_', ' ');
            // Only the details are emptied here; verb and object are overwritten on the way
            // through.
            details.clear();

            if (key == "sound.render")
            {
                const auto& sounds = args["sounds"];
                verb = "render";

                if (sounds.isArray() && sounds.size() == 1)
                {
                    const auto& s = sounds[0];
                    object = s["name"].toString();

                    // A single sound is named by its name, else its preset, else its track, and
                    // only then called "a patch".
                    for (auto* fallback : { "preset", "track" })
                        if (object.isEmpty())
                            object = s[fallback].toString();

                    if (object.isEmpty())
                        object = "a patch";
                }
                else
                {
                    object = juce::String (sounds.size()) + " sounds";
                }

                if (auto* list = sounds.getArray())
                {
                    for (const auto& s : *list)
                    {
                        juce::String d;

                        for (auto* field : { "name", "preset", "track" })
                            if (const auto v = s[field].toString(); v.isNotEmpty())
                                d << field << " " << v << "  ";

                        if (s.hasProperty ("patch"))
                            d << "patch  ";

                        if (s["notes"].isArray())
                            d << s["notes"].size() << " notes";

                        // Each part ends in blanks to part it from the next, so the trim removes
                        // the ones left at the end.
                        details.add (d.trim());
                    }
                }

                return;
            }

            if (area == "pack")
            {
                // Pack commands word their object with the pack as source or goal: adding one
                // sound "Kick" to "Drums" reads "Kick  > Drums". Keys not named here show the rest
                // of the key as their verb.
                if (key == "pack.create")                   { verb = "pack"; object = "new  " + arg ("name"); }
                else if (key == "pack.add")                 { verb = "pack"; object = planNameOrCount (args["sounds"], "name", "sound") + "  > " + arg ("pack"); }
                else if (key == "pack.multisample")         { verb = "pack"; object = arg ("name") + " (instrument)  > " + arg ("pack"); }
                else if (key == "pack.remove")              { verb = "remove"; object = (arg ("sound").isNotEmpty() ? arg ("sound") : juce::String ("instrument")) + "  from " + arg ("pack"); }
                else if (key == "pack.build_kit")           { verb = "kit"; object = "from " + arg ("pack"); }
                else if (key == "pack.build_instrument")    { verb = "instrument"; object = arg ("instrument") + "  from " + arg ("pack"); }
                else                                        { verb = rest; object = arg ("pack").isNotEmpty() ? arg ("pack") : juce::String ("packs"); }

                if (key == "pack.add")
                    if (auto* sounds = args["sounds"].getArray())
                        for (const auto& s : *sounds)
                            details.add ((s["kind"].toString() + "  " + s["name"].toString()).trim());

                // Leaves before the general argument list below, so among the pack commands only
                // "pack.add" has details.
                return;
            }

            // These commands keep their target or subject in other arguments than "track", or need
            // a clearer noun. For "send.set" from "Vox" to "Plate" the object comes out as "Vox
            // send to Plate".
            if (key == "instrument.set_param" || key == "sampler.set")      noun = arg ("param");
            else if (key == "instrument.set_modulation")                    noun = "mod " + arg ("source") + " > " + arg ("target");
            else if (key == "duck.set_key")                                 { target = arg ("stem"); noun = "trigger"; }
            else if (key == "send.set")                                     { target = arg ("source"); noun = "to " + arg ("return"); }
            else if (key == "track.add_midi")                               noun = "MIDI track " + arg ("name");
            else if (key == "track.add_blank")                              noun = "track " + arg ("name");
            else if (key == "track.add_drum_kit")                           noun = "drum track " + arg ("name");
            else if (key == "device.set")
            {
                juce::String error;
                // A single write is named by its target, with blanks for the dots. When there are
                // no writes the noun stays "set".
                const auto writes = deviceParamWrites (args, error);

                if (writes.size() == 1)
                {
                    noun = writes.front().target.replaceCharacter ('.', ' ');
                }
                else if (writes.size() > 1)
                {
                    juce::StringArray types;

                    // Each device type is listed once, however many of its params are written: two
                    // "eq" writes and one "comp" read "eq, comp  3 params".
                    for (const auto& w : writes)
                        types.addIfNotAlreadyThere (w.type);

                    noun = types.joinIntoString (", ") + "  " + juce::String ((int) writes.size()) + " params";
                }
            }

            // The area is left out for tracks and the transport: "Vox gain", not "Vox track gain".
            // The trim covers a missing target or noun.
            object = ((target.isNotEmpty() ? target + " " : juce::String())
                      + (area == "track" || area == "transport" ? noun : area + " " + noun)).trim();

            if (auto* o = args.getDynamicObject())
                for (const auto& p : o->getProperties())
                    details.add (p.name.toString() + ": " + planArgText (p.value, 160));
        }

        //==============================================================================
        dawagent::FeedMove moveRow (Session& session, const juce::var& move)
        {
            dawagent::FeedMove m;
            m.type = move.getProperty ("type", {}).toString();
            m.dev = movetexts::deviceLabel (m.type);
            m.stem = move.getProperty ("stem", "master").toString();

            // The default above covers a missing stem only; one sent as an empty text needs this
            // second step to reach the master.
            if (m.stem.isEmpty())
                m.stem = "master";

            m.track = m.stem;
            m.colour = shownColour (session, m.stem);
            m.value = movetexts::valueText (m.type, move.getProperty ("params", {}));
            m.why = move.getProperty ("rationale", {}).toString().trim();
            return m;
        }

        //==============================================================================
        std::vector<dawagent::FeedMove> stepRows (Session& session, const juce::var& step)
        {
            std::vector<dawagent::FeedMove> rows;
            const auto kind = step["kind"].toString();
            const auto& payload = step["payload"];

            if (kind == "proposal")
            {
                if (auto* actions = payload["actions"].getArray())
                {
                    for (int i = 0; i < actions->size(); ++i)
                    {
                        const auto& action = actions->getReference (i);
                        // An action is reshaped into a move so that moveRow can serve both. The
                        // object is reference counted and is owned once it is wrapped in a var at
                        // the push below.
                        auto* move = new juce::DynamicObject();
                        move->setProperty ("stem", action.getProperty ("stem_id", "master"));
                        move->setProperty ("type", action["type"]);
                        // An action holds its values beside its type, so the whole of it stands in
                        // as the params.
                        move->setProperty ("params", action);

                        // The rationale belongs to the whole proposal, so it is shown once, on the
                        // first row.
                        if (i == 0)
                            move->setProperty ("rationale", payload["rationale"]);

                        rows.push_back (moveRow (session, juce::var (move)));
                    }
                }

                // A proposal without actions goes on to the general row below, so the step still
                // shows up in the feed.
                if (! rows.empty())
                    return rows;
            }

            // The general row starts out as the master's; a command whose target is a known track
            // changes that further down.
            dawagent::FeedMove row;
            row.type = kind;
            row.dev = kind.toUpperCase();
            row.stem = "master";
            row.track = kind == "run" ? "mix run" : kind == "auto_mix" ? "auto mix" : "DAW";
            row.colour = shownColour (session, "master");

            if (kind == "run")
            {
                row.value = payload["brief"].toString();

                // A missing count reads as 0 and adds nothing, so only a real number of passes is
                // shown: "1 pass", "3 passes".
                if (const int passes = payload.getProperty ("max_passes", 0); passes >= 1)
                    row.value << juce::String::fromUTF8 (" \xc2\xb7 ") << passes << (passes == 1 ? " pass" : " passes");
            }
            else if (kind == "import")
            {
                // Only the file name is shown; a path without a slash is kept whole.
                row.value = payload["path"].toString().fromLastOccurrenceOf ("/", false, false);
            }
            else if (kind == "command")
            {
                const auto key = payload["command"].toString();
                const auto& args = payload["args"];
                juce::String object;
                juce::StringArray details;
                // Only the verb is used in the row. The object and details are dropped, since the
                // row shows the target and the arguments in its own columns.
                describeCommand (key, args, row.verb, object, details);
                row.dev = key;

                juce::String targetArg;

                // The first of these arguments that isn't empty names the target, in this order,
                // so "track" wins over "source" when both are given.
                for (auto* name : { "track", "stem", "source", "id" })
                    if (args[name].toString().isNotEmpty())
                    {
                        targetArg = name;
                        break;
                    }

                if (targetArg.isNotEmpty())
                {
                    row.track = args[juce::Identifier (targetArg)].toString();

                    // An id that matches no track is still shown as the row's track, but the row
                    // keeps the master's stem and colour.
                    if (session.tracks().trackById (row.track) != nullptr)
                    {
                        row.stem = row.track;
                        row.colour = shownColour (session, row.stem);
                    }
                }

                juce::StringArray values;

                if (auto* o = args.getDynamicObject())
                    for (const auto& p : o->getProperties())
                        if (p.name.toString() != targetArg)
                            values.add (p.name.toString() + " " + planArgText (p.value, 48));

                row.value = values.joinIntoString (planRowDot);

                // Fader, pan and mute replace the general "name value" list with a tag and a
                // readable value, but only when the argument they need is there; otherwise the
                // list above stands.
                if (key == "track.set_gain" && args.hasProperty ("gain_db"))
                {
                    row.dev = "FADER";
                    row.value = movetexts::db ((double) args["gain_db"], 1);
                }
                else if (key == "track.set_pan" && args.hasProperty ("pan"))
                {
                    const double pan = args["pan"];
                    row.dev = "PAN";
                    // Values this close to 0 are called centre, as 0.003 would otherwise read "0%
                    // right"; -0.25 reads "25% left".
                    row.value = std::abs (pan) < 0.005 ? juce::String ("centre")
                                                       : juce::String (juce::roundToInt (std::abs (pan) * 100.0)) + (pan < 0 ? "% left" : "% right");
                }
                else if (key == "track.set_mute" && args.hasProperty ("muted"))
                {
                    row.dev = "MUTE";
                    row.value = (bool) args["muted"] ? "on" : "off";
                }
            }

            rows.push_back (row);
            return rows;
        }

        std::vector<dawagent::FeedMove> planRows (Session& session, const juce::var& plan)
        {
            std::vector<dawagent::FeedMove> rows;

            // A plan without a "steps" array gives no rows. The rows keep the order of the steps,
            // and within a step that of its actions.
            if (auto* steps = plan["steps"].getArray())
                for (const auto& step : *steps)
                    for (auto& row : stepRows (session, step))
                        rows.push_back (std::move (row));

            return rows;
        }
    }
}
