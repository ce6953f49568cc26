-- 1000 objects held in an array, each with x, y, dx and dy, and @STEPS@ passes over them that each
-- write mobs[i].x = 5; the result is the sum of every x and dx.
local mobs = {}
for i = 1, @N@ do mobs[i] = {x = (i - 1) % 97, y = (i - 1) % 53, dx = 1, dy = 2} end
local c = 0
for s = 1, @STEPS@ do
    for i = 1, @N@ do
        mobs[i].x = 5
    end
end
local result = c
for i = 1, @N@ do result = result + mobs[i].x + mobs[i].dx end
return result
