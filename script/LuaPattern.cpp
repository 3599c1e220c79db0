#include "script/LuaPattern.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/ScriptRunLimits.h"

// Every type here is trivially destructible and errors are raised only where no C++ object lives:
// the engine may unwind these frames by a long jump.
namespace Plugin::LuaPattern {
namespace {

constexpr char kEscape = '%';
// A pattern without any of these is searched for as plain text by find.
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr ptrdiff_t kOpen = -1, kPosition = -2;
// Steps between two looks at the run's limits, and the steps one search may take with no run.
constexpr uint64_t kStepsPerCheck = 1 << 14;
constexpr uint64_t kStepsOutsideRun = uint64_t(1) << 26;
constexpr size_t kFirstOutput = 256;

unsigned char u(char c) { return static_cast<unsigned char>(c); }

struct Capture {
    const char* start;
    ptrdiff_t length;  // kOpen while open, kPosition for "()"
};

// One search of a pattern in a subject, with the captures of the match being tried.
struct Search {
    const LuaApi* lua;
    lua_State* state;
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;  // the pattern ends at its first NUL
    int level = 0;
    int depth = 0;
    Capture captures[kMaxCaptures] = {};
    uint64_t pending = 0, steps = 0;
    const char* error = nullptr;  // a malformed pattern, raised once the search has unwound
    bool stopped = false;         // the run passed a limit
};

Search makeSearch(lua_State* state, const char* subject, size_t length, const char* pattern) {
    return {currentLuaApi, state, subject, subject + length, pattern + std::strlen(pattern)};
}

bool halted(const Search& s) { return s.error || s.stopped; }

const char* fail(Search& s, const char* message) {
    if (!s.error) s.error = message;
    return nullptr;
}

// Counts work done; false once the search must end: the run passed a limit or, with no run, the
// search its own bound.
bool step(Search& s, uint64_t weight = 1) {
    if ((s.pending += weight) < kStepsPerCheck) return !halted(s);
    s.steps += s.pending;
    s.pending = 0;
    if (ScriptRunLimits::active()) {
        if (ScriptRunLimits::passed(*s.lua, s.state)) s.stopped = true;
    } else if (s.steps >= kStepsOutsideRun) {
        fail(s, "pattern matching takes too long");
    }
    return !halted(s);
}

int raiseHalt(Search& s) {
    if (s.stopped) return ScriptRunLimits::raiseStop(*s.lua, s.state);
    return s.lua->luaL_error(s.state, "%s", s.error);
}

// Whether c belongs to the class that the letter after '%' names: an upper-case letter names the
// complement, any other character itself.
bool inClass(unsigned char c, unsigned char letter) {
    bool member;
    switch (std::tolower(letter)) {
    case 'a': member = std::isalpha(c); break;
    case 'c': member = std::iscntrl(c); break;
    case 'd': member = std::isdigit(c); break;
    case 'l': member = std::islower(c); break;
    case 'p': member = std::ispunct(c); break;
    case 's': member = std::isspace(c); break;
    case 'u': member = std::isupper(c); break;
    case 'w': member = std::isalnum(c); break;
    case 'x': member = std::isxdigit(c); break;
    case 'z': member = c == 0; break;
    default: return letter == c;
    }
    return std::isupper(letter) ? !member : member;
}

// Whether c belongs to the set from its '[' at open to its ']' at close.
bool inSet(unsigned char c, const char* open, const char* close) {
    const char* p = open + 1;
    bool member = true;
    if (*p == '^') {
        member = false;
        ++p;
    }
    for (; p < close; ++p) {
        if (*p == kEscape) {
            if (inClass(c, u(*++p))) return member;
        } else if (p + 2 < close && p[1] == '-') {
            if (u(p[0]) <= c && c <= u(p[2])) return member;
            p += 2;
        } else if (u(*p) == c) {
            return member;
        }
    }
    return !member;
}

// The end of the single-character class at p: a character, "%x", "." or a set.
const char* classEnd(Search& s, const char* p) {
    const char c = *p++;
    if (c == kEscape) {
        if (p >= s.patternEnd) return fail(s, "malformed pattern (ends with '%')");
        return p + 1;
    }
    if (c != '[') return p;
    if (p < s.patternEnd && *p == '^') ++p;
    do {  // a ']' first in the set is a member, not its end
        if (p >= s.patternEnd) return fail(s, "malformed pattern (missing ']')");
        if (*p++ == kEscape && p < s.patternEnd) ++p;
    } while (p >= s.patternEnd || *p != ']');
    return p + 1;
}

bool singleMatch(const Search& s, const char* at, const char* p, const char* end) {
    if (at >= s.subjectEnd) return false;
    const unsigned char c = u(*at);
    switch (*p) {
    case '.': return true;
    case kEscape: return inClass(c, u(p[1]));
    case '[': return inSet(c, p, end - 1);
    default: return u(*p) == c;
    }
}

const char* match(Search& s, const char* at, const char* p);

// "%bxy": from an x at `at` to the y that balances it.
const char* matchBalance(Search& s, const char* at, const char* p) {
    if (p + 1 >= s.patternEnd) return fail(s, "unbalanced pattern");
    if (at >= s.subjectEnd || *at != p[0]) return nullptr;
    int nesting = 1;
    while (++at < s.subjectEnd) {
        if (!step(s)) return nullptr;
        if (*at == p[1]) {
            if (--nesting == 0) return at + 1;
        } else if (*at == p[0]) {
            ++nesting;
        }
    }
    return nullptr;
}

// "%1" to "%9": the text of a closed capture again; a position capture never matches.
const char* matchBackReference(Search& s, const char* at, char digit) {
    const int index = digit - '1';
    if (index < 0 || index >= s.level || s.captures[index].length == kOpen) return fail(s, "invalid capture index");
    const ptrdiff_t length = s.captures[index].length;
    if (length < 0 || s.subjectEnd - at < length || !step(s, uint64_t(length))) return nullptr;
    return std::memcmp(s.captures[index].start, at, size_t(length)) == 0 ? at + length : nullptr;
}

const char* openCapture(Search& s, const char* at, const char* p, ptrdiff_t kind) {
    if (s.level >= kMaxCaptures) return fail(s, "too many captures");
    s.captures[s.level++] = {at, kind};
    const char* end = match(s, at, p);
    if (!end) --s.level;
    return end;
}

const char* closeCapture(Search& s, const char* at, const char* p) {
    int open = s.level - 1;
    while (open >= 0 && s.captures[open].length != kOpen) --open;
    if (open < 0) return fail(s, "invalid pattern capture");
    s.captures[open].length = at - s.captures[open].start;
    const char* end = match(s, at, p);
    if (!end) s.captures[open].length = kOpen;
    return end;
}

// The class from p to end repeated as often as it matches, then the rest of the pattern; one
// repeat fewer each time the rest fails.
const char* longestRepeat(Search& s, const char* at, const char* p, const char* end) {
    ptrdiff_t count = 0;
    while (singleMatch(s, at + count, p, end)) {
        ++count;
        if (!step(s)) return nullptr;
    }
    for (; count >= 0; --count) {
        const char* rest = match(s, at + count, end + 1);
        if (rest || halted(s)) return rest;
    }
    return nullptr;
}

// The rest of the pattern tried first, then after one more repeat of the class each time it fails.
const char* shortestRepeat(Search& s, const char* at, const char* p, const char* end) {
    for (;;) {
        const char* rest = match(s, at, end + 1);
        if (rest || halted(s)) return rest;
        if (!singleMatch(s, at, p, end)) return nullptr;
        ++at;
    }
}

// The end of the match of the pattern from p at `at`, or null.
const char* matchHere(Search& s, const char* at, const char* p) {
    for (;;) {
        if (!step(s)) return nullptr;
        if (p >= s.patternEnd) return at;
        if (*p == '(') {
            if (p + 1 < s.patternEnd && p[1] == ')') return openCapture(s, at, p + 2, kPosition);
            return openCapture(s, at, p + 1, kOpen);
        }
        if (*p == ')') return closeCapture(s, at, p + 1);
        if (*p == '$' && p + 1 == s.patternEnd) return at == s.subjectEnd ? at : nullptr;
        if (*p == kEscape && p + 1 < s.patternEnd) {
            const char next = p[1];
            if (next == 'b') {
                if (!(at = matchBalance(s, at, p + 2))) return nullptr;
                p += 4;
                continue;
            }
            if (next == 'f') {  // the frontier: not in the set before, in it here
                p += 2;
                if (p >= s.patternEnd || *p != '[') return fail(s, "missing '[' after '%f' in pattern");
                const char* end = classEnd(s, p);
                if (!end) return nullptr;
                const unsigned char before = at == s.subject ? 0 : u(at[-1]);
                const unsigned char here = at < s.subjectEnd ? u(*at) : 0;
                if (inSet(before, p, end - 1) || !inSet(here, p, end - 1)) return nullptr;
                p = end;
                continue;
            }
            if (std::isdigit(u(next))) {
                if (!(at = matchBackReference(s, at, next))) return nullptr;
                p += 2;
                continue;
            }
        }
        const char* end = classEnd(s, p);
        if (!end) return nullptr;
        const bool matched = singleMatch(s, at, p, end);
        switch (end < s.patternEnd ? *end : '\0') {
        case '?':
            if (matched) {
                const char* rest = match(s, at + 1, end + 1);
                if (rest || halted(s)) return rest;
            }
            p = end + 1;
            continue;
        case '*': return longestRepeat(s, at, p, end);
        case '+': return matched ? longestRepeat(s, at + 1, p, end) : nullptr;
        case '-': return shortestRepeat(s, at, p, end);
        default:
            if (!matched) return nullptr;
            ++at;
            p = end;
        }
    }
}

const char* match(Search& s, const char* at, const char* p) {
    if (s.depth >= kMaxDepth) return fail(s, "pattern too complex");
    ++s.depth;
    const char* end = matchHere(s, at, p);
    --s.depth;
    return end;
}

// The first place of needle in the subject from `from`; the bytes compared count as steps.
const char* findPlain(Search& s, const char* from, const char* needle, size_t length) {
    if (length == 0) return from;
    if (size_t(s.subjectEnd - from) < length) return nullptr;
    const char* last = s.subjectEnd - length;
    while (from <= last) {
        const void* hit = std::memchr(from, needle[0], size_t(last - from) + 1);
        if (!hit) return nullptr;
        from = static_cast<const char*>(hit);
        if (std::memcmp(from + 1, needle + 1, length - 1) == 0) return from;
        if (!step(s, length)) return nullptr;
        ++from;
    }
    return nullptr;
}

// Pushes capture i of the match from start to end (with no capture, i 0 is the whole match).
bool pushCapture(Search& s, int i, const char* start, const char* end) {
    const LuaApi& lua = *s.lua;
    if (i >= s.level) {
        if (i != 0) return fail(s, "invalid capture index"), false;
        lua.lua_pushlstring(s.state, start, size_t(end - start));
        return true;
    }
    const Capture& c = s.captures[i];
    if (c.length == kOpen) return fail(s, "unfinished capture"), false;
    if (c.length == kPosition)
        lua.lua_pushinteger(s.state, LuaInteger(c.start - s.subject + 1));
    else
        lua.lua_pushlstring(s.state, c.start, size_t(c.length));
    return true;
}

// Pushes every capture, or the whole match when there is none and start is given; -1 when one
// cannot be had (the error in s).
int pushCaptures(Search& s, const char* start, const char* end) {
    const int count = s.level == 0 && start ? 1 : s.level;
    if (!s.lua->lua_checkstack(s.state, count)) return fail(s, "too many captures"), -1;
    for (int i = 0; i < count; ++i)
        if (!pushCapture(s, i, start, end)) return -1;
    return count;
}

// The offset an optional start argument gives (1-based, negative from the end), within 0..length.
size_t startOffset(const LuaApi& lua, lua_State* state, int index, size_t length) {
    LuaInteger position = lua.lua_type(state, index) <= Lua::kNil ? 1 : lua.luaL_checkinteger(state, index);
    if (position < 0) position += LuaInteger(length) + 1;
    if (position <= 1) return 0;
    return std::min(size_t(position - 1), length);
}

int findOrMatch(lua_State* state, bool find) {
    const LuaApi& lua = *currentLuaApi;
    size_t length = 0, patternLength = 0;
    const char* subject = lua.luaL_checklstring(state, 1, &length);
    const char* pattern = lua.luaL_checklstring(state, 2, &patternLength);
    const size_t start = startOffset(lua, state, 3, length);
    Search s = makeSearch(state, subject, length, pattern);
    if (find && (lua.lua_toboolean(state, 4) || !std::strpbrk(pattern, kSpecials))) {
        if (const char* hit = findPlain(s, subject + start, pattern, patternLength)) {
            lua.lua_pushinteger(state, LuaInteger(hit - subject + 1));
            lua.lua_pushinteger(state, LuaInteger(hit - subject) + LuaInteger(patternLength));
            return 2;
        }
    } else {
        const bool anchored = *pattern == '^';
        const char* p = pattern + (anchored ? 1 : 0);
        const char* at = subject + start;
        do {
            s.level = 0;
            if (const char* end = match(s, at, p)) {
                if (!find) {
                    const int count = pushCaptures(s, at, end);
                    return count < 0 ? raiseHalt(s) : count;
                }
                lua.lua_pushinteger(state, LuaInteger(at - subject + 1));
                lua.lua_pushinteger(state, LuaInteger(end - subject));
                const int count = pushCaptures(s, nullptr, nullptr);
                return count < 0 ? raiseHalt(s) : count + 2;
            }
        } while (!halted(s) && at++ < s.subjectEnd && !anchored);
    }
    if (halted(s)) return raiseHalt(s);
    lua.lua_pushnil(state);
    return 1;
}

int find(lua_State* state) { return findOrMatch(state, true); }
int matchFunction(lua_State* state) { return findOrMatch(state, false); }

// One step of a gmatch loop; its upvalues are the subject, the pattern and where to go on.
int gmatchStep(lua_State* state) {
    const LuaApi& lua = *currentLuaApi;
    size_t length = 0;
    const char* subject = lua.lua_tolstring(state, Lua::upvalueIndex(1), &length);
    const char* pattern = lua.lua_tolstring(state, Lua::upvalueIndex(2), nullptr);
    const LuaInteger from = lua.lua_tointeger(state, Lua::upvalueIndex(3));
    Search s = makeSearch(state, subject, length, pattern);
    for (const char* at = subject + from; at <= s.subjectEnd; ++at) {
        s.level = 0;
        if (const char* end = match(s, at, pattern)) {
            lua.lua_pushinteger(state, LuaInteger(end - subject) + (end == at ? 1 : 0));  // past an empty match
            lua.lua_replace(state, Lua::upvalueIndex(3));
            const int count = pushCaptures(s, at, end);
            return count < 0 ? raiseHalt(s) : count;
        }
        if (halted(s)) return raiseHalt(s);
    }
    return 0;
}

int gmatch(lua_State* state) {
    const LuaApi& lua = *currentLuaApi;
    lua.luaL_checklstring(state, 1, nullptr);
    lua.luaL_checklstring(state, 2, nullptr);
    lua.lua_settop(state, 2);
    lua.lua_pushinteger(state, 0);
    lua.lua_pushcclosure(state, &gmatchStep, 3);
    return 1;
}

// The text gsub makes, in a userdata at a fixed stack slot: the engine owns it whatever a
// replacement function raises.
struct Output {
    char* data;
    size_t size, capacity;
    int slot;
};

void append(const LuaApi& lua, lua_State* state, Output& out, const char* text, size_t length) {
    if (length > out.capacity - out.size) {
        const size_t capacity = std::max(out.capacity * 2, out.size + length);
        auto* grown = static_cast<char*>(lua.lua_newuserdata(state, capacity));
        std::memcpy(grown, out.data, out.size);
        lua.lua_replace(state, out.slot);
        out.data = grown;
        out.capacity = capacity;
    }
    std::memcpy(out.data + out.size, text, length);
    out.size += length;
}

// A replacement text: "%0" the match, "%1".."%9" its captures, '%' before anything else that
// character.
bool addTemplate(Search& s, Output& out, const char* start, const char* end) {
    const LuaApi& lua = *s.lua;
    size_t length = 0;
    const char* text = lua.lua_tolstring(s.state, 3, &length);
    for (size_t i = 0; i < length;) {
        const char* escape = static_cast<const char*>(std::memchr(text + i, kEscape, length - i));
        const size_t plain = (escape ? size_t(escape - text) : length) - i;
        append(lua, s.state, out, text + i, plain);
        if ((i += plain) >= length) break;
        const char c = text[i + 1];  // after a final '%': the text's closing NUL, as the engine takes it
        i += 2;
        if (!std::isdigit(u(c))) {
            append(lua, s.state, out, &text[i - 1], 1);
        } else if (c == '0') {
            append(lua, s.state, out, start, size_t(end - start));
        } else {
            if (!pushCapture(s, c - '1', start, end)) return false;
            size_t n = 0;
            const char* piece = lua.lua_tolstring(s.state, -1, &n);
            append(lua, s.state, out, piece, n);
            lua.lua_settop(s.state, -2);
        }
    }
    return true;
}

const char* invalidReplacement(int type) {
    static const char* const kTexts[] = {
        "invalid replacement value (a nil)",      "invalid replacement value (a boolean)",
        "invalid replacement value (a userdata)", "invalid replacement value (a number)",
        "invalid replacement value (a string)",   "invalid replacement value (a table)",
        "invalid replacement value (a function)", "invalid replacement value (a userdata)",
        "invalid replacement value (a thread)",   "invalid replacement value (a proto)",
        "invalid replacement value (a cdata)"};
    return type >= 0 && type < int(std::size(kTexts)) ? kTexts[type] : "invalid replacement value";
}

// Adds what replaces the match from start to end: the template, or what the function returns or
// the table holds for the first capture (nil or false keep the match).
bool addReplacement(Search& s, Output& out, const char* start, const char* end, int type) {
    const LuaApi& lua = *s.lua;
    if (type == Lua::kString || type == Lua::kNumber) return addTemplate(s, out, start, end);
    if (type == Lua::kFunction) {
        lua.lua_pushvalue(s.state, 3);
        const int count = pushCaptures(s, start, end);
        if (count < 0) return false;
        lua.lua_call(s.state, count, 1);
    } else {
        if (!pushCapture(s, 0, start, end)) return false;
        lua.lua_gettable(s.state, 3);
    }
    if (!lua.lua_toboolean(s.state, -1)) {
        append(lua, s.state, out, start, size_t(end - start));
    } else if (!lua.lua_isstring(s.state, -1)) {
        return fail(s, invalidReplacement(lua.lua_type(s.state, -1))), false;
    } else {
        size_t length = 0;
        const char* text = lua.lua_tolstring(s.state, -1, &length);
        append(lua, s.state, out, text, length);
    }
    lua.lua_settop(s.state, -2);
    return true;
}

int gsub(lua_State* state) {
    const LuaApi& lua = *currentLuaApi;
    size_t length = 0;
    const char* subject = lua.luaL_checklstring(state, 1, &length);
    const char* pattern = lua.luaL_checklstring(state, 2, nullptr);
    const int type = lua.lua_type(state, 3);
    if (type != Lua::kNumber && type != Lua::kString && type != Lua::kFunction && type != Lua::kTable)
        return lua.luaL_error(state, "bad argument #3 to 'gsub' (string/function/table expected)");
    const LuaInteger most = lua.lua_type(state, 4) <= Lua::kNil ? LuaInteger(length) + 1 : lua.luaL_checkinteger(state, 4);
    lua.lua_settop(state, 4);
    Output out{static_cast<char*>(lua.lua_newuserdata(state, kFirstOutput)), 0, kFirstOutput, 5};
    Search s = makeSearch(state, subject, length, pattern);
    const bool anchored = *pattern == '^';
    const char* p = pattern + (anchored ? 1 : 0);
    const char* at = subject;
    LuaInteger count = 0;
    while (count < most) {
        s.level = 0;
        const char* end = match(s, at, p);
        if (halted(s)) return raiseHalt(s);
        if (end) {
            ++count;
            if (!addReplacement(s, out, at, end, type)) return raiseHalt(s);
        }
        if (end && end > at)
            at = end;
        else if (at < s.subjectEnd)
            append(lua, state, out, at++, 1);
        else
            break;
        if (anchored) break;
    }
    append(lua, state, out, at, size_t(s.subjectEnd - at));
    lua.lua_pushlstring(state, out.data, out.size);
    lua.lua_pushinteger(state, count);
    return 2;
}

}  // namespace

void install(const LuaApi& lua, lua_State* state) {
    lua.lua_getfield(state, Lua::kGlobalsIndex, "string");
    if (lua.lua_type(state, -1) == Lua::kTable) {
        // gfind is the older name of gmatch, present in engines built with it.
        const LuaReg functions[] = {
            {"find", &find}, {"match", &matchFunction}, {"gmatch", &gmatch}, {"gsub", &gsub}, {"gfind", &gmatch}};
        for (const auto& [name, function] : functions) {
            lua.lua_getfield(state, -1, name);
            const bool present = lua.lua_type(state, -1) != Lua::kNil;
            lua.lua_settop(state, -2);
            if (!present) continue;
            lua.lua_pushcclosure(state, function, 0);
            lua.lua_setfield(state, -2, name);
        }
    }
    lua.lua_settop(state, -2);
}

}  // namespace Plugin::LuaPattern
