#pragma once

#include "daw/devices/DeviceChainPlugin.h"

#include <atomic>

namespace tracktion::engine
{
    /** The engine parameter of one live target of a device chain, made on demand for macros,
        MIDI learn and modifier assignments. A change the engine makes is written into the
        target's lane as one flat point and into the chain description; a change made off the
        message thread reaches the sound through the block's pending writes and is committed
        later by the plug-in's 33 ms timer. */
    class DeviceChainPlugin::DeviceScalarParameter : public AutomatableParameter
    {
    public:
        DeviceScalarParameter (DeviceChainPlugin&, const juce::String& target);
        ~DeviceScalarParameter() override;

        /** The range of a target: linear over the field's range, or logarithmic for "_hz"
            fields whose range starts above 0. */
        static juce::NormalisableRange<float> rangeFor (const juce::String& target);

        /** Absorbs an engine automation change: re-seats a macro-assigned parameter at its
            range start, or holds the stored value for a target without assignment rows. */
        bool reseatForAssignments (float x);
        /** Puts the held value (stored chain, last commit, else x) in force and drops pending
            audio-thread writes; answers that value. */
        float settleOnHeld (float x);
        /** Writes the value into the lane and the chain (the fader: the stem level and its
            callback) and schedules the flush. Message thread. */
        void commitValue (double x);
        bool hasAssignmentRow() const;
        bool macroRowPresent() const;
        /** Commits a change made off the message thread. Called by the plug-in's timer. */
        void drainRtWrite();
        /** Sets base and current value without reaching parameterChanged's commit. */
        void setQuietly (float v);

        DeviceChainPlugin& plugin;
        const juce::String target;
        std::atomic<int> rtWriteSeq { 0 }, rtDrainedSeq { 0 };
        float lastCommitted = 0.0f;
        bool hasCommitted = false, reseating = false, assigned = false;
        /** Written by any thread, read on the message thread. */
        std::atomic<float> pendingValue { 0.0f };

    protected:
        void parameterChanged (float newValue, bool byAutomation) override;

    private:
        bool silent = false;
        float snapAndClamp (float v) const;
        void reseatAtRangeStart();
    };
}
