#pragma once
// What the machine reports about itself. Memory figures are the host's; the identity texts (unique
// id, graphics device, operating system) are the stand-in device's, settable by tests and by the
// platform settings. The Android stand-ins report these as the device's unless a test sets its own.
#include <cstdint>
#include <string>

namespace engine {

enum class RenderTextureFormat;

class SystemInfo {
public:
    // Physical memory in bytes; 0 when the host does not say.
    static int64_t totalMemoryBytes();
    // Memory available to new work without swapping, in bytes; 0 when the host does not say.
    static int64_t availableMemoryBytes();

    // The device's unique identifier (the Android id on a phone).
    static std::string deviceUniqueIdentifier();
    static void setDeviceUniqueIdentifier(std::string id);
    // Name of the graphics device; empty when the device does not say.
    static std::string graphicsDeviceName();
    static void setGraphicsDeviceName(std::string name);
    // The operating system with its version, as one text.
    static std::string operatingSystem();
    static void setOperatingSystem(std::string description);
    // The identity texts back to the stand-in device's defaults.
    static void resetIdentity();

    // Whether render textures of the format can be made; the stand-in device supports every format
    // unless told otherwise (tests of the fall-backs).
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static void setRenderTextureFormatSupported(RenderTextureFormat format, bool supported);
};

// The system clipboard's text.
class Clipboard {
public:
    static std::string text();
    static void setText(std::string text);
};

}  // namespace engine
