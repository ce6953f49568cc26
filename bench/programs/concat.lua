-- Builds a text of @N@ times "ab" by s = s .. "ab"; the result is its length.
local s = ""
for i = 1, @N@ do s = s .. "ab" end
return #s
