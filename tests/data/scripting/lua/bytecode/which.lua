return "luac"
