#pragma once
// The engine behaviour that gives a socket manager its frame: Init when it
// wakes (or when a manager is set after that), Update every frame, Purge when
// it is destroyed. It may own the manager it drives.
#include <memory>

#include "net/socket/socket_manager.h"
#include "platform/engine/component.h"

namespace Game {

class SockectContainer : public gh::Behaviour {
 public:
  ~SockectContainer() override;

  // Drives `manager`, which must outlive this behaviour.
  void SetSocketManager(ISockectManager* manager);
  // Drives and owns `manager`.
  void SetSocketManager(std::unique_ptr<ISockectManager> manager);
  ISockectManager* SocketManager() const { return _sockectManager; }
  bool IsAwake() const { return _isAwake; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  ISockectManager* _sockectManager = nullptr;
  std::unique_ptr<ISockectManager> owned_;
  bool _isAwake = false;
};

}  // namespace Game
