// The plug-in box's context menu and what its items ask of the window, the drops of audio
// files onto sampler and drum-kit boxes (from the browser or the system), and the tooltips
// of the sampler's waveform.
#include "daw/devices/chainview/PluginBox.h"
#include "daw/look/DragImage.h"

#include "daw/look/Menus.h"
#include "daw/platform/SystemOpen.h"
#include "engine/io/CheckedNumbers.h"

// The test goes by the name's ending alone and ignores case, so "Kick.WAV" passes and the file is
// not opened. An empty path matches no ending, which is how a drag that carries no file gets
// refused.
bool DeviceChainView::PluginBox::isAudioPath (const juce::String& path)
{
    for (const auto* ext : { ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg" })
        if (path.endsWithIgnoreCase (ext))
            return true;

    return false;
}

// A file tree answers with its first selected file; other drag sources are read from their
// description text. An empty File means the drag holds nothing usable, and callers test for that
// through the path or existsAsFile.
juce::File DeviceChainView::PluginBox::draggedFile (const SourceDetails& details)
{
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()))
        return tree->getSelectedFile (0);

    const auto description = details.description.toString();
    const juce::String prefix ("pelbrowser:file:");

    // The prefix may stand anywhere in the text, and what follows its first occurrence is the
    // path: "pelbrowser:file:/a/kick.wav" yields "/a/kick.wav".
    if (! description.contains (prefix))
        return {};

    const auto path = description.fromFirstOccurrenceOf (prefix, false, false);
    // juce::File expects an absolute path, so a relative one is turned into an empty File here
    // instead of being resolved against some working directory.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The item ids are a contract with menuChosen: 1 to 14 are fixed actions, 100 to 199 are presets,
// and 200 upwards is the sidechain choice. The sidechain names are appended to sources in id
// order, so the caller has to keep that array together with the menu.
juce::PopupMenu DeviceChainView::PluginBox::buildMenu (juce::StringArray& sources) const
{
    const bool rack = kind == "rack";
    juce::PopupMenu menu;
    menu.addSectionHeader (name + (quarantined ? "  (quarantined)" : ""));

    if (! rack)
        menu.addItem (1, "Open editor");

    if (isInstrumentSlot())
    {
        menu.addSeparator();
        menu.addItem (5, "Change to Synth (4OSC)");
        menu.addItem (6, "Change to Drum Kit");
        menu.addItem (7, "Change to Sampler");

        if (hasSampler)
        {
            const bool hasSource = sampler.getProperty ("source", {}).toString().isNotEmpty();
            menu.addSeparator();
            menu.addItem (10, hasSource ? "Replace sample..." : "Load sample...");
            menu.addItem (11, "Reveal in File Manager", hasSource);
        }
    }
    else
    {
        menu.addItem (2, "Remove");

        if (! rack)
        {
            menu.addSeparator();
            menu.addItem (3, "Wrap FX in parallel rack");
            menu.addItem (4, "Wrap FX in serial rack");
            menu.addSeparator();

            if (quarantined)
                menu.addItem (14, "Trust plugin (re-enable)");
            else
                menu.addItem (8, "Quarantine plugin");
        }
    }

    if (! rack && ! quarantined && view.onRefreshPreview != nullptr)
        menu.addItem (9, "Refresh preview");

    if (kind == "external" && ! quarantined)
    {
        if (view.pluginPrograms != nullptr)
        {
            const auto programs = view.pluginPrograms (index);
            // A missing "current" becomes -1, which equals no loop index, so no preset gets a
            // tick.
            const int current = tracktion::engine::checked::toInt (programs.getProperty ("current", -1));
            const auto* names = programs.getProperty ("programs", {}).getArray();
            menu.addSeparator();

            if (names == nullptr || names->isEmpty())
            {
                // Id 99 belongs to a disabled line and lies just below the preset range, so
                // menuChosen has nothing to do for it.
                menu.addItem (99, "Preset  (none in this plug-in)", false);
            }
            else
            {
                juce::PopupMenu presets;

                // The cap of 100 keeps preset ids within 100 to 199. One more would be id 200,
                // which is the sidechain's "None".
                for (int i = 0; i < juce::jmin (100, names->size()); ++i)
                    presets.addItem (100 + i, (*names)[i].toString(), true, i == current);

                menu.addSubMenu ("Preset", presets);
            }
        }

        if (view.pluginSidechain != nullptr)
        {
            const auto side = view.pluginSidechain (index);
            const bool can = (bool) side.getProperty ("can", false);
            const auto current = side.getProperty ("current", {}).toString();
            juce::PopupMenu from;
            from.addItem (200, "None", true, current.isEmpty());

            // Entry i gets id 201 + i and lands at position i in sources, which is how menuChosen
            // finds the name again. With 64 entries the last id is 264, inside the range up to 299
            // that it accepts.
            if (const auto* names = side.getProperty ("sources", {}).getArray())
                for (int i = 0; i < juce::jmin (64, names->size()); ++i)
                {
                    const auto source = (*names)[i].toString();
                    sources.add (source);
                    from.addItem (201 + i, source, true, source == current);
                }

            menu.addSubMenu (can ? "Sidechain from" : "Sidechain from  (no sidechain input)", from, can);
        }
    }

    if (kind == "external")
    {
        // menuChosen repeats this test for item 12, so label and action agree: a box inside a
        // selection of three offers "Group 3 devices into rack", while a box outside it offers to
        // group just itself.
        const bool inSelection = std::any_of (view.selection.begin(), view.selection.end(), [this] (const SelKey& key)
        {
            return key.isPlugin() && key.pluginIndex == index;
        });
        menu.addSeparator();
        menu.addItem (12, inSelection && view.selection.size() >= 2
                              ? "Group " + juce::String ((int) view.selection.size()) + " devices into rack"
                              : juce::String ("Group into rack"));
    }

    if (rack)
    {
        menu.addSeparator();
        menu.addItem (13, "Ungroup");
    }

    return menu;
}

void DeviceChainView::PluginBox::showMenu()
{
    juce::StringArray sources;
    auto menu = buildMenu (sources);
    // The menu is asynchronous and the box may be deleted while it is open, hence the weak
    // reference. The names are captured by value because the local array is gone by the time the
    // callback runs. Id 0 means the menu was dismissed.
    juce::WeakReference<PluginBox> self (this);

    menu.showMenuAsync (menus::atMouse(), [self, sources] (int id)
    {
        if (auto* box = self.get(); box != nullptr && id != 0)
            box->menuChosen (id, sources);
    });
}

void DeviceChainView::PluginBox::menuChosen (int id, const juce::StringArray& sources)
{
    // This local reference lets case 12 reach the view again after selectPlugin without reading a
    // member of the box.
    auto& v = view;

    switch (id)
    {
        case 1:  if (v.onOpenPluginEditor != nullptr) v.onOpenPluginEditor (index); return;
        case 2:  if (v.onRemovePlugin != nullptr) v.onRemovePlugin (index, name); return;
        // Both wrap items share one callback, which receives true for parallel (3) and false for
        // serial (4).
        case 3:
        case 4:  if (v.onWrapInRack != nullptr) v.onWrapInRack (id == 3); return;
        case 5:
        case 6:
        case 7:  if (v.onAddInstrument != nullptr) v.onAddInstrument (id == 5 ? "synth" : id == 6 ? "drums" : "sampler"); return;
        case 8:  if (v.onQuarantinePlugin != nullptr) v.onQuarantinePlugin (name); return;
        case 9:  if (v.onRefreshPreview != nullptr) v.onRefreshPreview (index, name); return;
        case 10: if (v.onChooseSample != nullptr) v.onChooseSample(); return;
        case 11:
        {
            // Through the project's helper (an argument vector, never a shell): a sample
            // folder named with "$(...)" in a shared project runs nothing.
            const auto source = sampler.getProperty ("source", {}).toString();

            // An empty or relative source does nothing, since juce::File needs an absolute path.
            if (juce::File::isAbsolutePath (source))
                systemopen::reveal (juce::File (source));

            return;
        }
        case 12:
        {
            const bool inSelection = std::any_of (v.selection.begin(), v.selection.end(), [this] (const SelKey& key)
            {
                return key.isPlugin() && key.pluginIndex == index;
            });

            // onGroupSelected takes no argument, so a box outside the selection has to be selected
            // first. A box already inside is left alone, because selecting it again could disturb
            // the group the user picked.
            if (! inSelection)
                v.selectPlugin (index, {});

            if (v.onGroupSelected != nullptr)
                v.onGroupSelected();

            return;
        }
        case 13: if (v.onUngroupRack != nullptr) v.onUngroupRack (index); return;
        case 14: if (v.onTrustPlugin != nullptr) v.onTrustPlugin (name); return;
        default: break;
    }

    if (id >= 100 && id <= 199)
    {
        if (v.onSetPluginProgram != nullptr)
            v.onSetPluginProgram (index, id - 100);
    }
    else if (id >= 200 && id <= 299)
    {
        // Id 203 gives position 2 and so the third name. Id 200 would give -1; the id > 200 test
        // catches it, and an empty string then stands for no sidechain.
        const int position = id - 201;

        if (v.onSetPluginSidechain != nullptr)
            v.onSetPluginSidechain (index, id > 200 && position < sources.size() ? sources[position] : juce::String());
    }
}

juce::String DeviceChainView::PluginBox::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String DeviceChainView::PluginBox::tooltipAt (juce::Point<int> p) const
{
    if (hasDrumKit && ! folded)
    {
        const auto body = bodyArea();

        // The tile for further pads is tested before the pads themselves, so it wins where it is
        // shown. A kit of 20 pads reports 5 more.
        if (const auto more = moreTileRect (body); ! more.isEmpty() && more.contains (p))
            return juce::String (drumPads.size() - 15) + " more pads\nThe dock shows the kit's first page. Click to open the Drum Rack, "
                   "which pages through all " + juce::String (drumPads.size()) + ".";

        if (const int pad = padAt (p); pad >= 0)
        {
            const auto padText = padName (pad);
            const int note = padNote (pad);
            // The note is left out when padNote is negative. The second part goes through fromUTF8
            // because its separator dots are not ASCII.
            return (padText.isEmpty() ? juce::String ("Empty pad") : padText) + (note >= 0 ? "  (note " + juce::String (note) + ")" : juce::String())
                   + juce::String::fromUTF8 ("\nClick to audition it \xc2\xb7 drop a file to load one \xc2\xb7 right-click for Load / Clear "
                                             "\xc2\xb7 double-click the box for the kit's full editor.");
        }
    }

    if (hasSampler && waveformArea().contains (p))
        return peaks.isEmpty()
                   ? "Sample\nClick to choose a file, or drop one from the browser or the file manager. Double-click the box for the full editor."
                   : "Sample\nDrop a file here to replace the sample (right-click: Replace, Reveal). Double-click the box for the full editor.";

    return {};
}

bool DeviceChainView::PluginBox::isInterestedInDragSource (const SourceDetails& details)
{
    return (hasSampler || hasDrumKit) && isAudioPath (draggedFile (details).getFullPathName());
}

// At y 21 and above, and on a box without a drum kit, the answer is -1 whatever padAt would say.
// dropOnPad treats -1 as a miss.
int DeviceChainView::PluginBox::dropPadAt (juce::Point<int> p) const
{
    return hasDrumKit && p.y > 21 ? padAt (p) : -1;
}

void DeviceChainView::PluginBox::itemDragEnter (const SourceDetails& details)
{
    dragOver = true;
    dropPad = dropPadAt (details.localPosition);
    repaint();
}

void DeviceChainView::PluginBox::itemDragMove (const SourceDetails& details)
{
    // Drag moves arrive continuously, so the box repaints only when the pad under the pointer
    // changes.
    if (const int pad = dropPadAt (details.localPosition); pad != dropPad)
    {
        dropPad = pad;
        repaint();
    }
}

// Both kinds of drag end here, by leaving or by dropping, so the highlight is cleared the same way
// for each.
void DeviceChainView::PluginBox::endDrag()
{
    dragOver = false;
    dropPad = -1;
    repaint();
}

void DeviceChainView::PluginBox::itemDragExit (const SourceDetails&)
{
    endDrag();
}

void DeviceChainView::PluginBox::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    // The pad is worked out from the drop point and kept in a local, since endDrag resets dropPad
    // to -1.
    const int pad = dropPadAt (details.localPosition);
    endDrag();
    const auto file = draggedFile (details);

    // isAudioPath saw only a name, so a folder called "x.wav" or a file deleted meanwhile gets
    // this far and is dropped here. The highlight is already gone by then.
    if (! file.existsAsFile())
        return;

    if (hasDrumKit)
    {
        dropOnPad (pad, file.getFullPathName());
    }
    else if (hasSampler && view.onLoadInstrumentSample != nullptr)
    {
        view.onLoadInstrumentSample (file.getFullPathName());
    }
}

// A sampler accepts several files, judges them by the first and loads that one. A box with only a
// drum kit wants exactly one, as a pad takes a single sample.
bool DeviceChainView::PluginBox::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;

    if (hasSampler)
        return isAudioPath (files[0]);

    return hasDrumKit && files.size() == 1 && isAudioPath (files[0]);
}

void DeviceChainView::PluginBox::fileDragEnter (const juce::StringArray&, int x, int y)
{
    dragOver = true;
    dropPad = dropPadAt ({ x, y });
    repaint();
}

void DeviceChainView::PluginBox::fileDragMove (const juce::StringArray&, int x, int y)
{
    if (const int pad = dropPadAt ({ x, y }); pad != dropPad)
    {
        dropPad = pad;
        repaint();
    }
}

void DeviceChainView::PluginBox::fileDragExit (const juce::StringArray&)
{
    endDrag();
}

void DeviceChainView::PluginBox::filesDropped (const juce::StringArray& files, int x, int y)
{
    const int pad = dropPadAt ({ x, y });
    endDrag();

    if (files.isEmpty())
        return;

    if (hasDrumKit)
    {
        if (files.size() > 1)
        {
            if (view.onStatus != nullptr)
                view.onStatus ("drop one sample on a pad");
        }
        else
        {
            dropOnPad (pad, files[0]);
        }
    }
    else if (hasSampler && view.onLoadInstrumentSample != nullptr)
    {
        view.onLoadInstrumentSample (files[0]);
    }
}

// Both drop paths end here for drum kits. The view is told the pad's note, not its index, so the
// index goes through padNote first; a drop beside the pads produces the status hint.
void DeviceChainView::PluginBox::dropOnPad (int pad, const juce::String& path)
{
    if (pad >= 0 && view.onPadSample != nullptr)
        view.onPadSample (padNote (pad), path);
    else if (view.onStatus != nullptr)
        view.onStatus ("drop the sample onto a pad");
}
