-- The sample update's version of this module (build 2): it runs from the
-- installed patch and reads update_note.lua, a file the bundle does not have.
local note = require("update_note")

return {
  run = function(done)
    print("update demo: running the installed patch (build 2): " .. note.text)
    done()
  end,
}
