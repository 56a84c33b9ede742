#pragma once
// What one drawn frame cost the GPU side: draw calls and what they drew.
namespace gh::present {

struct FrameStats {
  int cameras = 0;
  int drawCalls = 0;
  int meshes = 0;
  int sprites = 0;
  int lines = 0;
  int uiItems = 0;
};

}  // namespace gh::present
