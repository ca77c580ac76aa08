return 41 + 1
