#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dawcore
{
    class Session;

    /** The transport bar's pickers on a session: what the metronome's menu and the preferences
        show of the edit's metronome and the command each of its choices runs, the automation
        record toggle and its record mode, the signature menu's choice and the edit picker's
        choices. The menus themselves
        are the window's. Message thread. */
    namespace transportpicks
    {
        /** The edit's metronome as its menu and the preferences show it. */
        struct Metronome
        {
            bool on = false, recordOnly = false, punch = false;
            /** 0 (none), 1 or 2 bars. */
            int countInBars = 0;
            juce::String sound { "classic" }, rhythm { "auto" };
        };

        /** The edit's metronome (its click made when the edit has none yet); none without an
            edit. */
        std::optional<Metronome> metronomeOf (Session&);

        /** The metronome's sound and rhythm ids, in the order the menus list them. */
        const juce::StringArray& metronomeSounds();
        const juce::StringArray& metronomeRhythms();

        enum class MetronomeChoice { countIn, sound, rhythm, recordOnly };

        /** Runs the command of a metronome choice and answers its reply: record.count_in with
            `index` bars (0 … 2), metronome.set_sound or metronome.set_rhythm with the id at
            `index`, metronome.set_record_only (the index unused). An index outside its list
            runs nothing and answers void. */
        juce::var chooseMetronome (Session&, MetronomeChoice, int index);

        /** The automation record toggle (automation.record): arms recording when the session has
            no edit or no track writes automation, else disarms it. */
        juce::var toggleAutomationRecord (Session&);

        /** The automation record mode chosen ("touch", "latch" or "write"): the preference set
            and stored (the host's way, `SessionHost::prefsChosen`; else the session writes the
            live record and applies what is its own), and, while a track writes automation, the tracks
            switched to it at once (automation.record). */
        void chooseRecordMode (Session&, const juce::String& mode);

        /** A time signature chosen from the transport's signature menu, in force from the
            playhead on (tempo.set_time_sig with "in_force_at_s", never before the start);
            answers the reply. */
        juce::var chooseSignature (Session&, int numerator, int denominator);

        /** A new edit of the project made (edit.new) and opened (edit.open); the first refusal
            is shown on the host's status line and answered, else the open's reply. */
        juce::var openNewEdit (Session&);
        /** The project's edit of that id opened (edit.open), a refusal shown on the host's
            status line; answers the reply. */
        juce::var openEdit (Session&, const juce::String& id);
    }
}
