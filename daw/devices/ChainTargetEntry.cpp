/*
 * Turns a live target text such as "return_reverb#1.decay_s" into the stored entry object and key
 * that hold its value. resolve splits the text into type, number and key, then takes one of three
 * paths: sends by slot number, returns by kind among the slots, other types by counting top-level
 * entries. The first two rely on returnSlotsOf, which rebuilds the slot list from the entries at
 * each call, so entry order and the monitorchain limits decide the numbers. A target that cannot
 * be placed gives a void entry.
 */
#include "daw/devices/ChainTargetEntry.h"

#include "daw/devices/DeviceChainState.h"

namespace chaintarget
{

namespace
{
    /** The return kinds an item type stands for: delay 1, reverb 2, convolution 4. */
    int returnBitsOfType (const juce::String& type)
    {
        return type == "return_delay" ? 1 : type == "return_reverb" ? 2 : type == "return_convolution" ? 4 : 0;
    }

    /** The kind a return slot answers to, as the engine's live writes choose it. */
    int kindOfSlot (int bits)
    {
        // A slot of several kinds answers to one only: bits 3 (delay and reverb) give 2, bits 5
        // (delay and convolution) give 1.
        return (bits & 2) != 0 ? 2 : (bits & 1) != 0 ? 1 : 4;
    }

    struct Slot
    {
        juce::var entry;
        bool isSend = false;
        int bits = 0;
    };

    /** The return slots the entries take, in the engine's order and limits. */
    std::vector<Slot> returnSlotsOf (const juce::Array<juce::var>& entries)
    {
        std::vector<Slot> slots;
        int sends = 0, inlineReturns = 0;

        for (auto& entry : entries)
        {
            if (! entry.isObject())
                continue;

            const auto type = entry.getProperty ("type", {}).toString();
            const bool isSend = type == "send_return";
            int bits = 0;

            if (isSend)
            {
                if (auto* items = entry.getProperty ("return_entries", {}).getArray())
                    for (auto& item : *items)
                        bits |= returnBitsOfType (item.getProperty ("type", {}).toString());
            }
            else
            {
                bits = returnBitsOfType (type);
            }

            // An entry without a known return kind takes no slot and leaves the numbering alone,
            // so a send with no return items does not push later ones up.
            if (bits == 0 || (int) slots.size() >= monitorchain::kMaxReturnSlots)
                continue;

            // The two limits are separate: when sends are full, a later in-line return can still
            // take a slot, hence continue and not break.
            if (isSend ? sends >= monitorchain::kMaxSends : inlineReturns >= monitorchain::kMaxInlineReturns)
                continue;

            ++(isSend ? sends : inlineReturns);
            slots.push_back ({ entry, isSend, bits });
        }

        return slots;
    }
}

StoredField resolve (const juce::var& chain, const juce::String& target)
{
    // A text without "." is type and key at once.
    const bool dotted = target.containsChar ('.');
    const auto head = dotted ? target.upToLastOccurrenceOf (".", false, false) : target;
    const auto key = dotted ? target.fromLastOccurrenceOf (".", false, false) : target;
    const auto type = head.upToFirstOccurrenceOf ("#", false, false);
    const int n = head.containsChar ('#') ? head.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

    // A negative number must stop here, since the send path checks only the upper bound before
    // casting n to size_t.
    if (type.isEmpty() || key.isEmpty() || n < 0)
        return {};

    auto* entries = chain.getProperty ("entries", {}).getArray();

    if (entries == nullptr)
        return {};

    if (type == "send")
    {
        if (key != "send_db")
            return {};

        // For sends n counts in-line slots too: with a return_reverb entry before a send_return,
        // "send#1.send_db" finds the send and "send#0.send_db" finds nothing.
        const auto slots = returnSlotsOf (*entries);
        return n < (int) slots.size() && slots[(size_t) n].isSend ? StoredField { slots[(size_t) n].entry, key } : StoredField {};
    }

    if (const int bits = returnBitsOfType (type); bits != 0)
    {
        int seen = 0;

        for (auto& slot : returnSlotsOf (*entries))
        {
            // The || stops at another kind before seen moves, so n counts slots of the wanted kind
            // alone.
            if (kindOfSlot (slot.bits) != bits || seen++ != n)
                continue;

            if (! slot.isSend)
                return { slot.entry, key };

            if (auto* items = slot.entry.getProperty ("return_entries", {}).getArray())
                for (auto& item : *items)
                    if (item.isObject() && item.getProperty ("type", {}).toString() == type)
                        return { item, key };

            return {};
        }

        return {};
    }

    int seen = 0;

    for (auto& entry : *entries)
        if (entry.getProperty ("type", {}).toString() == type && seen++ == n)
            return entry.isObject() ? StoredField { entry, key } : StoredField {};

    return {};
}

} // namespace chaintarget
