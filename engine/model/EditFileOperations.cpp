#include "EditFileOperations.h"
#include "Edit.h"
#include "../io/FileReplace.h"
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

bool EditFileOperations::writeValueTreeToFile (const juce::ValueTree& v, const juce::File& f, juce::String* whyNot)
{
    auto answer = [whyNot] (bool ok, const juce::String& error)
    {
        if (whyNot != nullptr)
            *whyNot = error;
        return ok;
    };

    if (f == juce::File())
        return answer (false, "the edit has no file");

    auto xml = v.createXml();
    if (xml == nullptr)
        return answer (false, "the edit could not be put into words");

    // Written beside the target, checked and synced, then moved over it: a failed write
    // never leaves half a file.
    const auto outcome = filereplace::replace (f, [&] (juce::OutputStream& out)
    {
        tracktion::engine::xml::writeTo (*xml, out);
        return true;
    });

    return answer (outcome.ok, outcome.error);
}

bool EditFileOperations::save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool)
{
    auto file = getEditFile();
    lastError.clear();
    if (file == juce::File())
    {
        lastError = "the edit has no file";
        return false;
    }

    if (! forceSaveEvenIfNotModified && ! edit.hasChangedSinceSaved() && file.existsAsFile())
        return true;

    edit.flushState();
    auto changesBefore = edit.getChangeCount();

    if (! writeValueTreeToFile (edit.state, file, &lastError))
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
    return writeValueTreeToFile (edit.state, f, &lastError);
}

bool EditFileOperations::saveTempVersion (bool forceSaveEvenIfUnchanged)
{
    if (! forceSaveEvenIfUnchanged && ! edit.hasChangedSinceSaved())
        return false;

    auto temp = getTempVersionFile();
    if (temp == juce::File())
        return false;

    edit.flushState();
    return writeValueTreeToFile (edit.state, temp, &lastError);
}

void EditFileOperations::deleteTempVersion()
{
    auto temp = getTempVersionFile();
    if (temp.existsAsFile())
        temp.deleteFile();
}

} // namespace tracktion::engine
