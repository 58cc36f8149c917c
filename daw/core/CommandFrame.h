#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace dawcmd { struct Spec; }

namespace dawcore
{
    class Session;

    /** The frame every command runs in, whoever runs it (the session window's frame or a
        session on its own): what the frame reads of a command's catalogue row, the ids no
        command holds, and the gates that refuse a command before its case runs
        (daw/core/CommandFrame.cpp). */
    namespace commandframe
    {
        /** What the frame asks of a command's key, worked out once per catalogue row. */
        struct KeyFacts
        {
            /** "command: <key>", for the crash report. */
            std::string breadcrumb;
            bool looksOnly = false, editsFrozenContent = false, isView = false, timeEdit = false, isSave = false,
                 viewOperation = false;
        };

        /** The facts of the row; null without a row. */
        const KeyFacts* factsFor (const dawcmd::Spec* row);

        /** Leaves the command's breadcrumb ("command: <key>") for the crash report, as a
            command begins to run, whoever runs it; the facts of its row (null, leaving the
            breadcrumb as it is, for an id no row holds). */
        const KeyFacts* leaveBreadcrumb (const dawcmd::Spec* row);

        /** A command that changes the project (one with a row, not looks-only) makes a
            scratch folder a project first ("the command <key>"), before its gates: even one
            they refuse. Whoever runs it. */
        void becomeProjectFor (Session&, const dawcmd::Spec* row);

        /** The command moves the playhead (a seek, a jump to a marker or an end). */
        bool movesPlayhead (int commandId);
        /** The command starts playback or recording. */
        bool startsPlayback (int commandId);

        /** The reply's refusal for an id that no command of the table holds ("unknown
            command"; the master limiter that is gone says what took its place); empty when a
            command holds it. */
        juce::String unknownIdRefusal (int commandId, const dawcmd::Spec* row);

        /** What the gates read beyond the session: the render the host holds, the frozen
            track a command that names none reaches, and where a refusal is said at once. */
        struct Gates
        {
            /** The label of the freeze render the host holds ("a track freeze"); null while
                none runs. */
            const char* renderLabel = nullptr;
            /** A take in progress refuses the playhead and loop commands (the window's frame);
                off, the cases answer for a take themselves (a session on its own lets
                reference.listen stop the reference while a take records). */
            bool takeHoldsPlayhead = true;
            /** The frozen-content refusal of a command that names no track (what the host's
                selection reaches); empty when it reaches none. Null: no refusal. */
            std::function<juce::String (const juce::String& key)> frozenUnnamed;
            /** Says a refusal on the status line at once. */
            std::function<void (const juce::String&)> say;
        };

        /** The gates in their order: the generic argument checks (not said), the take in
            progress (a playhead move that does not steer the deck, the loop; unless
            `takeHoldsPlayhead` is off), a freeze render
            (only "View" commands and saves pass), the frozen content a command changes, a time
            edit while a track is frozen, playback while an export renders, and the clip
            address of a clip command. The refusal (said through `gates.say` where the
            window's frame says it), empty when the command may run. */
        juce::String gateRefusal (Session&, int commandId, const juce::var& args, const dawcmd::Spec* row, const Gates& gates);
    }
}
