#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

namespace tracktion::engine
{
class Plugin;

/** Marks the thread that is running a hosted plug-in's code, and keeps the plug-in's name
    and its track's name in fixed buffers, so that a crash or a lost-file read inside
    plug-in code can be pinned on the plug-in from a signal handler.

    Hosted plug-ins (ExternalPlugin) derive from this: it gives them onThisThread(),
    ScopedOnThisThread and noteNamesForCrashReport(). The engine opens a ScopedOnThisThread
    around each of its calls into the hosted plug-in's code (processing a block,
    initialising, resetting, restoring and flushing state, changing program, creating the
    editor); the application does the same around its own direct calls. */
class PluginMarks
{
public:
    /** Size of each name buffer: at most 159 bytes of UTF-8 and a NUL. */
    static constexpr size_t nameBufferSize = 160;

    /** The names are taken from this plug-in and its track; also follows track renames. */
    explicit PluginMarks (Plugin&);
    virtual ~PluginMarks();

    /** The plug-in marked on the calling thread, or null. Async-signal-safe. */
    static const PluginMarks* onThisThread() noexcept;

    /** While it lives, the calling thread is marked with the plug-in; on destruction the
        thread's previous mark comes back, so scopes nest. */
    class ScopedOnThisThread
    {
    public:
        explicit ScopedOnThisThread (const PluginMarks&) noexcept;
        ~ScopedOnThisThread() noexcept;

    private:
        const PluginMarks* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedOnThisThread)
    };

    /** Copies the plug-in's name and its track's name (empty when on no track) into the
        buffers. Message thread only; call after initialising, re-initialising and
        restoring state. Track renames refresh the buffers on their own. */
    void noteNamesForCrashReport();

    /** The name buffers, NUL-terminated; readable from a signal handler. */
    const char* getPluginNameForCrashReport() const noexcept    { return pluginName; }
    const char* getTrackNameForCrashReport() const noexcept     { return trackName; }

    /** For a crash reporter's hook: when a plug-in is marked on the calling thread, gives
        its identity (its address) and its two name buffers and answers true; otherwise
        answers false. Async-signal-safe. */
    static bool describeOnThisThread (unsigned long long& identity,
                                      const char*& pluginNameOut,
                                      const char*& trackNameOut) noexcept;

private:
    struct TrackWatcher;

    Plugin& plugin;
    char pluginName[nameBufferSize] = {};
    char trackName[nameBufferSize] = {};
    std::unique_ptr<TrackWatcher> trackWatcher;

    JUCE_DECLARE_NON_COPYABLE (PluginMarks)
};

} // namespace tracktion::engine
