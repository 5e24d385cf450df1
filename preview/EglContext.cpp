/*
 * Makes an OpenGL context current without any window or surface and restores the thread's earlier
 * EGL state when the object ends. The constructor obtains the surfaceless display, saves what was
 * current, binds desktop OpenGL, then chooses a config and creates the context. Failures become
 * TPreviewError, with EGL's own error name where an EGL call failed. The current context belongs
 * to a thread, so an object must be destroyed on the thread that made it, and nested ones in
 * reverse order.
 */
#include "preview/EglContext.hpp"

#include "preview/Preview.hpp"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace kelp::detail {

namespace {

std::string EglErrorName(EGLint error) {
  switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: {
      // Codes without a name appear as at least four hex digits. The buffer has room for all eight
      // digits of a 32-bit value, the prefix and the terminator.
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(error));
      return hex;
    }
  }
}

// Must directly follow the failing call: eglGetError describes the thread's latest EGL call and
// resets the error as it is read.
[[noreturn]] void ThrowEglError(const std::string& step) {
  throw TPreviewError("preview: no OpenGL context: " + step + " failed (" + EglErrorName(eglGetError()) + ")");
}

// Matches whole words in a space-separated list, so a name that is only the beginning of a longer
// one does not count and the search goes on behind it. A null list has no extensions. The name
// must not be empty, since the search advances by its length.
bool HasExtension(const char* extensions, const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Initialised again whenever someone else has terminated it meanwhile.
EGLDisplay SurfacelessDisplay() {
  // Null when the EGL library lacks client extensions altogether.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Checked before the lookup below, because eglGetProcAddress may return a non-null pointer even
  // for a function the library does not support.
  if (!HasExtension(clientExtensions, "EGL_EXT_platform_base") ||
      !HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    throw TPreviewError(
        "preview: no EGL device: the EGL library offers no surfaceless platform "
        "(EGL_MESA_platform_surfaceless; Mesa's libegl-mesa0 provides it)");
  }
  const auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) throw TPreviewError("preview: no EGL device: eglGetPlatformDisplayEXT is missing");
  const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) ThrowEglError("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
  // Queries on a display fail until it is initialised.
  if (eglQueryString(display, EGL_VENDOR) == nullptr) {
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) ThrowEglError("eglInitialize");
  }
  return display;
}

}  // namespace

// The earlier state is read before eglBindAPI, since eglQueryAPI would otherwise report the new
// binding and the destructor could not restore the old one.
TEglContext::TEglContext()
    : Display_(SurfacelessDisplay()),
      PreviousDisplay_(eglGetCurrentDisplay()),
      PreviousContext_(eglGetCurrentContext()),
      PreviousDraw_(eglGetCurrentSurface(EGL_DRAW)),
      PreviousRead_(eglGetCurrentSurface(EGL_READ)),
      PreviousApi_(eglQueryAPI()) {
  // Without this extension, eglMakeCurrent would refuse a context that comes with no surfaces.
  if (!HasExtension(eglQueryString(Display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    throw TPreviewError("preview: no OpenGL context: the EGL display lacks EGL_KHR_surfaceless_context");
  }
  // eglCreateContext creates a context for the bound API, which is OpenGL ES by default. This
  // stands outside the try because a failed bind leaves nothing to undo.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) ThrowEglError("eglBindAPI(EGL_OPENGL_API)");
  try {
    // Rendering goes to framebuffer objects, so the config needs no surface
    // and no buffers of its own.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The surface type of 0 must be given, as eglChooseConfig otherwise asks for window support.
    // The call also succeeds when no config matches, so the count is tested separately.
    if (eglChooseConfig(Display_, configAttributes, &config, 1, &configs) != EGL_TRUE) ThrowEglError("eglChooseConfig");
    if (configs < 1) throw TPreviewError("preview: no OpenGL context: no EGL config renders desktop OpenGL");

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    Context_ = eglCreateContext(Display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (Context_ == EGL_NO_CONTEXT) ThrowEglError("eglCreateContext(OpenGL 3.3 core)");
    if (eglMakeCurrent(Display_, EGL_NO_SURFACE, EGL_NO_SURFACE, Context_) != EGL_TRUE) ThrowEglError("eglMakeCurrent");
  } catch (...) {
    // The destructor does not run for a half-built object.
    if (Context_ != EGL_NO_CONTEXT) eglDestroyContext(Display_, Context_);
    // Only the API needs restoring: eglMakeCurrent is the last step that can fail, so the earlier
    // context has not been replaced. The exception already holds its error text, which these calls
    // cannot change.
    eglBindAPI(PreviousApi_);
    throw;
  }
}

TEglContext::~TEglContext() {
  // Released first, because EGL puts off destroying a context for as long as it is current.
  eglMakeCurrent(Display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display_, Context_);
  eglBindAPI(PreviousApi_);
  // With no earlier context there is nothing to restore, and the thread is left without one.
  if (PreviousContext_ != EGL_NO_CONTEXT) eglMakeCurrent(PreviousDisplay_, PreviousDraw_, PreviousRead_, PreviousContext_);
}

}  // namespace kelp::detail
