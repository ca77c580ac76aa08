-- A module of the bundle's src/ that every build of the start scripts uses.
return "hello from the bundle"
