-- Counts to @N@.
local i = 0
while i < @N@ do i = i + 1 end
return i
