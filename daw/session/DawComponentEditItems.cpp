// Opening another edit of the project's library in the window (the switch's own steps are
// in DawComponentEditSwitch.cpp).
#include "daw/window/DawComponent.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/project/EditSwitch.h"
#include "daw/session/DawOpenReports.h"
#include "daw/timeline/ArrangeView.h"

namespace te = tracktion::engine;

juce::var DawComponent::openEditItem (const te::ProjectItem::Ptr& item)
{
    auto* done = new juce::DynamicObject();
    done->setProperty ("ok", true);
    // The var takes over the reply object at once, so the early returns below release it.
    const juce::var ok (done);

    if (item == nullptr || ! item->isEdit())
        return dawcmd::failReply ("not an edit");

    if (edit != nullptr && edit->getProjectItemID() == item->getID())
        return ok;

    // Asked before the recording is stopped and the edit saved, so a refusal comes before either
    // step.
    if (const auto refused = dawcore::editswitch::refusal (*session); ! refused.isVoid())
        return refused;

    finishRollingRecording();

    if (launcherCapture || ! captureRuns.empty())
        finishLauncherCapture();

    // Recording and launcher capture are ended before this save; if it fails, the old edit stays
    // open.
    if (edit != nullptr && ! saveSession())
        return dawcore::editswitch::saveFailed (statusText);

    const auto file = item->getSourceFile();
    bool fresh = false;
    std::vector<dawsession::FreezeSaid> freezes;
    // The other edit is loaded while the old one is still in place, so a failed load returns
    // without having left it.
    auto next = loadEditForSwitch (file, fresh, freezes);

    if (next == nullptr)
        return dawcore::editswitch::loadFailed (file);

    leaveEditForSwitch();

    if (fresh)
        dawsession::makeFreshEditTrackless (*next);

    // Ownership of the loaded edit passes to the window here, and `next` is empty afterwards, so
    // the fresh edit has to be made trackless before this.
    enterEditForSwitch (std::move (next), item, file, std::move (freezes));

    // No capture preview crosses into the other edit.
    if (arrangeView != nullptr)
        arrangeView->setSessionCapturePreview ({}, false);

    return ok;
}
