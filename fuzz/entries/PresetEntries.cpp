// Preset files and sample-pack manifests, read where the program finds them: a rack preset
// in the rack presets' folder, a synth preset in the presets' root (the listing's scan and the
// store's read of one preset), a pack's "pack.json" in a pack's folder.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/content/SamplePacks.h"
#include "daw/devices/RackPresets.h"
#include "daw/instruments/SynthPresets.h"

#include <vector>

void fuzz_preset (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();

    // A rack preset: the names of the plug-ins it hosts, read from the file.
    const auto rackFile = dawrack::presetFile ("Fuzzed");
    rackFile.getParentDirectory().createDirectory();
    rackFile.replaceWithData (data, size);
    dawrack::presetHostedNames ("Fuzzed");
    dawrack::presetNames();
    rackFile.deleteFile();

    // A synth preset: the listing's own reader of the description and tags, the scan of the
    // root, and the store's read of the whole preset.
    juce::String description;
    juce::StringArray tags;
    // As the listing reads a file: into a buffer with two zero bytes after the last.
    std::vector<char> bytes (data, data + size);
    bytes.resize (size + 2, 0);
    vessompresets::readListingFields (bytes.data(), size, description, tags);

    const auto synthFile = vessompresets::userRoot().getChildFile ("PAD").getChildFile ("Fuzzed.vessom");
    synthFile.getParentDirectory().createDirectory();
    synthFile.replaceWithData (data, size);
    vessompresets::scan (vessompresets::userRoot());

    juce::String error;
    vessompresets::patchOf (vessompresets::refForFile (synthFile), error);
    synthFile.deleteFile();
}

void fuzz_sample_pack_manifest (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto pack = samplepacks::userRoot().getChildFile ("Fuzzed Pack");
    pack.createDirectory();
    pack.getChildFile ("pack.json").replaceWithData (data, size);

    juce::String error;
    samplepacks::readManifest (pack, error);
}
