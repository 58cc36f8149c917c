#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The user's track selection and focus, held by the session (`Session::selection`): what
        a command that names no track acts on, and what the views show selected. The session
        window's selection is this one. Message thread. */
    struct TrackSelection
    {
        /** The ids of the selected tracks, groups, returns or VCAs, in the order they were
            picked. */
        juce::StringArray selected;
        /** Where a range of the selection starts. */
        juce::String anchor;
        /** The selection as a modified click on a clip left it (empty when tracks were picked
            as tracks since). */
        juce::StringArray clipPicked;
        /** The id of the track, group, return or master that has the focus. */
        juce::String focused;
    };

    /** The selection, its anchor and the focus name `newId` where they named `oldId` (a
        track, group or VCA renamed). */
    void followRename (TrackSelection&, const juce::String& oldId, const juce::String& newId);

    /** Selects the channel `id` alone (the clips' pick forgotten) with the anchor and the
        focus on it: the host hears selectionChanged while the old focus still stands, then
        the focus moves. */
    void selectTrack (Session&, const juce::String& id);

    /** The host brings the track into sight chosen (SessionHost::trackShown); where the host
        chose nothing (one that shows no views), the session chooses it itself (selectTrack). */
    void showChosen (Session&, const juce::String& id);

    /** Selects the rows `ids` together (the clips' pick forgotten) with the anchor on the
        first; when the focus is not among them the host hears selectionChanged while the old
        focus still stands, then the focus moves to the first. Nothing for no ids. */
    void selectRows (Session&, const juce::StringArray& ids);

    /** The ids of the track rows in the order the arrangement lists them: the host's when it
        shows rows, else the edit's, with the groups the host shows folded leaving out their
        members (returns and the sink never show). */
    juce::StringArray shownRows (Session&);

    /** The refusal of a selection of `id`: empty for "master", a VCA, a channel with a
        device chain and any track, bus or return the edit has; else the session's no-channel
        text. */
    juce::String selectionRefusal (Session&, const juce::String& id);
}
