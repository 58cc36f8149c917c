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

/** The automation of a DAWproject file's arrangement in the new project: points on a
    channel's volume become the fader's lane in the track's chain, points on its pan the
    track's pan curve, each with its interpolation (a held point holds until the next). What
    has no place here (mute, device parameters) is named in the report. */
namespace dawsession
{
    void bringDawprojectAutomation (tracktion::engine::Edit&, const juce::XmlElement& project,
                                    const tracktion::engine::dawproject::ImportReport& read,
                                    DawprojectImportReport&);
}
