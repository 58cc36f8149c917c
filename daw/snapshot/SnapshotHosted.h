#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <utility>

namespace tracktion::engine
{
class AudioTrack;
class ExternalPlugin;
}

/** Hosted plug-ins and racks as the track record lists them ("plugins"), and the program
    names of hosted plug-ins. Message thread. */
namespace editsnapshot
{
    /** "failed" when the plug-in has no loaded instance; "quarantined" when the list is
        given and holds the plug-in's name, case ignored. */
    void hostedLoadStateInto (juce::DynamicObject& row, tracktion::engine::ExternalPlugin&,
                              const juce::StringArray* quarantine);

    /** "VST3" or "AudioUnit" when the plug-in's format is exactly that, else "external". */
    juce::String hostedFormat (tracktion::engine::ExternalPlugin&);

    /** "plugins": a row per hosted plug-in and rack of the track, in list order; only when
        there is one. */
    void pluginRowsInto (juce::DynamicObject& record, tracktion::engine::AudioTrack&,
                         const juce::StringArray* quarantine);
}

namespace dawsession
{
    /** True when the names say nothing a musician could choose by: every name, trimmed and
        lower-cased, with a leading "program", "preset", "patch" or "prog" (then "." or "#")
        taken away, is empty or digits only. An empty list is generic. */
    bool programNamesAreGeneric (const juce::StringArray&);

    /** Program names by plug-in: each entry keeps the program count it was made for.
        Storing into a cache of more than 64 entries clears it first. Thread-safe. */
    class ProgramNameCache
    {
    public:
        static constexpr int maxEntriesKept = 64;

        /** The names kept under the key when they were made for this count. */
        bool find (const juce::String& key, int programCount, juce::StringArray& names) const;
        void store (const juce::String& key, int programCount, const juce::StringArray& names);
        int size() const;

    private:
        mutable juce::CriticalSection lock;
        std::map<juce::String, std::pair<int, juce::StringArray>> entries;
    };

    /** The process-wide cache hostedPrograms reads and fills. */
    ProgramNameCache& hostedProgramCache();

    /** The trimmed program names of the plug-in, at most `limit`; empty when they are
        generic. Served from hostedProgramCache while the program count stays. */
    juce::StringArray hostedPrograms (tracktion::engine::ExternalPlugin&, int limit);
}
