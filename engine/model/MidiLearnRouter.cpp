#include "MidiLearnRouter.h"
#include "Edit.h"
#include "Engine.h"
#include "MidiLearnState.h"
#include "ParameterControlMappings.h"

#include <algorithm>
#include <bit>

namespace tracktion::engine
{

MidiLearnRouter::MidiLearnRouter (Engine& e) : engine (e)
{
    batch.reserve ((size_t) numSlots);
}

MidiLearnRouter::~MidiLearnRouter()
{
    cancelPendingUpdate();
}

void MidiLearnRouter::controllerMoved (int ccNumber, int midiChannel, int value) noexcept
{
    if (! juce::isPositiveAndBelow (ccNumber, numControllers) || midiChannel < 1 || midiChannel > numChannels)
        return;

    const int slot = (midiChannel - 1) * numControllers + ccNumber;
    const auto mask = (juce::uint64) 1 << (slot % 64);
    auto& word = waiting[(size_t) slot / 64];

    values[(size_t) slot].store ((juce::uint8) juce::jlimit (0, 127, value), std::memory_order_release);

    // The order stamp is only taken when the slot was empty: a controller that keeps moving
    // keeps its place in the batch.
    if ((word.load (std::memory_order_acquire) & mask) == 0)
        orders[(size_t) slot].store (nextOrder.fetch_add (1, std::memory_order_relaxed), std::memory_order_release);

    word.fetch_or (mask, std::memory_order_acq_rel);

    if (! posted.exchange (true, std::memory_order_acq_rel))
        triggerAsyncUpdate();
}

void MidiLearnRouter::handleAsyncUpdate()
{
    handlePendingMovements();
}

void MidiLearnRouter::takeWaiting()
{
    batch.clear();

    // Cleared before the slots are read: a movement that arrives after its slot was taken
    // posts a new call.
    posted.store (false, std::memory_order_release);

    for (size_t w = 0; w < waiting.size(); ++w)
    {
        auto bits = waiting[w].exchange (0, std::memory_order_acq_rel);

        while (bits != 0)
        {
            const int bit = std::countr_zero (bits);
            bits &= ~((juce::uint64) 1 << bit);
            const int slot = (int) w * 64 + bit;
            batch.push_back ({ orders[(size_t) slot].load (std::memory_order_acquire), slot,
                               (int) values[(size_t) slot].load (std::memory_order_acquire) });
        }
    }

    // Stamps are compared as distances, so the order holds across the counter's wrap.
    std::sort (batch.begin(), batch.end(), [] (const Movement& a, const Movement& b)
    {
        return (juce::int32) (a.order - b.order) < 0;
    });
}

void MidiLearnRouter::handlePendingMovements()
{
    takeWaiting();

    if (batch.empty())
        return;

    ++batches;
    movementsHandled += (juce::int64) batch.size();

    auto& learn = engine.getMidiLearnState();
    size_t first = 0;

    if (learn.isActive())
    {
        // While learning, the controls are the learn's: the first one to move is mapped,
        // and nothing else moves a parameter until learning has ended.
        if (learnFrom (batch.front()))
            learn.assignmentChanged (MidiLearnState::ChangeType::added);

        if (learn.isActive())
            return;

        first = 1;
    }

    for (size_t i = first; i < batch.size(); ++i)
        sendToMappings (batch[i]);
}

bool MidiLearnRouter::learnFrom (const Movement& movement)
{
    const int controllerID = ParameterControlMappings::controllerIDForCC (movement.slot % numControllers);
    const int channel = movement.slot / numControllers + 1;
    bool mapped = false;

    for (auto* edit : engine.getActiveEdits())
    {
        auto& mappings = edit->getParameterControlMappings();

        if (auto parameter = mappings.takePendingLearnParameter())
        {
            mappings.addMapping (controllerID, channel, *parameter);
            mapped = true;
        }
    }

    return mapped;
}

void MidiLearnRouter::sendToMappings (const Movement& movement)
{
    const int controllerID = ParameterControlMappings::controllerIDForCC (movement.slot % numControllers);
    const int channel = movement.slot / numControllers + 1;
    const auto position = (float) movement.value / 127.0f;

    for (auto* edit : engine.getActiveEdits())
        edit->getParameterControlMappings().sendChange (controllerID, channel, position);
}

} // namespace tracktion::engine
