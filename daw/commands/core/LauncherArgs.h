#pragma once

#include "daw/commands/interpreter/Call.h"

#include <initializer_list>
#include <utility>

/** What the Rizu Vuva's row commands read and answer alike, on the session and in the
    window: the scene a command names, and replies of a few fields. */
namespace launcherargs
{
    /** The edit and the scene argument; false with the refusal ("no edit", or the scene
        argument's). */
    inline bool sceneOf (const dawcmd::Call& call, int& scene, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = dawcmd::Call::fail ("no edit");
            return false;
        }

        return call.sceneArg (scene, refusal);
    }

    /** {"ok": true} and the fields, in order. */
    inline juce::var replyWith (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto reply = dawcmd::Call::ok();

        for (const auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);

        return reply;
    }
}
