#pragma once
// Failures are values: a small result type used across the lower layers instead of exceptions.
#include <optional>
#include <string>
#include <utility>

namespace sorvana {

struct Failure {
    int code = 0;           // errno, exit status or a domain number (-128 for a cancelled dialog)
    std::string message;    // readable reason, for report lines
};

// Either a value or a Failure. Outcome<void> carries only the failure side.
template <class T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    const T* operator->() const { return &*value_; }
    const Failure& failure() const { return failure_; }
    const std::string& error() const { return failure_.message; }

private:
    std::optional<T> value_;
    Failure failure_;
};

template <>
class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : failed_(true), failure_(std::move(failure)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return failure_; }
    const std::string& error() const { return failure_.message; }

private:
    bool failed_ = false;
    Failure failure_;
};

}  // namespace sorvana
