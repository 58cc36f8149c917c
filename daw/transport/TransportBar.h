#pragma once

#include "daw/look/TimerPace.h"
#include "daw/session/DawTakeHold.h"
#include "daw/transport/IconButton.h"
#include "daw/transport/TransportCells.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tracktion::engine { class Edit; }

/** The row of transport controls in the window's top strip: a readout well (elapsed time,
    bar·beat, tempo, key, signature), six transport buttons, the metronome with its beat counter
    and the automation lamp. It reads the edit on its 30 Hz timer and when it paints; what goes
    through the command interpreter is a callback the window installs. Only the loop and punch
    switches, the return to start and the fallbacks of play and stop act on the edit directly. */
class TransportBar : public juce::Component,
                     private juce::Timer
{
public:
    explicit TransportBar (tracktion::engine::Edit& edit);
    ~TransportBar() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    struct BarBeat { int bar = 1, beat = 1, quarter = 1; };

    /** The position as bar, beat and quarter of the beat, counted from the grid origin. */
    BarBeat barBeatAt (double seconds) const;
    /** "bar.beat.quarter"; the start of a song reads 1.1.1. */
    juce::String barBeatText (double seconds) const;
    /** The elapsed time as minutes:seconds.milliseconds ("62:03.457"). */
    static juce::String timeText (double seconds);

    /** One tick of the bar's timer (what the 30 Hz timer runs). */
    void tick()                              { timerCallback(); }

    std::function<double()> gridOrigin;
    std::function<void()> onRecord, onPlayPause, onStop, onLeaveLauncher;
    std::function<void (double)> onTempoCommit, onTempoLive;
    /** A tempo typed from the tempo cell's "Change Tempo Here", and where it would go. */
    std::function<void (double)> onTempoChangeHere;
    std::function<juce::String()> tempoHereText;
    std::function<void (int)> onKeyPick;
    std::function<void()> onMetronome;
    std::function<void (juce::Rectangle<int>)> onMetronomeMenu;
    std::function<void (int, int)> onSignaturePick;
    std::function<void()> onReenableAutomation;
    /** x on which the six transport buttons are centred; negative centres the cluster. */
    int centreX = -1;
    juce::int64 lastPaintKey = -1;
    /** Loop, punch, record and click as bits, as the last tick set their keys. */
    int lastSwitchBits = -1;
    /** 30 Hz, or 10 once stopped with nothing changed for a second (the pointer elsewhere). */
    TimerPace pace { *this, 30, 10, 1000 };
    dawsession::TakeHold hold;
    std::function<void()> onReturnedToStart;

    tracktion::engine::Edit& edit;
    IconButton returnButton { IconButton::Icon::returnToStart }, playButton { IconButton::Icon::play },
               stopButton { IconButton::Icon::stop }, recordButton { IconButton::Icon::record },
               loopButton { IconButton::Icon::loop }, punchButton { IconButton::Icon::punch },
               metronomeButton { IconButton::Icon::metronome };
    TempoCell tempoCell;
    KeyCell keyCell;
    SigCell sigCell;
    AutoLamp autoLamp;
    juce::Rectangle<int> readoutWell, timeCell, barBeatCell;
    juce::Array<int> separators;
    int usedRight = 0;

    /** A short notice drawn across the readout well (and the play button's tooltip) until
        the transport plays: why Play did not start. Empty clears it. */
    void showNotice (const juce::String&);
    juce::String notice;

    /** Counts the bar's own repaints, so that a test can see that a still transport is not
        redrawn on every tick. */
    int repaintsAsked = 0;

private:
    void timerCallback() override;
    void playPressed();
    void stopPressed();
    void returnPressed();
    void loopPressed();
    void punchPressed();
    void stopTransport();

    JUCE_DECLARE_NON_COPYABLE (TransportBar)
};
