// Adding, changing and removing the sampler's key and velocity layers: each edit writes the
// whole stored list through the undo manager, then brings the decoded layers in step.
#include "SimplerPlugin.h"

namespace tracktion::engine
{

namespace
{
    /** A layer field from a patch's snake_case key, else the stored camelCase key, else the default. */
    double samplerLayerMerged (const juce::var& patch, const juce::var& stored, const char* patchKey,
                               const char* storedKey, double fallback)
    {
        // Presence decides, not the value, so a patched 0 still wins over the stored number. A
        // patch that is no object falls through to the stored fields.
        if (auto* o = patch.getDynamicObject(); o != nullptr && o->hasProperty (patchKey))
            return (double) o->getProperty (patchKey);
        if (auto* o = stored.getDynamicObject(); o != nullptr && o->hasProperty (storedKey))
            return (double) o->getProperty (storedKey);
        return fallback;
    }
}

void SimplerPlugin::storeLayerList (const juce::Array<juce::var>& list, juce::UndoManager* um)
{
    // The list is stored before syncLayers runs, because the layers are brought in step with what
    // the state holds. Callers change only their own copy of the list and hand it over here.
    state.setProperty (layersProp(), listForState (juce::var (list)), um);
    syncLayers();
    syncAtomicsFromCached();
    changed();
}

juce::String SimplerPlugin::addLayer (const juce::File& file, int root, int loNote, int hiNote, int loVel, int hiVel,
                                      double gainDb, int* outIndex, int keyFade, int velFade)
{
    if (! file.existsAsFile())
        return "sample not found: " + file.getFullPathName();

    auto list = layersArray();
    if (list.size() >= maxLayers)
        return "layer limit reached (" + juce::String (maxLayers) + ")";

    // The result is only tested here: a file that does not decode is refused while the stored list
    // is still untouched.
    if (loadFile (file) == nullptr)
        return "could not read audio file: " + file.getFileName();

    list.add (makeLayer (file, root, loNote, hiNote, loVel, hiVel, gainDb, keyFade, velFade));
    storeLayerList (list, getUndoManager());

    // The local list already includes the new layer, so its last index is the new layer's.
    if (outIndex != nullptr)
        *outIndex = list.size() - 1;
    return {};
}

juce::String SimplerPlugin::removeLayer (int index)
{
    auto list = layersArray();
    // Refuses negative indexes as well as those at or past the end.
    if (! juce::isPositiveAndBelow (index, list.size()))
        return "no layer " + juce::String (index);

    list.remove (index);
    storeLayerList (list, getUndoManager());
    return {};
}

juce::String SimplerPlugin::setLayer (int index, const juce::var& patch)
{
    return setLayer (index, patch, getUndoManager());
}

// Rebuilds the entry from merged fields instead of editing it in place, so a field added to the
// layers has to be merged here as well. With 36..48 stored as the key range, a patch of only
// hi_note 60 gives 36..60.
juce::String SimplerPlugin::setLayer (int index, const juce::var& patch, juce::UndoManager* um)
{
    auto list = layersArray();
    if (! juce::isPositiveAndBelow (index, list.size()))
        return "no layer " + juce::String (index);

    const auto stored = list[index];
    auto field = [&] (const char* patchKey, const char* storedKey, double fallback)
    {
        return samplerLayerMerged (patch, stored, patchKey, storedKey, fallback);
    };

    // The file comes from the stored entry alone; a "source" in the patch is not read. A stored
    // path that is not absolute goes to makeLayer as an empty File, and its text is put back
    // afterwards.
    const juce::String path = stored.getProperty ("source", {}).toString();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    auto layer = makeLayer (file, (int) field ("root_note", "rootNote", 60), (int) field ("lo_note", "loNote", 0),
                            (int) field ("hi_note", "hiNote", 127), (int) field ("lo_vel", "loVel", 1),
                            (int) field ("hi_vel", "hiVel", 127), field ("gain_db", "gainDb", 0.0),
                            (int) field ("key_fade", "keyFade", 0), (int) field ("vel_fade", "velFade", 0));
    // The layer keeps its file exactly as stored.
    layer.getDynamicObject()->setProperty ("source", path);
    list.set (index, layer);
    storeLayerList (list, um);
    return {};
}

} // namespace tracktion::engine
