#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <vector>

namespace tracktion::engine
{
class Engine;

/** Carries the control changes of the engine's enabled MIDI inputs to the message thread,
    where they either teach MIDI learn its next mapping or move the parameters mapped to
    them in every open edit.

    The MIDI input threads never wait for the message thread and never allocate: each
    control change lands in a slot made in advance for its controller and channel (the
    value, and an order stamp when the slot was empty), and the first one of a batch posts
    a single call to the message thread. A controller that moves again before the message
    thread took its slot replaces the older value there, so a fast controller costs one
    slot however many messages it sends, nothing is ever lost for lack of room, and the
    last value always arrives. The message thread takes every waiting slot in one batch,
    in the order the controllers first moved.

    While the engine's MIDI learn state is on, the first controller of a batch is mapped
    (controller 65536 + CC number, and its channel) to the parameter each open edit has
    pending for learning, and the learn state hears of the new assignment; the batch's
    other movements then go to the mappings once learning has ended. Outside learning every
    movement reaches `ParameterControlMappings::sendChange` of every open edit, as
    value / 127. */
class MidiLearnRouter : private juce::AsyncUpdater
{
public:
    explicit MidiLearnRouter (Engine&);
    ~MidiLearnRouter() override;

    /** A control change from an enabled MIDI input: CC number 0..127, channel 1..16,
        value 0..127; anything else is ignored. Any thread; never blocks nor allocates. */
    void controllerMoved (int ccNumber, int midiChannel, int value) noexcept;

    /** Takes every waiting movement and acts on it now (message thread). The posted call
        does this; a caller that needs the movements handled at once may too. */
    void handlePendingMovements();

    /** Batches the message thread has taken so far, and the movements in them. */
    int getNumBatches() const noexcept              { return batches; }
    juce::int64 getNumMovementsHandled() const noexcept { return movementsHandled; }

    static constexpr int numChannels = 16, numControllers = 128;
    static constexpr int numSlots = numChannels * numControllers;

    Engine& engine;

private:
    struct Movement
    {
        juce::uint32 order = 0;
        int slot = 0, value = 0;
    };

    std::array<std::atomic<juce::uint8>, (size_t) numSlots> values {};
    std::array<std::atomic<juce::uint32>, (size_t) numSlots> orders {};
    std::array<std::atomic<juce::uint64>, (size_t) numSlots / 64> waiting {};
    std::atomic<juce::uint32> nextOrder { 0 };
    std::atomic<bool> posted { false };

    std::vector<Movement> batch;
    int batches = 0;
    juce::int64 movementsHandled = 0;

    void handleAsyncUpdate() override;
    void takeWaiting();
    /** Maps the batch's first movement to the pending learn parameters; true when any
        edit got a mapping. */
    bool learnFrom (const Movement&);
    void sendToMappings (const Movement&);

    JUCE_DECLARE_NON_COPYABLE (MidiLearnRouter)
};

} // namespace tracktion::engine
