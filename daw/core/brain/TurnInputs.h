#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** What the assistant's next errand asks the brain for, set by the commands and panels
        that start it and read by the errand as it sends its request (daw/core/brain/Turns.cpp):
        the chat's message, pictures, mode and session, the model settings, Auto Mix's brief,
        an approved plan, the run an undo takes back, a transpose's tonic and the reference's
        file. Message thread, but for the errand thread's reads while it runs. */
    struct TurnInputs
    {
        /** How long a turn may stay silent before its wait gives up. */
        static inline int idleMs = 1800000;

        /** A chat's message or a run's and an advice's brief. */
        juce::String message;
        /** The last message the user sent the engineer and whether it asked only: what an
            error line offers to retry. */
        juce::String lastMessage { "make the vocal sit in the mix" };
        bool lastWasAsk = false;
        /** The pictures that go with the chat's message. */
        juce::StringArray pictures;
        /** The chat's mode ("agent" or "ask") and the chat session the turn belongs to. */
        juce::String chatMode { "agent" }, chatSessionId;
        /** The model, its effort and whether its fast output is asked for. */
        juce::String effort, model;
        bool fast = false;
        /** Auto Mix's brief, and whether the MIDI tracks are printed to audio first. */
        juce::String autoMixBrief;
        bool autoMixPrintMidi = false;
        /** The plan an approval applies. */
        juce::var pendingPlan;
        /** The run an undo takes back (empty: the brain chooses the last). */
        juce::String undoGesture;
        /** The tonic a transpose moves the song to. */
        juce::String transposeTonic;
        /** The reference file the reference errand loads. */
        juce::String referencePath;
    };
}
