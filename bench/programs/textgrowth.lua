-- Long text growth: @N@ pieces "ab" joined with table.concat; the result is the length.
local t = {}
for i = 1, @N@ do t[#t + 1] = "ab" end
return #table.concat(t)
