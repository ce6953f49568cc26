-- Recursive fib(@N@) (the script tests its event name first; Lua has none to test).
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
return fib(@N@)
