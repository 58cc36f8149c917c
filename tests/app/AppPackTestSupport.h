#pragma once

// What the sample-pack tests share: a disk with no room left for this process, and the
// keys and texts of JSON-like values in order.
#include <juce_core/juce_core.h>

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
}
