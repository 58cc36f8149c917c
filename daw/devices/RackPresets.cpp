// Rack preset files: the folder, listing, saving a rack type whole and loading one back as a
// new rack of an edit.
#include "daw/devices/RackPresets.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"
#include "daw/devices/RackModel.h"

#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

#include <functional>

namespace te = tracktion::engine;

namespace rack_presets_detail
{
    constexpr const char* extension = ".qrack";

    /** The preset's tree; invalid when the file is missing or does not parse. */
    juce::ValueTree readTree (const juce::String& name)
    {
        const auto file = dawrack::presetFile (name);

        if (! file.existsAsFile())
            return {};

        if (auto xml = tracktion::engine::safeParseXml (file))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    /** Each node before its children. */
    void walk (const juce::ValueTree& node, const std::function<void (const juce::ValueTree&)>& visit)
    {
        visit (node);

        for (const auto& child : node)
            walk (child, visit);
    }

    // Looks at every depth of the tree, the root included; an invalid tree has no type and so
    // holds no rack.
    bool holdsRack (const juce::ValueTree& tree)
    {
        bool found = false;
        walk (tree, [&found] (const juce::ValueTree& node)
        {
            found = found || (node.hasType ("PLUGIN") && node["type"].toString() == te::RackInstance::xmlTypeName);
        });
        return found;
    }
}

juce::File dawrack::presetDir()
{
    return dawpaths::settingsFolder().getChildFile ("RackPresets");
}

juce::File dawrack::presetFile (const juce::String& name)
{
    // Characters that are not legal in a file name are dropped, so "A/B" and "AB" lead to the same
    // file.
    return presetDir().getChildFile (juce::File::createLegalFileName (name) + rack_presets_detail::extension);
}

juce::StringArray dawrack::presetNames()
{
    juce::StringArray names;
    const auto dir = presetDir();

    if (! dir.isDirectory())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, juce::String ("*") + rack_presets_detail::extension,
                                                            juce::File::findFiles))
        names.add (entry.getFile().getFileNameWithoutExtension());

    // The directory iterator promises no order, so the names are sorted here.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return a.compareNatural (b, false) < 0;
    });

    return names;
}

bool dawrack::savePreset (te::RackType& rack, const juce::String& name)
{
    // The trim serves this test only; the name goes on to the file as it was given.
    if (name.trim().isEmpty())
        return false;

    presetDir().createDirectory();
    // The copy below is taken from the rack's tree, so live state has to be flushed into it first
    // or the preset would lack it.
    rack.flushStateToValueTree();
    const auto state = rack.createStateCopy (true);

    if (! state.isValid())
        return false;

    const auto text = tracktion::engine::xml::toString (state);

    // Leaving before the write keeps an existing preset of that name as it was.
    if (text.isEmpty())
        return false;

    return wholefile::write (presetFile (name), text, "\r\n");
}

te::RackType::Ptr dawrack::loadPreset (te::Edit& edit, const juce::String& name)
{
    // A missing or unparsable file gives an invalid tree, which fails the type test below.
    auto tree = rack_presets_detail::readTree (name);

    // A preset comes from outside any project: a rack inside it would nest racks, and one
    // naming its own rack would make the rack's sound and chains recurse.
    if (! tree.hasType ("RACK") || rack_presets_detail::holdsRack (tree))
        return {};

    // The ids in the file may already be in use in this edit, for instance when the same preset is
    // loaded twice, so they are replaced before the rack list sees the tree.
    te::EditItemID::remapIDs (tree, nullptr, edit);
    auto rack = edit.getRackList().addRackTypeFrom (tree);

    if (rack == nullptr)
        return {};

    // The rack is in the list by now; the naming skips it by address, so its own name does not
    // count as taken.
    uniquifyRackName (edit, *rack);
    normalize (*rack);
    return rack;
}

juce::StringArray dawrack::presetHostedNames (const juce::String& name)
{
    juce::StringArray names;
    // An unreadable file gives an invalid tree, which is visited once, matches nothing and leaves
    // the list empty.
    rack_presets_detail::walk (rack_presets_detail::readTree (name), [&names] (const juce::ValueTree& node)
    {
        if (node.hasType ("PLUGIN") && node["type"].toString() == te::ExternalPlugin::xmlTypeName)
            names.addIfNotAlreadyThere (node["name"].toString());
    });
    return names;
}
