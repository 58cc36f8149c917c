#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

namespace tracktion::engine { class Edit; class AudioTrack; }

namespace dawcore
{
    /** How the session finds its tracks and channels by id and name, from the edit alone
        (never from what a view has built). An id is a track's name: a plain lane by its
        name, a bus as "bus:<name>", a return as "return:<name>"; "sink:null" names the null
        sink, which no lookup finds. Where names repeat, the first track in edit order (those
        inside folders included) answers.

        While a Scope is alive the lookups by exact name and the return ids come from an index
        made when it began, for the many lookups of one rebuild or layout during which the
        tracks stay as they are. Message thread. */
    class TrackIndex
    {
    public:
        /** What the lookups resolve on: the open edit, or null when there is none. */
        using EditSource = std::function<tracktion::engine::Edit* ()>;

        explicit TrackIndex (EditSource editSource);

        /** The open edit, or null. */
        tracktion::engine::Edit* edit() const;

        /** The first audio track named exactly `name` (letter case counts), buses and
            returns included; null for "sink:null", an unknown name or without an edit. */
        tracktion::engine::AudioTrack* trackByExactName (const juce::String& name) const;

        /** The plain track an id names: never a bus, a return or the null sink ("bus:…",
            "return:…" and "sink:null" answer null); null when none or without an edit. */
        tracktion::engine::AudioTrack* trackById (const juce::String& id) const;

        /** The plain track an id names (trackById), else the bus or return it names in
            full ("bus:<name>", "return:<name>"); never the null sink. */
        tracktion::engine::AudioTrack* channelById (const juce::String& id) const;

        /** The track whose colour a name sets: a plain track by its exact name; null for
            "master" (the master has no track), a bus, a return and the null sink. */
        tracktion::engine::AudioTrack* colourableTrackByName (const juce::String& name) const;

        /** The edit's returns by name (the text after "return:"), in edit order; empty
            without an edit. */
        juce::StringArray returnIds() const;

        /** An index is held (a Scope is alive and there is an edit). */
        bool isIndexed() const noexcept   { return index != nullptr; }

        /** While alive, the lookups by exact name and the return ids use an index of the
            tracks as they stand. It is made when none is held already (and there is an
            edit), and dropped by the scope that made it, so scopes nest. */
        class Scope
        {
        public:
            explicit Scope (TrackIndex&);
            ~Scope();

        private:
            TrackIndex& owner;
            bool made = false;
            JUCE_DECLARE_NON_COPYABLE (Scope)
        };

    private:
        EditSource editSource;
        /** The first track of each exact name (the null sink left out), while a Scope holds it. */
        std::unique_ptr<std::map<juce::String, tracktion::engine::AudioTrack*>> index;
        /** With the index: the return ids in edit order. */
        juce::StringArray indexedReturnIds;

        JUCE_DECLARE_NON_COPYABLE (TrackIndex)
    };
}
