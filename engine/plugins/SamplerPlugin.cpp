/*
 * Plays a set of audio files as an instrument. The sound children of the state tree are the master
 * copy: the setters write to them, and rebuildKit turns them into a SamplerKit with decoded audio,
 * frame ranges and gains worked out. A kit that differs from the newest goes through the hand-over
 * to applyToBuffer, which renders the voices from it and reports the oldest kit still in use. That
 * report decides which old kits the message thread may free.
 */
#include "SamplerPlugin.h"

#include "../graph/AudioFileCache.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/EngineConstants.h"
#include "../model/clips/SourceFileReference.h"

#include <filesystem>
#include <set>

namespace tracktion::engine
{

namespace
{
    using SoundIDs = SamplerPlugin::SoundIDs;

    // Stored notes are limited on reading too, since a tree can hold any number: 200 reads as 127.
    // An invalid tree has no properties and so gives the fallback.
    int noteProperty (const juce::ValueTree& s, const juce::Identifier& id, int fallback)
    {
        return s.hasProperty (id) ? juce::jlimit (0, 127, (int) s[id]) : fallback;
    }

    /** A stored number, held in its range; a missing or non-finite value reads as the fallback. */
    double numberProperty (const juce::ValueTree& s, const juce::Identifier& id, double fallback, double lo, double hi)
    {
        if (! s.hasProperty (id))
            return fallback;
        auto v = (double) s[id];
        return std::isfinite (v) ? juce::jlimit (lo, hi, v) : fallback;
    }

    // The finite test has to come first, because a NaN fails both comparisons in jlimit and would
    // pass straight through. An infinite gain therefore becomes 0 dB, not the maximum.
    float clampedGainDb (double db)   { return std::isfinite (db) ? (float) juce::jlimit ((double) constants::samplerMinGainDb, (double) constants::samplerMaxGainDb, db) : 0.0f; }
    float clampedPan (double pan)     { return std::isfinite (pan) ? (float) juce::jlimit (-1.0, 1.0, pan) : 0.0f; }
    float clampedTune (double st)
    {
        const auto limit = (double) constants::samplerMaxFineTuneSemitones;
        return std::isfinite (st) ? (float) juce::jlimit (-limit, limit, st) : 0.0f;
    }
    double clampedSeconds (double s)  { return std::isfinite (s) ? std::max (0.0, s) : 0.0; }

    /** Only plain files are opened: a path from an edit file may name a pipe or a device,
        whose reading would block the message thread or never end. */
    bool isPlainFile (const juce::File& f)
    {
        // With the error code passed in, a failed query returns false instead of throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file (f.getFullPathName().toStdString(), ec);
    }

    int keyNoteOf (const juce::ValueTree& s)   { return noteProperty (s, SoundIDs::keyNote, constants::samplerDefaultKeyNote); }
    int minNoteOf (const juce::ValueTree& s)   { return noteProperty (s, SoundIDs::minNote, constants::samplerDefaultMinNote); }
    int maxNoteOf (const juce::ValueTree& s)   { return noteProperty (s, SoundIDs::maxNote, constants::samplerDefaultMaxNote); }
    // The ceiling of 1.0e9 seconds keeps the later conversion to frames well inside 64 bits: at
    // 48000 Hz it comes to 4.8e13.
    double startOf (const juce::ValueTree& s)  { return clampedSeconds (numberProperty (s, SoundIDs::startTime, 0.0, 0.0, 1.0e9)); }
    double lengthOf (const juce::ValueTree& s) { return clampedSeconds (numberProperty (s, SoundIDs::length, 0.0, 0.0, 1.0e9)); }
    float gainDbOf (const juce::ValueTree& s)  { return clampedGainDb (numberProperty (s, SoundIDs::gainDb, 0.0, constants::samplerMinGainDb, constants::samplerMaxGainDb)); }
    float panOf (const juce::ValueTree& s)     { return clampedPan (numberProperty (s, SoundIDs::pan, 0.0, -1.0, 1.0)); }
    float tuneOf (const juce::ValueTree& s)    { return clampedTune (numberProperty (s, SoundIDs::fineTune, 0.0, -1.0e3, 1.0e3)); }
    bool openEndedOf (const juce::ValueTree& s) { return (bool) s.getProperty (SoundIDs::openEnded, false); }
    int chokeGroupOf (const juce::ValueTree& s)
    {
        return s.hasProperty (SoundIDs::chokeGroup) ? juce::jlimit (0, constants::samplerMaxChokeGroup, (int) s[SoundIDs::chokeGroup]) : 0;
    }
}

//==============================================================================
SamplerPlugin::SamplerPlugin (PluginCreationInfo info) : Plugin (info)
{
    voices.prepare (getSampleRate());
    // The state may already hold sounds when the plug-in is made. If it holds none, the result
    // equals the empty kit the hand-over starts with, and nothing is published.
    rebuildKit();
}

SamplerPlugin::~SamplerPlugin() = default;

void SamplerPlugin::initialise (const PluginInitialisationInfo& info)
{
    // The first graph to run the sampler prepares it: no audio thread plays it yet.
    voices.prepare (info.sampleRate);
    handover.collectGarbage (true);
}

void SamplerPlugin::deinitialise()
{
    // The voices are reset before the old kits go, since a note may still be playing from one of
    // them.
    voices.reset();
    handover.collectGarbage (true);
}

void SamplerPlugin::reset()
{
    voices.reset();
}

void SamplerPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    // One kit serves the whole block; a kit published meanwhile is picked up at the next block.
    const auto& kit = handover.acquire();
    voices.render (kit, *rc.destBuffer, rc.bufferStartSample, rc.bufferNumSamples, rc.bufferForMidiMessages);
    // Reported only after rendering, so that the previous report protects the older kits while
    // voices read them. With kits 3, 4 and 5 kept and 4 reported, the next collection frees just
    // kit 3.
    handover.release (voices.getOldestKitSerial (kit.serial));
}

void SamplerPlugin::valueTreeChanged()
{
    // Runs for changes that do not affect playing as well; after a rename, for instance, the new
    // kit compares equal and is dropped.
    rebuildKit();
    Plugin::valueTreeChanged();
}

void SamplerPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    auto* um = getUndoManager();

    // Counts down because removing a child shifts the ones after it. Children of other types stay.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (soundType))
            state.removeChild (i, um);

    // Copies are needed because a tree node can have just one parent, and these still belong to v.
    for (const auto& child : v)
        if (child.hasType (soundType))
            state.appendChild (child.createCopy(), um);
}

//==============================================================================
juce::ValueTree SamplerPlugin::getSoundState (int index) const
{
    if (index < 0)
        return {};

    // The index counts sound children alone: the decrement is reached only when the type matches.
    // With children other, sound, sound, index 1 gives the third child.
    for (const auto& child : state)
        if (child.hasType (soundType) && index-- == 0)
            return child;

    return {};
}

int SamplerPlugin::getNumSounds() const
{
    int n = 0;
    for (const auto& child : state)
        if (child.hasType (soundType))
            ++n;
    return n;
}

// Returns an empty string on success and otherwise the reason for the failure, in which case the
// tree is untouched.
juce::String SamplerPlugin::addSound (const juce::String& source, const juce::String& name,
                                      double startSeconds, double lengthSeconds, float gainDb)
{
    if (source.trim().isEmpty())
        return "no audio file given";

    const auto file = SourceFileReference::resolve (source, SourceFileReference::contextFor (edit));

    if (! file.existsAsFile())
        return "audio file not found: " + source;

    if (! isPlainFile (file))
        return "cannot read audio file " + source;

    {
        // Opened just to prove that the file can be read, and closed again before the tree
        // changes; the decoding happens in rebuildKit.
        std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFormatManager().createReaderFor (file));

        if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
            return "cannot read audio file " + source;
    }

    juce::ValueTree s (soundType);
    // The new tree is not attached yet, so its properties are set without undo. Appending it is
    // the one undoable step, and undoing that removes the whole sound.
    s.setProperty (SoundIDs::source, source, nullptr)
     .setProperty (SoundIDs::name, name, nullptr)
     .setProperty (SoundIDs::keyNote, constants::samplerDefaultKeyNote, nullptr)
     .setProperty (SoundIDs::minNote, constants::samplerDefaultMinNote, nullptr)
     .setProperty (SoundIDs::maxNote, constants::samplerDefaultMaxNote, nullptr)
     .setProperty (SoundIDs::startTime, clampedSeconds (startSeconds), nullptr)
     .setProperty (SoundIDs::length, clampedSeconds (lengthSeconds), nullptr)
     .setProperty (SoundIDs::gainDb, clampedGainDb (gainDb), nullptr)
     .setProperty (SoundIDs::pan, 0.0f, nullptr)
     .setProperty (SoundIDs::fineTune, 0.0f, nullptr)
     .setProperty (SoundIDs::openEnded, false, nullptr)
     .setProperty (SoundIDs::chokeGroup, 0, nullptr);
    state.appendChild (s, getUndoManager());
    return {};
}

void SamplerPlugin::removeSound (int index)
{
    if (auto s = getSoundState (index); s.isValid())
        state.removeChild (s, getUndoManager());
}

void SamplerPlugin::setSoundProperty (int index, const juce::Identifier& id, const juce::var& value)
{
    setSoundProperty (index, id, value, getUndoManager());
}

// A null undo manager makes the change without an undo step. An index with no sound is ignored.
// The value is stored as given, so the typed setters limit theirs before calling this.
void SamplerPlugin::setSoundProperty (int index, const juce::Identifier& id, const juce::var& value, juce::UndoManager* um)
{
    if (auto s = getSoundState (index); s.isValid())
        s.setProperty (id, value, um);
}

void SamplerPlugin::setSoundParams (int index, int keyNote, int minNote, int maxNote)
{
    // Both ends are limited first and then put in order, so a low of 72 with a high of 60 is
    // stored as 60 to 72.
    minNote = juce::jlimit (0, 127, minNote);
    maxNote = juce::jlimit (0, 127, maxNote);
    setSoundProperty (index, SoundIDs::keyNote, juce::jlimit (0, 127, keyNote));
    setSoundProperty (index, SoundIDs::minNote, std::min (minNote, maxNote));
    setSoundProperty (index, SoundIDs::maxNote, std::max (minNote, maxNote));
}

void SamplerPlugin::setSoundOpenEnded (int index, bool on)                 { setSoundProperty (index, SoundIDs::openEnded, on); }
void SamplerPlugin::setSoundMedia (int index, const juce::String& source)  { setSoundProperty (index, SoundIDs::source, source); }
void SamplerPlugin::setSoundName (int index, const juce::String& name)     { setSoundProperty (index, SoundIDs::name, name); }
void SamplerPlugin::setSoundFineTune (int index, float semitones)          { setSoundFineTune (index, semitones, getUndoManager()); }

void SamplerPlugin::setSoundFineTune (int index, float semitones, juce::UndoManager* um)
{
    setSoundProperty (index, SoundIDs::fineTune, clampedTune (semitones), um);
}

void SamplerPlugin::setSoundExcerpt (int index, double startSeconds, double lengthSeconds)
{
    setSoundProperty (index, SoundIDs::startTime, clampedSeconds (startSeconds));
    // A length of 0 stands for the rest of the file, as rebuildKit reads it.
    setSoundProperty (index, SoundIDs::length, clampedSeconds (lengthSeconds));
}

void SamplerPlugin::setSoundGains (int index, float gainDb, float pan)
{
    setSoundGains (index, gainDb, pan, getUndoManager());
}

void SamplerPlugin::setSoundGains (int index, float gainDb, float pan, juce::UndoManager* um)
{
    setSoundProperty (index, SoundIDs::gainDb, clampedGainDb (gainDb), um);
    setSoundProperty (index, SoundIDs::pan, clampedPan (pan), um);
}

void SamplerPlugin::setSoundChokeGroup (int index, int group)
{
    setSoundChokeGroup (index, group, getUndoManager());
}

void SamplerPlugin::setSoundChokeGroup (int index, int group, juce::UndoManager* um)
{
    setSoundProperty (index, SoundIDs::chokeGroup, juce::jlimit (0, constants::samplerMaxChokeGroup, group), um);
}

// An index with no sound gives an invalid tree, so the text getters return an empty string and the
// number getters their defaults.
juce::String SamplerPlugin::getSoundName (int index) const     { return getSoundState (index)[SoundIDs::name].toString(); }
juce::String SamplerPlugin::getSoundMedia (int index) const    { return getSoundState (index)[SoundIDs::source].toString(); }
int SamplerPlugin::getKeyNote (int index) const                { return keyNoteOf (getSoundState (index)); }
int SamplerPlugin::getMinKey (int index) const                 { return minNoteOf (getSoundState (index)); }
int SamplerPlugin::getMaxKey (int index) const                 { return maxNoteOf (getSoundState (index)); }
double SamplerPlugin::getSoundStartTime (int index) const      { return startOf (getSoundState (index)); }
double SamplerPlugin::getSoundLength (int index) const         { return lengthOf (getSoundState (index)); }
float SamplerPlugin::getSoundGainDb (int index) const          { return gainDbOf (getSoundState (index)); }
float SamplerPlugin::getSoundPan (int index) const             { return panOf (getSoundState (index)); }
float SamplerPlugin::getSoundFineTune (int index) const        { return tuneOf (getSoundState (index)); }
int SamplerPlugin::getSoundChokeGroup (int index) const        { return chokeGroupOf (getSoundState (index)); }
bool SamplerPlugin::isSoundOpenEnded (int index) const         { return openEndedOf (getSoundState (index)); }

juce::File SamplerPlugin::getSoundFile (int index) const
{
    auto media = getSoundMedia (index);
    return media.isNotEmpty() ? SourceFileReference::resolve (media, SourceFileReference::contextFor (edit)) : juce::File();
}

bool SamplerPlugin::isSoundPlayable (int index) const
{
    // Kit and tree indices match because rebuildKit adds an entry for each sound child in order,
    // even one without audio. A sound whose excerpt is empty also counts as not playable.
    const auto& sounds = handover.getLatest().sounds;
    return index >= 0 && index < (int) sounds.size() && sounds[(size_t) index].isPlayable();
}

//==============================================================================
const SamplerPlugin::Decoded& SamplerPlugin::decode (const juce::File& file)
{
    // The path finds the entry; modification time and size tell whether it is still current. The
    // returned reference points into decoded, so it must be used before rebuildKit prunes that
    // map.
    const auto path = file.getFullPathName();
    const auto modified = file.getLastModificationTime().toMilliseconds();
    const auto size = file.getSize();

    if (auto it = decoded.find (path); it != decoded.end() && it->second.modified == modified && it->second.size == size)
        return it->second;

    // A file that cannot be opened is remembered too, with null audio and a rate of 0, and is not
    // tried again until its time or size changes.
    Decoded d { file, modified, size, 0.0, {} };

    if (isPlainFile (file))
    {
        std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFormatManager().createReaderFor (file));

        if (reader != nullptr && reader->sampleRate > 0.0 && reader->lengthInSamples > 0)
        {
            d.rate = reader->sampleRate;
            reader.reset();
            // Decoded at the file's own rate (the voices pitch it to the output rate), and shared
            // with every other user of the file through the engine's cache.
            d.audio = engine.getAudioFileCache().getAudioAtRate (file, d.rate);
        }
    }

    // Replacing an outdated entry does not pull the audio from under a playing kit, whose sounds
    // share ownership of the old buffer.
    return decoded[path] = std::move (d);
}

void SamplerPlugin::rebuildKit()
{
    auto kit = std::make_unique<SamplerKit>();
    // Holds the path of every file a sound names, readable or not, so remembered failures survive
    // the pruning below.
    std::set<juce::String> used;
    const auto context = SourceFileReference::contextFor (edit);

    for (const auto& child : state)
    {
        if (! child.hasType (soundType))
            continue;

        SamplerKit::Sound s;
        const auto media = child[SoundIDs::source].toString();

        if (media.isNotEmpty())
        {
            if (auto file = SourceFileReference::resolve (media, context); file != juce::File())
            {
                const auto& d = decode (file);
                used.insert (file.getFullPathName());

                if (d.audio != nullptr && d.audio->getNumChannels() > 0 && d.audio->getNumSamples() > 0)
                {
                    // The shared pointer keeps the buffer alive for as long as the kit exists,
                    // which the raw left and right pointers depend on.
                    s.audio = d.audio;
                    s.left = d.audio->getReadPointer (0);
                    s.right = d.audio->getReadPointer (d.audio->getNumChannels() > 1 ? 1 : 0);
                    s.fileRate = d.rate;
                }
            }
        }

        // Without audio both the frame count and the rate are 0, so start and end come out as 0
        // and the sound is not playable.
        const auto frames = s.audio != nullptr ? (juce::int64) s.audio->getNumSamples() : 0;
        // At 48000 Hz, a 10 s file has 480000 frames: start 2 s and length 3 s give 96000 to
        // 240000, and a length of 9 s is cut at 480000. A start of 12 s is pulled back to 480000,
        // leaving an empty excerpt.
        const auto start = juce::jlimit ((juce::int64) 0, frames, (juce::int64) std::llround (startOf (child) * s.fileRate));
        const auto length = lengthOf (child) > 0.0 ? (juce::int64) std::llround (lengthOf (child) * s.fileRate) : frames;
        s.startFrame = (int) start;
        s.endFrame = (int) juce::jlimit (start, frames, start + length);

        s.keyNote = keyNoteOf (child);
        // The tree may hold the two ends crossed, as they are separate properties, so they are
        // ordered here again.
        s.minNote = std::min (minNoteOf (child), maxNoteOf (child));
        s.maxNote = std::max (minNoteOf (child), maxNoteOf (child));

        // The lowest allowed gain serves as minus infinity, so a sound set to it is fully silent.
        const auto gain = juce::Decibels::decibelsToGain (gainDbOf (child), constants::samplerMinGainDb);
        const auto sides = getPanGains (constants::samplerPanLaw, panOf (child), gain);
        s.gainLeft = sides.left;
        s.gainRight = sides.right;
        s.fineTuneSemitones = tuneOf (child);
        s.openEnded = openEndedOf (child);
        s.chokeGroup = chokeGroupOf (child);
        kit->sounds.push_back (std::move (s));
    }

    // Files no sound names any more are let go (the kits still playing them keep them alive).
    std::erase_if (decoded, [&used] (const auto& entry) { return used.count (entry.first) == 0; });

    // Audio is compared by pointer, so a file decoded afresh into a new buffer makes a new kit
    // even when the settings are the same. An equal kit is discarded and uses up no serial.
    if (! kit->sameSoundsAs (handover.getLatest()))
        handover.publish (std::move (kit));

    // Called even when nothing was published, to free kits whose last notes have ended since.
    // Before the plug-in is initialised no audio thread reads any kit, so all but the newest can
    // go.
    handover.collectGarbage (! isInitialised());
}

} // namespace tracktion::engine
