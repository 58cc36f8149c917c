#pragma once

#include "InternalTempoSequence.h"

#include <atomic>
#include <memory>

namespace tracktion::engine
{
/** The edit's tempo map handed to the audio thread: the message thread swaps in a new copy
    after every change and waits until no reader is inside before it lets the old one go, so
    the audio thread never frees, locks or waits. The map is watched from the edit's root,
    whose listeners hear of a change after the map itself has rebuilt.

    Made and destroyed on the message thread; read from any thread. */
class TempoFeed : private juce::ValueTree::Listener
{
public:
    TempoFeed (TempoSequence&, juce::ValueTree editRoot);
    ~TempoFeed() override;

    /** Runs fn (const tempo::Sequence&) on the newest copy of the map; false (fn not run)
        when there is none. Audio thread: fn must neither allocate nor wait. */
    template <typename Fn>
    bool read (Fn&& fn) const noexcept
    {
        readers.fetch_add (1, std::memory_order_seq_cst);
        auto* s = live.load (std::memory_order_seq_cst);
        if (s != nullptr)
            fn (*s);
        readers.fetch_sub (1, std::memory_order_release);
        return s != nullptr;
    }

    /** The tempo at a time of the edit (the default tempo when there is no map). */
    double bpmAt (TimePosition) const noexcept;

private:
    TempoSequence& sequence;
    juce::ValueTree root;
    std::shared_ptr<const tempo::Sequence> owned;
    std::atomic<const tempo::Sequence*> live { nullptr };
    mutable std::atomic<int> readers { 0 };

    void waitForReaders() const;
    void refresh();
    bool isTempoTree (const juce::ValueTree&) const;

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier&) override    { if (isTempoTree (v)) refresh(); }
    void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree&) override                 { if (isTempoTree (p)) refresh(); }
    void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree&, int) override          { if (isTempoTree (p)) refresh(); }
    void valueTreeChildOrderChanged (juce::ValueTree& p, int, int) override                  { if (isTempoTree (p)) refresh(); }
    void valueTreeRedirected (juce::ValueTree&) override                                     { refresh(); }
};
}
