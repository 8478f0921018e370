// Environment variables set for one scope of a test, for code that reads
// the environment (locale, data and temporary folders) and for the
// programs a test runs, which inherit it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace orvana::testing {

class ScopedEnv {
public:
    // Sets `name` to `value`, or removes it when there is no value.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace orvana::testing
