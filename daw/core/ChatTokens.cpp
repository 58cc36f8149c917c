// The feed's jumps and the composer's context tokens, read from the edit and the chains.
#include "daw/core/ChatTokens.h"

#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace dawcore::chattokens
{
// Both entry points check a name against the session at the moment of the call and keep nothing
// between calls. The jump check signals success with an empty string, while a token reports
// through `ok`, with a label and hint filled in once its track or device is found.
juce::String jumpRefusal (Session& session, const juce::String& target)
{
    if (target == "master" || target.startsWith ("bus:") || target.startsWith ("return:") || session.tracks().trackById (target) != nullptr)
        return {};

    return "can't jump: \"" + target + "\" is no longer in the project";
}

Resolution resolve (Session& session, const juce::String& kind, const juce::String& target)
{
    Resolution r;

    if (kind == "track")
    {
        if (target != "master" && session.tracks().trackById (target) == nullptr)
        {
            r.ok = false;
            return r;
        }

        r.label = target;
        r.colourOf = target == "master" ? juce::String() : target;
        r.hint = "also work on the track \"" + target + "\"";
    }
    else if (kind == "device")
    {
        // Without a colon the index is -1: jmax makes the length 0 and both parts come out empty.
        const int colon = target.lastIndexOfChar (':');
        const auto track = target.substring (0, juce::jmax (0, colon));
        const auto type = colon >= 0 ? target.substring (colon + 1) : juce::String();
        // `ok` defaults to true, so the device branch starts from a refusal. A null chain node, a
        // chain without an entries array and an unmatched type all leave it false.
        r.ok = false;

        auto* node = chainFor (session, track);

        if (node == nullptr)
            return r;

        const auto chain = node->getChainVar();

        if (auto* entries = chain["entries"].getArray())
        {
            for (const auto& entry : *entries)
            {
                if (entry["type"].toString() != type)
                    continue;

                r.ok = true;
                r.label = type + juce::String::fromUTF8 (" \xc2\xb7 ") + track;
                r.hint = "focus on the " + type + " device on \"" + track + "\"";
                break;
            }
        }
    }

    return r;
}
}
