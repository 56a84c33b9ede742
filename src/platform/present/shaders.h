#pragma once
// The GLSL sources of the drawing passes (OpenGL 3.3 core).
//
// Lit meshes: the main colour times the main texture, lit by one directional
// light (diffuse and a Blinn-Phong highlight that shows a ball's roundness
// and spin) over the scene's trilight ambient gradient (sky above, equator at
// the sides, ground below). Unlit and transparent materials skip the light.
//
// Coloured vertices: sprites, lines, glyphs and UI quads in batches, each
// vertex with its own colour. Pictures are the texture times the colour, and
// nothing more: a software rasteriser runs so plain a shader on a fast
// 8-bit path. Glyph atlases hold coverage in one channel, drawn by a
// program of their own.
namespace gh::present::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kBatchVertex;
extern const char* const kBatchFragment;
extern const char* const kCoverageFragment;

}  // namespace gh::present::shaders
