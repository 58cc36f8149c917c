#pragma once

#include "tests/support/TestPaths.h"
#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qtest
{
    /** How the brain's test line recorder writes a key: "sha256:" and the key's digest. */
    inline juce::String keyDigest (const juce::String& key)
    {
        return "sha256:" + juce::SHA256 (key.toRawUTF8(), key.getNumBytesAsUTF8()).toHexString().removeCharacters (" ").toLowerCase();
    }

    /** The stand-in brain of the source tree (tools/brain/pelvaron_daw_brain). */
    inline juce::File standInBrain() { return sourceDir().getChildFile ("tools/brain/pelvaron_daw_brain"); }

    /** Sets (or unsets, for an empty value) an environment variable until destroyed. */
    class ScopedEnv
    {
    public:
        ScopedEnv (const char* n, const juce::String& value) : name (n)
        {
            if (auto* old = std::getenv (n))
                previous = std::string (old);
            set (value);
        }

        ~ScopedEnv()
        {
            if (previous) ::setenv (name, previous->c_str(), 1); else ::unsetenv (name);
        }

        void set (const juce::String& value)
        {
            if (value.isEmpty()) ::unsetenv (name); else ::setenv (name, value.toRawUTF8(), 1);
        }

    private:
        const char* name;
        std::optional<std::string> previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedEnv)
    };

    /** The lines the stand-in recorded (PELVARON_STANDIN_RECORD), parsed, in order. */
    inline juce::Array<juce::var> standInReceived (const juce::File& record)
    {
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        juce::Array<juce::var> parsed;

        for (const auto& line : lines)
            if (line.trim().isNotEmpty())
                parsed.add (juce::JSON::parse (line));

        return parsed;
    }

    /** The index of the line that answers the brain's request `id` ("daw_reply"), or -1. */
    inline int standInReplyLine (const juce::Array<juce::var>& lines, int id)
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].hasProperty ("daw_reply") && (int) lines[i]["daw_reply"] == id)
                return i;

        return -1;
    }

    /** The params of every request of the method the stand-in recorded, in order. */
    inline juce::Array<juce::var> standInRequests (const juce::File& record, const juce::String& method)
    {
        juce::Array<juce::var> found;

        for (const auto& line : standInReceived (record))
            if (line["method"].toString() == method)
                found.add (line["params"]);

        return found;
    }
}
