#pragma once

#include "daw/core/AudioWatch.h"
#include "daw/core/brain/HousekeepingErrands.h"

#include <juce_core/juce_core.h>

/** Texts of the session window that name places of the desktop or of the program's own
    dialogs, worded for this system; the warnings build on them and the tests quote them. */
namespace windowtexts
{
    /** Where the audio and MIDI devices are picked. */
    inline juce::String preferences()         { return dawcore::audiowatch::preferencesPlace(); }
    /** Where the desktop's settings give a program the microphone. */
    inline juce::String microphoneSettings()  { return dawcore::audiowatch::microphoneSettings(); }
    /** The model key's words when the key's own file holds it. */
    inline juce::String apiKeyStored()         { return dawcore::housekeeping::apiKeyStoredText(); }
    /** The Agent page's key field tooltip and its remove button's. */
    inline juce::String apiKeyFieldTip()       { return "Anthropic API key\nPaste your key and press Return. It is checked with Anthropic and kept in a file of its own that only you can read; nothing else keeps a copy."; }
    inline juce::String removeKeyTip()         { return "Remove key\nDeletes the stored key. The engineer stops until a new one is saved."; }
    /** The status line after the key was saved. */
    inline juce::String apiKeySaved()          { return dawcore::housekeeping::apiKeySavedText(); }
    /** The About page's version line. */
    inline juce::String versionLine (const juce::String& version)  { return "Quorvel Beta " + version; }
    // The Recording and Files & Updates pages (the key presses come from dawui::keyPressText).
    /** The retrospective buffer's hint, with the key press that recovers the take. */
    inline juce::String retrospectiveHint (const juce::String& keys)  { return "what " + keys + " recovers"; }
    /** The auto-save hint, with the key press that saves. */
    inline juce::String autosaveHint (const juce::String& keys)
    {
        return juce::String::fromUTF8 ("crash-recovery snapshot \xe2\x80\x94 Off means a crash or forced quit loses everything since your last ") + keys;
    }
    /** The plug-in manager button's tooltip, naming the formats this build hosts. */
    inline juce::String pluginManagerTip()
    {
        return "Plug-in manager\nScan for VST3 and LV2 plug-ins, and quarantine any that crash the scan. Scanning runs out of "
               "process, so a bad plug-in cannot take the app down.";
    }
    /** The tooltip of the button that reveals the support folder. */
    inline juce::String revealLogsTip()
    {
        return "Reveal settings & logs\nOpens the support folder in the file manager: preferences, crash reports and the "
               "session log. Attach these when reporting a bug.";
    }

    /** Where a finished export is shown. */
    inline juce::String revealInFileManager()  { return "Reveal in File Manager"; }

    // The MIDI and Control Surfaces pages of the preferences
    /** The MIDI page's note when no MIDI output is there. */
    inline juce::String noMidiOutputs()
    {
        return juce::String::fromUTF8 ("No MIDI outputs found. Connect a device \xe2\x80\x94 or for syncing other apps, load "
                                       "ALSA's virtual MIDI ports (the snd-virmidi module; they are off by default).");
    }
    /** The row that shows the remote-control server's address on this machine. */
    inline juce::String onThisComputer()       { return "On this computer"; }
}
