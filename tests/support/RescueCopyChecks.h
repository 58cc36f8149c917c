#pragma once

// The rescue copies an open edit gives, as the session window and a headless session give
// them alike (daw/core/Recovery.h).
#include "daw/app/RescueSave.h"

#include "engine/model/Edit.h"

#include <gtest/gtest.h>

#include <functional>

namespace qtest::rescuecopies
{
    /** Checks the copies of a freshly opened project's edit saved as "session.tracktionedit"
        in `folder`: taken off the message thread before anything counted the edit's changes,
        none for an unchanged edit, a deep copy of a change with its version and places, and
        none once that version is on disk. `copy` is the fill under test (on the message
        thread or not), `version` the edit version it counts. Answers the last copy given. */
    inline rescuesave::Copy expectCopiesOfAChange (tracktion::engine::Edit& edit, const juce::File& folder,
                                                   const std::function<bool (bool onMessageThread, rescuesave::Copy&)>& copy,
                                                   const std::function<juce::int64()>& version)
    {
        edit.state.setProperty ("rescueMark", 0, nullptr);

        // Held in a signal handler before anything counted the edit's changes: the copy is
        // still taken, from that thread's view.
        rescuesave::Copy early;
        EXPECT_TRUE (copy (false, early));
        EXPECT_TRUE (early.tree.isEquivalentTo (edit.state));

        edit.resetChangedStatus();
        rescuesave::Copy none;
        EXPECT_FALSE (copy (true, none));

        const auto before = version();
        edit.state.setProperty ("rescueMark", 1, nullptr);
        EXPECT_EQ (version(), before + 1);

        rescuesave::Copy given;
        EXPECT_TRUE (copy (true, given));
        EXPECT_TRUE (given.tree.isEquivalentTo (edit.state));
        EXPECT_FALSE (given.tree == edit.state);   // a deep copy, not the live tree
        EXPECT_EQ (given.editName, "session.tracktionedit");
        EXPECT_EQ (given.inPlace, folder.getChildFile (".tmp_session"));
        EXPECT_EQ (given.project, folder);
        EXPECT_EQ (given.version, before + 1);
        EXPECT_FALSE (given.standing);

        // Once that version is on disk there is nothing more to give.
        if (given.writtenVersion != nullptr)
            given.writtenVersion->store (given.version);

        rescuesave::Copy again;
        EXPECT_FALSE (copy (true, again));
        return given;
    }
}
