#pragma once
// A run-time failure as Visual Basic reports it: a number and its standard description.
// Suite procedures catch it and show "Error: " + description + " in ...".
#include <exception>
#include <stdexcept>
#include <string>

namespace korva {

namespace vberr {
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int BadFileName = 64;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int ObjectRequired = 424;
inline constexpr int CantCreateObject = 429;
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int ArgumentNotOptional = 449;
} // namespace vberr

// The standard description of a Visual Basic error number ("File not found" for 53, ...).
std::string vbErrorDescription(int number);

class VbError : public std::runtime_error {
public:
    explicit VbError(int number) : VbError(number, vbErrorDescription(number)) {}
    VbError(int number, const std::string& description) : std::runtime_error(description), m_number(number) {}
    int number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    int m_number;
};

// The description a failure shows: a VbError's standard text, "Out of memory" for an allocation
// failure, else the exception's message.
std::string errorDescription(const std::exception& e);

// The programs' report of an unexpected failure, the same in the suite, Setup and the library:
// "Error: " + description + " in " + procedure + " of module " + module.
std::string errorReportText(const std::string& description, const std::string& procedure,
                            const std::string& module);

} // namespace korva
