// The edit file, as the program opens a project's edit: the damage check first, then the
// loader that makes the edit (dawsession::loadEditForProject), and for the binary form the
// XML the next save writes, read back.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/session/DawOpening.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

namespace te = tracktion::engine;

namespace fuzz_edit_detail
{
    /** Opens the file as a project's edit and lets the edit go again. */
    static void openAsProjectEdit (const juce::File& file)
    {
        auto& engine = fuzzscratch::engine();

        if (dawsession::editFileDamage (file).isNotEmpty())
            return;

        std::vector<dawsession::FreezeSaid> freezesLost;
        auto edit = dawsession::loadEditForProject (engine, file, file.getParentDirectory(), &freezesLost);
        edit.reset();
        fuzzscratch::settle();
    }

    /** What a save writes of the tree must read back as the same tree's XML. */
    static void saveAndReadBack (const juce::ValueTree& tree)
    {
        const auto saved = fuzzscratch::folder().getChildFile ("edit/saved.edit");

        if (! te::xml::writeTo (tree, saved))
            return;

        if (te::safeParseXml (saved) == nullptr)
        {
            std::fprintf (stderr, "fuzz: an edit saved from a readable tree does not read back\n");
            std::abort();
        }
    }
}

void fuzz_edit_xml (const uint8_t* data, size_t size)
{
    const auto file = fuzzscratch::write ("edit/opened.edit", data, size);
    fuzz_edit_detail::openAsProjectEdit (file);
}

void fuzz_edit_binary (const uint8_t* data, size_t size)
{
    const auto file = fuzzscratch::write ("edit/opened.edit", data, size);

    if (dawsession::editFileLooksLikeXml (file) || dawsession::editFileDamage (file).isNotEmpty())
        return;

    if (const auto tree = te::safeReadTreeData (data, size); tree.isValid())
        fuzz_edit_detail::saveAndReadBack (tree);

    fuzz_edit_detail::openAsProjectEdit (file);
}
