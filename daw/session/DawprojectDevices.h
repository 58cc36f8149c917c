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

/** The devices of a DAWproject file's channels in the new project: the format's built-in
    equaliser, compressor, limiter and gate become the chain's own devices with the same
    settings in the same order; plug-ins are hosted when one of the same format and name is
    installed here. What cannot come in is named in the report. */
namespace dawsession
{
    /** Brings each channel's devices into the chain of the track made for it (the master
        channel's into the master's chain), as the read found the channels' tracks; a hosted
        VST3 plug-in's state file is read from the archive. */
    void bringDawprojectDevices (tracktion::engine::Edit&, const juce::XmlElement& project,
                                 const tracktion::engine::dawproject::ImportReport& read,
                                 const juce::File& archive, DawprojectImportReport&);

    /** A parameter element's value in the unit asked for ("decibel", "ms", "hertz", "linear",
        "ratio"), converted from the unit the element states; the fallback when it has none,
        when its value is not a number or when the units do not meet. */
    double dawprojectParameterValue (const juce::XmlElement* parameter, const juce::String& wanted, double fallback);
}
