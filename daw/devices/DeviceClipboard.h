#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class DeviceChainView;

/** The process-wide device clipboard: built-in devices copied or cut from a chain view, each
    as its chain entry (every parameter it had) with what drove it on its chain (automation
    lanes, modulators, and for a cut its MIDI controller mappings). Like the clip and track
    clipboards it outlives the project it was filled in, and the latest copy of any kind is
    the one that pastes. Message thread. */
class DeviceClipboard
{
public:
    struct Item
    {
        /** A deep copy of the chain entry. */
        juce::var entry;
        /** What drove the device where it was copied (a rides record: "type", "occ",
            "lanes", "modifiers", "controllers"); void when nothing was read. */
        juce::var rides;
    };

    static DeviceClipboard& instance();

    bool isEmpty() const noexcept                   { return items.empty(); }
    int size() const noexcept                       { return (int) items.size(); }
    void clear();
    /** The copied entries, in chain order. */
    juce::Array<juce::var> entries() const;
    const std::vector<Item>& getItems() const noexcept  { return items; }
    /** The content came from a cut: its controller mappings go with the devices once. */
    bool heldFromCut() const noexcept               { return fromCut; }

    /** Replaces the content with these devices, as copied (`cut` false) or cut. */
    void fill (std::vector<Item> newItems, bool cut);

    /** Replaces the content with the built-in devices selected in the view, each with what
        drives it on the chain the view shows. Controller mappings are taken only for a cut
        (a controller drives one parameter). Answers how many devices it holds now. */
    int copyFrom (const DeviceChainView& view, bool cut);

    /** Pastes the devices onto the chain the view shows (its refusals and notes) and
        re-creates there what drove each one placed, at the occurrence it got. A cut's
        controller mappings go with its first paste only. Answers how many devices went in;
        `ridesMade` receives the number of lanes, modulators and mappings re-created. */
    int pasteInto (DeviceChainView& view, int* ridesMade = nullptr);

private:
    std::vector<Item> items;
    bool fromCut = false;
};
