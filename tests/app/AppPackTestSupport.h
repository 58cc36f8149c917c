#pragma once

// What the sample-pack tests share: a disk with no room left for this process, the keys and
// texts of JSON-like values in order, and the pack commands run in or outside a turn.
#include "daw/session/DawTurnState.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace packtest
{
    /** While it lives, no file of this process can grow past zero bytes (as on a full disk). */
    struct FullDisk
    {
        FullDisk()
        {
            ::getrlimit (RLIMIT_FSIZE, &saved);
            oldHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit none = saved;
            none.rlim_cur = 0;
            ::setrlimit (RLIMIT_FSIZE, &none);
        }

        ~FullDisk()
        {
            ::setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, oldHandler);
        }

        rlimit saved {};
        void (*oldHandler) (int) = nullptr;
    };

    /** An object's property names in their order. */
    inline juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }

    /** A list's values as texts. */
    inline juce::StringArray textsOf (const juce::var& list)
    {
        juce::StringArray texts;
        if (auto* a = list.getArray())
            for (auto& v : *a)
                texts.add (v.toString());
        return texts;
    }

    /** Runs commands in or outside an agent turn through what `runCommand` reaches (a session
        window or a session), and checks their replies. */
    template <typename Fixture>
    class CommandRuns : public Fixture
    {
    protected:
        virtual juce::var runCommand (const char* key, const juce::var& args) = 0;

        juce::var run (const char* key, const juce::String& args, bool turn)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = runCommand (key, juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        juce::var runOk (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_TRUE ((bool) reply["ok"]) << key << " " << juce::JSON::toString (reply, true);
            return reply;
        }

        juce::String errorOf (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_FALSE ((bool) reply["ok"]) << key << " " << args;
            return reply["error"].toString();
        }
    };
}
