#pragma once

#include "daw/commands/interpreter/Call.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

/** What the device-chain commands share: a device address ("comp", "comp#1", a bank's bare
    type), the count of a type in a chain description, a plug-in index argument, the replies
    and the escaping of co-edit values. */
namespace deviceargs
{
    /** A co-edit value escaped: spaces and the other reserved characters as %XX. */
    inline juce::String escaped (const juce::String& text)
    {
        return juce::URL::addEscapeChars (text, true);
    }

    /** The types whose bands are one device: the bare type means every band. */
    inline bool isBankType (const juce::String& type)
    {
        return type == "eq" || type == "dynamic_eq";
    }

    /** A device address: its type, the occurrence it names (0 for a bare type) and whether it
        means every band of a bank (a bank's bare type). */
    struct DeviceAddress
    {
        juce::String type;
        int occurrence = 0;
        bool wholeBank = false;
    };

    /** Reads "type" or "type#<digits>" (trimmed); false when "#" is followed by anything but
        one or more digits. */
    inline bool parseDeviceAddress (const juce::String& text, DeviceAddress& out)
    {
        const auto device = text.trim();
        const int hash = device.indexOfChar ('#');
        out = {};

        if (hash >= 1)
        {
            const auto digits = device.substring (hash + 1);

            if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
                return false;

            // More digits than a whole number holds name an occurrence past any chain's end.
            out.type = device.substring (0, hash);
            out.occurrence = digits.length() > 9 ? std::numeric_limits<int>::max() : digits.getIntValue();
            return true;
        }

        out.type = device;
        out.wholeBank = isBankType (device);
        return true;
    }

    /** The refusal of a device text that is no address. */
    inline juce::String addressFormRefusal (const juce::String& device)
    {
        return "device is \"<type>\" or \"<type>#<n>\", e.g. \"comp#1\" - not \"" + device.substring (0, 40) + "\"";
    }

    /** How many top-level entries of the chain description are of the type. */
    inline int entriesOfType (const juce::var& chain, const juce::String& type)
    {
        int n = 0;

        if (auto* entries = chain["entries"].getArray())
            for (const auto& entry : *entries)
                n += entry["type"].toString() == type ? 1 : 0;

        return n;
    }

    /** A key that names no trigger: empty, "none" or "off" in any case, or "master". */
    inline bool clearsTrigger (const juce::String& key)
    {
        return key.isEmpty() || key.equalsIgnoreCase ("none") || key.equalsIgnoreCase ("off") || key == "master";
    }

    /** A plug-in index argument as a whole number: false for a value that is no number. */
    inline bool indexArg (const dawcmd::Call& call, const char* name, int& out)
    {
        const auto value = call.args[name];

        if (! (value.isInt() || value.isInt64() || value.isDouble()) || ! std::isfinite ((double) value))
            return false;

        out = (int) juce::jlimit (-1.0e9, 1.0e9, (double) value);
        return true;
    }

    /** Reads the trimmed `track` and `device` of the command; the refusal: "no edit" without
        an edit, else of the first argument missing ("<key> needs a track", with the channel
        forms when asked, or "<key> needs a device ..."); empty when the command may go on. */
    inline juce::String readTrackAndDevice (const dawcmd::Call& call, juce::String& track, juce::String& device,
                                            bool channelForms = false)
    {
        if (call.edit() == nullptr)
            return "no edit";

        track = call.strArg ("track").trim();
        device = call.strArg ("device").trim();

        if (track.isEmpty())
            return call.key + " needs a track" + (channelForms ? ": a name, master, bus:<id> or return:<id>" : "");

        if (device.isEmpty())
            return call.key + " needs a device, e.g. \"comp\" or \"comp#1\"";

        return {};
    }

    /** {"ok": true} and then the fields, in this order. */
    inline juce::var okReply (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);

        for (const auto& [name, value] : fields)
            o->setProperty (name, value);

        return juce::var (o);
    }
}
