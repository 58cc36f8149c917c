#pragma once

#include "Project.h"
#include "SearchOperation.h"

namespace tracktion::engine
{

/** The projects an engine knows: a list of project files in folders, one folder being
    the active one. The list lives in the engine's settings (as "projectList"), so a
    project registered once is known to later runs; each listed project is opened once
    and shared. Message thread only. */
class ProjectManager
{
public:
    explicit ProjectManager (Engine&);
    ~ProjectManager();

    Engine& engine;

    /** The folder new projects are listed in (made when the list has none). */
    juce::ValueTree getActiveProjectsFolder();

    /** The listed projects, in list order (those of every folder). */
    juce::ReferenceCountedArray<Project> getAllProjects();

    /** The listed project of a file; null when the file is not listed. */
    Project::Ptr findProjectWithFile (const juce::File&);
    /** The first listed project with an id; null for none. */
    Project::Ptr findProjectWithId (int projectID);

    /** Lists a project file in a folder (the active one when not given) at an index (the
        end when negative) and answers its project. A file already listed is not listed
        again; its project is answered. With createNew, a project whose file is missing is
        given a fresh id and saved first. Null for a file that gives no valid project. */
    Project::Ptr addProjectToList (const juce::File&, bool createNew, juce::ValueTree folder = {}, int index = -1);
    /** Takes a project file off the list (its file stays). */
    void removeProjectFromList (const juce::File&);

    /** The item with an id, from the listed project with the id's project part. */
    ProjectItem::Ptr getProjectItem (ProjectItemID);

    /** A search over item names and descriptions from keyword text (see SearchOperation). */
    static std::unique_ptr<SearchOperation> createSearchForKeywords (const juce::String& keywords);

    /** Writes the list to the engine's settings. */
    void saveList();

private:
    juce::ValueTree folders;
    juce::ReferenceCountedArray<Project> openProjects;

    void loadList();
    juce::ValueTree findListEntry (const juce::File&) const;
    Project::Ptr getOpenProject (const juce::File&);

    JUCE_DECLARE_NON_COPYABLE (ProjectManager)
};

} // namespace tracktion::engine
