// The host's whole binding as scripts find it, and the committed reference
// docs/lua-api.md that `gamehost api` writes from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/lua/context.h"
#include "platform/lua/state.h"
#include "scripting/registry/api_reference.h"
#include "startup/host_setup.h"

namespace Game {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// getline drops the line break, so a final newline adds no empty line, and empty text gives no
// lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The host's whole binding (start-up classes too) in a state of its own, as
// the runner binds it.
class HostBinding : public ::testing::Test {
 protected:
  HostBinding() {
    // A light userdata is a bare pointer that Lua neither owns nor collects. It is stored before
    // binding, so it is already there when the bindings are set up, and lua_setfield pops it
    // again, which leaves the stack balanced.
    lua_pushlightuserdata(state_.L(), &world_);
    lua_setfield(state_.L(), LUA_REGISTRYINDEX, "gamehost.world");
    BindHostLua(state_);
  }
  const gh::lua::Catalogue& catalogue() const { return state_.context().catalogue(); }

  // Declared before state_ and so destroyed after it: the pointer in the registry stays valid
  // while the Lua state closes.
  gh::World world_;
  gh::lua::State state_;
};

TEST(ApiReference, CommittedReferenceMatchesTheBindings) {
  const std::string source = GAMEHOST_SOURCE_DIR;
  // Used only to print a command that fits the build directory in use; build is the fallback when
  // the variable is not set.
  const char* binaryDir = std::getenv("GAMEHOST_BINARY_DIR");
  const std::string build = binaryDir ? binaryDir : "build";
  const std::string committed = ReadFile(source + "/docs/lua-api.md");
  const std::string generated = HostApiReference();
  // The start-up classes are bound after the binder's own: the reference has them too.
  EXPECT_NE(generated.find("`Game.GameLanguage`"), std::string::npos);
  // The verdict rests on the whole text. What follows only looks for the first differing line to
  // make the failure readable.
  if (committed == generated) return;

  std::vector<std::string> a = Lines(committed), b = Lines(generated);
  size_t line = 0;
  while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
  // The index starts at 0, hence the + 1. If one text is a prefix of the other, the shorter side
  // shows the end of file; if only the final newline differs, both do.
  ADD_FAILURE() << "docs/lua-api.md is stale: it differs from the bindings at line " << line + 1
                << "\n  committed: " << (line < a.size() ? a[line] : "(end of file)")
                << "\n  bound:     " << (line < b.size() ? b[line] : "(end of file)")
                << "\nRegenerate it:\n  cmake --build " << build << " --target gamehost && "
                << build << "/src/gamehost api > " << source << "/docs/lua-api.md";
}

TEST_F(HostBinding, EveryTypeInTheReferenceIsBound) {
  // Rendered from the fixture's own state. The renderer marks a type that has no binding with
  // unbound:, and all such lines are collected so that one run lists them all.
  std::string reference = RenderApiReference(state_.context());
  std::vector<std::string> unbound;
  for (const std::string& line : Lines(reference))
    if (line.find("unbound:") != std::string::npos) unbound.push_back(line);
  EXPECT_TRUE(unbound.empty()) << "types that no binding names:\n"
                               << ::testing::PrintToString(unbound);
}

TEST_F(HostBinding, EveryCallbackKindIsRegisteredOnce) {
  // A count other than 1 means that a kind was listed without being registered, or that several
  // bindings registered it under the same full name.
  for (const gh::lua::ApiCallbackKind& kind : catalogue().callbackKinds())
    EXPECT_EQ(kind.registrations, 1) << kind.fullName;
}

TEST_F(HostBinding, ModulesComeInTheirOrder) {
  const std::vector<std::string> order = {
      "",          "Tweening", "System",         "Engine",
      "UI",        "Game",     "Game.Billiards", "Game.FeedbackHelper",
      "ClickEvent"};
  std::vector<std::string> bound;
  for (const gh::lua::ApiModule& m : catalogue().modules()) bound.push_back(m.path);
  // Checks for a subsequence: next moves on only when the expected path turns up, so further
  // modules may stand in between. If UI came before Engine, next would stop at 4 waiting for UI
  // and never reach 9.
  size_t next = 0;
  for (const std::string& path : bound)
    if (next < order.size() && path == order[next]) ++next;
  EXPECT_EQ(next, order.size()) << ::testing::PrintToString(bound);
}

}  // namespace
}  // namespace Game
