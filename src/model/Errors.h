// The core's exceptions. Failures are raised where the operation fails and caught exactly
// where the program degrades quietly (an unreadable message stays unloaded, an unreadable
// configuration gives an empty one).
#pragma once

#include <stdexcept>
#include <string>

/// Root of every exception the core raises.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

/// A text that is not a number, an impossible date or time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

/// Any failure of a file operation.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

/// A file could not be opened (missing, no permission, locked by another program).
class EFOpenError : public EFileError {
public:
    using EFileError::EFileError;
};

/// A file could not be created.
class EFCreateError : public EFileError {
public:
    using EFileError::EFileError;
};

/// A read delivered fewer bytes than a record needs, or the data is damaged.
class EReadError : public EFileError {
public:
    using EFileError::EFileError;
};

/// A write failed (disk full, I/O error).
class EWriteError : public EFileError {
public:
    using EFileError::EFileError;
};

/// An address could not be decoded from a message's kludges; never leaves DecodeAddresses.
class EDecodeError : public Exception {
public:
    using Exception::Exception;
};
