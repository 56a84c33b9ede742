#pragma once
// The framework's language module: the current language, the installed
// dictionary that translates texts from the language they are written in,
// formatting of translated texts, and what a change of language sets off.
//
// A change of language, in this order:
//   1. the dictionary is rebuilt for the new language;
//   2. "Notify_Language_Changed" is raised (data: the language);
//   3. the change steps run (the UI module switches the package branch
//      there, so texts refresh already translated);
//   4. the observers run, one after another, each awaited to its end (a
//      change during the run restarts it once the current observer ends).
// PluginFramework::SetCurrentLanguage leads here once the module exists.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/args.h>
#include <fmt/format.h>

#include "platform/engine/routine.h"
#include "platform/framework/language.h"

namespace gh {

class PluginFramework;

// The dictionary contract.
class LanguageDictionary {
 public:
  virtual ~LanguageDictionary() = default;
  virtual Routine Load() = 0;
  virtual void Unload() = 0;
  virtual void SetCurrentLanguage(Language language) = 0;
  // The translation of a text in the default language (the text itself when none).
  virtual std::string Get(std::string_view text) const = 0;
};

// Told after each change of language; the module awaits the routine.
class LanguageObserver {
 public:
  virtual ~LanguageObserver() = default;
  virtual Routine OnLanguageChanged() = 0;
};

class LanguageModule {
 public:
  explicit LanguageModule(PluginFramework& framework);
  ~LanguageModule();
  LanguageModule(const LanguageModule&) = delete;
  LanguageModule& operator=(const LanguageModule&) = delete;

  Language CurrentLanguage() const;
  void SetCurrentLanguage(Language language);
  static bool IsRightToLeft(Language language) { return gh::IsRightToLeft(language); }
  bool IsRightToLeft() const { return IsRightToLeft(CurrentLanguage()); }

  // Installs the dictionary: its Load, then (unless the language is
  // Unknown) its SetCurrentLanguage with the current language. A Load that
  // fails is logged and leaves the dictionary installed (and empty).
  Routine Install(std::unique_ptr<LanguageDictionary> dictionary);
  LanguageDictionary* dictionary() const { return dictionary_.get(); }

  std::string Get(std::string_view text) const;
  // The translated format with "{0}", "{1}", ... replaced by the arguments.
  template <class... A>
  std::string Format(std::string_view format, const A&... args) const {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    (store.push_back(args), ...);
    return FormatWith(format, store);
  }

  void AddObserver(LanguageObserver& observer);
  void RemoveObserver(LanguageObserver& observer);
  // Runs after the event, before the observers; `key` removes it again.
  void AddChangeStep(const void* key, std::function<void(Language)> step);
  void RemoveChangeStep(const void* key);
  bool observersRunning() const { return running_; }

 private:
  friend class PluginFramework;
  // Called by the framework once the new language is set.
  void OnLanguageSet(Language language);
  std::string FormatWith(std::string_view format,
                         const fmt::dynamic_format_arg_store<fmt::format_context>& args) const;
  Routine RunObservers();
  std::vector<LanguageObserver*> Observers() const;

  PluginFramework& framework_;
  std::unique_ptr<LanguageDictionary> dictionary_;
  std::vector<LanguageObserver*> observers_;
  std::vector<std::pair<const void*, std::function<void(Language)>>> steps_;
  bool running_ = false;
  bool again_ = false;
};

}  // namespace gh
