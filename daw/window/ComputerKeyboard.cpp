/*
 * Turns key presses into notes and remembers each one in held under its key code, so that a
 * release ends the very note the press started. keyPressed adds entries, keyStateChanged drops the
 * lifted ones through releaseLifted, and panic drops all at once. An octave change and switching
 * off both go through panic, which leaves held empty.
 */
#include "daw/window/ComputerKeyboard.h"

int ComputerKeyboard::semitoneFor (juce::juce_wchar c)
{
    // The position in the row is the semitone: a is 0, w is 1, k is 12, the quote is 17.
    static const juce::String row ("awsedftgyhujkolp;'");
    return row.indexOfChar (juce::CharacterFunctions::toLowerCase (c));
}

bool ComputerKeyboard::typingInTextField()
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    return false;
}

bool ComputerKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (! on || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (shouldIgnoreKeys != nullptr && shouldIgnoreKeys())
        return false;

    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

    if (c == 'c' || c == 'v')
    {
        // The limit shortens the last step: from 100, v gives 110, 120, then 127, and c leads from
        // there to 117.
        const int next = juce::jlimit (1, 127, velocity + (c == 'c' ? -10 : 10));

        if (next != velocity)
        {
            velocity = next;

            if (onChanged != nullptr)
                onChanged();
        }

        return true;
    }

    if (c == 'z' || c == 'x')
    {
        setOctave (octave + (c == 'z' ? -1 : 1));
        return true;
    }

    const int semitone = semitoneFor (c);

    if (semitone < 0)
        return false;

    const int code = key.getKeyCode();

    if (held.count (code) > 0)
        return true;   // key repeat

    // With octave -1, d (semitone 4) gives -12 + 4 + 60 = 52.
    const int note = juce::jlimit (0, 127, octave * 12 + semitone + 60);
    held[code] = note;

    if (onNoteOn != nullptr)
        onNoteOn (note, velocity);

    return true;
}

bool ComputerKeyboard::keyStateChanged (bool, juce::Component*)
{
    // Without this test, key events with no note held would fire onAllReleased, as releaseLifted
    // calls it whenever the map ends up empty.
    if (! held.empty())
        releaseLifted();

    return false;
}

void ComputerKeyboard::releaseLifted()
{
    for (auto it = held.begin(); it != held.end();)
    {
        const bool down = isKeyDown != nullptr ? isKeyDown (it->first) : juce::KeyPress::isKeyCurrentlyDown (it->first);

        if (down)
        {
            ++it;
            continue;
        }

        if (onNoteOff != nullptr)
            onNoteOff (it->second);

        it = held.erase (it);
    }

    if (held.empty() && onAllReleased != nullptr)
        onAllReleased();
}

void ComputerKeyboard::panic()
{
    if (held.empty())
        return;

    if (onNoteOff != nullptr)
        for (const auto& [code, note] : held)
            onNoteOff (note);

    held.clear();

    if (onAllReleased != nullptr)
        onAllReleased();
}

void ComputerKeyboard::setOctave (int newOctave)
{
    newOctave = juce::jlimit (-2, 2, newOctave);

    if (newOctave == octave)
        return;

    panic();
    octave = newOctave;

    if (onChanged != nullptr)
        onChanged();
}

void ComputerKeyboard::setOn (bool shouldBeOn)
{
    if (shouldBeOn == on)
        return;

    // Set before panic runs, so the callbacks it fires already see the keyboard off.
    on = shouldBeOn;

    if (! on)
        panic();

    if (onChanged != nullptr)
        onChanged();
}
