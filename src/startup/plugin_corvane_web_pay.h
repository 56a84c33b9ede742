#pragma once
// Payment through the Android web-view payment class: Pay opens the product's
// page there. The Java class's qualified name is the setting Payment.JavaClass;
// the class handle is made on first use and kept for the process.
#include <memory>

#include "platform/device/android_bridge.h"
#include "platform/framework/plugin.h"

namespace Game {

class PluginCorvaneWebPay : public gh::PaymentPlugin {
 public:
  static constexpr const char* kDefaultJavaClass = "com.corvane.paywebview.PayWebView";

  std::string Name() const override { return "CorvaneWebPay"; }
  bool IsEnablePayment() const override { return true; }
  // jsonData is not used and callback is never invoked: the Java side reports
  // the purchase to the back end itself.
  void Pay(const std::string& productId, std::function<void(const gh::PayResult&)> callback,
           const std::string& jsonData) override;

 private:
  std::shared_ptr<gh::JavaClass> JavaPayClass();
  std::shared_ptr<gh::JavaClass> javaClass_;
};

}  // namespace Game
