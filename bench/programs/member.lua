-- Reads and writes the member a.b @N@ times: a.b = a.b + 1.
local a = {b = 0}
for i = 1, @N@ do a.b = a.b + 1 end
return a.b
