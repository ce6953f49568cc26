-- Recursive fib(@N@) with a local bound in the body.
local function fib(n)
    local m = n - 1
    if n < 2 then return n end
    return fib(m) + fib(m - 1)
end
return fib(@N@)
