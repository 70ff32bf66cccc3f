/*
 * Counts X protocol errors instead of letting them end the process, and reads window state and
 * pixels straight from the X server. The handler serves the whole process, so errors on the
 * connections opened here reach the same two atomics, which describeIgnoredXErrors() turns into
 * text. Each window query opens its own connection and closes it on return.
 */
#include "X11Support.h"


#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <bit>
#include <vector>

namespace zorel_render
{
namespace
{
std::atomic<int> ignoredErrors { 0 };
std::atomic<unsigned int> firstError { 0 };

int countAndIgnore (Display*, XErrorEvent* event)
{
    // fetch_add returns the previous count, so only the first error stores its codes, packed one
    // per byte. Error 3 from request 20, minor 0, becomes 0x031400 and is later printed as "error
    // 3 from request 20.0".
    if (ignoredErrors.fetch_add (1) == 0)
        firstError = ((unsigned int) event->error_code << 16) | ((unsigned int) event->request_code << 8) | event->minor_code;
    return 0;
}

struct DisplayConnection
{
    Display* display = XOpenDisplay (nullptr);
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

juce::uint8 channelOf (unsigned long pixel, unsigned long mask)
{
    // An empty mask would make the shift below as wide as the type, which is undefined, and the
    // maximum zero.
    if (mask == 0)
        return 0;

    // Scales a field of any width to 0..255. Mask 0xF800 gives shift 11 and maximum 31, so a field
    // of 16 becomes 16 * 255 / 31 = 131.
    const auto shift = std::countr_zero (mask);
    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

void installTolerantXErrorHandler()
{
    XSetErrorHandler (countAndIgnore);
}

juce::String describeIgnoredXErrors()
{
    const auto count = ignoredErrors.load();

    if (count == 0)
        return {};

    const auto first = firstError.load();
    return "ignored " + juce::String (count) + " X error(s), the first being error " + juce::String (first >> 16)
         + " from request " + juce::String ((first >> 8) & 0xff) + "." + juce::String (first & 0xff);
}

std::optional<juce::Image> readWindowFromXServer (unsigned long windowId)
{
    DisplayConnection connection;

    if (connection.display == nullptr)
        return std::nullopt;

    // Everything the host and the plug-in sent must have reached the server.
    XSync (connection.display, False);

    XWindowAttributes attributes {};
    // XGetImage fails on a window that is not viewable, so that case is turned away first.
    if (XGetWindowAttributes (connection.display, (Window) windowId, &attributes) == 0
        || attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
        return std::nullopt;

    auto* xImage = XGetImage (connection.display, (Window) windowId, 0, 0, (unsigned int) attributes.width,
                              (unsigned int) attributes.height, AllPlanes, ZPixmap);
    XSync (connection.display, False);

    if (xImage == nullptr)
        return std::nullopt;

    // Left uncleared because the loops below write every pixel.
    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channelOf (pixel, xImage->red_mask),
                                                           channelOf (pixel, xImage->green_mask),
                                                           channelOf (pixel, xImage->blue_mask)));
            }
    }

    XDestroyImage (xImage);
    return image;
}
bool embeddedWindowIsViewable (unsigned long windowId)
{
    DisplayConnection connection;

    if (connection.display == nullptr)
        return false;

    // Copies the children so that Xlib's array can be freed at once. A failed query gives an empty
    // list, which the loops below simply pass over.
    const auto childrenOf = [&connection] (Window parent)
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> list;
        if (XQueryTree (connection.display, parent, &root, &parentOfParent, &children, &count) != 0 && children != nullptr)
        {
            list.assign (children, children + count);
            XFree (children);
        }
        return list;
    };

    for (const auto host : childrenOf ((Window) windowId))
        for (const auto plugin : childrenOf (host))
        {
            XWindowAttributes attributes {};
            // IsViewable also requires every ancestor to be mapped. A window 1 pixel wide or high
            // does not count.
            if (XGetWindowAttributes (connection.display, plugin, &attributes) != 0
                && attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1)
                return true;
        }

    return false;
}
} // namespace zorel_render
