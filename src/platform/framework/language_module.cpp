/*
 * Keeps the current language's texts and tells everything that depends on them when it changes.
 * The language itself is stored by the framework: SetCurrentLanguage only passes it there, and
 * OnLanguageSet is where the change comes back and takes effect. RunObservers is a routine that
 * may span frames, so running_ and again_ keep a single run alive and make it start over when the
 * language changes under it.
 */
#include "platform/framework/language_module.h"

#include <algorithm>

#include "platform/framework/plugin_framework.h"

namespace gh {

LanguageModule::LanguageModule(PluginFramework& framework) : framework_(framework) {
  framework_.SetLanguageModule(this);
}

// Stops the observer run first, since that routine uses this object's members. The framework's
// pointer is cleared only while it still names this module, so a successor that has registered
// itself stays.
LanguageModule::~LanguageModule() {
  framework_.world().routines().StopAll(this);
  if (framework_.languageModule() == this) framework_.SetLanguageModule(nullptr);
}

Language LanguageModule::CurrentLanguage() const {
  return framework_.CurrentLanguage();
}

void LanguageModule::SetCurrentLanguage(Language language) {
  framework_.SetCurrentLanguage(language);
}

void LanguageModule::OnLanguageSet(Language language) {
  // Unknown leaves the dictionary on its previous language, while the event, steps and observers
  // still run.
  if (dictionary_ && language != Language::Unknown) dictionary_->SetCurrentLanguage(language);
  framework_.Dispatch(FrameworkEvents::LanguageChanged, std::any(language), "Language");
  // Iterates over a copy, so a step may add or remove steps without invalidating the loop.
  auto steps = steps_;
  for (auto& [key, step] : steps) step(language);
  if (running_) {
    again_ = true;
    return;
  }
  framework_.world().routines().Start(RunObservers(), this);
}

Routine LanguageModule::Install(std::unique_ptr<LanguageDictionary> dictionary) {
  if (dictionary_) dictionary_->Unload();
  // A null dictionary uninstalls: Get then returns texts unchanged.
  dictionary_ = std::move(dictionary);
  LanguageDictionary* installed = dictionary_.get();
  if (!installed) co_return;
  // A failing Load ends there (the routine logs it); the dictionary stays, empty.
  co_await installed->Load();
  if (dictionary_.get() != installed) co_return;  // replaced meanwhile
  // The language is read after the load, so a change made during it is taken up.
  if (CurrentLanguage() != Language::Unknown) installed->SetCurrentLanguage(CurrentLanguage());
}

std::string LanguageModule::Get(std::string_view text) const {
  return dictionary_ ? dictionary_->Get(text) : std::string(text);
}

std::string LanguageModule::FormatWith(
    std::string_view format, const fmt::dynamic_format_arg_store<fmt::format_context>& args) const {
  std::string translated = Get(format);
  try {
    // For example "{0} of {2}" with two arguments throws, and the text itself is returned.
    return fmt::vformat(translated, args);
  } catch (const fmt::format_error&) {
    return translated;  // a format whose placeholders do not fit its arguments shows as written
  }
}

void LanguageModule::AddObserver(LanguageObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void LanguageModule::RemoveObserver(LanguageObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void LanguageModule::AddChangeStep(const void* key, std::function<void(Language)> step) {
  steps_.emplace_back(key, std::move(step));
}

void LanguageModule::RemoveChangeStep(const void* key) {
  // Removes every step under the key, since AddChangeStep accepts the same key more than once.
  steps_.erase(
      std::remove_if(steps_.begin(), steps_.end(), [key](const auto& s) { return s.first == key; }),
      steps_.end());
}

// Observers added explicitly, then plug-ins that are observers, in their order.
std::vector<LanguageObserver*> LanguageModule::Observers() const {
  std::vector<LanguageObserver*> all = observers_;
  for (Plugin* p : framework_.plugins())
    if (auto* o = dynamic_cast<LanguageObserver*>(p))
      if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
  return all;
}

Routine LanguageModule::RunObservers() {
  running_ = true;
  do {
    again_ = false;
    for (LanguageObserver* observer : Observers()) {
      // An observer removed while an earlier one ran is skipped.
      auto current = Observers();
      if (std::find(current.begin(), current.end(), observer) == current.end()) continue;
      co_await observer->OnLanguageChanged();
      // With observers A, B and C and a change during B, C is left out and the run begins again at
      // A with a fresh list.
      if (again_) break;
    }
  } while (again_);
  running_ = false;
}

}  // namespace gh
