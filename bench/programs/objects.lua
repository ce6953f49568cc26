-- @N@ objects held in an array, each with x, y, dx and dy, moved @STEPS@ times; the result is the
-- sum of every x and y.
local mobs = {}
for i = 1, @N@ do mobs[i] = {x = i - 1, y = 0, dx = 1, dy = 2} end
for s = 1, @STEPS@ do
    for i = 1, @N@ do
        mobs[i].x = mobs[i].x + mobs[i].dx
        mobs[i].y = mobs[i].y + mobs[i].dy
    end
end
local result = 0
for i = 1, @N@ do result = result + mobs[i].x + mobs[i].y end
return result
