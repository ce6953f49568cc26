-- Calls the method move of an object @N@ times: obj:move(1), move a function of the object's
-- class that adds its argument to obj.x.
local Mob = {}
Mob.__index = Mob
function Mob:move(d)
    self.x = self.x + d
end
local obj = setmetatable({x = 0}, Mob)
for i = 1, @N@ do obj:move(1) end
return obj.x
