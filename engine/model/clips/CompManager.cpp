/*
 * Edits a clip's comps directly in its takes tree and turns the current one into a playback file.
 * Section times are not cached: they are derived from the neighbouring endTime values on every
 * lookup, so changing one end also moves the next section's start. The editing methods do not call
 * triggerCompRender themselves. Once it has run, getRenderProgress follows the render by matching
 * its destination with the comp's source. Flattening and deleting takes both finish by detaching
 * the whole takes tree from the clip.
 */
#include "CompManager.h"
#include "ClipIdentifiers.h"
#include "CompRender.h"
#include "WaveAudioClip.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

CompManager::CompManager (WaveAudioClip& c) : clip (c) {}

CompManager::~CompManager() = default;

bool CompManager::isTakeComp (const juce::ValueTree& take)
{
    return (bool) take.getProperty (IDs::isComp, false);
}

juce::ValueTree CompManager::getTakeState (int takeIndex) const
{
    // Counts only TAKE children, so other children of the takes tree do not shift the indices. A
    // negative index or one past the end gives an invalid tree, which callers must be ready for.
    int index = 0;

    for (auto take : clip.getTakesState())
        if (take.hasType (IDs::TAKE) && index++ == takeIndex)
            return take;

    return {};
}

bool CompManager::isTakeComp (int takeIndex) const
{
    return isTakeComp (getTakeState (takeIndex));
}

juce::ValueTree CompManager::getCurrentCompState() const
{
    auto take = getTakeState (clip.getCurrentTake());
    return isTakeComp (take) ? take : juce::ValueTree();
}

TimeRange CompManager::getSectionTimes (const juce::ValueTree& section) const
{
    auto comp = section.getParent();
    auto index = comp.indexOf (section);

    if (index < 0)
        return {};

    auto clipLength = clip.getLength().inSeconds();
    auto start = index > 0 ? (double) comp.getChild (index - 1).getProperty (IDs::endTime, 0.0) : 0.0;
    // The last section's stored endTime is ignored in favour of the clip's length, so it follows
    // when the clip is resized. With stored ends 2 and 5 in a clip of 8 seconds, the sections are
    // 0..2 and 2..8. The max keeps the range from reversing when the clip has become shorter than
    // the section's start.
    auto end = index == comp.getNumChildren() - 1 ? std::max (clipLength, start)
                                                  : (double) section.getProperty (IDs::endTime, clipLength);

    return { TimePosition::fromSeconds (start), TimePosition::fromSeconds (end) };
}

juce::ValueTree CompManager::findSectionAtTime (TimePosition t) const
{
    for (auto section : getCurrentCompState())
        if (getSectionTimes (section).contains (t))
            return section;

    return {};
}

int CompManager::addNewComp()
{
    auto takes = clip.getTakesState();
    auto numRecorded = clip.getNumTakes (false);

    if (! takes.isValid() || numRecorded == 0)
        return -1;

    auto current = clip.getCurrentTake();
    juce::ValueTree section (IDs::COMPSECTION);
    // When the current take is itself a comp, the section falls back to take 0, so a new comp does
    // not play another comp.
    section.setProperty (IDs::takeIndex, isTakeComp (current) ? 0 : current, nullptr);
    section.setProperty (IDs::endTime, clip.getLength().inSeconds(), nullptr);

    juce::ValueTree comp (IDs::TAKE);
    comp.setProperty (IDs::isComp, true, nullptr);
    comp.appendChild (section, nullptr);
    // The comp is built without undo while detached; only this append is recorded, so undoing it
    // removes the comp with its section in one go.
    takes.appendChild (comp, clip.getUndoManager());

    // The comp was appended last, so its index is the count including comps, minus one.
    auto index = clip.getNumTakes (true) - 1;
    clip.setCurrentTake (index);
    return index;
}

bool CompManager::splitSectionAtTime (TimePosition t)
{
    auto section = findSectionAtTime (t);

    if (! section.isValid())
        return false;

    auto times = getSectionTimes (section);

    // Refusing both boundaries keeps a split from leaving a section of zero length.
    if (t <= times.getStart() || t >= times.getEnd())
        return false;

    auto comp = section.getParent();
    // Copied while both halves still share the take. Splitting 2..8 at 5 leaves this section at
    // 2..5 and puts a piece of 5..8 straight after it. The piece's end comes from the computed
    // times, because the last section's stored end may be out of date.
    auto piece = section.createCopy();
    auto* um = clip.getUndoManager();
    section.setProperty (IDs::endTime, t.inSeconds(), um);
    piece.setProperty (IDs::endTime, times.getEnd().inSeconds(), nullptr);
    comp.addChild (piece, comp.indexOf (section) + 1, um);
    return true;
}

void CompManager::changeSectionIndexAtTime (TimePosition t, int takeIndex)
{
    auto section = findSectionAtTime (t);

    if (section.isValid() && juce::isPositiveAndBelow (takeIndex, clip.getNumTakes (false)))
        section.setProperty (IDs::takeIndex, takeIndex, clip.getUndoManager());
}

void CompManager::moveSectionEndTime (juce::ValueTree section, TimePosition newEnd)
{
    auto comp = section.getParent();
    auto index = comp.indexOf (section);

    // The last section is refused because its end is the clip's end. An index below 0 means the
    // section has no parent.
    if (index < 0 || index >= comp.getNumChildren() - 1)
        return;

    auto lo = getSectionTimes (section).getStart();
    auto hi = getSectionTimes (comp.getChild (index + 1)).getEnd();
    // With sections 0..2 and 2..5, the first end can go anywhere in 0..5. Staying inside these
    // limits keeps the ends in ascending order, which getSectionTimes relies on.
    auto t = juce::jlimit (lo.inSeconds(), hi.inSeconds(), newEnd.inSeconds());
    section.setProperty (IDs::endTime, t, clip.getUndoManager());
}

float CompManager::getRenderProgress() const
{
    auto comp = getCurrentCompState();
    auto source = comp[IDs::source].toString();

    if (source.isEmpty())
        return 0.0f;

    auto file = SourceFileReference::resolve (source, SourceFileReference::contextFor (clip.edit));

    // Held at 0.99 while the thread runs, so 1 is only reported from the file check below. The
    // destination test ignores a render that belongs to another comp.
    if (render != nullptr && render->isRunning() && render->getDestination() == file)
        return std::min (render->getProgress(), 0.99f);

    return file.existsAsFile() ? 1.0f : 0.0f;
}

void CompManager::triggerCompRender()
{
    clip.markAsDirty();
    auto comp = getCurrentCompState();

    if (! comp.isValid() || comp.getNumChildren() == 0)
        return;

    auto context = SourceFileReference::contextFor (clip.edit);
    CompRender::Plan plan;
    plan.offsetSeconds = clip.getPosition().getOffset().inSeconds();
    plan.clipSeconds = clip.getLength().inSeconds();
    // The key gathers everything that shapes the audio: offset, length, and each section's file
    // and end. A change to one of them gives another file name, while an unchanged comp finds its
    // earlier file again.
    juce::String key = juce::String (plan.offsetSeconds, 9) + "|" + juce::String (plan.clipSeconds, 9);

    for (auto section : comp)
    {
        auto file = SourceFileReference::resolve (getTakeState (checked::toInt (section[IDs::takeIndex]))[IDs::source].toString(), context);

        // One absent take file abandons the render before either source property is changed.
        if (! file.existsAsFile())
            return;

        auto end = getSectionTimes (section).getEnd().inSeconds();
        plan.sections.push_back ({ file, end });
        key << "|" << file.getFullPathName() << "@" << juce::String (end, 9);
    }

    auto first = plan.sections.front().takeFile;
    plan.destination = first.getSiblingFile (first.getFileNameWithoutExtension() + " comp "
                                             + juce::String::toHexString (key.hashCode64()) + ".wav");

    auto* um = clip.getUndoManager();
    auto path = plan.destination.getFullPathName();
    comp.setProperty (IDs::source, path, um);
    clip.state.setProperty (IDs::source, path, um);

    // A render only reaches this name once it is whole, so an existing file can be used as it is.
    if (plan.destination.existsAsFile())
    {
        clip.sourceMediaChanged();
        return;
    }

    // The clip hears of the new file on the message thread, if it is still there.
    Selectable::WeakRef weak (&clip);
    // Stops and joins the previous render before the next one starts. Assigning alone would start
    // the new thread first, and both could then write the same temporary file.
    render.reset();
    render = std::make_unique<CompRender> (std::move (plan), [weak] (bool written)
    {
        if (written)
            juce::MessageManager::callAsync ([weak]
            {
                if (auto* c = dynamic_cast<WaveAudioClip*> (weak.get()))
                    c->sourceMediaChanged();
            });
    });
}

bool CompManager::flattenTake (int takeIndex, bool deleteSourceFiles)
{
    auto take = getTakeState (takeIndex);

    if (! take.isValid())
        return false;

    auto source = take[IDs::source].toString();

    // A comp with a single section plays one recorded take: that take's file is the comp.
    if (isTakeComp (take) && source.isEmpty() && take.getNumChildren() == 1)
        source = getTakeState ((int) take.getChild (0)[IDs::takeIndex])[IDs::source].toString();

    if (source.isEmpty())
        return false;

    auto takes = clip.getTakesState();
    juce::Array<juce::ValueTree> others;

    // These handles keep the takes' properties readable after the takes tree has been removed
    // below.
    for (auto t : takes)
        if (t != take)
            others.add (t);

    auto* um = clip.getUndoManager();
    clip.state.setProperty (IDs::source, source, um);
    clip.state.removeProperty (IDs::currentTake, um);
    clip.state.removeChild (takes, um);
    clip.sourceMediaChanged();

    if (deleteSourceFiles)
        deleteTakeFiles (others, source);

    return true;
}

bool CompManager::deleteAllUnusedTakes (bool deleteSourceFiles)
{
    auto takes = clip.getTakesState();

    if (! takes.isValid() || clip.isCurrentTakeComp())
        return false;

    auto current = getTakeState (clip.getCurrentTake());
    auto source = current[IDs::source].toString();
    juce::Array<juce::ValueTree> others;

    for (auto t : takes)
        if (t != current)
            others.add (t);

    auto* um = clip.getUndoManager();

    if (source.isNotEmpty())
        clip.state.setProperty (IDs::source, source, um);

    clip.state.removeProperty (IDs::currentTake, um);
    clip.state.removeChild (takes, um);

    if (deleteSourceFiles)
        deleteTakeFiles (others, source);

    return true;
}

void CompManager::deleteTakeFiles (const juce::Array<juce::ValueTree>& takes, const juce::String& keepSource)
{
    auto context = SourceFileReference::contextFor (clip.edit);
    // Both sides are resolved to files before comparing, so the kept file is recognised even when
    // two takes name it differently. This matters when a comp of one section is flattened, as the
    // recorded take it plays is among the others.
    auto keep = SourceFileReference::resolve (keepSource, context);

    for (auto& t : takes)
    {
        auto f = SourceFileReference::resolve (t[IDs::source].toString(), context);

        // Only audio files are ever deleted, whatever a take's source names.
        if (f != keep && AudioFile (f).isValid())
            f.deleteFile();
    }
}

} // namespace tracktion::engine
