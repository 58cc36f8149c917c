#pragma once

#include "tests/app/AppMidiWindowFixture.h"

#include "engine/model/clips/MidiClip.h"

/** A 1400 x 900 session window on the project folder, with the tracks "Vox" (audio) and
    "Keys" (MIDI) and its track views built; null when it opened no edit. */
inline std::unique_ptr<DawComponent> openVoxAndKeysWindow (const juce::File& folder, tracktion::engine::AudioTrack*& vox,
                                                           tracktion::engine::AudioTrack*& keys)
{
    auto w = std::make_unique<DawComponent> (folder);
    qtest::pumpUntil ([&] { return w->getEdit() == nullptr || w->session->loadSettled(); }, 10000);   // the posted settle
    if (w->getEdit() == nullptr)
        return nullptr;
    w->setSize (1400, 900);
    keepOnlyVoxAndKeys (*w, vox, keys);
    w->buildTrackUI();
    return w;
}

/** The window of `openVoxAndKeysWindow`, for the note editors' window tests. */
class AppNoteEditorWindowTest : public AppMidiWindowTest
{
protected:
    tracktion::engine::AudioTrack* vox = nullptr;
    tracktion::engine::AudioTrack* keys = nullptr;

    void SetUp() override
    {
        AppMidiWindowTest::SetUp();
        w = openVoxAndKeysWindow (folderInHome ("Song"), vox, keys);
        ASSERT_NE (w, nullptr);
    }

    /** A new MIDI clip on "Keys" at the selection (which opens it in the piano roll). */
    tracktion::engine::MidiClip* insertOnKeys()
    {
        EXPECT_TRUE ((bool) run ("track.select", R"({"track":"Keys"})")["ok"]);
        const auto reply = run ("midi.insert_at_selection", "{}");
        EXPECT_TRUE ((bool) reply["ok"]) << errorOf (reply);
        return keys->getClips().isEmpty() ? nullptr : dynamic_cast<tracktion::engine::MidiClip*> (keys->getClips().getLast());
    }
};
