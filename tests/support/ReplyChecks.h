#pragma once

// The checks a command test makes of a reply: its refusal's text, its success, its property
// names, and a text written in UTF-8 (the refusals' dashes); and a command's id by its key.
#include "daw/commands/catalogue/CommandCatalogue.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace qtest::replies
{
    /** The refusal's text; a failed expectation when the reply is a success. */
    inline juce::String errorOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        return reply["error"].toString();
    }

    /** Expects the reply to be a success. */
    inline void expectOk (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }

    /** The property names of a reply (or any object), in their order. */
    inline juce::StringArray keysOf (const juce::var& reply)
    {
        juce::StringArray keys;

        if (auto* object = reply.getDynamicObject())
            for (auto& p : object->getProperties())
                keys.add (p.name.toString());

        return keys;
    }

    inline juce::String text (const char* utf8)   { return juce::String::fromUTF8 (utf8); }

    /** The catalogue's id of the key; a failed expectation when it has none. */
    inline int commandId (const char* key)
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return id;
    }
}
