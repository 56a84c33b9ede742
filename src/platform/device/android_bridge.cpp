#include "platform/device/android_bridge.h"

#include "platform/log/logger.h"

namespace gh {

// Registering a name again replaces the earlier class.
void AndroidBridge::RegisterClass(std::string qualifiedName, std::shared_ptr<JavaClass> javaClass) {
  classes_[std::move(qualifiedName)] = std::move(javaClass);
}

std::shared_ptr<JavaClass> AndroidBridge::FindClass(std::string_view qualifiedName) const {
  auto it = classes_.find(qualifiedName);
  if (it == classes_.end()) throw JavaError("class not found: " + std::string(qualifiedName));
  return it->second;
}

bool AndroidBridge::HasClass(std::string_view qualifiedName) const { return classes_.count(qualifiedName) > 0; }

class RecordingJavaClass::Instance : public JavaObject {
 public:
  // Sharing ownership of the list keeps it valid if the instance outlives its class.
  explicit Instance(std::shared_ptr<std::vector<RecordingJavaClass::Call>> calls) : calls_(std::move(calls)) {}
  JavaValue Call(std::string_view method, std::span<const JavaValue> args) override {
    calls_->push_back({std::string(method), {args.begin(), args.end()}, false});
    static const Logger logger("Android");
    logger.Info("java call {0}", method);
    return {};
  }

 private:
  std::shared_ptr<std::vector<RecordingJavaClass::Call>> calls_;
};

JavaValue RecordingJavaClass::CallStatic(std::string_view method, std::span<const JavaValue> args) {
  calls_->push_back({std::string(method), {args.begin(), args.end()}, true});
  if (method == "GetInstance") {
    // Created on the first request, then reused, so repeated GetInstance calls answer the same
    // object.
    if (!instance_) instance_ = std::make_shared<Instance>(calls_);
    return instance_;
  }
  return {};
}

}  // namespace gh
