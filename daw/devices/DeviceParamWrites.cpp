/*
 * Turns the arguments of a device command into typed writes and prepares the chain entries they
 * land on. Text targets are split into device, occurrence and field, and each value becomes either
 * a checked word or a number. A later pass finds one chain entry per write, by matching index, and
 * another limits the numbers. The two functions at the end change the entry itself: one stores a
 * word and describes the edit for reporting, the other makes the nested bands a number write
 * needs. Refusals travel back as text in the shared error argument.
 */
#include "daw/devices/DeviceParamWrites.h"

#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceParamSpecs.h"

#include <cmath>

namespace device_param_writes_detail
{
    juce::String needsDeviceAndField (const juce::String& raw)
    {
        return "target \"" + raw + "\" needs a <device>.<field>";
    }

    bool isNumericText (const juce::String& text)
    {
        // The digit test turns away "-" or "e", which pass the character test. Words must fail
        // here, because getDoubleValue gives 0 for text that is no number.
        return text.isNotEmpty() && text.containsOnly ("0123456789+-.eE") && text.containsAnyOf ("0123456789");
    }
}

juce::StringArray deviceWordValues (const juce::String& type, const juce::String& field)
{
    static const juce::StringArray eqShapes { "peak", "low_shelf", "high_shelf", "hpf", "lpf", "notch", "bandpass", "tilt_shelf" };
    static const juce::StringArray eqChannels { "stereo", "mid", "side", "left", "right" };
    // A compressor takes only these three, so "comp.channel" refuses "left" although "eq.channel"
    // accepts it.
    static const juce::StringArray msChannels { "stereo", "mid", "side" };
    static const juce::StringArray bands { "sub", "bass", "low_mid", "mid", "high_mid", "presence", "brilliance", "air" };

    if (type == "eq" && field == "shape")           return eqShapes;
    if (type == "eq" && field == "channel")         return eqChannels;
    if (type == "comp" && field == "channel")       return msChannels;
    if (type == "band_width" && field == "band")    return bands;
    return {};
}

bool deviceParamValue (const juce::var& value, double& out)
{
    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
    {
        out = value.isBool() ? ((bool) value ? 1.0 : 0.0) : (double) value;
        return true;
    }

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (device_param_writes_detail::isNumericText (text))
        {
            out = text.getDoubleValue();
            return true;
        }
    }

    return false;
}

bool deviceParamNumber (const juce::String& type, const juce::String& field, const juce::var& value,
                        double& out, juce::String& error)
{
    // Numbers win over names: the text "2" is taken as 2 and is not looked up among the value
    // names.
    if (deviceParamValue (value, out))
        return true;

    const auto text = value.toString().trim().toLowerCase();

    if (const auto* names = deviceValueNames (type, field); names != nullptr && value.isString())
    {
        // The lookup is case-sensitive and the text is already in lower case, so only names held
        // in lower case can match.
        if (const int index = names->indexOf (text); index >= 0)
        {
            out = index;
            return true;
        }

        // A field with value names ends here on an unknown text, so "on" and "off" work for it
        // only if they are among its names. The quoted value is cut to 40 characters.
        error = type + "." + field + " is one of " + names->joinIntoString ("|") + " (or its index 0.."
                + juce::String (names->size() - 1) + "), not \"" + value.toString().substring (0, 40) + "\"";
        return false;
    }

    if (value.isString() && (text == "true" || text == "on"))     { out = 1.0; return true; }
    if (value.isString() && (text == "false" || text == "off"))   { out = 0.0; return true; }

    error = type + "." + field + " needs a number (or true / false)";
    return false;
}

bool parseDeviceParamWrite (const juce::String& rawTarget, const juce::var& value,
                            std::vector<DeviceParamWrite>& into, juce::String& error)
{
    using namespace device_param_writes_detail;
    const auto target = rawTarget.trim();

    if (! target.containsChar ('.'))
    {
        error = needsDeviceAndField (rawTarget);
        return false;
    }

    // The field is everything after the first ".": a write's field may itself hold dots.
    DeviceParamWrite w;
    w.target = target;
    // "comp#1.threshold_db" splits into head "comp#1" and field "threshold_db"; the head then
    // gives type "comp" and occurrence 1.
    const auto head = target.upToFirstOccurrenceOf (".", false, false);
    w.field = target.fromFirstOccurrenceOf (".", false, false);
    w.type = head.upToFirstOccurrenceOf ("#", false, false);
    w.occurrence = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (w.type.isEmpty() || w.field.isEmpty())
    {
        error = needsDeviceAndField (rawTarget);
        return false;
    }

    // Word fields are settled before any number parsing, so a number or a boolean for one is
    // refused: a value that is not text becomes the empty word. A stored word is therefore never
    // empty, which is what isWord relies on.
    if (const auto words = deviceWordValues (w.type, w.field); ! words.isEmpty())
    {
        const auto word = value.isString() ? value.toString().trim().toLowerCase() : juce::String();

        if (word.isEmpty() || ! words.contains (word))
        {
            error = "\"" + rawTarget + "\" is one of " + words.joinIntoString ("|");
            return false;
        }

        w.word = word;
        into.push_back (std::move (w));
        return true;
    }

    if (! deviceParamNumber (w.type, w.field, value, w.value, error))
        return false;

    into.push_back (std::move (w));
    return true;
}

std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error)
{
    std::vector<DeviceParamWrite> writes;
    // Cleared first so that an empty list with an empty error means no writes were given, while an
    // empty list with text means a refusal.
    error.clear();

    if (auto* params = args["params"].getDynamicObject())
        for (const auto& p : params->getProperties())
            if (! parseDeviceParamWrite (p.name.toString(), p.value, writes, error))
                return {};

    // Appended last, so a parameter named both in "params" and here yields two writes, this one
    // second.
    if (const auto target = args["target"].toString(); target.isNotEmpty())
        if (! parseDeviceParamWrite (target, args["value"], writes, error))
            return {};

    return writes;
}

bool resolveDeviceWrites (const juce::var& chain, const std::vector<DeviceParamWrite>& writes,
                          std::vector<juce::var>& entries, juce::String& error)
{
    entries.clear();
    // Entries stay parallel to the writes: entries[i] belongs to writes[i], and two writes to one
    // device yield two references to the same object.
    entries.reserve (writes.size());

    for (const auto& w : writes)
    {
        auto entry = findChainEntry (chain, w.type, w.occurrence);

        if (! entry.isObject())
        {
            entries.clear();
            error = "no " + w.type + " #" + juce::String (w.occurrence);
            return false;
        }

        entries.push_back (std::move (entry));
    }

    return true;
}

bool clampDeviceWrites (std::vector<DeviceParamWrite>& writes, juce::String& error)
{
    for (auto& w : writes)
    {
        if (w.isWord())
            continue;

        const auto* row = findDeviceParamClamp (w.type.toRawUTF8(), w.field.toRawUTF8());

        if (row == nullptr)
        {
            error = w.type + " has no param \"" + w.field + "\"";
            return false;
        }

        // The value passes through float, so even a number within its range may change slightly:
        // 0.1 comes back as about 0.100000001.
        w.value = (double) clampDeviceParam (*row, (float) w.value);
    }

    return true;
}

ParamPersistDoor writeWordParam (const juce::var& entry, const juce::String& type, int occurrence,
                                 const juce::String& field, const juce::String& word)
{
    const auto at = "occurrence=" + juce::String (occurrence);
    ParamPersistDoor door;

    // Seeding changes the entry, so it stands last in the condition and runs only for a
    // compressor's channel. On success it has set "channel" itself, hence the early return.
    // "stereo", or an entry that already has its "mid" half, falls through to the plain store
    // below.
    if (type == "comp" && field == "channel" && seedCompMsHalves (entry, word))
    {
        door.verb = "device_channel";
        door.query = "device_type=comp&" + at + "&channel=" + word + "&seed=1";
        return door;
    }

    if (auto* object = entry.getDynamicObject())
        object->setProperty (juce::Identifier (field), word);

    if (field == "shape")
    {
        door.verb = "eq_shape";
        door.query = at + "&shape=" + word;
    }
    else if (field == "channel")
    {
        door.verb = "device_channel";
        door.query = "device_type=" + type + "&" + at + "&channel=" + word;
    }
    else
    {
        door.verb = "device_band";
        door.query = at + "&band=" + juce::URL::addEscapeChars (word, true);
    }

    return door;
}

void seedNestedWrite (const juce::var& entry, const juce::String& type, const juce::String& field)
{
    auto* object = entry.getDynamicObject();

    if (type != "saturation" || object == nullptr)
        return;

    // "low_drive_db" gives "low", while "drive_db" gives "drive" and is left alone. Without an
    // underscore the whole field comes back, so a bare "low" needs the separate underscore test.
    const auto band = field.upToFirstOccurrenceOf ("_", false, false);

    if (! field.containsChar ('_') || ! (band == "low" || band == "mid" || band == "high") || entry[juce::Identifier (band)].isObject())
        return;

    // Read once so all new bands start alike: a drive of 30 becomes 24, and a missing one 3.
    const double drive = juce::jlimit (0.0, 24.0, entry.hasProperty ("drive_db") ? (double) entry["drive_db"] : 3.0);

    for (const auto* name : { "low", "mid", "high" })
    {
        // A band already present keeps its settings; only the missing ones are made.
        if (entry[name].isObject())
            continue;

        auto* made = new juce::DynamicObject();
        made->setProperty ("drive_db", drive);
        made->setProperty ("output_db", 0.0);
        made->setProperty ("mix", 1.0);
        object->setProperty (name, juce::var (made));
    }

    if (! object->hasProperty ("crossover_lo_hz"))   object->setProperty ("crossover_lo_hz", 150.0);
    if (! object->hasProperty ("crossover_hi_hz"))   object->setProperty ("crossover_hi_hz", 2000.0);
}
