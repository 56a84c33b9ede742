/*
 * Opens a product's payment page by calling into Java through the Android bridge. Pay gets the
 * class from JavaPayClass, asks it for its instance and calls that; a JavaError on the way ends in
 * the log.
 */
#include "startup/plugin_corvane_web_pay.h"

#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/log/logger.h"

namespace Game {

std::shared_ptr<gh::JavaClass> PluginCorvaneWebPay::JavaPayClass() {
  if (!javaClass_) {
    auto* bridge = world().Service<gh::AndroidBridge>();
    if (!bridge) throw gh::JavaError("no Android bridge");
    std::string name = attached() ? framework().config().Value<std::string>("Payment", "JavaClass", kDefaultJavaClass)
                                  : std::string(kDefaultJavaClass);
    // Assigned only when FindClass returns, so a lookup that throws is tried again on the next
    // Pay.
    javaClass_ = bridge->FindClass(name);
  }
  return javaClass_;
}

void PluginCorvaneWebPay::Pay(const std::string& productId, std::function<void(const gh::PayResult&)> callback,
                              const std::string& jsonData) {
  (void)callback;
  (void)jsonData;
  try {
    gh::JavaValue instance = JavaPayClass()->CallStatic("GetInstance", {});
    auto* object = std::get_if<std::shared_ptr<gh::JavaObject>>(&instance);
    // get_if gives null when the value is not an object, and the object pointer can itself be
    // null.
    if (!object || !*object) throw gh::JavaError("GetInstance returned no object");
    gh::JavaValue args[] = {productId};
    (*object)->Call("OpenUrl", args);
  } catch (const gh::JavaError& e) {
    static const gh::Logger logger("Game");
    logger.Error("Pay {0} failed: {1}", productId, e.what());
  }
}

}  // namespace Game
