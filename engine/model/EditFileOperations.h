#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class Edit;

/** Saving an edit: to its own file, to another file, and to its temporary version
    (".tmp_" and the file's name without extension, beside it) that recovery reads. */
class EditFileOperations
{
public:
    explicit EditFileOperations (Edit&);
    ~EditFileOperations();

    /** Saves to the edit's file when it changed (or when forced); answers success. A
        successful save clears the edit's changed state. */
    bool save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool offerToDiscardChanges);
    /** Saves to another file; an existing file is only overwritten when asked. The
        edit's own file and changed state are left as they are. */
    bool saveAs (const juce::File&, bool forceOverwriteExisting);
    /** Writes the temporary version when the edit changed since it was saved (or when
        forced); the edit stays unsaved. */
    bool saveTempVersion (bool forceSaveEvenIfUnchanged);
    /** Deletes the temporary version. */
    void deleteTempVersion();

    juce::File getEditFile() const;
    /** ".tmp_" followed by the file's name without extension, in the same folder:
        "session.tracktionedit" gives ".tmp_session". None for no file. */
    static juce::File getTempVersionOfEditFile (const juce::File&);
    juce::File getTempVersionFile() const       { return getTempVersionOfEditFile (getEditFile()); }

    /** Writes a tree as the edit file's XML through the careful replacer: the file is
        replaced only once the whole text is on disk. On failure `whyNot` (when given)
        says what failed. */
    static bool writeValueTreeToFile (const juce::ValueTree&, const juce::File&, juce::String* whyNot = nullptr);

    /** The edit root's "qorSaveStamp": a new one is set on the edit before each save and
        written with it, so the edit file and every temporary version made after it carry
        the same stamp, and a later save carries another. Whether a recovery copy holds
        work newer than its edit file is read from these, not from file times (a clock
        that steps back makes those lie). */
    static const juce::Identifier saveStampId;

    /** The save stamp a file's root holds (XML or the binary tree form); empty when it
        holds none or does not read. Reads only the root's start tag of an XML file. */
    static juce::String readSaveStamp (const juce::File&);

    /** What the last save, save-as or temporary version failed on ("the disk is full — …");
        empty after one that succeeded. */
    juce::String getLastError() const           { return lastError; }

private:
    Edit& edit;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (EditFileOperations)
};

} // namespace tracktion::engine
