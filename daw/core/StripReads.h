#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** What a channel strip's output, input and monitor rows show and offer, read from the
        session's edit and the engine's devices (daw/core/StripReads.cpp). Message thread. */
    namespace stripreads
    {
        /** One output a track may play into: the value the output command takes, the label
            shown, and whether it starts a section of its own (groups, tracks, devices). */
        struct OutputChoice
        {
            juce::String value, label;
            bool startsSection = false;
        };

        /** The outputs a track may choose, in order: the master, the group buses, every other
            plain track that does not already feed into it ("track:<name>"), "Sends Only", and
            the output devices ("ext:<id>"). A name no track has offers no tracks. */
        std::vector<OutputChoice> trackOutputChoices (Session&, const juce::String& name);

        /** The track's monitor mode as its keys show it ("off", "in", "auto"); empty while it
            listens to no input. */
        juce::String monitorShown (Session&, const juce::String& name);

        /** The input source the track's row shows: for an audio track "Ext. In" while it has
            an input, else "No Input"; for a MIDI track its input's name, "All Ins" for every
            input, else "No Input". */
        juce::String inputSourceShown (Session&, const juce::String& name);

        /** The input channel the track's row shows: an audio track's input name; a MIDI
            track's input's channel as "Ch. N" when its mask holds exactly one channel, else
            "All Channels" (empty without an input). */
        juce::String inputChannelShown (Session&, const juce::String& name);

        /** The names of the engine's enabled audio inputs, in device order. */
        juce::StringArray enabledAudioInputs (Session&);

        /** The sources a track's input row offers: an audio track "Ext. In" and "No Input"; a
            MIDI track "All Ins", the enabled MIDI inputs by name and "No Input". None for a
            name no track has. */
        juce::StringArray inputSources (Session&, const juce::String& name);

        /** The channels a track's input row offers: an audio track the enabled audio inputs; a
            MIDI track "All Channels" and "Ch. 1" to "Ch. 16". None for a name no track has. */
        juce::StringArray inputChannels (Session&, const juce::String& name);

        // The master strip's output row.
        /** The outputs the master may play into: the engine's audio output devices
            ("ext:<id>"), none starting a section; none without an output device. */
        std::vector<OutputChoice> masterOutputChoices (Session&);

        /** The output the master's row shows: the first output device's name, "Main Out"
            without one. */
        juce::String masterOutputShown (Session&);

        // A group bus's output row and the groups a track's row offers.
        /** Where the group bus plays into as its row shows it: the group it feeds, else
            "Master". */
        juce::String busOutputShown (Session&, const juce::String& group);

        /** The edit's group buses a track's row offers, by id, in track order; none without
            an edit. */
        juce::StringArray groupBuses (Session&);
    }
}
