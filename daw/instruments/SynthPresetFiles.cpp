/*
 * Saves, renames, moves and trashes user presets as files in the presets folder or a category
 * folder below it. Each operation refuses bad input first, then changes the disk, and refreshes
 * the preset list only after success. Problems come back as a message and an empty string means
 * done; the optional out ref is filled only in that case. Saving also stamps the synth, so it
 * counts as unedited against the new file.
 */
#include "SynthPresets.h"

#include "SynthPatch.h"
#include "daw/app/WholeFile.h"
#include "daw/platform/Trash.h"
#include "engine/io/JsonWriter.h"

namespace te = tracktion::engine;

namespace vessompresets
{
namespace preset_files_detail
{
    /** A user ref for a file that lies in the root or one of its category folders. */
    Ref userRef (const juce::File& file, const juce::String& name)
    {
        Ref r;
        r.user = true;
        r.name = name;
        r.file = file;
        // A file directly in the root keeps an empty category; one in a folder named Bass gets
        // "Bass".
        if (file.getParentDirectory() != userRoot())
            r.category = file.getParentDirectory().getFileName();
        return r;
    }

    juce::var fileObject (te::FourOscPlugin& synth, const Meta& meta)
    {
        juce::Array<juce::var> tags;
        for (auto& t : meta.tags)
            tags.add (t);

        auto* o = new juce::DynamicObject();
        o->setProperty ("quorvel", "vessom-preset");
        o->setProperty ("format", 1);
        o->setProperty ("author", meta.author);
        o->setProperty ("description", meta.description);
        o->setProperty ("tags", tags);
        // The patch is read from the live synth, so unsaved knob changes are included.
        o->setProperty ("patch", dawsession::synthPatchVar (synth));
        return juce::var (o);
    }

    /** Whether two paths name one file on the disk (links and letter case as the disk has them). */
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        return a.getLinkedTarget().getFullPathName() == b.getLinkedTarget().getFullPathName();
    }
}

using namespace preset_files_detail;

juce::String save (te::FourOscPlugin& synth, const juce::String& category, const juce::String& name,
                   bool overwrite, const Meta& meta, Ref* out)
{
    if (auto problem = nameProblem (name, false); problem.isNotEmpty())
        return problem;
    const bool inRoot = category.trim().isEmpty();
    if (! inRoot)
        if (auto problem = nameProblem (category, true); problem.isNotEmpty())
            return problem;

    const auto target = fileFor (category, name);
    const auto folder = target.getParentDirectory();

    // The message uses the found file's own name, which need not be spelt as the caller typed it.
    if (target.existsAsFile() && ! overwrite)
        return "a preset called '" + target.getFileNameWithoutExtension() + "' is already in "
                 + (inRoot ? juce::String ("the presets folder") : folder.getFileName());

    // Succeeds as well when the folder already exists.
    if (! folder.createDirectory())
        return "could not make the folder " + folder.getFullPathName();

    const auto text = tracktion::engine::json::toString (fileObject (synth, meta), false, 15) + "\n";
    if (juce::String why; ! wholefile::write (target, text, "\n", &why))
        return "could not write the preset: " + why;

    const auto ref = userRef (target, target.getFileNameWithoutExtension());
    // Stamped only once the file is written, so a failed save leaves the synth's earlier stamp in
    // place. The name comes from the file, which keeps stamp and ref in agreement.
    dawsession::synthStampPreset (synth, ref.name, "user:" + ref.id(), nullptr);
    refresh();
    if (out != nullptr)
        *out = ref;
    return {};
}

juce::String move (const Ref& ref, const juce::String& category, const juce::String& name, Ref* out)
{
    if (! ref.user)
        return "'" + ref.name + "' is a factory preset: it cannot be renamed or moved";
    if (! ref.file.existsAsFile())
        return "'" + ref.id() + "' is no longer on the disk";

    // A blank name keeps the present one, so a preset can be moved without being renamed. A blank
    // category does not keep the present folder: it means the presets folder itself.
    auto newName = name.trim();
    if (newName.isEmpty())
        newName = ref.name;
    if (auto problem = nameProblem (newName, false); problem.isNotEmpty())
        return problem;
    if (category.trim().isNotEmpty())
        if (auto problem = nameProblem (category, true); problem.isNotEmpty())
            return problem;

    const auto target = fileFor (category, newName);
    const auto folder = target.getParentDirectory();
    // target is the file that fileFor answers for this name, while destination has exactly the
    // spelling asked for. Both are checked for a clash before anything moves.
    const auto destination = folder.getChildFile (newName + ".vessom");

    const auto alreadyThere = "a preset called '" + target.getFileNameWithoutExtension() + "' is already there";
    if (target.existsAsFile())
    {
        // A match in the preset's own folder, ignoring letter case, is the preset itself: renaming
        // "Deep" to "deep" passes this test, while a "Deep" in another folder is refused.
        const bool own = sameFile (folder, ref.file.getParentDirectory())
                           && target.getFileName().equalsIgnoreCase (ref.file.getFileName());
        if (! own)
            return alreadyThere;
    }

    // Names that differ only in letter case are different files here: never move over a
    // file that is not the preset's own.
    if (destination.exists() && ! sameFile (destination, ref.file))
        return "a preset called '" + destination.getFileNameWithoutExtension() + "' is already there";

    // Made only after the refusals above, so a rejected move leaves no empty folder behind.
    if (! folder.createDirectory())
        return "could not make the folder " + folder.getFullPathName();

    // An unchanged path needs no move and still counts as success. moveFileTo replaces a file
    // already at the destination, so the clash checks must stay ahead of it.
    if (destination.getFullPathName() != ref.file.getFullPathName())
        if (! ref.file.moveFileTo (destination))
            return "could not move " + ref.file.getFileName();

    const auto moved = userRef (destination, newName);
    refresh();
    if (out != nullptr)
        *out = moved;
    return {};
}

// Factory presets are refused before the disk is looked at. The file goes to the Trash and is not
// erased, and the list is left alone if that fails.
juce::String trash (const Ref& ref)
{
    if (! ref.user)
        return "'" + ref.name + "' is a factory preset: it cannot be deleted";
    if (! ref.file.existsAsFile())
        return "'" + ref.id() + "' is no longer on the disk";
    if (! trashcan::moveToTrash (ref.file))
        return "could not move " + ref.file.getFileName() + " to the Trash";

    refresh();
    return {};
}
}
