#pragma once
// Plug-ins of the framework. Every plug-in is a behaviour on the framework's
// game object with a unique name; start-up plug-ins also have a start order,
// an initialisation and a start routine that the framework runs in ascending
// start order, each to its end before the next begins.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/framework/config_data_set.h"
#include "platform/framework/event_context.h"

namespace gh {

class PluginFramework;

class Plugin : public Behaviour {
 public:
  virtual std::string Name() const = 0;

  PluginFramework& framework() const { return *framework_; }
  bool attached() const { return framework_ != nullptr; }

  // Listens to a framework event for as long as the plug-in lives.
  void Listen(std::string_view eventName, std::function<void(const EventContextPtr&)> handler);
  void StopListening(std::string_view eventName);

  void OnDestroy() override;

 private:
  friend class PluginFramework;
  PluginFramework* framework_ = nullptr;
  std::vector<std::string> listening_;
};

class StartupPlugin : public Plugin {
 public:
  virtual std::int32_t StartOrder() const = 0;
  virtual void Init(const ConfigDataSet& config) { (void)config; }
  virtual Routine StartPlugin() = 0;
  virtual void DisposePlugin(bool isAppQuit) {
    (void)isAppQuit;
    IsRunning = false;
  }

  bool IsRunning = false;
};

// The framework's payment-plug-in contract.
struct PayResult {
  bool success = false;
  std::string message;
};

class PaymentPlugin : public Plugin {
 public:
  virtual bool IsEnablePayment() const = 0;
  virtual void Pay(const std::string& productId, std::function<void(const PayResult&)> callback,
                   const std::string& jsonData) = 0;
};

}  // namespace gh
