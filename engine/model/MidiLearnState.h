#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Engine;

/** Whether MIDI learn is on, and the news of assignments made or removed while it was.
    Listeners hear of both on the message thread. */
class MidiLearnState
{
public:
    explicit MidiLearnState (Engine&);
    ~MidiLearnState();

    enum class ChangeType
    {
        added,
        removed
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void midiLearnStatusChanged (bool /*isActive*/) {}
        virtual void midiLearnAssignmentChanged (ChangeType) {}
    };

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

    bool isActive() const noexcept      { return active; }
    void setActive (bool);

    /** Tells the listeners that learning made or removed an assignment; learning ends
        with an added assignment. */
    void assignmentChanged (ChangeType);

    Engine& engine;

private:
    bool active = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnState)
};

} // namespace tracktion::engine
