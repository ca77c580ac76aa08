ran = true
return 41 + 1
