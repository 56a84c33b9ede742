#include "platform/present/presenter.h"

#include <SDL.h>

#include <cstdio>

#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/present/egl_offscreen_context.h"
#include "platform/present/render_assets_gpu.h"
#include "platform/present/render_target.h"
#include "platform/present/scene_renderer.h"
#include "platform/present/sdl_window.h"

namespace gh::present {

Presenter::Presenter(World& world, PresenterConfig config)
    : world_(world), config_(std::move(config)) {
  config_.width = std::max(1, config_.width);
  config_.height = std::max(1, config_.height);
  if (config_.window) {
    auto window = SdlWindow::Open(config_.title, config_.width, config_.height);
    window_ = window.get();
    context_ = std::move(window);
  } else {
    context_ = EglOffscreenContext::Create();
  }
  Logger("Present").Info("drawing with {0}", context_->Describe());
  target_ = std::make_unique<RenderTarget>(config_.width, config_.height);
  assets_ = std::make_unique<GpuAssets>(config_.patch);
  scene_ = std::make_unique<SceneRenderer>(*assets_);
  // Scripts and cameras see the drawn picture as the screen.
  world_.application().screen.width = config_.width;
  world_.application().screen.height = config_.height;
}

Presenter::~Presenter() {
  // GL objects go while their context is still current.
  if (context_) context_->MakeCurrent();
  scene_.reset();
  assets_.reset();
  target_.reset();
  context_.reset();
}

bool Presenter::PollEvents() {
  if (!window_) return !quit_;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == window_->windowId())
          quit_ = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.repeat) break;
        switch (event.key.keysym.sym) {
          case SDLK_ESCAPE:
            quit_ = true;
            break;
          case SDLK_p:
            paused_ = !paused_;
            break;
          case SDLK_n:
          case SDLK_RIGHT:
            stepOnce_ = paused_;
            break;
          case SDLK_F12: {
            char name[64];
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
        break;
      default:
        break;
    }
  }
  return !quit_;
}

bool Presenter::ShouldTick() {
  if (!paused_) return true;
  return std::exchange(stepOnce_, false);
}

void Presenter::DrawFrame() {
  context_->MakeCurrent();
  target_->Bind();
  scene_->Draw(world_, target_->width(), target_->height());
}

void Presenter::EndFrame() {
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

void Presenter::SaveNumbered() {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png",
                static_cast<long long>(world_.time().frameCount));
  std::string error;
  if (!WritePng(target_->ReadPixels(), config_.screenshotDir / name, &error))
    Logger("Present").Warning("screenshot: {0}", error);
}

Image Presenter::Capture() {
  DrawFrame();
  return target_->ReadPixels();
}

bool Presenter::Finish(std::string* error) {
  if (!config_.screenshot) return true;
  return WritePng(Capture(), *config_.screenshot, error);
}

const FrameStats& Presenter::stats() const {
  return scene_->stats();
}

}  // namespace gh::present
