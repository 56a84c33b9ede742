#pragma once
// Network reachability as the device reports it. Host code reads it through
// the world's services:
//   world.SetService<gh::NetworkReachabilitySource>(&source);
// With no source registered the network counts as reachable (a desktop on a
// local network). SettableNetworkReachability is the desktop source, and the
// one tests use to cut the network.
#include <atomic>

namespace gh {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class NetworkReachabilitySource {
 public:
  virtual ~NetworkReachabilitySource() = default;
  // May be called on any thread.
  virtual NetworkReachability Reachability() const = 0;
};

class SettableNetworkReachability final : public NetworkReachabilitySource {
 public:
  explicit SettableNetworkReachability(
      NetworkReachability value = NetworkReachability::ReachableViaLocalAreaNetwork)
      : value_(value) {}
  NetworkReachability Reachability() const override { return value_.load(); }
  void Set(NetworkReachability value) { value_.store(value); }

 private:
  std::atomic<NetworkReachability> value_;
};

}  // namespace gh
