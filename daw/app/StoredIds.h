#pragma once

#include <juce_core/juce_core.h>

/** The workstation's own identifiers stored inside the edit file: extra tree types and
    properties on the edit, its tracks, clips, racks, plug-ins and transport, and extra
    keys inside chain descriptions. They are part of the project file format: spell them
    only through these constants, and never change their text. */
namespace storedids
{
    // Rack chains: one "CHAIN" per serial chain of a rack, under "QORCHAINS" in the
    // rack type's state.
    inline const juce::Identifier qorChains        { "QORCHAINS" };
    inline const juce::Identifier chain            { "CHAIN" };
    inline const juce::Identifier chainName        { "name" };
    inline const juce::Identifier chainMute        { "mute" };
    inline const juce::Identifier chainSolo        { "solo" };
    inline const juce::Identifier chainStashDb     { "stash_db" };
    inline const juce::Identifier chainStashed     { "stashed" };
    inline const juce::Identifier chainTail        { "qor_chain_tail" };   // on a rack chain's tail volume plug-in

    // Tracks
    inline const juce::Identifier trackKind        { "qorTrackKind" };     // "audio" or "midi"
    inline const juce::Identifier colourSlot       { "qorColourSlot" };
    inline const juce::Identifier brainSource      { "pelvaronBrainSource" };
    inline const juce::Identifier deckAlt          { "pelvaronDeckAlt" };
    inline const juce::Identifier deckAltClip      { "pelvaronDeckAltClip" };
    inline const juce::Identifier outputTarget     { "qorOutputTarget" };
    inline const juce::Identifier preGroupColour   { "qorPreGroupColour" };

    // Chain description key (not a tree identifier)
    inline constexpr const char* measureCutWasOn   = "measure_cut_was_on";

    // Racks
    inline const juce::Identifier drumRack         { "qorDrumRack" };

    // Clips
    inline const juce::Identifier sourceBpm        { "pelvaronSourceBpm" };
    inline const juce::Identifier arrangedFrom     { "qorArrangedFrom" };
    inline const juce::Identifier preDeck          { "pelvaronPreDeck" };
    inline const juce::Identifier preDeckType      { "PREDECK" };
    inline const juce::Identifier preDeckAbsent    { "absent" };
    inline const juce::Identifier preDeckPadRegion { "padRegion" };
    inline const juce::Identifier stretchAutoArmed { "pelvaronStretchAutoArmed" };
    inline const juce::Identifier warpConformed    { "pelvaronWarpConformed" };
    inline const juce::Identifier preWarpLength    { "pelvaronPreWarpLengthSeconds" };
    // The assistant's wish for a clip's pitch (cents) and what the clip's pitch holds of it.
    inline const juce::Identifier agentTuneCents   { "agentTuneCents" };
    inline const juce::Identifier agentTransposeCents { "agentTransposeCents" };
    inline const juce::Identifier pitchAgentCents  { "pelvaronPitchAgentCents" };
    // Launcher pads: a slot clip's loop region (start into the clip, length override) and
    // the transpose applied to a slot MIDI clip's notes.
    inline const juce::Identifier loopStartBeats   { "pelvaronLoopStartBeats" };
    inline const juce::Identifier loopLenBeats     { "pelvaronLoopLenBeats" };
    inline const juce::Identifier midiTranspose    { "pelvaronMidiTranspose" };

    // Input-device destinations and transport
    inline const juce::Identifier slotTakeRearm    { "qorSlotTakeRearm" };
    inline const juce::Identifier deckLoopHeld     { "pelvaronDeckLoopHeld" };

    // Edit
    inline const juce::Identifier view             { "pelvaronView" };
    inline const juce::Identifier gridOrigin       { "pelvaronGridOriginS" };
    inline const juce::Identifier userTempo        { "pelvaronUserTempo" };
    inline const juce::Identifier launcherLoopBars { "pelvaronLauncherLoopBars" };   // the launcher's loop length in bars
    inline const juce::Identifier referencePath    { "pelvaronReferencePath" };
    inline const juce::Identifier editGroove       { "PELVARONGROOVE" };     // its "amount" scales every groove
    inline const juce::Identifier grooveAmount     { "amount" };

    // Hosted plug-in instance
    inline const juce::Identifier quarantineOff    { "qorQuarantineOff" };

    // Grooves on audio clips and stable routing ids on tracks
    inline const juce::Identifier grooveBase       { "pelvaronPreGrooveWarp" };
    inline const juce::Identifier grooveName       { "pelvaronGroove" };
    inline const juce::Identifier grooveStrength   { "pelvaronGrooveStrength" };
    inline const juce::Identifier grooveWarpWasOn  { "pelvaronPreGrooveWarpOn" };
    inline const juce::Identifier routingUid       { "qorRoutingUid" };
    // A return track's kind ("reverb", "delay", "convolution"; absent: blank) and the side of
    // the faders its sends sit on, as the brain planned them
    inline const juce::Identifier returnKind       { "qorReturnKind" };
    inline const juce::Identifier returnPreFader   { "qorReturnPreFader" };

    // The launcher's deck snapshots on the edit: one JSON array written as text
    inline const juce::Identifier launcherSnaps    { "pelvaronLauncherSnaps" };

    /** The value the command interpreter stores as "duck.mix" when it sets up a duck trigger. */
    inline constexpr double duckMixDefault = 0.748811356849042;
}

/** Names the session code uses for the groove and routing identifiers. */
namespace dawsession
{
    inline const juce::Identifier& kGrooveBaseProp = storedids::grooveBase;
    inline const juce::Identifier& kGrooveNameProp = storedids::grooveName;
    inline const juce::Identifier& kGrooveStrProp  = storedids::grooveStrength;
    inline const juce::Identifier& kGrooveWarpWasOn = storedids::grooveWarpWasOn;
    inline const juce::Identifier& kRoutingUidProp = storedids::routingUid;
}
