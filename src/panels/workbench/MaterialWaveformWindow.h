#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/MaterialBank.h"
#include "domain/MaterialMarkerState.h"
#include "domain/SourceSection.h"
#include "panels/workbench/WaveformGeometry.h"
#include "ui/DeviceScaleArt.h"
#include "ui/OpenGestures.h"
#include "ui/PaintCounter.h"

namespace zorel
{
class PreparedMaterial;
struct GrainDisplayTable;

// The waveform and marker editor of the layer the workbench edits. It draws what
// its owner pushes into it and hands every edit back through its callbacks; it
// never touches parameters, the processor or the modulation model itself.
// Message thread only.
class MaterialWaveformWindow : public juce::Component, public juce::SettableTooltipClient, public OpenGestureHolder
{
public:
    enum class DragMode : int
    {
        none = 0,
        trimStart = 1,
        trimEnd = 2,
        probe = 3,
        marker = 4,
        threshold = 5,
        minimumLength = 6
    };

    // The layer's live probe, copied in by the editor every display frame.
    struct LiveProbe
    {
        float effectiveProbe = 0.5f;
        bool active = false;
        float layerProbeModulation = 0.0f;
        float zoruveziProbeModulation = 0.0f;

        bool operator== (const LiveProbe&) const = default;
    };

    // Probe and magnify with the ends their modulation can reach; all 0.5 unbound.
    struct WaveformOverlay
    {
        float probe = 0.5f;
        float probeDisplay = 0.5f;
        float probeLow = 0.5f;
        float probeHigh = 0.5f;
        float magnify = 0.5f;
        float magnifyLow = 0.5f;
        float magnifyHigh = 0.5f;

        bool operator== (const WaveformOverlay&) const = default;
    };

    MaterialWaveformWindow();
    ~MaterialWaveformWindow() override;

    std::function<void (const domain::MaterialMarkerState&, bool startsNewEdit)> onMarkersChanged;
    std::function<void (float start, float end)> onTrimChanged;
    std::function<void (float)> onProbeChanged;
    std::function<void()> onEmptyClicked;
    std::function<void()> onAdjustBegin;
    // Closes what onAdjustBegin opened: at the release, or when the drag is
    // abandoned (a new press, another material, cancelDrag).
    std::function<void()> onAdjustEnd;

    // Whether the editor drew flashes of this layer in its previous frame; the
    // editor's own bookkeeping.
    bool flashesShown = false;

    PaintCounter paints;

    void setMarkerState (const domain::MaterialMarkerState& state, std::shared_ptr<const PreparedMaterial> prepared);
    void setHasMaterial (bool shouldHave);
    void setMediaMissing (bool missing);
    void setBypassed (bool shouldBeBypassed);
    void setMaterialLength (int frames);
    void setOverview (std::vector<float> minimum, std::vector<float> maximum);
    void setOverlay (float newTrimStart, float newTrimEnd, WaveformOverlay newOverlay);
    void setLiveProbe (LiveProbe probe);
    void setGrainFlashes (const GrainDisplayTable* table, int layer);
    // Drops any drag in progress and outdates the marker menu still open.
    void cancelDrag();

    juce::String getTooltip() override;

    // Where a probe value is shown, 0..1 of the trimmed range: the start of the
    // section it selects, or its fractional part without sections.
    float markerProbePosition (float value) const;
    // The probe the window shows: the base value with its live modulation.
    float displayedProbeControl() const;

    // The section the shown probe selects, exactly as the engine resolves it.
    domain::SourceSection shownSection() const;
    // The magnify window for a magnify value, in frames; none for a section of at
    // most one frame.
    std::optional<juce::Range<double>> magnifyWindow (float magnify) const;

    struct Segment
    {
        float from = 0.0f, to = 0.0f;
        bool operator== (const Segment&) const = default;
    };
    // The probe range wrapped into 0..1: one band, or two across the wrap.
    static std::vector<Segment> probeRangeSegments (float low, float high);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void endOpenGestures() override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    const domain::MaterialMarkerState& getMarkerState() const noexcept { return markerState; }
    const domain::MaterialMarkerMap& getMarkerMap() const noexcept { return markerMap; }
    DragMode getDragMode() const noexcept { return dragMode; }
    float getTrimStart() const noexcept { return trimStart; }
    float getTrimEnd() const noexcept { return trimEnd; }
    std::uint64_t getMenuGeneration() const noexcept { return menuGeneration; }
    float getOverviewPeak() const noexcept { return overviewPeak; }
    bool showsMaterial() const noexcept { return hasMaterial; }
    bool showsMediaMissing() const noexcept { return mediaMissing; }
    bool showsBypassed() const noexcept { return bypassed; }
    int getMaterialLength() const noexcept { return materialLength; }
    // The cached outline points, built on demand for the current size.
    const juce::Path& upperOutlinePath();

    // The drawing without the cached art: what the cache must look like.
    void setDrawnDirectly (bool direct);
    // How often the wave art (the paths' fill and strokes) and the picture under
    // the live marks were composed, for tests and diagnostics.
    int waveArtCompositionCount() const noexcept { return waveArtCompositions; }
    int sceneCompositionCount() const noexcept { return sceneCompositions; }

private:
    struct TrimmedMarkers
    {
        int first = 0, count = 0; // indices into markerMap
    };
    TrimmedMarkers trimmedMarkers() const;
    bool sectionsMode() const { return trimmedMarkers().count > 0; }
    int markerHit (int x) const;
    double clampToTrim (double position) const;
    double laneToPosition (int x) const;
    juce::Colour accent (juce::Colour colour) const;
    juce::Colour muted (juce::Colour colour) const;

    void rebuildPaths (const WaveformGeometry& geometry);
    void paintWaveformDirect (juce::Graphics& g);
    float bucketPeak (double fromFraction, double toFraction, float& low, float& high) const;
    void paintEmpty (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintMagnify (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintProbeOverlay (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintStrip (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintProbe (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintFlashes (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintMarkers (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintSpacingHandles (juce::Graphics& g, const WaveformGeometry& geometry);

    void updateTrimFromMouse (int x);
    void updateThreshold (int y);
    void updateMinimumLength (int y);
    void dragProbe (int x);
    void dragMarker (const juce::MouseEvent& e);
    void suppressCandidate (double position);
    void showMarkerMenu();
    void reportMarkerEdit (bool startsEdit);
    void reportGestureEdit();
    void beginAdjust();
    void endAdjust();

    bool hasMaterial = false;
    bool mediaMissing = false;
    const GrainDisplayTable* grainFlashes = nullptr;
    int flashLayer = -1;
    juce::Path upperOutline, lowerOutline, bodyPath, stripBars;
    juce::Rectangle<int> pathCacheBounds;
    bool pathsValid = false;
    std::uint64_t pathsBuilt = 0;

    // Everything the probe, the magnify window and the probe range show: drawn
    // beneath the wave body, so a moving probe needs the art in two layers.
    struct ProbeLook
    {
        WaveformOverlay overlay;
        float displayed = 0.5f;
        float trimStart = 0.0f, trimEnd = 1.0f;
        int materialLength = 0;
        std::uint64_t markers = 0;
        juce::Colour primary, tertiary, tertiaryMuted;

        bool operator== (const ProbeLook&) const = default;
    };
    // The wave body, its outline and the bottom strip, on the device's pixel grid.
    struct WaveArtKey
    {
        std::uint64_t paths = 0;
        DeviceScaleArtImage::Placement::Grid grid;
        float trimStart = 0.0f, trimEnd = 1.0f;
        juce::Colour text, textMuted, handles;
        int width = 0, height = 0;

        bool operator== (const WaveArtKey&) const = default;
    };
    // All that stays while grains flash: the backing, the probe's art and the wave art.
    struct SceneKey
    {
        WaveArtKey art;
        ProbeLook probe;
        bool bypassed = false;
        juce::Colour background, border;

        bool operator== (const SceneKey&) const = default;
    };
    ProbeLook probeLook() const;
    // The columns of what the live probe moves: the magnify windows, the probe's
    // line and head, the probe range's bands its wedges lie in, the active marker.
    juce::RectangleList<int> liveProbeArea() const;
    void paintDirect (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintCached (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintBacking (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintScene (juce::Graphics& g, const WaveformGeometry& geometry, const WaveArtKey* art, bool withFrame);
    void paintLive (juce::Graphics& g, const WaveformGeometry& geometry);
    void paintFrame (juce::Graphics& g);
    const juce::Image& waveArt (const WaveArtKey& key, const WaveformGeometry& geometry,
                                const DeviceScaleArtImage::Placement& placement);

    juce::Image waveArtImage, sceneImage;
    WaveArtKey waveArtKey;
    SceneKey sceneKey;
    std::optional<ProbeLook> lastProbeLook;
    DeviceScaleArtImage::Motion motion;
    std::uint64_t markersRevision = 0;
    int waveArtCompositions = 0, sceneCompositions = 0;
    bool drawnDirectly = false;
    bool bypassed = false;
    std::vector<float> overviewMinimum, overviewMaximum;
    float overviewPeak = 0.0f;
    float trimStart = 0.0f, trimEnd = 1.0f;
    LiveProbe liveProbe;
    WaveformOverlay overlay;
    int materialLength = 0;
    DragMode dragMode = DragMode::none;
    int dragStartX = 0;
    float dragStartProbe = 0.5f;
    float dragStartValue = 0.5f;
    domain::MaterialMarkerState markerState;
    domain::MaterialMarkerMap markerMap;
    std::shared_ptr<const PreparedMaterial> material;
    std::uint64_t menuGeneration = 0;
    int draggedMarker = -1;
    bool startsNewEdit = true;
    bool adjustOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaterialWaveformWindow)
};
} // namespace zorel
