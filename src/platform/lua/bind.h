#pragma once
// Everything a binding file (lua_<thing>.cpp) needs: the binder, typed
// conversion, host objects, callbacks and events, reference handles and the
// two guards. See docs/lua-binding.md.
#include "platform/lua/binder.h"
#include "platform/lua/callback.h"
#include "platform/lua/callback_binding.h"
#include "platform/lua/context.h"
#include "platform/lua/function.h"
#include "platform/lua/guard.h"
#include "platform/lua/object.h"
#include "platform/lua/payload.h"
#include "platform/lua/ref.h"
#include "platform/lua/stack.h"
#include "platform/lua/state.h"
