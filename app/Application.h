#pragma once
// The program's lifetime: COM and OLE, every service acquired in its fixed order, the message
// loop, and every service released in exactly the reverse order.
#include <exception>

namespace System {

class Application {
public:
    static constexpr const char* kTitle = "Kelvra Tobrin2";
    static constexpr const char* kVersion = "2.0beta32";
    static constexpr int kBuild = 2003200;

    // The whole run of wWinMain; returns the process exit code (non-zero when start-up failed).
    static int run();

private:
    static void runServices();
    static void reportStartupFailure(const std::exception& e);
};

}  // namespace System
