#include "EditorSnapshot.h"

#include <cstdlib>
#include <optional>

#include "MessagePump.h"
#include "ToolError.h"
#include "X11Support.h"

namespace zorel_render
{
namespace
{
// A borderless top-level window that owns the editor and follows its size.
class EditorWindow final : public juce::Component
{
public:
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow) : editor (std::move (editorToShow))
    {
        setOpaque (true);
        setTopLeftPosition (0, 0);
        addToDesktop (0);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        setVisible (true);
    }

    ~EditorWindow() override
    {
        // The plug-in tears its own window down inside ours, so ours must outlive it.
        editor.reset();
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            setSize (child->getWidth(), child->getHeight());
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void pumpMessages (int milliseconds)
{
    pumpMessagesFor (milliseconds);
}

void waitForThePluginWindow (juce::Component& window)
{
    const auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto handle = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto started = juce::Time::getMillisecondCounter();
    while (! embeddedWindowIsViewable (handle))
    {
        if (juce::Time::getMillisecondCounter() - started > 30000)
        {
            logLine ("warning: the plug-in's window did not show within 30 s");
            return;
        }
        pumpMessages (20);
    }
    if (const auto waited = juce::Time::getMillisecondCounter() - started; waited > 0)
        logLine ("the plug-in's window showed " + juce::String (waited) + " ms after the draw wait");
}

bool hasMoreThanOneColour (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return true;

    return false;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;

    if (! juce::PNGImageFormat().writeImageToStream (image, encoded))
        throw ToolError ("cannot encode the screenshot as PNG");

    if (! file.replaceWithData (encoded.getData(), encoded.getDataSize()))
        throw ToolError ("cannot write " + file.getFullPathName());
}
// While it lives the plug-in reads and writes a copy of its settings file that
// differs only in the editor's scale; the person's own file is never written,
// not even when a scale or theme is chosen in the open editor, so it must live
// until the editor has closed.
class ScopedEditorScale
{
public:
    explicit ScopedEditorScale (int percent)
    {
        if (percent == 0)
            return;
        previous = juce::SystemStats::getEnvironmentVariable (variable, {});
        hadPrevious = ::getenv (variable) != nullptr;

        std::unique_ptr<juce::XmlElement> settings;
        const juce::File current (previous);
        if (previous.isNotEmpty() && juce::File::isAbsolutePath (previous) && current.existsAsFile()
            && current.getSize() <= maxSettingsBytes)
            settings = juce::parseXMLIfTagMatches (current, "ZorelSettings");
        if (settings == nullptr)
            settings = std::make_unique<juce::XmlElement> ("ZorelSettings");
        settings->setAttribute ("editorScalePercent", percent);

        copy.emplace (".xml");
        if (! settings->writeTo (copy->getFile()))
            throw ToolError ("cannot write the settings copy " + copy->getFile().getFullPathName());
        ::setenv (variable, copy->getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEditorScale()
    {
        if (! copy.has_value())
            return;
        if (hadPrevious)
            ::setenv (variable, previous.toRawUTF8(), 1);
        else
            ::unsetenv (variable);
    }

    ScopedEditorScale (const ScopedEditorScale&) = delete;
    ScopedEditorScale& operator= (const ScopedEditorScale&) = delete;

private:
    static constexpr const char* variable = "ZOREL_SETTINGS_FILE";
    static constexpr juce::int64 maxSettingsBytes = 1 << 20;
    juce::String previous;
    bool hadPrevious = false;
    std::optional<juce::TemporaryFile> copy;
};
} // namespace

void saveEditorScreenshot (juce::AudioPluginInstance& instance, const juce::File& png, int waitMs,
                           int editorScalePercent,
                           const std::function<void (const TakeScreenshot&, const DisplayFrames&)>& whileOpen,
                           int timedBuilds)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        throw ToolError ("--screenshot needs an X display (run under xvfb-run -a)");

    const ScopedEditorScale scale (editorScalePercent);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    for (int build = 1; build <= juce::jmax (1, timedBuilds); ++build)
    {
        if (editor != nullptr)
        {
            editor.reset();
            pumpMessages (50);
        }
        const auto started = juce::Time::getMillisecondCounterHiRes();
        editor.reset (instance.createEditorIfNeeded());
        const auto took = juce::Time::getMillisecondCounterHiRes() - started;
        if (timedBuilds > 0)
            logLine ("editor build " + juce::String (build) + ": " + juce::String (took, 1) + " ms");
    }

    if (editor == nullptr)
        throw ToolError ("the plug-in did not create an editor");

    std::optional<juce::Image> image;
    {
        EditorWindow window (std::move (editor));
        bool taken = false;
        const auto takeNow = [&window, &image, &taken]
        {
            taken = true;
            if (auto* peer = window.getPeer())
                image = readWindowFromXServer ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
        };
        if (whileOpen)
        {
            // The window's display frames are the editor's too: it animates on them,
            // and the window draws what they changed right after.
            int frames = 0;
            const juce::VBlankAttachment counter (&window, [&frames] { ++frames; });
            // The first paint of a large window can take a while; it is done before
            // the audio starts rather than in the middle of it. A loaded machine may
            // not have begun it within the wait: the window's second display frame
            // starts only once the first one's drawing is done (ten seconds at most).
            // The plug-in's own window can still be unmapped after that, and what
            // runs next may rely on it taking the pointer.
            pumpMessages (waitMs);
            for (const auto until = juce::Time::getMillisecondCounter() + 10000;
                 frames < 2 && juce::Time::getMillisecondCounter() < until;)
                pumpMessages (10);
            waitForThePluginWindow (window);
            whileOpen (takeNow, [&frames] { return frames; });
        }
        if (! taken)
        {
            pumpMessages (waitMs);
            takeNow();
        }
    }

    // Lets the plug-in and JUCE finish the asynchronous parts of closing.
    pumpMessages (50);

    if (! image.has_value())
        throw ToolError ("the editor window could not be read from the X server");

    if (! hasMoreThanOneColour (*image))
        logLine ("warning: the editor drew a single colour; it may not have painted in "
                 + juce::String (waitMs) + " ms (see --screenshot-wait)");

    writePng (*image, png);
}
} // namespace zorel_render
