#include "net/socket/sockect_container.h"

namespace Game {

SockectContainer::~SockectContainer() = default;

void SockectContainer::SetSocketManager(ISockectManager* manager) {
  _sockectManager = manager;
  if (_isAwake && _sockectManager) _sockectManager->Init();
}

void SockectContainer::SetSocketManager(std::unique_ptr<ISockectManager> manager) {
  owned_ = std::move(manager);
  SetSocketManager(owned_.get());
}

void SockectContainer::Awake() {
  // The world has no scene changes, so the object lives until it is destroyed.
  _isAwake = true;
  if (_sockectManager) _sockectManager->Init();
}

void SockectContainer::Update() {
  if (_sockectManager) _sockectManager->Update();
}

void SockectContainer::OnDestroy() {
  _isAwake = false;
  if (_sockectManager) _sockectManager->Purge();
}

}  // namespace Game
