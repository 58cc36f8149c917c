#pragma once

#include <juce_core/juce_core.h>

/** Pure checks that every command call passes before its case runs, the classes of
    command keys the interpreter consults, the number reader the cases share, and the
    fixed texts of a few refusals. None touches the edit, a window or shared state; all
    may run on any thread. A check answers its verdict and writes its refusal into the
    caller's text; it never throws. */
namespace dawcmd
{
    /** The failure reply: a new object {"ok": false, "error": text}, in that order. */
    juce::var failReply (const juce::String& text);

    /** The command only looks (views, reads, work outside the project): it never turns a
        scratch folder into a project. */
    bool looksOnly (const juce::String& key);

    /** The command edits what freezing a track locks (clips, devices, instruments). */
    bool editsFrozenContent (const juce::String& key);

    /** The command changes only what the views show: a row of category "View", or one of
        the arrangement's view keys (the playhead's steps as the grid shows them, track
        selection by arrow, zoom, fit, follow, selecting the loop's material, the draw mode
        and the snap grid). What shows the session runs it as a view operation
        (SessionHost::viewCommand); a session without a screen refuses it. */
    bool isViewCommand (int commandId);

    /** The refusal of a command a session without a screen does not run: "<key> needs the
        session window: it is not one of the commands a session runs on its own". */
    juce::String needsWindowRefusal (const juce::String& key);

    /** "path", "dir", "into" and "file" must be absolute paths (or empty). True = refused. */
    bool badPathArg (const juce::var& args, juce::String& error);

    /** Numbers anywhere in the arguments must be plausible; numeric-looking names must hold
        numbers (not checked inside "params"). True = refused. */
    bool badNumericArg (const juce::var& args, juce::String& error, bool insideParams);

    /** Single-value names hold no list or object; index names hold whole numbers. True = refused. */
    bool badScalarArg (const juce::var& args, juce::String& error);

    /** The argument of this name must hold a number. */
    bool isNumericArgName (const juce::String& name);

    /** The property of that name when the arguments are an object holding it (void
        included), else null. Read without pooling the name: every command reads its
        arguments, and looking a name up in the identifier pool costs more than the walk
        over a call's few properties. */
    const juce::var* argNamed (juce::DynamicObject* args, const char* name);
    const juce::var* argNamed (const juce::var& args, const char* name);

    /** Reads a number within lower..upper (both inside). False with the refusal written;
        the value is left alone then. */
    bool numArg (const juce::var& args, const char* name, double lower, double upper, double& value, juce::String& error);

    juce::String levelRangeError();
    juce::String widthRangeError();
    juce::String trackDelayRangeError();

    /** A stereo width may be set on this target (not the master, a return or nothing). */
    bool widthTargetOk (const juce::String& target);

    /** The command addresses an arrangement clip as { track, clip }. */
    bool namesClipByIndex (int commandId);

    /** The refusal of a clip command that names a track but not its clip: a scene where the
        command takes none, or no clip index at all; empty when the address is whole. */
    juce::String clipAddressRefusal (int commandId, const juce::var& args);

    /** The track-level automation lane an automation command names. */
    juce::String automationTrackParam (const juce::String& target, const juce::String& param);

    /** The refusal for a run started from inside the assistant's own turn; `title` is the
        command's title as the user starts it. */
    juce::String ownTurnRunRefusal (const juce::String& key, const juce::String& title);

    /** The status line after an undo that left the engineer's later mix move in place. */
    juce::String agentMixUndoHint (const juce::String& undoneLabel);

    /** A copy of the arguments with "~" and "~/…" expanded to the home folder in the
        path-bearing properties ("path", "dir", "into", "file", "folder" and the text
        elements of "paths" and "files"). Names of tracks, markers and the like are never
        touched, even when they read "~". Arguments that are not an object come back as
        they are. */
    juce::var expandHome (const juce::var& args);
}
