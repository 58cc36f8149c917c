#pragma once

#include "daw/content/SoundFactoryRecords.h"

#include "engine/model/Edit.h"

#include <memory>

namespace tracktion::engine { class AudioTrack; class Engine; }

namespace soundfactory
{
    /** One throw-away edit that plays one planned sound: made and freed on the message
        thread, rendered on the factory thread in between. Shared between the render and the
        calls it hands to the message thread; deleting the edit deletes its track. */
    struct Built
    {
        std::unique_ptr<tracktion::engine::Edit> edit;
        /** The track that plays the sound; set only when building succeeded. */
        tracktion::engine::AudioTrack* track = nullptr;
        double startS = 0.0;
        double endS = 0.0;
        /** Cut the quiet end of the rendered file (one-shots). */
        bool trimTail = false;
        /** Why the edit could not be built. */
        juce::String error;
        /** The synth's patch after building, when the plan asked for it. */
        juce::var patch;
    };

    /** An empty edit of the engine with a new id and 30 undo levels; null when none was made. */
    std::unique_ptr<tracktion::engine::Edit> emptyEdit (tracktion::engine::Engine& engine);

    /** Message thread: builds the plan's scratch edit on the engine into `built` (a former
        edit of it is deleted first); on a failure `built.error` says why. */
    void buildScratch (tracktion::engine::Engine& engine, const Plan& plan, Built& built);
}
