#include "daw/devices/DeviceParamWrites.h"

namespace device_param_writes_detail
{
    bool readWrite (const juce::String& target, const juce::var& value, DeviceParamWrite& w, juce::String& error)
    {
        const auto device = target.upToFirstOccurrenceOf (".", false, false);
        w.target = target;
        w.key = target.fromFirstOccurrenceOf (".", false, false);
        w.type = device.upToFirstOccurrenceOf ("#", false, false);

        if (! target.containsChar ('.') || w.type.isEmpty() || w.key.isEmpty())
        {
            error = "\"" + target + "\" is not a device parameter (write type.param or type#n.param)";
            return false;
        }

        if (device.containsChar ('#'))
        {
            const auto n = device.fromFirstOccurrenceOf ("#", false, false);

            if (n.isEmpty() || ! n.containsOnly ("0123456789"))
            {
                error = "\"" + target + "\" has no occurrence number after #";
                return false;
            }

            w.occurrence = n.getIntValue();
        }

        if (value.isString())
        {
            w.word = value.toString();
            w.isWord = true;
        }
        else if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        {
            w.number = (double) value;
        }
        else
        {
            error = "the value of \"" + target + "\" must be a number or a word";
            return false;
        }

        return true;
    }
}

std::vector<DeviceParamWrite> deviceParamWrites (const juce::var& args, juce::String& error)
{
    using device_param_writes_detail::readWrite;
    std::vector<DeviceParamWrite> writes;
    error.clear();

    if (auto* params = args["params"].getDynamicObject())
    {
        for (const auto& p : params->getProperties())
        {
            DeviceParamWrite w;

            if (! readWrite (p.name.toString(), p.value, w, error))
                return {};

            writes.push_back (std::move (w));
        }
    }
    else if (args.hasProperty ("target"))
    {
        DeviceParamWrite w;

        if (! readWrite (args["target"].toString(), args["value"], w, error))
            return {};

        writes.push_back (std::move (w));
    }

    return writes;
}
