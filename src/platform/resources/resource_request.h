#pragma once
// Resources.LoadAsync's operation: an asynchronous operation that carries the
// loaded text asset (null when there is none).
#include <memory>

#include "platform/engine/async_operation.h"
#include "platform/resources/text_asset.h"

namespace gh {

class ResourceRequest : public AsyncOperation {
 public:
  std::shared_ptr<TextAsset> asset;
};

}  // namespace gh
