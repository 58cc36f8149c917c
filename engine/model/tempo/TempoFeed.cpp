/*
 * Hands the newest tempo map copy to readers: a tree change leads to refresh(), which swaps the
 * pointer that read() loads.
 */
#include "TempoFeed.h"

#include "engine/model/EngineConstants.h"

#include <thread>

namespace tracktion::engine
{
TempoFeed::TempoFeed (TempoSequence& s, juce::ValueTree editRoot) : sequence (s), root (editRoot)
{
    refresh();
    root.addListener (this);
}

TempoFeed::~TempoFeed()
{
    // Listening ends first, so no refresh can publish a map again after the pointer is cleared.
    root.removeListener (this);
    live.store (nullptr);
    waitForReaders();
}

double TempoFeed::bpmAt (TimePosition t) const noexcept
{
    double bpm = constants::defaultBpm;
    read ([&] (const tempo::Sequence& s) { bpm = s.getSections()[s.indexOfSectionAt (t)].bpm; });
    return bpm;
}

void TempoFeed::waitForReaders() const
{
    while (readers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void TempoFeed::refresh()
{
    auto fresh = sequence.getInternalSequence();
    if (fresh == owned || fresh == nullptr || fresh->getSections().empty())
        return;
    // The order matters: publish, wait for readers to leave, and only then release the old copy in
    // `owned`.
    live.store (fresh.get(), std::memory_order_seq_cst);
    waitForReaders();
    owned = std::move (fresh);
}

bool TempoFeed::isTempoTree (const juce::ValueTree& v) const
{
    return v == sequence.state || v.isAChildOf (sequence.state);
}
}
