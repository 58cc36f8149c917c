// What a channel strip's routing rows show and offer, read from the edit and the devices.
#include "daw/core/StripReads.h"

#include "daw/core/Session.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"

namespace dawcore::stripreads
{
    namespace te = tracktion::engine;

    std::vector<OutputChoice> trackOutputChoices (Session& session, const juce::String& name)
    {
        // The master heads the list and so starts no section.
        std::vector<OutputChoice> list { { "master", "Master", false } };
        auto* edit = session.edit();
        // True until a section's first entry is added, then false, and set again before the next
        // section. With two groups only the first is marked, and an empty section leaves no mark
        // behind.
        bool first = true;

        if (edit != nullptr)
            for (const auto& group : dawsession::editBusIds (*edit))
            {
                // The value keeps the id as the edit spells it; only the label is put in capitals.
                list.push_back ({ group, group.toUpperCase(), first });
                first = false;
            }

        // The track itself is needed to leave it out and to test what feeds it, so an unknown name
        // skips this whole section.
        if (auto* self = edit != nullptr ? session.tracks().trackByExactName (name) : nullptr)
        {
            first = true;

            for (auto* other : te::getAudioTracks (*edit))
            {
                const auto otherName = other->getName();

                // A track that already feeds this one would close a loop: if A plays into B, B is
                // not offered A. The track itself, bus and return tracks and "sink:null" are left
                // out too.
                if (other == self || otherName.startsWith ("bus:") || otherName.startsWith ("return:") || otherName == "sink:null"
                    || other->getOutput().feedsInto (self))
                    continue;

                list.push_back ({ "track:" + otherName, otherName, first });
                first = false;
            }
        }

        // This entry is there in every case and is a section of its own, so it is marked without
        // asking `first`.
        list.push_back ({ "sends_only", "Sends Only", true });
        first = true;

        for (const auto& out : dawsession::listAudioOutputs (session.engine()))
        {
            list.push_back ({ "ext:" + out.id, out.name, first });
            first = false;
        }

        return list;
    }

    std::vector<OutputChoice> masterOutputChoices (Session& session)
    {
        std::vector<OutputChoice> list;

        // The same "ext:" values as a track's choices, with no section mark since the list has one
        // kind of entry.
        for (const auto& out : dawsession::listAudioOutputs (session.engine()))
            list.push_back ({ "ext:" + out.id, out.name, false });

        return list;
    }

    juce::String masterOutputShown (Session& session)
    {
        const auto outputs = dawsession::listAudioOutputs (session.engine());
        return outputs.empty() ? juce::String ("Main Out") : outputs.front().name;
    }

    juce::String busOutputShown (Session& session, const juce::String& group)
    {
        auto* edit = session.edit();
        // An empty answer covers a missing edit as well as a bus that feeds no other group; both
        // show as "Master".
        const auto target = edit != nullptr ? dawsession::busOutputOf (*edit, group) : juce::String();
        return target.isEmpty() ? juce::String ("Master") : target;
    }

    juce::StringArray groupBuses (Session& session)
    {
        auto* edit = session.edit();
        return edit != nullptr ? dawsession::editBusIds (*edit) : juce::StringArray();
    }

    juce::String monitorShown (Session& session, const juce::String& name)
    {
        auto* edit = session.edit();
        auto* track = edit != nullptr ? session.tracks().trackByExactName (name) : nullptr;

        // An empty text means there is no mode to show, which differs from "off", a mode the track
        // has.
        if (track == nullptr || dawsession::trackMonitorDestinations (*edit, *track).isEmpty())
            return {};

        const auto mode = dawsession::trackMonitorMode (*edit, *track);
        // Mode 0 shows as "off" and 2 as "in"; every other value shows as "auto".
        return mode == 0 ? "off" : mode == 2 ? "in" : "auto";
    }

    juce::String inputSourceShown (Session& session, const juce::String& name)
    {
        auto* edit = session.edit();
        auto* track = edit != nullptr ? session.tracks().trackByExactName (name) : nullptr;

        if (track == nullptr)
            return "No Input";

        // The name of an audio input belongs to the channel row (inputChannelShown); this row only
        // tells whether there is one.
        if (! dawsession::isMidiTrack (*track))
            return dawsession::trackInputName (*edit, *track).isNotEmpty() ? "Ext. In" : "No Input";

        // "*" stands for every input and is shown as "All Ins", the same words inputSources
        // offers.
        const auto input = dawsession::trackMidiInputName (*edit, *track);
        return input.isEmpty() ? juce::String ("No Input") : input == "*" ? juce::String ("All Ins") : input;
    }

    juce::String inputChannelShown (Session& session, const juce::String& name)
    {
        auto* edit = session.edit();
        auto* track = edit != nullptr ? session.tracks().trackByExactName (name) : nullptr;

        if (track == nullptr)
            return {};

        if (! dawsession::isMidiTrack (*track))
            return dawsession::trackInputName (*edit, *track);

        // A track may listen to several MIDI inputs; the row shows the channel of the first one
        // only.
        const auto names = dawsession::trackMidiInputNames (*edit, *track);

        if (names.isEmpty())
            return {};

        for (const auto& input : dawsession::midiInputs (session.engine()))
            if (input.name == names[0])
            {
                // The low sixteen bits hold one channel each, bit 0 being channel 1. Higher bits
                // are cut off so that they cannot spoil the test for a single channel.
                const auto mask = (unsigned) input.channels & 0xffffu;

                // Clearing the lowest set bit leaves zero only when exactly one was set. Mask
                // 0x0200 passes and is bit 9, so "Ch. 10"; 0x0003 leaves 0x0002 and falls through
                // to "All Channels". Zero would pass the second test, hence the first.
                if (mask != 0 && (mask & (mask - 1)) == 0)
                    for (int bit = 0; bit < 16; ++bit)
                        if (mask == (1u << bit))
                            return "Ch. " + juce::String (bit + 1);

                break;
            }

        // Also the answer when no device in the list has the input's name.
        return "All Channels";
    }

    juce::StringArray enabledAudioInputs (Session& session)
    {
        juce::StringArray names;

        for (const auto& input : dawsession::listWaveInputs (session.engine()))
            if (input.enabled)
                names.add (input.name);

        return names;
    }

    juce::StringArray inputSources (Session& session, const juce::String& name)
    {
        auto* track = session.edit() != nullptr ? session.tracks().trackByExactName (name) : nullptr;

        if (track == nullptr)
            return {};

        if (! dawsession::isMidiTrack (*track))
            return { "Ext. In", "No Input" };

        // "All Ins" and "No Input" are the exact words stripinputs::midiSource compares with, so a
        // change here needs the same change there.
        juce::StringArray names { "All Ins" };

        for (const auto& input : dawsession::midiInputs (session.engine()))
            if (input.enabled)
                names.add (input.name);

        names.add ("No Input");
        return names;
    }

    juce::StringArray inputChannels (Session& session, const juce::String& name)
    {
        auto* track = session.edit() != nullptr ? session.tracks().trackByExactName (name) : nullptr;

        if (track == nullptr)
            return {};

        // An audio track's channel row names whole inputs, so its picks go to
        // stripinputs::audioChannel, not to midiChannel.
        if (! dawsession::isMidiTrack (*track))
            return enabledAudioInputs (session);

        juce::StringArray names { "All Channels" };

        // The number must stay last, after a space: stripinputs::midiChannel reads it back from
        // there, and inputChannelShown builds the same text.
        for (int ch = 1; ch <= 16; ++ch)
            names.add ("Ch. " + juce::String (ch));

        return names;
    }
}
