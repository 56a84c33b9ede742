/*
 * Owns the drawing context and everything drawn with it, and runs the display side of the frame
 * loop. Events are drained first and may set the pause, step or quit flags, which then decide
 * whether the world ticks. At the end of a frame the scene, the UI and the pause notice are drawn
 * in that order into one offscreen target, from which both the window and screenshots are fed.
 * Captures go through the same drawing path, so they show what the window would.
 */
#include "platform/present/presenter.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>

#include "platform/audio/audio_system.h"
#include "platform/audio/sdl_mixer_backend.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/present/egl_offscreen_context.h"
#include "platform/present/input_router.h"
#include "platform/present/render_assets_gpu.h"
#include "platform/present/render_target.h"
#include "platform/present/scene_renderer.h"
#include "platform/present/sdl_window.h"
#include "platform/present/text_renderer.h"
#include "platform/present/ui_renderer.h"
#include "platform/ui/toolkit.h"

#if defined(__SANITIZE_ADDRESS__)
// What the system libraries beneath keep for the life of the process
// (fontconfig's configuration, D-Bus connections, X11 and GL driver tables)
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2\nleak:libX11.so\n"
         "leak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}
#endif

namespace gh::present {

// The context is made first because the render target and renderers after it create GL objects.
// Sizes below 1 are raised to 1 before anything uses them.
Presenter::Presenter(World& world, PresenterConfig config)
    : world_(world), config_(std::move(config)) {
  config_.width = std::max(1, config_.width);
  config_.height = std::max(1, config_.height);
  if (config_.window) {
    // Touches arrive as touches; mouse events made from them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    auto window = SdlWindow::Open(config_.title, config_.width, config_.height);
    // Taken before ownership moves into the context pointer; it stays null offscreen, which is how
    // the other methods tell the two modes apart.
    window_ = window.get();
    context_ = std::move(window);
  } else {
    context_ = EglOffscreenContext::Create();
    // Events without a display: input can still be fed (tests push SDL events).
    SDL_InitSubSystem(SDL_INIT_EVENTS);
  }
  Logger("Present").Info("drawing with {0}", context_->Describe());
  target_ = std::make_unique<RenderTarget>(config_.width, config_.height);
  assets_ = std::make_unique<GpuAssets>(config_.patch);
  scene_ = std::make_unique<SceneRenderer>(*assets_);
  text_ = std::make_unique<TextRenderer>();
  ui_ = std::make_unique<UiRenderer>(*assets_, *text_);
  input_ = std::make_unique<InputRouter>(world_);
  // Scripts and cameras see the drawn picture as the screen.
  world_.application().screen.width = config_.width;
  world_.application().screen.height = config_.height;
  if (config_.sound) {
    std::string error;
    if (auto mixer = SdlMixerAudioBackend::Open(&error)) {
      Logger("Present").Info("sound through SDL_mixer ({0})", mixer->driver());
      // The audio system takes ownership below; this plain pointer is kept for pausing the sound.
      mixer_ = mixer.get();
      AudioSystem::Of(world_).SetBackend(std::move(mixer));
    } else {
      Logger("Present").Warning("{0}; sound is recorded, not played", error);
    }
  }
}

Presenter::~Presenter() {
  // GL objects go while their context is still current.
  if (context_) context_->MakeCurrent();
  // Renderers go before the assets and text renderer they were given references to, and the
  // context goes last.
  ui_.reset();
  text_.reset();
  scene_.reset();
  assets_.reset();
  target_.reset();
  context_.reset();
}

void Presenter::SetPaused(bool paused) {
  paused_ = paused;
  // The world's back end may have been replaced since, so the addresses are compared before the
  // kept pointer is used.
  if (mixer_ && &AudioSystem::Of(world_).backend() == mixer_)
    static_cast<SdlMixerAudioBackend*>(mixer_)->SetPaused(paused);
}

// Called both before events and before drawing, so a toolkit created during the tick has its
// measurer before it is first drawn.
void Presenter::PrepareToolkit() {
  // Text is measured with the fonts it is drawn with, from the first frame on.
  if (ui::Toolkit* toolkit = ui::Toolkit::Instance(); toolkit && &toolkit->world() == &world_)
    ui_->InstallMeasurer(*toolkit);
}

void Presenter::KeyDown(int key) {
  switch (key) {
    case SDLK_ESCAPE:
      quit_ = true;
      break;
    case SDLK_p:
      SetPaused(!paused_);
      break;
    case SDLK_n:
    case SDLK_RIGHT:
      // Pressed while running, this leaves no step waiting for the next pause.
      stepOnce_ = paused_;
      break;
    case SDLK_F12: {
      char name[64];
      // Counts from 001 for each presenter, so names repeat from one run to the next.
      std::snprintf(name, sizeof name, "gamehost-%03d.png", ++screenshotCount_);
      std::string error;
      if (WritePng(Capture(), name, &error))
        Logger("Present").Info("screenshot {0}", name);
      else
        Logger("Present").Warning("screenshot: {0}", error);
      break;
    }
    default:
      break;
  }
}

bool Presenter::PollEvents() {
  PrepareToolkit();
  // Without a window these values stand, and pointer positions map one to one onto the logical
  // screen.
  int windowWidth = config_.width, windowHeight = config_.height;
  InputRouter::Viewport viewport{0, 0, static_cast<float>(config_.width),
                                 static_cast<float>(config_.height)};
  if (window_) {
    SDL_GetWindowSize(window_->handle(), &windowWidth, &windowHeight);
    // The picture's place in window coordinates (drawable pixels may differ on high-DPI screens).
    const auto p = target_->PlacementIn(windowWidth, windowHeight);
    // The placement counts y from the bottom and the viewport from the top. In a window 900 high,
    // a picture 720 high placed at y = 100 starts 80 below the top.
    viewport = {static_cast<float>(p.x), static_cast<float>(windowHeight - p.y - p.height),
                static_cast<float>(p.width), static_cast<float>(p.height)};
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Events the router takes never reach the switch below.
    if (input_->Handle(event, viewport, windowWidth, windowHeight)) continue;
    switch (event.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (window_ && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == window_->windowId())
          quit_ = true;
        break;
      case SDL_KEYDOWN:
        // Repeats are skipped, so holding P doesn't flip the pause over and over.
        if (!event.key.repeat) KeyDown(event.key.keysym.sym);
        break;
      default:
        break;
    }
  }
  // The quit flag is never cleared, so once false this stays false.
  return !quit_;
}

bool Presenter::ShouldTick() {
  if (!paused_) return true;
  // Reads the step request and clears it at once, so one key press lets exactly one tick through.
  return std::exchange(stepOnce_, false);
}

void Presenter::DrawFrame() {
  context_->MakeCurrent();
  scene_->Draw(world_, *target_);
  PrepareToolkit();
  if (ui::Toolkit* toolkit = ui::Toolkit::Instance(); toolkit && &toolkit->world() == &world_)
    ui_->Draw(*toolkit, target_->width(), target_->height(), scene_->batch(),
              scene_->mutableStats());
  DrawOverlay();
}

// Draws the pause notice over the finished frame, borrowing the scene's batch and adding to its
// draw call count. As part of the frame, it also appears in screenshots taken while paused.
void Presenter::DrawOverlay() {
  if (!paused_) return;
  TextStyle style;
  style.size = 18;
  TextLayout layout = text_->Layout("PAUSED  (P resumes, N steps one frame)", style);
  const float w = static_cast<float>(target_->width()), h = static_cast<float>(target_->height());
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  VertexBatch& batch = scene_->batch();
  FrameStats& stats = scene_->mutableStats();
  // Zero at the top and the height at the bottom make y run downwards, so the text sits 12 pixels
  // from the left and 10 from the top.
  batch.Begin(glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f), [&stats] { ++stats.drawCalls; });
  text_->Draw(layout, {1, 0, 0, 1, 12, 10}, {1, 1, 0.4f, 1}, batch);
  batch.Flush();
}

void Presenter::EndFrame() {
  // The interval is tested first, so zero turns the series off instead of dividing by zero. An
  // interval of 10 picks frames 10, 20 and so on.
  const bool numbered =
      config_.screenshotEvery > 0 && world_.time().frameCount % config_.screenshotEvery == 0;
  if (!window_ && !numbered) return;
  DrawFrame();
  if (numbered) SaveNumbered();
  if (window_) {
    target_->BlitToWindow(window_->drawableWidth(), window_->drawableHeight());
    window_->SwapBuffers();
  }
}

// Reads the target as it stands, so the frame must have been drawn just before. A failed write is
// only logged and the run goes on.
void Presenter::SaveNumbered() {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png",
                static_cast<long long>(world_.time().frameCount));
  std::string error;
  if (!WritePng(target_->ReadPixels(), config_.screenshotDir / name, &error))
    Logger("Present").Warning("screenshot: {0}", error);
}

void Presenter::DrawAndWait() {
  DrawFrame();
  // GL calls may return before their work is done; this blocks until it is, so a timer around the
  // call covers the whole frame.
  glFinish();
}

// Draws again rather than reusing the target, since offscreen the latest frame may have been
// skipped.
Image Presenter::Capture() {
  DrawFrame();
  return target_->ReadPixels();
}

bool Presenter::Finish(std::string* error) {
  // With no final screenshot asked for, this succeeds without drawing.
  if (!config_.screenshot) return true;
  return WritePng(Capture(), *config_.screenshot, error);
}

const FrameStats& Presenter::stats() const {
  return scene_->stats();
}

}  // namespace gh::present
