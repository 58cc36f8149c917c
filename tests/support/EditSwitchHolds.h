#pragma once

// What holds an open edit through a switch, as the window's and the headless session's tests
// arrange it: each hold set up, the switch refused with its line, the hold let go, and what
// must still stand checked.
#include "engine/model/Edit.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace qtest::editholds
{
    /** A hold on the open edit: how it is set up and let go, and the refusal it gives. */
    struct Hold
    {
        const char* name;
        std::function<void()> arrange, undo;
        juce::String error;
    };

    /** The edit rendering (a render status held on it in `render`) as a hold. */
    inline Hold editRendering (const char* name, tracktion::engine::Edit& edit,
                               std::unique_ptr<tracktion::engine::Edit::ScopedRenderStatus>& render)
    {
        return { name, [&edit, &render] { render = std::make_unique<tracktion::engine::Edit::ScopedRenderStatus> (edit, false); },
                 [&render] { render.reset(); }, "can't switch edits while a track is freezing" };
    }

    /** For each hold in turn: set up, the switch `trySwitch` makes is refused with the hold's
        line, the hold let go, then `stillOpen` checks what the refusal kept. */
    inline void expectEachRefuses (const std::vector<Hold>& holds, const std::function<juce::var()>& trySwitch,
                                   const std::function<void (const char* name)>& stillOpen)
    {
        for (const auto& hold : holds)
        {
            hold.arrange();
            const auto reply = trySwitch();
            EXPECT_FALSE ((bool) reply["ok"]) << hold.name << ": " << juce::JSON::toString (reply);
            EXPECT_EQ (reply["error"].toString(), hold.error) << hold.name;
            hold.undo();
            stillOpen (hold.name);
        }
    }
}
