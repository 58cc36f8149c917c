// The names the workstation stores in edit files keep the spelling they were first stored with,
// whatever their prefix: an edit written by an earlier version is read by the same names. (The
// session window's own spellings are held beside its window tests.)
#include "daw/app/StoredIds.h"
#include "daw/devices/ChainOverrideState.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "engine/inputs/InputDeviceInstance.h"

#include <gtest/gtest.h>

#include <set>

// Pairs the address of each constant with its spelling typed out by hand, then compares the two
// and looks for duplicates. A property is found in an edit file by its exact text, so a changed
// spelling would not fail on loading: the old value would simply read as absent, as if the user
// had never set it.
TEST (CoreStoredNames, TheNamesStoredInEditFilesKeepTheirSpelling)
{
    namespace te = tracktion::engine;
    using Names = std::vector<std::pair<const juce::Identifier*, const char*>>;
    // The literals are written out rather than taken from the constants, because a text derived
    // from a constant would change along with it and the test would still pass. A new stored name
    // needs its own row here; an existing row changes only if old edits are meant to lose that
    // value. Case counts too: "CHAIN" and "chain" would be two names.
    const Names processWide {
        { &storedids::qorChains, "QORCHAINS" },
        { &storedids::chain, "CHAIN" },
        { &storedids::chainName, "name" },
        { &storedids::chainMute, "mute" },
        { &storedids::chainSolo, "solo" },
        { &storedids::chainStashDb, "stash_db" },
        { &storedids::chainStashed, "stashed" },
        { &storedids::chainTail, "qor_chain_tail" },
        { &storedids::trackKind, "qorTrackKind" },
        { &storedids::colourSlot, "qorColourSlot" },
        { &storedids::brainSource, "pelvaronBrainSource" },
        { &storedids::deckAlt, "pelvaronDeckAlt" },
        { &storedids::deckAltClip, "pelvaronDeckAltClip" },
        { &storedids::outputTarget, "qorOutputTarget" },
        { &storedids::preGroupColour, "qorPreGroupColour" },
        { &storedids::drumRack, "qorDrumRack" },
        { &storedids::sourceBpm, "pelvaronSourceBpm" },
        { &storedids::arrangedFrom, "qorArrangedFrom" },
        { &storedids::preDeck, "pelvaronPreDeck" },
        { &storedids::preDeckType, "PREDECK" },
        { &storedids::preDeckAbsent, "absent" },
        { &storedids::preDeckPadRegion, "padRegion" },
        { &storedids::stretchAutoArmed, "pelvaronStretchAutoArmed" },
        { &storedids::warpConformed, "pelvaronWarpConformed" },
        { &storedids::preWarpLength, "pelvaronPreWarpLengthSeconds" },
        { &storedids::agentTuneCents, "agentTuneCents" },
        { &storedids::agentTransposeCents, "agentTransposeCents" },
        { &storedids::pitchAgentCents, "pelvaronPitchAgentCents" },
        { &storedids::loopStartBeats, "pelvaronLoopStartBeats" },
        { &storedids::loopLenBeats, "pelvaronLoopLenBeats" },
        { &storedids::midiTranspose, "pelvaronMidiTranspose" },
        { &storedids::slotTakeRearm, "qorSlotTakeRearm" },
        { &storedids::deckLoopHeld, "pelvaronDeckLoopHeld" },
        { &storedids::view, "pelvaronView" },
        { &storedids::gridOrigin, "pelvaronGridOriginS" },
        { &storedids::userTempo, "pelvaronUserTempo" },
        { &storedids::launcherLoopBars, "pelvaronLauncherLoopBars" },
        { &storedids::referencePath, "pelvaronReferencePath" },
        { &storedids::editGroove, "PELVARONGROOVE" },
        { &storedids::grooveAmount, "amount" },
        { &storedids::quarantineOff, "qorQuarantineOff" },
        { &storedids::grooveBase, "pelvaronPreGrooveWarp" },
        { &storedids::grooveName, "pelvaronGroove" },
        { &storedids::grooveStrength, "pelvaronGrooveStrength" },
        { &storedids::grooveWarpWasOn, "pelvaronPreGrooveWarpOn" },
        { &storedids::routingUid, "qorRoutingUid" },
        { &storedids::launcherSnaps, "pelvaronLauncherSnaps" },
    };
    // The names the session code spells through its own constants, and the names made where
    // they are used.
    const Names others {
        { &dawsession::kGrooveBaseProp, "pelvaronPreGrooveWarp" },
        { &dawsession::kGrooveNameProp, "pelvaronGroove" },
        { &dawsession::kGrooveStrProp, "pelvaronGrooveStrength" },
        { &dawsession::kGrooveWarpWasOn, "pelvaronPreGrooveWarpOn" },
        { &dawsession::kRoutingUidProp, "qorRoutingUid" },
        { &te::DeviceChainPlugin::chainProp(), "pelChain" },
        { &te::DeviceChainPlugin::autoProp(), "pelAutomation" },
        { &te::DeviceChainPlugin::modProp(), "pelModifiers" },
        { &chainoverrides::storedProp(), "pelOverridden" },
        { &te::DeviceChainTailPlugin::followsProp(), "pelvaronFollows" },
        { &te::InputDeviceInstance::quorvelMonitorModeID(), "quorvelMonitorMode" },
    };

    // Both lists get the same spelling check. The mismatch prints both texts, which is enough to
    // find the row.
    for (auto* list : { &processWide, &others })
        for (auto& [id, text] : *list)
            EXPECT_EQ (id->toString(), juce::String (text));

    // No two constants of the process-wide list share a text.
    std::set<juce::String> texts;
    // insert gives false in .second when the text is already in the set. Two constants with one
    // text would be the same property, and on the same node writing one would overwrite the other.
    // The second list is left out because five of its names, the four groove ones and the routing
    // uid, repeat texts of the first on purpose: there two constants must reach the same stored
    // value.
    for (auto& [id, text] : processWide)
        EXPECT_TRUE (texts.insert (id->toString()).second) << text;
    // Compared as a plain C string, unlike the identifiers in the lists, so it has a line of its
    // own and takes no part in the duplicate check.
    EXPECT_STREQ (storedids::measureCutWasOn, "measure_cut_was_on");
}
