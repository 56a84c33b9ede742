-- Calls every bound function and writes every writable field the API
-- reference lists, with extreme values of each declared type, each call in
-- pcall: a Lua error is the right answer to bad input, anything else (a
-- crash, a hang, a sanitizer report) is a fault of the host. A few frames
-- run after each class, so deferred work meets the bad values too.
--
-- The reference text comes from the module "api_reference" (the test writes
-- it from docs/lua-api.md). Network targets stay on 127.0.0.1; file names
-- stay relative to the run's own folders.

local REFERENCE = require("api_reference")
TRACE = true

local nan, inf = 0 / 0, 1 / 0
-- Not-a-number last: it is the value left standing for the frames after a member.
-- Each integer type's own extremes too, which its range check lets through.
local NUMBERS = {0, -1, 2 ^ 31, -2 ^ 31 - 1, 2 ^ 53, 1e308, -1e308, 1e-320, 2 ^ 31 - 1, -2 ^ 31,
                 2 ^ 32 - 1, 2 ^ 15 - 1, -2 ^ 15, 2 ^ 16 - 1, 255, -128, 2 ^ 63, -2 ^ 63, -inf, inf,
                 nan}
local BIG = string.rep("x", 1024 * 1024)
local STRINGS = {"", BIG, "a\0b", "../../etc/passwd", "\255\254\192\128", "%s%n"}
local selfRef = {}
selfRef.self, selfRef[1] = selfRef, selfRef
local bigArray = {}
for i = 1, 100000 do bigArray[i] = i end
local TABLES = {{}, selfRef, bigArray, {x = nan, y = inf, z = -inf}}
local VECTOR_FIELDS = {"x", "y", "z", "w", "r", "g", "b", "a", "width", "height", "left", "right",
                       "top", "bottom", "xMin", "yMin", "xMax", "yMax"}
local NUMERIC = {int = true, uint = true, long = true, ulong = true, short = true, ushort = true,
                 byte = true, sbyte = true, float = true, double = true}
local VECTORS = {Vector2 = true, Vector3 = true, Vector4 = true, Quaternion = true, Color = true,
                 Rect = true, RectOffset = true, FishPath = true}

-- Calls that would end the run or leave the loopback; they get their own cases.
local SKIP = {["Engine.Application.Quit"] = true}
-- Parameters that name a network peer: only loopback values.
local LOOPBACK_HOSTS = {"127.0.0.1", "127.0.0.1\0evil"}
local PARAM_VALUES = {
  ["Game.GameSocket.Connect/2:1"] = LOOPBACK_HOSTS,
  ["Game.GameSocket.Connect/3:2"] = LOOPBACK_HOSTS,
}
local LOOPBACK_URLS = {"", "http://127.0.0.1:1/" .. BIG, "http://127.0.0.1:1/%s%n",
                       "http://127.0.0.1:1/../../etc/passwd", "http://127.0.0.1:1/\255\0",
                       "https://127.0.0.1:1/", "ftp://127.0.0.1:1/"}
local URL_MEMBERS = {["Game.HttpSetting.SetDefaultRequestUrl"] = 1,
                     ["Game.HttpSetting.DefaultRequestUrl"] = 1, ["Game.Utils.DownloadFile"] = 2}

-- Plain arguments that reach past a function's first checks (a template or
-- item that exists, a layer that exists), by "Class.F" or "Class:F" and
-- argument count; each argument in turn is then replaced by hostile values.
local function colours(n)
  local t = {}
  for i = 1, n do t[i] = {r = 1, g = 0, b = 0, a = 1} end
  return t
end
local PLAIN = {
  ["Engine.GameObject.Instantiate/2"] = {"Sweep_Camera"},
  ["Engine.Transform:GetChild/1"] = {0},
  ["Engine.Animator:HasState/2"] = {0, "Open"},
  ["Engine.Animator:GetCurrentAnimatorStateInfo/1"] = {0},
  ["Engine.Animator:GetNextAnimatorStateInfo/1"] = {0},
  ["Engine.Animator:IsInTransition/1"] = {0},
  ["Engine.Animator:Play/3"] = {"Open"},
  ["Engine.Animator:CrossFade/4"] = {"Open", 0.5},
  ["Engine.Animator:CrossFadeInFixedTime/4"] = {"Open", 0.5},
  ["Engine.Animation:Play/2"] = {"idle"},
  ["Engine.Animation:CrossFade/3"] = {"idle", 0.5},
  ["Engine.Animation:Blend/3"] = {"idle", 0.5, 0.5},
  ["Engine.Texture2D.New/4"] = {4, 4, 4, false},
  ["Engine.Texture2D:SetPixels/1"] = {colours(16)},
  ["Engine.Texture2D:LoadRawTextureData/1"] = {string.rep("\255", 64)},
  ["Engine.AssetBundle.LoadFromFile/1"] = {"sweep"},
  ["Engine.AssetBundle:LoadAsset/1"] = {"config.json"},
  ["UI.GComponent:GetTransition/1"] = {"fade"},
  ["UI.GList:AddItemFromPool/1"] = {"ui://Sweep/Button"},
  ["UI.UIPackage.AddPackage/1"] = {"Sweep"},
  ["UI.UIPackage.CreateObject/2"] = {"Sweep", "Panel"},
  ["UI.UIPackage.CreateObjectFromURL/1"] = {"ui://Sweep/Panel"},
  ["UI.UIModule.RetainPackage/1"] = {"Sweep"},
  ["UI.UIModule.AddPackage/1"] = {"Sweep"},
  ["UI.Utils.HtmlButton.Create/1"] = {"ui://Sweep/Button"},
  ["Game.FarmFactory.PrepareFish/2"] = {"FishSmall", 2},
  ["Game.FarmFactory.PrepareBullet/2"] = {"Bullet", 2},
  ["Game.FarmFactory.PrepareGun/2"] = {"Gun", 1},
  ["Game.FarmFactory.CreateFarm/2"] = {"FishFarm", {}},
  ["Game.FarmFactory.CreateFish/2"] = {"FishSmall", {}},
  ["Game.FarmFactory.CreateBullet/2"] = {"Bullet", {}},
  ["Game.FarmFactory.CreateGun/2"] = {"Gun", {}},
  ["Game.FarmFactory.CreateMask/1"] = {"LockMark"},
  ["Game.FarmFactory.CreateFishModel/1"] = {"FishSmall"},
  ["Game.FarmFactory.CreateBottom/1"] = {"BottomReef"},
  ["Game.FarmFactory.CreateEffect/1"] = {"IconCoin"},
  ["Game.FishScript:SetLockMark/1"] = {"LockMark"},
  ["Game.FishScript:SetFishPath/3"] = {1, {}, false},
  ["Game.FarmScript:SetBottom/1"] = {"BottomReef"},
  ["Game.FarmScript:ChangeBottom/2"] = {"BottomCave", 0.5},
  ["Game.FarmScript:SetGun/3"] = {0, "Gun", {}},
  ["Game.FarmScript:FireBullet/5"] = {0, "Bullet", {}, 0, 1},
  ["Game.FarmScript:CreateFish/7"] = {"FishSmall", {}, 1, 0, 0, 0, 60},
  ["Game.FarmScript:ShowEffect/3"] = {"IconCoin", 1, {x = 0, y = 0, z = 0}},
  ["Game.FarmScript:SetSeats/1"] = {{{x = 960, y = 60}}},
  ["Game.Billiards.BilliardsGame.CreateBilliardsGame/2"] = {"BilliardsGame", {}},
  ["Game.Billiards.BilliardsGame.CreateBilliardsGame/3"] = {"BilliardsGame", "BilliardsGame", {}},
}

-- Counts and sizes the host allocates for as asked: a list of 2^31 items or
-- a stream of 2 GB is a script's own runaway (ended by the watchdog or the
-- system), not a fault to find here, and too big for a test machine.
local COUNTS = {0, -1, -2 ^ 31, 2 ^ 15 - 1, 2 ^ 16 - 1, 2 ^ 31, 2 ^ 53, inf, nan}
local VALUES = {["UI.GList.numItems"] = COUNTS, ["System.IO.MemoryStream.Position"] = COUNTS}
PARAM_VALUES["Game.FruitMachineHelper.New/1:1"] = COUNTS
PARAM_VALUES["System.IO.MemoryStream:SetLength/1:1"] = COUNTS

local clock = os.clock
local stats = {calls = 0, errors = 0, classes = 0, unmade = {}}

local function lookup(path)
  local v = _G
  for part in path:gmatch("[^.]+") do
    if type(v) ~= "table" and type(v) ~= "userdata" then return nil end
    local ok, next = pcall(function() return v[part] end)
    if not ok then return nil end
    v = next
  end
  return v
end

-- The reference, parsed ----------------------------------------------------

local function splitArgs(s)
  local args, depth, start = {}, 0, 1
  for i = 1, #s do
    local c = s:sub(i, i)
    if c == "(" or c == "<" then depth = depth + 1
    elseif c == ")" or c == ">" then depth = depth - 1
    elseif c == "," and depth == 0 then
      args[#args + 1] = s:sub(start, i - 1):match("^%s*(.-)%s*$")
      start = i + 1
    end
  end
  local last = s:sub(start):match("^%s*(.-)%s*$")
  if last ~= "" then args[#args + 1] = last end
  return args
end

local classes, order, callbackKinds = {}, {}, {}
do
  local current
  for line in REFERENCE:gmatch("[^\n]+") do
    local name, kind = line:match("^### `([%w_.]+)`%s*%(?(%a*)%)?")
    if name then
      current = {name = name, static = kind == "static", enum = kind == "enumeration",
                 methods = {}, statics = {}, props = {}, staticProps = {}, ctors = {}}
      classes[name] = current
      order[#order + 1] = current
    elseif line:match("^## ") then
      current = nil
    end
    local base = line:match("^Base: `([%w_.]+)`")
    if base and current then current.base = base end
    local kindName = line:match("^%- `([%w_.]+)%(f %[, self%]%)` makes a callback")
    if kindName then callbackKinds[kindName] = true end
    local text, rest = line:match("^%- `(.-)`(.*)$")
    if text and current and not kindName then
      local m, args = text:match("^obj:([%w_]+)(%b())")
      if m then
        if not rest:find("constructor") then
          current.methods[#current.methods + 1] = {name = m, args = splitArgs(args:sub(2, -2))}
        end
      else
        local prop, ptype = text:match("^obj%.([%w_]+): (.+)$")
        if prop then
          current.props[#current.props + 1] = {name = prop, type = ptype,
                                                writable = rest:find("read/write") ~= nil}
        else
          local owner, f, fargs = text:match("^([%w_.]+)%.([%w_]+)(%b())")
          if owner == current.name then
            local entry = {name = f, args = splitArgs(fargs:sub(2, -2))}
            if rest:find("constructor") then current.ctors[#current.ctors + 1] = entry end
            current.statics[#current.statics + 1] = entry
          else
            local sowner, sp, stype = text:match("^([%w_.]+)%.([%w_]+): (.+)$")
            if sowner == current.name then
              current.staticProps[#current.staticProps + 1] = {name = sp, type = stype,
                writable = rest:find("read/write") ~= nil}
            end
          end
        end
      end
    end
  end
end

local function isA(className, ancestor)
  local c = classes[className]
  while c do
    if c.name == ancestor then return true end
    c = classes[c.base or ""]
  end
  return false
end

-- Instances ----------------------------------------------------------------

local G = Engine.GameObject
UI.UIPackage.AddPackage("Sweep")
local panel = UI.UIPackage.CreateObject("Sweep", "Panel")
UI.GRoot.inst:AddChild(panel)
local savedContext
panel:GetChild("button").onClick:Add(function(context) savedContext = context end)
panel:GetChild("button"):FireClick()
UI.UIModule.RegisterWindow("sweep", "ui://Sweep/Panel", {"Sweep"}, {})

local function component(short)
  return function()
    return G.Instantiate("Sweep_" .. short):GetComponent(short)
  end
end
local function child(name)
  return function()
    local owner = UI.UIPackage.CreateObject("Sweep", "Panel")
    UI.GRoot.inst:AddChild(owner)
    return owner:GetChild(name)
  end
end

-- A text field of the host's own windows, found by its class.
local function hostText(className)
  local window = UI.UIModule.Show("tips", UI.UILayer.Popup, {"sweep", function() end})
  local function find(component)
    for i = 0, component.numChildren - 1 do
      local c = component:GetChildAt(i)
      if tostring(c):find(className .. ":", 1, true) == 1 then return c end
      local ok, n = pcall(function() return c.numChildren end)
      if ok and n then
        local found = find(c)
        if found then return found end
      end
    end
  end
  return window and find(window.contentPane)
end

local makers = {
  ["Engine.GameObject"] = function() return G.New("sweep") end,
  ["System.IO.BinaryReader"] = function()
    return System.IO.BinaryReader.New(string.rep("\1", 4096))
  end,
  ["Engine.Transform"] = function() return G.New("sweep").transform end,
  ["ClickEvent"] = function() return ClickEvent.Get(G.New("sweep_click")) end,
  ["Engine.Animation"] = component("Animation"),
  ["Engine.Animator"] = component("Animator"),
  ["Engine.Camera"] = component("Camera"),
  ["Engine.SpriteRenderer"] = component("SpriteRenderer"),
  ["Engine.MeshRenderer"] = component("MeshRenderer"),
  ["Engine.MeshFilter"] = component("MeshFilter"),
  ["Engine.Rigidbody2D"] = component("Rigidbody2D"),
  ["Engine.BoxCollider2D"] = component("BoxCollider2D"),
  ["Engine.CircleCollider2D"] = component("CircleCollider2D"),
  ["Engine.EdgeCollider2D"] = component("EdgeCollider2D"),
  ["Game.GunScript"] = component("GunScript"),
  ["Game.SimpleBMFont"] = component("SimpleBMFont"),
  ["Game.GCustomTextField"] = function() return hostText("Game.GCustomTextField") end,
  ["Game.GCustomRichTextField"] = function() return hostText("Game.GCustomRichTextField") end,
  ["Engine.Mesh"] = function() return component("MeshFilter")().mesh end,
  ["Engine.AnimationState"] = function()
    local a = component("Animation")()
    a:AddClip(Engine.AnimationClip.New(), "made")
    a:Play("made")
    return a:GetState("made")
  end,
  ["Engine.AnimatorStateInfo"] = function()
    return component("Animator")():GetCurrentAnimatorStateInfo(0)
  end,
  ["Engine.Shader"] = function() return Engine.Shader.Find("Unlit/Texture") end,
  ["Engine.Material"] = function() return Engine.Material.New("Unlit/Texture") end,
  ["Engine.Texture2D"] = function() return Engine.Texture2D.New(4, 4) end,
  ["Engine.RenderTexture"] = function() return Engine.RenderTexture.New(4, 4) end,
  ["Engine.TextAsset"] = function() return Engine.Resources.Load("sweep") end,
  ["Engine.ResourceRequest"] = function() return Engine.Resources.LoadAsync("sweep") end,
  ["Engine.AsyncOperation"] = function() return Engine.Resources.UnloadUnusedAssets() end,
  ["Engine.Routine"] = function()
    return Engine.Routine.Start(function() coroutine.yield() end)
  end,
  ["Tweening.Tweener"] = function() return Tweening.Tweens.DelayedCall(1, function() end) end,
  ["Tweening.Sequence"] = function() return Tweening.Tweens.Sequence() end,
  ["UI.GTweener"] = function() return UI.GTween.To(0, 1, 1) end,
  ["UI.GComponent"] = function() return UI.UIPackage.CreateObject("Sweep", "Panel") end,
  ["UI.GRoot"] = function() return UI.GRoot.inst end,
  ["UI.GButton"] = child("button"),
  ["UI.GLabel"] = child("label"),
  ["UI.GProgressBar"] = child("bar"),
  ["UI.GTextField"] = child("text"),
  ["UI.GRichTextField"] = child("rich"),
  ["UI.GTextInput"] = child("input"),
  ["UI.GGraph"] = child("graph"),
  ["UI.GLoader"] = child("loader"),
  ["UI.GList"] = child("list"),
  ["UI.GImage"] = child("image"),
  ["UI.Transition"] = function()
    local owner = UI.UIPackage.CreateObject("Sweep", "Panel")
    UI.GRoot.inst:AddChild(owner)
    return owner:GetTransition("fade")
  end,
  ["Engine.AssetBundle"] = function() return Engine.AssetBundle.LoadFromFile("sweep") end,
  ["UI.EventListener"] = function() return panel:GetChild("button").onClick end,
  ["UI.EventContext"] = function() return savedContext end,
  ["UI.InputEvent"] = function() return savedContext and savedContext.inputEvent end,
  ["UI.UIWindow"] = function() return UI.UIModule.Show("sweep") end,
  ["gh.EventDispatcher"] = function() return Game.Events.Global end,
  ["Game.SoundManager"] = function() return Game.SoundManager.GetInstance() end,
  ["Game.FileDownload"] = function()
    return Game.Utils.DownloadFile("sweep.bin", "http://127.0.0.1:1/x", function() end,
                                   function() end)
  end,
  ["Game.FarmScript"] = function() return Game.FarmFactory.CreateFarm("FishFarm", {}) end,
  ["Game.FishScript"] = function() return Game.FarmFactory.CreateFish("FishSmall", {}) end,
  ["Game.BulletScript"] = function() return Game.FarmFactory.CreateBullet("Bullet", {}) end,
  ["Game.Billiards.BilliardsGame"] = function()
    return Game.Billiards.BilliardsGame.CreateBilliardsGame("BilliardsGame", {})
  end,
}

local cache = {}
local benign

local function alive(v)
  if v == nil then return false end
  local ok, null = pcall(gh.isnull, v)
  return ok and not null
end

local function make(className, fresh)
  if not fresh and alive(cache[className]) then return cache[className] end
  local c, obj = classes[className], nil
  local maker = makers[className]
  if maker then
    local ok, v = pcall(maker)
    if ok then obj = v end
  elseif c and #c.ctors > 0 then
    for _, ctor in ipairs(c.ctors) do
      local args = {}
      for i, t in ipairs(ctor.args) do args[i] = benign(t) end
      local ok, v = pcall(lookup(className).New, unpack(args, 1, #ctor.args))
      if ok and v ~= nil then obj = v break end
    end
  end
  if obj == nil and c and not fresh then
    -- An instance of a class derived from it.
    for _, d in ipairs(order) do
      if d ~= c and isA(d.name, className) and (makers[d.name] or #d.ctors > 0) then
        obj = make(d.name)
        if obj ~= nil then break end
      end
    end
  end
  if not fresh then cache[className] = obj end
  return obj
end

local function vector(value)
  local t = {}
  for _, f in ipairs(VECTOR_FIELDS) do t[f] = value end
  return t
end

local function baseType(t) return (t:gsub("%?$", "")) end

function benign(t)
  if t:sub(-1) == "?" then return nil end
  if NUMERIC[t] then return 1 end
  if t == "boolean" then return true end
  if t == "string" then return "sweep" end
  if t == "bytes" then return "ab" end
  if t == "Quaternion" then return {x = 0, y = 0, z = 0, w = 1} end
  if VECTORS[t] then return vector(1) end
  if t:sub(-2) == "[]" then return {} end
  if callbackKinds[t] or t:match("^function") then return function() end end
  if t == "table" or t:match("^table<") then return {} end
  if t == "any" then return 1 end
  local c = classes[t]
  if c and c.enum then return 0 end
  if c then return make(t) end
  return nil
end

-- Ends an instance the way its kind ends: disposed, killed, stopped or destroyed.
function destroy(obj)
  if obj == nil then return end
  for _, how in ipairs({"Dispose", "Kill", "Stop", "Release", "Unload", "Destroy"}) do
    local ok, f = pcall(function() return obj[how] end)
    if ok and type(f) == "function" then
      pcall(f, obj)
      return
    end
  end
  pcall(function()
    if obj.gameObject then G.Destroy(obj.gameObject) else G.Destroy(obj) end
  end)
end

local destroyed = {}
-- Instances every make() answers with the same object: never destroyed up front.
local SHARED = {["UI.GRoot"] = true, ["Game.SoundManager"] = true, ["gh.EventDispatcher"] = true,
                ["UI.EventContext"] = true, ["UI.InputEvent"] = true, ["UI.UIWindow"] = true,
                ["UI.EventListener"] = true}
local wrongObject = System.IO.MemoryStream.New()

-- The hostile values of a declared type.
local function hostile(t)
  local optional = t:sub(-1) == "?"
  t = baseType(t)
  local values = {}
  local function add(list) for _, v in ipairs(list) do values[#values + 1] = v end end
  local c = classes[t]
  if NUMERIC[t] or (c and c.enum) then
    add(NUMBERS)
  elseif t == "boolean" then
    add({true, false})
  elseif t == "string" or t == "bytes" then
    add(STRINGS)
  elseif VECTORS[t] then
    add({{}, selfRef, {x = nan, y = inf, z = -inf, w = nan, r = nan, g = inf, b = -inf, a = nan,
                       width = inf, height = -inf}})
    for _, n in ipairs({2 ^ 31, -2 ^ 31 - 1, 1e308, -1e308, 1e-320}) do add({vector(n)}) end
  elseif t:sub(-2) == "[]" then
    local element = baseType(t:sub(1, -3))
    local many, some = {}, {}
    local one = benign(element)
    if one ~= nil then for i = 1, 100000 do many[i] = one end end
    for i, v in ipairs(hostile(element)) do some[i] = v end
    add({{}, selfRef, many, some})
  elseif callbackKinds[t] or t:match("^function") then
    local victim = TARGET  -- kept for callbacks that run frames later
    add({function() error("sweep") end,
         function() return nan, BIG, selfRef end,
         function() coroutine.yield() end,
         -- Destroys the object whose function took it, while the host may be using it.
         function() destroy(victim) end})
  elseif t == "table" or t:match("^table<") or t == "any" then
    add(TABLES)
    if t == "any" then add({nan, BIG, wrongObject}) end
  elseif c then
    add({isA("System.IO.MemoryStream", t) and G.New("wrong") or wrongObject})
    if destroyed[t] ~= nil then add({destroyed[t]}) end
    -- The object itself (a sequence appended to itself, a parent of itself),
    -- and another one of the class already in use.
    if TARGET ~= nil then add({TARGET}) end
    local other = make(t)
    if other ~= nil then add({other}) end
  end
  if not optional then table.insert(values, 1, false) end  -- stands for nil, see callWith
  return values
end

local function noteResult(ok)
  stats.calls = stats.calls + 1
  if not ok then stats.errors = stats.errors + 1 end
end

-- A pcall with nil for the placeholder `false` at position `at`.
local function callWith(f, self, args, n, at, value)
  local a = {}
  for i = 1, n do a[i] = args[i] end
  if at then a[at] = value ~= false and value or nil end
  if self ~= nil then
    noteResult(pcall(f, self, unpack(a, 1, n)))
  else
    noteResult(pcall(f, unpack(a, 1, n)))
  end
end

local budget = clock()
local function breathe()
  -- Keeps each resume of the sweep's routine well inside the watchdog's bound.
  if clock() - budget > 0.5 then
    coroutine.yield()
    budget = clock()
  end
end

local function sweepCallable(fullName, f, self, sig)
  if TRACE then Engine.Debug.Log("sweep: " .. fullName) end
  local n = #sig.args
  if sig.args[1] == "..." then
    -- Arguments unknown: a few of each kind, with the instance first too.
    local sets = {{}, {"sweep"}, {function() end}, {BIG, nan, selfRef}, {false, nil, inf},
                  {{[0] = {x = nan, y = inf, z = -inf}, [1] = {x = 1e308}, [15] = {}}, nan},
                  {{[-1] = {x = 0, z = 0}, [2 ^ 31] = {x = 0, z = 0}}, -1},
                  {bigArray, 1e-320}, {"sweep", "sweep", "sweep", "sweep"}}
    local instance = self or RAW_SELF
    for _, args in ipairs(sets) do
      noteResult(pcall(f, unpack(args, 1, 4)))
      if instance ~= nil then noteResult(pcall(f, instance, unpack(args, 1, 4))) end
      breathe()
    end
    return
  end
  local args = {}
  for i, t in ipairs(sig.args) do args[i] = benign(t) end
  for i, v in pairs(PLAIN[fullName .. "/" .. n] or {}) do args[i] = v end
  local ok, e
  if self ~= nil then ok, e = pcall(f, self, unpack(args, 1, n)) else ok, e = pcall(f, unpack(args, 1, n)) end
  noteResult(ok)
  if not ok and TRACE then Engine.Debug.Log("sweep: plain call raised: " .. fullName .. ": " .. tostring(e):sub(1, 200)) end
  -- The object a callback may destroy: self, else the first object argument.
  TARGET = self
  for i = 1, n do
    if TARGET == nil and type(args[i]) == "userdata" then TARGET = args[i] end
  end
  local worst = {}
  for i, t in ipairs(sig.args) do
    local values = PARAM_VALUES[fullName .. "/" .. n .. ":" .. i] or hostile(t)
    if URL_MEMBERS[fullName] == i then values = LOOPBACK_URLS end
    for _, v in ipairs(values) do
      callWith(f, self, args, n, i, v)
      breathe()
    end
    worst[i] = values[#values]
  end
  -- Every argument hostile at once, none at all, and more than it takes.
  if n > 1 then callWith(f, self, worst, n) end
  if n > 0 then callWith(f, self, {}, 0) end
  local more = {}
  for i = 1, n do more[i] = args[i] end
  more[n + 1], more[n + 2], more[n + 3] = nan, BIG, selfRef
  callWith(f, self, more, n + 3)
  TARGET = nil
end

local function sweepProperty(fullName, target, p)
  if TRACE then Engine.Debug.Log("sweep: " .. fullName) end
  noteResult(pcall(function() return target[p.name] end))
  if not p.writable then
    noteResult(pcall(function() target[p.name] = 1 end))
    return
  end
  if p.type == "any" then
    -- Events answer + and -: with values that are not handlers.
    for _, v in ipairs({nan, BIG, selfRef, wrongObject, function() error("sweep") end}) do
      noteResult(pcall(function() target[p.name] = target[p.name] + v end))
      noteResult(pcall(function() target[p.name] = target[p.name] - v end))
    end
  end
  local values = VALUES[fullName] or (URL_MEMBERS[fullName] and LOOPBACK_URLS) or hostile(p.type)
  for _, v in ipairs(values) do
    if v == false then v = nil end
    noteResult(pcall(function() target[p.name] = v end))
    noteResult(pcall(function() return target[p.name] end))
    breathe()
  end
end

local function sweepClass(c)
  local tableOf = lookup(c.name)
  if tableOf == nil then return end
  stats.classes = stats.classes + 1
  print("sweep: " .. c.name)
  RAW_SELF = not (c.static or c.enum) and make(c.name) or nil
  for _, f in ipairs(c.statics) do
    local full = c.name .. "." .. f.name
    local fn = tableOf[f.name]
    if not SKIP[full] and type(fn) == "function" then
      sweepCallable(full, fn, nil, f)
      coroutine.yield()
    end
  end
  for _, p in ipairs(c.staticProps) do
    sweepProperty(c.name .. "." .. p.name, tableOf, p)
    coroutine.yield()
  end
  if c.static or c.enum then return end
  local obj = make(c.name)
  if obj == nil then
    if #c.methods + #c.props > 0 then stats.unmade[#stats.unmade + 1] = c.name end
    return
  end
  for _, p in ipairs(c.props) do
    if destroyed[c.name] ~= nil then
      local gone = destroyed[c.name]
      noteResult(pcall(function() return gone[p.name] end))
      noteResult(pcall(function() gone[p.name] = benign(p.type) end))
    end
    sweepProperty(c.name .. "." .. p.name, obj, p)
    coroutine.yield()  -- a frame with the last value standing
    obj = make(c.name)
    if obj == nil then return end
  end
  -- Methods twice: the second pass meets the state the first one left
  -- (pixels freed, streams at their end, tweens killed, children removed).
  local twice = {}
  for _, m in ipairs(c.methods) do twice[#twice + 1] = m end
  for _, m in ipairs(c.methods) do twice[#twice + 1] = m end
  for _, m in ipairs(twice) do
    local fn = tableOf[m.name]
    if type(fn) == "function" then
      sweepCallable(c.name .. ":" .. m.name, fn, obj, m)
      -- Use on a destroyed object and on an object of another class.
      if destroyed[c.name] ~= nil then
        local args = {}
        for i, t in ipairs(m.args) do args[i] = benign(t) end
        noteResult(pcall(fn, destroyed[c.name], unpack(args, 1, #m.args)))
      end
      for _, self in ipairs({wrongObject, {}, 1, "sweep", tableOf}) do noteResult(pcall(fn, self)) end
      coroutine.yield()
    end
    obj = make(c.name)
    if obj == nil then return end
  end
end

-- The factories of callback kinds: a function with hostile selves, and
-- values that are not functions.
local function sweepCallbackKinds()
  for name in pairs(callbackKinds) do
    local factory = lookup(name)
    if factory ~= nil then
      for _, v in ipairs({nan, BIG, selfRef, wrongObject, true}) do
        noteResult(pcall(factory, v))
        local ok, cb = pcall(factory, function(...) return ... end, v)
        noteResult(ok)
        if ok and cb ~= nil then noteResult(pcall(cb, nan, BIG, selfRef)) end
      end
      breathe()
    end
  end
end

-- The layer's own functions: peers, null checks.
local function sweepPeers()
  local go = G.New("sweep_peer")
  local targets = {go, go.transform, wrongObject, destroyed["Engine.GameObject"], {}, 1, BIG, nil}
  for _, target in ipairs(targets) do
    for _, peer in ipairs({{}, selfRef, nan, BIG, go, false}) do
      noteResult(pcall(gh.setpeer, target, peer))
      noteResult(pcall(function() return target.anything, target.name end))
    end
    noteResult(pcall(gh.getpeer, target))
    noteResult(pcall(gh.isnull, target))
  end
  -- A peer whose metatable answers everything, set on a live object.
  noteResult(pcall(gh.setpeer, go, setmetatable({}, {__index = function() error("sweep") end,
                                                     __newindex = function() error("sweep") end})))
  noteResult(pcall(function() return go.name, go.missing end))
  noteResult(pcall(function() go.extra = 1 end))
  G.Destroy(go)
end

local function frames(n)
  for _ = 1, n do coroutine.yield() end
  budget = clock()
end

function main()
  Game.HttpSetting.SetDefaultRequestUrl("http://127.0.0.1:1/")
  local P = Game.FishPathConfig
  P.StartPush(1)
  P.PushData(9, -100, 260, 0, 512, 520, 0, 1124, 300, 0)
  P.EndPush(false, false)
  Engine.Routine.Start(function()
    -- Destroyed instances first: destruction completes at the end of a frame.
    for _, c in ipairs(order) do
      if not c.static and not c.enum and not SHARED[c.name] then
        local obj = make(c.name, true)
        if obj ~= nil then
          destroyed[c.name] = obj
          destroy(obj)
        end
      end
    end
    frames(2)
    local kinds = coroutine.create(sweepCallbackKinds)
    local ok, e = coroutine.resume(kinds)
    while ok and coroutine.status(kinds) == "suspended" do
      coroutine.yield()
      ok, e = coroutine.resume(kinds)
    end
    if not ok then print("sweep: failed in the callback kinds: " .. tostring(e)) end
    local ok, e = pcall(sweepPeers)
    if not ok then print("sweep: failed in the peers: " .. tostring(e)) end
    for _, c in ipairs(order) do
      -- A fault of the sweep itself is reported, and the sweep goes on.
      local co = coroutine.create(sweepClass)
      local ok, e = coroutine.resume(co, c)
      while ok and coroutine.status(co) == "suspended" do
        coroutine.yield()
        ok, e = coroutine.resume(co)
      end
      if not ok then print("sweep: failed in " .. c.name .. ": " .. tostring(e)) end
      cache[c.name] = nil
      collectgarbage()
      frames(3)
    end
    -- The network and the run's end, on loopback.
    pcall(Game.GameSocket.Connect, "127.0.0.1", 1)
    frames(10)
    print(string.format("sweep: done, %d classes, %d calls, %d raised; not made: %s", stats.classes,
                        stats.calls, stats.errors, table.concat(stats.unmade, " ")))
    Engine.Application.Quit(0)
  end)
end
