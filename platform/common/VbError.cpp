#include "korva/platform/VbError.h"

#include "korva/platform/Lookup.h"

#include <new>
#include <utility>

namespace korva {

namespace {

constexpr std::pair<int, const char*> kDescriptions[] = {
    {vberr::InvalidProcedureCall, "Invalid procedure call or argument"},
    {vberr::Overflow, "Overflow"},
    {vberr::OutOfMemory, "Out of memory"},
    {vberr::TypeMismatch, "Type mismatch"},
    {vberr::BadFileNameOrNumber, "Bad file name or number"},
    {vberr::FileNotFound, "File not found"},
    {vberr::FileAlreadyOpen, "File already open"},
    {vberr::DeviceIoError, "Device I/O error"},
    {vberr::DiskFull, "Disk full"},
    {vberr::BadFileName, "Bad file name"},
    {vberr::PermissionDenied, "Permission denied"},
    {vberr::DiskNotReady, "Disk not ready"},
    {vberr::PathFileAccessError, "Path/File access error"},
    {vberr::PathNotFound, "Path not found"},
    {vberr::InvalidUseOfNull, "Invalid use of Null"},
    {vberr::ObjectRequired, "Object required"},
    {vberr::CantCreateObject, "ActiveX component can't create object"},
    {vberr::ArgumentNotOptional, "Argument not optional"}};

} // namespace

std::string vbErrorDescription(int number) {
    return lookup(kDescriptions, number, "Application-defined or object-defined error");
}

std::string errorDescription(const std::exception& e) {
    if (const auto* vb = dynamic_cast<const VbError*>(&e))
        return vb->description();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return vbErrorDescription(vberr::OutOfMemory);
    return e.what();
}

std::string errorReportText(const std::string& description, const std::string& procedure,
                            const std::string& module) {
    return "Error: " + description + " in " + procedure + " of module " + module;
}

} // namespace korva
