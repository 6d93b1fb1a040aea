-- Checks one script-API list against the bound classes. Entries, one per line ('#' starts a comment):
--   Class.member          reached on the class table (static function, static property, constant,
--                         or a field of an enumeration table); "_G.name" is a global function
--   Class:member          reached on instances (method or property)
--   Class:member/0,1      with the argument counts it takes, self not counted (exactly these)
-- Every function entry is also called with one argument more than it takes, which must fail with the
-- binding layer's invalid-arguments error; an instance member is called on an instance that
-- `samples[Class]()` makes.
local describe, samples = ...

local function counts(arities)
    local set = {}
    for _, a in ipairs(arities) do
        for n = a[1], a[2] do set[n] = true end
    end
    local list = {}
    for n in pairs(set) do list[#list + 1] = n end
    table.sort(list)
    return list
end

local function invalidArguments(err)
    err = tostring(err)
    return err:find("wrong number of arguments to", 1, true) or err:find("no overload of", 1, true)
end

local instances = {}
local function sampleOf(class)
    if instances[class] == nil then
        local make = samples[class]
        if not make then return nil, "no sample instance of " .. class .. " in samples.lua" end
        local ok, obj = pcall(make)
        if not ok or obj == nil then return nil, "the sample of " .. class .. " failed: " .. tostring(obj) end
        instances[class] = obj
    end
    return instances[class]
end

return function(listName, text)
    local problems = {}
    local function problem(lineNo, entry, what)
        problems[#problems + 1] = listName .. ":" .. lineNo .. ": " .. entry .. ": " .. what
    end
    local lineNo = 0
    for line in (text .. "\n"):gmatch("([^\n]*)\n") do
        lineNo = lineNo + 1
        local entry = line:gsub("#.*", ""):match("^%s*(.-)%s*$")
        if entry ~= "" then
            local class, sep, member, arityText = entry:match("^([%w_]+)([%.:])([%w_]+)/?([%d,]*)$")
            if not class then
                problem(lineNo, entry, "not an entry (Class.member, Class:member, optional /counts)")
            else
                local onClass = sep == "."
                local kind, arities, fn = describe(class, member, onClass and "class" or "instance")
                if kind == nil and onClass and class ~= "_G" and type(_G[class]) == "table"
                    and rawget(_G[class], member) ~= nil then
                    kind = "constant"  -- an enumeration value
                end
                if kind == nil then
                    problem(lineNo, entry, "not bound")
                elseif onClass ~= (kind == "static" or kind == "staticProperty" or kind == "constant") then
                    problem(lineNo, entry, "bound as " .. kind .. ", so written " ..
                        ((kind == "method" or kind == "property") and class .. ":" or class .. ".") .. member)
                elseif fn then
                    local taken = counts(arities)
                    if arityText ~= "" then
                        local want = {}
                        for n in arityText:gmatch("%d+") do want[#want + 1] = tonumber(n) end
                        table.sort(want)
                        if table.concat(want, ",") ~= table.concat(taken, ",") then
                            problem(lineNo, entry, "takes " .. table.concat(taken, ",") .. " arguments")
                        end
                    end
                    local args = {}
                    local n = taken[#taken] + 1
                    local self
                    if not onClass then
                        local obj, why = sampleOf(class)
                        if obj == nil then problem(lineNo, entry, why) goto continue end
                        self = obj
                    end
                    local ok, err
                    if onClass then
                        ok, err = pcall(fn, table.unpack(args, 1, n))
                    else
                        ok, err = pcall(fn, self, table.unpack(args, 1, n))
                    end
                    if ok then
                        problem(lineNo, entry, "a call with " .. n .. " arguments succeeded")
                    elseif not invalidArguments(err) then
                        problem(lineNo, entry, "a call with " .. n .. " arguments failed otherwise: " .. tostring(err))
                    end
                elseif arityText ~= "" then
                    problem(lineNo, entry, "a " .. kind .. " without argument counts to check")
                end
            end
        end
        ::continue::
    end
    return problems
end
