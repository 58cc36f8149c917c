#pragma once

#include "engine/model/UIBehaviour.h"

#include <functional>

namespace dawsession
{
    /** The engine's interface hooks for a session window: warnings go to the window's
        status line once it installed a receiver, the focused edit is the window's, and long
        jobs run on a worker thread while the message loop keeps running. */
    class DawUIBehaviour : public tracktion::engine::UIBehaviour
    {
    public:
        DawUIBehaviour() = default;
        ~DawUIBehaviour() override = default;

        /** Given the running job's progress (0 to 1); answers true to cancel the job. */
        std::function<bool (float)> onTaskProgress;

        /** Receives warnings; without one they take the engine's default route. */
        std::function<void (const juce::String&)> onWarning;

        /** The window's current edit (not owned), null until the window loaded one. */
        tracktion::engine::Edit* focusedEdit = nullptr;

        tracktion::engine::Edit* getCurrentlyFocusedEdit() override  { return focusedEdit; }
        tracktion::engine::Edit* getLastFocusedEdit() override       { return focusedEdit; }

        void showWarningMessage (const juce::String&) override;

        /** Runs the job to its end on a "daw-task" thread, running the message loop in
            10 ms slices meanwhile; returns when the job has ended or was cancelled. */
        void runTaskWithProgressBar (tracktion::engine::ThreadPoolJobWithProgress&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (DawUIBehaviour)
    };
}
