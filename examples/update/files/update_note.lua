-- Carried only by the sample update.
return { text = "downloaded, verified and installed" }
