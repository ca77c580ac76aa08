lib_util_loaded = (lib_util_loaded or 0) + 1
return { name = "util" }
