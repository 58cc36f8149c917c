/*
 * Lets a signal handler tell which plug-in the interrupted thread was running, without allocating
 * or building strings at that moment. A scope object puts a PluginMarks pointer into a
 * thread-local variable and restores the former one when it ends. The names are copied beforehand
 * into fixed buffers, and a ValueTree listener repeats that copy when the plug-in or its track is
 * renamed or the plug-in moves. A handler then only follows the pointer to the buffers.
 */
#include "PluginMarks.h"

#include "../model/Identifiers.h"
#include "../model/Plugin.h"
#include "../model/Track.h"

#include <atomic>
#include <cstdint>

namespace tracktion::engine
{
namespace plugin_marks_detail
{
    // Initial-exec TLS: a plain thread-pointer load, safe to read in a signal handler.
    thread_local const PluginMarks* markOfThread __attribute__ ((tls_model ("initial-exec"))) = nullptr;

    // Walks outwards from the plug-in's parent, so the nearest enclosing track wins; gives an
    // invalid tree when there is none.
    static juce::ValueTree findTrackState (const juce::ValueTree& pluginState)
    {
        for (auto p = pluginState.getParent(); p.isValid(); p = p.getParent())
            if (Track::isTrackState (p))
                return p;

        return {};
    }
}

/** Refreshes the names when the plug-in's track is renamed, and follows the plug-in when
    it moves to another tree. */
struct PluginMarks::TrackWatcher : private juce::ValueTree::Listener
{
    explicit TrackWatcher (PluginMarks& m) : marks (m) {}

    ~TrackWatcher() override
    {
        pluginState.removeListener (this);
        trackState.removeListener (this);
    }

    void watch (const juce::ValueTree& newPluginState)
    {
        if (newPluginState != pluginState)
        {
            // Listeners belong to this ValueTree handle, not to the data it shares, so the
            // listener comes off before the handle is pointed at another tree.
            pluginState.removeListener (this);
            pluginState = newPluginState;
            pluginState.addListener (this);
        }

        auto newTrackState = plugin_marks_detail::findTrackState (pluginState);

        if (newTrackState != trackState)
        {
            trackState.removeListener (this);
            trackState = newTrackState;
            trackState.addListener (this);
        }
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // A ValueTree listener also hears changes in everything below its tree, so a rename of
        // some other item on the track is filtered out here.
        if (property == IDs::name && (tree == trackState || tree == pluginState))
            marks.noteNamesForCrashReport();
    }

    void valueTreeParentChanged (juce::ValueTree& tree) override
    {
        if (tree == pluginState)
            marks.noteNamesForCrashReport();
    }

    PluginMarks& marks;
    juce::ValueTree pluginState, trackState;
};

PluginMarks::PluginMarks (Plugin& p) : plugin (p) {}

PluginMarks::~PluginMarks()
{
    // A mark must never outlive its plug-in; a scope still open here is a fault in the
    // caller, but the thread must not be left naming a destroyed object.
    if (plugin_marks_detail::markOfThread == this)
        plugin_marks_detail::markOfThread = nullptr;
}

const PluginMarks* PluginMarks::onThisThread() noexcept
{
    return plugin_marks_detail::markOfThread;
}

PluginMarks::ScopedOnThisThread::ScopedOnThisThread (const PluginMarks& marks) noexcept
    : previous (plugin_marks_detail::markOfThread)
{
    // The fences keep the compiler from moving memory accesses across the change of mark, as a
    // handler on this same thread would see them; they order nothing between threads.
    std::atomic_signal_fence (std::memory_order_seq_cst);
    plugin_marks_detail::markOfThread = &marks;
    std::atomic_signal_fence (std::memory_order_seq_cst);
}

PluginMarks::ScopedOnThisThread::~ScopedOnThisThread() noexcept
{
    std::atomic_signal_fence (std::memory_order_seq_cst);
    plugin_marks_detail::markOfThread = previous;
    std::atomic_signal_fence (std::memory_order_seq_cst);
}

void PluginMarks::noteNamesForCrashReport()
{
    if (trackWatcher == nullptr)
        trackWatcher = std::make_unique<TrackWatcher> (*this);

    trackWatcher->watch (plugin.state);

    plugin.getName().copyToUTF8 (pluginName, nameBufferSize);

    // On no track, the empty string overwrites the name of a track the plug-in has left.
    auto* track = plugin.getOwnerTrack();
    (track != nullptr ? track->getName() : juce::String()).copyToUTF8 (trackName, nameBufferSize);
}

bool PluginMarks::describeOnThisThread (unsigned long long& identity,
                                        const char*& pluginNameOut,
                                        const char*& trackNameOut) noexcept
{
    // On false the outputs stay untouched; on true the pointers lead into the marked object's own
    // buffers and last only as long as it does.
    auto* marks = plugin_marks_detail::markOfThread;

    if (marks == nullptr)
        return false;

    identity = static_cast<unsigned long long> (reinterpret_cast<std::uintptr_t> (&marks->plugin));
    pluginNameOut = marks->pluginName;
    trackNameOut = marks->trackName;
    return true;
}

} // namespace tracktion::engine
