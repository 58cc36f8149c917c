#include "daw/devices/DeviceParamWrites.h"

#include <cmath>

namespace device_param_writes_detail
{
    juce::String needsDeviceAndField (const juce::String& raw)
    {
        return "target \"" + raw + "\" needs a <device>.<field>";
    }

    bool isNumericText (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789+-.eE") && text.containsAnyOf ("0123456789");
    }
}

juce::StringArray deviceWordValues (const juce::String& type, const juce::String& field)
{
    if (type == "eq" && field == "shape")
        return { "peak", "low_shelf", "high_shelf", "hpf", "lpf", "notch", "bandpass", "tilt_shelf" };

    if (type == "eq" && field == "channel")
        return { "stereo", "mid", "side", "left", "right" };

    if (type == "comp" && field == "channel")
        return { "stereo", "mid", "side" };

    return {};
}

bool deviceParamNumber (const juce::String& rawTarget, const juce::var& value, double& out, juce::String& error)
{
    using namespace device_param_writes_detail;
    double number = 0.0;
    bool read = false;

    if (value.isBool())
    {
        number = (bool) value ? 1.0 : 0.0;
        read = true;
    }
    else if (value.isInt() || value.isInt64() || value.isDouble())
    {
        number = (double) value;
        read = true;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim().toLowerCase();

        if (text == "true" || text == "on")          { number = 1.0; read = true; }
        else if (text == "false" || text == "off")   { number = 0.0; read = true; }
        else if (isNumericText (text))               { number = text.getDoubleValue(); read = true; }
    }

    if (! read || ! std::isfinite (number))
    {
        error = "\"" + rawTarget + "\" needs a number, got " + (value.isString() ? "\"" + value.toString() + "\"" : juce::JSON::toString (value, true));
        return false;
    }

    out = number;
    return true;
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
    const auto head = target.upToFirstOccurrenceOf (".", false, false);
    w.field = target.fromFirstOccurrenceOf (".", false, false);
    w.type = head.upToFirstOccurrenceOf ("#", false, false);
    w.occurrence = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (w.type.isEmpty() || w.field.isEmpty())
    {
        error = needsDeviceAndField (rawTarget);
        return false;
    }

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

    if (! deviceParamNumber (rawTarget, value, w.value, error))
        return false;

    into.push_back (std::move (w));
    return true;
}

std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error)
{
    std::vector<DeviceParamWrite> writes;
    error.clear();

    if (auto* params = args["params"].getDynamicObject())
        for (const auto& p : params->getProperties())
            if (! parseDeviceParamWrite (p.name.toString(), p.value, writes, error))
                return {};

    if (const auto target = args["target"].toString(); target.isNotEmpty())
        if (! parseDeviceParamWrite (target, args["value"], writes, error))
            return {};

    return writes;
}
