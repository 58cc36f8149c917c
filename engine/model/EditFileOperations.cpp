#include "EditFileOperations.h"
#include "Edit.h"
#include "../io/XmlWriter.h"

namespace tracktion::engine
{

EditFileOperations::EditFileOperations (Edit& e) : edit (e) {}
EditFileOperations::~EditFileOperations() = default;

juce::File EditFileOperations::getEditFile() const
{
    return edit.getEditFile();
}

juce::File EditFileOperations::getTempVersionOfEditFile (const juce::File& f)
{
    if (f == juce::File())
        return {};
    return f.getSiblingFile (".tmp_" + f.getFileNameWithoutExtension());
}

bool EditFileOperations::writeValueTreeToFile (const juce::ValueTree& v, const juce::File& f)
{
    auto xml = v.createXml();
    if (xml == nullptr || f == juce::File())
        return false;

    // Written beside the target and moved over it, so a failed write never leaves half a file.
    juce::TemporaryFile temp (f, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        tracktion::engine::xml::writeTo (*xml, out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool EditFileOperations::save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool)
{
    auto file = getEditFile();
    if (file == juce::File())
        return false;

    if (! forceSaveEvenIfNotModified && ! edit.hasChangedSinceSaved() && file.existsAsFile())
        return true;

    edit.flushState();
    auto changesBefore = edit.getChangeCount();

    if (! writeValueTreeToFile (edit.state, file))
    {
        if (warnOfFailure)
            edit.engine.getUIBehaviour().showWarningMessage (TRANS("Unable to save") + " " + file.getFullPathName());
        return false;
    }

    // Only what was written counts as saved.
    if (edit.getChangeCount() == changesBefore)
        edit.resetChangedStatus();
    deleteTempVersion();
    return true;
}

bool EditFileOperations::saveAs (const juce::File& f, bool forceOverwriteExisting)
{
    if (f.existsAsFile() && ! forceOverwriteExisting)
        return false;

    edit.flushState();
    return writeValueTreeToFile (edit.state, f);
}

bool EditFileOperations::saveTempVersion (bool forceSaveEvenIfUnchanged)
{
    if (! forceSaveEvenIfUnchanged && ! edit.hasChangedSinceSaved())
        return false;

    auto temp = getTempVersionFile();
    if (temp == juce::File())
        return false;

    edit.flushState();
    return writeValueTreeToFile (edit.state, temp);
}

void EditFileOperations::deleteTempVersion()
{
    auto temp = getTempVersionFile();
    if (temp.existsAsFile())
        temp.deleteFile();
}

} // namespace tracktion::engine
