/*
 * Judges a command call before it runs, from its key, its numeric id and its arguments. The
 * argument checks walk the properties of an object, turn each name into a set of class bits and
 * hold the value to the rules of those classes. The bad… checks return true for a refusal and
 * write its text into the caller's string, while numArg returns true for success, so callers must
 * not mix the two senses. Questions about keys and ids are answered from literal lists, so a
 * command that is on no list gets the default answer. The only state kept between calls is a
 * per-thread table of name classes.
 */
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/catalogue/KeyTexts.h"

#include <cstring>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace command_checks_detail
{
    /** The largest magnitude a number may have anywhere in the arguments. */
    constexpr double plausibleLimit = 2147483647.0;
    /** The largest magnitude of a value under a numeric name. */
    constexpr double numericLimit = 1.0e9;
    /** The longest project, in seconds. */
    constexpr double timelineLimit = 172800.0;

    bool startsWithAny (const juce::String& key, std::initializer_list<const char*> prefixes)
    {
        for (auto* p : prefixes)
            if (key.startsWith (p))
                return true;

        return false;
    }

    // Comparing the first byte before strcmp rejects most names without a call. An empty text is
    // fine, since its first byte is the terminator, but raw must not be null.
    bool isOneOf (const char* raw, std::initializer_list<const char*> names)
    {
        // Byte for byte: the names are plain ASCII, so this is the text comparison.
        for (auto* n : names)
            if (raw[0] == n[0] && std::strcmp (raw, n) == 0)
                return true;

        return false;
    }

    bool isOneOf (const juce::String& key, std::initializer_list<const char*> names)
    {
        return isOneOf (key.toRawUTF8(), names);
    }

    /** The text ends with the suffix, byte for byte (the suffixes are plain ASCII). */
    bool endsWith (std::string_view text, std::string_view suffix)
    {
        // The size test has to come first: the sizes are unsigned, so a suffix longer than the
        // text would make the subtraction wrap. For "gain_db" and "_db" the comparison starts at 7
        // - 3 = 4.
        return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // Booleans are deliberately outside this set. A var holding true converts to 1.0 without
    // complaint, so callers must ask here before they cast.
    bool isNumber (const juce::var& v)
    {
        return v.isDouble() || v.isInt() || v.isInt64();
    }

    // An empty string does not count as absent; it is a given value and goes through the text
    // rules.
    bool isAbsent (const juce::var& v)
    {
        return v.isVoid() || v.isUndefined();
    }

    /** The offending text as refusals quote it: in double quotes, cut to `limit` characters. */
    juce::String quoted (const juce::String& text, int limit)
    {
        // substring counts characters, not bytes, so a multi-byte character is never cut in half.
        // Shorter texts come back whole.
        return "\"" + text.substring (0, limit) + "\"";
    }

    /** A number in a refusal: whole numbers as integers, others with up to 15 significant
        digits, so that the text shows the value that was given. */
    juce::String numberText (double value)
    {
        // The finite test guards the cast, because floor of infinity equals infinity. The bound of
        // 1.0e18 keeps the value inside int64, whose limit is about 9.2e18. So 172800.0 reads
        // "172800", while 0.5 goes on to the stream below.
        if (std::isfinite (value) && std::floor (value) == value && std::abs (value) < 1.0e18)
            return juce::String ((juce::int64) value);

        std::ostringstream out;
        // The classic locale keeps the decimal point a "." and leaves out digit grouping, whatever
        // locale the process has set.
        out.imbue (std::locale::classic());
        out << std::setprecision (15) << value;
        return juce::String (out.str());
    }

    // This tests characters only, which keeps out words such as "nan" and "inf" as well as units
    // ("3 dB"). The size of the number is left to the callers' finite and range tests.
    bool onlyNumberCharacters (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789+-.eE");
    }

    bool isSingleValueName (const char* name)
    {
        return isOneOf (name, {
            "track", "stem", "source", "return", "bus", "rack", "id", "name", "new_name", "clip", "scene", "slot",
            "marker", "index", "take", "chain", "occ", "note", "on", "muted", "enabled", "solo", "exclusive",
            "pre_fader", "copy", "register", "replace", "kind", "type", "format", "mode", "target", "from", "to",
            "amount", "bars", "query", "scope", "tape", "tapes", "cards", "field", "print", "preset", "category",
            "description", "overwrite", "clear_routes", "pack", "sound", "instrument", "zip", "after_plugin"
        });
    }

    // Each name here is also in isSingleValueName, and must be: badScalarArg refuses lists and
    // objects through that class alone, and its index test looks only at strings and booleans.
    bool isIndexName (const char* name)
    {
        return isOneOf (name, { "clip", "scene", "index", "slot", "take", "chain", "occ", "after_plugin" });
    }

    /** The property's name as the pool holds it, read without a copy. */
    const char* rawName (const juce::Identifier& name)
    {
        return name.getCharPointer().getAddress();
    }

    /** What the checks make of an argument's name. */
    enum NameClass : unsigned
    {
        // The values are separate bits because a name can belong to several classes: "amount" is
        // numeric and single-value (4 + 8 = 12), "clip" is single-value and an index (8 + 16 =
        // 24).
        pathName = 1, numberListName = 2, numericName = 4, singleValueName = 8, indexName = 16
    };

    unsigned classesOf (const char* raw)
    {
        // The raw text is wrapped in CharPointer_UTF8 for the numeric test because names come from
        // the call and may hold non-ASCII characters, which a plain char pointer would not decode
        // as UTF-8.
        return (isOneOf (raw, { "path", "dir", "into", "file" }) ? pathName : 0u)
             | (isOneOf (raw, { "steps", "at", "gates", "probabilities" }) ? numberListName : 0u)
             | (dawcmd::isNumericArgName (juce::String (juce::CharPointer_UTF8 (raw))) ? numericName : 0u)
             | (isSingleValueName (raw) ? singleValueName : 0u)
             | (isIndexName (raw) ? indexName : 0u);
    }

    /** The classes of a name, worked out once per name and thread: every property of every
        call is asked. Kept by the pooled text's address; the entry holds the name, so the
        pool keeps that text (and its address) for as long as the entry lives. */
    unsigned classesOf (const juce::Identifier& name)
    {
        struct Entry
        {
            juce::Identifier name;
            unsigned classes = 0;
        };

        // Names come from the callers' arguments, so the table needs a ceiling. Once it holds 1024
        // names, a new one is classified afresh on each call, with the same result.
        constexpr size_t mostNames = 1024;
        // One table per thread means no lock is needed, at the price of each thread working out
        // its names once.
        thread_local std::unordered_map<const char*, Entry> known;
        const auto* raw = rawName (name);

        // Identifiers with equal text share one pooled string, so comparing the address is enough
        // and the characters need not be hashed.
        if (auto it = known.find (raw); it != known.end())
            return it->second.classes;

        const auto classes = classesOf (raw);

        if (known.size() < mostNames)
            known.emplace (raw, Entry { name, classes });

        return classes;
    }

    /** The home folder put in place of a leading "~" ("~" alone or "~/…"); other texts unchanged. */
    juce::var expandedText (const juce::var& value)
    {
        if (! value.isString())
            return value;

        const auto text = value.toString();
        const auto homePath = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        if (text == "~")
            return homePath;

        // Dropping one character removes the tilde and keeps the slash: with the home folder
        // "/home/me", "~/a.wav" becomes "/home/me/a.wav". A form such as "~other/a.wav" matches
        // neither test and stays as it is.
        if (text.startsWith ("~/"))
            return homePath + text.substring (1);

        return value;
    }

    /** One number under a numeric name, already read as a double. */
    bool badNumericValue (const juce::String& name, double value, juce::String& error)
    {
        // This must come before the magnitude tests: every comparison with NaN is false, so NaN
        // would pass both of them.
        if (! std::isfinite (value))
        {
            error = name + " must be a finite number";
            return true;
        }

        if (std::abs (value) > numericLimit)
        {
            error = name + " " + numberText (value) + " is not a plausible value";
            return true;
        }

        // Only names that end in "_s" are times in seconds here; "_ms" ends in "ms" and does not
        // match. The limit holds on both sides of zero, so -172800 passes and 172801 is refused.
        if (name.endsWith ("_s") && std::abs (value) > timelineLimit)
        {
            error = name + " " + numberText (value) + " is outside the timeline (a project is at most "
                  + numberText (timelineLimit) + " s long)";
            return true;
        }

        return false;
    }

    /** A single (not list, not object) value under a property name. */
    bool badSingleValue (const juce::String& name, const juce::var& value, juce::String& error, bool insideParams, bool numeric)
    {
        // This wide limit applies to a number under any name, inside "params" as well, which is
        // why it stands before the early return below.
        if (isNumber (value))
        {
            const auto d = (double) value;

            if (! std::isfinite (d) || std::abs (d) > plausibleLimit)
            {
                error = name + " " + numberText (d) + " is not a plausible value";
                return true;
            }
        }

        // Absent values pass even under a numeric name. Whether an argument is required is decided
        // where it is read, as numArg does.
        if (insideParams || ! numeric || isAbsent (value))
            return false;

        if (value.isString())
        {
            const auto text = value.toString().trim();

            // Text is accepted as a number once trimmed, so " -3.5 " passes. An empty text under a
            // numeric name is refused, because onlyNumberCharacters wants at least one character.
            if (! onlyNumberCharacters (text))
            {
                error = name + " must be a number, got " + quoted (text, 40);
                return true;
            }

            return badNumericValue (name, text.getDoubleValue(), error);
        }

        // What is left at this point is neither text nor absent, so this catches values such as
        // true under "gate".
        if (! isNumber (value))
        {
            error = name + " must be a number";
            return true;
        }

        return badNumericValue (name, (double) value, error);
    }

    // Stricter than the single-value rule: number text such as "1" is refused as an element. An
    // empty list passes. Magnitude is not judged here; badNumericArg does that when it walks the
    // same list afterwards.
    bool badNumberList (const juce::String& name, const juce::Array<juce::var>& list, juce::String& error)
    {
        for (auto& element : list)
        {
            if (! isNumber (element))
            {
                error = name + " must be a list of numbers";
                return true;
            }

            if (! std::isfinite ((double) element))
            {
                error = name + " must be a list of finite numbers";
                return true;
            }
        }

        return false;
    }
}

namespace dawcmd
{
namespace ccd = command_checks_detail;

juce::var failReply (const juce::String& text)
{
    // The object is reference counted and the returned var takes hold of it, so nothing here has
    // to delete it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("ok", false);
    o->setProperty ("error", text);
    return juce::var (o);
}

// Whole families are matched by prefix and the rest by exact key. A new command outside those
// families answers false until its key is added to the list.
bool looksOnly (const juce::String& key)
{
    return ccd::startsWithAny (key, { "view.", "nav.", "browser.", "arrange.", "grid." })
        || ccd::isOneOf (key, { "transport.play_pause", "transport.stop", "transport.return_to_start", "transport.seek",
                           "transport.go_to_marker", "transport.play_continue", "transport.back_to_arrangement",
                           "transport.stop_clips", "track.select", "track.select_all", "slot.select", "project.peek",
                           "project.switch", "agent.cancel", "instrument.preset_list", "plugin.params", "sound.render",
                           "pack.create", "pack.add", "pack.multisample", "pack.list", "pack.read", "pack.remove",
                           "pack.finish", "edit.undo", "edit.redo", "library.search", "groove.list", "track.spectrogram" });
}

bool editsFrozenContent (const juce::String& key)
{
    // The exceptions must be tested before the families, since their keys also begin with "clip.",
    // "plugin." or "instrument.". "instrument.preset_save" answers false here, where the prefix
    // list below would answer true.
    if (ccd::isOneOf (key, { "clip.copy", "plugin.trust", "plugin.quarantine" }) || key.startsWith ("instrument.preset_"))
        return false;

    return ccd::startsWithAny (key, { "clip.", "midi.", "comp.", "device.", "plugin.", "modifier.", "instrument.", "sampler.",
                                 "step.", "pad.", "drum_rack.", "rack.", "duck." })
        || ccd::isOneOf (key, { "automation.write", "automation.clear", "automation.set_curve", "take.select",
                           "take.delete_unused", "track.set_instrument", "track.set_arp", "track.add_drum_kit" });
}

bool isViewCommand (int commandId)
{
    // The arrangement's keys that move no model state: the playhead's steps follow the
    // view's grid, the rest are the view's own zoom, scroll, selection and grid.
    static constexpr int arrangeViewIds[] = { 10923, 10924, 10925, 10926, 10983, 10984, 10807, 10916, 10917, 10918,
                                              10919, 10920, 10921, 10922, 10986, 10802, 10803, 10804, 10805, 10930 };

    for (int id : arrangeViewIds)
        if (id == commandId)
            return true;

    // Ids that are not in the list above are judged by their catalogue row. An id without a row is
    // no view command, and the null test must stay in front of the read of the category.
    const auto* row = specForId (commandId);
    return row != nullptr && std::strcmp (row->category, "View") == 0;
}

juce::String needsWindowRefusal (const juce::String& key)
{
    return key + " needs the session window: it is not one of the commands a session runs on its own";
}

// Only the top level of the arguments is looked at, and the first offending property in their
// order supplies the refusal. Arguments that are not an object pass.
bool badPathArg (const juce::var& args, juce::String& error)
{
    auto* object = args.getDynamicObject();

    if (object == nullptr)
        return false;

    for (auto& property : object->getProperties())
    {
        if ((ccd::classesOf (property.name) & ccd::pathName) == 0 || ccd::isAbsent (property.value))
            continue;

        const auto name = property.name.toString();

        if (! property.value.isString())
        {
            error = name + " must be a file path";
            return true;
        }

        const auto text = property.value.toString();

        // An empty path passes and is left to the command. "song.wav" is refused, because a
        // relative path would depend on the process's working folder.
        if (text.isNotEmpty() && ! juce::File::isAbsolutePath (text))
        {
            error = name + " must be an absolute path, got " + ccd::quoted (text, 60);
            return true;
        }
    }

    return false;
}

// Walks lists and objects to any depth and stops at the first refusal. A plain value handed in
// directly passes, since single values are judged in the loop of the object that names them.
bool badNumericArg (const juce::var& args, juce::String& error, bool insideParams)
{
    if (auto* list = args.getArray())
    {
        for (auto& element : *list)
        {
            // An element has no name of its own, so only the widest limit can apply to it:
            // 3000000000 is refused, 2000000000 passes.
            if (ccd::isNumber (element) && (! std::isfinite ((double) element) || std::abs ((double) element) > ccd::plausibleLimit))
            {
                error = "a number in a list is not a plausible value";
                return true;
            }

            // For a number or a text this call returns false at once; it matters for objects and
            // lists held inside the list.
            if (badNumericArg (element, error, insideParams))
                return true;
        }

        return false;
    }

    auto* object = args.getDynamicObject();

    if (object == nullptr)
        return false;

    for (auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        const auto& value = property.value;
        const auto classes = ccd::classesOf (property.name);

        // The number-list rule runs before the general walk and does not look at insideParams, so
        // "steps" must hold numbers at every level.
        if (auto* list = value.getArray())
            if ((classes & ccd::numberListName) != 0 && ccd::badNumberList (name, *list, error))
                return true;

        if (value.isArray() || value.getDynamicObject() != nullptr)
        {
            // Once set, the flag stays set for everything deeper. { gain_db: "loud" } is refused,
            // but the same pair inside "params" passes, while a number beyond the widest limit is
            // refused in both places.
            if (badNumericArg (value, error, insideParams || name == "params"))
                return true;
        }
        else if (ccd::badSingleValue (name, value, error, insideParams, (classes & ccd::numericName) != 0))
        {
            return true;
        }
    }

    return false;
}

bool badScalarArg (const juce::var& args, juce::String& error)
{
    auto* object = args.getDynamicObject();

    if (object == nullptr)
        return false;

    for (auto& property : object->getProperties())
    {
        const auto classes = ccd::classesOf (property.name);
        const auto& value = property.value;

        // This comes before the index test, so a list or object under "clip" gets the single-value
        // refusal.
        if ((classes & ccd::singleValueName) != 0 && (value.isArray() || value.getDynamicObject() != nullptr))
        {
            error = property.name.toString() + " must be a single value, not a list or an object";
            return true;
        }

        if ((classes & ccd::indexName) == 0)
            continue;

        const auto name = property.name.toString();

        if (value.isString())
        {
            const auto text = value.toString().trim();

            // Digits only, after trimming: "3" passes, while "-1", "1.5" and an empty text are
            // refused.
            if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            {
                error = name + " is an index - a whole number from the snapshot - not " + ccd::quoted (text, 40);
                return true;
            }
        }
        else if (value.isBool())
        {
            // Without this branch true would pass as an index, since a boolean var reads as 1.
            error = name + " is an index - a whole number from the snapshot";
            return true;
        }
    }

    return false;
}

bool isNumericArgName (const juce::String& name)
{
    using namespace std::string_view_literals;
    // The view and the raw pointer borrow the characters of name and are valid only as long as it
    // is. A suffix must match with its underscore: "gain_db" is numeric, "db" is not.
    const auto* raw = name.toRawUTF8();
    const std::string_view text (raw);

    for (auto suffix : { "_s"sv, "_db"sv, "_ms"sv, "_hz"sv, "_beat"sv, "_beats"sv, "_cents"sv, "_dbtp"sv, "_lufs"sv,
                         "_per_beat"sv, "_per_chord"sv, "_bpm"sv })
        if (ccd::endsWith (text, suffix))
            return true;

    return ccd::isOneOf (raw, { "bpm", "semitones", "curve", "amount", "strength", "pan", "width", "numerator",
                            "denominator", "velocity", "bars", "cents", "octave", "octaves", "gate", "depth", "center",
                            "phase", "tune", "sensitivity", "swing", "probability", "humanize", "after_loops" });
}

// The pointer leads into the object's own property storage: use it before the object is changed or
// released. The first-byte comparison spares most strcmp calls.
const juce::var* argNamed (juce::DynamicObject* args, const char* name)
{
    if (args != nullptr)
        for (auto& property : args->getProperties())
            if (const auto* raw = ccd::rawName (property.name); raw[0] == name[0] && std::strcmp (raw, name) == 0)
                return &property.value;

    return nullptr;
}

const juce::var* argNamed (const juce::var& args, const char* name)
{
    return argNamed (args.getDynamicObject(), name);
}

bool numArg (const juce::var& args, const char* name, double lower, double upper, double& value, juce::String& error)
{
    // The name is made a text only for a refusal.
    const auto* found = argNamed (args, name);
    // A missing property and one holding void both become a void var here, so the two give the
    // same "is missing" refusal.
    const auto v = found != nullptr ? *found : juce::var();
    const auto argName = [name] { return juce::String (name); };

    if (ccd::isAbsent (v))
    {
        error = argName() + " is missing";
        return false;
    }

    double d = 0.0;

    if (v.isString())
    {
        const auto text = v.toString().trim();

        // The same text rule as in badSingleValue, so number text that passes the general check is
        // also readable here.
        if (! ccd::onlyNumberCharacters (text))
        {
            error = argName() + " must be a number, got \"" + text + "\"";
            return false;
        }

        d = text.getDoubleValue();
    }
    else if (ccd::isNumber (v))
    {
        d = (double) v;
    }
    else
    {
        error = argName() + " must be a number";
        return false;
    }

    // NaN would slip through the range test below, because both of its comparisons would be false.
    if (! std::isfinite (d))
    {
        error = argName() + " must be a finite number";
        return false;
    }

    // Both ends are allowed. With -60 and 6 for gain_db, "6" is accepted and 6.5 gives "gain_db
    // 6.5 is outside -60..6".
    if (d < lower || d > upper)
    {
        error = argName() + " " + ccd::numberText (d) + " is outside " + ccd::numberText (lower) + ".." + ccd::numberText (upper);
        return false;
    }

    value = d;
    return true;
}

juce::String levelRangeError()
{
    // The escaped bytes are the UTF-8 form of a long dash, so the text has to go through fromUTF8
    // rather than the plain constructor.
    return juce::String::fromUTF8 ("level out of range \xe2\x80\x94 gain_db must be between ") + juce::String (-60)
         + " and " + juce::String (6) + " dB";
}

juce::String widthRangeError()
{
    // The second argument asks for one decimal place, which gives "0.0" and "2.0".
    return juce::String::fromUTF8 ("width out of range \xe2\x80\x94 width must be between ") + juce::String (0.0, 1)
         + " (mono) and " + juce::String (2.0, 1) + " (2x); 1.0 = unchanged";
}

juce::String trackDelayRangeError()
{
    return juce::String::fromUTF8 ("delay out of range \xe2\x80\x94 delay_ms must be between -") + juce::String (200)
         + " and +" + juce::String (200) + " ms";
}

bool widthTargetOk (const juce::String& target)
{
    return target.isNotEmpty() && target != "master" && ! target.startsWith ("return:");
}

bool namesClipByIndex (int commandId)
{
    // The range takes in both ends and leaves out one id: 10801 answers true and 10792 false. An
    // id outside it, such as 10802, goes on to the list below.
    if (commandId >= 10780 && commandId <= 10801)
        return commandId != 10792;

    for (int id : { 10991, 10992, 10993, 11012, 11013, 11100 })
        if (commandId == id)
            return true;

    return false;
}

juce::String clipAddressRefusal (int commandId, const juce::var& args)
{
    // The clip commands that also act on a launcher slot named by track and scene.
    const bool takesScene = commandId == 10786 || commandId == 10793 || commandId == 10993;
    // The default is a void var, so a missing property and a void one both count as not given.
    // Index 0 is a number and counts as present.
    const auto present = [&args] (const char* name) { return ! args.getProperty (name, {}).isVoid(); };

    // Only a call that names a track but no clip can be refused here. For 10786, 10793 and 10993 a
    // scene completes the address, so the result is empty; for the other ids the scene brings a
    // refusal of its own.
    if (dawcmd::namesClipByIndex (commandId) && args.getProperty ("track", {}).toString().isNotEmpty() && ! present ("clip"))
    {
        if (present ("scene"))
        {
            if (! takesScene)
                return dawcmd::keyForId (commandId) + " acts on an arrangement clip and takes no scene - name it: "
                                                      "{ track, clip } (tracks[].clips[] in the snapshot)";
        }
        else
        {
            return dawcmd::keyForId (commandId) + " needs clip: the clip's index on that track (tracks[].clips[] in the snapshot)";
        }
    }

    return {};
}

juce::String automationTrackParam (const juce::String& target, const juce::String& param)
{
    // Such a target already names the lane, so param is ignored: "pan" with param "volume" gives
    // "pan". With other targets param decides, and an empty one means "volume".
    if (ccd::startsWithAny (target, { "macro:", "plugin#", "instrument.", "send:" }) || target == "pan" || target == "post_volume")
        return target;

    return param.isNotEmpty() ? param : juce::String ("volume");
}

juce::String ownTurnRunRefusal (const juce::String& key, const juce::String& title)
{
    return key + " cannot start from inside your own turn: do its work here with the commands (mix.measure to measure, "
                 "track.set_gain and device.set to change), or ask the user to start " + title + " themselves";
}

juce::String agentMixUndoHint (const juce::String& undoneLabel)
{
    // The shortcut is described from a KeyPress instead of being typed out, because JUCE's
    // commandModifier is Command on macOS and Ctrl on other systems.
    return "Undid " + (undoneLabel.isNotEmpty() ? undoneLabel : juce::String ("your last edit"))
         + juce::String::fromUTF8 (". The engineer\xe2\x80\x99s later mix move is still in \xe2\x80\x94 ")
         + dawui::keyPressText (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0)) + ".";
}

juce::var expandHome (const juce::var& args)
{
    auto* object = args.getDynamicObject();

    if (object == nullptr)
        return args;

    // Only path-bearing properties: a track, marker or preset may well be named "~".
    auto* copy = new juce::DynamicObject();

    for (auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        auto value = property.value;

        // The name is matched as text here, not through classesOf, because this list is not the
        // same as the one behind pathName.
        if (ccd::isOneOf (name, { "path", "dir", "into", "file", "folder" }))
        {
            value = ccd::expandedText (value);
        }
        else if (ccd::isOneOf (name, { "paths", "files" }) && value.isArray())
        {
            juce::Array<juce::var> expanded;

            for (auto& element : *value.getArray())
                expanded.add (ccd::expandedText (element));

            value = expanded;
        }

        // The copy is one level deep: a nested object is the same object that args holds, and
        // paths inside it are not expanded. Setting the properties in turn keeps their order.
        copy->setProperty (property.name, value);
    }

    return juce::var (copy);
}
}
