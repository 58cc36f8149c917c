// Track colours in the session window: the session recolours (a lane alone, a group bus with
// every lane of its group, as one undoable step), and the window refreshes whatever shows the
// colours.
#include "daw/session/DawTrackVerbs.h"
#include "daw/window/DawComponent.h"

#include "daw/core/ChannelOps.h"
#include "daw/timeline/ArrangeView.h"

juce::StringArray dawsession::groupFamilyNames (DawComponent& window, const juce::String& name)
{
    auto* edit = window.getEdit();
    return edit != nullptr ? dawcore::channelops::groupFamilyNames (*edit, name) : juce::StringArray();
}

void dawsession::recolourTrack (DawComponent& window, const juce::String& name, juce::Colour colour, bool openTransaction)
{
    dawcore::channelops::recolourTrack (window.getSession(), name, colour, openTransaction);
}

void dawsession::recolourRepaint (DawComponent& window)
{
    if (window.arrangeView != nullptr)
        window.arrangeView->repaint();

    window.resized();
    window.repaint();
}
