#include "PelvaronDawApplication.h"
#include "MainWindow.h"

#include "daw/core/project/QuitReview.h"
#include "daw/look/Alerts.h"
#include "daw/window/DawComponent.h"

struct PelvaronDawApplication::UnsavedReview
{
    std::vector<juce::Component::SafePointer<DawComponent>> windows;
    std::vector<int> answers;     // 1 save, 2 don't save
    juce::String label;
    std::function<void()> then;
    std::function<void (bool cancelled)> done;
};

void PelvaronDawApplication::askAboutRunningExport (const juce::String& verb, std::function<void()> then)
{
    bool exporting = false;
    for (auto& w : windows)
        exporting = exporting || dawcore::quitreview::exporting (w->getSession());

    if (! exporting)
    {
        then();
        return;
    }

    dawalerts::show ("Export in progress", "An export is still rendering. " + verb + " anyway and cancel it?",
                     juce::MessageBoxIconType::QuestionIcon,
                     { { "Keep Exporting", 0, dawalerts::Key::escapeKey }, { verb + " Anyway", 1, dawalerts::Key::returnKey } },
                     mainWindow.get(), [then] (int result)
    {
        if (result == 1)
            then();
    });
}

void PelvaronDawApplication::confirmSaveThen (const juce::String& label, std::function<void()> then, bool honourDeclines)
{
    // Exports stop first and give back what they borrowed; one that does not stop in time
    // keeps its borrow and the flow goes on.
    for (auto& w : windows)
        dawcore::quitreview::stopExport (w->getSession(), DawComponent::workerJoinMs);

    // Recordings stop keeping their takes, slot takes land and launcher captures finish,
    // before any question: a cancelled review does not undo them.
    for (auto& w : windows)
    {
        w->finishRollingRecording();

        if (w->launcherCapture)
            w->finishLauncherCapture();
    }

    auto review = std::make_shared<UnsavedReview>();

    for (auto& w : windows)
        if (dawcore::quitreview::asks (w->getSession(), honourDeclines))
            review->windows.emplace_back (w.get());

    if (review->windows.empty())
    {
        then();
        return;
    }

    if (reviewInProgress)
        return;

    reviewInProgress = true;
    review->label = label;
    review->then = std::move (then);

    juce::WeakReference<PelvaronDawApplication> app (this);
    std::weak_ptr<UnsavedReview> weakReview (review);

    review->done = [app, weakReview] (bool cancelled)
    {
        auto r = weakReview.lock();

        if (app == nullptr || r == nullptr)
            return;

        app->reviewInProgress = false;

        if (cancelled)
            return;

        juce::StringArray failed;

        for (size_t i = 0; i < r->windows.size(); ++i)
            if (auto* w = r->windows[i].getComponent())
                if (r->answers[i] == 1 && ! dawcore::quitreview::saveAnswered (w->getSession()))
                    failed.add (w->getProjectFolder().getFileName());

        if (! failed.isEmpty())
        {
            dawalerts::show ("Could not save", dawcore::quitreview::couldNotSave (failed),
                             juce::MessageBoxIconType::WarningIcon, { { "OK", 0, dawalerts::Key::returnKey } },
                             app->mainWindow.get());
            return;
        }

        for (size_t i = 0; i < r->windows.size(); ++i)
            if (auto* w = r->windows[i].getComponent())
                if (r->answers[i] == 2 && w->getEdit() != nullptr && w->getEdit()->hasChangedSinceSaved())
                    w->declineUnsavedChanges();

        r->then();
    };

    askAboutNextProject (review);
}

void PelvaronDawApplication::askAboutNextProject (std::shared_ptr<UnsavedReview> review)
{
    for (;;)
    {
        const auto i = review->answers.size();
        const auto n = review->windows.size();

        if (i == n)
        {
            review->done (false);
            return;
        }

        auto* window = review->windows[i].getComponent();

        if (window == nullptr)
        {
            review->answers.push_back (2);
            continue;
        }

        const auto text = dawcore::quitreview::question (window->getProjectFolder().getFileName(), review->label, (int) i + 1,
                                                         (int) n);

        juce::WeakReference<PelvaronDawApplication> app (this);

        dawalerts::show ("Unsaved changes", text, juce::MessageBoxIconType::QuestionIcon,
                         { { "Save", 1, dawalerts::Key::returnKey }, { "Don't Save", 2, dawalerts::Key::none },
                           { "Cancel", 0, dawalerts::Key::escapeKey } },
                         mainWindow.get(), [app, review] (int result)
        {
            if (result == 0)
            {
                review->done (true);
                return;
            }

            review->answers.push_back (result);

            if (app != nullptr)
                app->askAboutNextProject (review);
        });
        return;
    }
}
