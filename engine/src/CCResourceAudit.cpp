#include "CCResourceAudit.h"
#include <mutex>

namespace cocos2d {

namespace {

// Kept for the life of the process (never destroyed, so never dangling at exit).
std::mutex& auditMutex() {
    static auto* s_mutex = new std::mutex();
    return *s_mutex;
}

std::set<std::string>& auditNames() {
    static auto* s_names = new std::set<std::string>();
    return *s_names;
}

}  // namespace

std::set<std::string> missingResourceNames() {
    std::lock_guard<std::mutex> lock(auditMutex());
    return auditNames();
}

void clearMissingResourceNames() {
    std::lock_guard<std::mutex> lock(auditMutex());
    auditNames().clear();
}

void noteMissingResource(const char* kind, const std::string& name) {
    std::lock_guard<std::mutex> lock(auditMutex());
    auditNames().insert(std::string(kind ? kind : "?") + ":" + name);
}

}  // namespace cocos2d
