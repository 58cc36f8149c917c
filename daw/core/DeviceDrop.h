#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** What a drop on a mixer strip or an arrangement lane runs on its track: a built-in device,
        a hosted plug-in or an instrument from the browser, or a device box dragged out of a
        chain, moved there (copied with Alt). The views read the drag; what it runs is read
        here, from the drag's description alone. */
    namespace devicedrop
    {
        /** Splits a device box's drag description, "peldevice:" + type + ":" + occurrence and
            optionally "|" + the source track. True when it yields a device type; the outputs
            are left alone for any other description. */
        bool parse (const juce::String& description, juce::String& type, int& occurrence, juce::String& fromTrack);

        /** What a drop asks for. */
        struct Drop
        {
            enum class Kind
            {
                none,        // not a drop of a device: nothing runs, nothing is said
                noTarget,    // dropped beside every track: the user is asked for one
                device,      // a built-in device from the browser (device.add, on the track focused first)
                plugin,      // a hosted plug-in from the browser (plugin.add)
                instrument,  // an instrument from the browser, swapped in (track.set_instrument)
                move         // a device box out of a chain (device.move_to_track)
            };

            Kind kind = Kind::none;
            /** The command's key and arguments (none for none and noTarget). */
            juce::String key;
            juce::var args;
            /** The instrument kind of an instrument drop ("drums", "sampler", "synth" …). */
            juce::String instrument;
        };

        /** The drop of `description` onto the track `target` (with Alt held: `copy`). */
        Drop read (const juce::String& description, const juce::String& target, bool copy);

        /** The arguments of track.set_instrument that swap the instrument `kind` onto the
            track from a view (a drop, the chain view's menu): a kit starts with the stock kit,
            so it sounds at once. */
        juce::var instrumentArgs (const juce::String& track, const juce::String& kind);

        /** The line a refused move shows: its error, else "could not move the device". */
        juce::String moveRefusal (const juce::var& reply);

        /** The line a drop beside every track shows. */
        const char* const noTargetLine = "Drop the device onto a track";
    }
}
