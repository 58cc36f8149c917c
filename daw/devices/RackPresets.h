#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/racks/RackType.h"

namespace tracktion::engine
{
class Edit;
}

/** The user's rack presets: one ".qrack" file per preset (the XML of a whole rack type,
    CR LF line ends) in a folder shared by every project. Message thread. */
namespace dawrack
{
    /** "RackPresets" in the program's folder of the user's application data (it need not
        exist). */
    juce::File presetDir();
    /** The file of the preset of that name (made legal as a file name) in the folder; it
        need not exist. */
    juce::File presetFile (const juce::String& name);
    /** The names of the "*.qrack" files directly in the folder, without the extension, in
        natural order ignoring case ("Kit 2" before "Kit 10"); empty without the folder. */
    juce::StringArray presetNames();
    /** Writes the rack's whole state to the preset file of the name (an existing one is
        replaced); false for a name that is blank or when the write fails. */
    bool savePreset (tracktion::engine::RackType&, const juce::String& name);
    /** A new rack type of the edit read from the preset, with fresh ids, a unique name and
        its chains normalised; none when the file cannot be read, is not a rack, or holds a
        rack anywhere inside it (racks do not nest). */
    tracktion::engine::RackType::Ptr loadPreset (tracktion::engine::Edit&, const juce::String& name);
    /** The names of the hosted plug-ins the preset holds, each once, in document order;
        empty when the file cannot be read. */
    juce::StringArray presetHostedNames (const juce::String& name);
}
