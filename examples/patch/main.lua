-- The sample patch: the host runs main() once the Lua state has started.
function main()
  print("sample patch: main() on " .. tostring(Engine.Application.platform))
  Engine.Application.Quit(0)
end
