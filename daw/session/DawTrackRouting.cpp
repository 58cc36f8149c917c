#include "DawTrackRouting.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <unordered_map>

namespace te = tracktion::engine;

namespace
{
    const juce::Identifier outputTargetId ("qorOutputTarget");
    constexpr const char* sendsOnly = "sends_only";
}

//==============================================================================
void dawsession::setTrackOutputTarget (te::Track& track, const juce::String& stored, juce::UndoManager* um)
{
    if (stored.isEmpty())
        track.state.removeProperty (outputTargetId, um);
    else
        track.state.setProperty (outputTargetId, stored, um);
}

juce::String dawsession::storedTargetFromWire (const juce::String& wire)
{
    return wire.startsWith ("ext:") ? "device:" + wire.substring (4) : wire;
}

static te::AudioTrack* audioTrackNamed (te::Edit& edit, const juce::String& name)
{
    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == name)
            return track;

    return nullptr;
}

te::AudioTrack* dawsession::findOrCreateNullSink (te::Edit& edit, bool create)
{
    if (auto* sink = audioTrackNamed (edit, nullSinkName))
        return sink;

    if (! create)
        return nullptr;

    auto all = te::getAllTracks (edit);
    auto sink = edit.insertNewAudioTrack (te::TrackInsertPoint (nullptr, all.isEmpty() ? nullptr : all.getLast()),
                                          nullptr, true);
    if (sink == nullptr)
        return nullptr;

    sink->setName (nullSinkName);
    auto* volume = sink->getVolumePlugin();

    if (volume == nullptr)
    {
        if (auto made = edit.getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {}))
            sink->pluginList.insertPlugin (made, sink->pluginList.size());

        volume = sink->getVolumePlugin();
    }

    if (volume != nullptr)
        volume->setVolumeDb ((float) te::volumeFaderPositionToDB (0.0));

    return sink.get();
}

void dawsession::pruneNullSink (te::Edit& edit)
{
    auto* sink = audioTrackNamed (edit, nullSinkName);

    if (sink == nullptr)
        return;

    for (auto* track : te::getAudioTracks (edit))
        if (track != sink && track->state[outputTargetId].toString() == sendsOnly)
            return;

    edit.deleteTrack (sink);
}

int dawsession::reconcileTrackOutputs (te::Edit& edit)
{
    int changed = 0;
    const auto tracks = te::getAudioTracks (edit);

    // The first track of each name, looked up once per pass rather than once per target.
    std::unordered_map<juce::String, te::AudioTrack*> byName;
    byName.reserve ((size_t) tracks.size());

    for (auto* track : tracks)
        byName.emplace (track->getName(), track);

    for (auto* track : tracks)
    {
        if (isSinkTrack (track))
            continue;

        const auto stored = track->state[outputTargetId].toString();
        auto& output = track->getOutput();

        if (stored.isEmpty())
            continue;

        if (stored.startsWith ("track:"))
        {
            const auto found = byName.find (stored.fromFirstOccurrenceOf ("track:", false, false));
            auto* destination = found != byName.end() ? found->second : nullptr;

            // Already going there: the engine never lets a route feed back, so nothing to check.
            if (destination != nullptr && output.getDestinationTrack() == destination)
                continue;

            if (destination != nullptr && destination != track && ! destination->getOutput().feedsInto (track))
            {
                output.setOutputToTrack (destination);
                ++changed;
            }
            else
            {
                track->state.removeProperty (outputTargetId, nullptr);
                output.setOutputToDefaultDevice (false);
                ++changed;
            }
        }
        else if (stored == sendsOnly)
        {
            auto* sink = findOrCreateNullSink (edit, true);

            if (sink != nullptr && sink != track && output.getDestinationTrack() != sink)
            {
                output.setOutputToTrack (sink);
                ++changed;
            }
        }
        else if (stored.startsWith ("device:"))
        {
            const auto id = stored.fromFirstOccurrenceOf ("device:", false, false);

            if (output.getDestinationTrack() != nullptr || output.getOutputName() != id)
            {
                output.setOutputToDeviceID (id);
                ++changed;
            }
        }
    }

    return changed;
}

//==============================================================================
int dawsession::sendInsertIndex (te::AudioTrack& track, bool preFader)
{
    auto& list = track.pluginList;
    const int size = list.size();

    if (! preFader)
        return size;

    int volume = -1, chain = -1;

    for (int i = 0; i < size; ++i)
    {
        if (volume < 0 && dynamic_cast<te::VolumeAndPanPlugin*> (list[i]) != nullptr)
            volume = i;

        if (chain < 0 && dynamic_cast<te::DeviceChainPlugin*> (list[i]) != nullptr)
            chain = i;
    }

    if (volume >= 0 && volume > chain)
        return volume;

    if (chain >= 0)
        return juce::jmin (chain + 1, size);

    return size;
}

bool dawsession::trackHasPluginRoom (te::AudioTrack& track)
{
    return track.pluginList.size() < track.pluginList.getMaximumNumberOfPlugins();
}

bool dawsession::isSendTarget (const juce::String& target)        { return target.startsWith ("send:"); }
bool dawsession::isInstrumentTarget (const juce::String& target)  { return target.startsWith ("instrument."); }

juce::String dawsession::sendTargetReturn (const juce::String& target)
{
    auto id = target.fromFirstOccurrenceOf ("send:", false, false).trim();
    return id.startsWith ("return:") ? id.fromFirstOccurrenceOf ("return:", false, false) : id;
}

void dawsession::makeReturnsSoloSafe (te::Edit& edit)
{
    const bool wasUnchanged = ! edit.hasChangedSinceSaved();
    bool changed = false;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (isReturnTrack (track) && ! track->isSoloIsolate (false))
        {
            // Past the undo history: a return is always solo-safe, so this is no step of the
            // user's. Made a step, it would join whatever step is open, be undone with it, and
            // made again after an undo it would throw away the step to redo.
            track->state.setProperty (te::IDs::soloIsolate, true, nullptr);
            changed = true;
        }
    }

    if (changed && wasUnchanged)
        edit.resetChangedStatus();
}

juce::String dawsession::returnSoloSignature (te::Edit& edit)
{
    juce::String soloedReturns, muted, soloedOthers;

    for (auto* track : te::getAudioTracks (edit))
    {
        const auto id = track->itemID.toString() + ",";

        if (track->isSolo (false))
            (isReturnTrack (track) ? soloedReturns : soloedOthers) += id;

        if (track->isMuted (true))
            muted += id;
    }

    return soloedReturns.isEmpty() ? juce::String() : soloedReturns + "|" + muted + "|" + soloedOthers;
}
