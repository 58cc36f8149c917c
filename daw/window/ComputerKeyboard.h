#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The typing keys as a small MIDI keyboard: one row of white and black keys over one and a
    half octaves ("awsedftgyhujkolp;'"), z and x to shift the octave, c and v to change the
    velocity. A key listener on the session window, offered every key before the shortcuts;
    the window's callbacks put the notes on a track. Message thread. */
class ComputerKeyboard : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    /** Ends the notes whose keys were lifted; never uses up the event. */
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    void setOn (bool shouldBeOn);
    void setOctave (int newOctave);
    /** Ends every held note. */
    void panic();
    /** Ends the held notes whose keys are no longer down. */
    void releaseLifted();

    /** The semitone a character plays above the octave's C, or -1 for none. */
    static int semitoneFor (juce::juce_wchar c);
    /** True while the component with the keyboard focus is a text field or lies in one. */
    static bool typingInTextField();

    bool on = false;
    int octave = 0, velocity = 100;

    std::function<void (int note, int velocity)> onNoteOn;
    std::function<void (int note)> onNoteOff;
    std::function<void()> onAllReleased;
    std::function<void()> onChanged;
    std::function<bool()> shouldIgnoreKeys;
    /** Asks whether a key is still down; without it the framework's key state is asked. */
    std::function<bool (int keyCode)> isKeyDown;
    /** False once the typing keys can no longer reach the window. */
    std::function<bool()> keysStillReach;

    /** The notes being played, by the key code that started them. */
    std::map<int, int> held;
};
