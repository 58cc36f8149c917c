// Group gestures run their followers inside one mouse event. On an edit of 400 tracks with
// every strip selected, against one 60 Hz frame: one step of a fader group drag (every
// follower writes its level and reports its co-edit), one mute click fanned out over the
// selection, and the track menu's build for a selection of 400.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/TempHome.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mixer_answers_bench
{
    namespace te = tracktion::engine;
    constexpr int trackCount = 400;
    constexpr double frameMs = 1000.0 / 60.0;

    struct Window
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        juce::StringArray names;
        int steps = 0;
        bool muted = false;
        ChannelStrip* first = nullptr;   // the strip of the bench's first track (the window adds the master's own)
    };

    Window& window()
    {
        static Window s;
        return s;
    }

    void openWindow()
    {
        auto& s = window();

        if (s.w != nullptr)
            return;

        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        auto& edit = *s.w->getEdit();
        edit.ensureNumberOfAudioTracks (trackCount);

        for (int i = 0; i < trackCount; ++i)
        {
            s.names.add ("Track " + juce::String (i + 1));
            te::getAudioTracks (edit)[i]->setName (s.names[i]);
        }

        s.w->trackedNodes = dawsession::insertTrackedNodes (edit, s.names);

        for (const auto& name : s.names)
        {
            auto* t = s.w->trackByExactName (name);
            const auto found = s.w->trackedNodes.find (name);

            if (t == nullptr || found == s.w->trackedNodes.end() || found->second == nullptr)
                throw std::runtime_error ("the edit did not take its tracks");

            auto* strip = s.w->strips.add (new ChannelStrip (t, name, name, t->getVolumePlugin(), true,
                                                             PelPalette::trackColour (name.hashCode()), found->second));
            s.w->installStripAnswers (*strip);
            strip->setBounds (0, 0, ChannelStrip::stripWidth (1, false), 520);
            strip->fader.setValue (-20.0, juce::dontSendNotification);
        }

        s.w->selectedTrackNames = s.names;

        for (auto* strip : s.w->strips)
            if (strip->key == s.names[0])
                s.first = strip;
    }

    void closeWindow()
    {
        auto& s = window();
        s.w.reset();
        s.home.reset();
        s.names.clear();
        s.first = nullptr;
    }

    // One move of the hand on the first strip's fader: every other strip follows.
    void beginDrag()
    {
        openWindow();
        auto& s = window();
        s.w->beginStripGroupDrag (s.first, false);

        if (s.w->stripGroupDrag.size() != (size_t) trackCount - 1)
            throw std::runtime_error ("the group drag did not take the selection");
    }

    void dragStep()
    {
        auto& s = window();
        const double value = -20.0 + (++s.steps % 2 == 0 ? 6.0 : 3.0);
        auto* first = s.first;
        first->fader.setValue (value, juce::dontSendNotification);
        s.w->applyStripGroupDrag (first, false, value);

        auto* last = s.w->strips.getLast();
        const auto lastGain = s.w->trackedNodes.at (last->key)->getStemGainDb();

        if (std::abs (last->fader.getValue() - value) > 1.0e-9 || std::abs (lastGain - (float) value) > 1.0e-3f)
            throw std::runtime_error ("a follower did not write its level");
    }

    void endDrag()
    {
        window().w->endStripGroupDrag();
    }

    void muteClick()
    {
        auto& s = window();
        s.muted = ! s.muted;
        s.first->onMute (s.muted);

        if (s.w->trackByExactName (s.names[trackCount - 1])->isMuted (false) != s.muted)
            throw std::runtime_error ("the mute did not reach the whole selection");
    }

    void buildMenu()
    {
        auto& s = window();
        std::function<void (int)> choose;
        const auto menu = s.w->buildTrackMenu (s.names[0], true, choose);
        bool counted = false;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            counted = counted || it.getItem().text == "Delete 400 tracks";

        if (! counted || choose == nullptr)
            throw std::runtime_error ("the menu did not count the selection");
    }

    const bool registered = []
    {
        benchcmp::Comparison drag { "mixer_answers_group_drag_step_400_selected", beginDrag, dragStep, {}, 9 };
        drag.peerReportedMs = [] { return frameMs; };
        drag.tearDown = endDrag;
        drag.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        drag.figures = [] (double ms, double)
        {
            std::printf ("mixer_answers_group_drag_step_400_selected.frames %.4f\n", ms / frameMs);
        };
        benchcmp::add (std::move (drag));

        benchcmp::Comparison mute { "mixer_answers_mute_fan_out_400_selected", openWindow, muteClick, {}, 9 };
        mute.peerReportedMs = [] { return frameMs; };
        mute.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        mute.figures = [] (double ms, double)
        {
            std::printf ("mixer_answers_mute_fan_out_400_selected.frames %.4f\n", ms / frameMs);
        };
        benchcmp::add (std::move (mute));

        benchcmp::Comparison menu { "mixer_answers_track_menu_400_selected", openWindow, buildMenu, {}, 9 };
        menu.peerReportedMs = [] { return frameMs; };
        menu.tearDown = closeWindow;
        menu.budgetOnly = "against one 60 Hz frame (16.7 ms)";
        menu.figures = [] (double ms, double)
        {
            std::printf ("mixer_answers_track_menu_400_selected.frames %.4f\n", ms / frameMs);
        };
        benchcmp::add (std::move (menu));
        return true;
    }();
}
