#pragma once

#include "daw/core/project/SessionTicks.h"
#include "daw/mixer/LiveMeters.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/session/TempVersionWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dawwindow
{
    /** The session timer's counters, gates and what it keeps between two ticks, with the
        values it computes for the top bar, the mix sum and the autosave. Message thread
        unless marked atomic. */
    struct TimerState
    {
        /** The 30-Hz ticks the current tick stands for: 1, or 3 on the resting beat. */
        int tickSpan = 1;

        /** Tick counters. Each step takes the old value, raises the counter by the tick's
            span and acts when the raised value would pass its mark, putting the counter back
            to 0 (so the step acts every mark + 1 ticks of 30 Hz, at either pace). */
        int slowTicks = 0, chatSaveTicks = 0;
        static constexpr int slowTicksMark = 14, chatSaveTicksMark = 59;

        /** The counter rule: answers true (putting the counter back to 0) when the counter
            raised by the tick's span passes the mark, else raises it. */
        bool countTicksTo (int& counter, int mark) const noexcept
        {
            if (counter + tickSpan > mark)
            {
                counter = 0;
                return true;
            }

            counter += tickSpan;
            return false;
        }

        /** The rides' look (dawcore::sessionticks::rideSteps): automation rides are being
            written, and where the transport was at the last playing tick. (The take's look is
            the session's, Session::takeLook.) */
        dawcore::sessionticks::RideLook rideLook;
        bool& ridesWriting = rideLook.writing;
        double& lastPlayPositionSeconds = rideLook.lastPlayedSeconds;

        /** The MIDI inputs' look (dawcore::sessionticks::midiSteps): the inputs at the last
            listing (identifiers, each followed by ";"), and whether the list changed and the
            devices are still to be read in. */
        dawcore::sessionticks::MidiLook midiLook;
        juce::String& midiInputList = midiLook.list;
        bool& midiInputsChanged = midiLook.changed;

        /** The clean-up of the left-over slot-record inputs (dawcore::sessionticks::smokeSteps):
            done once they were deleted. */
        dawcore::sessionticks::SmokeLook smokeLook;
        bool& smokeDone = smokeLook.done;
        /** The tempo last handed to the tempo-following devices, and the edit's version then. */
        dawcore::sessionticks::TempoHand tempoHand;
        /** The launcher deck's look (the slots' states at the last tick). */
        dawcore::sessionticks::DeckLook deckLook;
        /** The transport played at the last tick. */
        bool wasPlaying = false;

        /** The top bar's values: smoothed master loudness and peak (dB), the signature of
            what the top band last showed, the master meter's copy and when it was taken
            (high-resolution milliseconds; negative: never), and the automation lamp. */
        float masterLoudness = -100.0f, masterPeak = -100.0f;
        juce::int64 headerSig = 0;
        LiveMeters::Snapshot masterMeter;
        double masterMeterReadAt = -1.0;
        bool automationLampLit = false;



        /** The identifiers of the MIDI inputs the system offers (a test may answer for it):
            the one hook both clocks list them with (dawcore::sessionticks::midiInputIds). */
        static inline std::function<juce::StringArray()>& midiInputIds = dawcore::sessionticks::midiInputIds;
    };
}
