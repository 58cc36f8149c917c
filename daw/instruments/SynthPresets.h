#pragma once

#include "engine/plugins/FourOscPlugin.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

/** The four-oscillator synth's presets: the compiled-in factory bank, the user's ".vessom"
    files under the preset root, the process-wide listing of those files, finding a preset
    by name, applying one to a synth and the file operations that save, rename and trash
    them. Everything runs on the message thread, except `scan` and `parse`, which the
    background rebuild of the listing also runs. Failures come back as one plain-language
    text; an empty text means success. */
namespace vessompresets
{
    /** One preset: a factory record, a user preset file under the root, or a loose file. */
    struct Ref
    {
        bool user = false;
        bool looseFile = false;
        juce::String category;
        juce::String name;
        juce::File file;
        juce::String description;
        juce::StringArray tags;
        juce::String kind;
        int note = 0;

        /** "CATEGORY/name" for a user preset in a category, else the name. */
        juce::String id() const;
        /** "factory:", "user:" or "file:" followed by the id (the loose file's name). */
        juce::String stamp() const;
    };

    /** One scan of the user preset root. */
    struct Listing
    {
        juce::Array<Ref> refs;
        juce::StringArray categories;
        juce::StringArray unreadable;
    };

    /** One record of the factory bank. */
    struct Factory
    {
        const char* name;
        const char* category;
        const char* description;
        const char* patch;
        const char* kind;
        int note;
        double length;
        const char* tags;
    };

    /** What a save writes besides the patch, copied as given. */
    struct Meta
    {
        juce::String author;
        juce::String description;
        juce::StringArray tags;
    };

    /** BASS, KEYS, LEAD, PAD, PLUCK, DRUMS, FX. */
    const juce::StringArray& defaultCategories();

    //==============================================================================
    // The factory bank
    const std::vector<Factory>& factory();
    int factoryIndex (const juce::String& name);
    juce::var factoryPatch (const Factory& record);
    juce::StringArray tagsOf (const Factory& record);

    //==============================================================================
    // The store
    juce::File userRoot();
    Listing scan (const juce::File& root);
    bool parse (const juce::String& text, juce::var& out);
    /** What the listing shows of a preset file's text, with the same answer as `parse` and
        reading the description and tags from its result, without building the patch: false
        when the text is not a preset. */
    bool readListingFields (const juce::String& text, juce::String& description, juce::StringArray& tags);
    /** The same for a file's bytes, read as the text juce::String::createStringFromData makes of
        them. The two bytes after the last must be readable and zero. */
    bool readListingFields (const char* data, size_t size, juce::String& description, juce::StringArray& tags);
    void refresh();
    void refreshSoon (std::function<void()> done);
    /** How many background scans (refreshSoon) have reached the message thread, whether
        their listing was kept or dropped. Message thread. */
    juce::uint32 scansArrived();
    Listing& cached();
    juce::uint32& generation();
    juce::Array<Ref> all();
    Ref find (const juce::String& name, juce::String& error);
    juce::var patchOf (const Ref& ref, juce::String& error, juce::var* whole = nullptr);
    juce::String apply (tracktion::engine::FourOscPlugin& synth, const Ref& ref, juce::UndoManager* undo,
                        juce::StringArray* skipped = nullptr);
    juce::var stampVar (tracktion::engine::FourOscPlugin& synth);
    juce::var rowVar (const Ref& ref);
    juce::String nameProblem (const juce::String& name, bool isCategory);
    juce::File folderFor (const juce::String& category);
    juce::File fileFor (const juce::String& category, const juce::String& name);
    Ref refForFile (const juce::File& file);
    juce::String addCategory (const juce::String& name);

    //==============================================================================
    // Preset files
    juce::String save (tracktion::engine::FourOscPlugin& synth, const juce::String& category, const juce::String& name,
                       bool overwrite, const Meta& meta, Ref* out = nullptr);
    juce::String move (const Ref& ref, const juce::String& category, const juce::String& name, Ref* out = nullptr);
    juce::String trash (const Ref& ref);
}
