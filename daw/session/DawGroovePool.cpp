/*
 * Carries groove templates into and out of the engine's pool: in from a groove file or a list of
 * latenesses, out to a new file. Both ways in build a GrooveTemplate, turn away an empty one, add
 * it to the pool and then ask the pool which name it is listed under. Failures come back as an
 * empty name or an empty File, so callers must test the result.
 */
#include "DawGroovePool.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"

#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

namespace dawsession
{

namespace daw_groove_pool_detail
{
    /** Pool names are matched on their first 32 characters: the pool may have added a
        number to keep the name unique. */
    constexpr int nameMatchLength = 32;

    // Searches from the end of the list, so the last listed of several names sharing the prefix
    // wins. Of a 40-character name only the first 32 characters are compared.
    juce::String listedNameFor (const tracktion::engine::GrooveTemplateManager& pool, const juce::String& name)
    {
        auto prefix = name.substring (0, nameMatchLength);
        auto names = pool.getTemplateNames();

        for (int i = names.size(); --i >= 0;)
            if (names[i].startsWith (prefix))
                return names[i];

        return {};
    }
}

juce::File grooveFolder()
{
    auto folder = dawpaths::settingsFolder().getChildFile ("Grooves");
    folder.createDirectory();
    return folder;
}

juce::String grooveNameOf (const juce::XmlElement& root, const juce::File& file)
{
    auto name = root.getStringAttribute ("name").trim();
    return name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
}

juce::String importGroove (tracktion::engine::Engine& engine, const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto xml = tracktion::engine::safeParseXml (file);

    // The root tag is checked before the template reads the XML, so other well-formed XML files
    // add nothing to the pool.
    if (xml == nullptr || ! xml->hasTagName (tracktion::engine::GrooveTemplate::xmlTag))
        return {};

    tracktion::engine::GrooveTemplate groove (xml.get());

    if (groove.isEmpty())
        return {};

    // The template reader names a nameless template "Unnamed"; the file's name says more.
    groove.setName (grooveNameOf (*xml, file));

    auto& pool = engine.getGrooveTemplateManager();
    // The index -1 stands for no existing entry, so the template is added instead of replacing
    // one.
    pool.updateTemplate (-1, groove);
    return daw_groove_pool_detail::listedNameFor (pool, groove.getName());
}

juce::String createGrooveTemplate (tracktion::engine::Engine& engine, const juce::String& name, int notesPerBeat,
                                   const juce::var& latenesses)
{
    constexpr int mostSteps = 64;
    const auto trimmed = name.trim();
    const auto* values = latenesses.getArray();

    // getArray gives null for a var that holds no array, so a single number is refused like a list
    // that is too short.
    if (values == nullptr || values->size() < 2 || trimmed.isEmpty())
        return {};

    tracktion::engine::GrooveTemplate groove;
    groove.setName (trimmed);
    groove.setNotesPerBeat (juce::jlimit (1, 8, notesPerBeat));
    // Extra values are dropped: a list of 100 keeps its first 64.
    groove.setNumberOfNotes (std::min (values->size(), mostSteps));

    for (int i = 0; i < groove.getNumberOfNotes(); ++i)
        groove.setLatenessProportion (i, (float) juce::jlimit (-1.0, 1.0, (double) values->getReference (i)), 1.0f);

    if (groove.isEmpty())
        return {};

    auto& pool = engine.getGrooveTemplateManager();
    pool.updateTemplate (-1, groove);
    return daw_groove_pool_detail::listedNameFor (pool, trimmed);
}

juce::File exportGroove (tracktion::engine::Engine& engine, const juce::String& name, juce::File file, juce::String* error)
{
    auto refuse = [error] (const char* text)
    {
        // The texts hold UTF-8 bytes (the dash in one of them), so they are decoded explicitly.
        if (error != nullptr)
            *error = juce::String::fromUTF8 (text);

        return juce::File();
    };

    const auto* groove = engine.getGrooveTemplateManager().getTemplateByName (name);

    if (groove == nullptr || groove->isEmpty())
        return refuse ("no groove by that name (see groove.list)");

    // Only this default goes to the groove folder; characters that a file name can't hold are
    // stripped from the template's name.
    if (file == juce::File())
        file = grooveFolder().getChildFile (juce::File::createLegalFileName (groove->getName()) + ".trkgroove");

    if (! file.hasFileExtension ("trkgroove"))
        return refuse ("a groove file must end in .trkgroove");

    if (file.exists())
        return refuse ("that file already exists \xe2\x80\x94 delete it first, or pick another name");

    if (! wholefile::write (file, tracktion::engine::xml::toString (*groove->createXml()), "\n"))
        return refuse ("could not write the file");

    return file;
}

} // namespace dawsession
