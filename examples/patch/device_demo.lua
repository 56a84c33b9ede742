-- Device services: encrypted preferences, feedback photos and asset bundles.
--
--   require("device_demo").run(function() print("device demo done") end)
--
-- It stores and reads back one preference of every type, opens the gallery
-- for feedback screenshots (on the desktop the files of the configuration's
-- Device.GalleryFiles, e.g. ["gallery/Feedback_Screenshot.PNG"]), packs each
-- picked photo for upload, and loads two asset bundles of bundles/device_demo
-- with a progress bar before releasing them. An empty desktop gallery
-- answers with no photos.
local DeviceDemo = {}

local P = Game.PlayerPrefsEncrypt
local Feedback = Game.FeedbackHelper

local function say(text)
  print("device demo: " .. text)
end

function DeviceDemo.Preferences()
  P.SetInt("demo.int", -42)
  P.SetUInt("demo.uint", 4000000000)
  P.SetLong("demo.long", -1234567890123)
  P.SetULong("demo.ulong", 1234567890123)
  P.SetFloat("demo.float", 2.5)
  P.SetBool("demo.bool", true)
  P.SetString("demo.string", "hello")
  P.Save()
  local checks = {
    P.GetInt("demo.int", 0) == -42,
    P.GetUInt("demo.uint", 0) == 4000000000,
    P.GetLong("demo.long", 0) == -1234567890123,
    P.GetULong("demo.ulong", 0) == 1234567890123,
    P.GetFloat("demo.float", 0) == 2.5,
    P.GetBool("demo.bool", false) == true,
    P.GetString("demo.string", "") == "hello",
    P.GetInt("demo.never.written", 7) == 7,
    P.HasKey("demo.string") and not P.HasKey("Demo.String"),
  }
  local ok = true
  for i = 1, #checks do ok = ok and checks[i] end
  P.SetInt("demo.runs", P.GetInt("demo.runs", 0) + 1)
  P.Save()
  say("preferences " .. (ok and "ok" or "WRONG") .. ", run " .. P.GetInt("demo.runs", 0))
  return ok
end

-- Calls done(count) with the number of photos packed.
function DeviceDemo.Photos(done)
  local state = Feedback.CheckPermission()
  if state ~= "Granted" then state = Feedback.RequestPermission() end
  say("gallery permission " .. state)
  if state ~= "Granted" then
    if Feedback.CanOpenSettings() then Feedback.OpenSettings() end
    done(0)
    return
  end
  Feedback.ChoosePhoto("Attach screenshots", function(paths)
    for _, path in ipairs(paths) do
      local packed = Feedback.PackImageUploadData(path)
      local ext = packed:match("^([^|]*)|")
      say("photo " .. Feedback.GetPhotoUrl(path) .. " packed as " .. ext .. ", " .. #packed .. " characters")
    end
    done(#paths)
  end)
end

-- Calls done() once both bundles loaded and were released.
function DeviceDemo.Bundles(done)
  local showing = true  -- the progress bar goes once the scene is open
  local cache = Game.AssetBundleCache.New(function(progress)
    if showing then say(string.format("bundles %d%%", math.floor(progress * 100 + 0.5))) end
  end)
  cache:AddAsyncAssetBundles({"device_demo/ui", "device_demo/fish"}, function()
    showing = false
    say("bundles loaded " .. cache.LoadedCount .. "/" .. cache.TotalCount)
    -- The scene closes: release one bundle, then the rest.
    cache:RemoveAssetBundle("device_demo/fish")
    cache:ClearAll()
    say("bundles released, " .. cache.TotalCount .. " held")
    done()
  end)
end

-- The sample patch's entry: done() once the bundles were released and the
-- gallery answered.
function DeviceDemo.run(done)
  DeviceDemo.Preferences()
  local pending = 2
  local function finished()
    pending = pending - 1
    if pending == 0 and done then done() end
  end
  DeviceDemo.Photos(function(count)
    say(count .. " photos packed")
    finished()
  end)
  DeviceDemo.Bundles(finished)
end

return DeviceDemo
