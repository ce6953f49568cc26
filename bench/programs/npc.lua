-- @N@ objects held in an array, each with x, y, dx and dy, moved @STEPS@ times as an NPC update:
-- x += dx (the same for y), and dx negated when x leaves the 100 x 100 field (the same for y);
-- the result is the sum of every x and y.
local mobs = {}
for i = 1, @N@ do mobs[i] = {x = (i - 1) % 97, y = (i - 1) % 53, dx = 1, dy = 2} end
for s = 1, @STEPS@ do
    for i = 1, @N@ do
        mobs[i].x = mobs[i].x + mobs[i].dx
        mobs[i].y = mobs[i].y + mobs[i].dy
        if mobs[i].x > 100 or mobs[i].x < 0 then mobs[i].dx = -mobs[i].dx end
        if mobs[i].y > 100 or mobs[i].y < 0 then mobs[i].dy = -mobs[i].dy end
    end
end
local result = 0
for i = 1, @N@ do result = result + mobs[i].x + mobs[i].y end
return result
