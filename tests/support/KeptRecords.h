#pragma once

// What the tests of the snapshot's kept records share: the edit they start from (four MIDI
// tracks with an eq and two clips of one note each), the arguments as the commands take them,
// and a snapshot's text with its build counter left out.
#include "engine/io/JsonWriter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace qtest::keptrecords
{
    using Args = std::initializer_list<std::pair<const char*, juce::var>>;

    /** The arguments as an object. */
    inline juce::var argsOf (Args args)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [name, value] : args)
            o->setProperty (name, value);

        return juce::var (o);
    }

    /** The brain's line for a snapshot, with "seq" (it counts builds) written as 0. */
    inline juce::String lineOf (juce::var snapshot)
    {
        if (auto* o = snapshot.getDynamicObject())
            o->setProperty ("seq", 0);

        return tracktion::engine::json::toString (snapshot, true, 15);
    }

    /** Runs the commands that make the starting edit: "Keys 1" … "Keys 4", each a MIDI track
        with a synth and an eq, and two clips of one note each. */
    inline void makeStartingEdit (const std::function<void (const char* key, Args args)>& run)
    {
        for (int t = 0; t < 4; ++t)
        {
            const auto name = "Keys " + juce::String (t + 1);
            run ("track.add_midi", { { "name", name }, { "instrument", "synth" } });
            run ("device.add", { { "track", name }, { "type", "eq" } });

            for (int c = 0; c < 2; ++c)
            {
                run ("midi.add_clip", { { "track", name }, { "start_s", c * 4.0 }, { "length_s", 2.0 } });
                run ("midi.add_note", { { "track", name }, { "clip", c }, { "pitch", 60 + t }, { "start_beat", 0.5 } });
            }
        }
    }
}
