#pragma once
// What the device says about itself (the engine's system information), and
// its language and platform as the engine's enumerations give them.
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace gh {

// The engine's values, so that scripts may compare with stored numbers.
enum class SystemLanguage {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42
};

enum class RuntimePlatform {
  OSXEditor = 0,
  OSXPlayer = 1,
  WindowsPlayer = 2,
  WindowsEditor = 7,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
  LinuxEditor = 16,
  WebGLPlayer = 17
};

class SystemInfo {
 public:
  static std::string operatingSystem();  // "Linux 6.1.0"
  static std::string deviceModel();      // the machine ("x86_64") on a desktop
  static std::string deviceName();       // the host name
  static int processorCount();
  static int systemMemorySize();  // megabytes; 0 when unknown
  // The language of a locale name such as "zh_CN.UTF-8" (LANG): Unknown
  // when it names none the enumeration has.
  static SystemLanguage LanguageOfLocale(std::string_view locale);
  // Of the environment's LANGUAGE, LC_ALL or LANG.
  static SystemLanguage language();
  // The platform named by Application.platform ("Android"); Unknown names
  // give the Linux player the desktop host is.
  static RuntimePlatform PlatformNamed(std::string_view name);
  // Every platform with its name, in the enumeration's order.
  static std::span<const std::pair<std::string_view, RuntimePlatform>> PlatformNames();
};

}  // namespace gh
