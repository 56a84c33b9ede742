#pragma once
// The application's page in the system settings (where a user grants a
// permission refused before).
namespace gh {

class SettingsPage {
 public:
  virtual ~SettingsPage() = default;
  virtual bool CanOpen() const = 0;
  virtual void Open() = 0;
};

class NullSettingsPage : public SettingsPage {
 public:
  bool CanOpen() const override { return false; }
  void Open() override {}
};

}  // namespace gh
