// What the import that made a project left out or changed, as the project's opening says it.
#include "daw/core/project/ImportReport.h"

#include "daw/session/DawprojectImport.h"

namespace dawcore::importreport
{
juce::String Kept::notice() const
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const auto count = juce::String (lines.size()) + (lines.size() == 1 ? " thing" : " things");
    return "Imported " + source + dash + count + " left out or changed: " + lines.joinIntoString ("; ");
}

std::optional<Kept> read (const juce::File& projectFolder)
{
    Kept kept;

    if (! dawsession::readImportReport (projectFolder, kept.source, kept.lines))
        return std::nullopt;

    return kept;
}
}
