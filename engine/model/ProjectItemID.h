#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{

/** The id of one item of a project: the project's id and the item's id within it.
    Stored as the text "pid/iid"; its file-name form is lower-case hex "pid_iid". */
class ProjectItemID
{
public:
    ProjectItemID() = default;
    ProjectItemID (int projectID, int itemID) noexcept : project (projectID), item (itemID) {}

    /** Reads the text form "pid/iid" (the file-name form "pid_iid" in hex is read too).
        Anything else gives an invalid id. */
    explicit ProjectItemID (const juce::String&);

    static ProjectItemID fromProperty (const juce::ValueTree&, const juce::Identifier&);

    /** A new id in the given project, with a random item id. */
    static ProjectItemID createNewID (int projectID);

    ProjectItemID withNewProjectID (int newProjectID) const { return { newProjectID, item }; }

    int getProjectID() const noexcept   { return project; }
    int getItemID() const noexcept      { return item; }
    int64_t getRawID() const noexcept   { return ((int64_t) project << 32) | (uint32_t) item; }
    bool isValid() const noexcept       { return project != 0 || item != 0; }
    bool isInvalid() const noexcept     { return ! isValid(); }

    /** "pid/iid", in decimal; empty for an invalid id. */
    juce::String toString() const;
    /** "pid_iid" in lower-case hex, for file and folder names. */
    juce::String toStringSuitableForFilename() const;

    bool operator== (const ProjectItemID& o) const noexcept { return project == o.project && item == o.item; }
    bool operator!= (const ProjectItemID& o) const noexcept { return ! operator== (o); }
    bool operator< (const ProjectItemID& o) const noexcept  { return getRawID() < o.getRawID(); }

private:
    int project = 0, item = 0;
};

} // namespace tracktion::engine
