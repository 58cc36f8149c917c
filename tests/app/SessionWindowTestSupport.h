#pragma once

#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/MessageLoop.h"

namespace session_window_test
{
    /** A window on the folder whose edit holds audio tracks of these names, each with its
        chain in the window's node map. */
    inline std::unique_ptr<DawComponent> openWithTracks (const juce::File& folder, const juce::StringArray& names)
    {
        auto w = std::make_unique<DawComponent> (folder);
        qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000);   // the opening's posted settle has run
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (names.size());

        for (int i = 0; i < names.size(); ++i)
            tracktion::engine::getAudioTracks (edit)[i]->setName (names[i]);

        w->trackedNodes = dawsession::insertTrackedNodes (edit, names);
        return w;
    }
}
