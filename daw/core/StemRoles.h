#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What a track is mixed as by the engineer (its stem's role: "vocal", "drums" …): the
        roles offered, the one the brain last knew of a track (`MixResultState::stemRoles`) and
        the user's choice of one. Message thread. */
    namespace stemroles
    {
        /** The roles a track may be given, in the order they are offered. */
        const juce::StringArray& words();

        /** The role the brain knows the track by; empty for none. */
        juce::String roleOf (Session&, const juce::String& id);

        /** The id as a line names it: a bus's or a return's name without its prefix. */
        juce::String displayName (const juce::String& id);

        /** The user gives the track the role `word`: told to the brain as the user's co-edit
            and kept as the role the brain knows it by. Answers the line that says so
            ("Vox — role: vocal (what the engineer mixes it as)"); a word that is no role, or
            no id, sets nothing and answers empty. */
        juce::String choose (Session&, const juce::String& id, const juce::String& word);
    }
}
