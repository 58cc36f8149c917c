#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace tracktion::engine { class AudioTrack; class Edit; class Engine; class DeviceChainPlugin; class Track; }

namespace dawcore
{
    class Session;

    /** The session's operations on its channels and their inputs, on the edit alone: a
        channel's device chain, the frozen refusal of a channel edit, exclusive solo and the
        returns' solo safety, and the audio inputs a track records from
        (daw/core/ChannelOps.cpp). Message thread. */
    namespace channelops
    {
        /** The device chain of a channel: "master" (the master's chain), else the first track
            of that exact name, buses and returns included; null for a rack chain ("rack:…"),
            an unknown name or a track without one. */
        tracktion::engine::DeviceChainPlugin* chainOf (Session&, const juce::String& id);

        /** The refusal of `what` on the frozen track of that exact name; empty when it names no
            frozen track. */
        juce::String frozenRefusalFor (Session&, const juce::String& id, const juce::String& what);

        /** Takes every other track's solo off; answers how many were soloed. */
        int clearSolosExcept (tracktion::engine::Edit&, const juce::Array<tracktion::engine::Track*>& keep);

        /** Keeps the returns solo-safe (heard under another track's solo); unless the graph is
            held (`graphHeld`, or Session::graphHeld: a take, the session's export run, a render), a changed set of soloed returns tells the engine and restarts the playback
            (the signature last acted on is the session's). */
        void syncReturnSolo (Session&, bool graphHeld);

        /** The names of the group a track belongs to, as the arrangement lists them: the
            group's bus first, then its member lanes; empty when the name is in no group. */
        juce::StringArray groupFamilyNames (tracktion::engine::Edit&, const juce::String& name);

        /** The refusal of a colour target: a name no plain track, bus or return has (the
            master has no colour); empty when the name can be coloured. */
        juce::String colourTargetRefusal (Session&, const juce::String& name);

        /** Colours the track, bus or return of that exact name (a group's bus with every lane
            of its group), as a "recolour track" step when `openStep`; the host hears that the
            colours changed. Nothing for a name no track has. */
        void recolourTrack (Session&, const juce::String& name, juce::Colour colour, bool openStep);

        /** Gives every track of the named track's group (the group's bus and its member lanes,
            groupFamilyNames) the colour, as a "recolour track" step of its own (the colours
            never join the step before); the host hears that the colours changed. Nothing
            without an edit; a name in no group changes nothing in the edit. */
        void colourGroup (Session&, const juce::String& name, juce::Colour colour);

        /** A take is being recorded: the host's own, or the edit's transport records. */
        bool takeInProgress (Session&);

        /** Opens the audio inputs (the host's way, else `openInputsOnce`); false while a take
            records or when the device has no inputs. */
        bool ensureInputs (Session&);

        /** Opens the engine's devices with their inputs once for the session (`openEngineInputs`;
            Session::inputsOpened, true again at once until the inputs are dropped): false,
            opening nothing, while a take records (unless they are open already) or when the
            device has no inputs. The session window's inputs open through it too. */
        bool openInputsOnce (Session&);

        /** Opens the engine's audio devices with their inputs, allocates the edit's playback
            context (not while it renders) and applies the recording preferences; false when the
            device has no inputs. */
        bool openEngineInputs (tracktion::engine::Engine&, tracktion::engine::Edit*);

        /** Why the inputs could not open: the take in progress, else the missing input. */
        juce::String noInputsWhy (Session&);

        /** The refusal of what would throw away the take in progress. */
        extern const char* const stopRecordingFirst;

        // The mixer's follow-up of changes no command made (an undo, a loaded edit, the brain's
        // chains, a flag set on a track directly).
        /** One pass of the session's timer over the channels: the delays and the latency bypass
            worked out again when their signature moved since the last pass or command, then
            the returns' solo state kept in step (syncReturnSolo). The window's timer and a
            headless session's clock run it alike, neither while a render or an export borrows
            the tracks. Nothing without an edit. */
        void followChannels (Session&, bool graphHeld);
    }
}
