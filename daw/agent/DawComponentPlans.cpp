// Plans the brain proposes in a chat, shown as preview rows before the user approves them,
// the plain words of a catalogue command, and the outcome of an applied plan.

#include "daw/devices/DeviceParamWrites.h"
#include "daw/window/DawComponent.h"
#include "engine/io/JsonWriter.h"

namespace agent_plans_detail
{
    const juce::String planEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String planRowDot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const juce::String planDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** A value as a row or detail shows it: objects and arrays as one-line JSON, cut to `most`. */
    juce::String planArgText (const juce::var& value, int most)
    {
        auto text = value.isObject() || value.isArray() ? tracktion::engine::json::toString (value, true, 15) : value.toString();
        return text.length() > most ? text.substring (0, most) + planEllipsis : text;
    }

    juce::String planNameOrCount (const juce::var& items, const char* nameKey, const juce::String& fallback)
    {
        if (items.isArray() && items.size() == 1)
        {
            const auto name = items[0][nameKey].toString();
            return name.isNotEmpty() ? name : fallback;
        }

        return juce::String (items.size()) + " sounds";
    }
}

using namespace agent_plans_detail;

//==============================================================================
void DawComponent::describeCommand (const juce::String& key, const juce::var& args, juce::String& verb,
                                    juce::String& object, juce::StringArray& details) const
{
    const auto area = key.upToFirstOccurrenceOf (".", false, false);
    const auto rest = key.fromFirstOccurrenceOf (".", false, false);
    const auto arg = [&args] (const char* name) { return args[name].toString(); };

    if (rest.startsWith ("set_"))                                 verb = "set";
    else if (rest.startsWith ("add"))                             verb = "add";
    else if (rest.startsWith ("remove") || rest.startsWith ("delete")) verb = "remove";
    else                                                          verb = rest.upToFirstOccurrenceOf ("_", false, false);

    auto target = arg ("track");
    auto noun = (rest.startsWith ("set_") ? rest.substring (4) : rest).replaceCharacter ('_', ' ');
    details.clear();

    if (key == "sound.render")
    {
        const auto& sounds = args["sounds"];
        verb = "render";

        if (sounds.isArray() && sounds.size() == 1)
        {
            const auto& s = sounds[0];
            object = s["name"].toString();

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

                details.add (d.trim());
            }
        }

        return;
    }

    if (area == "pack")
    {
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

        return;
    }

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
        const auto writes = deviceParamWrites (args, error);

        if (writes.size() == 1)
        {
            noun = writes.front().target.replaceCharacter ('.', ' ');
        }
        else if (writes.size() > 1)
        {
            juce::StringArray types;

            for (const auto& w : writes)
                types.addIfNotAlreadyThere (w.type);

            noun = types.joinIntoString (", ") + "  " + juce::String ((int) writes.size()) + " params";
        }
    }

    object = ((target.isNotEmpty() ? target + " " : juce::String())
              + (area == "track" || area == "transport" ? noun : area + " " + noun)).trim();

    if (auto* o = args.getDynamicObject())
        for (const auto& p : o->getProperties())
            details.add (p.name.toString() + ": " + planArgText (p.value, 160));
}

//==============================================================================
std::vector<EngineerPanel::Move> DawComponent::movesFromPlanStep (const juce::var& step) const
{
    std::vector<EngineerPanel::Move> rows;
    const auto kind = step["kind"].toString();
    const auto& payload = step["payload"];

    if (kind == "proposal")
    {
        if (auto* actions = payload["actions"].getArray())
        {
            for (int i = 0; i < actions->size(); ++i)
            {
                const auto& action = actions->getReference (i);
                auto* move = new juce::DynamicObject();
                move->setProperty ("stem", action.getProperty ("stem_id", "master"));
                move->setProperty ("type", action["type"]);
                move->setProperty ("params", action);

                if (i == 0)
                    move->setProperty ("rationale", payload["rationale"]);

                rows.push_back (moveFromVar (juce::var (move)));
            }
        }

        if (! rows.empty())
            return rows;
    }

    EngineerPanel::Move row;
    row.type = kind;
    row.dev = kind.toUpperCase();
    row.stem = "master";
    row.track = kind == "run" ? "mix run" : kind == "auto_mix" ? "auto mix" : "DAW";
    row.colour = effectiveTrackColour ("master").getARGB();

    if (kind == "run")
    {
        row.value = payload["brief"].toString();

        if (const int passes = payload.getProperty ("max_passes", 0); passes >= 1)
            row.value << juce::String::fromUTF8 (" \xc2\xb7 ") << passes << (passes == 1 ? " pass" : " passes");
    }
    else if (kind == "import")
    {
        row.value = payload["path"].toString().fromLastOccurrenceOf ("/", false, false);
    }
    else if (kind == "command")
    {
        const auto key = payload["command"].toString();
        const auto& args = payload["args"];
        juce::String object;
        juce::StringArray details;
        describeCommand (key, args, row.verb, object, details);
        row.dev = key;

        juce::String targetArg;

        for (auto* name : { "track", "stem", "source", "id" })
            if (args[name].toString().isNotEmpty())
            {
                targetArg = name;
                break;
            }

        if (targetArg.isNotEmpty())
        {
            row.track = args[juce::Identifier (targetArg)].toString();

            if (trackById (row.track) != nullptr)
            {
                row.stem = row.track;
                row.colour = effectiveTrackColour (row.stem).getARGB();
            }
        }

        juce::StringArray values;

        if (auto* o = args.getDynamicObject())
            for (const auto& p : o->getProperties())
                if (p.name.toString() != targetArg)
                    values.add (p.name.toString() + " " + planArgText (p.value, 48));

        row.value = values.joinIntoString (planRowDot);

        if (key == "track.set_gain" && args.hasProperty ("gain_db"))
        {
            row.dev = "FADER";
            row.value = moveDb ((double) args["gain_db"]);
        }
        else if (key == "track.set_pan" && args.hasProperty ("pan"))
        {
            const double pan = args["pan"];
            row.dev = "PAN";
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

std::vector<EngineerPanel::Move> DawComponent::askRowsForPlan (const juce::var& plan) const
{
    std::vector<EngineerPanel::Move> rows;

    if (auto* steps = plan["steps"].getArray())
        for (const auto& step : *steps)
            for (auto& row : movesFromPlanStep (step))
                rows.push_back (std::move (row));

    return rows;
}

//==============================================================================
void DawComponent::showPlanApplied (const juce::var& event)
{
    const int failed = event.getProperty ("failed", 0);
    const int stale = event.getProperty ("stale", 0);

    if (auto* moves = event["moves"].getArray())
        for (const auto& move : *moves)
            toFeed ([m = moveFromVar (move)] (EngineerPanel& p) { p.liveMove (m); });   // the run's end shows them all

    if (stale > 0)
        feedStatusLine (juce::String (stale) + (stale == 1 ? " step was" : " steps were")
                            + " skipped" + planDash + "what it pointed at moved since you approved it; ask again", false);

    if (stale < failed)
    {
        juce::String error;

        if (auto* results = event["results"].getArray())
        {
            for (const auto& r : *results)
            {
                if ((bool) r.getProperty ("ok", true) || (bool) r.getProperty ("stale", false))
                    continue;

                const auto& violations = r["detail"]["violations"];
                error = violations.isArray() && violations.size() > 0 ? violations[0]["message"].toString() : r["error"].toString();

                if (error.isNotEmpty())
                    break;
            }
        }

        feedStatusLine (juce::String (failed - stale) + " step(s) couldn't be applied"
                            + (error.isNotEmpty() ? planDash + error : juce::String()), false);
    }

    pendingPlan = juce::var();

    auto message = juce::String (failed > 0 ? "partly applied" : "applied");

    if ((bool) event.getProperty ("changed_since_advised", false))
        message << planDash << "note: the mix changed since this plan was proposed";

    applyChainsAndReadout (event, message, false, false, 0, {});
}
