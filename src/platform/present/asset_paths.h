#pragma once
// Finds the files that render assets name inside the running patch. Names
// come from templates and scripts, so a name that is absolute or climbs out
// of the patch ("..") finds nothing.
//
//   FindPatchAsset(patch, "textures", "felt", {".png", ".jpg"})
//     -> patch/textures/felt.png when it exists
//   a name with its own extension ("ui/icons/coin.png") is tried as it stands too.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace gh::present {

// True when `name` is a relative path that stays inside the folder it is joined to.
bool IsContainedName(std::string_view name);

std::optional<std::filesystem::path> FindPatchAsset(
    const std::filesystem::path& root, std::string_view folder, std::string_view name,
    std::initializer_list<std::string_view> extensions);

}  // namespace gh::present
