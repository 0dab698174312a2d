#pragma once
// Failures are values: a small result type used across the lower layers instead of exceptions.
#include <optional>
#include <string>
#include <utility>

namespace sorvana {

// What failed, so that the layers above can say it in the user's language (see failureText).
enum class FailureKind {
    other,                 // `message` is the whole reason, as a tool or the system gave it
    notFound,              // the subject does not exist
    alreadyExists,         // the subject is in the way
    notAFolder,            // the subject exists and is not a folder
    cannotCreateFolder,    // the subject could not be made (code: errno)
    cannotMove,            // the subject could not be moved (code: errno)
    cannotWrite,           // the subject could not be written (code: errno)
    specialFile,           // the subject is a device, socket or pipe, which is never copied
    cannotTrash,           // the subject could not go to the Trash (code: errno, 0 when unknown)
    trashFull,             // the Trash has no free name left for the subject
    stayedInPlace,         // the subject was reported moved but is still where it was
    cannotRemoveOriginal,  // the subject cannot be removed from its place by this process, so it
                           // was not copied elsewhere either (code: EACCES, EPERM or errno)
    originalRemains,       // the subject is the whole item where it went; part of the original could
                           // not be removed from where it was (code: errno). The move happened.
};

struct Failure {
    Failure() = default;
    Failure(int code_, std::string message_, FailureKind kind_ = FailureKind::other,
            std::string subject_ = {})
        : code(code_), message(std::move(message_)), kind(kind_), subject(std::move(subject_)) {}

    int code = 0;         // errno, exit status or a domain number (-128 for a cancelled dialog)
    std::string message;  // readable reason in English, for logs and tests
    FailureKind kind = FailureKind::other;
    std::string subject;  // the path the failure is about, when there is one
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
