-- HTTP demo: default headers, a GET and a POST to the back end, and an
-- error reaching its callback with its code.
--
--   HttpSetting.SetDefaultRequestUrl(url)          -- static calls use a dot
--   GameHttpLua.Get(path, data, success, error, headers, timeout)
--   GameHttpLua.Post(path, data, success, timeout) -- the short form
-- success(text) gets the answer body as text; error(message, code) gets an
-- HttpErrorCode (HttpErrorCode.Timeout, .URLError, .NetError, .HttpError, ...).
local HttpSetting = Game.HttpSetting
local HttpErrorCode = Game.HttpErrorCode
local GameHttpLua = Game.GameHttpLua

local M = {}

local function codeName(code)
  for name, value in pairs(HttpErrorCode) do
    if value == code then return name end
  end
  return tostring(code)
end

function M.run(done)
  if DEVSERVER then HttpSetting.SetDefaultRequestUrl(DEVSERVER.http) end
  if HttpSetting.DefaultRequestUrl == "" then
    print("http demo: no back end configured")
    return done()
  end
  HttpSetting.SetDefaultHeader("demo", "http_demo")

  local pending = 3
  local function finish()
    pending = pending - 1
    if pending == 0 then
      HttpSetting.DeleteDefaultHeader("demo")
      done()
    end
  end

  -- A value holding "&" and "=" stays one parameter.
  GameHttpLua.Get("/demo/echo", { q = "fish & chips=2" },
    function(text) print("http demo: GET answered " .. text); finish() end,
    function(message, code) print("http demo: GET failed: " .. codeName(code) .. " " .. message); finish() end,
    nil, 10)

  GameHttpLua.Post("/demo/echo", { score = 42 },
    function(text) print("http demo: POST answered " .. text); finish() end, 10)

  -- Nobody listens on port 1: the error function gets NetError.
  GameHttpLua.Get("http://127.0.0.1:1/", nil, nil,
    function(message, code) print("http demo: expected failure " .. codeName(code)); finish() end)
end

return M
