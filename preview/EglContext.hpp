// An OpenGL 3.3 core context on Mesa's surfaceless EGL platform, current on
// the calling thread for the object's lifetime. It needs no window system:
// Mesa renders with the GPU's render node or, without one, in software.
//
// The display itself is left initialised for the rest of the process: it is
// one per process, so terminating it would cut off any other user of it, and
// Mesa unloads its driver on every terminate, losing some memory each time.
#pragma once

#include <EGL/egl.h>

namespace kelp::detail {

class TEglContext {
 public:
  // Throws TPreviewError saying which step failed and EGL's error.
  TEglContext();
  ~TEglContext();
  TEglContext(const TEglContext&) = delete;
  TEglContext& operator=(const TEglContext&) = delete;

 private:
  EGLDisplay Display_ = EGL_NO_DISPLAY;
  EGLContext Context_ = EGL_NO_CONTEXT;
  // Whatever the thread had current before, put back afterwards.
  EGLDisplay PreviousDisplay_ = EGL_NO_DISPLAY;
  EGLContext PreviousContext_ = EGL_NO_CONTEXT;
  EGLSurface PreviousDraw_ = EGL_NO_SURFACE;
  EGLSurface PreviousRead_ = EGL_NO_SURFACE;
  EGLenum PreviousApi_ = EGL_OPENGL_ES_API;
};

}  // namespace kelp::detail
