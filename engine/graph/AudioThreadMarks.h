#pragma once

/** Marks of the threads that render audio for the device, read by tools that check what
    such threads do (the tests' allocation counter): the thread of the device's callback while
    it runs, and the graph's helper threads for their whole life. Nothing on a marked thread
    may allocate, lock or wait, except inside a hosted plug-in's own processing, which the
    engine does not control and marks apart. Plain thread-local counters: setting and reading
    them costs nothing worth measuring. */
namespace tracktion::engine::audio_thread_marks
{
    inline thread_local int renderingDepth = 0;
    inline thread_local int hostedPluginDepth = 0;

    /** True while this thread renders audio for the device. */
    inline bool isRendering() noexcept              { return renderingDepth > 0; }
    /** True while this thread runs a hosted plug-in's own processing. */
    inline bool isInsideHostedPlugin() noexcept     { return hostedPluginDepth > 0; }

    /** Marks this thread as rendering for the device while it lives. */
    struct ScopedRendering
    {
        ScopedRendering() noexcept      { ++renderingDepth; }
        ~ScopedRendering() noexcept     { --renderingDepth; }
        ScopedRendering (const ScopedRendering&) = delete;
        ScopedRendering& operator= (const ScopedRendering&) = delete;
    };

    /** Marks this thread as running a hosted plug-in's own processing while it lives. */
    struct ScopedInsideHostedPlugin
    {
        ScopedInsideHostedPlugin() noexcept     { ++hostedPluginDepth; }
        ~ScopedInsideHostedPlugin() noexcept    { --hostedPluginDepth; }
        ScopedInsideHostedPlugin (const ScopedInsideHostedPlugin&) = delete;
        ScopedInsideHostedPlugin& operator= (const ScopedInsideHostedPlugin&) = delete;
    };
}
