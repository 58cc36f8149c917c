// The dynamic-EQ box: every "dynamic_eq" entry of the chain (six at most) is one band on one
// dynamic-EQ face; its refresh smooths the bands' live moves for display. And the view's two
// edits of the whole dynamic EQ.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

namespace dyn_eq_box_detail
{
    double numberOr (const juce::var& entry, const char* key, double fallback)
    {
        // Only an absent value takes the fallback; a stored 0 is kept.
        const auto& v = entry[key];
        return v.isVoid() || v.isUndefined() ? fallback : (double) v;
    }

    constexpr int maxBands = 6;
}

DeviceChainView::DynEqBox::DynEqBox (DeviceChainView& v) : BankBoxFrame (v, "dynamic_eq", "Dyn EQ")
{
    onRemove = [this] { view.removeAllDynEq(); };

    face.onMove = [this] (int band, double hz, double db, bool commit)
    {
        view.editParam ("dynamic_eq", band, "freq_hz", hz, commit);
        view.editParam ("dynamic_eq", band, "gain_db", db, commit);
    };
    face.onQ = [this] (int band, double q, bool commit) { view.dynEqSetQ (band, q, commit); };
    face.onSelect = [this] (int band) { selectedBand = band; };
    face.onAdd = [this] (double hz) { view.dynEqAdd (hz); };
    face.onRemove = [this] (int band) { view.removeDevice ("dynamic_eq", band, true); };
    face.onEnable = [this] (int band, bool on) { view.setEnabled ("dynamic_eq", band, on); };
    face.onParam = [this] (int band, juce::String key, double value, bool commit) { view.editParam ("dynamic_eq", band, key, value, commit); };
    face.onSolo = [this] (int, double hz, double q, bool on) { view.getHost().getMonitor().setBandSolo (on, (float) hz, (float) q); };

    // The zoom view is already the enlarged one, so its face gets no zoom callback.
    if (! view.isZoomView())
        face.onZoom = [this]
        {
            if (view.onOpenZoom != nullptr)
                view.onOpenZoom ("dynamic_eq", -1);
        };

    addAndMakeVisible (face);
}

void DeviceChainView::DynEqBox::layoutFace (int width, int height)
{
    // The face starts at 26 and ends 2 px above the bottom: a height of 200 gives 172. At 28 or
    // less it collapses to zero height.
    face.setBounds (4, 26, juce::jmax (0, width - 8), height - 24 <= 4 ? 0 : juce::jmax (0, height - 28));
}

void DeviceChainView::DynEqBox::refresh (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum)
{
    using namespace dyn_eq_box_detail;

    auto& monitor = view.getHost().getMonitor();

    // A rate of 8000 or below is ignored and the face keeps its last one; differences under half a
    // hertz cause no repaint.
    if (const double rate = monitor.sampleRate; rate > 8000.0 && std::abs (rate - face.sampleRate) > 0.5)
    {
        face.sampleRate = rate;
        face.repaint();
    }

    juce::Array<devicegraphs::DynEqGraph::Band> next;
    bool anyOn = false;

    for (const auto& entry : entries)
    {
        if (entry["type"].toString() != "dynamic_eq")
            continue;

        // The index counts dynamic_eq entries only, not chain positions. The face hands it back as
        // the occurrence in its edits, so both must count alike.
        const int k = next.size();
        devicegraphs::DynEqGraph::Band band;
        band.index = k;
        band.freq = numberOr (entry, "freq_hz", 1000.0);
        band.q = numberOr (entry, "q", 1.0);
        band.gain = numberOr (entry, "gain_db", 0.0);
        band.threshold = numberOr (entry, "threshold_db", -24.0);
        band.attack = numberOr (entry, "attack_ms", 20.0);
        band.release = numberOr (entry, "release_ms", 120.0);
        // An entry without the key counts as enabled.
        band.enabled = entry["enabled"].isVoid() || (bool) entry["enabled"];
        anyOn = anyOn || band.enabled;

        // Both vectors grow together and are indexed by band. A new slot starts at 0 dB gain and
        // -120 dB level, so its display glides in from rest.
        if ((int) liveGain.size() < k + 1)
        {
            liveGain.resize ((size_t) k + 1, 0.0f);
            liveLevel.resize ((size_t) k + 1, -120.0f);
        }

        // The engine reads six bands; any further band settles at no move and no level.
        const float rawGain = k < maxBands ? monitor.dynEqGainDb[(size_t) k].load (std::memory_order_relaxed) : 0.0f;
        const float rawLevel = k < maxBands ? monitor.dynEqLevelDb[(size_t) k].load (std::memory_order_relaxed) : -120.0f;
        auto& gain = liveGain[(size_t) k];
        auto& level = liveLevel[(size_t) k];
        // Each refresh closes part of the gap, faster when the gain falls or the level rises. From
        // 0 towards -8 dB the gain shows -4, then -6; from -8 back to 0 it shows -6, then -4.5.
        // The speed therefore depends on how often refresh runs.
        gain += (rawGain - gain) * (rawGain < gain ? 0.5f : 0.25f);
        level += (rawLevel - level) * (rawLevel > level ? 0.5f : 0.3f);
        band.liveGain = gain;
        band.liveLevel = level;
        next.add (band);
    }

    bands = next.size();
    // With no bands the button shows on. Sending no notification matters: a notified toggle would
    // run onClick and edit the chain.
    powerButton.setToggleState (bands == 0 || anyOn, juce::dontSendNotification);

    // A selection past the end moves to the last band, for example 3 becomes 2 when three bands
    // are left. With no bands it is left alone until some appear.
    if (bands > 0 && (! selectionSettled || selectedBand >= bands))
    {
        selectedBand = juce::jlimit (0, bands - 1, selectedBand);
        selectionSettled = true;
    }

    face.setBands (next, selectedBand);

    // The spectra are compared so that an unchanged one costs the face no repaint.
    if (spectrum != face.backdrop)
    {
        face.backdrop = spectrum;
        face.repaint();
    }

    repaint();
}

void DeviceChainView::dynEqAdd (double freqHz)
{
    using namespace device_chain_view_detail;

    // A chain that refuses changes takes no band from the face either.
    if (refusesChange())
        return;

    auto chain = host.chainAsSet();
    auto& list = entriesOf (chain);
    // The new band is appended, so the count before adding is also its occurrence; the selection
    // and the reports below rely on that.
    const int occurrence = countOfType (list, "dynamic_eq");

    // The limit matches the number of bands refresh reads from the engine, so a band added here
    // gets a live display.
    if (occurrence >= dyn_eq_box_detail::maxBands)
    {
        if (onStatus != nullptr)
            onStatus ("the Dynamic EQ holds " + juce::String (dyn_eq_box_detail::maxBands)
                      + juce::String::fromUTF8 (" bands \xe2\x80\x94 remove one before adding another"));

        return;
    }

    // The juce::var made from this pointer below takes over ownership by reference counting, so
    // nothing deletes it here.
    auto* band = new juce::DynamicObject();
    band->setProperty ("type", "dynamic_eq");
    band->setProperty ("enabled", true);
    band->setProperty ("freq_hz", freqHz);
    band->setProperty ("gain_db", -3.0);
    band->setProperty ("q", 2.0);
    band->setProperty ("threshold_db", -24.0);
    band->setProperty ("attack_ms", 20.0);
    band->setProperty ("release_ms", 120.0);
    list.add (juce::var (band));
    host.commitChain (chain);

    if (dynEqBox != nullptr)
        dynEqBox->selectedBand = occurrence;

    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
    {
        // The add goes first, because the parameter request addresses the new band by its
        // occurrence.
        host.post (prefix + "/api/add_device?device_type=dynamic_eq");
        host.post (prefix + "/api/device_param?device_type=dynamic_eq&occurrence=" + juce::String (occurrence)
                   + "&param=freq_hz&value=" + juce::String (freqHz, 2));
    }

    postOrder();
    scheduleRebuild();
}

void DeviceChainView::removeAllDynEq()   { removeWholeBank ("dynamic_eq"); }
