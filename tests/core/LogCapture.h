#pragma once
// Holds the log service for a test and gives the lines that reached its view ring.
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Singleton.h"

struct LogCapture {
    System::Singleton<System::Log>::Holder log;

    LogCapture() { clear(); }
    void clear() {
        std::lock_guard lock(log->mutex());
        log->viewLines().clear();
    }
    // Oldest first.
    std::vector<std::string> lines() {
        std::lock_guard lock(log->mutex());
        std::vector<std::string> out;
        for (auto it = log->viewLines().rbegin(); it != log->viewLines().rend(); ++it) out.push_back(it->text);
        return out;
    }
    bool contains(const std::string& part) {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // The ring splits a message at its line breaks: this finds a message across its lines.
    bool containsAcrossLines(const std::string& part) {
        std::string all;
        for (const auto& l : lines()) all += l + "\n";
        return all.find(part) != std::string::npos;
    }
};
