-- Fills an array of @N@ numbers with 0 .. @N@ - 1, then sums it; all of it @REPEAT@ times, the
-- sums added up.
local t = 0
for r = 1, @REPEAT@ do
    local a = {}
    for i = 0, @N@ - 1 do a[i + 1] = i end
    for i = 1, @N@ do t = t + a[i] end
end
return t
