-- Shows which patch runs. The bundled patch is build 1; the signed sample
-- update (examples/update, build 2) replaces this module with one that also
-- reads a file only the update carries.
return {
  run = function(done)
    print("update demo: running the bundled patch (build 1)")
    done()
  end,
}
