/*
 * Tests how a command's plain argument text, such as "{ track, gain_db: -60..+6 }", becomes a JSON
 * schema, and how a command's arguments are then held against that schema. The first test walks
 * the real catalogue and applies a recursive shape check to each row's schema. The second feeds
 * fixed texts straight to the text reader, so it does not depend on the catalogue, and the third
 * looks schemas up by command key and compares the mismatch messages. Schemas are compared as
 * serialised text, and an empty mismatch message means the value fits.
 */
#include "daw/commands/catalogue/ArgJsonSchema.h"
#include "daw/commands/catalogue/ArgSchemas.h"
#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace arg_json_schema_tests
{
    // A parse failure is recorded with EXPECT rather than ASSERT, because ASSERT returns without a
    // value and cannot be used in a function that returns one. The caller therefore carries on
    // with whatever the parse left in the result.
    static juce::var parsedJson (const char* text)
    {
        juce::var v;
        const auto result = juce::JSON::parse (juce::String::fromUTF8 (text), v);
        EXPECT_TRUE (result.wasOk()) << text << ": " << result.getErrorMessage();
        return v;
    }

    // Two separately built object vars compare by identity in JUCE, so equality has to be tested
    // on their text. This makes property order count: an expected schema must list its keys in the
    // order the builder adds them. The kind of number counts too, since a whole number held as a
    // double does not print like an int.
    static juce::String canonical (const juce::var& v) { return juce::JSON::toString (v, true); }

    /** What a schema object of these builders may hold, checked all the way down. */
    static void expectWellFormed (const juce::var& schema, const std::string& where)
    {
        // A fatal failure here leaves only this call. The enclosing calls and the test itself go
        // on, so one bad node does not hide faults in its siblings.
        ASSERT_TRUE (schema.isObject() && schema.getDynamicObject() != nullptr) << where;
        // A closed list of keywords: a builder that starts to emit another one fails here until it
        // is added.
        static const std::set<juce::String> words { "type", "properties", "required", "additionalProperties", "items",
                                                    "enum", "minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum",
                                                    "minItems", "maxItems", "anyOf", "allOf", "default" };
        static const std::set<juce::String> types { "object", "array", "string", "number", "integer", "boolean" };

        for (auto& p : schema.getDynamicObject()->getProperties())
            EXPECT_TRUE (words.count (p.name.toString()) == 1) << where << " holds " << p.name.toString();

        if (schema.hasProperty ("type"))
            EXPECT_TRUE (types.count (schema["type"].toString()) == 1) << where << " " << schema["type"].toString();

        if (schema.hasProperty ("enum"))
        {
            ASSERT_TRUE (schema["enum"].isArray()) << where;
            // An empty enum would accept no value at all.
            EXPECT_GT (schema["enum"].size(), 0) << where;
        }

        // Both bounds are cast to double so that an int bound and a fractional one, as in
        // 0.03125..8, compare by value.
        if (schema.hasProperty ("minimum") && schema.hasProperty ("maximum"))
            EXPECT_LE ((double) schema["minimum"], (double) schema["maximum"]) << where;

        // JSON Schema also allows a schema object here, but these builders may only give a
        // boolean, which the catalogue test relies on when it counts closed schemas.
        if (schema.hasProperty ("additionalProperties"))
            EXPECT_TRUE (schema["additionalProperties"].isBool()) << where;

        // The default is run through the same checker that arguments go through, so a default
        // outside its own range or enum is caught.
        if (schema.hasProperty ("default"))
            EXPECT_EQ (dawcmd::schemaMismatch (schema, schema["default"]), juce::String()) << where << ": its own default does not fit";

        // Reading a missing property gives a void var whose object pointer is null, so a schema
        // without properties skips the loop. The path grows with each level, for example
        // "notes[].pitch" below the command key.
        if (auto* props = schema["properties"].getDynamicObject())
            for (auto& p : props->getProperties())
                expectWellFormed (p.value, where + "." + p.name.toString().toStdString());

        // An alternative inside anyOf may hold nothing but "required", with no properties of its
        // own. It is passed over here, and its names are checked against the parent's properties
        // further down.
        if (auto* req = schema["required"].getArray(); req != nullptr && schema.hasProperty ("properties"))
            for (auto& name : *req)
                EXPECT_TRUE (schema["properties"].hasProperty (name.toString())) << where << " requires " << name.toString() << " it does not name";

        if (schema.hasProperty ("items"))
            expectWellFormed (schema["items"], where + "[]");

        for (auto* list : { "anyOf", "allOf" })
            if (auto* alts = schema[list].getArray())
                for (int i = 0; i < alts->size(); ++i)
                {
                    expectWellFormed (alts->getReference (i), where + "/" + list + juce::String (i).toStdString());
                    // For "clip | scene" the parent names both properties and the alternatives
                    // only say which one is required, so the lookup goes to the parent. A parent
                    // with no properties has nothing to compare with and passes.
                    if (auto* req = alts->getReference (i)["required"].getArray())
                        for (auto& name : *req)
                            EXPECT_TRUE (schema["properties"].isVoid() || schema["properties"].hasProperty (name.toString()))
                                << where << " " << list << " requires " << name.toString() << " it does not name";
                }
    }
}

using namespace arg_json_schema_tests;

TEST (DawArgJsonSchema, EveryCatalogueRowCarriesAWellFormedSchemaOfItsArguments)
{
    const auto catalogue = dawcmd::catalogToVar (nullptr);
    // Fatal, since the loop below would otherwise pass while leaving commands unchecked.
    ASSERT_EQ (catalogue.size(), (int) dawcmd::specs().size());
    // A bare {"type": "object"} is well formed too, so a reader that gave up on every text would
    // pass the checks on each row. These two counts are what rule that out.
    int closed = 0, withProperties = 0;

    for (int i = 0; i < catalogue.size(); ++i)
    {
        const auto row = catalogue[i];
        const auto key = row["key"].toString().toStdString();
        const auto schema = row["schema"];
        // Failures raised inside the shared helper report the helper's own line, so the trace adds
        // which command was being checked.
        SCOPED_TRACE (key);

        ASSERT_TRUE (schema.isObject()) << key << " has no schema";
        EXPECT_EQ (schema["type"].toString(), "object");
        ASSERT_TRUE (schema["properties"].isObject() || ! schema.hasProperty ("properties"));
        expectWellFormed (schema, key);
        // The schema published in the catalogue and the one looked up by key must be the same, so
        // that callers are checked against what they were shown.
        EXPECT_EQ (canonical (schema), canonical (dawcmd::argJsonSchema (key.c_str())));

        // The isBool test has to come first: a missing property is void, converts to false, and
        // would be counted as closed.
        if (schema["additionalProperties"].isBool() && ! (bool) schema["additionalProperties"])
            ++closed;

        const int named = schema["properties"].getDynamicObject() != nullptr ? schema["properties"].getDynamicObject()->getProperties().size() : 0;
        if (named > 0)
            ++withProperties;

        // Every name at the head of the row's argument text is a property of its schema.
        if (auto* text = dawcmd::argsForKey (key.c_str()))
        {
            const juce::String t = juce::String::fromUTF8 (text);
            // The head ends at the first closing brace, so a nested "{ notes:[{pitch, velocity?:
            // 1..127}] }" is cut in the middle. Such heads contain "[" and are left out by the
            // condition below. A text without a brace gives an empty head and no items.
            const auto head = t.fromFirstOccurrenceOf ("{", false, false).upToFirstOccurrenceOf ("}", false, false);
            juce::StringArray items;
            items.addTokens (head, ",", "\"[]{}()");

            for (auto item : items)
            {
                item = item.trim();
                // Only an item whose whole text before ":" or "?" is one plain name is checked.
                // "gain_db: -60..+6" gives "gain_db" on both sides and must be a property, while
                // "clip | scene" gives "clip" against "clip | scene" and is skipped. The trim
                // matters because a leading space would make the name empty.
                const auto name = item.initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyz_0123456789");
                if (name.isNotEmpty() && name == item.upToFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("?", false, false).trim()
                    && ! head.containsChar ('['))
                    EXPECT_TRUE (schema["properties"].hasProperty (name)) << key << " leaves out " << name;
            }
        }
        else if (! row["wants_args"])
        {
            // Reached only when the command has no argument text and its row says it wants none.
            // The schema must then be closed and empty, not merely open.
            EXPECT_EQ (canonical (schema), canonical (parsedJson (R"({"type": "object", "properties": {}, "additionalProperties": false})")));
        }
    }

    // Nearly every command's text is read whole.
    EXPECT_GT (closed, catalogue.size() * 9 / 10);
    // Integer division and a strict comparison: with 201 rows, at least 101 must name a property.
    EXPECT_GT (withProperties, catalogue.size() / 2);
}

TEST (DawArgJsonSchema, ArgumentTextsGiveTheseSchemas)
{
    struct Case { const char* text; const char* schema; };
    // A plain name is required and takes any value, while "?" keeps it out of "required". Words
    // after the block count as well: "values outside are clamped" drops the 0..127 bounds but
    // keeps the default 60, and "With neither track nor grid" leaves nothing required. Two blocks
    // joined by "or" require the names they share, here "track", and put the rest in anyOf. A text
    // that is not fully understood stays open, without additionalProperties.
    const Case cases[] {
        { "{ } - takes no arguments", R"({"type": "object", "properties": {}, "additionalProperties": false})" },
        { "{ track, gain_db: -60..+6 } - the fader",
          R"({"type": "object", "properties": {"track": {}, "gain_db": {"type": "number", "minimum": -60, "maximum": 6}}, "required": ["track", "gain_db"], "additionalProperties": false})" },
        { "{ on?: bool=true, mode?: \"read\"|\"off\" }",
          R"({"type": "object", "properties": {"on": {"type": "boolean", "default": true}, "mode": {"type": "string", "enum": ["read", "off"]}}, "additionalProperties": false})" },
        { "{ format: wav|aiff|flac, bits?: 16|24 (default 24) }",
          R"({"type": "object", "properties": {"format": {"type": "string", "enum": ["wav", "aiff", "flac"]}, "bits": {"type": "number", "enum": [16, 24]}}, "required": ["format"], "additionalProperties": false})" },
        { "{ start_beat?: >=0 =0, curve?: 1..16 (whole), at?: >0 }",
          R"({"type": "object", "properties": {"start_beat": {"type": "number", "minimum": 0, "default": 0}, "curve": {"type": "integer", "minimum": 1, "maximum": 16}, "at": {"type": "number", "exclusiveMinimum": 0}}, "additionalProperties": false})" },
        { "{ notes:[{pitch, velocity?: 1..127}], steps?: [int], names?: [\"a\", \"b\"] }",
          R"({"type": "object", "properties": {"notes": {"type": "array", "items": {"type": "object", "properties": {"pitch": {}, "velocity": {"type": "number", "minimum": 1, "maximum": 127}}, "required": ["pitch"]}}, "steps": {"type": "array", "items": {"type": "integer"}}, "names": {"type": "array", "items": {"type": "string"}}}, "required": ["notes"], "additionalProperties": false})" },
        { "{ track: <track>|master, key: <track>|\"none\", color?: \"#RRGGBB\"|\"default\" }",
          R"({"type": "object", "properties": {"track": {}, "key": {}, "color": {"type": "string"}}, "required": ["track", "key"], "additionalProperties": false})" },
        { "{ track, clip | scene, target? | param? }",
          R"({"type": "object", "properties": {"track": {}, "clip": {}, "scene": {}, "target": {}, "param": {}}, "required": ["track"], "anyOf": [{"required": ["clip"]}, {"required": ["scene"]}], "additionalProperties": false})" },
        { "{ id (or return): <return id>, level?: 0..1 }",
          R"({"type": "object", "properties": {"id": {}, "return": {}, "level": {"type": "number", "minimum": 0, "maximum": 1}}, "anyOf": [{"required": ["id"]}, {"required": ["return"]}], "additionalProperties": false})" },
        { "{ track, target, value } or { track, params: {...} } - sets it",
          R"({"type": "object", "properties": {"track": {}, "target": {}, "value": {}, "params": {"type": "object"}}, "required": ["track"], "additionalProperties": false, "anyOf": [{"required": ["target", "value"]}, {"required": ["params"]}]})" },
        { "{ track, clip } copies THAT clip; { track } copies the track. { } is the selection",
          R"({"type": "object", "properties": {"track": {}, "clip": {}}, "additionalProperties": false})" },
        { "{ snap: name or index, length?: \"1/8\"|\"1/4\" or 0..3 }",
          R"({"type": "object", "properties": {"snap": {}, "length": {"anyOf": [{"type": "string", "enum": ["1/8", "1/4"]}, {"type": "number", "minimum": 0, "maximum": 3}]}}, "required": ["snap"], "additionalProperties": false})" },
        { "{ pitch?: 0..127=60 } - adds ONE note (values outside are clamped)",
          R"({"type": "object", "properties": {"pitch": {"type": "number", "default": 60}}, "additionalProperties": false})" },
        { "{ track, clip, grid } - With neither track nor grid it quantizes the open clip",
          R"({"type": "object", "properties": {"track": {}, "clip": {}, "grid": {}}, "additionalProperties": false})" },
        { "{ position_s: seconds from 0 - a number, never negative }",
          R"({"type": "object", "properties": {"position_s": {"type": "number"}}, "required": ["position_s"]})" },
        { "The arpeggiator: { track, rate?: \"1/1\"..\"1/32\" or rate_beats?: 0.03125..8, key?: \"C\"|\"Bb\"\xe2\x80\xa6 }",
          R"({"type": "object", "properties": {"track": {}, "rate": {"type": "string"}, "rate_beats": {"type": "number", "minimum": 0.03125, "maximum": 8}, "key": {}}, "required": ["track"], "additionalProperties": false})" },
        { "no block at all", R"({"type": "object"})" },
    };

    for (auto& c : cases)
        EXPECT_EQ (canonical (dawcmd::argJsonSchemaFromText (juce::String::fromUTF8 (c.text))), canonical (parsedJson (c.schema))) << c.text;
}

TEST (DawArgJsonSchema, ArgumentsAreCheckedAgainstTheCommandsSchema)
{
    // An empty "says" means the arguments must be accepted; otherwise it is a fragment that the
    // message must contain.
    struct Case { const char* key; const char* args; const char* says; };
    // The keys are real catalogue commands, so rewording a command's argument text can change the
    // outcome of its rows. The path in a message counts from zero: the first note is complete, so
    // the fault is reported at notes[1].
    const Case cases[] {
        { "track.set_gain", R"({"track": "Bass", "gain_db": -3.5})", "" },
        { "track.set_gain", R"({"track": "Bass", "gain_db": 12})", "gain_db: 12 is above the largest value, 6" },
        { "track.set_gain", R"({"track": "Bass"})", "\"gain_db\" is required" },
        { "track.set_gain", R"({"track": "Bass", "gain_db": "loud"})", "gain_db must be a number" },
        { "track.set_gain", R"({"track": "Bass", "gain_db": -3, "gain": 1})", "\"gain\" is not an argument of this command" },
        { "session.export", R"({"format": "mp3"})", "format is \"mp3\"; it takes \"wav\", \"aiff\", \"flac\"" },
        { "session.export", R"({"format": "flac", "bit_depth": 24})", "" },
        { "session.export", R"({"format": "flac", "bit_depth": 20})", "bit_depth is 20" },
        { "clip.gain", R"({"track": "Bass", "gain_db": 0})", "one of \"clip\", \"scene\" is required" },
        { "clip.gain", R"({"track": "Bass", "scene": 2, "gain_db": 0})", "" },
        { "midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [{"pitch": 60, "start_beat": 0, "length_beats": 1}, {"pitch": 62, "start_beat": 1}]})",
          "notes[1]: \"length_beats\" is required" },
        { "device.set", R"({"track": "Bass", "params": {"comp.ratio": 4}})", "" },
        { "device.set", R"({"track": "Bass", "target": "comp.ratio"})", "\"value\" is required" },
        { "transport.stop", R"({})", "" },
        { "transport.stop", R"({"now": true})", "\"now\" is not an argument of this command (it takes none)" },
        { "step.set_cell", R"({"track": "Drums", "note": 36, "step": 3, "on": "yes"})", "on must be a boolean" },
        { "audio_input.configure", R"({"channel": 1.5})", "channel must be an integer" },
        { "tempo.set", R"([120])", "the arguments must be an object" },
    };

    for (auto& c : cases)
    {
        const auto why = dawcmd::schemaMismatch (dawcmd::argJsonSchema (c.key), parsedJson (c.args));
        // Acceptance needs its own exact comparison, because an empty fragment is contained in any
        // message and would let a rejection pass.
        if (juce::String (c.says).isEmpty())
            EXPECT_EQ (why, juce::String()) << c.key << " " << c.args;
        else
            EXPECT_TRUE (why.contains (c.says)) << c.key << " " << c.args << " says: " << why;
    }
}
