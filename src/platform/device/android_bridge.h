#pragma once
// Calls into Java classes of the Android side. On the desktop (and in tests)
// the bridge is a registry of named stand-ins that record or answer calls.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gh {

class JavaObject;
using JavaValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<JavaObject>>;

class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JavaObject {
 public:
  virtual ~JavaObject() = default;
  virtual JavaValue Call(std::string_view method, std::span<const JavaValue> args) = 0;
};

class JavaClass {
 public:
  virtual ~JavaClass() = default;
  virtual JavaValue CallStatic(std::string_view method, std::span<const JavaValue> args) = 0;
};

class AndroidBridge {
 public:
  void RegisterClass(std::string qualifiedName, std::shared_ptr<JavaClass> javaClass);
  // Throws JavaError("class not found: ...") when nothing has that name.
  std::shared_ptr<JavaClass> FindClass(std::string_view qualifiedName) const;
  bool HasClass(std::string_view qualifiedName) const;

 private:
  std::map<std::string, std::shared_ptr<JavaClass>, std::less<>> classes_;
};

// A stand-in that records every call made on it and on the objects it hands out.
class RecordingJavaClass : public JavaClass {
 public:
  struct Call {
    std::string method;
    std::vector<JavaValue> args;
    bool isStatic;
  };
  JavaValue CallStatic(std::string_view method, std::span<const JavaValue> args) override;
  const std::vector<Call>& calls() const { return *calls_; }

 private:
  class Instance;
  std::shared_ptr<std::vector<Call>> calls_ = std::make_shared<std::vector<Call>>();
  std::shared_ptr<JavaObject> instance_;
};

}  // namespace gh
