/*
 * Checks how exceptions are worded and logged, how faults inside guarded calls become C++
 * exceptions, and how a counted singleton is shared and rebuilt. The text tests make an exception
 * and compare both its what() and the line it leaves in the log. The guard tests pass a callable
 * to guardCall, which hands back its result or throws a text naming the call, the fault code and
 * the module. The singleton tests hold instances through Holder objects and watch the count, the
 * instance pointer and the number of live objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LogCapture.h"
#include "core/Exception.h"
#include "core/Singleton.h"

using namespace System;

namespace {

// The exception is made through a function because making it writes the log line: the loop has to
// clear the capture first and call `make` afterwards.
struct TextCase {
    const char* label;
    std::function<Exception()> make;
    std::string text;
    std::string logLine;  // the tail of the ERROR line written at place "Exception"
};

// The wording of system messages depends on the system, so expected texts are put together from
// the same lookup instead of fixed strings.
std::string message(HRESULT hr) { return getSystemMessage(hr); }

}  // namespace

TEST(Exception, TextsAndErrorLines) {
    LogCapture capture;
    const std::string failMessage = message(E_FAIL);
    // A null note and an empty one differ: without a note, the [Note] section and the log's
    // brackets are left out, while an empty note keeps both, giving "m in A::b() []".
    const TextCase cases[] = {
        {"with note", [] { return makeException("System::IniFile::loadFile", "ini file parameter undefined.", "a.ini [x] y"); },
         "ini file parameter undefined.\n\n[Note]\na.ini [x] y\n\n[Place]\nSystem::IniFile::loadFile()",
         "ini file parameter undefined. in System::IniFile::loadFile() [a.ini [x] y]"},
        {"null note", [] { return makeException("A::b", "not found effect."); }, "not found effect.\n\n[Place]\nA::b()",
         "not found effect. in A::b()"},
        {"empty note", [] { return makeException("A::b", "m", ""); }, "m\n\n[Note]\n\n\n[Place]\nA::b()", "m in A::b() []"},
        {"format", [] { return makeFormatException("System::File::open", "failed to open file.", L"%s:%d", L"x.txt", 7); },
         "failed to open file.\n\n[Note]\nx.txt:7\n\n[Place]\nSystem::File::open()",
         "failed to open file. in System::File::open() [x.txt:7]"},
        {"hresult", [] { return makeHResultException("CoInitializeEx", "wWinMain", E_FAIL); },
         "CoInitializeEx() failed.\n\n[Note]\nHRESULT: 0x80004005\n" + failMessage + "\n\n[Place]\nwWinMain()",
         "CoInitializeEx() failed in wWinMain() [" + failMessage + "] (HRESULT: 0x80004005)"},
        {"error code 0", [] { return makeErrorCodeException("A::b", 0); }, message(0) + "\n\n[Place]\nA::b()",
         message(0) + " in A::b()"},
    };
    for (const auto& c : cases) {
        capture.clear();
        Exception e = c.make();
        EXPECT_EQ(e.what(), c.text) << c.label;
        auto lines = capture.lines();
        ASSERT_FALSE(lines.empty()) << c.label;
        const std::string expected = "[ERROR] [Exception] " + c.logLine;
        const std::string& line = lines.front();
        // Without this check a line shorter than the expected tail would make the subtraction
        // below wrap around, and substr would throw.
        ASSERT_GE(line.size(), expected.size()) << c.label;
        // Only the end of the line is compared, so whatever stands before the [ERROR] tag does not
        // matter.
        EXPECT_EQ(line.substr(line.size() - expected.size()), expected) << c.label;
    }
}

TEST(Exception, Win32CodesBecomeHResults) {
    EXPECT_EQ(hresultFromWin32(0), 0);
    // Error 2 is placed in the Win32 facility, giving 0x80070002. HRESULT is signed, hence the
    // casts to unsigned before comparing with the hex constants.
    EXPECT_EQ(unsigned(hresultFromWin32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
    EXPECT_EQ(unsigned(hresultFromWin32(0x80004005u)), 0x80004005u);  // already an HRESULT
    EXPECT_NE(message(hresultFromWin32(ERROR_FILE_NOT_FOUND)), "unknown error");
}

TEST(Exception, ALongNoteGivesWayAndSaysWhatItLost) {
    // The text stays within 1023 bytes; the note is cut, says how much it lost, and the place
    // after it stays. Its error line holds the whole note.
    LogCapture log;
    const std::string longNote = std::string(3000, 'n') + "end";
    const std::string text = makeException("P", "m", longNote.c_str()).what();
    EXPECT_LE(text.size(), 1023u);
    // Counts the note bytes that were kept; 7 is the length of "[Note]\n". If that heading starts
    // at 3 and the cut mark at 500, 490 bytes were kept, and the text must report 3003 - 490 =
    // 2513 more.
    const size_t kept = text.find("... (") - text.find("[Note]\n") - 7;
    EXPECT_NE(text.find("... (" + std::to_string(longNote.size() - kept) + " more bytes)\n\n[Place]\nP()"),
              std::string::npos)
        << text;
    // The closing bracket straight after "end" proves that the log line reached the note's last
    // byte.
    EXPECT_TRUE(log.containsAcrossLines("nnnend]")) << "the log line lost the end of the note";
}

TEST(Exception, StructuredTexts) {
    StructuredExceptionRecord r;
    // The address is printed with 16 hex digits, so the upper half of this one shows as zeros.
    r.address = reinterpret_cast<void*>(uintptr_t(0x1234ABCD));
    r.code = 0xC0000005;
    strcpy(r.module, "plugin.kvf2");
    EXPECT_STREQ(makeStructuredException("func_proc", "Plugin::Filter::call", r).what(),
                 "func_proc() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x000000001234ABCD\n"
                 "Module: plugin.kvf2\n\n[Place]\nPlugin::Filter::call()");
    // The plug-in variant adds its section after [Place] and leaves the rest of the text as it is.
    EXPECT_STREQ(makePluginStructuredException("func_proc", "P", r, L"Blur").what(),
                 "func_proc() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x000000001234ABCD\n"
                 "Module: plugin.kvf2\n\n[Place]\nP()\n\n[Plugin]\nBlur");
}

namespace {
// Kept out of line, with a volatile target, so the compiler cannot see the null pointer at the
// call and drop or replace the write.
[[gnu::noinline]] void faultingWrite(volatile int* p) { *p = 1; }
}  // namespace

TEST(StructuredGuard, AccessViolationNamesModule) {
    try {
        guardCall("func_proc", "Plugin::Test::call", [&] { faultingWrite(nullptr); }, L"Test plug-in");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("func_proc() structured exception"), std::string::npos) << text;
        EXPECT_NE(text.find("Code: 0xC0000005"), std::string::npos) << text;
        // The faulting instruction lies in the test program itself, so this expectation is tied to
        // the name of its executable.
        EXPECT_NE(text.find("Module: core_tests.exe"), std::string::npos) << text;
        EXPECT_NE(text.find("[Plugin]\nTest plug-in"), std::string::npos) << text;
    }
}

TEST(StructuredGuard, AddressOutsideModulesIsUnknown) {
    try {
        guardCall("jump", "P", [] {
            // No module is loaded at so low an address, and the jump makes it the fault's own
            // address, so the lookup finds nothing to name.
            auto fn = reinterpret_cast<void (*)()>(uintptr_t(0x10));
            fn();
        });
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Module: unknown"), std::string::npos) << e.what();
    }
}

TEST(StructuredGuard, ProgramExceptionInsideIsReportedStructured) {
    try {
        // A C++ exception does not pass through the guard unchanged: the caller gets the guard's
        // text, named after "call", and cannot rely on catching the inner type.
        guardCall("call", "P", [] { throw makeException("Inner", "inner failure."); });
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("call() structured exception"), std::string::npos) << e.what();
    }
}

TEST(StructuredGuard, ReturnsValueWhenNothingFaults) {
    EXPECT_EQ(guardCall("add", "P", [] { return 40 + 2; }), 42);
    int calls = 0;
    // A callable that returns nothing goes through the same guard, and the counter shows it ran
    // exactly once.
    guardCall("noop", "P", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // The guard stays usable after a fault.
    EXPECT_THROW(guardCall("f", "P", [] { faultingWrite(nullptr); }), std::exception);
    EXPECT_EQ(guardCall("again", "P", [] { return 7; }), 7);
}

namespace {
// `alive` rises and falls with construction and destruction, so a leaked or doubled instance shows
// up as a wrong number.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    void show() {}
};
struct Rebuilt {};
}  // namespace

TEST(Singleton, CountsHoldersAndRebuildsInPlace) {
    {
        Singleton<Counted>::Holder a;
        Counted* first = Singleton<Counted>::instance();
        {
            // A second holder shares the existing object: the count goes to 2 while the pointer
            // stays the same.
            Singleton<Counted>::Holder b;
            EXPECT_EQ(Singleton<Counted>::instance(), first);
            EXPECT_EQ(Singleton<Counted>::count(), 2);
        }
        EXPECT_EQ(Counted::alive, 1);
        // The rebuild swaps one object for another, so one stays alive, and the count of holders
        // is untouched.
        Singleton<Counted>::recreateInstance();
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(Singleton<Counted>::count(), 1);
    }
    // The last holder is gone with the block, which destroys the object and clears the instance
    // pointer.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Singleton<Counted>::instance(), nullptr);
}

namespace {
// Its second construction fails, as a window whose rebuild cannot create its handle.
struct FailsOnRebuild {
    // Never reset, so this type can be constructed once per process: the first construction sees 0
    // and succeeds, the next sees 1 and throws. Another test needs a type of its own.
    static inline int built = 0;
    FailsOnRebuild() {
        if (built++ > 0) throw std::runtime_error("cannot rebuild");
    }
    void show() {}
};
}  // namespace

TEST(Singleton, FailedRebuildKeepsTheOldInstance) {
    Singleton<FailsOnRebuild>::Holder holder;
    FailsOnRebuild* old = Singleton<FailsOnRebuild>::instance();
    // The constructor throws in the middle of the rebuild, so the stored pointer may be replaced
    // only after the new object has been built.
    EXPECT_THROW(Singleton<FailsOnRebuild>::recreateInstance(), std::runtime_error);
    EXPECT_EQ(Singleton<FailsOnRebuild>::instance(), old);
}

TEST(Singleton, RecreateWithoutInstanceThrows) {
    try {
        Singleton<Counted>::recreateInstance();
        FAIL();
    } catch (const std::exception& e) {
        std::string text = e.what();
        // rfind with position 0 and result 0 is a "starts with" test. The namespace part of the
        // type name is left unchecked between this start and the "Counted>" looked for below.
        EXPECT_EQ(text.rfind("singleton instance not created.\n\n[Place]\nSystem::Singleton<class ", 0), 0u) << text;
        EXPECT_NE(text.find("Counted>::recreateInstance()"), std::string::npos) << text;
    }
    // The failed call must not leave a holder counted.
    EXPECT_EQ(Singleton<Counted>::count(), 0);
}
