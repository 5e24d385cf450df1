/*
 * Turns a model into an RGB picture in memory, or on into a PNG file, by drawing it once with
 * OpenGL into offscreen buffers. The scene builder first checks the input and produces clip-space
 * triangles on the CPU; then, under a process-wide lock and with a context made for the call, the
 * triangles are drawn into a multisampled framebuffer, resolved into a single-sample one, read
 * back and flipped. GL names are held by owning wrappers, so a throw at any step deletes them
 * while the context is still current. Failures surface as TPreviewError.
 */
#include "preview/Preview.hpp"

#include "preview/EglContext.hpp"
#include "preview/PngWriter.hpp"
#include "preview/Scene.hpp"

// libOpenGL (GLVND) exports every core entry point, so no loader is needed.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace kelp {

namespace {

using detail::TSceneVertex;

// An upper bound: Draw lowers it to what the renderer supports.
constexpr int WantedSamples = 4;

[[noreturn]] void ThrowGlError(const std::string& what) { throw TPreviewError("preview: OpenGL: " + what); }

// GL keeps an error flag until it is asked for, so a check covers every call since the previous
// one, and step names that whole group rather than one call.
void CheckGl(const char* step) {
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", error);
    ThrowGlError(std::string(step) + " failed with error " + code +
                 (error == GL_OUT_OF_MEMORY ? " (out of memory)" : ""));
  }
}

// One GL object name, deleted with the function that fits its kind. The
// context must outlive it.
template <void (*Delete)(GLuint)>
class TGlName {
 public:
  // Takes ownership. Zero, which GL never gives to an object, stands for nothing to delete.
  explicit TGlName(GLuint name) : Name_(name) {}
  ~TGlName() {
    if (Name_ != 0) Delete(Name_);
  }
  // The source is zeroed so that exactly one wrapper deletes the name; this is what lets the
  // helpers below return wrappers by value.
  TGlName(TGlName&& other) noexcept : Name_(other.Name_) { other.Name_ = 0; }
  TGlName(const TGlName&) = delete;
  TGlName& operator=(const TGlName&) = delete;
  GLuint Get() const { return Name_; }

 private:
  GLuint Name_;
};

// The template argument must be a function taking one name, while most GL delete calls take a
// count and an array, hence these adapters.
void DeleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
void DeleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
void DeleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
void DeleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
void DeleteShader(GLuint name) { glDeleteShader(name); }
void DeleteProgram(GLuint name) { glDeleteProgram(name); }

using TFramebuffer = TGlName<DeleteFramebuffer>;
using TRenderbuffer = TGlName<DeleteRenderbuffer>;
using TBuffer = TGlName<DeleteBuffer>;
using TVertexArray = TGlName<DeleteVertexArray>;
using TShader = TGlName<DeleteShader>;
using TProgram = TGlName<DeleteProgram>;

// Stays 0 if the call fails to produce a name, which TGlName then leaves alone.
template <void (*Generate)(GLsizei, GLuint*)>
GLuint Generated() {
  GLuint name = 0;
  Generate(1, &name);
  return name;
}

// Leaves the new buffer bound to GL_RENDERBUFFER. If the storage cannot be allocated, the check
// throws and the wrapper deletes the name on the way out.
TRenderbuffer Renderbuffer(GLsizei samples, GLenum format, int width, int height) {
  TRenderbuffer buffer(Generated<glGenRenderbuffers>());
  glBindRenderbuffer(GL_RENDERBUFFER, buffer.Get());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  CheckGl("allocating a renderbuffer");
  return buffer;
}

// Judges whatever framebuffer is bound to target at the time, so it has to follow the binding and
// all the attachments.
void CheckFramebuffer(GLenum target, const char* which) {
  if (const GLenum status = glCheckFramebufferStatus(target); status != GL_FRAMEBUFFER_COMPLETE) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", status);
    ThrowGlError(std::string("the ") + which + " framebuffer is incomplete (" + code + ")");
  }
}

// A log longer than 1023 characters is cut short; the zeroed array keeps the message a valid
// string even if GL writes nothing.
TShader CompiledShader(GLenum kind, const char* source) {
  TShader shader(glCreateShader(kind));
  glShaderSource(shader.Get(), 1, &source, nullptr);
  glCompileShader(shader.Get());
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader.Get(), sizeof log, nullptr, log);
    ThrowGlError(std::string("shader does not compile: ") + log);
  }
  return shader;
}

// Positions arrive in clip coordinates, normals in the camera's frame. Each
// pixel is lit from its own normal: colours interpolated from the corners
// would let a long, thin triangle carry one corner's shade far across a
// curved surface. Centroid sampling keeps the normal of a multisampled edge
// pixel from being extrapolated past its triangle.
TProgram ShadedProgram() {
  const TShader vertex = CompiledShader(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec4 clipPosition;
layout(location = 1) in vec3 cornerNormal;
centroid out vec3 normal;
void main() {
  gl_Position = clipPosition;
  normal = cornerNormal;
}
)");
  // The lighting TSceneLighting states; a normal interpolated to nothing
  // (corners facing apart) is lit by ambient light alone.
  const TShader fragment = CompiledShader(GL_FRAGMENT_SHADER, R"(#version 330 core
uniform vec3 key;
uniform vec3 fill;
uniform float ambient;
uniform float keyStrength;
uniform float fillStrength;
uniform vec3 colour;
centroid in vec3 normal;
out vec4 pixel;
void main() {
  float size = length(normal);
  vec3 n = size > 0.0 ? normal / size : vec3(0.0);
  float intensity = ambient + keyStrength * max(0.0, dot(n, key)) + fillStrength * max(0.0, dot(n, fill));
  pixel = vec4(clamp(round(colour * intensity), 0.0, 255.0) / 255.0, 1.0);
}
)");
  TProgram program(glCreateProgram());
  // Both shader wrappers go out of scope on return. GL only marks an attached shader for deletion,
  // so the shaders live on until the program itself is deleted.
  glAttachShader(program.Get(), vertex.Get());
  glAttachShader(program.Get(), fragment.Get());
  glLinkProgram(program.Get());
  GLint linked = GL_FALSE;
  glGetProgramiv(program.Get(), GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program.Get(), sizeof log, nullptr, log);
    ThrowGlError(std::string("shader program does not link: ") + log);
  }
  return program;
}

// Needs the program in use.
void SetLighting(GLuint program, const detail::TSceneLighting& lighting) {
  // glUniform calls write to the program in use, not to the one whose location was asked for. The
  // colour is passed in 0..255 because the shader rounds on that scale before dividing by 255.
  glUniform3fv(glGetUniformLocation(program, "key"), 1, lighting.key.data());
  glUniform3fv(glGetUniformLocation(program, "fill"), 1, lighting.fill.data());
  glUniform1f(glGetUniformLocation(program, "ambient"), lighting.ambient);
  glUniform1f(glGetUniformLocation(program, "keyStrength"), lighting.keyStrength);
  glUniform1f(glGetUniformLocation(program, "fillStrength"), lighting.fillStrength);
  glUniform3fv(glGetUniformLocation(program, "colour"), 1, lighting.colour.data());
  CheckGl("setting the lights");
}

// Needs a current context; every GL object lives within this call.
TImage Draw(const detail::TScene& scene, const TPreviewOptions& options) {
  const int width = options.width;
  const int height = options.height;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // Checked up front so the message can state the limit, instead of a bare GL error from the
  // allocation.
  if (width > largest || height > largest) {
    ThrowGlError("the renderer's largest picture is " + std::to_string(largest) + " pixels a side");
  }
  // Multisampling smooths the edges where the renderer offers it; 0 samples
  // is an ordinary renderbuffer.
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A maximum of 8 gives 4 samples, 2 gives 2, and 1 gives 0.
  const GLsizei samples = maxSamples >= 2 ? std::min<GLsizei>(WantedSamples, maxSamples) : 0;

  // Colour and depth must have the same sample count, or the framebuffer is incomplete.
  const TRenderbuffer drawColour = Renderbuffer(samples, GL_RGBA8, width, height);
  const TRenderbuffer drawDepth = Renderbuffer(samples, GL_DEPTH_COMPONENT24, width, height);
  const TFramebuffer drawTarget(Generated<glGenFramebuffers>());
  glBindFramebuffer(GL_FRAMEBUFFER, drawTarget.Get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColour.Get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, drawDepth.Get());
  CheckFramebuffer(GL_FRAMEBUFFER, "drawing");

  // glReadPixels cannot read a multisampled framebuffer, so the picture goes through this
  // single-sample one. It needs no depth, since nothing is drawn into it.
  const TRenderbuffer resolvedColour = Renderbuffer(0, GL_RGBA8, width, height);
  const TFramebuffer resolveTarget(Generated<glGenFramebuffers>());
  glBindFramebuffer(GL_FRAMEBUFFER, resolveTarget.Get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColour.Get());
  CheckFramebuffer(GL_FRAMEBUFFER, "resolve");

  const TProgram program = ShadedProgram();
  const TVertexArray vertexArray(Generated<glGenVertexArrays>());
  const TBuffer vertices(Generated<glGenBuffers>());
  // A core profile context has no default vertex array: without one bound, setting attributes and
  // drawing are errors.
  glBindVertexArray(vertexArray.Get());
  glBindBuffer(GL_ARRAY_BUFFER, vertices.Get());
  const std::vector<TSceneVertex>& triangles = scene.vertices;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(TSceneVertex)), triangles.data(),
               GL_STATIC_DRAW);
  CheckGl("uploading the triangles");
  // With a buffer bound, the last argument is a byte offset into it, not an address. Locations 0
  // and 1 match the layout in the vertex shader.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TSceneVertex),
                        reinterpret_cast<const void*>(offsetof(TSceneVertex, clip)));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(TSceneVertex),
                        reinterpret_cast<const void*>(offsetof(TSceneVertex, normal)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);

  // Setting up the resolve target left that one bound.
  glBindFramebuffer(GL_FRAMEBUFFER, drawTarget.Get());
  glViewport(0, 0, width, height);
  glClearColor(options.background[0] / 255.0f, options.background[1] / 255.0f, options.background[2] / 255.0f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Models may have triangles wound either way, and the scene has already turned the normals
  // towards the eye, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glUseProgram(program.Get());
  SetLighting(program.Get(), scene.lighting);
  // Draw counts are GLsizei; whole triangles per call.
  constexpr std::size_t Batch = std::size_t{3} << 24;
  // A batch is 50331648 vertices, a multiple of three, so no triangle is split: 60000000 vertices
  // are drawn as 50331648 and then 9668352.
  for (std::size_t first = 0; first < triangles.size(); first += Batch) {
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first),
                 static_cast<GLsizei>(std::min(Batch, triangles.size() - first)));
  }
  CheckGl("drawing");

  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawTarget.Get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveTarget.Get());
  // Averages each pixel's samples into one colour. Resolving requires source and destination
  // rectangles of the same size; with 0 samples this is a plain copy.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  CheckGl("resolving the samples");

  TImage image;
  image.width = width;
  image.height = height;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> bottomUp(stride * static_cast<std::size_t>(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveTarget.Get());
  // The default alignment of 4 pads rows: at width 17 a row of 51 bytes would take 52, skewing the
  // picture and running past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  CheckGl("reading the picture");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  // A program still in use is only marked for deletion; releasing it lets its wrapper delete it at
  // once.
  glUseProgram(0);

  image.rgb.resize(bottomUp.size());
  for (int row = 0; row < height; ++row) {
    // GL's first row is the bottom one, while TImage starts at the top: at height 800, row 0 is
    // copied to row 799.
    const auto source = bottomUp.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(row));
    std::copy(source, source + static_cast<std::ptrdiff_t>(stride),
              image.rgb.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(height - 1 - row)));
  }
  return image;
}

}  // namespace

TImage RenderPreview(const TModel& model, const TPreviewOptions& options) {
  // Built before the lock is taken, so bad input fails without touching EGL and threads can
  // prepare their scenes in parallel.
  const detail::TScene scene = detail::BuildPreviewScene(model, options);
  // EGL's display is one per process: its setup and teardown must not
  // interleave between threads.
  static std::mutex renderMutex;
  const std::lock_guard<std::mutex> lock(renderMutex);
  // Declared after the lock, so it is destroyed first and the teardown still happens under the
  // mutex. Draw's GL objects are gone by then, as they need a current context to be deleted.
  const detail::TEglContext context;
  return Draw(scene, options);
}

// Rendering finishes before the writer is entered, so a failed render never creates a temporary
// file.
void WritePreviewPng(const TModel& model, const std::string& path, const TPreviewOptions& options) {
  detail::WritePngAtomically(RenderPreview(model, options), path);
}

// The writer refuses an image whose sides are not positive or whose rgb size is not width * height
// * 3.
void WritePreviewPng(const TImage& image, const std::string& path) { detail::WritePngAtomically(image, path); }

}  // namespace kelp
