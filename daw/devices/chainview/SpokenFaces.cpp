// The spoken zones over the device faces. A face is one painted picture, so a screen reader
// sees nothing in it: while the zones are wanted, each face is painted once more off-screen
// with a text recorder installed, and what it drew becomes zones — one reading the display,
// one per hinted area with its tip, one per control the face offers, with its actions.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/look/SpokenNames.h"

namespace spoken_faces_detail
{
    constexpr int kMostAreaZones = 40;
    constexpr int kMostZones = 64;
    constexpr int kLongestJoin = 160;

    /** The texts without repeats (the first of each kept), joined by single spaces and cut
        back to the last space within the first 160 characters when longer. */
    juce::String joinSpoken (const juce::StringArray& texts)
    {
        juce::StringArray kept;

        for (const auto& t : texts)
            kept.addIfNotAlreadyThere (t);

        auto joined = kept.joinIntoString (" ");

        if (joined.length() <= kLongestJoin)
            return joined;

        joined = joined.substring (0, kLongestJoin);
        const int lastSpace = joined.lastIndexOfChar (' ');
        return lastSpace > 0 ? joined.substring (0, lastSpace) : joined;
    }

    /** One hinted area of a face: its tip, where its texts lie and the texts. */
    struct TipGroup
    {
        juce::String tip;
        juce::Rectangle<int> area;
        juce::StringArray texts;
    };

    void syncLayer (dawui::SpokenZoneLayer& layer, juce::Component& face, const juce::String& label, bool wanted)
    {
        if (wanted)
            layer.sync (face, DeviceChainView::spokenZonesOfFace (face, label));
        else if (layer.size() > 0)
            layer.sync (face, {});
    }
}

std::vector<dawui::SpokenZone> DeviceChainView::spokenZonesOfFace (juce::Component& face, const juce::String& deviceLabel)
{
    using namespace spoken_faces_detail;
    std::vector<dawui::SpokenZone> zones;
    const auto whole = face.getLocalBounds();

    if (whole.getWidth() < 8 || whole.getHeight() < 8)
        return zones;

    // Every text the face draws, in drawing order, with its rectangle.
    devicegraphs::FaceTextRecorder recorder;
    {
        auto& current = devicegraphs::FaceTextRecorder::current();
        auto* previous = current;
        current = &recorder;
        juce::Image image (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
        juce::Graphics g (image);
        face.paintEntireComponent (g, true);
        current = previous;
    }

    std::vector<TipGroup> groups;
    juce::StringArray display;
    const auto* hinted = dynamic_cast<const devicegraphs::FaceZones*> (&face);

    for (const auto& item : recorder.items)
    {
        const auto tip = hinted != nullptr ? hinted->zoneTipAt (item.area.getCentre()) : juce::String();

        if (tip.isEmpty())
        {
            display.add (item.text);
            continue;
        }

        auto group = std::find_if (groups.begin(), groups.end(), [&tip] (const TipGroup& g) { return g.tip == tip; });

        if (group == groups.end())
        {
            groups.push_back ({ tip, item.area, { item.text } });
            continue;
        }

        if (item.area.getWidth() > 0 && item.area.getHeight() > 0)
            group->area = group->area.isEmpty() ? item.area : group->area.getUnion (item.area);

        group->texts.add (item.text);
    }

    for (const auto& group : groups)
    {
        if ((int) zones.size() >= kMostAreaZones)
            break;

        const auto bounds = group.area.getIntersection (whole);

        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        {
            dawui::SpokenZone zone;
            zone.bounds = bounds;
            zone.title = dawui::spokenFromTooltip (group.tip) + ": " + joinSpoken (group.texts);
            zone.helpText = group.tip;
            zones.push_back (std::move (zone));
        }
    }

    if (! display.isEmpty())
    {
        dawui::SpokenZone zone;
        zone.bounds = whole;
        zone.title = deviceLabel + " display: " + joinSpoken (display);
        zone.helpText = "What this device's display reads.";
        zones.insert (zones.begin(), std::move (zone));
    }

    if (auto* controlled = dynamic_cast<devicegraphs::FaceControls*> (&face))
    {
        for (auto& control : controlled->faceControls())
        {
            const auto bounds = control.area.getIntersection (whole);

            if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0 || (int) zones.size() >= kMostZones)
                continue;

            dawui::SpokenZone zone;
            zone.bounds = bounds;
            zone.title = deviceLabel + " " + control.name;
            zone.helpText = control.help;
            zone.onPress = control.press;
            zone.readValue = control.getValue;
            zone.writeValue = control.setValue;
            zone.readStep = control.step;
            zone.minimum = control.minimum;
            zone.maximum = control.maximum;
            zones.push_back (std::move (zone));
        }
    }

    return zones;
}

void DeviceChainView::syncSpokenFaces()
{
    using spoken_faces_detail::syncLayer;
    const bool wanted = dawui::spokenZonesWanted();

    for (auto* box : deviceBoxes)
        if (box->face != nullptr)
            syncLayer (box->spokenZones, *box->face, deviceLabel (box->type), wanted);

    if (eqBox != nullptr)
        syncLayer (eqBox->spokenZones, eqBox->faceComponent(), deviceLabel ("eq"), wanted);

    if (dynEqBox != nullptr)
        syncLayer (dynEqBox->spokenZones, dynEqBox->faceComponent(), deviceLabel ("dynamic_eq"), wanted);
}
