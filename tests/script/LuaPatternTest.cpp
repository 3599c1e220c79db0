// The program's own pattern functions against each engine's: the same results, captures and
// error texts for a table of calls on both runtimes, and searches bounded with no run.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "script/LuaBase.h"
#include "script/LuaPattern.h"
#include "script/ScriptService.h"

namespace {

// Shows every value a call gives (or its error) as text: type and value, in order.
constexpr const char* kPrelude = R"LUA(
local function show(...)
  local out = {}
  for i = 1, select('#', ...) do local v = select(i, ...) out[#out + 1] = type(v) .. ':' .. tostring(v) end
  return table.concat(out, ',')
end
local function collect(step)
  local out = {}
  for n = 1, 100 do
    local r = {step()}
    if r[1] == nil then break end
    out[#out + 1] = table.concat(r, '|')
  end
  return table.concat(out, ';')
end
return show(pcall(function() return )LUA";

// Each entry is pasted after "return" inside a function run by pcall, so it has to be a Lua
// expression, and every value it gives is shown, not only the first. The first entry finds its
// text at characters 5 to 7 and is shown as boolean:true,number:5,number:7. An entry that raises
// an error is shown by its message. The tilde in the raw string delimiter is needed because many
// entries hold a closing parenthesis followed by a quote, which would end a plain raw string.
const char* const kCalls[] = {
    // find: plain text, starts, anchors, captures
    R"~(string.find("hello world", "o w"))~",
    R"~(string.find("hello world", "o", 6))~",
    R"~(string.find("hello", "l", -2))~",
    R"~(string.find("hello", "", 10))~",
    R"~(string.find("hello", "", -100))~",
    R"~(string.find("a.b", ".", 1, true))~",
    R"~(string.find("a+b", "+", 1, true))~",
    R"~(string.find("a+b", "+"))~",
    R"~(string.find("hello", "(l)(l)"))~",
    R"~(string.find("hello", "()ll()"))~",
    R"~(string.find("abc", "^b"))~",
    R"~(string.find("abc", "^a"))~",
    R"~(string.find("abc", "c$"))~",
    R"~(string.find("a$c", "$c"))~",
    R"~(string.find("  x", "%s*()"))~",
    R"~(string.find("x", "x", 3))~",
    // match: classes, sets, quantifiers, balance, frontier, back references
    R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
    R"~(string.match("2024-01-02", "(%d+)-(%d+)-(%d+)"))~",
    R"~(string.match("hello", ".-l"))~",
    R"~(string.match("hello", ".*l"))~",
    R"~(string.match("hello", "l+"))~",
    R"~(string.match("hello", "x?h"))~",
    R"~(string.match("hello", "he?l*o?"))~",
    R"~(string.match("THE (quick) fox", "%((%a+)%)"))~",
    R"~(string.match("f(a(b)c)d", "%b()"))~",
    R"~(string.match("f(a(b)c", "%b()"))~",
    R"~(string.match("THE quick", "%f[%a]%a+", 4))~",
    R"~(string.match("hello", "%f[%l]%a+"))~",
    R"~(string.match("end", "%f[%z]"))~",
    R"~(string.match("abcabc", "(abc)%1"))~",
    R"~(string.match("abab", "(a)(b)%2"))~",
    R"~(string.match("aa", "()a%1"))~",
    R"~(string.match("x_1=1, y=2", "[%a_][%w_]*"))~",
    R"~(string.match("]", "[]]"))~",
    R"~(string.match("a]b", "[]a]+"))~",
    R"~(string.match("a-b", "[a%-]+"))~",
    R"~(string.match("ab-", "[a-]+"))~",
    R"~(string.match("!zaz!", "[a-z]+"))~",
    R"~(string.match("a-z", "[^%a]"))~",
    R"~(string.match("A1b2", "[%u%d]+"))~",
    R"~(string.match("A1b2", "[^%U]+"))~",
    R"~(string.match("\0ab", "%z"))~",
    R"~(string.match("tab\there", "%c"))~",
    R"~(string.match("x!y", "%p"))~",
    R"~(string.match("FF0a", "%x+"))~",
    R"~(string.match("a.b", "%."))~",
    R"~(string.match("hello", "()"))~",
    R"~(string.match("hello", "(h)(e)(l)(l)(o)"))~",
    R"~(string.match("hello", "((l)(l))"))~",
    R"~(string.match(12345, "%d%d"))~",
    R"~(string.match("\200\201x", "[\128-\255]+"))~",
    R"~(("hello"):match("l+"))~",
    R"~(string.match("aaa", string.rep("a?", 150) .. string.rep("a", 3)))~",
    // errors: malformed patterns, captures, arguments
    R"~(string.find("a", "%"))~",
    R"~(string.find("a", "[a"))~",
    R"~(string.find("a", "[%"))~",
    R"~(string.find("b", "a["))~",
    R"~(string.find("a", "a["))~",
    R"~(string.find("a", "%f"))~",
    R"~(string.find("a", "(a"))~",
    R"~(string.find("a", "a)"))~",
    R"~(string.find("a", "%1"))~",
    R"~(string.find("a", "(a)%2"))~",
    R"~(string.match("a", "%b"))~",
    R"~(string.find("aaa", string.rep("(a)", 33)))~",
    R"~(string.find(nil, "a"))~",
    R"~(string.match("a", {}))~",
    R"~(string.find("a", "a", "x"))~",
    // gsub: templates, functions, tables, counts, anchors
    R"~(string.gsub("hello world", "o", "0"))~",
    R"~(string.gsub("hello world", "(o)", "[%1]"))~",
    R"~(string.gsub("hello", "", "-"))~",
    R"~(string.gsub("hello world", "%w+", "%0 %0", 1))~",
    R"~(string.gsub("abc", "%w", "%%"))~",
    R"~(string.gsub("abc", "%w", "%"))~",
    R"~(string.gsub("abc", "%w", "%x"))~",
    R"~(string.gsub("$name is $age", "%$(%w+)", {name = "Bob", age = 7}))~",
    R"~(string.gsub("abc", "%w", function(c) return c:upper() .. "." end))~",
    R"~(string.gsub("abc", "%w", function(c) if c == "b" then return nil end return false end))~",
    R"~(string.gsub("abc", "()", "%1"))~",
    R"~(string.gsub("hello", "l+", 5))~",
    R"~(string.gsub("abc", "^a", "x"))~",
    R"~(string.gsub("aaa", "^a", "x"))~",
    R"~(string.gsub("abc", ".", "x", 0))~",
    R"~(string.gsub("abc", ".", "x", -1))~",
    R"~(string.gsub("one two", "(%w+) (%w+)", "%2 %1"))~",
    R"~(string.gsub(string.rep("ab", 3000), "b", "xyz"))~",
    R"~((string.gsub("abc", "b", true)))~",  // not a tail call: the engine names the function
    R"~(string.gsub("abc", "(b)", "%2"))~",
    R"~(string.gsub("abc", "b", {b = true}))~",
    R"~(string.gsub("abc", "b", function() return {} end))~",
    R"~(string.gsub("abc", "(b", "x"))~",
    // gmatch (and its older name where the engine has it)
    R"~(collect(string.gmatch("one two three", "%a+")))~",
    R"~(collect(string.gmatch("k1=v1, k2=v2", "(%w+)=(%w+)")))~",
    R"~(collect(string.gmatch("abc", "")))~",
    R"~(collect(string.gmatch("^a^a", "^a")))~",
    R"~(collect(string.gmatch("hello", "()l")))~",
    R"~(collect(string.gmatch("abc", "%")))~",
    R"~(collect(string.gfind("a b", "%a")))~",
};

// What a call gives on a state, as text.
std::string evaluate(const Plugin::LuaApi& lua, lua_State* state, const std::string& call) {
    // The prelude stops inside show(pcall(function() return, and the suffix closes the function,
    // the pcall and show in that order. An error in the call itself thus comes back as false and a
    // message within the shown text.
    const std::string chunk = kPrelude + call + " end))";
    // The chunk runs only if it compiled. Either failure leaves its message on top of the stack,
    // where the branch reads it.
    if (lua.luaL_loadstring(state, chunk.c_str()) != 0 || lua.lua_pcall(state, 0, 1, 0) != 0) {
        size_t size = 0;
        // A null text means the error value was neither a string nor a number, and it is then
        // reported as an empty message.
        const char* text = lua.lua_tolstring(state, -1, &size);
        std::string failed = "failed: " + std::string(text ? text : "", text ? size : 0);
        // The pointer from lua_tolstring is good only while the value stays on the stack, so the
        // stack is emptied after the copy. Each call thus starts from an empty stack on the shared
        // state.
        lua.lua_settop(state, 0);
        return failed;
    }
    size_t size = 0;
    // No null check is needed because show returns the string from table.concat. The size is
    // passed on since a result can hold zero bytes, as the %z entry does, and a copy up to the
    // first zero would drop what follows.
    const char* text = lua.lua_tolstring(state, -1, &size);
    std::string shown(text, size);
    lua.lua_settop(state, 0);
    return shown;
}

// Two new states of one engine that differ only in their pattern functions, so a difference in
// results comes from those functions. The object holds the script lock and redirects the global
// API pointer for its whole life.
struct RawStates {
    // The key must name a registered Lua runtime: the lookup result is dereferenced and cast
    // without a check.
    explicit RawStates(const char* key)
        : runtime(static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::current().findScriptPlugin(key))) {
        // Has to come before the first use of lua(), whose functions belong to the loaded engine.
        runtime.executeScript("return 0");  // loads the engine
        for (lua_State** state : {&own, &ours}) {
            *state = lua().luaL_newstate();
            lua().luaL_openlibs(*state);
        }
        // Installed after luaL_openlibs, which fills the string table and would otherwise put the
        // engine's own functions back over these.
        Plugin::LuaPattern::install(lua(), ours);
        // The earlier pointer is kept so that the destructor can put it back, and nested or later
        // users find the global as it was.
        saved = Plugin::currentLuaApi;
        Plugin::currentLuaApi = &lua();
    }
    // Closing the states goes through lua() and not through the global pointer, so that pointer
    // can be restored first. The lock is a member and is released after this body, which keeps all
    // of these steps under it.
    ~RawStates() {
        Plugin::currentLuaApi = saved;
        lua().lua_close(own);
        lua().lua_close(ours);
    }
    const Plugin::LuaApi& lua() const { return runtime.api(); }

    // Declared first so that it is taken before the runtime is looked up and released after
    // everything else. The mutex is recursive, so code called on this thread may lock it again.
    std::lock_guard<std::recursive_mutex> lock{Plugin::ScriptService::scriptLock()};
    Plugin::LuaBase& runtime;
    lua_State* own = nullptr;   // the engine's own string library
    lua_State* ours = nullptr;  // with the program's pattern functions
    const Plugin::LuaApi* saved = nullptr;
};

// The two states live through the whole table for one engine, so an entry that changed a global or
// a library would be felt by the entries after it.
TEST(LuaPattern, GivesWhatTheEnginesOwnFunctionsGive) {
    for (const char* key : {"lua", "luaJIT"}) {
        RawStates states(key);
        for (const char* call : kCalls) {
            SCOPED_TRACE(std::string(key) + ": " + call);
            EXPECT_EQ(evaluate(states.lua(), states.ours, call), evaluate(states.lua(), states.own, call));
        }
    }
}

// Searches end: with no run to give a time limit, a search that would take for ever stops after a
// bounded count of steps.
TEST(LuaPattern, SearchesAreBounded) {
    // The first three have no b to find, so every split of the text among four lazy items would be
    // tried: for 100000 characters about n^4/24, or 4*10^18, from the first start alone. The last
    // is a plain search and shows that the bound holds there too: it would match 2^16 characters
    // before failing at each of nearly 2^24 starts, about 2^40 comparisons.
    const char* calls[] = {
        "string.find(string.rep('a', 100000), '.-.-.-.-b')",
        "string.match(string.rep('a', 100000), '.-.-.-.-b')",
        "collect(string.gmatch(string.rep('a', 100000), '.-.-.-.-b'))",
        "string.gsub(string.rep('a', 100000), '(.-)%1b', '')",
        "string.find(string.rep('a', 2^24), string.rep('a', 2^16) .. 'b', 1, true)",
    };
    for (const char* key : {"lua", "luaJIT"}) {
        RawStates states(key);
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(key) + ": " + call);
            // Only the state with the program's functions is run here, as the engine's own would
            // go on searching with no such bound.
            const std::string shown = evaluate(states.lua(), states.ours, call);
            // A result of 0 from rfind with position 0 means the text starts with this prefix,
            // that is, pcall gave false and a string message.
            EXPECT_EQ(shown.rfind("boolean:false,string:", 0), 0u) << shown;
            // Looked for anywhere in the text, so a position in front of the message does no harm.
            EXPECT_NE(shown.find("pattern matching takes too long"), std::string::npos) << shown;
        }
    }
}

}  // namespace
