/*
 * Answers questions about the machine from uname, sysconf, the environment and two fixed tables.
 * Nothing is cached, so each call asks the system again. Failures give a neutral value such as
 * "unknown", 0 or Unknown instead of an error.
 */
#include "platform/device/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>
#include <utility>

namespace gh {

std::string SystemInfo::operatingSystem() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release;
}

std::string SystemInfo::deviceModel() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return name.machine;
}

std::string SystemInfo::deviceName() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return name.nodename;
}

int SystemInfo::processorCount() {
  // hardware_concurrency may answer 0 when it cannot tell, so at least 1 is reported.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int SystemInfo::systemMemorySize() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  // Widened before multiplying, since the byte count can exceed a 32-bit long. For example,
  // 4194304 pages of 4096 bytes give 16384.
  return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

SystemLanguage SystemInfo::LanguageOfLocale(std::string_view locale) {
  using L = SystemLanguage;
  // Keeps the text before the first separator: "pt_BR.UTF-8" gives "pt", and the list "de:en"
  // gives "de". Without a separator the whole name is the code.
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@-:"));
  if (code == "zh") {
    const bool traditional = locale.find("TW") != std::string_view::npos ||
                             locale.find("HK") != std::string_view::npos ||
                             locale.find("Hant") != std::string_view::npos;
    return traditional ? L::ChineseTraditional : L::ChineseSimplified;
  }
  // The array size must match the number of entries. Spare ones would hold an empty code with
  // value 0, and an empty locale would then come out as Afrikaans.
  static constexpr std::array<std::pair<std::string_view, L>, 40> kCodes = {{
      {"af", L::Afrikaans},  {"ar", L::Arabic},    {"eu", L::Basque},    {"be", L::Belarusian},
      {"bg", L::Bulgarian},  {"ca", L::Catalan},   {"cs", L::Czech},     {"da", L::Danish},
      {"nl", L::Dutch},      {"en", L::English},   {"et", L::Estonian},  {"fo", L::Faroese},
      {"fi", L::Finnish},    {"fr", L::French},    {"de", L::German},    {"el", L::Greek},
      {"he", L::Hebrew},     {"hu", L::Hungarian}, {"is", L::Icelandic}, {"id", L::Indonesian},
      {"it", L::Italian},    {"ja", L::Japanese},  {"ko", L::Korean},    {"lv", L::Latvian},
      {"lt", L::Lithuanian}, {"nb", L::Norwegian}, {"no", L::Norwegian}, {"pl", L::Polish},
      {"pt", L::Portuguese}, {"ro", L::Romanian},  {"ru", L::Russian},   {"sh", L::SerboCroatian},
      {"sk", L::Slovak},     {"sl", L::Slovenian}, {"es", L::Spanish},   {"sv", L::Swedish},
      {"th", L::Thai},       {"tr", L::Turkish},   {"uk", L::Ukrainian}, {"vi", L::Vietnamese},
  }};
  for (const auto& [c, language] : kCodes)
    if (c == code) return language;
  return L::Unknown;
}

SystemLanguage SystemInfo::language() {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is set and not empty decides, even if its language is Unknown, as
    // with "C".
    if (value && *value) return LanguageOfLocale(value);
  }
  return SystemLanguage::Unknown;
}

std::span<const std::pair<std::string_view, RuntimePlatform>> SystemInfo::PlatformNames() {
  using P = RuntimePlatform;
  // Static storage keeps the returned span valid after the call.
  static constexpr std::array<std::pair<std::string_view, P>, 9> kNames = {{
      {"OSXEditor", P::OSXEditor},
      {"OSXPlayer", P::OSXPlayer},
      {"WindowsPlayer", P::WindowsPlayer},
      {"WindowsEditor", P::WindowsEditor},
      {"IPhonePlayer", P::IPhonePlayer},
      {"Android", P::Android},
      {"LinuxPlayer", P::LinuxPlayer},
      {"LinuxEditor", P::LinuxEditor},
      {"WebGLPlayer", P::WebGLPlayer},
  }};
  return kNames;
}

RuntimePlatform SystemInfo::PlatformNamed(std::string_view name) {
  // The match is exact and case-sensitive, so "android" falls through to the Linux player.
  for (const auto& [n, platform] : PlatformNames())
    if (n == name) return platform;
  return RuntimePlatform::LinuxPlayer;
}

}  // namespace gh
