/*
 * Offers static helpers for text and number conversion, dates, downloads, blur filters, device
 * services and scene changes. Helpers that need the clock, a device service or the scene manager
 * reach it through the world they are given. What must outlast a call sits in one UtilsState per
 * world: two filter pools and the current scene operation. Starting and stopping scenes share that
 * operation, so a request made while one is running waits for it to complete and is then tried
 * again from the beginning.
 */
#include "util/utils.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "effects/radial_blur_filter.h"
#include "platform/audio/audio_system.h"
#include "platform/device/device_identity.h"
#include "platform/device/vibrator.h"
#include "platform/device/wall_clock.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/world.h"
#include "platform/framework/bounded_pool.h"
#include "platform/log/logger.h"
#include "platform/render/render_assets.h"
#include "platform/render/scene_singleton.h"
#include "platform/ui/filter.h"
#include "platform/ui/gobject.h"

namespace Game {

namespace fs = std::filesystem;

namespace {

// Limit passed to both filter pools.
constexpr std::size_t kPoolLimit = 10;

// What Utils keeps per world: the filter pools and the scene operation.
class UtilsState : public gh::Component {
 public:
  // Callers fetch the state anew at each use, also inside completion callbacks, instead of keeping
  // a pointer to it.
  static UtilsState& Of(gh::World& world) {
    return gh::SceneSingletonOf<UtilsState>(world, "Utils");
  }

  gh::BoundedPool<std::shared_ptr<gh::ui::BlurFilter>> blurPool{
      kPoolLimit, [] { return std::make_shared<gh::ui::BlurFilter>(); }};
  std::unique_ptr<gh::BoundedPool<std::shared_ptr<RadialBlurFilter>>> radialPool;
  // The latest load or unload recorded by Remember, whose completion callback clears it; null when
  // there is none.
  gh::AsyncOperationPtr sceneOperation;

  gh::BoundedPool<std::shared_ptr<RadialBlurFilter>>& RadialPool() {
    if (!radialPool) {
      // RadialBlurFilter needs a world, so the pool is built on first use with a factory that
      // captures this component's world.
      gh::World* w = &world();
      radialPool = std::make_unique<gh::BoundedPool<std::shared_ptr<RadialBlurFilter>>>(
          kPoolLimit, [w] { return std::make_shared<RadialBlurFilter>(*w); });
    }
    return *radialPool;
  }

  // Claiming here and releasing in OnDestroy belong together, as Of finds the component as a scene
  // singleton.
  void Awake() override { gh::ClaimSceneSingleton(*this); }
  void OnDestroy() override { gh::ReleaseSceneSingleton(*this); }
};

const gh::Logger& UtilsLog() {
  static const gh::Logger logger("Utils");
  return logger;
}

// --- UTF-8 ---

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Writes one to four bytes by the size of the code point. U+FFFD takes the three-byte branch:
  // 0xE0 | 0xF, 0x80 | 0x3F and 0x80 | 0x3D give EF BF BD.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// --- dates ---

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second, millisecond, weekday;  // weekday 0 = Sunday
};

// Days since 1970-01-01 to the proleptic Gregorian date.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  // Moves day 0 to 0000-03-01. With years starting in March, a leap day falls at the end of its
  // year and does not shift the months before it.
  z += 719468;
  // An era is 400 years, or 146097 days. The correction for negative values makes the division
  // round down, so the day of the era is never negative.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five months from there span 153 days. For 1970-01-01 the day
  // of the year is 306, so mp is 1532 / 153 = 10, the day 306 - 306 + 1 = 1 and the month 10 - 9 =
  // 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year; in
  // the example 1969 becomes 1970.
  if (m <= 2) ++y;
}

Civil ToCivil(std::int64_t milliseconds) {
  // Rounds down for times before 1970 too: -1 ms gives day -1, and the rest is 86399999 ms, that
  // is 23:59:59.999.
  std::int64_t days =
      milliseconds >= 0 ? milliseconds / 86400000 : -((-milliseconds + 86399999) / 86400000);
  std::int64_t rest = milliseconds - days * 86400000;
  Civil c{};
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600000);
  c.minute = static_cast<int>(rest / 60000 % 60);
  c.second = static_cast<int>(rest / 1000 % 60);
  c.millisecond = static_cast<int>(rest % 1000);
  // Adding 11 keeps the dividend positive: day 0 gives 4, and day -1 gives 10 % 7 = 3, a
  // Wednesday.
  c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return c;
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

// The width is a minimum: 5 at width 2 gives "05", but 2024 at width 2 stays "2024", so a
// two-digit year must be reduced first.
std::string Padded(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

// Reads the pattern as runs of one repeated character, whose length picks the form: in March "M"
// gives "3", "MM" "03", "MMM" "Mar" and "MMMM" "March". Names are English whatever the device's
// language.
std::string Format(const Civil& c, std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char ch = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == ch) ++n;
    const int count = static_cast<int>(n);
    switch (ch) {
      case 'y':
        // For 2005, "y" gives "5", "yy" "05" and "yyyy" "2005".
        out += count == 1 ? std::to_string(c.year % 100)
                          : Padded(count == 2 ? c.year % 100 : c.year, count);
        break;
      case 'M':
        if (count >= 4)
          out += kMonths[c.month - 1];
        else if (count == 3)
          out += std::string(kMonths[c.month - 1]).substr(0, 3);
        else
          out += Padded(c.month, count);
        break;
      case 'd':
        if (count >= 4)
          out += kDays[c.weekday];
        else if (count == 3)
          out += std::string(kDays[c.weekday]).substr(0, 3);
        else
          out += Padded(c.day, count);
        break;
      case 'H':
        out += Padded(c.hour, std::min(count, 2));
        break;
      case 'h':
        // On the 12-hour clock both midnight and noon are written as 12, and 13 becomes 1.
        out += Padded(c.hour % 12 == 0 ? 12 : c.hour % 12, std::min(count, 2));
        break;
      case 'm':
        out += Padded(c.minute, std::min(count, 2));
        break;
      case 's':
        out += Padded(c.second, std::min(count, 2));
        break;
      case 'f': {
        // Seven fraction digits, of which milliseconds fill the first three. The text is cut, not
        // rounded: 45 ms with "ff" gives "04".
        std::string digits = Padded(c.millisecond, 3) + "0000";
        out += digits.substr(0, std::min<size_t>(n, 7));
        break;
      }
      case 't':
        out +=
            (c.hour < 12 ? std::string("AM") : std::string("PM")).substr(0, std::min<size_t>(n, 2));
        break;
      case '\'':
      case '"': {
        // Quoted text: copied up to the closing quote.
        size_t end = pattern.find(ch, i + 1);
        // Without a closing quote the rest of the pattern counts as quoted.
        if (end == std::string_view::npos) end = pattern.size();
        out.append(pattern.substr(i + 1, end - i - 1));
        i = end == pattern.size() ? end : end + 1;
        continue;
      }
      case '\\':
        // Takes the next character literally and steps over exactly two, whatever the run length,
        // so a run of backslashes is read in pairs. One at the very end writes nothing.
        if (i + 1 < pattern.size()) out += pattern[i + 1];
        i += 2;
        continue;
      default:
        out.append(n, ch);
        break;
    }
    i += n;
  }
  return out;
}

// Call this only while SceneOperationRunning is true, since the recorded operation is used without
// a null check. The retry checks again, so if another waiting request has started an operation
// first, it waits once more.
template <class F>
void AfterSceneOperation(gh::World& world, F retry) {
  UtilsState::Of(world).sceneOperation->AddCompleted(gh::AsyncOperation::Completed(
      [retry = std::move(retry)](gh::AsyncOperationPtr) { retry(); }));
}

// Records the operation that later requests wait for and finishes the job on completion. An empty
// `activate` leaves the active scene alone. The world is captured as a plain pointer and must
// outlive the operation.
void Remember(gh::World& world, const gh::AsyncOperationPtr& operation, std::string activate,
              gh::Callback<void()> callback) {
  UtilsState::Of(world).sceneOperation = operation;
  gh::World* w = &world;
  operation->AddCompleted(
      gh::AsyncOperation::Completed([w, activate = std::move(activate),
                                     callback = std::move(callback)](gh::AsyncOperationPtr done) {
        UtilsState& state = UtilsState::Of(*w);
        // Clears the record only if it is still this operation, so a newer one is not forgotten.
        if (state.sceneOperation == done) state.sceneOperation.reset();
        // The scene is made active before the callback, so the callback already sees it as the
        // active scene.
        if (!activate.empty()) gh::SceneManager::Of(*w).SetActiveScene(activate);
        callback();
      }));
}

}  // namespace

// Copies the bytes unchanged, without checking that they are UTF-8.
Utils::Bytes Utils::ConvertStringToBytes(std::string_view str) {
  return Bytes(str.begin(), str.end());
}

// Decodes UTF-8 strictly and writes it again, so the result is valid UTF-8 for any input. E7 BB B4
// gives 7, then 0x1FB, then U+7EF4.
std::string Utils::ConvertBytesToString(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int length = 0;
    std::uint32_t cp = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only start overlong forms. Narrower second-byte
    // ranges below rule out the other overlong forms, surrogates and values above U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      // A stray continuation byte or an impossible lead byte is replaced on its own.
      AppendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    // The longest valid prefix is replaced by one U+FFFD when the sequence breaks.
    size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < length; ++k, ++j) {
      const std::uint8_t lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
      if (j >= n || bytes[j] < lower || bytes[j] > upper) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (bytes[j] & 0x3F);
    }
    AppendUtf8(out, ok ? cp : 0xFFFD);
    // The byte that broke a sequence is not consumed: E7 BB 41 gives one U+FFFD and then "A".
    i = j;
  }
  return out;
}

// Drops the fraction and keeps negative values as two's complement: -2.7 becomes
// 18446744073709551614. Numbers that fit neither 64-bit type give 0.
std::uint64_t Utils::NumberToUInt64(double number) {
  if (!std::isfinite(number)) return 0;
  const double t = std::trunc(number);
  // Goes through the signed type because converting a negative double straight to an unsigned one
  // is undefined in C++.
  if (t >= -9223372036854775808.0 && t < 9223372036854775808.0)
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
  if (t >= 0 && t < 18446744073709551616.0) return static_cast<std::uint64_t>(t);
  return 0;
}

std::int64_t Utils::ConvertToLong(double luaNumber) {
  if (std::isnan(luaNumber)) return 0;
  // Out-of-range values are clamped before the cast, which would be undefined for them. The bound
  // is 2^63 because a double cannot hold 2^63 - 1.
  if (luaNumber >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (luaNumber <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(luaNumber);
}

std::string Utils::FormatDate(const gh::World& world, std::string_view formatter, double seconds) {
  // Years 1..9999 in milliseconds from 1970.
  constexpr double kMin = -62135596800000.0, kMax = 253402300799999.0;
  if (!std::isfinite(seconds)) return {};
  const double utcMs = std::floor(seconds * 1000.0);
  // One day of slack on either side, as the zone offset may still bring the time into range; the
  // local time is checked exactly below. This check also keeps the cast to an integer in range.
  if (utcMs < kMin - 86400000.0 || utcMs > kMax + 86400000.0) return {};
  const auto utc = static_cast<std::int64_t>(utcMs);
  // The clock is asked for the offset at that moment, not the present one. Seconds are rounded
  // down before 1970 as well: -500 ms gives -1.
  const std::int64_t offset =
      gh::WallClock::Of(world).UtcOffsetSeconds(utc >= 0 ? utc / 1000 : -((-utc + 999) / 1000));
  const std::int64_t local = utc + offset * 1000;
  if (static_cast<double>(local) < kMin || static_cast<double>(local) > kMax) return {};
  return Format(ToCivil(local), formatter);
}

// Gives local wall-clock time as milliseconds, not a UTC timestamp: at an offset of 28800 seconds
// it is 28800000 above NowMilliSecondToUniversalTimeString.
std::int64_t Utils::NowMilliSecond(const gh::World& world) {
  const gh::WallClock& clock = gh::WallClock::Of(world);
  const std::int64_t utc = clock.NowUtcMilliseconds();
  return utc + clock.UtcOffsetSeconds(utc / 1000) * 1000;
}

std::string Utils::NowMilliSecondString(const gh::World& world) {
  return std::to_string(NowMilliSecond(world));
}

std::string Utils::NowMilliSecondToUniversalTimeString(const gh::World& world) {
  return std::to_string(gh::WallClock::Of(world).NowUtcMilliseconds());
}

// Only builds the path; DownloadFile creates the folder.
std::string Utils::GetTempSaveFolder(gh::World& world) {
  const gh::Application& app = world.application();
  return (fs::path(app.persistentDataPath) / "caches" / "temp").string();
}

// Accepts a single path component of 1 to 255 bytes. Two dots in a row are refused anywhere, so
// "a..b" fails too.
bool Utils::IsValidFileName(std::string_view fileName) {
  if (fileName.empty() || fileName.size() > 255) return false;
  // The explicit length 4 is needed because the set contains a zero byte, which would otherwise
  // end the literal after two characters.
  if (fileName.find_first_of(std::string_view("/\\\0:", 4)) != std::string_view::npos) return false;
  return fileName.find("..") == std::string_view::npos && fileName != ".";
}

gh::FileDownloadPtr Utils::DownloadFile(gh::World& world, std::string_view fileName,
                                        std::string fileUrl,
                                        gh::Callback<void(std::string)> callback,
                                        gh::Callback<void()> fail) {
  gh::FileDownloader& downloader = gh::FileDownloader::Of(world);
  // One handler serves every outcome, and each return below moves it into the downloader exactly
  // once.
  auto completed = [callback = std::move(callback), fail = std::move(fail)](gh::FileDownload& d) {
    if (d.succeeded())
      callback(d.savePath().string());
    else
      fail();
  };
  const fs::path folder = GetTempSaveFolder(world);
  // The name is checked before it is joined to the folder. A refusal carries the bare folder as
  // its path and quotes at most 64 bytes of the name.
  if (!IsValidFileName(fileName))
    return downloader.Refuse(std::move(fileUrl), folder,
                             "invalid file name \"" + std::string(fileName.substr(0, 64)) + "\"",
                             std::move(completed));
  const fs::path savePath = folder / std::string(fileName);
  if (fileUrl.rfind("http://", 0) != 0 && fileUrl.rfind("https://", 0) != 0)
    return downloader.Refuse(std::move(fileUrl), savePath, "not an http or https URL",
                             std::move(completed));
  std::error_code ec;
  // A folder that already exists is no error, and the error code form keeps a failure from
  // throwing past the handler.
  fs::create_directories(folder, ec);
  if (ec)
    return downloader.Refuse(std::move(fileUrl), savePath, "cannot create " + folder.string(),
                             std::move(completed));
  return downloader.Start(std::move(fileUrl), savePath, 0, std::move(completed));
}

void Utils::SetGObjectBlur(gh::World& world, gh::ui::GObject& obj, float blurSize) {
  // An object that already has this filter is changed in place, so repeated calls take no further
  // filter from the pool.
  if (auto blur = std::dynamic_pointer_cast<gh::ui::BlurFilter>(obj.filter())) {
    blur->blurSize = blurSize;
    return;
  }
  auto blur = UtilsState::Of(world).blurPool.Get();
  // The size is set before attaching, as ClearGObjectBlur puts filters back without resetting
  // them.
  blur->blurSize = blurSize;
  obj.SetFilter(blur);
}

void Utils::ClearGObjectBlur(gh::World& world, gh::ui::GObject& obj) {
  auto blur = std::dynamic_pointer_cast<gh::ui::BlurFilter>(obj.filter());
  // A filter of another kind, or none, is left as it is.
  if (!blur) return;
  // Detached before it goes back to the pool, so that the next taker does not share it with this
  // object.
  obj.SetFilter(nullptr);
  UtilsState::Of(world).blurPool.Put(std::move(blur));
}

void Utils::SetRadialBlur(gh::World& world, gh::ui::GObject& obj, gh::Vec2 direction,
                          float blurSize) {
  if (auto blur = std::dynamic_pointer_cast<RadialBlurFilter>(obj.filter())) {
    blur->blurSize = blurSize;
    blur->direction = direction;
    return;
  }
  auto blur = UtilsState::Of(world).RadialPool().Get();
  blur->blurSize = blurSize;
  // Size and direction are both set on a pooled filter, since ClearRadialBlur puts it back with
  // its old values.
  blur->direction = direction;
  obj.SetFilter(blur);
}

void Utils::ClearRadialBlur(gh::World& world, gh::ui::GObject& obj) {
  auto blur = std::dynamic_pointer_cast<RadialBlurFilter>(obj.filter());
  if (!blur) return;
  obj.SetFilter(nullptr);
  UtilsState::Of(world).RadialPool().Put(std::move(blur));
}

void Utils::Vibrate(gh::World& world, int duration) {
  gh::Vibrator::Of(world).Vibrate(VibrationLevel(duration));
}

void Utils::ClearUnusedResources(gh::World& world) {
  // Started now, carried out at the next frame, not waited for.
  struct Unload {
    // A static function with the world as parameter: the coroutine keeps that reference itself,
    // where a capturing lambda's closure would be gone after this method returns. The world must
    // outlive the routine.
    static gh::Routine Run(gh::World& w) {
      co_await gh::NextFrame{};
      int count =
          gh::RenderAssets::Of(w).UnloadUnused() + gh::AudioSystem::Of(w).UnloadUnusedClips();
      UtilsLog().Debug("unloaded {0} unused assets", count);
    }
  };
  world.routines().Start(Unload::Run(world));
}

std::optional<std::string> Utils::GetDeviceUniqueId(gh::World& world) {
  gh::DeviceIdentity& identity = gh::DeviceIdentity::Of(world);
  // Asked before any identifier is read, so without consent the result is none.
  if (!identity.privacyAuthorized()) return std::nullopt;
  std::string oaid = identity.Oaid(29);
  // An empty answer falls back to the engine's identifier, the value EngineUid gives.
  if (oaid.empty()) return identity.engineDeviceId();
  UtilsLog().Debug("device identifier from the advertising-id service");
  return oaid;
}

std::string Utils::EngineUid(gh::World& world) {
  return gh::DeviceIdentity::Of(world).engineDeviceId();
}

bool Utils::SceneOperationRunning(gh::World& world) {
  const auto& operation = UtilsState::Of(world).sceneOperation;
  // A recorded operation that is already done does not count, even if its completion callback has
  // not yet cleared it.
  return operation && !operation->isDone();
}

void Utils::StartGameScene(gh::World& world, std::string sceneName, gh::Callback<void()> callback) {
  if (SceneOperationRunning(world)) {
    gh::World* w = &world;
    // The name and callback are kept in the closure, and the whole call is repeated when the
    // running operation completes.
    AfterSceneOperation(world,
                        [w, sceneName = std::move(sceneName), callback = std::move(callback)] {
                          StartGameScene(*w, sceneName, callback);
                        });
    return;
  }
  gh::AsyncOperationPtr operation =
      gh::SceneManager::Of(world).LoadSceneAsync(sceneName, gh::LoadSceneMode::Single);
  // No completion will follow, so the callback runs now; it is not told that the load failed.
  if (!operation) {  // the manager logged why
    callback();
    return;
  }
  Remember(world, operation, std::move(sceneName), std::move(callback));
}

void Utils::StopGameScene(gh::World& world, std::string sceneName, gh::Callback<void()> callback) {
  if (SceneOperationRunning(world)) {
    gh::World* w = &world;
    AfterSceneOperation(world,
                        [w, sceneName = std::move(sceneName), callback = std::move(callback)] {
                          StopGameScene(*w, sceneName, callback);
                        });
    return;
  }
  gh::SceneManager& scenes = gh::SceneManager::Of(world);
  // A scene that is not the active one is left alone, and the callback runs at once.
  if (scenes.sceneCount() > 0 && scenes.GetActiveScene().name == sceneName) {
    // The sole remaining scene is replaced by the empty scene instead of being unloaded, and the
    // callback then runs when that load completes. The initial and empty scenes skip this step.
    if (scenes.sceneCount() == 1 && sceneName != gh::SceneManager::kInitialScene &&
        sceneName != gh::SceneManager::kEmptyScene) {
      StartGameScene(world, gh::SceneManager::kEmptyScene, std::move(callback));
      return;
    }
    // An unload that cannot start gives no operation, and control falls through to the callback
    // below.
    if (gh::AsyncOperationPtr operation = scenes.UnloadSceneAsync(sceneName)) {
      Remember(world, operation, {}, std::move(callback));
      return;
    }
  }
  callback();
}

}  // namespace Game
