// The session window's answers to a strip's routing questions: where its output goes and
// which outputs it may choose, which input a track listens to and how it monitors it (what a
// pick runs is the session's, daw/core/StripInputs.h), its send levels and targets, and the
// ghost strip's click and file drop.
#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/StripInputs.h"
#include "daw/core/StripReads.h"
#include "daw/core/VarObjects.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace
{
    namespace te = tracktion::engine;

    /** The session's output choices as a strip's output targets. */
    std::vector<ChannelStrip::OutputTarget> outputTargets (const std::vector<dawcore::stripreads::OutputChoice>& choices)
    {
        std::vector<ChannelStrip::OutputTarget> list;

        for (const auto& choice : choices)
            list.push_back ({ choice.value, choice.label, choice.startsSection });

        return list;
    }

    constexpr float sendOffDb = -60.0f;
}

//==============================================================================
juce::StringArray DawComponent::busRouteTargets (const juce::String& group) const
{
    return dawcore::channelreads::busRouteTargets (*session, group);
}

std::pair<juce::String, juce::String> DawComponent::currentOutputLabelAndValue (const juce::String& name) const
{
    return dawcore::channelreads::outputLabelAndValue (*session, name);
}

juce::String DawComponent::currentOutputOf (const juce::String& name) const
{
    return currentOutputLabelAndValue (name).first;
}

juce::String DawComponent::currentOutputValueOf (const juce::String& name) const
{
    return currentOutputLabelAndValue (name).second;
}

bool DawComponent::stripInputsUsable()
{
    const auto refusal = dawcore::stripinputs::inputsRefusal (*session);

    if (refusal.isNotEmpty())
        setStatus (refusal);

    return refusal.isEmpty();
}

void DawComponent::setTrackInputFromUi (const juce::String& name, const juce::String& input)
{
    runStripInputPick (name, dawcore::stripinputs::audioChannel (*session, name, input));
}

void DawComponent::runStripInputPick (const juce::String& name, const dawcore::stripinputs::Pick& pick)
{
    if (pick.refusal.isNotEmpty())
    {
        setStatus (pick.refusal);
        return;
    }

    for (const auto& command : pick.commands)
    {
        const auto id = dawcmd::idForKey (command.key);
        command.checked ? invokeChecked (id, command.args) : invokeCommand (id, command.args);
    }

    if (! pick.commands.empty())
        for (auto* strip : strips)
            if (strip->key == name)
                strip->resized();
}

juce::StringArray DawComponent::stripSendTargets (const juce::String& key) const
{
    return dawcore::channelreads::sendTargets (*session, key);
}

float DawComponent::stripSendLevel (const juce::String& key, const juce::String& returnId) const
{
    return dawcore::channelreads::sendLevelDb (*session, key, returnId, sendOffDb);
}

//==============================================================================
void DawComponent::installRoutingAnswers (ChannelStrip& strip)
{
    const auto key = strip.key;
    auto* self = this;

    if (key == "master")
    {
        if (dawcore::stripreads::masterOutputChoices (*session).empty())
            return;

        strip.currentOutput = [self] { return dawcore::stripreads::masterOutputShown (*self->session); };
        strip.outputTargets = [self] { return outputTargets (dawcore::stripreads::masterOutputChoices (*self->session)); };
        strip.onOutput = [self] (const juce::String& value)
        {
            self->invokeChecked (dawcmd::idForKey ("track.set_output"), dawcore::objectOf ({ { "track", "master" }, { "output", value } }));
        };
        return;
    }

    if (key.startsWith ("vca:"))
        return;

    // Sends: tracks, buses and returns.
    strip.setSendTargets (stripSendTargets (key), dawcore::channelreads::sendLabels (*session, key));
    strip.sendLevelOf = [self, key] (const juce::String& target) { return self->stripSendLevel (key, target); };

    if (key.startsWith ("return:"))
        return;

    if (key.startsWith ("bus:"))
    {
        const auto group = key.substring (4);
        strip.currentOutput = [self, group] { return dawcore::stripreads::busOutputShown (*self->session, group); };
        strip.routeTargets = [self, group] { return self->busRouteTargets (group); };
        strip.onOutput = [self, group] (const juce::String& pick)
        {
            self->invokeChecked (dawcmd::idForKey ("bus.route"), dawcore::objectOf ({ { "bus", group }, { "target", pick } }));
        };
        return;
    }

    // Track strips.
    strip.currentOutput = [self, key] { return self->currentOutputOf (key); };
    strip.currentOutputValue = [self, key] { return self->currentOutputValueOf (key); };
    strip.routeTargets = [self] { return dawcore::stripreads::groupBuses (*self->session); };
    strip.outputTargets = [self, key] { return outputTargets (dawcore::stripreads::trackOutputChoices (*self->session, key)); };
    strip.onOutput = [self, key] (const juce::String& value)
    {
        self->invokeChecked (dawcmd::idForKey ("track.set_output"), dawcore::objectOf ({ { "track", key }, { "output", value } }));
    };

    auto* track = trackByExactName (key);

    if (track == nullptr || edit == nullptr)
        return;

    const bool midi = dawsession::isMidiTrack (*track);
    strip.setIoInput (midi);
    strip.onConfigureInputs = [self] { self->showAudioInputConfig(); };

    strip.currentMonitor = [self, key] { return dawcore::stripreads::monitorShown (*self->session, key); };

    strip.onMonitor = [self, key] (const juce::String& mode)
    {
        self->invokeChecked (dawcmd::idForKey ("track.set_monitor"), dawcore::objectOf ({ { "track", key }, { "monitor", mode } }));
    };

    if (! midi)
    {
        strip.inputSources = [self, key] { return dawcore::stripreads::inputSources (*self->session, key); };
        strip.currentInputSource = [self, key] { return dawcore::stripreads::inputSourceShown (*self->session, key); };

        strip.onInputSource = [self, key] (const juce::String& pick)
        {
            self->runStripInputPick (key, dawcore::stripinputs::audioSource (*self->session, key, pick));
        };
        strip.inputChannels = [self, key] { return dawcore::stripreads::inputChannels (*self->session, key); };
        strip.currentInputChannel = [self, key] { return dawcore::stripreads::inputChannelShown (*self->session, key); };
        strip.onInputChannel = [self, key] (const juce::String& pick) { self->setTrackInputFromUi (key, pick); };
        return;
    }

    strip.inputSources = [self, key] { return dawcore::stripreads::inputSources (*self->session, key); };
    strip.currentInputSource = [self, key] { return dawcore::stripreads::inputSourceShown (*self->session, key); };

    strip.onInputSource = [self, key] (const juce::String& pick)
    {
        self->runStripInputPick (key, dawcore::stripinputs::midiSource (key, pick));
    };
    strip.inputChannels = [self, key] { return dawcore::stripreads::inputChannels (*self->session, key); };
    strip.currentInputChannel = [self, key] { return dawcore::stripreads::inputChannelShown (*self->session, key); };

    strip.onInputChannel = [self, key] (const juce::String& pick)
    {
        self->runStripInputPick (key, dawcore::stripinputs::midiChannel (*self->session, key, pick));
    };
}

void DawComponent::ghostStripClicked()
{
    juce::MessageManager::callAsync ([weak = weakSelf]
    {
        if (auto* w = weak.get())
            w->addBlankTrack ({}, false);
    });
}

void DawComponent::ghostStripFileDropped (const juce::File& file)
{
    juce::MessageManager::callAsync ([weak = weakSelf, file]
    {
        if (auto* w = weak.get())
            w->dropAudioClip (file, juce::String(), 0.0, false, false, nullptr);
    });
}
