#pragma once

#include "daw/commands/interpreter/Call.h"

#include <initializer_list>
#include <optional>
#include <utility>

/** What the MIDI hardware commands read alike: switches and texts that count only when given,
    the names of listed devices, and the reply's extra fields. */
namespace mididevargs
{
    inline constexpr int listedNamesCut = 240, quotedNameCut = 60;

    inline juce::String dash()     { return juce::String::fromUTF8 ("\xe2\x80\x94"); }

    /** The reply with the fields set. */
    inline juce::var with (juce::var reply, std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        for (auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);

        return reply;
    }

    /** A switch that counts only when given. */
    inline std::optional<bool> switchArg (const dawcmd::Call& call, const char* name)
    {
        return call.hasArg (name) ? std::optional<bool> ((bool) call.args[name]) : std::nullopt;
    }

    /** A text that counts only when given (an empty text is given too). */
    inline std::optional<juce::String> textArg (const dawcmd::Call& call, const char* name)
    {
        auto* object = call.args.getDynamicObject();
        return object != nullptr && object->hasProperty (name) ? std::optional<juce::String> (call.strArg (name)) : std::nullopt;
    }

    /** The names of the listed devices (anything with a `name`). */
    template <typename Infos>
    juce::StringArray namesOf (const Infos& infos)
    {
        juce::StringArray names;

        for (auto& info : infos)
            names.add (info.name);

        return names;
    }
}
