// Another project on disk, seen through the brain (the session's: daw/core/project/ProjectImport.cpp):
// what the window shows of a look into it and of an import, and the track renames the brain
// still has to hear of.

#include "daw/agent/BrainParams.h"
#include "daw/core/project/ProjectImport.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"

void DawComponent::showPeekedProject (const juce::var& answer, const juce::String& lastError)
{
    dawcore::projectimport::showPeeked (*session, answer, lastError);
}

void DawComponent::addImportedStem (const juce::var& answer, const juce::String& colourText)
{
    dawcore::projectimport::addImportedStem (*session, answer, colourText);
}

void DawComponent::projectPeeked (const juce::String& name, const juce::File& dir, const std::vector<PeekedTrack>& tracks,
                                  const juce::String& line)
{
    if (name.isNotEmpty() && browser != nullptr)
    {
        std::vector<FileBrowserPanel::PeekTrack> listed;

        for (const auto& track : tracks)
            listed.push_back ({ track.stem, track.devices, track.file });

        browser->setPeekProject (name, dir, std::move (listed));
    }

    setStatusBar (line);
    repaint();
}

juce::uint32 DawComponent::paletteColour (int index) const
{
    return PelPalette::trackColour (index).getARGB();
}

void DawComponent::importAnswered (const juce::var& answer, const juce::String& summary)
{
    applyChainsAndReadout (answer, summary, false, false, 0, {});
}

//==============================================================================
void DawComponent::drainPendingRenames (int limitMs)
{
    session->errands().drainPendingRenames (limitMs);
}
