/*
 * Repairs and stamps the state of a loaded edit, and lists the plug-ins that an edit or an edit
 * file holds. healLoadedEdit runs the load-time repairs in a fixed order; most of them walk the
 * audio tracks and write straight into the stored state without an undo manager, so they leave no
 * undo steps. Missing samples are matched to the stock kit by folder names and file name, while
 * tracks and clips are marked only where a mark is absent. Rebinding controller mappings is a
 * separate step, since it needs the caller's map of device chain nodes.
 */
#include "DawHealing.h"
#include "daw/export/ExportBorrow.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/RackChains.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <set>

namespace te = tracktion::engine;

namespace dawhealing_detail
{
    static const juce::Identifier& pitchAgentCents = storedids::pitchAgentCents;
    static const juce::Identifier& agentTuneCents = storedids::agentTuneCents;
    static const juce::Identifier& agentTransposeCents = storedids::agentTransposeCents;
    static const juce::Identifier soundType { "SOUND" };
    static const juce::Identifier sourceProp { "source" };
    static const juce::Identifier mappingsType { "CONTROLLERMAPPINGS" };
    static const juce::Identifier paramProp { "param" };
    static const juce::Identifier pluginIdProp { "pluginID" };

    /** The engine's key-zone sampler and hosted plug-ins are told by their stored type. */
    static constexpr const char* samplerType = "sampler";
    static constexpr const char* externalType = "vst";

    // Separates the owner's name from the device parameter in a mapping's stored text;
    // restoreMidiMappings cuts the text at it.
    static const juce::String nodeTag = "Pelvaron Chain >> ";

    // Shared by all edits in the process, so two stamps of the same pitch still differ as text.
    static std::atomic<int> pitchStampCounter { 0 };

    /** The stock kit sample that stands in for a lost path; the empty file when none does. */
    static juce::File kitStandIn (const juce::String& path)
    {
        // Relative paths are turned away first, because juce::File expects an absolute one.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};

        const juce::File file (path);

        // A file that still exists is left alone, even when it lies in another copy of the kit
        // folder.
        if (file.existsAsFile() || ! dawsession::isStockKitPath (file))
            return {};

        // Only the file name is carried over; the folder is this machine's kit.
        return dawsession::drumKitDir().getChildFile (file.getFileName());
    }
}

//==============================================================================
juce::File dawsession::drumKitDir()
{
    auto kit = dawpaths::applicationSupportFolder().getChildFile ("drumkit");
    kit.createDirectory();
    return kit;
}

bool dawsession::isStockKitPath (const juce::File& file)
{
    auto kit = drumKitDir();
    auto mine = kit;
    auto theirs = file.getParentDirectory();

    // Compares upwards from the innermost folder. With the kit in /home/a/x/y/drumkit, a file in
    // /mnt/b/x/y/drumkit matches on "drumkit", "y" and "x", and the differing parents above are
    // not looked at.
    for (int level = 0; level < 3; ++level)
    {
        const auto name = mine.getFileName();

        // The name is empty once the walk reaches the root of the file system, which ends it
        // without a match.
        if (name.isEmpty() || ! name.equalsIgnoreCase (theirs.getFileName()))
            return false;

        mine = mine.getParentDirectory();
        theirs = theirs.getParentDirectory();
    }

    // Matching folders are not enough: the kit here must hold a usable sample of the same file
    // name.
    return dawsession::isUsableKitSample (kit.getChildFile (file.getFileName()));
}

// Looks only at the tracks' own plug-in lists, so samplers inside racks are not found. The
// pointers are not owned and hold only while the edit keeps the plug-ins.
juce::Array<te::Plugin*> dawsession::keyzoneSamplers (te::Edit& edit)
{
    juce::Array<te::Plugin*> samplers;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* plugin : track->pluginList.getPlugins())
            if (plugin->state[te::IDs::type].toString() == dawhealing_detail::samplerType)
                samplers.add (plugin);

    return samplers;
}

std::vector<std::pair<te::SimplerPlugin*, int>> dawsession::drumRackPadSimplers (te::Edit& edit)
{
    std::vector<std::pair<te::SimplerPlugin*, int>> pads;

    for (auto* track : te::getAudioTracks (edit))
    {
        // The counted pointer keeps the rack type alive while its chains are read.
        te::RackType::Ptr rack;

        // Only the first drum rack of a track holds its pads.
        for (auto* plugin : track->pluginList.getPlugins())
            if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                if (auto type = instance->getRackType(); type != nullptr && (bool) type->state.getProperty (storedids::drumRack, false))
                {
                    rack = type;
                    break;
                }

        if (rack == nullptr)
            continue;

        for (auto& chain : dawrack::deriveChains (*rack))
        {
            te::KeyFilterPlugin* keyFilter = nullptr;
            te::SimplerPlugin* simpler = nullptr;

            for (auto* plugin : chain.plugins)
            {
                // Once a key filter is found, the continue skips the sampler test for it. For any
                // other plug-in the cast leaves keyFilter null, and the plug-in goes on to the
                // sampler test.
                if (keyFilter == nullptr)
                    if ((keyFilter = dynamic_cast<te::KeyFilterPlugin*> (plugin)) != nullptr)
                        continue;

                if (simpler == nullptr)
                    simpler = dynamic_cast<te::SimplerPlugin*> (plugin);
            }

            // A chain without both is no playable pad and is left out, so the result can be
            // shorter than the rack's list of chains.
            if (keyFilter != nullptr && simpler != nullptr)
                pads.emplace_back (simpler, keyFilter->getNote());
        }
    }

    return pads;
}

// Covers two kinds of holder: the sounds inside key-zone samplers, which are rewritten in the
// state, and the pads of drum racks, which are relinked through the plug-in. Paths that kitStandIn
// can't match stay as they are.
int dawsession::healDrumKitPaths (te::Edit& edit)
{
    using namespace dawhealing_detail;
    int count = 0;

    for (auto* sampler : keyzoneSamplers (edit))
    {
        for (auto sound : sampler->state)
        {
            if (! sound.hasType (soundType))
                continue;

            const auto candidate = kitStandIn (sound[sourceProp].toString());

            // The sound's media is its "source"; the sampler reloads it from there.
            if (candidate != juce::File() && dawsession::isUsableKitSample (candidate))
            {
                sound.setProperty (sourceProp, candidate.getFullPathName(), nullptr);
                ++count;
            }
        }
    }

    for (auto& [simpler, pad] : drumRackPadSimplers (edit))
    {
        juce::ignoreUnused (pad);
        const auto candidate = kitStandIn (simpler->state[sourceProp].toString());

        // relinkSample answers a text, and only an empty one counts as a sample pointed at the
        // kit.
        if (candidate != juce::File() && dawsession::isUsableKitSample (candidate) && simpler->relinkSample (candidate).isEmpty())
            ++count;
    }

    return count;
}

int dawsession::stampTrackKinds (te::Edit& edit)
{
    int count = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->state[storedids::trackKind].toString().isNotEmpty())
            continue;

        // Anything other than 1 from inferTrackKind is stored as "audio". A kind that is already
        // stored was skipped above, so it is never overwritten.
        track->state.setProperty (storedids::trackKind, inferTrackKind (*track) == 1 ? "midi" : "audio", nullptr);
        ++count;
    }

    return count;
}

void dawsession::stampColourSlots (te::Edit& edit)
{
    using namespace dawhealing_detail;
    // The slots in use are gathered from all plain tracks before any is given out, so a new slot
    // can't collide with one held further down the list.
    std::set<int> taken;
    juce::Array<te::AudioTrack*> plain;

    for (auto* track : te::getAudioTracks (edit))
    {
        // Agent tracks take no part: they get no slot here and don't shift the positions of the
        // plain ones.
        if (dawsession::isAgentTrack (track))
            continue;

        plain.add (track);

        if (track->state.hasProperty (storedids::colourSlot))
            taken.insert (tracktion::engine::checked::toInt (track->state[storedids::colourSlot]));
    }

    for (int j = 0; j < plain.size(); ++j)
    {
        auto& state = plain.getUnchecked (j)->state;

        if (state.hasProperty (storedids::colourSlot))
            continue;

        // A track takes its own position when that is free, otherwise one more than the highest
        // slot in use. With three tracks where only the second holds slot 0, the first finds 0
        // taken and gets 1, and the third gets 2.
        const int slot = taken.count (j) == 0 ? j : (taken.empty() ? 0 : *taken.rbegin() + 1);
        state.setProperty (storedids::colourSlot, slot, nullptr);
        taken.insert (slot);
    }
}

// A tune of -20 and a transpose of 200 give 180.
double dawsession::agentPitchCents (const juce::ValueTree& clipState)
{
    using namespace dawhealing_detail;
    return (double) clipState.getProperty (agentTuneCents, 0.0) + (double) clipState.getProperty (agentTransposeCents, 0.0);
}

void dawsession::stampAgentPitchSeen (te::AudioClipBase& clip, juce::UndoManager* undo)
{
    using namespace dawhealing_detail;
    const double pitch = agentPitchCents (clip.state);

    // A pitch of 180 is stored as "180.00:1" if it is the first stamp of the run. The counter
    // makes the property change even when the pitch is the same, so a repeated stamp is still
    // noticed as a change.
    clip.state.setProperty (pitchAgentCents, juce::String (pitch, 2) + ":" + juce::String (++pitchStampCounter), undo);
}

void dawsession::stampAgentPitchAtLoad (te::Edit& edit)
{
    using namespace dawhealing_detail;

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
        {
            auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

            // An existing stamp is kept, whatever its pitch.
            if (audio == nullptr || audio->state.hasProperty (pitchAgentCents))
                continue;

            // The margin treats tiny remainders as no pitch at all: 0.03 cents gets no stamp, -50
            // does.
            if (std::abs (agentPitchCents (audio->state)) > 0.05)
                stampAgentPitchSeen (*audio, nullptr);
        }
    }
}

int dawsession::healSlotRecordTargets (te::Edit& edit, juce::UndoManager* undo)
{
    using namespace dawhealing_detail;
    // The ids are collected first, so each destination needs one lookup instead of a walk over all
    // tracks and slots.
    std::set<te::EditItemID> slotIds;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* slot : track->getClipSlotList().getClipSlots())
            slotIds.insert (slot->itemID);

    int count = 0;
    auto inputs = edit.state.getChildWithName (te::IDs::INPUTDEVICES);

    for (auto device : inputs)
    {
        // Runs backwards because removing a child moves the later ones down; a forward walk would
        // skip the next destination.
        for (int i = device.getNumChildren(); --i >= 0;)
        {
            auto destination = device.getChild (i);

            if (! destination.hasType (te::IDs::INPUTDEVICEDESTINATION))
                continue;

            if (slotIds.count (te::EditItemID::fromVar (destination[te::IDs::targetID])) > 0)
            {
                device.removeChild (i, undo);
                ++count;
            }
            else if (destination.hasProperty (storedids::slotTakeRearm))
            {
                // The mark says that a slot take switched this input off. It is removed once the
                // input is armed again, so a later pass won't arm an input the user has since
                // switched off.
                destination.setProperty (te::IDs::armed, 1, undo);
                destination.removeProperty (storedids::slotTakeRearm, nullptr);
                ++count;
            }
        }
    }

    return count;
}

// The counts that some steps answer are dropped here.
void dawsession::healLoadedEdit (te::Edit& edit)
{
    healDrumKitPaths (edit);
    stampTrackKinds (edit);
    stampColourSlots (edit);
    stampAgentPitchAtLoad (edit);
    healSlotRecordTargets (edit, nullptr);
    releaseLoopBraceForDeck (edit);
    uncutMeasuredChains (edit);
}

//==============================================================================
void dawsession::restoreMidiMappings (te::Edit& edit, std::map<juce::String, te::DeviceChainPlugin*>& nodes)
{
    using namespace dawhealing_detail;

    // A missing mappings node gives an invalid tree, over which the loop does nothing; the reload
    // at the end still runs.
    for (auto mapping : edit.state.getChildWithName (mappingsType))
    {
        const auto param = mapping[paramProp].toString();

        if (param.isEmpty() || ! param.contains (nodeTag))
            continue;

        // Cut at the last tag, so an owner's name that happens to contain the tag doesn't spoil
        // the target.
        const auto target = param.fromLastOccurrenceOf (nodeTag, false, false);

        if (target.isEmpty() || ! DeviceChain::isLiveParamTarget (target))
            continue;

        // Mappings with a valid plug-in id are matched by id alone. The text decides only when
        // there is no valid id.
        const auto pluginId = te::EditItemID::fromVar (mapping[pluginIdProp]);

        for (auto& [key, node] : nodes)
        {
            if (node == nullptr)
                continue;

            // For the key "master" the text must start with the tag itself; for a key such as
            // "Bass" it must start with "Bass >> " and then the tag.
            const bool matches = pluginId.isValid() ? node->itemID == pluginId
                                                    : param.startsWith (key == "master" ? nodeTag : key + " >> " + nodeTag);

            if (matches)
            {
                // Called for its effect: the parameter has to exist before the mappings are loaded
                // again.
                node->scalarParamFor (target);
                break;
            }
        }
    }

    // Must stay after the loop, so that the engine finds the parameters just made.
    edit.getParameterControlMappings().loadFromEdit();
}

//==============================================================================
void dawsession::forEachHostedPlugin (te::Edit& edit, const std::function<void (te::Plugin&)>& visit)
{
    // Walks all tracks, not just the audio ones.
    for (auto* track : te::getAllTracks (edit))
        for (auto* plugin : track->pluginList.getPlugins())
            visit (*plugin);

    for (auto* plugin : edit.getMasterPluginList().getPlugins())
        visit (*plugin);

    // Goes by rack type, not by instance, so the plug-ins of a rack used on two tracks are visited
    // once here.
    for (auto rack : edit.getRackList().getTypes())
        if (rack != nullptr)
            for (auto* plugin : rack->getPlugins())
                visit (*plugin);
}

juce::StringArray dawsession::hostedExternalPluginNames (te::Edit& edit)
{
    juce::StringArray names;

    forEachHostedPlugin (edit, [&names] (te::Plugin& plugin)
    {
        // A hosted plug-in that was refused, is missing or failed to load has no instance.
        if (auto* external = dynamic_cast<te::ExternalPlugin*> (&plugin))
            if (external->getAudioPluginInstance() != nullptr)
                names.addIfNotAlreadyThere (plugin.getName());
    });

    return names;
}

// Reads the file's state tree without building an edit from it, so the names include plug-ins that
// might fail to load, unlike hostedExternalPluginNames.
juce::StringArray dawsession::hostedPluginNamesInEditFile (te::Engine& engine, const juce::File& editFile)
{
    juce::StringArray names;

    if (! editFile.existsAsFile() || editFile.getSize() == 0)
        return names;

    // A std::function captured by reference lets the lambda call itself, so plug-ins at any depth
    // of the tree are found, those inside racks included.
    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& node)
    {
        if (node.hasType (te::IDs::PLUGIN) && node[te::IDs::type].toString() == dawhealing_detail::externalType)
            names.addIfNotAlreadyThere (node[te::IDs::name].toString());

        for (const auto& child : node)
            walk (child);
    };

    walk (te::loadEditFromFile (engine, editFile, te::ProjectItemID()));

    // Blank names are no use to a caller; going backwards keeps the remaining indexes valid while
    // removing.
    for (int i = names.size(); --i >= 0;)
        if (names[i].trim().isEmpty())
            names.remove (i);

    return names;
}
