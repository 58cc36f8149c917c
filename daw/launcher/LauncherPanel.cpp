/*
 * Works out where the launcher panel's rows, keys and scroll bar lie, and looks up the tracks,
 * clips and snapshots behind them. Positions are computed on demand from the panel's size, the
 * scroll offset and the edit: snapshots decide where the channel rows start, and filled slots
 * decide how tall each row is. While a ScopedFrameCache is alive, the track, slot, snapshot and
 * key width lookups are kept and reused; outside one they are read afresh. vScroll is stored, so
 * it has to be clamped again whenever the size or the content changes.
 */
#include "daw/launcher/LauncherPanel.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

#include <cmath>

namespace te = tracktion::engine;

namespace launcher_panel_geometry
{
    constexpr int titleBandH = 30;
    constexpr int rowH = 100, rowWithPillsH = 130;
    // The pitch runs from one key's left edge to the next, leaving a 3 pixel gap. The "- 3" in
    // loopLenRect and backToArrRect takes off that gap after the last key, so it must change along
    // with these.
    constexpr int masterKeyPitch = 33, masterKeyW = 30;

    int rowHeightFor (const LauncherPanel& panel, te::AudioTrack* track)
    {
        // Two filled slots are enough for the taller row. A null track counts as having none and
        // gets rowH.
        return panel.filledSlots (track).size() >= 2 ? rowWithPillsH : rowH;
    }
}

LauncherPanel::LauncherPanel (te::Edit& e, dawcore::DeckSelection* sharedSelection)
    : edit (e), keySelection (sharedSelection != nullptr ? *sharedSelection : ownKeySelection)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (true, true);
    // Added without being made visible; the rename field stays hidden until it is shown.
    addChildComponent (rename);
    pace.runFast();
}

LauncherPanel::~LauncherPanel()
{
    // The timer stops first, so no callback can run while the chooser and thumbnails are being
    // cleared.
    stopTimer();
    chooser.reset();
    thumbnails.clear();
}

void LauncherPanel::resized()
{
    // A taller panel has less to scroll, so the old offset may now lie past the end.
    clampVScroll();
}

//==============================================================================
LauncherPanel::ScopedFrameCache::ScopedFrameCache (const LauncherPanel& p) : panel (p), outer (! p.frame.active)
{
    // outer was initialised before this line, so it is true only for the scope that found the
    // cache inactive; nested scopes get false.
    panel.frame.active = true;
}

LauncherPanel::ScopedFrameCache::~ScopedFrameCache()
{
    // Only the outermost scope clears the cache, which also resets active. An inner scope doing so
    // would drop results its caller is still using.
    if (outer)
        panel.frame = {};
}

// The cached list holds raw track pointers, so tracks must not be removed while a frame scope is
// open.
juce::Array<te::AudioTrack*> LauncherPanel::gridTracks() const
{
    if (frame.active && frame.grid.has_value())
        return *frame.grid;

    auto out = dawcore::DeckSelection::channelsOf (edit);

    if (frame.active)
        frame.grid = out;

    return out;
}

// Searches the edit's audio tracks, not just the grid's, and returns the first exact match. With
// duplicate names the later track cannot be reached this way.
te::AudioTrack* LauncherPanel::trackByName (const juce::String& name) const
{
    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == name)
            return track;

    return nullptr;
}

juce::Array<int> LauncherPanel::filledSlots (te::AudioTrack* track) const
{
    juce::Array<int> out;

    if (track == nullptr)
        return out;

    if (frame.active)
        if (const auto found = frame.filled.find (track); found != frame.filled.end())
            return found->second;

    out = dawcore::DeckSelection::filledPads (*track);

    if (frame.active)
        frame.filled[track] = out;

    return out;
}

// Null stands for a missing track, a negative index, a slot that does not exist and an empty slot
// alike.
te::Clip* LauncherPanel::slotClipAt (te::AudioTrack* track, int slot)
{
    if (track == nullptr || slot < 0)
        return nullptr;

    auto* s = track->getClipSlotList().getSlot (slot);
    return s != nullptr ? s->getClip() : nullptr;
}

te::EditItemID LauncherPanel::clipIdAt (const juce::String& channel, int slot) const
{
    auto* clip = slotClipAt (trackByName (channel), slot);
    return clip != nullptr ? clip->itemID : te::EditItemID();
}

// The reverse of clipIdAt: a clip in the third slot gives 2. The invalid id that clipIdAt returns
// for an empty slot gives -1 here.
int LauncherPanel::sceneOfClip (const juce::String& channel, te::EditItemID id) const
{
    if (id.isInvalid())
        return -1;

    auto* track = trackByName (channel);

    if (track == nullptr)
        return -1;

    const auto& list = track->getClipSlotList();

    for (int i = 0; i < list.getNumSlots(); ++i)
        if (auto* clip = slotClipAt (track, i); clip != nullptr && clip->itemID == id)
            return i;

    return -1;
}

int LauncherPanel::channelsTop() const
{
    return snapshotCount() > 0 ? 66 : 34;
}

bool LauncherPanel::isWide() const
{
    return getWidth() > 360;
}

bool LauncherPanel::titleShows() const
{
    const int w = getWidth();
    // The 58 is how much narrower loopLenRect's box is below 454 pixels (66 against 124). The
    // title shows from 396 up: 396 + 58 - 219 = 235, while 395 gives 234 and fails.
    return w + (w < 454 ? 58 : 0) - 219 > 234;
}

int LauncherPanel::padWidth() const
{
    const int inner = juce::jmax (0, getWidth() - 16);
    return isWide() ? juce::jmax (0, inner - 140) : inner;
}

// The result includes the scroll offset and may lie outside the visible band. With no snapshots,
// vScroll at 40 and a first row of 130, the second row starts at 34 - 40 + 130 = 124. An unknown
// channel gives an empty rectangle.
juce::Rectangle<int> LauncherPanel::chanRowRect (const juce::String& channel) const
{
    int y = channelsTop() - vScroll;

    for (auto* track : gridTracks())
    {
        const int h = launcher_panel_geometry::rowHeightFor (*this, track);

        if (track->getName() == channel)
            return { 0, y, getWidth(), h };

        y += h;
    }

    return {};
}

int LauncherPanel::stackContentH() const
{
    int sum = 0;

    for (auto* track : gridTracks())
        sum += launcher_panel_geometry::rowHeightFor (*this, track);

    return sum;
}

int LauncherPanel::loopsBandH() const
{
    const bool anyChannel = ! gridTracks().isEmpty();
    const int content = anyChannel ? stackContentH() + 2 : 150;
    const int top = channelsTop();
    // The band never drops below 100, even if that runs past the panel's bottom edge. A height of
    // 400 with top at 34 leaves 360.
    const int available = getHeight() - top < 107 ? 100 : getHeight() - top - 6;
    return content < 100 ? 100 : juce::jmin (available, content);
}

int LauncherPanel::loopsBottom() const
{
    return channelsTop() + loopsBandH();
}

void LauncherPanel::clampVScroll()
{
    // The inner jmax matters when everything fits: the band may then exceed the content, and the
    // limit must be 0, not negative.
    vScroll = vScroll < 0 ? 0 : juce::jmin (vScroll, juce::jmax (0, stackContentH() - loopsBandH()));
}

juce::Rectangle<int> LauncherPanel::scrollBarRect() const
{
    const int band = loopsBottom() - channelsTop();

    // An empty rectangle means there is nothing to scroll; scrollThumbRect and applyScrollBar both
    // rely on that.
    if (band >= stackContentH())
        return {};

    return { getWidth() - 10, channelsTop(), 8, juce::jmax (0, band) };
}

juce::Rectangle<int> LauncherPanel::scrollThumbRect() const
{
    const auto bar = scrollBarRect();

    if (bar.isEmpty())
        return {};

    const int band = juce::jmax (1, loopsBottom() - channelsTop());
    const int content = juce::jmax (stackContentH(), band + 1);
    const int range = content - band;
    const int h = bar.getHeight();
    const int thumbH = juce::jmax (24, h * band / content);
    // Multiplying before dividing keeps the integer result precise. With band 300 and content 600
    // the thumb is 150 high, and vScroll 100 places it 100 * 150 / 300 = 50 below the bar's top.
    const int y = bar.getY() + juce::jlimit (0, range, vScroll) * (h - thumbH) / range;
    return { bar.getX(), y, bar.getWidth(), thumbH };
}

void LauncherPanel::applyScrollBar (int y)
{
    const auto bar = scrollBarRect();

    if (bar.isEmpty())
        return;

    const int thumbH = scrollThumbRect().getHeight();
    int travel = bar.getHeight() - thumbH;
    travel = travel < 2 ? 1 : travel;
    const double range = juce::jmax (0, stackContentH() - loopsBandH());
    // Inverts scrollThumbRect: a thumb top 50 pixels down a travel of 150, with a range of 300,
    // gives 100. scrollGrab is subtracted to get from the pointer to the thumb's top.
    vScroll = juce::roundToInt ((double) (y - bar.getY() - scrollGrab) / (double) travel * range);
    clampVScroll();
    repaintPanel();
}

int LauncherPanel::masterKeyCount() const
{
    const int w = getWidth();
    // The first key appears at width 38 and all four fit from 137, since (137 - 5) / 33 = 4.
    return w < 38 ? 0 : juce::jmin (4, (w - 5) / launcher_panel_geometry::masterKeyPitch);
}

int LauncherPanel::masterKeysX() const
{
    const int w = getWidth();
    const int c = titleShows() ? 100 : 8;

    if (w >= 137)
        return juce::jmax (4, juce::jmin (w - 133, c));

    // Same rule as above with the real key count; 133 is 1 + 4 * 33. The keys shift left of their
    // preferred x when space runs short, but never below 4.
    return juce::jmax (4, juce::jmin (w - 1 - launcher_panel_geometry::masterKeyPitch * masterKeyCount(), c));
}

int LauncherPanel::masterKeyAt (juce::Point<int> p) const
{
    using namespace launcher_panel_geometry;

    if (p.y < 4 || p.y >= 26)
        return -1;

    const int x0 = masterKeysX();

    // The gap between keys belongs to none: with x0 at 100, key 0 covers 100 to 129, and 130 to
    // 132 give -1.
    for (int k = 0; k < masterKeyCount(); ++k)
        if (p.x >= x0 + masterKeyPitch * k && p.x < x0 + masterKeyPitch * k + masterKeyW)
            return k;

    return -1;
}

juce::Rectangle<int> LauncherPanel::loopLenRect() const
{
    const int w = getWidth();
    const juce::Rectangle<int> box = w < 454 ? juce::Rectangle<int> (w - 74, 5, 66, 19) : juce::Rectangle<int> (w - 132, 5, 124, 19);
    const int keysRight = juce::jmax (4, masterKeysX()) + launcher_panel_geometry::masterKeyPitch * masterKeyCount() - 3;
    // The display needs 8 clear pixels after the last key, otherwise it is dropped by returning an
    // empty rectangle.
    return box.getX() >= keysRight + 8 ? box : juce::Rectangle<int>();
}

juce::Rectangle<int> LauncherPanel::backToArrRect() const
{
    bool anyInSlotMode = false;

    for (auto* track : te::getAudioTracks (edit))
        anyInSlotMode = anyInSlotMode || track->playSlotClips.get();

    if (! anyInSlotMode)
        return {};

    const auto display = loopLenRect();
    // When the length display is hidden, the button moves into its place near the right edge.
    const int right = display.isEmpty() ? getWidth() - 8 : display.getX();
    const int keysRight = juce::jmax (4, masterKeysX()) + launcher_panel_geometry::masterKeyPitch * masterKeyCount() - 3;

    if (right - 87 < keysRight + 6)
        return {};

    return { right - 87, 8, 78, 14 };
}

juce::Rectangle<int> LauncherPanel::hoverKeyRect (juce::Rectangle<int> pad, int key)
{
    const int right = pad.getRight();
    const int y = pad.getY() + 1;

    switch (key)
    {
        case 0:  return { right - 95, y, 22, 12 };
        case 1:  return { right - 71, y, 48, 12 };
        case 2:  return { right - 21, y, 18, 12 };
        default: return {};
    }
}

std::pair<float, float> LauncherPanel::regionFracs (te::Clip& clip, const juce::String& channel, int slot) const
{
    double full = 0.0;

    // Audio clips that know their beat count are measured against it; others use the clip's own
    // length, at least one beat.
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip); audio != nullptr && audio->getLoopInfo().getNumBeats() > 0.0)
        full = audio->getLoopInfo().getNumBeats();
    else
        full = juce::jmax (1.0, clip.getLengthInBeats().inBeats());

    double s = clip.getLoopStartBeats().inBeats();
    double e = s + clip.getLoopLengthBeats().inBeats();

    // While an edge of this very slot's region is being edited, the pending values replace those
    // stored in the clip.
    if (regionEdge >= 0 && regionChannel == channel && regionSlot == slot)
    {
        s = regionStart;
        e = regionEnd;
    }

    // The floor of one beat prevents a division by zero. With 8 beats, a loop from 2 lasting 4
    // gives 0.25 and 0.75.
    const double l = juce::jmax (full, 1.0);
    return { (float) juce::jlimit (0.0, 1.0, s / l), (float) juce::jlimit (0.0, 1.0, e / l) };
}

//==============================================================================
juce::var LauncherPanel::snapshotList() const
{
    if (frame.active && frame.snapshots.has_value())
        return *frame.snapshots;

    auto list = dawsession::launcherSnapshots (edit);

    if (frame.active)
        frame.snapshots = list;

    return list;
}

int LauncherPanel::snapshotCount() const
{
    const auto list = snapshotList();
    return list.isArray() ? list.size() : 0;
}

juce::String LauncherPanel::snapName (int i) const
{
    const auto list = snapshotList();

    if (! list.isArray() || i < 0 || i >= list.size())
        return {};

    return list[i].getProperty ("name", {}).toString();
}

juce::var LauncherPanel::snapFollow (int i) const
{
    const auto list = snapshotList();

    if (! list.isArray() || i < 0 || i >= list.size())
        return {};

    return list[i].getProperty ("follow", {});
}

juce::String LauncherPanel::snapFollowMark (int i) const
{
    const auto follow = snapFollow (i);

    if (! follow.isObject())
        return {};

    const auto action = follow.getProperty ("action", "").toString();
    // A missing count reads as 8. A stored 4.0 becomes "4", while 4.5 keeps its fraction.
    const auto barsVar = follow.getProperty ("after_bars", 8);
    // A whole count reads without a decimal point, however it was stored.
    const auto bars = barsVar.isDouble() && std::floor ((double) barsVar) == (double) barsVar ? juce::String ((juce::int64) (double) barsVar)
                                                                                             : barsVar.toString();
    juce::String mark;

    // The last branch takes any other action, including a missing one, so a follow object always
    // yields a mark. snapKeyW makes room for it.
    if (action == "stop")
        mark = juce::String::fromUTF8 ("\xe2\x96\xa0");
    else if (action == "again")
        mark = juce::String::fromUTF8 ("\xe2\x86\xbb");
    else if (action == "previous")
        mark = juce::String::fromUTF8 ("\xe2\x86\x90");
    else if (action == "any" || action == "other")
        mark = "?";
    else
        mark = juce::String::fromUTF8 ("\xe2\x86\x92");

    return mark + bars;
}

int LauncherPanel::snapKeyW (int i) const
{
    if (frame.active)
        if (const auto found = frame.snapWidths.find (i); found != frame.snapWidths.end())
            return found->second;

    // At least 1, because the share below divides by it.
    const int m = juce::jmax (1, snapshotCount());
    const int s = juce::roundToInt (std::ceil (juce::Font (11.0f, juce::Font::bold).getStringWidthFloat (snapName (i).toUpperCase())));
    const int natural = s + (snapFollowMark (i).isNotEmpty() ? 58 : 32);
    const int share = juce::jmax (52, (getWidth() - 6 * m - 10) / m);
    // Four snapshots in a width of 400 get a share of (400 - 24 - 10) / 4 = 91: a natural width of
    // 72 stays, 132 is cut to 91, and nothing goes below 52 or above 170.
    const int width = natural < 52 ? 52 : juce::jmin (share, natural, 170);

    if (frame.active)
        frame.snapWidths[i] = width;

    return width;
}

int LauncherPanel::snapKeyX (int i) const
{
    // Each key starts 6 pixels after the one before: widths 72 and 91 put the third at 8 + 78 + 97
    // = 183.
    int x = 8;

    for (int k = 0; k < i; ++k)
        x += snapKeyW (k) + 6;

    return x;
}

juce::var LauncherPanel::invoke (int commandId, const juce::var& args)
{
    return dispatch ? dispatch (commandId, args) : juce::var();
}

juce::var LauncherPanel::slotArgs (const juce::String& channel, int slot, const juce::String& source)
{
    // The returned var holds a counted reference to the object, so it is freed with the last var
    // that refers to it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("track", channel);
    o->setProperty ("scene", slot);

    if (source.isNotEmpty())
        o->setProperty ("source", source);

    return juce::var (o);
}

//==============================================================================
int LauncherPanel::altDropSlot (const juce::String& channel) const
{
    auto* track = trackByName (channel);

    if (track == nullptr)
        return 0;

    const auto& list = track->getClipSlotList();

    for (int i = 0; i < list.getNumSlots(); ++i)
        if (slotClipAt (track, i) == nullptr)
            return i;

    // With every slot taken, the answer is one past the last, such as 8 for eight slots, so the
    // caller must be ready for an index that has no slot yet.
    return list.getNumSlots();
}
