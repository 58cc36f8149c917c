// What the import that made the project left out, in front of the user in the project's own
// window: the status line holds it and a card lists it whole until the card is closed.
#include "daw/window/DawComponent.h"

#include "daw/core/project/ImportReport.h"
#include "daw/session/DawprojectImport.h"
#include "daw/window/ImportReportCard.h"

void DawComponent::showImportReportIfKept()
{
    const auto kept = dawcore::importreport::read (projectFolder);

    if (! kept.has_value())
        return;

    // The status line holds it in place of passing texts until the card is closed (a click
    // elsewhere does not let it go), and says the whole list.
    heldNotice = kept->notice();
    feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + heldNotice);

    importReportCard = std::make_unique<ImportReportCard> ("What the import of " + kept->source + " left out or changed", kept->lines);
    importReportCard->onClose = [weak = weakSelf]
    {
        // Posted: the card's own button is inside the call.
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* window = weak.get())
                window->closeImportReport();
        });
    };
    addAndMakeVisible (*importReportCard);
    importReportCard->parentSizeChanged();
    importReportCard->toFront (false);
    repaint();
}

void DawComponent::closeImportReport()
{
    if (importReportCard == nullptr)
        return;

    importReportCard.reset();
    dawsession::importReportFile (projectFolder).deleteFile();

    if (heldNotice.isNotEmpty() && heldNoticeWatch.onDown == nullptr)
        heldNotice.clear();

    repaint();
}
