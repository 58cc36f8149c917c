#pragma once

#include "../ProjectItemID.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class Project;

/** One entry of a project's library: an edit or a media file, with a type text
    ("edit", "wave", "midi" ...), a name, a description, a source file and a category.
    A thin view over its "ITEM" tree in the project; changes mark the project as changed
    and reach the disk with Project::save. */
class ProjectItem : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ProjectItem>;

    /** Where an item came from. */
    enum class Category
    {
        none,
        edit,
        imported,
        recorded,
        rendered,
        exports,
        frozen,
        video
    };

    static constexpr const char* editItemType = "edit";
    static constexpr const char* waveItemType = "wave";
    static constexpr const char* midiItemType = "midi";

    ProjectItem (Project&, const juce::ValueTree& state);
    ~ProjectItem() override;

    /** The project's id and the item's; invalid once the project has gone. */
    ProjectItemID getID() const;
    Project* getProject() const;

    juce::String getType() const;
    bool isEdit() const                         { return getType() == editItemType; }
    bool isWave() const                         { return getType() == waveItemType; }
    bool isMidi() const                         { return getType() == midiItemType; }

    juce::String getName() const;
    void setName (const juce::String&);
    juce::String getDescription() const;
    void setDescription (const juce::String&);

    Category getCategory() const;
    void setCategory (Category);

    /** Length in seconds, as last set (0 when never set). */
    double getLength() const;
    void setLength (double seconds);

    /** The item's file: stored relative to the project's folder when it lies inside it,
        so a copied project folder keeps pointing at its own files. */
    juce::File getSourceFile() const;
    void setSourceFile (const juce::File&);

    /** Whether a keyword occurs (ignoring case) in the name, description, type or
        file name. */
    bool matchesKeyword (const juce::String& keyword) const;

    static juce::String categoryToString (Category);
    static Category categoryFromString (const juce::String&);

    juce::ValueTree state;

private:
    juce::WeakReference<Project> project;
    const juce::File projectFolder;

    void changed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectItem)
};

} // namespace tracktion::engine
