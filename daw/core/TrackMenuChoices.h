#pragma once

#include "daw/core/ChannelReads.h"
#include "daw/core/StripInputs.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace dawcore
{
    class Session;

    /** The track menu of a mixer node (a strip's or the header column's) as what the session
        offers and runs: the result ids its entries carry, what it offers the node by its kind
        and the selection (`offer`, read from the edit and the engine's inputs), and the
        command a choice runs (`commandFor`). The window builds and shows the menu from the
        offer and runs the commands; the choices that open a dialog, a name field or the
        track add of its own (adding an empty track, deleting, renaming a return, the VCA
        group's name, the group colour, the role's status line) stay its own. Message thread. */
    namespace trackmenu
    {
        /** The result ids of the track menu. */
        enum : int
        {
            removeOrAddEmpty = 1,   // a VCA's "Remove VCA group", else "Empty audio track"
            renameReturn = 2,
            remove = 3,
            midiArm = 4,
            rename = 5,
            createBus = 6,
            removeFromVca = 7,
            groupIntoVca = 8,
            colourGroup = 9,
            importAudio = 10,
            synthTrack = 11,
            drumKitTrack = 12,
            duplicate = 13,
            separate = 14,
            addReturn = 40,
            firstRole = 4000,
            levels = 4200,
            history = 4201,
            firstInput = 6000,
            noInput = 6999
        };

        /** The kinds of mixer node the menu has a shape for (channelreads::kindOf). */
        using Kind = channelreads::ChannelKind;

        /** An audio input a track may listen to, and whether it is enabled. */
        struct Input
        {
            juce::String name;
            bool enabled = false;
        };

        /** What the menu offers a node. */
        struct Offer
        {
            Kind kind = Kind::track;
            /** The node is a track the edit holds (a plain track, or a bus by its name). */
            bool found = false;
            bool midi = false, midiArmed = false;
            /** How many nodes a delete acts on: the selection when it holds the node, else 1. */
            int targets = 1;
            /** The plain tracks of the selection (a bus or a VCA is made of those). */
            juce::StringArray plainSelected;
            /** A plain audio track's audio inputs (opened first) and the one it listens to;
                none for another node or while the inputs cannot open. */
            std::vector<Input> inputs;
            juce::String currentInput;
            /** The VCA group the plain track belongs to; empty for none. */
            juce::String vcaGroup;
            /** The role the brain knows the plain track by. */
            juce::String role;
            /** The tracks of the node's group (its bus and member lanes); 0 for the master. */
            int family = 0;
        };

        /** What the menu offers the node `id` with the session's selection. */
        Offer offer (Session&, const juce::String& id);

        /** The command a choice of the menu `offer` was built for runs on the node `id`;
            nothing for a choice the window makes itself or an id the menu does not carry. A
            duplicate from a node of a several-node selection duplicates the selection. */
        std::optional<stripinputs::Command> commandFor (int picked, const juce::String& id, const Offer& offer);

        /** Runs a command by key: the window's checked run (a refusal shown), or the session's. */
        using Runner = std::function<juce::var (const juce::String& key, const juce::var& args)>;
        /** The menu's "Drum Kit track": a MIDI track without an instrument (track.add_midi),
            then the drum kit set on it (track.set_instrument), each through `run`; the new
            track's name, empty when none was made (the kit is then not asked for). */
        juce::String addDrumKitTrack (const Runner& run);
    }
}
