#pragma once

#include "daw/session/DawprojectImport.h"
#include "engine/io/dawproject/DAWproject.h"

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** The mixing structure of a DAWproject file in the new project: effect channels become
    returns fed by the channels' sends (before or after the fader, at their levels), group
    tracks become buses with their members routed in, and each track keeps its solo and
    takes the palette colour nearest its own. */
namespace dawsession
{
    /** Works on the tracks the read made for the project's tracks and channels, after they
        have their chains; returns and buses take the names the workstation gives them
        ("return:" and "bus:" before the track's name). A folder's own track is its bus, its
        members (and the channels whose destination names it) play into it, and a bus inside
        another bus plays into that one. */
    void bringDawprojectStructure (tracktion::engine::Edit&, const juce::XmlElement& project,
                                   const tracktion::engine::dawproject::ImportReport& read,
                                   DawprojectImportReport&);

    /** The swatch of the palette nearest a colour. */
    juce::Colour nearestPaletteColour (juce::Colour);
}
